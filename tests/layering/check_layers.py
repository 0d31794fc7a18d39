#!/usr/bin/env python3
"""Checks that the includes of src/ and the links of its libraries follow the layering of the folders.

  check_layers.py [SRC]          every file of SRC (default: the repository's src/) and every library of
                                 the CMake files beside SRC; exit 1 on a breach
  check_layers.py --graph [SRC]  the folders each folder includes and links, as a table
  check_layers.py --self-test    shows on small trees that each kind of breach is found and a clean
                                 tree passes

Each folder may include from itself and from the folders its rule names; nothing else. A quoted
include is resolved as the compiler does: beside the including file first, then below SRC; so a
relative include ("../app/form.h") is judged by the file it reaches. Our own headers are included
with quotes, never with angle brackets. The units and the seam include no operating-system header
(an angle-bracket include with an extension, such as <windows.h>); only the Windows implementation,
the native implementation and the Windows program may. Includes that name no file of ours (the
generated build_config.h) are not layered.

A library of ours whose sources all lie below SRC is a library of the layers of those sources; it
may link only libraries of the folders those layers may include (read from add_library and
target_link_libraries of the CMakeLists.txt beside SRC and the .cmake files it includes). A library
with sources outside SRC (the fakes of the tests) stands above every layer.
"""
import re
import sys
import tempfile
from pathlib import Path

# Folder -> the folders its files may include and its library may link, besides its own. Listed
# from the bottom up: the seam, the ground layer, the units, the backends, the two programs.
UNITS_BELOW_APP = ["platform", "base", "settings", "tray", "iconsets", "netmon", "timing"]
RULES = {
    "platform": [],
    "base": ["platform"],
    "settings": ["platform", "base"],
    "tray": ["platform", "base"],
    "iconsets": ["platform", "base", "settings"],
    "netmon": ["platform", "base", "settings"],
    "timing": ["platform", "base"],
    "app": UNITS_BELOW_APP,
    "platform/win32": ["platform"],
    "platform/native": ["platform"],
    "platform/linux": ["platform"],
    "win32app": [*UNITS_BELOW_APP, "app", "platform/win32"],
    "linuxwindow": [*UNITS_BELOW_APP, "app"],
    "linuxapp": [*UNITS_BELOW_APP, "app", "platform/linux", "linuxwindow"],
}
# Folders whose files may include operating-system and third-party headers.
SYSTEM_HEADERS_ALLOWED = {"platform/win32", "platform/native", "platform/linux", "win32app", "linuxapp",
                          "linuxwindow"}
SOURCE_SUFFIXES = (".h", ".cpp", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
OUTSIDE = "(outside src)"

# The kinds of breach, each with its own message.
UNKNOWN_FOLDER = "unknown folder"
INCLUDE_UP = "include against the layering"
OWN_HEADER_IN_ANGLES = "own header in angle brackets"
SYSTEM_HEADER = "system header"
LINK_UP = "link against the layering"


def folder_of(relative):
    """The layer of a path below src/: the longest folder of RULES that holds it."""
    parts = relative.split("/")[:-1]
    while parts:
        name = "/".join(parts)
        if name in RULES:
            return name
        parts.pop()
    return None


def shown(layers):
    return ", ".join(layer if layer == OUTSIDE else f"{layer}/" for layer in sorted(layers))


def allowed_from(layers):
    allowed = set()
    for layer in layers:
        allowed |= {layer, *RULES.get(layer, [])}
    return allowed


def resolve_include(src, including, bracket, target):
    """The file of ours an include names, or None: a quoted one is looked for beside the including
    file, then below SRC; an angle-bracket one below SRC only (the compiler's include path)."""
    candidates = [src / target] if bracket == "<" else [including.parent / target, src / target]
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve()
    return None


def include_edges(src):
    """(file relative to SRC, line number, bracket, written target, resolved file or None) of every include."""
    src = src.resolve()
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        rel = path.relative_to(src).as_posix()
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m:
                bracket, target = m.groups()
                yield rel, number, bracket, target, resolve_include(src, path, bracket, target)


def layer_of_file(src, resolved):
    try:
        return folder_of(resolved.relative_to(src.resolve()).as_posix())
    except ValueError:
        return OUTSIDE


def include_breaches(src):
    found = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        rel = path.relative_to(src).as_posix()
        if folder_of(rel) is None:
            found.append((UNKNOWN_FOLDER, f"{rel}: in no known folder (add its folder to the layering)"))
    for rel, number, bracket, target, resolved in include_edges(src):
        layer = folder_of(rel)
        if layer is None:
            continue
        if bracket == "<" and resolved is not None:
            found.append((OWN_HEADER_IN_ANGLES, f"{rel}:{number}: includes our own header <{target}> "
                                                f"in angle brackets; write \"{target}\""))
        elif bracket == "<":
            if "." in target and layer not in SYSTEM_HEADERS_ALLOWED:
                found.append((SYSTEM_HEADER, f"{rel}:{number}: includes the system header <{target}>; "
                                             f"{layer}/ reaches the system only through platform/"))
            continue
        if resolved is None:
            continue  # generated or outside the tree
        target_layer = layer_of_file(src, resolved)
        allowed = allowed_from([layer])
        if target_layer not in allowed:
            where = resolved.relative_to(src.resolve()).as_posix() if target_layer != OUTSIDE else str(resolved)
            named = f"\"{target}\"" + (f" ({where})" if where != target else "")
            found.append((INCLUDE_UP, f"{rel}:{number}: includes {named} of {target_layer}/; "
                                      f"{layer}/ may include only {shown(allowed)}"))
    return found


# ---- The libraries, as the CMake files declare them ----------------------------------------------

COMMAND = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}
LIBRARY_KINDS = {"STATIC", "SHARED", "OBJECT", "MODULE", "INTERFACE", "EXCLUDE_FROM_ALL"}


def strip_comments(text):
    lines = []
    for line in text.splitlines():
        quoted = False
        for i, c in enumerate(line):
            if c == '"':
                quoted = not quoted
            elif c == "#" and not quoted:
                line = line[:i]
                break
        lines.append(line)
    return "\n".join(lines)


def commands(text):
    """(name, argument text) of every command of a CMake file, in order."""
    text = strip_comments(text)
    pos = 0
    while (m := COMMAND.search(text, pos)) is not None:
        depth, i, quoted = 1, m.end(), False
        while i < len(text) and depth:
            if text[i] == '"':
                quoted = not quoted
            elif not quoted:
                depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield m.group(1).lower(), text[m.end():i - 1]
        pos = i


class CMakeReader:
    """Follows set, file(GLOB), list(FILTER), include, add_library and target_link_libraries."""

    def __init__(self, root):
        self.root = root.resolve()
        self.variables = {"CMAKE_SOURCE_DIR": str(self.root), "CMAKE_CURRENT_SOURCE_DIR": str(self.root),
                          "CMAKE_CURRENT_LIST_DIR": str(self.root), "PROJECT_SOURCE_DIR": str(self.root)}
        self.sources = {}  # library -> its source files (absolute)
        self.links = {}    # library -> the items it links, in order

    def expand(self, text):
        for _ in range(8):  # nested references
            text = re.sub(r"\$\{([A-Za-z0-9_]+)\}", lambda m: self.variables.get(m.group(1), ""), text)
        return text

    def arguments(self, text):
        return [a.strip('"') for a in self.expand(text).split() if a.strip('"')]

    def path(self, text):
        p = Path(text)
        return (p if p.is_absolute() else self.root / p).resolve()

    def read(self, path):
        if not path.is_file():
            return
        for name, text in commands(path.read_text(encoding="utf-8", errors="replace")):
            args = self.arguments(text)
            if not args:
                continue
            if name == "set":
                self.variables[args[0]] = " ".join(a for a in args[1:] if a not in ("CACHE", "PARENT_SCOPE"))
            elif name == "file" and args[0] in ("GLOB", "GLOB_RECURSE") and len(args) > 1:
                found = []
                for pattern in args[2:]:
                    if pattern == "CONFIGURE_DEPENDS":
                        continue
                    p = Path(pattern)
                    base = p.anchor if p.is_absolute() else str(self.root)
                    rel = str(p.relative_to(p.anchor)) if p.is_absolute() else pattern
                    found += sorted(str(f) for f in Path(base).glob(rel))
                self.variables[args[1]] = " ".join(found)
            elif name == "list" and len(args) >= 5 and args[0] == "FILTER":
                items, mode, regex = self.variables.get(args[1], "").split(), args[2], args[4].replace("\\\\", "\\")
                keep = [i for i in items if bool(re.search(regex, i)) == (mode == "INCLUDE")]
                self.variables[args[1]] = " ".join(keep)
            elif name == "include":
                target = self.path(args[0])
                if target.suffix == ".cmake":
                    self.read(target)
            elif name == "add_library" and "ALIAS" not in args and "IMPORTED" not in args:
                self.sources[args[0]] = [self.path(a) for a in args[1:] if a not in LIBRARY_KINDS]
                self.links.setdefault(args[0], [])
            elif name == "target_link_libraries":
                self.links.setdefault(args[0], []).extend(a for a in args[1:] if a not in LINK_KEYWORDS)


def libraries(src):
    """library -> (its layers, the libraries of ours it links), from the CMake files beside SRC."""
    reader = CMakeReader(src.parent)
    reader.read(src.parent / "CMakeLists.txt")
    src = src.resolve()
    result = {}
    for name, files in reader.sources.items():
        layers = set()
        for f in files:
            layers.add(layer_of_file(src, f) or OUTSIDE)
        linked = [item for item in reader.links.get(name, []) if item in reader.sources and item != name]
        result[name] = (layers, linked)
    return result


def link_breaches(src):
    found = []
    libs = libraries(src)
    for name, (layers, linked) in sorted(libs.items()):
        if not layers or OUTSIDE in layers:
            continue  # not a library of the units: tests, tools
        allowed = allowed_from(layers)
        for other in linked:
            other_layers = libs[other][0]
            above = sorted(other_layers - allowed)
            if above:
                found.append((LINK_UP, f"library {name} of {shown(layers)} links {other} of {shown(above)}; "
                                       f"it may link only {shown(allowed)}"))
    return found


def breaches(src):
    return include_breaches(src) + link_breaches(src)


def graph(src):
    """folder -> (the folders it includes, the folders its libraries link), both without itself."""
    table = {layer: (set(), set()) for layer in RULES}
    for rel, _number, _bracket, _target, resolved in include_edges(src):
        layer = folder_of(rel)
        if layer is not None and resolved is not None:
            table[layer][0].add(layer_of_file(src, resolved) or OUTSIDE)
    libs = libraries(src)
    for layers, linked in libs.values():
        for layer in layers & set(RULES):
            for other in linked:
                table[layer][1].update(libs[other][0])
    for layer, (includes, links) in table.items():
        includes.discard(layer)
        links.discard(layer)
    return table


def print_graph(src):
    table = graph(src)
    width = max(len(layer) for layer in table) + 1
    print(f"{'folder':<{width}} | includes | links")
    for layer, (includes, links) in table.items():
        print(f"{layer + '/':<{width}} | {' '.join(sorted(includes)) or '-'} | {' '.join(sorted(links)) or '-'}")
    return 0


# ---- Self-test ------------------------------------------------------------------------------------

UNITS_CMAKE = """file(GLOB PV_BASE_SOURCES CONFIGURE_DEPENDS src/base/*.cpp)
add_library(pv_base STATIC ${PV_BASE_SOURCES})
add_library(pv_tray STATIC src/tray/tray.cpp)  # the folder's library
add_library(pv_app STATIC ${CMAKE_SOURCE_DIR}/src/app/form.cpp)
add_library(pv_fakes STATIC tests/fakes/fake.cpp)
target_link_libraries(pv_tray PUBLIC pv_base)
"""
UNITS = {"src/base/text.cpp": "", "src/tray/tray.cpp": "", "src/app/form.cpp": "", "tests/fakes/fake.cpp": ""}

# (what the tree holds, the kinds of breach the check must find in it)
SELF_TEST_CASES = [
    ({"src/platform/menu.h": "", "src/tray/tray.h": '#include "platform/menu.h"\n'}, []),
    ({"src/platform/menu.h": "", "src/app/menu.h": "", "src/tray/tray.h": '#include "app/menu.h"\n'}, [INCLUDE_UP]),
    ({"src/timing/timer.h": "", "src/netmon/list.cpp": '#include "timing/timer.h"\n'}, [INCLUDE_UP]),
    ({"src/netmon/list.h": "", "src/timing/timer.cpp": '#include "netmon/list.h"\n'}, [INCLUDE_UP]),
    ({"src/app/form.h": "", "src/platform/win32/window.cpp": '#include "app/form.h"\n'}, [INCLUDE_UP]),
    ({"src/app/form.h": "", "src/win32app/main.cpp": '#include "app/form.h"\n#include <windows.h>\n'}, []),
    ({"src/settings/ini.cpp": "#include <windows.h>\n#include <string>\n"}, [SYSTEM_HEADER]),
    ({"src/settings/ini.cpp": '#include "build_config.h"\n'}, []),
    ({"src/elsewhere/x.cpp": ""}, [UNKNOWN_FOLDER]),
    # The ground layer stands on the seam only.
    ({"src/platform/files.h": "", "src/base/paths.cpp": '#include "platform/files.h"\n'}, []),
    ({"src/settings/ini.h": "", "src/base/paths.cpp": '#include "settings/ini.h"\n'}, [INCLUDE_UP]),
    ({"src/base/text.h": "", "src/platform/crc32.cpp": '#include "base/text.h"\n'}, [INCLUDE_UP]),
    # Relative includes are judged by the file they reach.
    ({"src/tray/icon_ids.h": "", "src/tray/tray.cpp": '#include "icon_ids.h"\n'}, []),
    ({"src/base/text.h": "", "src/tray/tray.cpp": '#include "../base/text.h"\n'}, []),
    ({"src/app/form.h": "", "src/tray/tray.cpp": '#include "../app/form.h"\n'}, [INCLUDE_UP]),
    ({"src/app/form.h": "", "src/platform/win32/shell.cpp": '#include "../../app/form.h"\n'}, [INCLUDE_UP]),
    ({"tests/fakes/fake.h": "", "src/tray/tray.cpp": '#include "../../tests/fakes/fake.h"\n'}, [INCLUDE_UP]),
    # Our own headers are never included in angle brackets, allowed folder or not.
    ({"src/platform/menu.h": "", "src/tray/tray.cpp": "#include <platform/menu.h>\n"}, [OWN_HEADER_IN_ANGLES]),
    ({"src/app/form.h": "", "src/win32app/main.cpp": "#include <app/form.h>\n"}, [OWN_HEADER_IN_ANGLES]),
    ({"src/platform/win32/handles.h": "", "src/platform/win32/dc.cpp": "#include <platform/win32/handles.h>\n"},
     [OWN_HEADER_IN_ANGLES]),
    # An angle-bracket include is looked for on the include path, not beside the file.
    ({"src/platform/win32/locale.h": "", "src/platform/win32/locale.cpp": "#include <locale.h>\n"}, []),
    ({"src/app/form.h": "", "src/tray/tray.cpp": "#include <app/form.h>\n"}, [OWN_HEADER_IN_ANGLES, INCLUDE_UP]),
    # A library links only the libraries of the folders below it.
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE}, []),
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE + "target_link_libraries(pv_app PRIVATE pv_tray pv_base)\n"}, []),
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE + "target_link_libraries(pv_tray PUBLIC pv_app)\n"}, [LINK_UP]),
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE + "target_link_libraries(pv_base PUBLIC pv_tray user32)\n"}, [LINK_UP]),
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE + "target_link_libraries(pv_base PUBLIC pv_fakes)\n"}, [LINK_UP]),
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE + "target_link_libraries(pv_fakes PUBLIC pv_app)\n"}, []),
    ({**UNITS, "CMakeLists.txt": UNITS_CMAKE + "set(UNIT_LIBS pv_app pv_tray)\ninclude(cmake/More.cmake)\n",
      "cmake/More.cmake": "target_link_libraries(pv_base PUBLIC ${UNIT_LIBS})\n"}, [LINK_UP, LINK_UP]),
]


def self_test():
    failures = 0
    for files, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            (root / "src").mkdir()
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            got = breaches(root / "src")
            kinds = sorted(kind for kind, _message in got)
            if kinds != sorted(expected):
                failures += 1
                print(f"self-test: {sorted(files)}: expected {sorted(expected)}, found {got}")
    print("self-test:", "failed" if failures else f"{len(SELF_TEST_CASES)} trees as expected")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    default = Path(__file__).resolve().parent.parent.parent / "src"
    if argv[1:2] == ["--graph"]:
        return print_graph(Path(argv[2]) if len(argv) > 2 else default)
    src = Path(argv[1]) if len(argv) > 1 else default
    found = breaches(src)
    for _kind, message in found:
        print(message)
    if found:
        print(f"{len(found)} include(s) or link(s) against the layering (tests/layering/check_layers.py lists the rules)")
        return 1
    print("layering: every include of src/ and every link of its libraries points to an allowed folder")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
