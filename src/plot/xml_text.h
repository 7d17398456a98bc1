// Text as it may stand in an XML document.
#pragma once

#include <string>
#include <string_view>

// `text` as XML character data or attribute value, one line: & < > " ' as
// entity references; each ill-formed UTF-8 sequence (a stray or missing
// continuation byte, an overlong form, a lead byte beyond U+10FFFF) as
// U+FFFD; the characters XML 1.0 forbids (the C0 controls but tab, encoded
// surrogates, U+FFFE and U+FFFF) and line ends left out.
std::string xml_text(std::string_view text);
