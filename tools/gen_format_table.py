#!/usr/bin/env python3
"""Generates tests/unit/format_oracle_table.inc: number patterns, exact values and the texts that
Free Pascal's FormatFloat gives for them, so that the unit tests check our pattern formatting
against an independent implementation of the same pattern language without needing fpc.

Where the value sits exactly on a rounding boundary (a tie), the expected text is the one that
rounds away from zero, and the text fpc gave from its floating-point quotient is kept beside it.

Needs: fpc (Debian package fp-compiler). Run from anywhere: tools/gen_format_table.py
"""
import os
import subprocess
import sys
import tempfile
from decimal import Decimal, getcontext
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ORACLE = ROOT / "tools" / "format_oracle" / "oracle.pas"
OUT = ROOT / "tests" / "unit" / "format_oracle_table.inc"

K, M, G = 1000, 1000**2, 1000**3
KI, MI, GI, TI = 1024, 1024**2, 1024**3, 1024**4
U64 = 2**64 - 1

# The program's own patterns with the unit texts that may follow them, and other patterns of the
# same language.
BASES = ["#,###0.000 ", "#,#0.0 ", "#,##0.00 "]
UNITS = ["kbit/s", "Mbit/s", "Gbit/s", "", "0", "00", "#", "##0", ".", ",", "k.b", "x;y", ";neg", "a;b;c",
         "'0.0'", '"#,#"', "'it''s'", "\"a'b\"", "E+0", "e-00", "E+", "E-0000000", "Ex", "E0", "e", "Mb,ps",
         "Мбит/с", "ギガビット", "Gbit/s'", "0.0E+0 ", "'E+'", "E+00 E-0", "E x", "%", "\\0"]
OTHERS = ["0", "#", "0.00", "#.##", "00000.0", "#,##0", "0.0E+00", "0.00E-0", "##0.0E+0", "0.###", "#,##0.##",
          "000,000", "0.0;(0.0);zero", "0.0;;", "#.#;x;", "0.0e-0000", "#E+0", ".0", "0.", "#,#,#.#,#",
          "'['0.0']'", "0 . 0", "#0#0.0#0", "0.000000000000000000000", "0000000000000000000000"]
VALUES = [(1000, K), (1001, K), (999999, K), (1234567, K), (1500, K), (1000500, M), (1150000, M),
          (1250000, M), (1050000, M), (999949999, M), (999950000, M), (999999999, M), (10 * G, G),
          (1234567890123, G), (U64, G), (1152, KI), (1024, KI), (1048575, KI), (1048576, MI), (1536, KI),
          (1029, KI), (5 * GI + 1, GI), (U64, TI), (7, 1), (0, 1), (5, 1000), (49, 1000), (5, 10000000),
          # Ties that a double holds on the low side (1.005, 2.675, 1.115 and 8.345 are all below
          # their decimal value as doubles).
          (1005, K), (2675, K), (1115, K), (8345, K), (1234567890123455, K)]
LOCALES = [(",", "."), (".", ","), ("", "."), (" ", ",")]


def cases():
    for pattern in [b + u for b in BASES for u in UNITS] + OTHERS:
        for n, d in VALUES:
            yield (pattern, n, d) + LOCALES[0]
    for pattern in ["#,###0.000 kbit/s", "#,#0.0 Mbit/s", "#,##0.00 ", "0.0E+00", "#,0.#"]:
        for n, d in VALUES:
            for t, dsep in LOCALES[1:]:
                yield pattern, n, d, t, dsep


def build_oracle(tmp):
    subprocess.run(["fpc", "-O1", "-FE" + tmp, "-FU" + tmp, str(ORACLE)], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(tmp, "oracle")


def section_for(pattern, n):
    """The section a value uses: the third for zero when there is one, else the first."""
    sections, quote, start = [], None, 0
    for i, ch in enumerate(pattern):
        if quote:
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch == ";":
            sections.append(pattern[start:i])
            start = i + 1
    sections.append(pattern[start:])
    return sections[2] if n == 0 and len(sections) >= 3 else sections[0]


def kept_digits(section, exponent):
    """How many significant digits the section keeps of a value with that decimal exponent."""
    placeholders, point, scientific, quote, i = 0, None, False, None, 0
    while i < len(section):
        ch = section[i]
        if quote:
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch == "." and point is None:
            point = placeholders
        elif ch in "eE":
            i += 1
            if i + 1 < len(section):
                scientific = section[i] in "+-"
                while scientific and i + 1 < len(section) and section[i + 1] == "0":
                    i += 1
        elif ch in "0#":
            placeholders += 1
        i += 1
    if point is None:
        point = placeholders
    return max(placeholders, 1) if scientific else exponent + placeholders - point


def is_tie(pattern, n, d):
    """True when n / d lies exactly halfway between two texts of the pattern."""
    getcontext().prec = 100
    if n == 0:
        return False
    digits = format(Decimal(n) / Decimal(d), "f")
    intpart, _, frac = digits.partition(".")
    exponent = len(intpart.lstrip("0")) if intpart.strip("0") else -(len(frac) - len(frac.lstrip("0")))
    sig = (intpart + frac).lstrip("0").rstrip("0")
    keep = min(kept_digits(section_for(pattern, n), exponent), 18)
    return keep >= 0 and len(sig) == keep + 1 and sig.endswith("5")


def beyond_precision(pattern, n, d):
    """True when the text shows more significant digits than fpc's floating point holds exactly."""
    getcontext().prec = 100
    if n == 0:
        return False
    intpart, _, frac = format(Decimal(n) / Decimal(d), "f").partition(".")
    exponent = len(intpart.lstrip("0")) if intpart.strip("0") else -(len(frac) - len(frac.lstrip("0")))
    return kept_digits(section_for(pattern, n), exponent) > 15


def cxx(s):
    out = []
    for ch in s:
        if ch in '\\"':
            out.append("\\" + ch)
        else:
            out.append(ch)
    return 'u"' + "".join(out) + '"'


def main():
    # Texts of more than 15 significant digits show fpc's binary quotient, not the value: left out
    # here, the unit tests check the 18-digit limit on their own.
    rows = [r for r in cases() if not beyond_precision(r[0], r[1], r[2])]
    with tempfile.TemporaryDirectory() as tmp:
        exe = build_oracle(tmp)
        stdin = "".join(f"{p}\t{n}\t{d}\t{t}\t{s}\n" for p, n, d, t, s in rows)
        res = subprocess.run([exe], input=stdin.encode(), capture_output=True, check=True).stdout.decode()
    lines = res.split("\n")[: len(rows)]
    out = ["// Generated by tools/gen_format_table.py from Free Pascal's FormatFloat. Do not edit.",
           "// pattern, numerator, denominator, thousands separator, decimal separator, expected text,",
           "// and the oracle's own text where its floating-point quotient rounded a tie the other way."]
    ties = 0
    for (p, n, d, t, s), line in zip(rows, lines):
        below, at, above = line.split("\t")
        expected, oracle = at, ""
        if is_tie(p, n, d):
            if below == above:
                sys.exit(f"tie the nudge does not show: {p!r} {n}/{d}")
            expected = above  # half away from zero
            ties += 1
            if at != expected:
                oracle = at
        out.append(f"{{{cxx(p)}, {n}ull, {d}ull, {cxx(t)}, {cxx(s)}, {cxx(expected)}, {cxx(oracle)}}},")
    OUT.write_text("\n".join(out) + "\n", encoding="utf-8")
    print(f"{len(rows)} rows, {ties} ties, written to {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
