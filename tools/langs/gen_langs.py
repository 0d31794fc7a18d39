#!/usr/bin/env python3
"""Checks tools/langs/PvoLangs.utf8.ini and writes data/PvoLangs.ini from it: UTF-16LE with
byte-order mark, CR LF line ends. Every language must hold exactly the text ids the program uses
(the constants of src/settings/text_ids.h), none empty; the speed units from kbit/s on (which become
part of a number pattern) must hold no pattern character.
Run: tools/langs/gen_langs.py [--check]  (--check: fail if the file differs)."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
SOURCE = ROOT / "tools" / "langs" / "PvoLangs.utf8.ini"
TARGET = ROOT / "data" / "PvoLangs.ini"
TEXT_IDS = ROOT / "src" / "settings" / "text_ids.h"
PATTERN_UNIT_NAMES = ("kTextKbitPerSec", "kTextMbitPerSec", "kTextGbitPerSec")
HEADER = "; Pulsivo language file. Generated from tools/langs/PvoLangs.utf8.ini; edit that and run tools/langs/gen_langs.py."


def fail(message, path=SOURCE):
    sys.exit(f"{path.relative_to(ROOT)}: {message}")


def read_text_ids():
    """The text ids the program uses, by constant name: every "inline constexpr TTextId kName = N;"."""
    ids = {}
    try:
        lines = TEXT_IDS.read_text(encoding="utf-8").splitlines()
    except OSError as error:
        fail(f"cannot be read: {error.strerror}", TEXT_IDS)
    for number, line in enumerate(lines, 1):
        if "TTextId" not in line or line.lstrip().startswith("//"):
            continue
        match = re.fullmatch(r"\s*inline constexpr TTextId (k\w+) = (0|[1-9][0-9]*);(\s*//.*)?", line)
        if not match:
            fail(f"line {number}: not a text id constant: {line.strip()!r}", TEXT_IDS)
        name, value = match.group(1), int(match.group(2))
        if name in ids:
            fail(f"line {number}: {name} twice", TEXT_IDS)
        if value in ids.values():
            fail(f"line {number}: id {value} named twice", TEXT_IDS)
        ids[name] = value
    if not ids:
        fail("no text id constants found", TEXT_IDS)
    missing = [name for name in PATTERN_UNIT_NAMES if name not in ids]
    if missing:
        fail(f"no constant for the speed units {', '.join(missing)}", TEXT_IDS)
    return ids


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


def check(sections, used, pattern_units):
    names = [name.lower() for name, _ in sections]
    if len(set(names)) != len(names):
        fail("a language twice")
    if not sections or sections[0][0] != "English":
        fail("the first language must be English")
    for name, texts in sections:
        if sorted(texts) != used:
            missing = sorted(set(used) - set(texts))
            extra = sorted(set(texts) - set(used))
            fail(f"[{name}] missing ids {missing}, unused ids {extra}")
        for i, text in texts.items():
            if not text:
                fail(f"[{name}] id {i} is empty")
        for i in pattern_units:
            if re.search(r"[0#.,;\"']|[eE][+-]", texts[i]):
                fail(f"[{name}] id {i} holds a number-pattern character: {texts[i]!r}")


def render(sections, used):
    lines = [HEADER, ""]
    for name, texts in sections:
        lines.append(f"[{name}]")
        lines += [f"{i}={texts[i]}" for i in used]
        lines.append("")
    return b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le")


def main():
    ids = read_text_ids()
    used = sorted(ids.values())
    sections = parse()
    check(sections, used, [ids[name] for name in PATTERN_UNIT_NAMES])
    data = render(sections, used)
    if "--check" in sys.argv[1:]:
        if not TARGET.exists() or TARGET.read_bytes() != data:
            sys.exit(f"{TARGET.relative_to(ROOT)} is not up to date")
        return
    TARGET.parent.mkdir(parents=True, exist_ok=True)
    TARGET.write_bytes(data)
    print(f"{len(sections)} languages written to {TARGET.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
