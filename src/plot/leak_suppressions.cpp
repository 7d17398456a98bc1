// Built into latladder-plot under LeakSanitizer only (-DLATLADDER_SANITIZE=ON,
// with cairo): fontconfig, which cairo asks for the font, keeps its
// configuration to the end of the process, and frees none of it.
//
// The sanitizer's own names, reserved for it:
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// And no table of what was suppressed, on standard error, after the messages.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
// NOLINTEND(bugprone-reserved-identifier)
