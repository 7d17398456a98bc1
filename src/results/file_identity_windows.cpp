// file_identity.h with Windows calls.
#include <windows.h>

#include "file_identity.h"
#include "text/wide_text.h"

namespace {

std::optional<FileIdentity> identity(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // The handle's type is checked first, which turns away consoles and pipes; a folder counts as
    // a disk file and is told only by its attribute.
    if (h == INVALID_HANDLE_VALUE || h == nullptr || GetFileType(h) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The two halves of the index make one number: high 1 and low 2 give 4294967298.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> regular_file_identity(const std::string& file)
{
    if (file == "-")
        return identity(GetStdHandle(STD_INPUT_HANDLE));
    // Opened to look at, not to read: a file another program has open for
    // writing is still found.
    HANDLE h = CreateFileW(wide_text(file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::optional<FileIdentity> found = identity(h);
    // The identity is taken while the handle is open. Only a handle opened here is closed; the
    // standard ones stay open for the program.
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return found;
}

std::optional<FileIdentity> standard_output_identity()
{
    return identity(GetStdHandle(STD_OUTPUT_HANDLE));
}
