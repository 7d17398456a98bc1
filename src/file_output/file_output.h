// Handing a finished chart or report over: to standard output, or to the
// file that -o names, which is replaced whole or not at all
// (file_output_{posix,windows}.cpp).
#pragma once

#include <string>
#include <string_view>

// Writes `text` to standard output. Returns "" once all of it is written,
// else why not ("cannot write to standard output: No space left on device");
// the start of the text may have gone out by then.
// On a Windows console the text, UTF-8, is shown as the characters it
// stands for, whatever the console's code page.
std::string write_to_standard_output(std::string_view text);

// Whether standard output is a terminal (on Windows, a console).
bool standard_output_is_terminal();

// Writes a message to standard error, as write_to_standard_output writes
// its text; a failure to write it is not reported.
void write_to_standard_error(std::string_view text);

// Writes `text` to `out`, and returns "" or why not ("cannot write
// text.svg: Is a directory"):
// - A regular file, or none yet, is replaced whole: the text goes to a
//   temporary file beside it, which takes the place of `out` only once it
//   is complete, so that a failure leaves `out` as it was. (On Windows,
//   should the system fail midway through the replace, a whole file is put
//   back in `out`'s place, the replaced one where it can be, else the new
//   one; success is the new file in `out`'s place, and any other outcome
//   keeps both texts and the message says under which names. A copy of the
//   replaced file that cannot be removed afterwards is an error too, which
//   says so.) The new file has the replaced one's mode, and its owner and
//   group where the process may set them. An interrupt, hangup or
//   termination during the write removes the temporary file before the
//   program ends; once the replace has begun, it waits for its end and
//   removes nothing.
// - A symbolic link stays a link: the file it leads to is replaced, or made
//   where it leads if it is not there.
// - Any other file (a device, FIFO or terminal) is opened and written to
//   directly; a failure midway may leave the start of the text in it.
// - A folder is an error.
std::string write_to_file(const std::string& out, std::string_view text);
