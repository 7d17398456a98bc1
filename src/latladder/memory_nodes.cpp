/*
 * Turns the node folders of a Linux sysfs tree into sorted processor lists, then picks the allowed
 * processors that share a node with a given one. read_memory_nodes passes the first line of each
 * cpulist to parse_processor_list, whose ascending, duplicate-free result is what lets
 * walker_node_processors use binary searches. Nothing is kept between calls.
 */
#include "memory_nodes.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The number at the start of `text`, taken off it; false where there is
// none.
bool take_number(std::string_view& text, unsigned& value)
{
    // For an unsigned value from_chars takes no sign and no leading space, and reports a number
    // too large for the type as an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// More processors than any machine's list names: a range beyond it is not
// a list this system wrote.
constexpr unsigned kMostProcessors = 1u << 16;

}  // namespace

bool parse_processor_list(std::string_view text, std::vector<unsigned>& processors)
{
    processors.clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty()) {
        unsigned first = 0, last = 0;
        if (!take_number(text, first))
            return false;
        last = first;
        if (!text.empty() && text.front() == '-') {
            text.remove_prefix(1);
            if (!take_number(text, last) || last < first)
                return false;
        }
        // Since first <= last, this one check bounds both ends, so the loop below stays short and
        // p cannot wrap round.
        if (last >= kMostProcessors)
            return false;
        for (unsigned p = first; p <= last; ++p)
            processors.push_back(p);
        if (!text.empty()) {
            // A comma must be followed by more text: "3," is refused here, as the loop would
            // otherwise end and accept it.
            if (text.front() != ',' || text.size() == 1)
                return false;
            text.remove_prefix(1);
        }
    }
    // Ranges may overlap or come in any order: "2,0-2" is pushed as 2, 0, 1, 2 and ends as 0, 1,
    // 2.
    std::sort(processors.begin(), processors.end());
    processors.erase(std::unique(processors.begin(), processors.end()), processors.end());
    return true;
}

std::vector<MemoryNode> read_memory_nodes(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<MemoryNode> nodes;
    std::error_code error;
    fs::directory_iterator folder(fs::path(root + "/sys/devices/system/node"), error);
    if (error)
        return {};
    for (const fs::directory_entry& entry : folder) {
        std::string name = entry.path().filename().string();
        std::string_view number = name;
        unsigned id = 0;
        if (!number.starts_with("node"))
            continue;
        number.remove_prefix(4);
        // "node12" passes; "node" and "node1x" are skipped as other entries, without failing the
        // read.
        if (!take_number(number, id) || !number.empty())
            continue;
        std::ifstream list(entry.path() / "cpulist");
        std::string line;
        MemoryNode node{id, {}};
        // A list that is a bare line end reads as "" and gives a node without processors, while a
        // file with no line at all fails getline and discards every node.
        if (!list || !std::getline(list, line) || !parse_processor_list(line, node.processors))
            return {};
        nodes.push_back(std::move(node));
    }
    // A directory is iterated in no particular order.
    std::sort(nodes.begin(), nodes.end(),
              [](const MemoryNode& a, const MemoryNode& b) { return a.id < b.id; });
    return nodes;
}

std::vector<unsigned> walker_node_processors(const std::vector<MemoryNode>& nodes, unsigned walker,
                                             const std::vector<unsigned>& allowed)
{
    if (nodes.size() < 2)
        return {};
    for (const MemoryNode& node : nodes) {
        if (!std::binary_search(node.processors.begin(), node.processors.end(), walker))
            continue;
        std::vector<unsigned> local;
        // The result keeps the order of `allowed`.
        for (unsigned p : allowed)
            if (std::binary_search(node.processors.begin(), node.processors.end(), p))
                local.push_back(p);
        return local;
    }
    return {};
}
