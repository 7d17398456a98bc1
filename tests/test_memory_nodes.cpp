// Where a large block's pages are faulted in: the memory nodes read from
// files laid out as Linux shows them, in a folder of their own; the walker's
// node's processors among those allowed; and how many threads that leaves.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/block_pages.h"
#include "latladder/memory_nodes.h"

namespace {

// Both ends are included, so range(0, 7) gives eight processors; a first above last gives none.
// The loop ends only once p passes last, so last must be below the largest unsigned.
std::vector<unsigned> range(unsigned first, unsigned last)
{
    std::vector<unsigned> all;
    for (unsigned p = first; p <= last; ++p)
        all.push_back(p);
    return all;
}

}  // namespace

TEST(MemoryNodes, AProcessorListIsRead)
{
    struct Case {
        const char* text;
        bool read;
        std::vector<unsigned> processors;
    };
    // An empty text or a lone newline is a valid list of no processors, which is what a node of
    // memory alone shows. Ranges given out of order come back ascending: 8-9,0-1 reads as 0, 1, 8,
    // 9. A range running backwards, an empty item or a missing end refuses the whole text, and so
    // does a range of some four billion processors.
    const std::vector<Case> cases = {
        {"0-3,8,10-11\n", true, {0, 1, 2, 3, 8, 10, 11}},
        {"5", true, {5}},
        {"\n", true, {}},
        {"", true, {}},
        {"8-9,0-1", true, {0, 1, 8, 9}},
        {"3-1", false, {}},
        {"0,,1", false, {}},
        {"1,", false, {}},
        {"0-", false, {}},
        {"-2", false, {}},
        {"a", false, {}},
        {"0-4294967295", false, {}},
    };
    for (const Case& c : cases) {
        // The 99 stands for an earlier result. Without it the two empty lists would pass even if
        // the parser never touched its output.
        std::vector<unsigned> processors = {99};
        EXPECT_EQ(parse_processor_list(c.text, processors), c.read) << '"' << c.text << '"';
        // After a refusal only the return value is checked, so callers can't count on what the
        // vector then holds.
        if (c.read) {
            EXPECT_EQ(processors, c.processors) << '"' << c.text << '"';
        }
    }
}

TEST(MemoryNodes, TheNodesAreReadFromTheirFolders)
{
    using Files = std::vector<std::pair<std::string, std::string>>;  // path under node/, its text
    struct Case {
        const char* what;
        bool folder;
        Files files;
        std::vector<MemoryNode> nodes;
    };
    // Nodes are expected in order of their id, though node1 is written first in one case, and ids
    // may skip a number. One unreadable or absent list empties the whole result: node0's good 0-3
    // is dropped along with node1's 4-.
    const std::vector<Case> cases = {
        {"no folder", false, {}, {}},
        {"one node", true, {{"node0/cpulist", "0-14\n"}, {"online", "0\n"}}, {{0, range(0, 14)}}},
        {"two nodes, and the files beside them",
         true,
         {{"node1/cpulist", "8-15\n"},
          {"node0/cpulist", "0-7\n"},
          {"online", "0-1\n"},
          {"possible", "0-1\n"},
          {"has_cpu", "0-1\n"},
          {"power/uevent", ""}},
         {{0, range(0, 7)}, {1, range(8, 15)}}},
        {"a node of memory alone, numbered apart",
         true,
         {{"node0/cpulist", "0-3\n"}, {"node2/cpulist", "\n"}},
         {{0, range(0, 3)}, {2, {}}}},
        {"a node without its list: nothing known",
         true,
         {{"node0/cpulist", "0-3\n"}, {"node1/meminfo", ""}},
         {}},
        {"a list that is not one: nothing known",
         true,
         {{"node0/cpulist", "0-3\n"}, {"node1/cpulist", "4-\n"}},
         {}},
    };
    // The clock's ticks in the name keep two runs of the test from sharing a folder.
    const std::filesystem::path top = std::filesystem::temp_directory_path()
        / ("latladder-nodes-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (const Case& c : cases) {
        // Each case starts from nothing; otherwise node1 of the two-node case would still be there
        // when node0 and node2 are read.
        std::filesystem::remove_all(top);
        const std::filesystem::path nodes = top / "sys/devices/system/node";
        if (c.folder)
            std::filesystem::create_directories(nodes);
        for (const auto& [path, text] : c.files) {
            std::filesystem::create_directories((nodes / path).parent_path());
            // The unnamed stream closes at the end of this statement, so the text is on disk
            // before the nodes are read.
            std::ofstream(nodes / path) << text;
        }
        std::vector<MemoryNode> read = read_memory_nodes(top.string());
        // The loop below indexes the expected nodes by the count read, so a difference in size has
        // to stop the test here.
        ASSERT_EQ(read.size(), c.nodes.size()) << c.what;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].id, c.nodes[i].id) << c.what;
            EXPECT_EQ(read[i].processors, c.nodes[i].processors) << c.what << ", node " << read[i].id;
        }
    }
    std::filesystem::remove_all(top);
}

TEST(MemoryNodes, TheWalkersNodeGivesTheProcessorsToFaultOn)
{
    const std::vector<MemoryNode> two = {{0, range(0, 7)}, {1, range(8, 15)}};
    struct Case {
        const char* what;
        std::vector<MemoryNode> nodes;
        unsigned walker;
        std::vector<unsigned> allowed, processors;
    };
    // An empty result means no placement. Otherwise it is the walker's node cut down to the
    // allowed processors: walker 9 is on 8-15, and of 0, 1, 9 and 10 that leaves 9 and 10. A node
    // without processors still counts as a second node, so the last case gives 0-3 where a single
    // node would give none.
    const std::vector<Case> cases = {
        {"nothing known", {}, 3, range(0, 15), {}},
        {"one node: nothing to change", {{0, range(0, 15)}}, 3, range(0, 15), {}},
        {"two nodes, the walker on the second", two, 9, range(0, 15), range(8, 15)},
        {"two nodes, the walker on the first", two, 2, range(0, 15), range(0, 7)},
        {"only some allowed on the walker's node", two, 9, {0, 1, 9, 10}, {9, 10}},
        {"the walker on no node", two, 20, range(0, 15), {}},
        {"none allowed on the walker's node", two, 9, {0, 1}, {}},
        {"beside a node of memory alone", {{0, range(0, 3)}, {1, {}}}, 2, range(0, 3), range(0, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walker_node_processors(c.nodes, c.walker, c.allowed), c.processors) << c.what;
}

TEST(MemoryNodes, TheThreadsThatFaultABlockInKeepToTheWalkersNode)
{
    struct Case {
        const char* what;
        unsigned usable;
        size_t node_processors;
        unsigned threads;
    };
    // A node count of 0 stands for no node known, and then the cap of 32 applies: 64 usable give
    // 32, 15 stay 15. With a node known the smaller count wins, 8 of 64 or 2 of 8.
    const std::vector<Case> cases = {
        {"no node known: every processor", 15, 0, 15},
        {"no node known, a large machine: at most 32", 64, 0, 32},
        {"the walker's node", 64, 8, 8},
        {"a quota tighter than the node", 2, 8, 2},
        {"one processor", 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fault_threads(c.usable, c.node_processors), c.threads) << c.what;
}

TEST(MemoryNodes, ThisSystemsProcessorsToFaultOnAreTheWalkersNodeOrNone)
{
    std::vector<unsigned> here = walker_node_processors_here();
    // The empty prefix reads the running system's own folders. With two nodes or more the right
    // answer depends on the machine, so nothing is asserted there.
    if (read_memory_nodes("").size() < 2) {
        EXPECT_TRUE(here.empty()) << "a machine of one memory node needs no placement";
    }
}
