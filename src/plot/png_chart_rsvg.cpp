// png_chart.h with librsvg: the SVG drawn by an SVG renderer onto a cairo
// image, its text laid out with the system's fonts, any script they have.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <memory>
#include <string>

#include "png_chart.h"

namespace {

struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct HandleFree {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};

// Cairo hands the PNG over in pieces, so each is appended by its length; the data may hold zero
// bytes and has no terminator.
cairo_status_t append_bytes(void* png, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(png)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The message of `error`, freed.
std::string message_of(GError* error, const char* otherwise)
{
    // The text is copied before the error that owns it is freed.
    std::string message = error != nullptr && error->message != nullptr ? error->message : otherwise;
    if (error != nullptr)
        g_error_free(error);
    return message;
}

}  // namespace

PngAbsence png_absence()
{
    return PngAbsence::kDrawn;
}

bool png_charts_drawn()
{
    return true;
}

PngImage png_chart(const std::string& svg)
{
    GError* error = nullptr;
    // On failure `error` owns the reason until message_of frees it; on success it stays null, as
    // the render call below needs it.
    std::unique_ptr<RsvgHandle, HandleFree> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle)
        return {"", "the chart cannot be drawn: " + message_of(error, "not an SVG")};
    gdouble width = 0, height = 0;
    // Each side must lie between 1 and 32767, the largest cairo's image surfaces take, so the
    // rounded sizes are never zero and fit an int.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height) || width < 1 || height < 1
        || width > 32767 || height > 32767)
        return {"", "the chart's size cannot be drawn"};

    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))));
    std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    // A new RGB24 surface is black, so without this white ground whatever the SVG leaves unpainted
    // would come out black.
    cairo_set_source_rgb(context.get(), 1, 1, 1);
    cairo_paint(context.get());
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error))
        return {"", "the chart cannot be drawn: " + message_of(error, "librsvg failed")};
    cairo_surface_flush(surface.get());
    // An error sticks to its context, and cairo_create does not return null, so a surface or
    // context that failed earlier is still noticed here.
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        return {"", cairo_status_to_string(cairo_status(context.get()))};
    std::string png;
    cairo_status_t written = cairo_surface_write_to_png_stream(surface.get(), append_bytes, &png);
    // Pieces already collected are dropped, so `bytes` is empty whenever `error` is set.
    if (written != CAIRO_STATUS_SUCCESS)
        return {"", cairo_status_to_string(written)};
    return {png, ""};
}
