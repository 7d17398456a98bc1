// Built into latladder-plot under LeakSanitizer only (-DLATLADDER_SANITIZE=ON,
// with librsvg): librsvg lays out text with pango, fontconfig and
// harfbuzz, and they and GLib's type system keep their tables to the end of
// the process, freeing none of them.
//
// The sanitizer's own names, reserved for it:
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libharfbuzz.so\n"
           "leak:librsvg-2.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n";
}

// And no table of what was suppressed, on standard error, after the messages.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
// NOLINTEND(bugprone-reserved-identifier)
