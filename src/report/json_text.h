// Strings and numbers as JSON writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// `text` as a JSON string, quotes included: " and \ escaped, control
// characters as \n, \t, ... or \u00XX, and each ill-formed UTF-8 sequence
// as U+FFFD, so that any bytes give valid JSON.
std::string json_string(std::string_view text);

// `value` as a JSON number: with the fewest digits that read back as the
// same double, or with `significant` digits when that is above 0; null
// when it is not finite.
std::string json_number(double value, int significant = 0);

// `items` (JSON values already) as the lines of an array indented by
// `indent`; "[]" when there are none.
std::string json_array(const std::vector<std::string>& items, const std::string& indent);
