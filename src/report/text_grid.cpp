/*
 * Writes columns and rows as aligned text, Markdown or CSV. Each format has a header function and
 * a row function that append to a string, so rows can be written one at a time, and a grid_as_
 * function that runs them over a whole grid. Text alone needs two passes: text_widths starts from
 * the headers, widen_text_columns has to see the rows, and only then can lines be written. In all
 * three, a row shorter than the columns is filled with empty cells, and cells past the last column
 * are dropped.
 */
#include "text_grid.h"

#include <algorithm>
#include <string_view>

#include "text/display_width.h"
#include "text/utf8_text.h"

namespace {

// A text cell that a spreadsheet would read as a formula starts with an
// apostrophe, which makes it text there; numbers are left as they are. A
// tab or CR, which would start one too, is U+FFFD by now (printable_text).
void append_csv_cell(std::string& out, const std::string& cell, bool numeric)
{
    // Made printable first, so that the checks below see the characters that are written.
    std::string text = printable_text(cell);
    // "-3" stays as it is in a numeric column and becomes "'-3" in a text one.
    if (!numeric && !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    // Quotes are added only where a comma or a quote needs them, and a quote inside is doubled: a
    // "b", c is written as "a ""b"", c".
    if (text.find_first_of(",\"") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// A lasting object, because cell_at returns a reference and a temporary would be gone by the time
// it is read.
const std::string kNoCell;

// Whether `text` is printable ASCII alone, which printable_text leaves as it
// is and a terminal shows one cell a byte: most cells, measured and written
// without a copy.
bool plain_ascii(std::string_view text)
{
    // Bytes of 0x80 and up fail whether char is signed or not: they are either negative or above
    // 0x7F. Empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

size_t shown_width(const std::string& cell)
{
    // Measured on the same text that append_text_line writes; otherwise the columns would not line
    // up.
    return plain_ascii(cell) ? cell.size() : display_width(printable_text(cell));
}

const std::string& cell_at(const std::vector<std::string>& cells, size_t c)
{
    return c < cells.size() ? cells[c] : kNoCell;
}

// One line of text: each cell as shown, padded to its column's width; no
// space at the end.
template <typename Cell>
void append_text_line(std::string& out, const std::vector<GridColumn>& columns,
                      const std::vector<size_t>& widths, Cell cell)
{
    // `out` may hold earlier lines, and the trimming below must not reach back into them.
    const size_t start = out.size();
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out.append(2, ' ');
        const std::string& text = cell(c);
        const bool plain = plain_ascii(text);
        // `copy` lives as long as `shown`, which refers to it or straight to the cell.
        const std::string copy = plain ? std::string() : printable_text(text);
        const std::string& shown = plain ? text : copy;
        // The sizes are unsigned, so min keeps the difference from wrapping when a cell is wider
        // than its column: width 6 and a cell of 4 leave 2, width 3 and a cell of 5 leave 0.
        size_t room = widths[c] - std::min(widths[c], plain ? shown.size() : display_width(shown));
        // Padding before the text aligns numbers to the right; padding after it aligns the rest to
        // the left.
        if (columns[c].numeric)
            out.append(room, ' ');
        out += shown;
        if (!columns[c].numeric)
            out.append(room, ' ');
    }
    // Removes padding, separators of empty last cells and a last cell's own trailing spaces. A row
    // of empty cells becomes a bare line break.
    while (out.size() > start && out.back() == ' ')
        out.pop_back();
    out += '\n';
}

}  // namespace

std::vector<size_t> text_widths(const std::vector<GridColumn>& columns)
{
    std::vector<size_t> widths;
    widths.reserve(columns.size());
    for (const GridColumn& column : columns)
        widths.push_back(shown_width(column.header));
    return widths;
}

void widen_text_columns(std::vector<size_t>& widths, const std::vector<std::string>& cells)
{
    for (size_t c = 0; c < widths.size() && c < cells.size(); ++c)
        widths[c] = std::max(widths[c], shown_width(cells[c]));
}

void append_text_header(std::string& out, const std::vector<GridColumn>& columns,
                        const std::vector<size_t>& widths)
{
    // The return type is spelled out so that the lambda hands back a reference; deduced, it would
    // copy each header.
    append_text_line(out, columns, widths, [&](size_t c) -> const std::string& { return columns[c].header; });
}

void append_text_row(std::string& out, const std::vector<GridColumn>& columns,
                     const std::vector<size_t>& widths, const std::vector<std::string>& cells)
{
    append_text_line(out, columns, widths, [&](size_t c) -> const std::string& { return cell_at(cells, c); });
}

std::string grid_as_text(const TextGrid& grid)
{
    std::vector<size_t> widths = text_widths(grid.columns);
    for (const std::vector<std::string>& row : grid.rows)
        widen_text_columns(widths, row);
    std::string out;
    append_text_header(out, grid.columns, widths);
    for (const std::vector<std::string>& row : grid.rows)
        append_text_row(out, grid.columns, widths, row);
    return out;
}

std::string markdown_text(const std::string& text)
{
    std::string shown = printable_text(text);
    std::string out;
    out.reserve(shown.size());
    for (char c : shown) {
        // An unescaped | would end the table cell, so a|b becomes a\|b; the backslash is in the
        // list so that one in the text stays literal. Going byte by byte is fine for UTF-8, whose
        // multi-byte characters contain no ASCII bytes.
        if (std::string_view("\\`*_[]<>|~&#").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

void append_markdown_header(std::string& out, const std::vector<GridColumn>& columns)
{
    out += '|';
    for (const GridColumn& column : columns) {
        out += ' ';
        out += markdown_text(column.header);
        out += " |";
    }
    out += "\n|";
    // The delimiter row Markdown tables need under the header; the colon at the right end aligns
    // numeric columns right.
    for (const GridColumn& column : columns)
        out += column.numeric ? "---:|" : "---|";
    out += '\n';
}

void append_markdown_row(std::string& out, const std::vector<GridColumn>& columns,
                         const std::vector<std::string>& cells)
{
    out += '|';
    for (size_t c = 0; c < columns.size(); ++c) {
        out += ' ';
        // An absent cell still gets its bar, so the row has as many cells as the header.
        if (c < cells.size())
            out += markdown_text(cells[c]);
        out += " |";
    }
    out += '\n';
}

std::string grid_as_markdown(const TextGrid& grid)
{
    std::string out;
    append_markdown_header(out, grid.columns);
    for (const std::vector<std::string>& row : grid.rows)
        append_markdown_row(out, grid.columns, row);
    return out;
}

void append_csv_header(std::string& out, const std::vector<GridColumn>& columns)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out += ',';
        // A header is text even over a numeric column, so one that starts with "=" gets the
        // apostrophe.
        append_csv_cell(out, columns[c].header, false);
    }
    out += '\n';
}

void append_csv_row(std::string& out, const std::vector<GridColumn>& columns,
                    const std::vector<std::string>& cells)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out += ',';
        // The comma is written whether or not the cell exists, so each line has the same number of
        // fields: one cell "a" under three columns gives "a,,".
        if (c < cells.size())
            append_csv_cell(out, cells[c], columns[c].numeric);
    }
    out += '\n';
}

std::string grid_as_csv(const TextGrid& grid)
{
    std::string out;
    append_csv_header(out, grid.columns);
    for (const std::vector<std::string>& row : grid.rows)
        append_csv_row(out, grid.columns, row);
    return out;
}
