// A table of cells written as aligned text, a Markdown pipe table or CSV:
// whole, or row by row into the output as the rows are made, for a table
// too large to hold as cells and as text at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct GridColumn {
    std::string header;
    bool numeric = false;  // right-aligned in text, and in Markdown
};

struct TextGrid {
    std::vector<GridColumn> columns;
    std::vector<std::vector<std::string>> rows;  // one cell per column
};

// Columns two spaces apart, each as wide as its widest cell on a terminal
// (a wide East Asian character or an emoji takes two cells), numbers to the
// right; no space at the end of a line. Control characters and ill-formed
// UTF-8 in cells show as U+FFFD.
std::string grid_as_text(const TextGrid& grid);

// A pipe table: header, alignment row, rows; in cells, | and the characters
// that would start Markdown's emphasis, links, code or HTML are escaped.
std::string grid_as_markdown(const TextGrid& grid);

// CSV as RFC 4180 writes it, with LF line ends: a cell holding a comma or a
// quote in quotes, its quotes doubled. Control characters and ill-formed
// UTF-8 show as U+FFFD, so no cell starts with a tab or a CR; a header or a
// cell of a column that is not numeric that starts with =, +, - or @ gets a
// leading apostrophe, so that a spreadsheet shows it as text, not a formula.
std::string grid_as_csv(const TextGrid& grid);

// `text` as a line of Markdown prose, escaped as cells are.
std::string markdown_text(const std::string& text);

// The same, a row at a time, appended to `out`; a row with fewer cells than
// columns has empty cells at its end. Text needs each column's width before
// its first line: the headers' (text_widths), widened by every row's cells
// (widen_text_columns), then the header and the rows written in turn.
std::vector<size_t> text_widths(const std::vector<GridColumn>& columns);
void widen_text_columns(std::vector<size_t>& widths, const std::vector<std::string>& cells);
void append_text_header(std::string& out, const std::vector<GridColumn>& columns,
                        const std::vector<size_t>& widths);
void append_text_row(std::string& out, const std::vector<GridColumn>& columns,
                     const std::vector<size_t>& widths, const std::vector<std::string>& cells);
void append_markdown_header(std::string& out, const std::vector<GridColumn>& columns);
void append_markdown_row(std::string& out, const std::vector<GridColumn>& columns,
                         const std::vector<std::string>& cells);
void append_csv_header(std::string& out, const std::vector<GridColumn>& columns);
void append_csv_row(std::string& out, const std::vector<GridColumn>& columns,
                    const std::vector<std::string>& cells);
