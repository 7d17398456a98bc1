// A table of cells written as aligned text, a Markdown pipe table or CSV.
#pragma once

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
