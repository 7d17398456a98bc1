// file_output.h with Windows calls.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "file_output.h"

namespace {

constexpr size_t kLongestName = 255;

// The temporary file that a Ctrl-C, Ctrl-Break or closed console window
// removes: the handler runs on a thread of its own and has nothing else to
// go by.  Empty while there is none.
char g_temporary_path[32768];

BOOL WINAPI remove_temporary(DWORD)
{
    if (g_temporary_path[0] != '\0')
        DeleteFileA(g_temporary_path);
    return FALSE;  // the default handler ends the program
}

// The C library's words for the failures a file can meet, so that messages
// read as they do elsewhere; the system's own text for the rest.
std::string reason(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
    case ERROR_FILENAME_EXCED_RANGE: return std::strerror(ENAMETOOLONG);
    case ERROR_DIRECTORY: return std::strerror(ENOTDIR);
    case ERROR_NOT_SAME_DEVICE: return std::strerror(EXDEV);
    default: break;
    }
    char text[512] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                             text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        text[--n] = '\0';
    return n > 0 ? std::string(text) : "error " + std::to_string(error);
}

std::string cannot_write(const std::string& out, DWORD error)
{
    return "cannot write " + out + ": " + reason(error);
}

std::string cannot_write_folder(const std::string& out)
{
    return "cannot write " + out + ": " + std::strerror(EISDIR);
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// Opens what `path` names to look at it, not to read or write it: a folder
// or device as well as a file, following links.
HANDLE open_to_inspect(const std::string& path)
{
    return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool write_all(HANDLE h, std::string_view text)
{
    while (!text.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, text.data(), chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

struct Place {
    std::string folder;  // with its separator, or empty for the current folder
    std::string name;
};

Place split(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos)
        return {"", path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// Creates a new file beside `target`, named after it and 6 random letters
// and digits, and returns its handle; its path is left in `temporary`.
HANDLE create_temporary(const std::string& target, std::string& temporary)
{
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    Place place = split(target);
    std::string stem = place.folder + place.name.substr(0, kLongestName - 7) + ".";
    auto state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        uint64_t bits = state >> 16;
        temporary = stem;
        for (int i = 0; i < 6; ++i, bits /= kLetters.size())
            temporary += kLetters[bits % kLetters.size()];
        HANDLE h = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE
            || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return h;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// `path` made absolute: ReplaceFile does not take every relative path.
std::string full_path(const std::string& path)
{
    char full[32768];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

// Writes the text to a temporary file beside `target` and puts it in
// target's place: ReplaceFile where target exists, which keeps the replaced
// file's attributes and security (its owner and access rights), else a move.
std::string replace_whole(const std::string& out, const std::string& named, bool exists,
                          std::string_view text)
{
    std::string target = full_path(named);
    if (split(target).name.empty())
        return cannot_write_folder(out);
    std::string temporary;
    Handle file(create_temporary(target, temporary));
    if (!file.ok())
        return "cannot create a file beside " + out + ": " + reason(GetLastError());
    if (temporary.size() < sizeof g_temporary_path) {
        std::memcpy(g_temporary_path, temporary.c_str(), temporary.size() + 1);
        SetConsoleCtrlHandler(remove_temporary, TRUE);
    }

    bool ok = write_all(file.h, text) && FlushFileBuffers(file.h);
    DWORD failed = ok ? 0 : GetLastError();
    if (!CloseHandle(file.h) && ok) {
        ok = false;
        failed = GetLastError();
    }
    file.h = INVALID_HANDLE_VALUE;
    if (ok) {
        bool placed = exists ? ReplaceFileA(target.c_str(), temporary.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                             : MoveFileExA(temporary.c_str(), target.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!placed) {
            ok = false;
            failed = GetLastError();
        }
    }
    if (!ok)
        DeleteFileA(temporary.c_str());
    SetConsoleCtrlHandler(remove_temporary, FALSE);
    g_temporary_path[0] = '\0';
    return ok ? "" : cannot_write(out, failed);
}

// The path a link leads to, as the system resolves it.
std::string final_path(HANDLE h, const std::string& fallback)
{
    char path[32768];
    DWORD n = GetFinalPathNameByHandleA(h, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return n > 0 && n < sizeof path ? std::string(path, n) : fallback;
}

}  // namespace

std::string write_to_standard_output(std::string_view text)
{
    // The text's bytes as they are: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    while (!text.empty()) {
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(text.size(), 1u << 30));
        int n = _write(_fileno(stdout), text.data(), chunk);
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return std::string("cannot write to standard output: ") + std::strerror(errno);
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return "";
}

std::string write_to_file(const std::string& out, std::string_view text)
{
    Handle existing(open_to_inspect(out));
    if (!existing.ok()) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return replace_whole(out, out, false, text);
        if (error == ERROR_PATH_NOT_FOUND)
            return "cannot create a file beside " + out + ": " + reason(error);
        return cannot_write(out, error);
    }

    if (GetFileType(existing.h) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(existing.h, &info))
            return cannot_write(out, GetLastError());
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return cannot_write_folder(out);
        // A link stays a link: the file it leads to is replaced.
        DWORD link = GetFileAttributesA(out.c_str());
        bool is_link = link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT);
        std::string target = is_link ? final_path(existing.h, out) : out;
        CloseHandle(existing.h);
        existing.h = INVALID_HANDLE_VALUE;
        return replace_whole(out, target, true, text);
    }

    // A device such as NUL or CON, or a pipe: write to it.
    Handle device(CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    if (!device.ok())
        return cannot_write(out, GetLastError());
    if (!write_all(device.h, text))
        return cannot_write(out, GetLastError());
    return "";
}
