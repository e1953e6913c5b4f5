#!/usr/bin/env python3
"""Writes src/core/listing/letter_fold_table.cpp: what each code point is when the modern page's
order compares letters without case and accents. A code point's fold is its canonical
decomposition without its marks (general category M), lower-cased, and that decomposed and
stripped once more (U+0130 lower-cases to "i" and a combining dot). Marks fold to nothing; a
code point whose fold is itself, or more than one code point (only Hangul syllables), is left out.

Usage: tools/make-letter-fold.py > src/core/listing/letter_fold_table.cpp
"""

import unicodedata


def stripped(text):
    return "".join(c for c in unicodedata.normalize("NFD", text) if not unicodedata.category(c).startswith("M"))


def table(comment, kind, name, pairs):
    print("// " + comment)
    print("constexpr std::array<%s, %d> %s = {{" % (kind, len(pairs), name))
    for a, b in pairs:
        print("    {0x%04X, 0x%04X}," % (a, b))
    print("}};")


def main():
    folds = []
    dropped = []
    for cp in range(0x110000):
        if 0xD800 <= cp < 0xE000:
            continue
        folded = stripped(stripped(chr(cp)).lower())
        if folded == chr(cp) or len(folded) > 1:
            continue
        if folded == "":
            if dropped and dropped[-1][1] == cp - 1:
                dropped[-1][1] = cp
            else:
                dropped.append([cp, cp])
        else:
            folds.append((cp, ord(folded)))
    print("// Made by tools/make-letter-fold.py from the Unicode %s data of Python's unicodedata: run it"
          % unicodedata.unidata_version)
    print("// again rather than edit this file.")
    print('#include "listing/letter_fold.h"')
    print()
    print("#include <algorithm>")
    print("#include <array>")
    print("#include <iterator>")
    print()
    print("namespace mp3tohtml {")
    print()
    print("namespace {")
    print()
    print("struct Fold {")
    print("  char32_t from;")
    print("  char32_t to;")
    print("};")
    print()
    print("struct Marks {")
    print("  char32_t first;")
    print("  char32_t last;")
    print("};")
    print()
    table("Sorted by code point.", "Fold", "kFolds", folds)
    print()
    table("The ranges of marks, sorted.", "Marks", "kMarks", dropped)
    print()
    print("}  // namespace")
    print()
    print("std::optional<char32_t> foldLetter(char32_t c) {")
    print("  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;")
    print("  const auto mark = std::upper_bound(kMarks.begin(), kMarks.end(), c,")
    print("                                     [](char32_t value, const Marks& range) { return value < range.first; });")
    print("  if (mark != kMarks.begin() && c <= std::prev(mark)->last) return std::nullopt;")
    print("  const auto fold =")
    print("      std::lower_bound(kFolds.begin(), kFolds.end(), c, [](const Fold& entry, char32_t value) { return entry.from < value; });")
    print("  return fold != kFolds.end() && fold->from == c ? fold->to : c;")
    print("}")
    print()
    print("}  // namespace mp3tohtml")


if __name__ == "__main__":
    main()
