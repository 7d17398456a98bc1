// file_identity.h with POSIX calls.
#include <sys/stat.h>
#include <unistd.h>

#include "file_identity.h"

namespace {

std::optional<FileIdentity> identity(int looked_up, const struct stat& status)
{
    // The status is read only after the lookup is known to have succeeded; a failed one gives
    // nothing, as a folder does.
    if (looked_up != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> regular_file_identity(const std::string& file)
{
    struct stat status {};
    // stat follows symbolic links, so a link and its target give the same identity.
    return identity(file == "-" ? fstat(STDIN_FILENO, &status) : stat(file.c_str(), &status), status);
}

std::optional<FileIdentity> standard_output_identity()
{
    struct stat status {};
    return identity(fstat(STDOUT_FILENO, &status), status);
}
