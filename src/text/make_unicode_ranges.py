#!/usr/bin/env python3
"""Writes unicode_ranges.h, the ranges of code points that display_width.cpp
and utf8_text.cpp judge characters by, from the Unicode Character Database.

    src/text/make_unicode_ranges.py [UCD] > src/text/unicode_ranges.h

UCD is the folder of the database's files, by default /usr/share/unicode,
where Debian's unicode-data package puts them (the UCD's own layout:
extracted/, emoji/). The version written into the header is the one the
files name. `--check FILE` compares FILE with what would be written and
exits 1 when they differ; 77 (skipped, for ctest) when the database is
not there or is of another version than FILE's (then run the script again
to move the table to it).
"""

import os
import re
import sys

MAX_CODE = 0x10FFFF


def read_ranges(path, wanted=None):
    """Yields (first, last, value) for each data line of a UCD file, the
    value being the second field; only values in `wanted` when given."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].strip()
            if not data:
                continue
            fields = [x.strip() for x in data.split(";")]
            codes = fields[0].split("..")
            if " " in codes[0]:
                continue  # a sequence, not a code point
            first = int(codes[0], 16)
            last = int(codes[-1], 16)
            value = fields[1]
            if wanted is None or value in wanted:
                yield first, last, value


def code_set(path, wanted):
    codes = set()
    for first, last, _ in read_ranges(path, wanted):
        codes.update(range(first, last + 1))
    return codes


def file_version(path):
    """The version in a UCD file's first line: "# EastAsianWidth-15.0.0.txt"."""
    with open(path, encoding="utf-8") as f:
        match = re.search(r"-(\d+\.\d+\.\d+)\.txt", f.readline())
    if not match:
        sys.exit(f"{path}: no version on its first line")
    return match.group(1)


def east_asian_wide(path):
    """The code points of East Asian Width W or F, unassigned ones by the
    file's @missing lines (whole blocks that default to W)."""
    wide = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            match = re.match(r"#\s*@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+)\s*;\s*(\w+)", line)
            if match and match.group(3) in ("Wide", "W", "Fullwidth", "F"):
                wide.update(range(int(match.group(1), 16), int(match.group(2), 16) + 1))
    for first, last, value in read_ranges(path):
        codes = range(first, last + 1)
        if value in ("W", "F"):
            wide.update(codes)
        else:
            wide.difference_update(codes)
    return wide


def ranges_of(codes):
    """Sorted, merged (first, last) ranges of a set of code points."""
    out = []
    for code in sorted(codes):
        if out and out[-1][1] + 1 == code:
            out[-1][1] = code
        else:
            out.append([code, code])
    return out


def width_ranges(zero, wide):
    """(first, last, width) for every code point not one cell wide."""
    out = []
    for code in range(MAX_CODE + 1):
        width = 0 if code in zero else 2 if code in wide else 1
        if width == 1:
            continue
        if out and out[-1][1] + 1 == code and out[-1][2] == width:
            out[-1][1] = code
        else:
            out.append([code, code, width])
    return out


def table(name, comment, rows, columns):
    lines = [f"// {line}" if line else "//" for line in comment]
    lines.append(f"inline constexpr {columns} {name}[] = {{")
    cells = ["{" + ", ".join(f"0x{v:04X}" if i < 2 else str(v) for i, v in enumerate(row)) + "}," for row in rows]
    for at in range(0, len(cells), 4):
        lines.append("    " + " ".join(cells[at:at + 4]))
    lines.append("};")
    return "\n".join(lines)


def header(ucd, checking=None):
    files = {
        "category": os.path.join(ucd, "extracted", "DerivedGeneralCategory.txt"),
        "width": os.path.join(ucd, "extracted", "DerivedEastAsianWidth.txt"),
        "core": os.path.join(ucd, "DerivedCoreProperties.txt"),
        "props": os.path.join(ucd, "PropList.txt"),
        "hangul": os.path.join(ucd, "HangulSyllableType.txt"),
        "emoji": os.path.join(ucd, "emoji", "emoji-data.txt"),
        "variation": os.path.join(ucd, "emoji", "emoji-variation-sequences.txt"),
    }
    for path in files.values():
        if not os.path.isfile(path):
            print(f"{path}: not there (Debian: apt-get install unicode-data)")
            sys.exit(77 if checking else 2)
    version = file_version(files["category"])
    if checking is not None and f"version {version}," not in checking:
        print(f"the Unicode Character Database in {ucd} is version {version}, not the table's")
        sys.exit(77)
    for key in ("width", "core", "props"):
        if file_version(files[key]) != version:
            sys.exit(f"{files[key]}: not Unicode {version}")

    marks = code_set(files["category"], {"Mn", "Me"})
    formats = code_set(files["category"], {"Cf"})
    separators = code_set(files["category"], {"Zl", "Zp", "Cc"})
    ignorable = code_set(files["core"], {"Default_Ignorable_Code_Point"})
    prepended = code_set(files["props"], {"Prepended_Concatenation_Mark"})
    jamo = code_set(files["hangul"], {"V", "T"})
    wide = east_asian_wide(files["width"])

    # Zero cells: the marks drawn on the character before them, the format
    # characters (but the soft hyphen, which terminals draw as a hyphen, and
    # the signs drawn over the digits after them), and the vowels and
    # finals of Hangul drawn inside the syllable their initial starts.
    zero = marks | (formats - prepended - {0x00AD}) | jamo
    escaped = formats | separators | ignorable

    emoji_bases = set()
    with open(files["variation"], encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0].strip()
            if data:
                codes = data.split(";")[0].split()
                if len(codes) == 2 and codes[1] == "FE0F":
                    emoji_bases.add(int(codes[0], 16))
    # Only the bases a text presentation gives one cell: those already two
    # wide stay two.
    emoji_bases = {c for c in emoji_bases if c not in wide and c not in zero}
    modifier_bases = code_set(files["emoji"], {"Emoji_Modifier_Base"})
    modifiers = code_set(files["emoji"], {"Emoji_Modifier"})
    pictographic = code_set(files["emoji"], {"Extended_Pictographic"})

    where = os.path.abspath(ucd)
    parts = [
        f"// Generated by src/text/make_unicode_ranges.py from the Unicode Character",
        f"// Database, version {version}, as read from {where}",
        "// (Debian's unicode-data); do not edit. Each table is sorted and its ranges",
        "// do not overlap or touch.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace unicode_ranges {",
        "",
        "// clang-format off",
        f'inline constexpr const char* kVersion = "{version}";',
        "",
        "struct Range {",
        "    uint32_t first, last;",
        "};",
        "",
        "struct WidthRange {",
        "    uint32_t first, last;",
        "    int width;",
        "};",
        "",
        "// The range of `ranges` (sorted) that holds `code`, or nullptr.",
        "template <class R, size_t N>",
        "constexpr const R* range_of(const R (&ranges)[N], uint32_t code)",
        "{",
        "    size_t low = 0, high = N;  // the range is below high, if anywhere",
        "    while (low < high) {",
        "        size_t middle = low + (high - low) / 2;",
        "        if (code < ranges[middle].first)",
        "            high = middle;",
        "        else if (code > ranges[middle].last)",
        "            low = middle + 1;",
        "        else",
        "            return &ranges[middle];",
        "    }",
        "    return nullptr;",
        "}",
        "",
        table("kWidths", [
            "The cells of every character not one cell wide: 0 for the nonspacing and",
            "enclosing marks (Mn, Me), the format characters (Cf) but the soft hyphen",
            "and the prepended concatenation marks, and the Hangul vowels and finals",
            "(Hangul_Syllable_Type V and T); 2 for East Asian Width W and F, unassigned",
            "code points of the blocks that default to W included.",
        ], width_ranges(zero, wide), "WidthRange"),
        "",
        table("kEscaped", [
            "The characters a name is never shown with as they are: the controls (Cc),",
            "the format characters (Cf: zero-width ones, the bidirectional controls,",
            "tags), the line and paragraph separators (Zl, Zp) and every other default",
            "ignorable code point (variation selectors, Hangul fillers): each would",
            "make two names look alike or reorder the line they stand on.",
        ], ranges_of(escaped), "Range"),
        "",
        table("kEmojiPresentable", [
            "The characters of one cell that an emoji presentation sequence (the",
            "character and U+FE0F) shows as an emoji of two.",
        ], ranges_of(emoji_bases), "Range"),
        "",
        table("kModifierBases", ["Emoji_Modifier_Base: what a skin tone modifier is drawn on."],
              ranges_of(modifier_bases), "Range"),
        "",
        table("kModifiers", ["Emoji_Modifier: the skin tones."], ranges_of(modifiers), "Range"),
        "",
        table("kPictographic", ["Extended_Pictographic: what a zero-width joiner joins into one emoji."],
              ranges_of(pictographic), "Range"),
        "",
        "// clang-format on",
        "",
        "}  // namespace unicode_ranges",
        "",
    ]
    return "\n".join(parts)


def main(argv):
    args = argv[1:]
    check = None
    if args[:1] == ["--check"]:
        if len(args) < 2:
            sys.exit("usage: make_unicode_ranges.py [--check FILE] [UCD]")
        check = args[1]
        args = args[2:]
    ucd = args[0] if args else "/usr/share/unicode"
    if check is None:
        sys.stdout.write(header(ucd))
        return 0
    with open(check, encoding="utf-8") as f:
        checked = f.read()
    if checked != header(ucd, checked):
        print(f"{check} is not what {argv[0]} writes from {ucd}: run it again", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
