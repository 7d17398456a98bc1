#include "text_grid.h"

#include <algorithm>
#include <string_view>

#include "text/display_width.h"
#include "text/utf8_text.h"

namespace {

void pad(std::string& line, size_t count)
{
    line.append(count, ' ');
}

void end_line(std::string& out, std::string& line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    out += line;
    out += '\n';
    line.clear();
}

// A text cell that a spreadsheet would read as a formula starts with an
// apostrophe, which makes it text there; numbers are left as they are. A
// tab or CR, which would start one too, is U+FFFD by now (printable_text).
std::string csv_cell(const std::string& cell, bool numeric)
{
    std::string text = printable_text(cell);
    if (!numeric && !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string grid_as_text(const TextGrid& grid)
{
    size_t columns = grid.columns.size();
    std::vector<std::string> headers(columns);
    std::vector<size_t> width(columns, 0);
    for (size_t c = 0; c < columns; ++c) {
        headers[c] = printable_text(grid.columns[c].header);
        width[c] = display_width(headers[c]);
    }
    std::vector<std::vector<std::string>> rows;
    rows.reserve(grid.rows.size());
    for (const std::vector<std::string>& row : grid.rows) {
        std::vector<std::string> shown(columns);
        for (size_t c = 0; c < columns && c < row.size(); ++c) {
            shown[c] = printable_text(row[c]);
            width[c] = std::max(width[c], display_width(shown[c]));
        }
        rows.push_back(std::move(shown));
    }
    std::string out;
    std::string line;
    auto add_row = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0)
                pad(line, 2);
            size_t room = width[c] - display_width(cells[c]);
            if (grid.columns[c].numeric)
                pad(line, room);
            line += cells[c];
            if (!grid.columns[c].numeric)
                pad(line, room);
        }
        end_line(out, line);
    };
    add_row(headers);
    for (const std::vector<std::string>& row : rows)
        add_row(row);
    return out;
}

std::string markdown_text(const std::string& text)
{
    std::string shown = printable_text(text);
    std::string out;
    out.reserve(shown.size());
    for (char c : shown) {
        if (std::string_view("\\`*_[]<>|~&#").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string grid_as_markdown(const TextGrid& grid)
{
    std::string out = "|";
    for (const GridColumn& column : grid.columns) {
        out += ' ';
        out += markdown_text(column.header);
        out += " |";
    }
    out += "\n|";
    for (const GridColumn& column : grid.columns)
        out += column.numeric ? "---:|" : "---|";
    out += '\n';
    for (const std::vector<std::string>& row : grid.rows) {
        out += '|';
        for (size_t c = 0; c < grid.columns.size(); ++c) {
            out += ' ';
            if (c < row.size())
                out += markdown_text(row[c]);
            out += " |";
        }
        out += '\n';
    }
    return out;
}

std::string grid_as_csv(const TextGrid& grid)
{
    std::string out;
    for (size_t c = 0; c < grid.columns.size(); ++c) {
        if (c > 0)
            out += ',';
        out += csv_cell(grid.columns[c].header, false);
    }
    out += '\n';
    for (const std::vector<std::string>& row : grid.rows) {
        for (size_t c = 0; c < grid.columns.size(); ++c) {
            if (c > 0)
                out += ',';
            if (c < row.size())
                out += csv_cell(row[c], grid.columns[c].numeric);
        }
        out += '\n';
    }
    return out;
}
