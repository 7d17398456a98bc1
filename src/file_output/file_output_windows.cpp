// file_output.h with Windows calls.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <fcntl.h>
#include <io.h>

#include "file_output.h"
#include "file_replace_windows.h"
#include "text/utf16_cut.h"
#include "text/wide_text.h"

namespace {

constexpr size_t kLongestName = 255;

// The temporary file that a Ctrl-C, Ctrl-Break or closed console window
// removes: the handler runs on a thread of its own and has nothing else to
// go by.  While the text is being written the file is `armed`, and the
// handler removes it; from the start of the replace to its end the writer
// holds `lock`, so that the handler waits until the name written to holds
// a whole file again, and then removes nothing.
struct Unfinished {
    SRWLOCK lock = SRWLOCK_INIT;
    bool armed = false;
    wchar_t path[32768] = L"";
};
Unfinished g_unfinished;

BOOL WINAPI remove_on_interrupt(DWORD)
{
    remove_unfinished_file();
    return FALSE;  // the default handler ends the program
}

// Arms the handler for `temporary`, where its path fits.
void arm(const std::wstring& temporary)
{
    if (temporary.size() >= std::size(g_unfinished.path))
        return;
    AcquireSRWLockExclusive(&g_unfinished.lock);
    std::wmemcpy(g_unfinished.path, temporary.c_str(), temporary.size() + 1);
    g_unfinished.armed = true;
    ReleaseSRWLockExclusive(&g_unfinished.lock);
    SetConsoleCtrlHandler(remove_on_interrupt, TRUE);
}

// Holds the handler off from here to the matching release(): false when it
// has already removed the temporary file (the program is ending).
bool hold_off(const std::wstring& temporary)
{
    AcquireSRWLockExclusive(&g_unfinished.lock);
    bool removed = !g_unfinished.armed && temporary.size() < std::size(g_unfinished.path)
        && std::wcscmp(g_unfinished.path, temporary.c_str()) == 0;
    g_unfinished.armed = false;
    return !removed;
}

void release()
{
    ReleaseSRWLockExclusive(&g_unfinished.lock);
    SetConsoleCtrlHandler(remove_on_interrupt, FALSE);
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
    wchar_t text[512] = L"";
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                             text, std::size(text), nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.'))
        text[--n] = L'\0';
    return n > 0 ? utf8_text(std::wstring_view(text, n)) : "error " + std::to_string(error);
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
HANDLE open_to_inspect(const std::wstring& path)
{
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
    std::wstring folder;  // with its separator, or empty for the current folder
    std::wstring name;
};

Place split(const std::wstring& path)
{
    size_t cut = path.find_last_of(L"\\/:");
    if (cut == std::wstring::npos)
        return {L"", path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// Names beside `target`: its own name, a dot and 6 random letters and
// digits, a new one at each call.
class NamesBeside {
public:
    explicit NamesBeside(const std::wstring& target)
    {
        Place place = split(target);
        stem_ = place.folder + place.name.substr(0, kLongestName - 7) + L".";
        state_ = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
            ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
    }

    std::wstring next()
    {
        constexpr std::wstring_view kLetters =
            L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        uint64_t bits = state_ >> 16;
        std::wstring name = stem_;
        for (int i = 0; i < 6; ++i, bits /= kLetters.size())
            name += kLetters[bits % kLetters.size()];
        return name;
    }

private:
    std::wstring stem_;
    uint64_t state_;
};

// Creates a new file beside `target` (NamesBeside) and returns its handle;
// its path is left in `temporary`.
HANDLE create_temporary(NamesBeside& names, std::wstring& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = names.next();
        // Shared for deleting: the interrupt handler removes it while it is open.
        HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE
            || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return h;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Whether `path` names a file (not a folder).
bool is_there(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name beside `target` that no file has, for the replaced file to be kept
// under while its replacement takes its place; "" when none is found.
std::wstring free_name(NamesBeside& names)
{
    for (int attempt = 0; attempt < 100; ++attempt)
        if (std::wstring name = names.next(); !is_there(name))
            return name;
    return L"";
}

// A file's identity: the same file under whatever name it has now.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId&) const = default;
};

bool identify(HANDLE h, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// Whether `path` names the file `id` is of.
bool holds(const std::wstring& path, const FileId& id)
{
    Handle h(open_to_inspect(path));
    FileId there;
    return h.ok() && identify(h.h, there) && there == id;
}

// After the replace, whatever it did: where `target` is left without a file,
// the replaced one is put back from `backup` (else the new one from
// `temporary`). The new file in target's place is success, with the backup
// removed; anything else keeps both texts and says where. Returns "" or the
// message.
std::string settle(const std::string& out, const std::wstring& target, const std::wstring& temporary,
                   const std::wstring& backup, const FileId& written, DWORD failed)
{
    const bool has_backup = !backup.empty() && is_there(backup);
    if (!is_there(target) && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (has_backup)
            MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        else
            MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (holds(target, written)) {
        if (!backup.empty() && is_there(backup) && !DeleteFileW(backup.c_str()))
            return "wrote " + out + ", but cannot remove the replaced file, kept as " + utf8_text(backup)
                + ": " + reason(GetLastError());
        return "";
    }
    std::string message = cannot_write(out, failed);
    if (is_there(target)) {
        message += "; " + out + " holds the replaced text";
        if (is_there(temporary))
            message += ", the new text is kept as " + utf8_text(temporary);
        if (!backup.empty() && is_there(backup))
            message += "; a copy of the replaced file is kept as " + utf8_text(backup);
        return message;
    }
    if (!backup.empty() && is_there(backup))
        message += "; the replaced file is kept as " + utf8_text(backup);
    if (is_there(temporary))
        message += "; the new one as " + utf8_text(temporary);
    return message;
}

// `path` made absolute: ReplaceFile does not take every relative path.
std::wstring full_path(const std::wstring& path)
{
    std::wstring full(32768, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    return n > 0 && n < full.size() ? full.substr(0, n) : path;
}

// Writes the text to a temporary file beside `target` and puts it in
// target's place: `replace` where target exists, which keeps the replaced
// file's attributes and security (its owner and access rights), the
// replaced file kept under a backup name until then; else a move. Whatever
// the replace did, target is left holding a whole file (settle).
std::string replace_whole(const std::string& out, const std::wstring& named, bool exists,
                          std::string_view text, ReplaceCall replace)
{
    std::wstring target = full_path(named);
    if (split(target).name.empty())
        return cannot_write_folder(out);
    NamesBeside names(target);
    std::wstring temporary;
    Handle file(create_temporary(names, temporary));
    if (!file.ok())
        return "cannot create a file beside " + out + ": " + reason(GetLastError());
    arm(temporary);

    FileId written;
    bool ok = write_all(file.h, text) && FlushFileBuffers(file.h) && identify(file.h, written);
    DWORD failed = ok ? 0 : GetLastError();
    if (!CloseHandle(file.h) && ok) {
        ok = false;
        failed = GetLastError();
    }
    file.h = INVALID_HANDLE_VALUE;
    if (!hold_off(temporary)) {
        release();
        return "cannot write " + out + ": interrupted";
    }
    std::string message;
    if (!ok) {
        DeleteFileW(temporary.c_str());
        message = cannot_write(out, failed);
    } else if (!exists) {
        if (!MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            message = cannot_write(out, GetLastError());
            DeleteFileW(temporary.c_str());
        }
    } else {
        std::wstring backup = free_name(names);
        bool replaced = replace(target.c_str(), temporary.c_str(), backup.empty() ? nullptr : backup.c_str());
        message = settle(out, target, temporary, backup, written, replaced ? 0 : GetLastError());
    }
    release();
    return message;
}

// The path a link leads to, as the system resolves it.
std::wstring final_path(HANDLE h, const std::wstring& fallback)
{
    std::wstring path(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return n > 0 && n < path.size() ? path.substr(0, n) : fallback;
}

// Whether `h` is a console, which takes text as UTF-16 characters.
bool is_console(HANDLE h)
{
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

bool write_to_console(HANDLE console, std::string_view text)
{
    std::wstring wide = wide_text(text);
    std::wstring_view left = wide;
    while (!left.empty()) {
        // Never half of a surrogate pair in one call and half in the next.
        auto chunk = static_cast<DWORD>(utf16_cut(left, 1u << 14));
        DWORD written = 0;
        if (!WriteConsoleW(console, left.data(), chunk, &written, nullptr) || written == 0)
            return false;
        left.remove_prefix(written);
    }
    return true;
}

// A link whose file is not there: the file is made where it leads, as on
// POSIX systems, and then replaced as any file is; the link stays a link.
// Where the file cannot be made there, the link is left as it was.
std::string write_through_dangling_link(const std::string& out, const std::wstring& link,
                                        std::string_view text, ReplaceCall replace)
{
    Handle made(
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!made.ok())
        return cannot_write(out, GetLastError());
    std::wstring target = final_path(made.h, L"");
    CloseHandle(made.h);
    made.h = INVALID_HANDLE_VALUE;
    if (target.empty()) {
        DWORD error = GetLastError();
        DeleteFileW(link.c_str());  // through the link: the file just made
        return cannot_write(out, error);
    }
    std::string error = replace_whole(out, target, true, text, replace);
    if (!error.empty()) {
        HANDLE empty = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER size{};
        if (empty != INVALID_HANDLE_VALUE && GetFileSizeEx(empty, &size) && size.QuadPart == 0) {
            CloseHandle(empty);
            DeleteFileW(target.c_str());
        } else if (empty != INVALID_HANDLE_VALUE) {
            CloseHandle(empty);
        }
    }
    return error;
}

}  // namespace

std::string write_to_standard_output(std::string_view text)
{
    if (HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE); is_console(console)) {
        std::fflush(stdout);
        if (!write_to_console(console, text))
            return "cannot write to standard output: " + reason(GetLastError());
        return "";
    }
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

bool standard_output_is_terminal()
{
    return is_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

void write_to_standard_error(std::string_view text)
{
    if (HANDLE console = GetStdHandle(STD_ERROR_HANDLE); is_console(console)) {
        write_to_console(console, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

bool replace_file(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)
{
    return ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
}

std::string write_to_file(const std::string& out, std::string_view text)
{
    return write_to_file_with(out, text, replace_file);
}

std::string write_to_file_with(const std::string& out, std::string_view text, ReplaceCall replace)
{
    std::wstring wide = wide_text(out);
    Handle existing(open_to_inspect(wide));
    if (!existing.ok()) {
        DWORD error = GetLastError();
        DWORD link = GetFileAttributesW(wide.c_str());
        if (error == ERROR_FILE_NOT_FOUND && link != INVALID_FILE_ATTRIBUTES
            && (link & FILE_ATTRIBUTE_REPARSE_POINT))
            return write_through_dangling_link(out, wide, text, replace);
        if (error == ERROR_FILE_NOT_FOUND)
            return replace_whole(out, wide, false, text, replace);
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
        DWORD link = GetFileAttributesW(wide.c_str());
        bool is_link = link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT);
        std::wstring target = is_link ? final_path(existing.h, wide) : wide;
        CloseHandle(existing.h);
        existing.h = INVALID_HANDLE_VALUE;
        return replace_whole(out, target, true, text, replace);
    }

    // A device such as NUL or CON, or a pipe: write to it.
    Handle device(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    if (!device.ok())
        return cannot_write(out, GetLastError());
    if (!write_all(device.h, text))
        return cannot_write(out, GetLastError());
    return "";
}

void remove_unfinished_file()
{
    AcquireSRWLockExclusive(&g_unfinished.lock);
    if (g_unfinished.armed)
        DeleteFileW(g_unfinished.path);
    g_unfinished.armed = false;
    ReleaseSRWLockExclusive(&g_unfinished.lock);
}
