#!/usr/bin/env python3
"""Writes src/web/pinyin_table.inc: the toneless pinyin syllable of every GBK double-byte position.

Source: Unihan_Readings.txt.bz2 of Debian's unicode-data package (each character's first kMandarin
reading; a CJK compatibility ideograph takes the reading of its canonical character). Tone marks are
dropped and u-umlaut is written v. GBK positions (lead 0x81-0xFE, trail 0x40-0xFE) are decoded with
Python's GBK codec.

    tools/make_pinyin_table.py [--unihan FILE] [--out FILE]   write the table
    tools/make_pinyin_table.py --check                        compare the committed table with a fresh run
Exit code 77 with --check when the Unihan file is not installed.
"""
import argparse
import bz2
import os
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
DEFAULT_OUT = os.path.join(HERE, "..", "src", "web", "pinyin_table.inc")
LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)
# Readings that differ from the first kMandarin one: the reading a name most often has.
OVERRIDES = {"行": "hang"}


def toneless(reading):
    decomposed = unicodedata.normalize("NFD", reading.lower())
    decomposed = decomposed.replace("u\u0308", "v")
    return "".join(c for c in decomposed if not unicodedata.combining(c))


def read_unihan(path):
    readings = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field != "kMandarin":
                continue
            readings[chr(int(code[2:], 16))] = toneless(value.split()[0])
    return readings


def reading_of(ch, readings):
    if ch in OVERRIDES:
        return OVERRIDES[ch]
    if ch in readings:
        return readings[ch]
    canonical = unicodedata.normalize("NFC", ch)
    if canonical != ch and len(canonical) == 1:
        return OVERRIDES.get(canonical, readings.get(canonical))
    return None


def package_version():
    try:
        return subprocess.run(["dpkg-query", "-W", "-f=${Version}", "unicode-data"],
                              capture_output=True, text=True, check=True).stdout.strip() or "unknown"
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def build(unihan):
    readings = read_unihan(unihan)
    cells = {}
    for lead in LEADS:
        for trail in TRAILS:
            try:
                ch = bytes([lead, trail]).decode("gbk")
            except UnicodeDecodeError:
                continue
            if len(ch) != 1:
                continue
            r = reading_of(ch, readings)
            if r:
                cells[(lead, trail)] = r
    syllables = sorted(set(cells.values()))
    number = {s: i + 1 for i, s in enumerate(syllables)}
    lines = ["// The toneless pinyin syllable of each GBK double-byte position (0: none).",
             "// Written by tools/make_pinyin_table.py from Unihan_Readings.txt of Debian's unicode-data "
             + package_version() + "; do not edit.",
             "",
             "constexpr int kPinyinLeadFirst = 0x%02X;" % LEADS.start,
             "constexpr int kPinyinTrailFirst = 0x%02X;" % TRAILS.start,
             "constexpr int kPinyinLeads = %d;" % len(LEADS),
             "constexpr int kPinyinTrails = %d;" % len(TRAILS),
             "constexpr int kPinyinSyllableCount = %d;" % len(syllables),
             "",
             "// Syllable 1 to kPinyinSyllableCount; [0] is empty.",
             "constexpr const char *kPinyinSyllables[kPinyinSyllableCount + 1] = {"]
    row = '    ""'
    for s in syllables:
        item = ', "%s"' % s
        if len(row) + len(item) > 110:
            lines.append(row + ",")
            row = '    "%s"' % s
        else:
            row += item
    lines.append(row)
    lines.append("};")
    lines.append("")
    lines.append("constexpr unsigned short kPinyinReadings[kPinyinLeads][kPinyinTrails] = {")
    for lead in LEADS:
        values = [str(number.get(cells.get((lead, t)), 0)) for t in TRAILS]
        lines.append("    // 0x%02X" % lead)
        lines.append("    {")
        for i in range(0, len(values), 24):
            lines.append("        " + ",".join(values[i:i + 24]) + ",")
        lines.append("    },")
    lines.append("};")
    return "\n".join(lines) + "\n", len(cells)


def data_part(text):
    # Everything but the line naming the package version.
    return [l for l in text.splitlines() if "unicode-data" not in l]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--unihan", default=DEFAULT_UNIHAN)
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    if not os.path.exists(a.unihan):
        print("no %s (Debian package unicode-data)" % a.unihan, file=sys.stderr)
        return 77 if a.check else 1
    text, count = build(a.unihan)
    if a.check:
        with open(a.out, encoding="utf-8") as f:
            committed = f.read()
        if data_part(committed) != data_part(text):
            print("%s differs from a fresh run" % a.out, file=sys.stderr)
            return 1
        print("%s matches (%d positions with a reading)" % (a.out, count))
        return 0
    with open(a.out, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote %s: %d positions with a reading" % (a.out, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
