// file_output.h with POSIX calls.
#include "file_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kLongestName = 255;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = std::size(kCleanupSignals);

// What the signal handler needs to remove the temporary file: the folder it
// lies in (-1 while there is none) and its name there. Both change only
// while the signals are blocked.
volatile sig_atomic_t g_temporary_folder = -1;
char g_temporary_name[kLongestName + 1];

void remove_temporary_and_end(int signal_number)
{
    if (g_temporary_folder >= 0)
        unlinkat(g_temporary_folder, g_temporary_name, 0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // ends the program as the signal would have, once this returns
}

struct SavedSignals {
    struct sigaction previous[kSignalCount];
    bool replaced[kSignalCount];
    sigset_t mask;
};

sigset_t cleanup_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal_number : kCleanupSignals)
        sigaddset(&signals, signal_number);
    return signals;
}

// Blocks the cleanup signals and hands them to the handler above, but for
// those the program was started to ignore.
void take_signals(SavedSignals& saved)
{
    sigset_t signals = cleanup_signals();
    sigprocmask(SIG_BLOCK, &signals, &saved.mask);
    struct sigaction ours {};
    ours.sa_handler = remove_temporary_and_end;
    ours.sa_mask = signals;
    for (size_t i = 0; i < kSignalCount; ++i) {
        sigaction(kCleanupSignals[i], nullptr, &saved.previous[i]);
        const struct sigaction& before = saved.previous[i];
        saved.replaced[i] = (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_IGN;
        if (saved.replaced[i])
            sigaction(kCleanupSignals[i], &ours, nullptr);
    }
}

void set_cleanup_signals_blocked(bool blocked)
{
    sigset_t signals = cleanup_signals();
    sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

// With the signals blocked: the handlers and the mask as they were.
void give_back_signals(const SavedSignals& saved)
{
    for (size_t i = 0; i < kSignalCount; ++i)
        if (saved.replaced[i])
            sigaction(kCleanupSignals[i], &saved.previous[i], nullptr);
    sigprocmask(SIG_SETMASK, &saved.mask, nullptr);
}

std::string cannot_write(const std::string& out, int error)
{
    return "cannot write " + out + ": " + std::strerror(error);
}

bool write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

struct Place {
    std::string folder;
    std::string name;
};

Place split(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a path leads to once the symbolic links at its end are followed.
struct Target {
    std::string path;
    bool exists = false;
    struct stat status {};
    int error = 0;  // errno of a failed look-up
};

bool read_link(const std::string& path, off_t size_hint, std::string& link)
{
    link.resize(std::max<size_t>(static_cast<size_t>(size_hint) + 1, 256));
    for (;;) {
        ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < link.size()) {
            link.resize(static_cast<size_t>(n));
            return true;
        }
        link.resize(link.size() * 2);
    }
}

Target follow_links(const std::string& out)
{
    Target target;
    target.path = out;
    for (int hops = 0;; ++hops) {
        if (lstat(target.path.c_str(), &target.status) != 0) {
            if (errno != ENOENT)
                target.error = errno;
            return target;
        }
        target.exists = true;
        if (!S_ISLNK(target.status.st_mode))
            return target;
        std::string link;
        if (hops == 40) {
            target.error = ELOOP;
            return target;
        }
        if (!read_link(target.path, target.status.st_size, link)) {
            target.error = errno;
            return target;
        }
        target.path = link.starts_with('/') ? link : split(target.path).folder + "/" + link;
        target.exists = false;
    }
}

// OUT's name, shortened if need be so that the temporary name fits the
// folder's limit, and a dot.
std::string temporary_stem(const std::string& name, int folder)
{
    long limit = fpathconf(folder, _PC_NAME_MAX);
    size_t longest = limit > 0 ? std::min(static_cast<size_t>(limit), kLongestName) : kLongestName;
    std::string stem = name.substr(0, longest - 7);
    // Do not cut a UTF-8 sequence in two.
    while (!stem.empty() && stem.size() < name.size()
           && (static_cast<unsigned char>(name[stem.size()]) & 0xC0) == 0x80)
        stem.pop_back();
    return stem + ".";
}

// Creates a new file "STEM" + 6 random letters and digits in `folder`.
int create_temporary(int folder, const std::string& stem, mode_t mode, std::string& name)
{
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    auto state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<uint64_t>(getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        uint64_t bits = state >> 16;
        name = stem;
        for (int i = 0; i < 6; ++i, bits /= kLetters.size())
            name += kLetters[bits % kLetters.size()];
        int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The replaced file's owner and group where the process may set them, then
// its mode (without set-user or set-group-ID where those could not be kept).
bool keep_owner_and_mode(int fd, const struct stat& replaced)
{
    bool owner = fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
    bool group = owner || fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0;
    mode_t mode = replaced.st_mode & 07777;
    if (!owner)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (!group)
        mode &= ~static_cast<mode_t>(S_ISGID);
    return fchmod(fd, mode) == 0;
}

#ifdef O_PATH
constexpr int kFolderAccess = O_PATH;  // enough to create, rename and remove in it
#else
constexpr int kFolderAccess = O_RDONLY;
#endif

// Writes the text to a temporary file beside `target` and renames it into
// place; `replaced` is the file it replaces, if any.
std::string replace_whole(const std::string& out, const std::string& target, const struct stat* replaced,
                          std::string_view text)
{
    Place place = split(target);
    if (place.name.empty())
        return cannot_write(out, EISDIR);
    int folder = open(place.folder.c_str(), kFolderAccess | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return "cannot create a file beside " + out + ": " + std::strerror(errno);

    SavedSignals saved{};
    take_signals(saved);
    std::string name;
    int fd = create_temporary(folder, temporary_stem(place.name, folder), replaced ? 0600 : 0666, name);
    if (fd < 0) {
        int failed = errno;
        give_back_signals(saved);
        close(folder);
        return "cannot create a file beside " + out + ": " + std::strerror(failed);
    }
    std::memcpy(g_temporary_name, name.c_str(), name.size() + 1);
    g_temporary_folder = folder;
    set_cleanup_signals_blocked(false);  // a signal from here on removes the file

    bool ok =
        write_all(fd, text) && (replaced == nullptr || keep_owner_and_mode(fd, *replaced)) && fsync(fd) == 0;
    int failed = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failed = errno;
    }
    set_cleanup_signals_blocked(true);
    if (ok && renameat(folder, name.c_str(), folder, place.name.c_str()) != 0) {
        ok = false;
        failed = errno;
    }
    if (!ok)
        unlinkat(folder, name.c_str(), 0);
    g_temporary_folder = -1;
    give_back_signals(saved);
    close(folder);
    return ok ? "" : cannot_write(out, failed);
}

// Opens `out` with `flags` and writes the text to it.
std::string write_directly(const std::string& out, int flags, std::string_view text)
{
    int fd = open(out.c_str(), flags);
    if (fd < 0)
        return cannot_write(out, errno);
    bool ok = write_all(fd, text);
    int failed = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failed = errno;
    }
    return ok ? "" : cannot_write(out, failed);
}

}  // namespace

std::string write_to_standard_output(std::string_view text)
{
    if (write_all(STDOUT_FILENO, text))
        return "";
    return std::string("cannot write to standard output: ") + std::strerror(errno);
}

bool standard_output_is_terminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

void write_to_standard_error(std::string_view text)
{
    write_all(STDERR_FILENO, text);
}

std::string write_to_file(const std::string& out, std::string_view text)
{
    // What OUT is, through all its links, even those of /proc whose text is
    // no path (/dev/stdout leading to "pipe:[1234]").
    struct stat followed {};
    bool exists = stat(out.c_str(), &followed) == 0;
    if (!exists && errno != ENOENT)
        return cannot_write(out, errno);
    if (exists && S_ISDIR(followed.st_mode))
        return cannot_write(out, EISDIR);
    if (exists && !S_ISREG(followed.st_mode))
        return write_directly(out, O_WRONLY | O_NOCTTY | O_CLOEXEC, text);

    // A regular file, or none yet (perhaps where a dangling link leads):
    // find its name by following the links one by one.
    Target target = follow_links(out);
    if (target.error != 0)
        return cannot_write(out, target.error);
    if (target.exists != exists
        || (exists && (target.status.st_dev != followed.st_dev || target.status.st_ino != followed.st_ino)))
        // A link whose text does not name the file (a file opened as
        // /proc/self/fd/N, since removed): write through it.
        return write_directly(out, O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC, text);
    return replace_whole(out, target.path, exists ? &followed : nullptr, text);
}
