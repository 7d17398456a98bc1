#include "plot_options.h"

#include <string_view>

namespace {

enum class Option { kOut, kTitle, kLabel, kLogY, kCaches, kHelp, kVersion };

struct LongOption {
    std::string_view name;
    Option option;
    bool takes_value;
};

constexpr LongOption kLongOptions[] = {
    {"title", Option::kTitle, true},    {"label", Option::kLabel, true}, {"log-y", Option::kLogY, false},
    {"caches", Option::kCaches, false}, {"help", Option::kHelp, false},  {"version", Option::kVersion, false},
};

PlotCommand refused(const std::string& error)
{
    PlotCommand command;
    command.action = PlotAction::kUsageError;
    command.error = error;
    return command;
}

// Applies one option; false when it ends the reading (help, version, error).
bool apply(PlotCommand& command, Option option, const std::string& value)
{
    switch (option) {
    case Option::kOut:
        if (value.empty()) {
            command = refused("option -o needs a file name, not an empty one");
            return false;
        }
        command.out = value == "-" ? "" : value;
        return true;
    case Option::kTitle: command.title = value; return true;
    case Option::kLabel: command.labels.push_back(value); return true;
    case Option::kLogY: command.log_y = true; return true;
    case Option::kCaches: command.caches = true; return true;
    case Option::kHelp: command.action = PlotAction::kHelp; return false;
    case Option::kVersion: command.action = PlotAction::kVersion; return false;
    }
    return true;
}

// The long option that `name` is, or abbreviates without ambiguity; else
// the reason it is none.
const LongOption* find_long(std::string_view name, std::string& error)
{
    std::string candidates;
    const LongOption* found = nullptr;
    int matches = 0;
    for (const LongOption& option : kLongOptions) {
        if (option.name == name)
            return &option;
        if (!name.empty() && option.name.starts_with(name)) {
            found = &option;
            ++matches;
            candidates += (candidates.empty() ? "--" : ", --") + std::string(option.name);
        }
    }
    if (matches == 1)
        return found;
    if (matches > 1)
        error = "option --" + std::string(name) + " is ambiguous: " + candidates;
    else
        error = "unknown option --" + std::string(name);
    return nullptr;
}

}  // namespace

PlotCommand parse_plot_command(const std::vector<std::string>& args)
{
    PlotCommand command;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            command.files.push_back(arg);
            continue;
        }
        if (arg[1] == '-') {
            std::string_view body = std::string_view(arg).substr(2);
            size_t equals = body.find('=');
            std::string error;
            const LongOption* option = find_long(body.substr(0, equals), error);
            if (option == nullptr)
                return refused(equals == 0 ? "unknown option " + arg : error);
            std::string value;
            if (equals != std::string_view::npos) {
                if (!option->takes_value)
                    return refused("option --" + std::string(option->name) + " takes no value");
                value = body.substr(equals + 1);
            } else if (option->takes_value) {
                if (i + 1 == args.size())
                    return refused("option --" + std::string(option->name) + " needs a value");
                value = args[++i];
            }
            if (!apply(command, option->option, value))
                return command;
            continue;
        }
        // A cluster of short options: -h, and -o with its value.
        for (size_t k = 1; k < arg.size(); ++k) {
            char letter = arg[k];
            if (letter == 'h') {
                apply(command, Option::kHelp, "");
                return command;
            }
            if (letter != 'o')
                return refused(std::string("unknown option -") + letter);
            std::string value;
            if (k + 1 < arg.size())
                value = arg.substr(k + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return refused("option -o needs a value");
            if (!apply(command, Option::kOut, value))
                return command;
            break;
        }
    }
    command.files.insert(command.files.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (command.files.empty())
        return refused("no result file given");
    if (command.labels.size() > command.files.size())
        return refused("more --label options than files");
    return command;
}
