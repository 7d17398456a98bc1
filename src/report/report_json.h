// A report's tables as JSON documents, every field named.
#pragma once

#include <string>

#include "report_table.h"

std::string level_table_json(const LevelTable& table);
// level_table_json(table) appended to `out`, each series as it is made.
void append_level_table_json(std::string& out, const LevelTable& table);
std::string region_table_json(const RegionTable& table);

// A measured value as the file wrote it (`text`), with the fewest digits
// that read back as the same double; `value` where the text is no number.
std::string measured_number(const std::string& text, double value);
