#!/usr/bin/env python3
"""Checks that the includes of src/ follow the layering of the folders.

  check_layers.py [SRC]     every file of SRC (default: the repository's src/); exit 1 on a breach
  check_layers.py --self-test   shows on small trees that a breach is found and a clean tree passes

Each folder may include from itself and from the folders its rule names; nothing else. The units
and the seam include no operating-system header (an angle-bracket include with an extension, such
as <windows.h>); only the Windows implementation, the native implementation and the Windows program
may. Includes that name no file below SRC (the generated build_config.h) are not layered.
"""
import re
import sys
import tempfile
from pathlib import Path

# Folder -> the folders its files may include, besides its own. Listed from the bottom up.
RULES = {
    "platform": [],
    "settings": ["platform"],
    "tray": ["platform"],
    "iconsets": ["platform", "settings"],
    "netmon": ["platform", "settings"],
    "timing": ["platform"],
    "app": ["platform", "settings", "tray", "iconsets", "netmon", "timing"],
    "platform/win32": ["platform"],
    "platform/native": ["platform"],
    "platform/linux": ["platform"],
    "win32app": ["platform", "platform/win32", "settings", "tray", "iconsets", "netmon", "timing", "app"],
}
# Folders whose files may include operating-system and third-party headers.
SYSTEM_HEADERS_ALLOWED = {"platform/win32", "platform/native", "platform/linux", "win32app"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(relative):
    """The layer of a path below src/: the longest folder of RULES that holds it."""
    parts = relative.split("/")[:-1]
    while parts:
        name = "/".join(parts)
        if name in RULES:
            return name
        parts.pop()
    return None


def breaches(src):
    found = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp", ".hpp", ".inc"))
    for path in files:
        rel = path.relative_to(src).as_posix()
        layer = folder_of(rel)
        if layer is None:
            found.append(f"{rel}: in no known folder (add its folder to the layering)")
            continue
        allowed = {layer, *RULES[layer]}
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, target = m.groups()
            if bracket == "<":
                if "." in target and layer not in SYSTEM_HEADERS_ALLOWED:
                    found.append(f"{rel}:{number}: includes the system header <{target}>; "
                                 f"{layer}/ reaches the system only through platform/")
                continue
            if not (src / target).is_file():
                continue  # generated or outside the tree
            target_layer = folder_of(target)
            if target_layer not in allowed:
                found.append(f"{rel}:{number}: includes \"{target}\" of {target_layer}/; "
                             f"{layer}/ may include only {', '.join(sorted(allowed))}")
    return found


def self_test():
    cases = [
        # (files of the tree, number of breaches expected)
        ({"platform/menu.h": "", "tray/tray.h": '#include "platform/menu.h"\n'}, 0),
        ({"platform/menu.h": "", "app/menu.h": "", "tray/tray.h": '#include "app/menu.h"\n'}, 1),
        ({"timing/timer.h": "", "netmon/list.cpp": '#include "timing/timer.h"\n'}, 1),
        ({"netmon/list.h": "", "timing/timer.cpp": '#include "netmon/list.h"\n'}, 1),
        ({"app/form.h": "", "platform/win32/window.cpp": '#include "app/form.h"\n'}, 1),
        ({"app/form.h": "", "win32app/main.cpp": '#include "app/form.h"\n#include <windows.h>\n'}, 0),
        ({"settings/ini.cpp": "#include <windows.h>\n#include <string>\n"}, 1),
        ({"settings/ini.cpp": '#include "build_config.h"\n'}, 0),
        ({"elsewhere/x.cpp": ""}, 1),
    ]
    failures = 0
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            got = breaches(root)
            if len(got) != expected:
                failures += 1
                print(f"self-test: {sorted(files)}: expected {expected} breach(es), found {got}")
    print("self-test:", "failed" if failures else f"{len(cases)} trees as expected")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    src = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent.parent / "src"
    found = breaches(src)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the layering (tests/layering/check_layers.py lists the rules)")
        return 1
    print("layering: every include of src/ points to an allowed folder")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
