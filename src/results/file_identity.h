// Which regular file a name or a standard stream is, to tell two names of
// one file apart from two files (file_identity_{posix,windows}.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// On POSIX the device and inode; on Windows the volume serial number and
// the file index.
struct FileIdentity {
    uint64_t device;
    uint64_t file;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file `file` names ("-": standard input), by
// whatever name or link; nothing for a terminal, pipe, device or folder, or
// a name that leads nowhere.
std::optional<FileIdentity> regular_file_identity(const std::string& file);

// The identity of the regular file standard output writes to; nothing when
// it is a terminal, pipe, device such as /dev/null or NUL, or closed.
std::optional<FileIdentity> standard_output_identity();
