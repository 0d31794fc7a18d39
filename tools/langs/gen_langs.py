#!/usr/bin/env python3
"""Checks tools/langs/PvoLangs.utf8.ini and writes data/PvoLangs.ini from it: UTF-16LE with
byte-order mark, CR LF line ends. Every language must hold exactly the text ids the program uses,
none empty; the speed units (ids 30 to 32, which become part of a number pattern) must hold no
pattern character. Run: tools/langs/gen_langs.py [--check]  (--check: fail if the file differs)."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
SOURCE = ROOT / "tools" / "langs" / "PvoLangs.utf8.ini"
TARGET = ROOT / "data" / "PvoLangs.ini"
USED = [i for i in range(48) if i not in (12, 13, 14, 33, 34)]
PATTERN_UNITS = (30, 31, 32)
HEADER = "; Pulsivo language file. Generated from tools/langs/PvoLangs.utf8.ini; edit that and run tools/langs/gen_langs.py."


def fail(message):
    sys.exit(f"{SOURCE.relative_to(ROOT)}: {message}")


def parse():
    sections = []
    for number, raw in enumerate(SOURCE.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            sections.append((line[1:-1].strip(), {}))
            continue
        key, eq, value = line.partition("=")
        if not eq or not sections or not re.fullmatch(r"0|[1-9][0-9]*", key.strip()):
            fail(f"line {number}: not a text of a language: {raw!r}")
        texts = sections[-1][1]
        if int(key) in texts:
            fail(f"line {number}: id {key} twice")
        texts[int(key)] = value.strip()
    return sections


def check(sections):
    names = [name.lower() for name, _ in sections]
    if len(set(names)) != len(names):
        fail("a language twice")
    if not sections or sections[0][0] != "English":
        fail("the first language must be English")
    for name, texts in sections:
        if sorted(texts) != USED:
            missing = sorted(set(USED) - set(texts))
            extra = sorted(set(texts) - set(USED))
            fail(f"[{name}] missing ids {missing}, unused ids {extra}")
        for i, text in texts.items():
            if not text:
                fail(f"[{name}] id {i} is empty")
        for i in PATTERN_UNITS:
            if re.search(r"[0#.,;\"']|[eE][+-]", texts[i]):
                fail(f"[{name}] id {i} holds a number-pattern character: {texts[i]!r}")


def render(sections):
    lines = [HEADER, ""]
    for name, texts in sections:
        lines.append(f"[{name}]")
        lines += [f"{i}={texts[i]}" for i in USED]
        lines.append("")
    return b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le")


def main():
    sections = parse()
    check(sections)
    data = render(sections)
    if "--check" in sys.argv[1:]:
        if not TARGET.exists() or TARGET.read_bytes() != data:
            sys.exit(f"{TARGET.relative_to(ROOT)} is not up to date")
        return
    TARGET.parent.mkdir(parents=True, exist_ok=True)
    TARGET.write_bytes(data)
    print(f"{len(sections)} languages written to {TARGET.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
