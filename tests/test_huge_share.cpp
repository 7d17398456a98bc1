// What Linux's smaps says of a block's huge pages, when that is enough, and
// what the user is told when it is not.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "huge_pages/huge_refusal.h"
#include "huge_pages/huge_share.h"
#include "huge_pages/page_size_text.h"

namespace {

// Four mappings as /proc/self/smaps shows them (fields cut down): a THP
// block of 8 MiB at 0x7f0000000000, 6 MiB of it on huge pages; a hugetlb
// block of 4 MiB right after it; a heap mapping with huge pages of its own
// right before; and a mapping of a file.
const char* const kSmaps =
    "7eff00000000-7f0000000000 rw-p 00000000 00:00 0 \n"
    "Size:            4194304 kB\n"
    "Rss:                4096 kB\n"
    "AnonHugePages:      4096 kB\n"
    "Private_Hugetlb:       0 kB\n"
    "VmFlags: rd wr mr mw me ac\n"
    "7f0000000000-7f0000800000 rw-p 00000000 00:00 0 \n"
    "Size:               8192 kB\n"
    "KernelPageSize:        4 kB\n"
    "Rss:                8192 kB\n"
    "AnonHugePages:      6144 kB\n"
    "Shared_Hugetlb:        0 kB\n"
    "Private_Hugetlb:       0 kB\n"
    "THPeligible:    1\n"
    "VmFlags: rd wr mr mw me ac hg\n"
    "7f0000800000-7f0000c00000 rw-p 00000000 00:0f 1234 /anon_hugepage (deleted)\n"
    "Size:               4096 kB\n"
    "KernelPageSize:     2048 kB\n"
    "Rss:                   0 kB\n"
    "AnonHugePages:         0 kB\n"
    "Shared_Hugetlb:        0 kB\n"
    "Private_Hugetlb:    4096 kB\n"
    "VmFlags: rd wr mr mw me de ht\n"
    "7f1000000000-7f1000021000 r--p 00000000 08:01 42 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
    "Size:                132 kB\n"
    "AnonHugePages:         0 kB\n";

}  // namespace

TEST(HugeShare, KiBOnHugePagesWithinTheBlockOnly)
{
    struct Case {
        const char* what;
        // The end is exclusive, as in smaps: the heap mapping that ends at the THP block's start
        // must not be counted with it.
        uint64_t start, end;
        bool mapped;
        uint64_t huge_kib;
    };
    // Huge pages are the sum of the AnonHugePages and hugetlb fields, so both blocks together give
    // 6144 + 4096 = 10240 KiB. Counting the heap mapping before them would add another 4096. Smaps
    // does not say where in a mapping its huge pages lie, so for the first 2 MiB the 6144 KiB are
    // cut to the 2048 KiB that the range covers. The hole and the file both give 0 and differ in
    // the mapped flag.
    const Case cases[] = {
        {"the THP block, three quarters huge", 0x7f0000000000, 0x7f0000800000, true, 6144},
        {"the hugetlb block, whole", 0x7f0000800000, 0x7f0000c00000, true, 4096},
        {"both blocks", 0x7f0000000000, 0x7f0000c00000, true, 10240},
        {"the first 2 MiB of the THP block: no more than its size", 0x7f0000000000, 0x7f0000200000, true,
         2048},
        {"a hole between mappings", 0x7f0000c00000, 0x7f0001000000, false, 0},
        {"the file: mapped, no huge pages", 0x7f1000000000, 0x7f1000021000, true, 0},
    };
    for (const Case& c : cases) {
        HugeShare share = huge_share_in_smaps(kSmaps, c.start, c.end);
        EXPECT_EQ(share.mapped, c.mapped) << c.what;
        EXPECT_EQ(share.huge_kib, c.huge_kib) << c.what;
    }
}

TEST(HugeShare, NinetyPercentIsEnough)
{
    struct Case {
        uint64_t huge_kib, mapped_kib;
        bool enough;
    };
    // The limit is inclusive and not rounded: 9 of 10 is enough. For 1048576 KiB, 90% is 943718.4,
    // so 943718 falls just short and 943720 passes.
    const Case cases[] = {
        {1048576, 1048576, true}, {943720, 1048576, true}, {943718, 1048576, false}, {9, 10, true},
        {8, 10, false},           {0, 2048, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enough_on_huge_pages(c.huge_kib, c.mapped_kib), c.enough)
            << c.huge_kib << " of " << c.mapped_kib;
}

TEST(HugeRefusal, TheModeIsTheWordInBrackets)
{
    EXPECT_EQ(chosen_word("always [madvise] never\n"), "madvise");
    EXPECT_EQ(chosen_word("[always] madvise never\n"), "always");
    // The brackets decide, not a search for a known word: "defer+madvise" also contains madvise
    // but is not the chosen mode here. Without brackets there is no chosen word and the result is
    // empty.
    EXPECT_EQ(chosen_word("always defer defer+madvise [madvise] never\n"), "madvise");
    EXPECT_EQ(chosen_word("always madvise never\n"), "");

    struct Case {
        const char* enabled;
        bool off_for_process;
        bool usable;
    };
    // Both conditions must hold: a mode of always or madvise, and the process not excluded. An
    // empty mode, as from a kernel without the setting, counts as not usable.
    const Case cases[] = {
        {"always", false, true}, {"madvise", false, true}, {"never", false, false},
        {"", false, false},      {"madvise", true, false}, {"always", true, false},
    };
    for (const Case& c : cases) {
        // The fields are the enabled mode, the defrag mode, whether the process is excluded, the
        // huge page size in KiB and the number of free reserved pages.
        LinuxHugePages facts{c.enabled, "madvise", c.off_for_process, 2048, 0};
        EXPECT_EQ(transparent_huge_pages_usable(facts), c.usable) << c.enabled << " " << c.off_for_process;
    }
}

TEST(HugeRefusal, SaysWhatStandsInTheWayAndHowToFixIt)
{
    struct Case {
        const char* what;
        std::string message;
        std::vector<std::string> says;
    };
    // Each set of facts has one main obstacle, so that a message can be checked for naming that
    // one and its remedy. The last has huge pages of 524288 KiB, which are 512 MiB.
    const LinuxHugePages never{"never", "madvise", false, 2048, 0};
    const LinuxHugePages process_off{"madvise", "madvise", true, 2048, 3};
    const LinuxHugePages no_thp{"", "", false, 2048, 0};
    const LinuxHugePages fragmented{"madvise", "madvise", false, 2048, 0};
    const LinuxHugePages no_defrag{"always", "never", false, 2048, 0};
    const LinuxHugePages arm_64k{"madvise", "madvise", false, 524288, 0};
    // The region size comes first in each call and the block size last; the share call has the KiB
    // found on huge pages between them. A block of 24576 KiB needs 12 pages of 2 MiB, and 12288
    // KiB of it is 50%. The suggested number of reserved pages amounts to 1 GiB and not to the
    // region at hand: 512 pages of 2 MiB, or 2 pages of 512 MiB.
    const Case cases[] = {
        {"THP never",
         refusal_no_reserved_pages(never, 4096, 4096),
         {"the 4096 KiB region cannot be put on huge pages",
          "/sys/kernel/mm/transparent_hugepage/enabled is never", "echo madvise | sudo tee",
          "no huge pages of 2 MiB are reserved",
          "echo 512 | sudo tee /sys/kernel/mm/hugepages/hugepages-2048kB/nr_hugepages"}},
        {"THP off for the process, too few reserved",
         refusal_no_reserved_pages(process_off, 24567, 24576),
         {"PR_SET_THP_DISABLE", "only 3 reserved huge pages of 2 MiB are free, and the block needs 12"}},
        {"no THP in the kernel",
         refusal_no_reserved_pages(no_thp, 2048, 2048),
         {"offers no transparent huge pages", "echo 512 |"}},
        {"fragmented",
         refusal_too_few_huge_pages(fragmented, 24567, 12288, 24576),
         {"only 12288 KiB (50%) of the 24576 KiB block of the 24567 KiB region are on huge pages",
          "at least 90%", "fragmented", "compact_memory", "nr_hugepages"}},
        {"defrag never",
         refusal_too_few_huge_pages(no_defrag, 1048576, 0, 1048576),
         {"only 0 KiB (0%)", "/sys/kernel/mm/transparent_hugepage/defrag is never",
          "echo madvise | sudo tee /sys/kernel/mm/transparent_hugepage/defrag"}},
        {"64 KiB base pages: 512 MiB huge pages",
         refusal_too_few_huge_pages(arm_64k, 1048576, 524288, 1048576),
         {"(50%)", "echo 2 | sudo tee /sys/kernel/mm/hugepages/hugepages-524288kB/nr_hugepages",
          "pages of 512 MiB"}},
        {"Windows",
         refusal_no_lock_pages_right(),
         {"Lock pages in memory", "SeLockMemoryPrivilege", "secpol.msc", "User Rights Assignment",
          "sign out and in"}},
    };
    // Messages are searched for their essential parts, so their wording may change around them,
    // but the commands and paths a user would copy must stay exact.
    for (const Case& c : cases)
        for (const std::string& part : c.says)
            EXPECT_NE(c.message.find(part), std::string::npos) << c.what << ": lacks \"" << part << "\" in\n"
                                                               << c.message;
    // The fixes for the wrong setting are not offered where it is right.
    EXPECT_EQ(refusal_too_few_huge_pages(fragmented, 4096, 0, 4096).find("defrag is never"),
              std::string::npos);
    // Here the mode is madvise and the process is what excludes huge pages, so advice to change
    // the mode would send the user the wrong way.
    EXPECT_EQ(refusal_no_reserved_pages(process_off, 4096, 4096).find("enabled is never"), std::string::npos);
}

TEST(HugePageSize, FromTheKernelOrTheNextBestSourceSayingWhich)
{
    // The Hugetlb line after the wanted one also begins with "Huge" and holds 0, so taking the
    // wrong line would show up as a wrong size.
    const std::string meminfo_2m =
        "MemTotal:       16384000 kB\nHugepagesize:       2048 kB\nHugetlb: 0 kB\n";
    const std::string meminfo_512m = "Hugepagesize:     524288 kB\n";
    struct Case {
        const char* what;
        // An empty optional stands for a file that could not be read, which is different from a
        // file whose content is of no use; the notes tell the two apart.
        std::optional<std::string> pmd, meminfo;
        size_t bytes;
        const char* note;  // a part of it; "" for none
    };
    // The kernel's own figure, in bytes, comes first and needs no note. If it is missing or not a
    // power of two of at least 64 KiB, Hugepagesize is taken, which is in KiB: 524288 becomes 512
    // MiB. If that is missing too, 2 MiB is assumed. Each step down must be explained in the note.
    const Case cases[] = {
        {"x86-64", "2097152\n", meminfo_2m, size_t{2} << 20, ""},
        {"ARM, 16 KiB base pages", "33554432\n", std::nullopt, size_t{32} << 20, ""},
        {"ARM, 64 KiB base pages", "536870912\n", meminfo_512m, size_t{512} << 20, ""},
        {"no THP file", std::nullopt, meminfo_512m, size_t{512} << 20,
         "(it cannot be read); taking 524288 KiB, Hugepagesize in /proc/meminfo"},
        {"a THP file of nonsense", "banana\n", meminfo_2m, size_t{2} << 20,
         "(it holds no power of two of 64 KiB or more); taking 2048 KiB"},
        {"not a power of two", "3000000\n", meminfo_2m, size_t{2} << 20, "taking 2048 KiB, Hugepagesize"},
        {"neither", std::nullopt, std::nullopt, size_t{2} << 20, "nor in /proc/meminfo; taking 2048 KiB"},
        {"meminfo without the line", std::nullopt, "MemTotal: 1 kB\n", size_t{2} << 20,
         "nor in /proc/meminfo"},
    };
    for (const Case& c : cases) {
        ChosenPageSize chosen = choose_huge_page_size(c.pmd, c.meminfo);
        EXPECT_EQ(chosen.bytes, c.bytes) << c.what;
        // Searching for an empty string succeeds in any text, so a note that should be absent has
        // to be compared for equality.
        if (*c.note == '\0')
            EXPECT_EQ(chosen.note, "") << c.what;
        else
            EXPECT_NE(chosen.note.find(c.note), std::string::npos) << c.what << ": " << chosen.note;
    }
}
