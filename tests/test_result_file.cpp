/*
 * Follows a latladder result from raw bytes to the points taken from it. decode_input turns bytes
 * into UTF-8 text or says what else they are, read_input is tried on a real file for its size
 * limit, and parse_results turns text into points, warnings, an error and a closed flag. Most
 * tests are tables of inputs run through one loop, with EXPECT checks that carry the case, so one
 * failing case does not hide the next. Messages are compared word for word, so rewording one in
 * the reader means rewording it here too.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/read_input.h"
#include "results/result_file.h"

namespace {

const std::string kHeader = "Region,Latency (ns)\n";
// Starts with a line end of its own: after a finished result line this gives the blank line that
// sets the prompt apart. It ends without a line end, and that must stay so, since several cases
// add "\r\n" or other text to it.
const std::string kTrailer = "\nPress the ENTER key to continue...";

}  // namespace

// These inputs must all parse without an error. Latencies are compared as text, so "1.2346e+05"
// has to come back with the characters it had in the file and not as a number printed again.
TEST(ResultFile, ReadsWhatLatladderWrites)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<int64_t> regions;
        std::vector<std::string> latencies;
        // How many warnings, not what they say; their wording is checked in the tests below.
        // Left-out values count one each: nan, -nan and inf give 3, while notice lines give none.
        size_t warnings;
    };
    const std::vector<Case> cases = {
        {"a whole run with its prompt",
         kHeader + "2,1.5729\n4,1.56\n1048576,184.49\n" + kTrailer,
         {2, 4, 1048576},
         {"1.5729", "1.56", "184.49"},
         0},
        {"an interrupted run", kHeader + "2,1.5729\n4,1.56\n", {2, 4}, {"1.5729", "1.56"}, 0},
        {"notice lines",
         kHeader + "sum == 0 (?)\n2,1.5\nsum == 0 (?)\n4,2\n" + kTrailer,
         {2, 4},
         {"1.5", "2"},
         0},
        {"CR LF",
         "Region,Latency (ns)\r\n2,1.5\r\n4,1.2346e+05\r\n\r\nPress the ENTER key to continue...",
         {2, 4},
         {"1.5", "1.2346e+05"},
         0},
        {"nan, -nan and inf left out", kHeader + "2,nan\n4,-nan\n8,inf\n12,3\n", {12}, {"3"}, 3},
        {"a zero latency", kHeader + "2,0\n", {2}, {"0"}, 0},
        {"the prompt with a line end added", kHeader + "2,1.5\n" + kTrailer + "\r\n", {2}, {"1.5"}, 0},
        {"the prompt cut off", kHeader + "2,1.5\n\nPress the EN", {2}, {"1.5"}, 0},
        {"cut off before the prompt", kHeader + "2,1.5\n\n", {2}, {"1.5"}, 0},
        {"a latency of 15 characters, as long as a point holds",
         kHeader + "2,1.0000000000001\n",
         {2},
         {"1.0000000000001"},
         0},
        {"CR LF, the prompt ending in a lone CR (a warning)",
         "Region,Latency (ns)\r\n2,1.5\r\n\r\nPress the ENTER key to continue...\r",
         {2},
         {"1.5"},
         1},
        {"the float range",
         kHeader + "2,3.4028e+38\n4,1.4013e-45\n8,0\n",
         {2, 4, 8},
         {"3.4028e+38", "1.4013e-45", "0"},
         0},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, "") << c.what;
        std::vector<int64_t> regions;
        std::vector<std::string> latencies;
        // Splits the points into two plain lists, so that a failure prints the values and a
        // missing, extra or reordered point shows up.
        for (const ResultPoint& p : parsed.points) {
            regions.push_back(p.region_kb);
            latencies.push_back(p.latency_text);
        }
        EXPECT_EQ(regions, c.regions) << c.what;
        EXPECT_EQ(latencies, c.latencies) << c.what;
        EXPECT_EQ(parsed.warnings.size(), c.warnings) << c.what;
    }
}

TEST(ResultFile, ACutOffLastLineIsLeftOutWithAWarning)
{
    // latladder ends every line but the prompt with a line end; where the
    // disk filled, the last line stops anywhere.
    struct Case {
        std::string text;
        std::vector<int64_t> regions;
        std::string warning;
    };
    // The last line is left out even when it looks whole: 524288,224.39 may have lost further
    // digits, and without a line end nobody can tell. What counts is that the text could be the
    // start of a line latladder writes, so "8,na" passes as the start of nan and "sum == 0" as the
    // start of a notice. A lone CR at the end does not finish the line and is not repeated in the
    // warning.
    const std::vector<Case> cases = {
        {kHeader + "2,1.5\n524288,22", {2}, "run.csv:3: cut off (no line end), left out: 524288,22"},
        {kHeader + "2,1.5\n524288,224.39", {2}, "run.csv:3: cut off (no line end), left out: 524288,224.39"},
        {kHeader + "2,1.5\n524288,22\r", {2}, "run.csv:3: cut off (no line end), left out: 524288,22"},
        {kHeader + "2,1.5\n5242", {2}, "run.csv:3: cut off (no line end), left out: 5242"},
        {kHeader + "2,1.5\n524288,", {2}, "run.csv:3: cut off (no line end), left out: 524288,"},
        {kHeader + "2,1.5\n8,na", {2}, "run.csv:3: cut off (no line end), left out: 8,na"},
        {kHeader + "2,1.5\n4,2\nsum == 0", {2, 4}, "run.csv:4: cut off (no line end), left out: sum == 0"},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, "") << c.text;
        std::vector<int64_t> regions;
        for (const ResultPoint& p : parsed.points)
            regions.push_back(p.region_kb);
        EXPECT_EQ(regions, c.regions) << c.text;
        // Comparing with a list of one also proves that there is no second warning.
        EXPECT_EQ(parsed.warnings, std::vector<std::string>{c.warning}) << c.text;
    }

    // The only result cut off: nothing to chart, and the warning says why.
    ParsedResults alone = parse_results(kHeader + "2,1.", "run.csv");
    // Differs from a text with the header alone, which is the error "no results": here a result
    // was begun, so there are no points and a warning, but the error stays empty.
    EXPECT_TRUE(alone.points.empty());
    EXPECT_EQ(alone.error, "");
    EXPECT_EQ(alone.warnings.size(), 1u);
}

TEST(ResultFile, TheWarningNamesTheFileLineAndRegion)
{
    ParsedResults parsed = parse_results(kHeader + "2,1.5\n4,nan\n", "run.csv");
    // ASSERT and not EXPECT, because the next line reads warnings[0], which does not exist if the
    // list is empty.
    ASSERT_EQ(parsed.warnings.size(), 1u);
    EXPECT_EQ(parsed.warnings[0], "run.csv:3: region 4 KiB has no latency (nan), left out");

    // A prompt that ends in a lone CR is named as such, at its line.
    ParsedResults lone_cr =
        parse_results("Region,Latency (ns)\r\n2,1.5\r\n\r\nPress the ENTER key to continue...\r", "crlf.csv");
    EXPECT_EQ(lone_cr.error, "");
    EXPECT_TRUE(lone_cr.closed);
    ASSERT_EQ(lone_cr.warnings.size(), 1u);
    EXPECT_EQ(lone_cr.warnings[0],
              "crlf.csv:4: latladder's closing prompt ends in a lone CR (a CR with no LF "
              "after it, where latladder writes no line end); read as the closing prompt");
}

TEST(ResultFile, AnythingElseIsAnErrorNamingFileAndLine)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "run.csv: empty file"},
        {"2,1.5\n", "run.csv:1: expected the header \"Region,Latency (ns)\""},
        {kHeader, "run.csv: no results"},
        {kHeader + kTrailer, "run.csv: no results"},
        {kHeader + "2;1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n4,1.5,7\n", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\n4,1.5\n", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\nPress the ENTER key to continue...", "run.csv:3: expected REGION,LATENCY"},
        // The prompt, a CR and more text: no end of a run, lone CR or not.
        {kHeader + "2,1.5\n\nPress the ENTER key to continue...\rmore\r",
         "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\nPress the ENTER key to continue...\r\r", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\nPress the ENTER key to continue...\rmore", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "0,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "-2,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,-1.5\n", "run.csv:2: latency -1.5: a latency must be above 0"},
        {kHeader + "2,1.5\n4,-0\n", "run.csv:3: latency -0: a latency must be above 0"},
        {kHeader + "2,-1e-3\n", "run.csv:2: latency -1e-3: a latency must be above 0"},
        {kHeader + "2,--1\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,+1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,-\n", "run.csv:2: expected REGION,LATENCY"},
        // A region again: two runs in one file, or a line copied.
        {kHeader + "2,1.5\n4,1.6\n2,1.7\n",
         "run.csv:4: region 2 KiB again, as on line 2; a run measures each region once (give each run as a "
         "file "
         "of its own, with --series)"},
        {kHeader + "2,1.5\nsum == 0 (?)\n4,1.6\n8,2\n4,1.6\n",
         "run.csv:6: region 4 KiB again, as on line 4; a run measures each region once (give each run as a "
         "file "
         "of its own, with --series)"},
        {kHeader + "2, 1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,1.5x\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,1e999\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "99999999999,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        // Longer than any region latladder writes, whatever its value.
        {kHeader + "00000000002,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "\"2\",\"1.5\"\n", "run.csv:2: expected REGION,LATENCY"},
        // A last line without line end that latladder could not have begun.
        {kHeader + "2,1.5\nhello", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n2;1", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n0,1", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\n\nPress the ENTER key to continue...", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\nPress the ENTER key!", "run.csv:3: expected REGION,LATENCY"},
        // Beyond what latladder's float holds: no measurement, and no chart.
        {kHeader + "2,1.5\n4,1.7e308\n",
         "run.csv:3: latency 1.7e308 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
        {kHeader + "2,3.41e38\n",
         "run.csv:2: latency 3.41e38 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
        // Longer than latladder writes, and than a point holds.
        {kHeader + "2,1.0000000000000001\n",
         "run.csv:2: latency 1.0000000000000001 has more than 15 characters; latladder writes at most 10"},
        {kHeader + "2,1e-46\n",
         "run.csv:2: latency 1e-46 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
        // Below what a double holds: no 0 measured, and no latency either.
        {kHeader + "2,1e-400\n",
         "run.csv:2: latency 1e-400 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
        {kHeader + "2,2.5e-320\n",
         "run.csv:2: latency 2.5e-320 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, c.error) << c.text;
    }
}

TEST(ResultFile, ClosedIsWhetherTheRunReachedItsEnd)
{
    struct Case {
        std::string text;
        bool closed;
    };
    // The blank line after the results is what marks the end, so "2,1.5\n\n" is closed even with
    // no prompt, and so is a prompt cut short. A result or a notice as the last line leaves the
    // run open, whether or not that line is whole.
    const std::vector<Case> cases = {
        {kHeader + "2,1.5\n" + kTrailer, true},
        {kHeader + "2,1.5\n" + kTrailer + "\r\n", true},
        {kHeader + "2,1.5\n\nPress the EN", true},
        {kHeader + "2,1.5\n\n", true},
        {"Region,Latency (ns)\r\n2,1.5\r\n\r\nPress the ENTER key to continue...", true},
        {kHeader + "2,1.5\n", false},
        {kHeader + "2,1.5\n4,1.", false},
        {kHeader + "2,1.5\nsum == 0 (?)\n", false},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, "") << c.text;
        EXPECT_EQ(parsed.closed, c.closed) << c.text;
    }
}

TEST(ResultFile, AFileOfMoreResultsThanAnyRunIsRefusedWhereItPassesTheLimit)
{
    // Every result a region of its own, as a merged table might have them.
    auto results = [](size_t count) {
        std::string text = kHeader;
        for (size_t i = 1; i <= count; ++i)
            text += std::to_string(i) + ",1.5\n";
        // The trailer makes the text a finished run, so the count of results is the only thing
        // that can be wrong with it.
        return text + kTrailer;
    };
    ParsedResults most = parse_results(results(kMostResults), "run.csv");
    EXPECT_EQ(most.error, "");
    EXPECT_EQ(most.points.size(), kMostResults);

    ParsedResults more = parse_results(results(kMostResults + 1), "run.csv");
    // Region i is on line i + 1, after the header. The first result too many is number
    // kMostResults + 1 and so on line kMostResults + 2, where reading has to stop.
    EXPECT_EQ(more.error,
              "run.csv:" + std::to_string(kMostResults + 2) + ": more than " + std::to_string(kMostResults)
                  + " results; a run of latladder has 36, so this is no result file");
    // The points read before the limit must not be handed out along with the error.
    EXPECT_TRUE(more.points.empty());
}

namespace {

// Encodes text as UTF-16 with its byte order mark, by putting a zero byte beside each char: '2'
// becomes 32 00 in little endian and 00 32 in big endian. This holds for ASCII only; a UTF-8
// sequence would have each of its bytes turned into a character of its own.
std::string utf16(std::string_view text, bool big_endian)
{
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

}  // namespace

TEST(InputText, ByteOrderMarksAndUtf16AreReadAsTheSameText)
{
    // Mixes CR LF and LF on purpose: decoding must leave line ends as they are, since it is the
    // parser that deals with them.
    const std::string text = kHeader + "2,1.5\r\n4,2\n" + kTrailer;
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // The case cut off in a character adds a single byte to whole two-byte units, and that odd
    // byte is dropped without an error. The cases beyond ASCII give their length (16 and 10)
    // because the literals hold zero bytes, at which a plain conversion to std::string would stop.
    // As an example of a pair, D83D DE00 is 10000 + (3D << 10) + 200 = 1F600, all in hex.
    const std::vector<Case> cases = {
        {"UTF-8", text, text},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, text},
        {"UTF-16 LE", utf16(text, false), text},
        {"UTF-16 BE", utf16(text, true), text},
        {"UTF-16 LE cut off in a character", utf16(text, false) + "2", text},
        // U+00B5, U+1F600 and U+10FFFF (surrogate pairs) as UTF-8; a lone surrogate as U+FFFD.
        {"UTF-16 LE beyond ASCII",
         std::string("\xFF\xFE\xB5\x00\x3D\xD8\x00\xDE\xFF\xDB\xFF\xDF\x00\xD8x\x00", 16),
         "\xC2\xB5\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBDx"},
        {"UTF-16 BE beyond ASCII", std::string("\xFE\xFF\x00\xB5\xD8\x3D\xDE\x00\xDC\x00", 10),
         "\xC2\xB5\xF0\x9F\x98\x80\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        InputText input = decode_input(c.bytes, "run.csv");
        EXPECT_EQ(input.error, "") << c.what;
        EXPECT_EQ(input.text, c.text) << c.what;
    }
}

TEST(InputText, WhatIsNoTextIsNamed)
{
    struct Case {
        std::string bytes;
        std::string kind;
    };
    // Lengths are given where a zero byte belongs to the data. The ELF literal is in two pieces
    // because E and F are hex digits and would be taken into the \x7F escape. The little-endian
    // UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so it has to be told apart before
    // the bytes are taken for UTF-16. The NUL offset counts from 0: the header with its line end
    // is 20 bytes and "2,1" takes 20 to 22, which puts the NUL at 23. UTF-16 without a mark ends
    // up here as well, as binary data.
    const std::vector<Case> cases = {
        {"\x89PNG\r\n\x1A\n....", "a PNG image"},
        {std::string("\x1F\x8B\x08\0", 4), "gzip data (unpack it first)"},
        {"PK\x03\x04....", "a zip archive (or an .xlsx or .docx document)"},
        {"%PDF-1.7\n", "a PDF document"},
        {"\x7F"
         "ELF\x02\x01",
         "an ELF program"},
        {std::string("MZ\x90\0", 4), "a Windows program"},
        {std::string("\xFF\xFE\0\0R\0\0\0", 8), "UTF-32 text (save it as UTF-8)"},
        {std::string("\0\0\xFE\xFF\0\0\0R", 8), "UTF-32 text (save it as UTF-8)"},
        {std::string("Region,Latency (ns)\n2,1\0", 24), "binary data (a NUL byte at offset 23)"},
        {std::string("R\0e\0", 4), "binary data (a NUL byte at offset 1)"},
    };
    // Text that starts as a program does is still text, for the parser to judge.
    EXPECT_EQ(decode_input("MZ,1\n", "run.csv").text, "MZ,1\n");
    for (const Case& c : cases) {
        InputText input = decode_input(c.bytes, "run.png");
        EXPECT_EQ(input.error, "run.png: not a result file: " + c.kind) << c.kind;
        // A refused input gives no text at all, so a caller cannot go on with half of it.
        EXPECT_EQ(input.text, "") << c.kind;
    }
}

TEST(InputText, TheLimitIsOnTheTextAsDecoded)
{
    const std::string limit_error = "run.csv: larger than 100 bytes, not a latladder result file";
    std::string fits(100, 'x');
    std::string over(101, 'x');
    EXPECT_EQ(decode_input(fits, "run.csv", 100).error, "");
    EXPECT_EQ(decode_input("\xEF\xBB\xBF" + fits, "run.csv", 100).error, "");
    // The input is 202 bytes, a mark of 2 and 100 characters of 2 each, yet it fits, because its
    // text is 100 bytes.
    EXPECT_EQ(decode_input(utf16(fits, false), "run.csv", 100).text, fits);
    EXPECT_EQ(decode_input(over, "run.csv", 100).error, limit_error);
    EXPECT_EQ(decode_input(utf16(over, true), "run.csv", 100).error, limit_error);
    // 60 characters of two bytes each, in UTF-16 as in UTF-8: 120 bytes of text.
    std::string mu = "\xFF\xFE";
    // Counting characters would let this through, as 60 is below 100; the limit has to count the
    // UTF-8 bytes.
    for (int i = 0; i < 60; ++i)
        mu += std::string("\xB5\x00", 2);
    EXPECT_EQ(decode_input(mu, "run.csv", 100).error, limit_error);
}

TEST(InputText, AFileAtTheLimitIsReadWithOrWithoutAByteOrderMark)
{
    // The limit is on the text: a UTF-8 mark before it takes nothing of it.
    // A name of this run's own: the same test may run in other builds at
    // once (the unseeded rand() gives every process the same number).
    std::string name = "latladder-limit-";
    // The random number and the clock reading together keep processes running at the same time
    // from writing to each other's file.
    name += std::to_string(std::random_device{}());
    name += '-';
    name += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    name += ".csv";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    struct Case {
        const char* what;
        std::string mark;
        size_t text_bytes;
        bool read;
    };
    const std::vector<Case> cases = {
        {"at the limit", "", kInputLimit, true},
        {"at the limit, after a mark", "\xEF\xBB\xBF", kInputLimit, true},
        {"one byte past it, after a mark", "\xEF\xBB\xBF", kInputLimit + 1, false},
        {"one byte past it", "", kInputLimit + 1, false},
    };
    for (const Case& c : cases) {
        {
            // The stream lives in a block of its own so that it is closed, and its buffer written
            // out, before read_input opens the file. Opening it again for the next case empties
            // the file first.
            std::ofstream out(path, std::ios::binary);
            out << c.mark << std::string(c.text_bytes, 'x');
        }
        InputText input = read_input(path);
        // The error text is added to the message so that a file that could not be written or
        // opened is not mistaken for one over the limit.
        EXPECT_EQ(input.error.empty(), c.read) << c.what << ": " << input.error;
        EXPECT_EQ(input.text.size(), c.read ? c.text_bytes : 0) << c.what;
    }
    // Reached even when a case fails, since the checks above are EXPECT and do not leave the test.
    std::filesystem::remove(path);
}

TEST(LatencyText, HoldsUpToFifteenCharactersAsTheyAre)
{
    // Runs from the empty text to exactly 15 characters, "123456789.12345". At full length c_str()
    // still has to end in a NUL, so the terminator needs room beyond the 15.
    for (std::string text : {"", "0", "1.5729", "1.2346e+05", "123456789.12345"}) {
        LatencyText held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(std::string(held.c_str()), text);
        EXPECT_EQ(std::string("[") + held + "]", "[" + text + "]");
    }
    // Text that is too long, here 17 characters, must throw: cutting it short would leave a
    // different number that still looks valid.
    EXPECT_THROW(LatencyText("1234567890.123456"), std::length_error);
}
