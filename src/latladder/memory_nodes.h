// The memory nodes of a machine and the processors of each: where the pages
// of a block are faulted in, so that they land on the node of the core
// that walks it (memory_nodes.cpp; read from the system in
// block_pages_{posix,windows}.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct MemoryNode {
    unsigned id;
    std::vector<unsigned> processors;  // ascending; none for a node of memory alone
};

// The processors a list such as "0-3,8,10-11" names, ascending, into
// `processors`; false where the text is not such a list ("" is an empty
// one).
bool parse_processor_list(std::string_view text, std::vector<unsigned>& processors);

// The memory nodes as Linux shows them under `root` ("" for the system's
// own) + /sys/devices/system/node: a folder nodeN for each, its processors
// in nodeN/cpulist. Empty where there is no such folder, or any node's list
// cannot be read: then nothing is known.
std::vector<MemoryNode> read_memory_nodes(const std::string& root);

// The processors among `allowed` of the memory node that holds processor
// `walker`: those to fault in a block's pages on, for them to land on the
// node the walk reads it from. Empty where keeping to them would change
// nothing or the nodes are not known: a machine of one node (or none
// read), a walker on no node, or a node with no allowed processor.
std::vector<unsigned> walker_node_processors(const std::vector<MemoryNode>& nodes, unsigned walker,
                                             const std::vector<unsigned>& allowed);
