// write_to_file on Windows when the replace fails midway, as the system's
// documentation says it may (ERROR_UNABLE_TO_REMOVE_REPLACED,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) and
// Wine never does: made to happen by a replace call of the test's own. The
// old text or the new is there whole, under the name written to, and
// nothing else is left beside it, or the message says where it is.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// The documented failures, one replace call each.
bool cannot_remove_replaced(const wchar_t*, const wchar_t*, const wchar_t*)
{
    SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);  // both keep their names
    return false;
}

bool replaced_lost(const wchar_t* replaced, const wchar_t*, const wchar_t*)
{
    DeleteFileW(replaced);  // as without a backup name: "the replaced file no longer exists"
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return false;
}

bool replaced_kept_as_backup(const wchar_t* replaced, const wchar_t*, const wchar_t* backup)
{
    MoveFileW(replaced, backup);  // the replacement never moved
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return false;
}

bool replacement_in_place_yet_failed(const wchar_t* replaced, const wchar_t* replacement,
                                     const wchar_t* backup)
{
    MoveFileW(replaced, backup);
    MoveFileW(replacement, replaced);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return false;
}

bool nothing_goes_back(const wchar_t* replaced, const wchar_t*, const wchar_t* backup)
{
    MoveFileW(replaced, backup);
    CreateDirectoryW(replaced, nullptr);  // the name taken by a folder
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return false;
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

TEST_F(FileOutputWindows, AReplaceThatFailsLeavesOneWholeFileInPlace)
{
    struct Case {
        const char* what;
        ReplaceCall replace;
        const std::string* left;  // what `out` holds afterwards
    };
    const std::vector<Case> cases = {
        {"the replaced file cannot be removed", cannot_remove_replaced, &kOld},
        {"the replaced file lost", replaced_lost, &kNew},
        {"the replaced file kept as the backup", replaced_kept_as_backup, &kOld},
        {"the replacement in place, yet a failure", replacement_in_place_yet_failed, &kNew},
    };
    const fs::path out = folder_ / "run.svg";
    for (const Case& c : cases) {
        std::ofstream(out, std::ios::binary) << kOld;
        std::string error = write_to_file_with(out.string(), kNew, c.replace);
        EXPECT_EQ(error.rfind("cannot write " + out.string() + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(error.find("kept as"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(read(out), *c.left) << c.what;
        EXPECT_EQ(names_in(folder_), std::vector<std::string>{"run.svg"}) << c.what;
    }
}

TEST_F(FileOutputWindows, WhereNothingCanGoBackTheMessageSaysWhereTheFilesAre)
{
    const fs::path out = folder_ / "run.svg";
    std::ofstream(out, std::ios::binary) << kOld;
    std::string error = write_to_file_with(out.string(), kNew, nothing_goes_back);
    const std::string replaced = "; the replaced file is kept as ";
    const std::string replacement = "; the new one as ";
    size_t at = error.find(replaced);
    size_t new_at = error.find(replacement);
    ASSERT_NE(at, std::string::npos) << error;
    ASSERT_NE(new_at, std::string::npos) << error;
    std::string backup = error.substr(at + replaced.size(), new_at - at - replaced.size());
    std::string temporary = error.substr(new_at + replacement.size());
    EXPECT_EQ(read(fs::path(backup)), kOld) << error;
    EXPECT_EQ(read(fs::path(temporary)), kNew) << error;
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
