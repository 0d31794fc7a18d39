#!/usr/bin/env python3
"""Checks the Linux packages that tools/package.sh made, without installing anything.

    check_packages.py REPO DEB DEB_ROOT TARBALL TAR_ROOT VERSION ARCH

DEB_ROOT is the .deb unpacked (dpkg -x), TAR_ROOT the .tar.gz unpacked. Every fault found is
printed; status 1 when there is one.
"""
import gzip
import hashlib
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile

ICON_NAME = "pulsivo"
DESKTOP_ENTRY = "usr/share/applications/pulsivo.desktop"
HICOLOR_SIZES = (16, 24, 32, 48, 64, 256)
MODULE_FOLDER = "usr/lib/pulsivo/"
# What the program talks to rather than links against: the session bus it cannot run without.
SESSION_BUS_DEPENDENCY = "default-dbus-session-bus | dbus-session-bus"

faults = []


def fault(text):
    faults.append(text)


def run(*argv, **kwargs):
    return subprocess.run(argv, check=True, capture_output=True, text=True, **kwargs).stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_under(top):
    """Every non-folder entry below top, as paths relative to it."""
    found = set()
    for folder, dirs, files in os.walk(top):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def expected_files(repo, modules):
    """The .deb's files: fixed paths, every icon-set file of data/, and the modules it carries."""
    wanted = {
        "usr/bin/pulsivo": None,
        DESKTOP_ENTRY: None,
        "usr/share/man/man1/pulsivo.1.gz": None,
        "usr/share/doc/pulsivo/copyright": None,
        "usr/share/doc/pulsivo/changelog.gz": None,
        "usr/share/pulsivo/PvoLangs.ini": os.path.join(repo, "data/PvoLangs.ini"),
    }
    for size in HICOLOR_SIZES:
        wanted["usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, ICON_NAME)] = None
    sets = os.path.join(repo, "data/IconSets")
    for rel in files_under(sets):
        wanted["usr/share/pulsivo/IconSets/" + rel] = os.path.join(sets, rel)
    for module in modules:
        wanted[module] = None
    return wanted


def control_fields(deb):
    fields = {}
    key = None
    for line in run("dpkg-deb", "-f", deb).splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        else:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def elf_header(path):
    """(class, machine, type) of an ELF file; None for another file."""
    head = read(path)[:20]
    if head[:4] != b"\x7fELF":
        return None
    return head[4], int.from_bytes(head[18:20], "little"), int.from_bytes(head[16:18], "little")


def needed_libraries(path):
    dynamic = run("readelf", "-d", path)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def library_package(soname):
    """The Debian package that holds the x86-64 library soname on this machine; None if unknown."""
    for line in run("ldconfig", "-p").splitlines():
        m = re.match(r"\s*(\S+) \(([^)]*)\) => (\S+)$", line)
        if not m or m.group(1) != soname or "x86-64" not in m.group(2):
            continue
        for candidate in (m.group(3), os.path.realpath(m.group(3))):
            for form in (candidate, re.sub(r"^/usr/lib/", "/lib/", candidate), re.sub(r"^/lib/", "/usr/lib/", candidate)):
                owner = subprocess.run(["dpkg", "-S", form], capture_output=True, text=True)
                if owner.returncode == 0:
                    return owner.stdout.split(":")[0].strip()
    return None


def depends_alternatives(depends):
    """The Depends field as a list of sets of package names (one set per comma-separated entry)."""
    return [{re.sub(r"\s*\(.*\)", "", alt).strip().split(":")[0] for alt in entry.split("|")}
            for entry in depends.split(",")]


def installed_size(top):
    """KiB as dpkg counts them: each file rounded up, one for every other entry (top included)."""
    total = 1
    for folder, dirs, files in os.walk(top):
        total += len(dirs)
        for name in files:
            path = os.path.join(folder, name)
            total += 1 if os.path.islink(path) else (os.lstat(path).st_size + 1023) // 1024
    return total


def check_control(deb, deb_root, version, arch, modules):
    fields = control_fields(deb)
    for key, value in (("Package", "pulsivo"), ("Version", version), ("Architecture", arch),
                       ("Section", "net"), ("Priority", "optional")):
        if fields.get(key) != value:
            fault("control: %s is %r, not %r" % (key, fields.get(key), value))
    if not re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[^@<>\s]+>", fields.get("Maintainer", "")):
        fault("control: Maintainer is not 'Name <address>': %r" % fields.get("Maintainer"))
    description = fields.get("Description", "").split("\n")
    if len(description) < 3 or not description[0] or len(description[0]) > 80:
        fault("control: Description wants a synopsis (at most 80 characters) and a long text")
    if any(len(line) > 80 for line in description):
        fault("control: a Description line is longer than 80 characters")
    size = installed_size(deb_root)
    if fields.get("Installed-Size") != str(size):
        fault("control: Installed-Size is %s, the content takes %d KiB" % (fields.get("Installed-Size"), size))
    depends = fields.get("Depends", "")
    alternatives = depends_alternatives(depends)
    for elf in ["usr/bin/pulsivo"] + sorted(modules):
        for soname in needed_libraries(os.path.join(deb_root, elf)):
            package = library_package(soname)
            if package is None:
                fault("control: no package of this machine holds %s, which %s needs" % (soname, elf))
            elif not any(package in entry and len(entry) == 1 for entry in alternatives):
                fault("control: Depends lacks %s (for %s of %s): %s" % (package, soname, elf, depends))
    if SESSION_BUS_DEPENDENCY not in depends:
        fault("control: Depends lacks the session bus (%s)" % SESSION_BUS_DEPENDENCY)
    if "network-manager-gnome" not in fields.get("Recommends", ""):
        fault("control: Recommends lacks network-manager-gnome (nm-connection-editor)")
    return fields


def check_deb_entries(deb, wanted):
    """Owners, modes and paths of the data archive's entries."""
    names = set()
    for line in run("dpkg-deb", "-c", deb).splitlines():
        parts = line.split(None, 5)
        mode, owner, path = parts[0], parts[1], parts[5].split(" -> ")[0]
        path = path[2:] if path.startswith("./") else path
        if owner != "root/root":
            fault("deb: %s belongs to %s, not root/root" % (path, owner))
        if mode.startswith("d"):
            if mode != "drwxr-xr-x":
                fault("deb: folder %s has mode %s" % (path, mode))
            continue
        names.add(path)
        want = "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--"
        if mode != want:
            fault("deb: %s has mode %s, not %s" % (path, mode, want))
    for path in sorted(set(wanted) - names):
        fault("deb: missing " + path)
    for path in sorted(names - set(wanted)):
        fault("deb: unexpected " + path)


def check_content(repo, deb_root, wanted, version):
    for path, source in sorted(wanted.items()):
        full = os.path.join(deb_root, path)
        if source and os.path.isfile(full) and read(full) != read(source):
            fault("deb: %s differs from the repository's %s" % (path, os.path.relpath(source, repo)))

    program = os.path.join(deb_root, "usr/bin/pulsivo")
    if os.path.isfile(program):
        if elf_header(program) is None or elf_header(program)[:2] != (2, 62):
            fault("deb: usr/bin/pulsivo is not an x86-64 ELF program")
        elif ".symtab" in run("readelf", "-S", "-W", program):
            fault("deb: usr/bin/pulsivo is not stripped (it keeps .symtab)")
    for path in wanted:
        if path.startswith(MODULE_FOLDER):
            header = elf_header(os.path.join(deb_root, path))
            if header is None or header[2] != 3:
                fault("deb: %s is not a shared object" % path)
            elif ".symtab" in run("readelf", "-S", "-W", os.path.join(deb_root, path)):
                fault("deb: %s is not stripped" % path)

    # Each icon is the icon file's frame of that size, pixel for pixel (ImageMagick decodes both).
    icon = os.path.join(repo, "src/win32app/res/pulsivo.ico")
    frames = run("identify", "-format", "%w %p\n", icon).split()
    frame_of = dict(zip(map(int, frames[0::2]), map(int, frames[1::2])))
    for size in HICOLOR_SIZES:
        png = os.path.join(deb_root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, ICON_NAME))
        if not os.path.isfile(png):
            continue
        if run("identify", "-format", "%m %wx%h", png) != "PNG %dx%d" % (size, size):
            fault("deb: %s is not a %d-pixel PNG" % (png, size))
        elif size not in frame_of:
            fault("deb: the icon file has no %d-pixel frame" % size)
        else:
            differ = subprocess.run(["compare", "-metric", "AE", "%s[%d]" % (icon, frame_of[size]), png, "null:"],
                                    capture_output=True, text=True)
            if differ.returncode != 0:
                fault("deb: %s differs from the icon file's frame (%s pixels)" % (png, differ.stderr.strip()))

    entry_path = os.path.join(deb_root, DESKTOP_ENTRY)
    if os.path.isfile(entry_path):
        check_desktop_entry(deb_root, entry_path)

    copyright_path = os.path.join(deb_root, "usr/share/doc/pulsivo/copyright")
    if os.path.isfile(copyright_path):
        text = read(copyright_path).decode()
        licence = read(os.path.join(repo, "LICENSE")).decode()
        words = lambda t: re.sub(r"\s+", " ", t.replace("\n .\n", "\n\n")).strip()
        body = licence.split("\n", 3)[3]  # after the title and the copyright line
        if not text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"):
            fault("deb: the copyright file is not in Debian's machine-readable format")
        if words(body) not in words(text):
            fault("deb: the copyright file lacks the licence's text")
        holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
        if "Copyright: " + holder not in text:
            fault("deb: the copyright file does not name " + holder)
    changelog = os.path.join(deb_root, "usr/share/doc/pulsivo/changelog.gz")
    if os.path.isfile(changelog):
        first = gzip.decompress(read(changelog)).decode().split("\n", 1)[0]
        if not first.startswith("pulsivo (%s) " % version):
            fault("deb: the changelog's first entry is %r, not version %s" % (first, version))
    manual = os.path.join(deb_root, "usr/share/man/man1/pulsivo.1.gz")
    if os.path.isfile(manual):
        page = gzip.decompress(read(manual)).decode()
        if not page.startswith(".TH PULSIVO 1") or "Pulsivo %s" % version not in page:
            fault("deb: the manual page does not carry version %s" % version)


def check_desktop_entry(deb_root, entry_path):
    validator = shutil.which("desktop-file-validate")
    if validator:
        result = subprocess.run([validator, entry_path], capture_output=True, text=True)
        if result.returncode != 0 or result.stdout.strip():
            fault("deb: desktop-file-validate: " + (result.stdout + result.stderr).strip())
    else:
        fault("deb: desktop-file-validate missing (tools/deps.sh installs desktop-file-utils)")
    keys = dict(line.split("=", 1) for line in read(entry_path).decode().splitlines() if "=" in line)
    if keys.get("Type") != "Application" or not keys.get("Name") or not keys.get("Comment"):
        fault("deb: the desktop entry lacks Type=Application, Name or Comment")
    program = keys.get("Exec", "").split(" ")[0]
    if program != "pulsivo" or not os.path.isfile(os.path.join(deb_root, "usr/bin", program)):
        fault("deb: the desktop entry's Exec=%s is not the packaged usr/bin/pulsivo" % keys.get("Exec"))
    if keys.get("Icon") != ICON_NAME:
        fault("deb: the desktop entry's Icon=%s is not the packaged icon %s" % (keys.get("Icon"), ICON_NAME))
    categories = keys.get("Categories", "").split(";")
    if "Network" not in categories or "Monitor" not in categories:
        fault("deb: the desktop entry's Categories lack Network and Monitor: " + keys.get("Categories", ""))


def check_md5sums(deb, deb_root):
    control = os.path.join(deb_root, "..", "control")
    shutil.rmtree(control, ignore_errors=True)
    run("dpkg-deb", "-e", deb, control)
    listed = {}
    for line in read(os.path.join(control, "md5sums")).decode().splitlines():
        digest, path = line.split(None, 1)
        listed[path] = digest
    actual = {path: hashlib.md5(read(os.path.join(deb_root, path))).hexdigest()
              for path in files_under(deb_root) if not os.path.islink(os.path.join(deb_root, path))}
    if listed != actual:
        wrong = sorted(set(listed.items()) ^ set(actual.items()))
        fault("deb: md5sums does not match the content: %s" % wrong[:5])


def check_tarball(tarball, deb_root, tar_root, version):
    top = os.path.basename(tarball)[:-len(".tar.gz")]  # pulsivo-<version>-linux-<machine>
    if not top.startswith("pulsivo-%s-linux-" % version):
        fault("tar: %s is not named after version %s" % (tarball, version))
    with tarfile.open(tarball) as archive:
        for member in archive.getmembers():
            if member.name != top and not member.name.startswith(top + "/"):
                fault("tar: %s lies outside %s/" % (member.name, top))
            if member.uid != 0 or member.gid != 0:
                fault("tar: %s is not root's" % member.name)
            if member.isfile() and member.name.startswith(top + "/bin/") and not member.mode & stat.S_IXUSR:
                fault("tar: %s is not executable" % member.name)
    deb_tree = os.path.join(deb_root, "usr")
    unpacked = os.path.join(tar_root, top)
    files = files_under(unpacked)
    wanted = files_under(deb_tree) | {"INSTALL"}
    for path in sorted(wanted - files):
        fault("tar: missing " + path)
    for path in sorted(files - wanted):
        fault("tar: unexpected " + path)
    for path in sorted((files & wanted) - {"INSTALL"}):
        if read(os.path.join(unpacked, path)) != read(os.path.join(deb_tree, path)):
            fault("tar: %s differs from the .deb's" % path)
    if "INSTALL" in files and version not in read(os.path.join(unpacked, "INSTALL")).decode():
        fault("tar: INSTALL does not name version " + version)


def main(argv):
    repo, deb, deb_root, tarball, tar_root, version, arch = argv[1:8]
    modules = sorted(p for p in files_under(deb_root) if p.startswith(MODULE_FOLDER))
    wanted = expected_files(repo, modules)
    check_control(deb, deb_root, version, arch, modules)
    check_deb_entries(deb, wanted)
    check_content(repo, deb_root, wanted, version)
    check_md5sums(deb, deb_root)
    check_tarball(tarball, deb_root, tar_root, version)
    if faults:
        print("\n".join("  " + f for f in faults), file=sys.stderr)
        return 1
    print("  %d files%s, control fields, content, icons, desktop entry, md5sums and the .tar.gz as expected"
          % (len(wanted), " (modules: %s)" % ", ".join(modules) if modules else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
