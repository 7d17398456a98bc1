/*
 * Turns the arguments into a list of items, going from left to right. scan_arguments sorts each
 * argument into operand, long option or cluster of short ones, and find_long or find_short gives
 * the index into `options` that the item carries. At the first mistake it sets `error` and returns
 * the items gathered so far. read_out_option stands apart: it interprets a value already scanned.
 */
#include "argument_scan.h"

namespace {

// The option that `name` is, or abbreviates without ambiguity; else -1 and
// the reason in `error`.
int find_long(std::span<const OptionSpec> options, std::string_view name, std::string& error)
{
    std::string candidates;
    int found = -1;
    int matches = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        std::string_view option = options[i].long_name;
        if (option.empty())
            continue;
        // An exact name wins at once, even after prefix matches: with both "log" and "log-y" on
        // offer, --log is not ambiguous.
        if (option == name)
            return static_cast<int>(i);
        // An empty name would be a prefix of every option, so it is kept from matching.
        if (!name.empty() && option.starts_with(name)) {
            found = static_cast<int>(i);
            ++matches;
            candidates += (candidates.empty() ? "--" : ", --") + std::string(option);
        }
    }
    if (matches == 1)
        return found;
    if (matches > 1)
        error = "option --" + std::string(name) + " is ambiguous: " + candidates;
    else
        error = "unknown option --" + std::string(name);
    return -1;
}

int find_short(std::span<const OptionSpec> options, char letter)
{
    // 0 marks an option without a letter and must not match.
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].short_name != 0 && options[i].short_name == letter)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

std::string read_out_option(const std::string& value, std::string& out)
{
    if (value.empty())
        return "option -o needs a file name, not an empty one";
    out = value == "-" ? "" : value;
    return "";
}

ScannedArguments scan_arguments(const std::vector<std::string>& args, std::span<const OptionSpec> options)
{
    ScannedArguments scanned;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // Takes in "-" and the empty argument, which are too short to be options.
        if (arg.size() < 2 || arg[0] != '-') {
            scanned.items.push_back({kOperand, arg});
            continue;
        }
        if (arg[1] == '-') {
            std::string_view body = std::string_view(arg).substr(2);
            // The first '=' splits, so --title=a=b has the value "a=b"; without one, the whole
            // body is the name.
            size_t equals = body.find('=');
            std::string error;
            int found = find_long(options, body.substr(0, equals), error);
            if (found < 0) {
                // For --=x the name is empty, so the argument is shown whole.
                scanned.error = equals == 0 ? "unknown option " + arg : error;
                return scanned;
            }
            const OptionSpec& option = options[static_cast<size_t>(found)];
            std::string value;
            if (equals != std::string_view::npos) {
                if (!option.takes_value) {
                    scanned.error = "option --" + std::string(option.long_name) + " takes no value";
                    return scanned;
                }
                value = body.substr(equals + 1);
            } else if (option.takes_value) {
                if (i + 1 == args.size()) {
                    scanned.error = "option --" + std::string(option.long_name) + " needs a value";
                    return scanned;
                }
                // The next argument is taken whatever it looks like, even "--", and ++i keeps it
                // from being scanned again.
                value = args[++i];
            }
            scanned.items.push_back({found, std::move(value)});
            continue;
        }
        // A cluster of short options; one that takes a value ends it.
        for (size_t k = 1; k < arg.size(); ++k) {
            char letter = arg[k];
            int found = find_short(options, letter);
            if (found < 0) {
                scanned.error = std::string("unknown option -") + letter;
                return scanned;
            }
            if (!options[static_cast<size_t>(found)].takes_value) {
                scanned.items.push_back({found, ""});
                continue;
            }
            std::string value;
            // With -o taking a value and -q none, -qoOUT gives q, then o with "OUT"; in -qo the
            // value is the next argument.
            if (k + 1 < arg.size())
                value = arg.substr(k + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else {
                scanned.error = std::string("option -") + letter + " needs a value";
                return scanned;
            }
            scanned.items.push_back({found, std::move(value)});
            break;
        }
    }
    // Has work only after "--"; otherwise `i` is already at the end.
    for (; i < args.size(); ++i)
        scanned.items.push_back({kOperand, args[i]});
    return scanned;
}
