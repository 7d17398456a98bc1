// Scanning a command line the way getopt_long reads it, into plain data.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OptionSpec {
    std::string_view long_name;  // "title" for --title; "" when there is none
    char short_name;             // 'o' for -o; 0 when there is none
    bool takes_value;
};

// An item of the command line: an option with its value, or an operand.
constexpr int kOperand = -1;
struct ScannedItem {
    int option;         // the index of its OptionSpec, or kOperand
    std::string value;  // the option's value ("" when it takes none), or the operand
};

struct ScannedArguments {
    std::vector<ScannedItem> items;  // in command-line order, up to the first mistake
    std::string error;               // that mistake ("unknown option -q"); "" when there is none
};

// Reads the arguments that follow the program's name. Short options may be
// clustered and take their value joined or as the next argument (-oOUT,
// -o OUT); long ones may be shortened to any unambiguous prefix and take
// theirs as --title=TEXT or --title TEXT. Options and operands may come in
// any order; "--" ends the options, and "-" is an operand. Mistakes are a
// refused option (named as given, or the letter within a cluster), an
// ambiguous prefix ("option --l is ambiguous: --label, --log-y") and a
// missing or unwanted value; the items before one are kept, so that a
// caller can let an earlier --help win.
ScannedArguments scan_arguments(const std::vector<std::string>& args, std::span<const OptionSpec> options);

// The value of -o OUT into `out`: "-" is standard output (""), an empty
// name is refused. Returns "" or the refusal.
std::string read_out_option(const std::string& value, std::string& out);
