/*
 * Runs scan_options over a table of argument lists, checking whether an option is refused, which
 * character is reported, and that argv keeps its order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/option_scan.h"

namespace {

// Takes args by value: argv needs writable pointers into strings that outlive the scan.
OptionScan scan(std::vector<std::string> args)
{
    std::vector<char*> argv = {const_cast<char*>("latladder")};
    for (auto& arg : args)
        argv.push_back(arg.data());
    std::vector<char*> before = argv;
    // The terminating null stays out of argc and of the comparison with before: {"-x"} gives three
    // pointers but argc 2.
    argv.push_back(nullptr);
    OptionScan result = scan_options(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(std::vector<char*>(argv.begin(), argv.end() - 1), before) << "argv was reordered";
    return result;
}

}  // namespace

TEST(OptionScan, RefusesEveryOptionAndStopsAtTheFirstNonOption)
{
    struct Case {
        std::vector<std::string> args;
        bool refused;
        char option;
    };
    // "-ab" first: a later scan must start afresh, not in the middle of it.
    const std::vector<Case> cases = {
        {{"-ab"}, true, 'a'},      {{}, false, 0},          {{"-x"}, true, 'x'},
        {{"-x", "-y"}, true, 'x'}, {{"--x"}, true, '-'},    {{"-:"}, true, ':'},
        {{"-+"}, true, '+'},       {{"-"}, false, 0},       {{"--"}, false, 0},
        {{"--", "-x"}, false, 0},  {{"run.csv"}, false, 0}, {{"run.csv", "-x"}, false, 0},
        {{"-", "-x"}, false, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& arg : c.args)
            shown += "'" + arg + "' ";
        OptionScan result = scan(c.args);
        EXPECT_EQ(result.refused, c.refused) << shown;
        // The option is compared only on refusal, so the 0 in the other rows is a filler, not an
        // expected value.
        if (c.refused) {
            EXPECT_EQ(result.option, c.option) << shown;
        }
    }
}
