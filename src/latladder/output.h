// Standard output that is never lost, and the one way a run fails.
#pragma once

// The program's name, as its messages begin: "latladder" (output_name.cpp
// in the library), or what a program's own output_name.cpp, linked into it
// directly, says instead ("latladder-huge").
const char* output_program_name();

// Flushes standard output.  If it cannot be written, says so on standard
// error ("latladder: cannot write to standard output: <reason>", with the
// program's own name) and returns false.
bool flush_output();

// Writes `text` and a line end to standard output and flushes it.
void out_line(const char* text);

// Writes formatted text to standard output and flushes it.
void out_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Both end the run through fatal() if the output cannot be written.

// Writes "latladder: <message>" (the program's own name) to standard error
// and exits with status 2.
__attribute__((noreturn, format(printf, 1, 2))) void fatal(const char* format, ...);
