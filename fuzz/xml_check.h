// Whether a document is well-formed XML, within what the chart uses: an XML
// declaration, elements, attributes, character data, entity and character
// references, comments. A DOCTYPE, CDATA section or processing instruction
// is refused as well.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // values as written
    int parent;                                                   // its index, -1 for the root
};

struct XmlCheck {
    std::string error;                 // "byte 12: ...", empty when well-formed
    std::vector<XmlElement> elements;  // in document order
};

XmlCheck check_xml(std::string_view text);
