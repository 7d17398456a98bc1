// A report's tables written out: aligned text, Markdown, CSV or JSON.
#pragma once

#include <string>

#include "report_options.h"
#include "report_table.h"

// The level table, with its notes as lines under it (text, Markdown) or a
// "notes" array (JSON); CSV leaves the notes out.
std::string format_level_table(const LevelTable& table, ReportFormat format);

// The region table alone, with no notes.
std::string format_region_table(const RegionTable& table, ReportFormat format);
