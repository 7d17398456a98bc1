// write_to_file on Windows when the replace fails midway, as the system's
// documentation says it may (ERROR_UNABLE_TO_REMOVE_REPLACED,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) and
// Wine never does: made to happen by a replace call of the test's own. The
// new text in place is success, with nothing else left beside it; any other
// outcome keeps both texts, the old one under the name written to where it
// can be, and the message says where each is. An interrupt that comes
// during the replace waits for it, and removes nothing.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "file_output/file_output.h"
#include "file_output/file_replace_windows.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "the old text, whole\n";
const std::string kNew = "the new text, whole, and longer than the old\n";

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// An interrupt that comes while the replace is under way: the console's
// handler, on a thread of its own as the system runs it. It must wait for
// the replace (`waited`), and then remove nothing.
struct Interrupt {
    HANDLE thread = nullptr;
    bool waited = false;
};
Interrupt g_interrupt;

DWORD WINAPI interrupt_handler(LPVOID)
{
    remove_unfinished_file();
    return 0;
}

// Long enough for a handler that does not wait to have done what it does.
constexpr DWORD kHandlerGrace = 250;

void interrupt_now()
{
    g_interrupt.thread = CreateThread(nullptr, 0, interrupt_handler, nullptr, 0, nullptr);
    g_interrupt.waited = g_interrupt.thread != nullptr
        && WaitForSingleObject(g_interrupt.thread, kHandlerGrace) == WAIT_TIMEOUT;
}

// After write_to_file: whether the handler waited, once it is done.
bool the_interrupt_waited()
{
    if (g_interrupt.thread == nullptr)
        return false;
    WaitForSingleObject(g_interrupt.thread, INFINITE);
    CloseHandle(g_interrupt.thread);
    g_interrupt.thread = nullptr;
    return g_interrupt.waited;
}

// The documented failures, one replace call each, each interrupted.
bool cannot_remove_replaced(const wchar_t*, const wchar_t*, const wchar_t*)
{
    interrupt_now();
    SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);  // both keep their names
    return false;
}

bool replaced_lost(const wchar_t* replaced, const wchar_t*, const wchar_t*)
{
    interrupt_now();
    DeleteFileW(replaced);  // as without a backup name: "the replaced file no longer exists"
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return false;
}

bool replaced_kept_as_backup(const wchar_t* replaced, const wchar_t*, const wchar_t* backup)
{
    interrupt_now();
    MoveFileW(replaced, backup);  // the replacement never moved
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return false;
}

bool replacement_in_place_yet_failed(const wchar_t* replaced, const wchar_t* replacement,
                                     const wchar_t* backup)
{
    interrupt_now();
    MoveFileW(replaced, backup);
    MoveFileW(replacement, replaced);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return false;
}

bool replaced_in_order(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)
{
    interrupt_now();
    return replace_file(replaced, replacement, backup);
}

// The backup held open by another program, which lets no one delete it.
HANDLE g_backup_held = INVALID_HANDLE_VALUE;

bool backup_held_open(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)
{
    if (!replace_file(replaced, replacement, backup))
        return false;
    g_backup_held = CreateFileW(backup, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return true;
}

bool nothing_goes_back(const wchar_t* replaced, const wchar_t*, const wchar_t* backup)
{
    interrupt_now();
    MoveFileW(replaced, backup);
    CreateDirectoryW(replaced, nullptr);  // the name taken by a folder
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return false;
}

// The name that follows `label` in `message`, up to the next ';' or ','.
std::string named_after(const std::string& message, std::string_view label)
{
    size_t at = message.find(label);
    if (at == std::string::npos)
        return "";
    at += label.size();
    return message.substr(at, message.find_first_of(";,", at) - at);
}

class FileOutputWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("latladder-output-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

}  // namespace

TEST_F(FileOutputWindows, TheNewFileInPlaceIsSuccessWithNothingLeftBeside)
{
    struct Case {
        const char* what;
        ReplaceCall replace;
    };
    const std::vector<Case> cases = {
        {"the replace as it should be", replaced_in_order},
        {"the replaced file lost: the new one moved in", replaced_lost},
        {"the replacement in place, yet a failure", replacement_in_place_yet_failed},
    };
    const fs::path out = folder_ / "run.svg";
    for (const Case& c : cases) {
        std::ofstream(out, std::ios::binary) << kOld;
        EXPECT_EQ(write_to_file_with(out.string(), kNew, c.replace), "") << c.what;
        EXPECT_TRUE(the_interrupt_waited()) << c.what << ": the handler did not wait for the replace";
        EXPECT_EQ(read(out), kNew) << c.what;
        EXPECT_EQ(names_in(folder_), std::vector<std::string>{"run.svg"}) << c.what;
    }
}

TEST_F(FileOutputWindows, AFailedReplaceKeepsTheOldTextInPlaceAndTheNewBesideIt)
{
    struct Case {
        const char* what;
        ReplaceCall replace;
    };
    const std::vector<Case> cases = {
        {"the replaced file cannot be removed", cannot_remove_replaced},
        {"the replaced file kept as the backup", replaced_kept_as_backup},
    };
    const fs::path out = folder_ / "run.svg";
    for (const Case& c : cases) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream(out, std::ios::binary) << kOld;
        std::string error = write_to_file_with(out.string(), kNew, c.replace);
        EXPECT_TRUE(the_interrupt_waited()) << c.what << ": the handler did not wait for the replace";
        EXPECT_EQ(error.rfind("cannot write " + out.string() + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(out.string() + " holds the replaced text"), std::string::npos)
            << c.what << ": " << error;
        EXPECT_EQ(read(out), kOld) << c.what;
        std::string kept = named_after(error, "the new text is kept as ");
        ASSERT_FALSE(kept.empty()) << c.what << ": " << error;
        EXPECT_EQ(read(fs::path(kept)), kNew) << c.what << ": " << error;
        EXPECT_EQ(names_in(folder_).size(), 2u) << c.what << ": more than the two texts left";
    }
}

TEST_F(FileOutputWindows, WhereNothingCanGoBackTheMessageSaysWhereTheFilesAre)
{
    const fs::path out = folder_ / "run.svg";
    std::ofstream(out, std::ios::binary) << kOld;
    std::string error = write_to_file_with(out.string(), kNew, nothing_goes_back);
    EXPECT_TRUE(the_interrupt_waited()) << "the handler did not wait for the replace";
    std::string backup = named_after(error, "; the replaced file is kept as ");
    std::string temporary = named_after(error, "; the new one as ");
    ASSERT_FALSE(backup.empty()) << error;
    ASSERT_FALSE(temporary.empty()) << error;
    EXPECT_EQ(read(fs::path(backup)), kOld) << error;
    EXPECT_EQ(read(fs::path(temporary)), kNew) << error;
}

TEST_F(FileOutputWindows, AReplacedFileThatCannotBeRemovedIsSaid)
{
    const fs::path out = folder_ / "run.svg";
    std::ofstream(out, std::ios::binary) << kOld;
    std::string error = write_to_file_with(out.string(), kNew, backup_held_open);
    ASSERT_NE(g_backup_held, INVALID_HANDLE_VALUE);
    CloseHandle(g_backup_held);
    g_backup_held = INVALID_HANDLE_VALUE;
    EXPECT_EQ(error.rfind("wrote " + out.string() + ", but cannot remove the replaced file, kept as ", 0), 0u)
        << error;
    EXPECT_EQ(read(out), kNew);
    std::string backup = named_after(error, "kept as ");
    backup.resize(std::min(backup.size(), backup.find(": ")));
    EXPECT_EQ(read(fs::path(backup)), kOld) << error;
}

TEST_F(FileOutputWindows, AReplaceThatWorksLeavesTheNewFileAlone)
{
    const fs::path out = folder_ / "run.svg";
    std::ofstream(out, std::ios::binary) << kOld;
    EXPECT_EQ(write_to_file(out.string(), kNew), "");
    EXPECT_EQ(read(out), kNew);
    EXPECT_EQ(write_to_file(out.string(), kOld), "");
    EXPECT_EQ(read(out), kOld);
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"run.svg"}) << "a backup or temporary file is left";
}
