/*
 * Shortens machine names that were built from a file and its folders to the nearest folder's name.
 * It works in two passes: first a candidate for each machine, then the renaming, because whether a
 * candidate is unique is known only once all are collected.
 */
#include "fleet_names.h"

#include <filesystem>
#include <string>
#include <unordered_map>

namespace {

// The file as given without its extension, with / between folders.
std::string path_without_extension(const std::string& file)
{
    std::filesystem::path path(file);
    path.replace_extension();
    return path.generic_string();
}

}  // namespace

void name_machines_by_folder(std::vector<SeriesFiles>& machines)
{
    // A name that finish_series took from a file and its folders ("node17/latladder")
    // becomes the name before the file's own ("node17").
    std::vector<std::string> names;
    names.reserve(machines.size());
    for (const SeriesFiles& machine : machines) {
        std::string name = machine.name;
        if (!machine.merged && machine.files.size() == 1) {
            const std::string own = file_series_name(machine.files[0]);
            const std::string path = path_without_extension(machine.files[0]);
            const std::string tail = "/" + own;
            // The name must end in the file's own name and be the tail of its path; otherwise it
            // was given by hand. For "results/node17/latladder.csv" named "node17/latladder", the
            // tail "/latladder" comes off and "node17" is left. The size checks keep the
            // subtractions from wrapping round.
            const bool from_folders = name.size() > tail.size()
                && name.compare(name.size() - tail.size(), tail.size(), tail) == 0
                && path.size() >= name.size()
                && path.compare(path.size() - name.size(), name.size(), name) == 0;
            if (from_folders) {
                std::string folders = name.substr(0, name.size() - tail.size());
                size_t slash = folders.rfind('/');
                name = slash == std::string::npos ? folders : folders.substr(slash + 1);
            }
        }
        names.push_back(std::move(name));
    }
    std::unordered_map<std::string, size_t> count;
    for (const std::string& name : names)
        ++count[name];
    // Machines whose candidates clash all keep their old names, including when a folder's name
    // equals a name given by hand.
    for (size_t i = 0; i < machines.size(); ++i)
        if (count[names[i]] == 1)
            machines[i].name = names[i];
}
