// png_chart.h with cairo: the elements render_chart writes (svg, defs and
// their marker shapes, rect, line, polyline, polygon, use, text, g and
// title) read back from the SVG and drawn as SVG draws them.
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "png_chart.h"

namespace {

// One tag of the SVG in a flat list; nesting shows only through closing tags, which are entries of
// their own. std::less<> lets the attributes be looked up by string_view without building a
// string.
struct Element {
    std::string name;  // "rect"; "/g" for a closing tag
    std::map<std::string, std::string, std::less<>> attributes;
    std::string text;  // of a <text>, its entities read
};

// Reads the text once from left to right and steps over what it replaced, so "&amp;lt;" becomes
// "&lt;" and not "<". An ampersand that starts none of the five entities is copied as it stands.
std::string entities_read(std::string_view text)
{
    static const std::pair<std::string_view, std::string_view> kNamed[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool named = false;
        for (const auto& [entity, character] : kNamed)
            if (text.substr(i).starts_with(entity)) {
                out += character;
                i += entity.size();
                named = true;
                break;
            }
        if (!named)
            out += text[i++];
    }
    return out;
}

// The elements of `svg` in document order; the XML declaration and the
// contents of <title> are left out.
std::vector<Element> elements_of(std::string_view svg)
{
    std::vector<Element> elements;
    size_t at = 0;
    while ((at = svg.find('<', at)) != std::string_view::npos) {
        // The next '>' ends the tag, so an attribute value must have its own written as an entity.
        size_t end = svg.find('>', at);
        if (end == std::string_view::npos)
            break;
        std::string_view tag = svg.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.starts_with('?') || tag.starts_with('!'))
            continue;
        Element element;
        size_t name_end = tag.find_first_of(" /\n");
        // A closing tag has its slash at position 0, so the search starts again at 1 and the slash
        // stays in the name: "/g". With no separator at all the whole tag is the name.
        element.name = std::string(tag.substr(0, name_end == 0 ? tag.find_first_of(" >", 1) : name_end));
        // Finds each '=' and works outwards from it. In `rect x="5"` it is at 6, the name starts
        // at 5, after the last space, and the quotes are at 7 and 9. Values have to be in double
        // quotes directly after the '='.
        for (size_t p = element.name.size(); (p = tag.find('=', p)) != std::string_view::npos;) {
            size_t name_start = tag.rfind(' ', p) + 1;
            size_t open = p + 1, close = tag.find('"', open + 1);
            if (close == std::string_view::npos)
                break;
            element.attributes[std::string(tag.substr(name_start, p - name_start))] =
                entities_read(tag.substr(open + 1, close - open - 1));
            // Going on behind the closing quote keeps an '=' inside a value from being taken for
            // another attribute.
            p = close + 1;
        }
        bool closed = tag.ends_with('/');
        if (element.name == "title" && !closed) {
            at = svg.find("</title>", at);
            // The 8 is the length of "</title>". Without a closing tag the rest of the input is
            // skipped, which ends the loop.
            at = at == std::string_view::npos ? svg.size() : at + 8;
            continue;
        }
        if (element.name == "text" && !closed) {
            // All up to the closing tag is text, taken without looking for tags inside. The scan
            // resumes behind the 7 characters of "</text>", so no "/text" element is listed.
            size_t stop = svg.find("</text>", at);
            element.text = entities_read(svg.substr(at, stop - at));
            at = stop == std::string_view::npos ? svg.size() : stop + 7;
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

// The default applies only to a missing attribute; one that does not begin with a number gives 0,
// as strtod does.
double number(const Element& e, std::string_view name, double otherwise = 0)
{
    auto found = e.attributes.find(name);
    return found == e.attributes.end() ? otherwise : std::strtod(found->second.c_str(), nullptr);
}

std::string attribute(const Element& e, std::string_view name, std::string_view otherwise = "")
{
    auto found = e.attributes.find(name);
    return found == e.attributes.end() ? std::string(otherwise) : found->second;
}

// As constructed it means "do not paint", which is also what colour() returns for text it does not
// know.
struct Colour {
    bool none = true;
    double r = 0, g = 0, b = 0;
};

Colour colour(const std::string& text)
{
    if (text.size() == 7 && text[0] == '#') {
        // "#ff8000" gives r = 255 / 255 = 1, g = 128 / 255, about 0.5, and b = 0; cairo wants
        // channels from 0 to 1.
        unsigned long rgb = std::strtoul(text.c_str() + 1, nullptr, 16);
        return {false, static_cast<double>((rgb >> 16) & 0xFF) / 255,
                static_cast<double>((rgb >> 8) & 0xFF) / 255, static_cast<double>(rgb & 0xFF) / 255};
    }
    if (text == "black")
        return {false, 0, 0, 0};
    if (text == "white")
        return {false, 1, 1, 1};
    return {};
}

// Reads numbers until something else turns up, so "-90 20 200)" gives three and an empty text
// gives none. The copy is needed to replace the commas and because strtod needs a terminated
// string, which a string_view does not promise.
std::vector<double> numbers(std::string_view text)
{
    std::vector<double> values;
    std::string copy(text);
    for (char& c : copy)
        if (c == ',')
            c = ' ';
    const char* p = copy.c_str();
    for (;;) {
        char* end = nullptr;
        double value = std::strtod(p, &end);
        if (end == p)
            return values;
        values.push_back(value);
        p = end;
    }
}

// Fills and then strokes the current path as the element's fill and stroke
// say; `fill` is SVG's default fill (black, or none for a line).
void paint(cairo_t* cr, const Element& e, const std::string& fill_default)
{
    Colour fill = colour(attribute(e, "fill", fill_default));
    Colour stroke = colour(attribute(e, "stroke", "none"));
    if (!fill.none) {
        cairo_set_source_rgba(cr, fill.r, fill.g, fill.b, number(e, "fill-opacity", 1));
        // cairo_fill uses up the path, so it is kept when a stroke is still to follow. The fill
        // comes first because SVG draws the stroke over it.
        if (stroke.none)
            cairo_fill(cr);
        else
            cairo_fill_preserve(cr);
    }
    if (!stroke.none) {
        cairo_set_source_rgb(cr, stroke.r, stroke.g, stroke.b);
        cairo_set_line_width(cr, number(e, "stroke-width", 1));
        std::vector<double> dashes = numbers(attribute(e, "stroke-dasharray"));
        // Without a stroke-dasharray the count is 0, which means a solid line to cairo.
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    // An element with neither fill nor stroke leaves its path behind; without this it would become
    // part of the next shape.
    cairo_new_path(cr);
}

// A marker's path, around (x, y): the outline of a <circle>, <rect> or
// <path> (with M, L, H, V, their relative forms, and Z) from the <defs>.
void marker_path(cairo_t* cr, const Element& shape, double x, double y)
{
    if (shape.name == "circle") {
        // cairo_arc joins the arc to a current point if there is one; there is none here, because
        // paint() clears the path after each shape.
        cairo_arc(cr, x, y, number(shape, "r"), 0, 2 * M_PI);
    } else if (shape.name == "rect") {
        cairo_rectangle(cr, x + number(shape, "x"), y + number(shape, "y"), number(shape, "width"),
                        number(shape, "height"));
    } else if (shape.name == "path") {
        std::string d = attribute(shape, "d");
        // The pen's position relative to the marker's centre; x and y are added only in the cairo
        // calls. For "M-4,0 l8,0" at (100, 50), M moves to (96, 50), then px becomes -4 + 8 = 4
        // and the line ends at (104, 50).
        double px = 0, py = 0;
        for (size_t i = 0; i < d.size();) {
            char command = d[i++];
            size_t next = d.find_first_of("MLHVZmlhvz", i);
            // The numbers between this letter and the next belong to this command. The cases use
            // one point or one coordinate of them, and at() throws when there are too few.
            std::vector<double> v = numbers(std::string_view(d).substr(i, next - i));
            i = next == std::string::npos ? d.size() : next;
            switch (command) {
            case 'M': px = v.at(0), py = v.at(1), cairo_move_to(cr, x + px, y + py); break;
            case 'L': px = v.at(0), py = v.at(1), cairo_line_to(cr, x + px, y + py); break;
            case 'l': px += v.at(0), py += v.at(1), cairo_line_to(cr, x + px, y + py); break;
            case 'H': px = v.at(0), cairo_line_to(cr, x + px, y + py); break;
            case 'h': px += v.at(0), cairo_line_to(cr, x + px, y + py); break;
            case 'V': py = v.at(0), cairo_line_to(cr, x + px, y + py); break;
            case 'v': py += v.at(0), cairo_line_to(cr, x + px, y + py); break;
            case 'Z':
            case 'z': cairo_close_path(cr); break;
            default: break;
            }
        }
    }
}

void points_path(cairo_t* cr, const Element& e, bool closed)
{
    std::vector<double> v = numbers(attribute(e, "points"));
    // Takes the coordinates in twos and ignores an odd one at the end. The first point starts the
    // path, the others extend it.
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        (i == 0 ? cairo_move_to : cairo_line_to)(cr, v[i], v[i + 1]);
    if (closed)
        cairo_close_path(cr);
}

void draw_text(cairo_t* cr, const Element& e, double font_size)
{
    // Font size, rotation and squeeze are context state; the restore at the end keeps them from
    // the next element.
    cairo_save(cr);
    cairo_set_font_size(cr, number(e, "font-size", font_size));
    Colour fill = colour(attribute(e, "fill", "#000000"));
    cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
    double x = number(e, "x"), y = number(e, "y");
    // transform="rotate(A CX CY)", the only transform the chart uses.
    if (std::string transform = attribute(e, "transform"); transform.starts_with("rotate(")) {
        // The 7 skips "rotate(", and numbers() stops at the closing bracket.
        std::vector<double> r = numbers(std::string_view(transform).substr(7));
        if (r.size() == 3) {
            // Turns about (CX, CY) instead of the origin: move there, turn, move back. SVG gives
            // degrees, cairo takes radians, and with y pointing down both count clockwise as
            // positive.
            cairo_translate(cr, r[1], r[2]);
            cairo_rotate(cr, r[0] * M_PI / 180);
            cairo_translate(cr, -r[1], -r[2]);
        }
    }
    cairo_text_extents_t extents;
    cairo_text_extents(cr, e.text.c_str(), &extents);
    // The advance, unlike the inked width, includes spaces at the ends.
    double width = extents.x_advance;
    double squeeze = 1;
    // A text 300 wide with a textLength of 240 is scaled by 0.8. The width is replaced too, so the
    // anchor below works with the width as drawn; a narrower text is stretched in the same way.
    if (double length = number(e, "textLength"); length > 0 && width > 0)
        squeeze = length / width, width = length;
    std::string anchor = attribute(e, "text-anchor", "start");
    double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
    // The move comes before the scale, so `left` is not squeezed and the text shrinks towards its
    // left end. With anchor "middle", x = 100 and width 40, that end is at 80.
    cairo_translate(cr, left, y);
    cairo_scale(cr, squeeze, 1);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, e.text.c_str());
    cairo_restore(cr);
}

// cairo calls this for each piece of the PNG; `closure` is the string given to
// cairo_surface_write_to_png_stream, and the pieces arrive in file order.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

}  // namespace

bool png_charts_drawn()
{
    return true;
}

// Parses the SVG into a flat list, then walks it once, painting on an image surface in document
// order, so later elements cover earlier ones. Any failure returns an error with empty bytes.
PngImage png_chart(const std::string& svg)
{
    std::vector<Element> elements = elements_of(svg);
    if (elements.empty() || elements[0].name != "svg")
        return {"", "no chart to draw"};
    const Element& root = elements[0];
    // The size is rounded to whole pixels and checked before a surface of that size is asked for.
    int width = static_cast<int>(std::lround(number(root, "width")));
    int height = static_cast<int>(std::lround(number(root, "height")));
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return {"", "the chart's size cannot be drawn"};
    double font_size = number(root, "font-size", 13);

    // The smart pointers free both on every return, the context before the surface it draws on.
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // A new RGB24 surface is black, so the white ground has to be painted first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    std::map<std::string, Element, std::less<>> shapes;  // the markers, by id
    bool in_defs = false;
    for (size_t i = 1; i < elements.size(); ++i) {
        const Element& e = elements[i];
        // Shapes between the defs tags are stored and not drawn, so a marker has to be defined
        // before the first <use> of it. Names without a branch, such as "g" and "/g", have no
        // effect.
        if (e.name == "defs" || e.name == "/defs") {
            in_defs = e.name == "defs";
        } else if (in_defs) {
            shapes[attribute(e, "id")] = e;
        } else if (e.name == "rect") {
            cairo_rectangle(cr, number(e, "x"), number(e, "y"), number(e, "width"), number(e, "height"));
            paint(cr, e, "#000000");
        } else if (e.name == "line") {
            cairo_move_to(cr, number(e, "x1"), number(e, "y1"));
            cairo_line_to(cr, number(e, "x2"), number(e, "y2"));
            paint(cr, e, "none");
        } else if (e.name == "polyline" || e.name == "polygon") {
            points_path(cr, e, e.name == "polygon");
            paint(cr, e, "#000000");
        } else if (e.name == "use") {
            std::string href = attribute(e, "xlink:href");
            // Drops the leading '#' of the reference to get the id; an empty reference has no
            // character to drop. An unknown id draws nothing.
            auto shape = shapes.find(std::string_view(href).substr(href.empty() ? 0 : 1));
            if (shape != shapes.end()) {
                marker_path(cr, shape->second, number(e, "x"), number(e, "y"));
                // Fill and stroke are those of the <use>, so one stored shape serves series of
                // different colours.
                paint(cr, e, "#000000");
            }
        } else if (e.name == "text") {
            draw_text(cr, e, font_size);
        }
    }
    // Finishes pending drawing before the pixels are read.
    cairo_surface_flush(surface.get());
    // A cairo context keeps its first error and ignores later drawing, so this one check covers
    // creating the surface and context as well as all the drawing above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return {"", cairo_status_to_string(cairo_status(cr))};
    std::string png;
    cairo_status_t written = cairo_surface_write_to_png_stream(surface.get(), append_bytes, &png);
    if (written != CAIRO_STATUS_SUCCESS)
        return {"", cairo_status_to_string(written)};
    return {png, ""};
}
