#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void vmessage(const char* format, va_list args)
{
    std::fputs(output_program_name(), stderr);
    std::fputs(": ", stderr);
    std::vfprintf(stderr, format, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
    std::fputc('\n', stderr);
}

static void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void message(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

bool flush_output()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    message("cannot write to standard output: %s", std::strerror(errno));
    return false;
}

// Every piece of the table is flushed as it is written, so that a run that
// is interrupted or watched through a pipe shows each region as it ends, and
// a write that fails is seen at once rather than after minutes of work.
static void flush_or_fail()
{
    if (!flush_output())
        std::_Exit(2);  // stdout cannot be written: exit must not try it again
}

void out_line(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    flush_or_fail();
}

void out_format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The analyzer of clang 14 does not see va_start on x86-64 (a known false report).
    std::vfprintf(stdout, format, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
    va_end(args);
    flush_or_fail();
}

void fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
    // stdout is already flushed, or cannot be written; drop what is left so
    // that exit does not try the failing write again.
    std::_Exit(2);
}
