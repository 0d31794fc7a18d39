"""The clock and the session watcher of a warm Wine session (bench/wine_session.sh), with the X
client library through ctypes and /proc only. Needs DISPLAY and WINEPREFIX.

  start CMD...   starts CMD and prints the ms until Wine's tray window is mapped, and CMD's pid
  baseline       the CPU time (ms) that the idle session (the wine server and every Windows process
                 of the prefix) uses in 2 s: the least of several windows
  settle B       waits until, for a second, explorer runs, Wine's tray shows no icon and the session
                 used at most B + 30 ms of CPU in the last 2 s; prints the seconds waited and whether
                 it settled
  watch LOG DIR  until ended: every 0.25 s, whether Wine's tray window is there and mapped, its size,
                 and how many icons it shows: Wine lays them out in one row, each in a square of the
                 window's height (the row is at least 8 squares long); a square of one colour holds
                 none. One line to LOG for each change (with the tray's X window, which is new when
                 Wine made its tray anew), and a screenshot of the screen into DIR when the tray
                 shows no icon
"""
import ctypes, os, select, subprocess, sys, time
x = ctypes.CDLL("libX11.so.6")
vp, ul = ctypes.c_void_p, ctypes.c_ulong
x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = vp, [ctypes.c_char_p]
x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = ul, [vp]
x.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
x.XFetchName.argtypes = [vp, ul, ctypes.POINTER(ctypes.c_char_p)]
x.XFree.argtypes = [vp]
x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ul)),
                         ctypes.POINTER(ctypes.c_uint)]
x.XGetWindowAttributes.argtypes = [vp, ul, vp]
for f in (x.XPending, x.XConnectionNumber):
    f.argtypes = [vp]
x.XNextEvent.argtypes = [vp, vp]
x.XSync.argtypes = [vp, ctypes.c_int]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, vp, vp)
ignore_errors = ERROR_HANDLER(lambda d, e: 0)  # a window may be gone before its name is read
x.XSetErrorHandler(ignore_errors)
x.XGetImage.restype = vp
x.XGetImage.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ul, ctypes.c_int]
TRAY, MAP_NOTIFY, SUBSTRUCTURE_NOTIFY, IS_VIEWABLE = b"Wine System Tray", 19, 1 << 19, 2
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)

def name_of(w):
    name = ctypes.c_char_p()
    if not x.XFetchName(d, w, ctypes.byref(name)) or not name.value:
        return b""
    value = name.value
    x.XFree(name)
    return value

def tray_windows():
    """The tray windows (Wine keeps the X window of its tray only while icons are shown), each with
    whether it is viewable (map_state: int at byte 92 of XWindowAttributes) and its width and height
    (ints at bytes 8 and 12)."""
    r, p, kids, n = ul(), ul(), ctypes.POINTER(ul)(), ctypes.c_uint()
    if not x.XQueryTree(d, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n)):
        return []
    found = []
    attrs = ctypes.create_string_buffer(256)
    for i in range(n.value):
        if name_of(kids[i]) == TRAY and x.XGetWindowAttributes(d, kids[i], attrs):
            raw = attrs.raw
            found.append((kids[i], int.from_bytes(raw[92:96], "little") == IS_VIEWABLE,
                          int.from_bytes(raw[8:12], "little"), int.from_bytes(raw[12:16], "little")))
    if n.value:
        x.XFree(kids)
    return found

def tray_state():
    """None: no tray window; else whether one is viewable."""
    found = tray_windows()
    return any(shown for _, shown, _, _ in found) if found else None

def session():
    """CPU clock ticks used so far by the wine server and the Windows processes of this prefix, and
    whether explorer (the desktop, with the tray) is among them."""
    tag, ticks, explorer = b"WINEPREFIX=" + os.environ["WINEPREFIX"].encode() + b"\0", 0, False
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if not os.path.basename(os.readlink("/proc/%s/exe" % pid)).startswith("wine"):
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if tag not in f.read() + b"\0":
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                explorer = explorer or b"explorer.exe" in f.read()
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return ticks, explorer

HZ, WINDOW = os.sysconf("SC_CLK_TCK"), 2.0

def cpu_over_window():
    """ms of CPU the session used in the last WINDOW seconds (sampled every 0.25 s), and explorer."""
    history = []
    while True:
        ticks, explorer = session()
        now = time.monotonic()
        history.append((now, ticks))
        old = [h for h in history if h[0] <= now - WINDOW]
        if old:
            history = history[len(old) - 1:]  # the newest sample at least WINDOW old, and later ones
            yield (ticks - old[-1][1]) * 1000 / HZ * WINDOW / (now - old[-1][0]), explorer
        time.sleep(0.25)


def drawn_icons(window, width, height):
    """How many squares of the window's height, side by side, show more than one colour (XGetImage,
    ZPixmap at 32 bits per pixel: data at byte 16, bytes_per_line at 44, bits_per_pixel at 48 of
    XImage); None when the picture cannot be read."""
    image = x.XGetImage(d, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    head = ctypes.string_at(image, 52)
    data = int.from_bytes(head[16:24], "little")
    stride, bpp = int.from_bytes(head[44:48], "little"), int.from_bytes(head[48:52], "little")
    count = None
    if bpp == 32 and height > 0:
        raw = ctypes.string_at(data, stride * height)
        count = 0
        for left in range(0, width - height + 1, height):
            seen = set()
            for row in range(height):
                base = row * stride + left * 4
                seen.update(raw[i:i + 3] for i in range(base, base + height * 4, 4))
            count += len(seen) > 1
    x.XFree(data)
    x.XFree(image)
    return count

def watch(log_path, shots):
    t0, last, n = time.monotonic(), None, 0
    with open(log_path, "a", buffering=1) as log:
        log.write("# started at %.3f (Unix time); seconds state width height icons window\n" % time.time())
        while True:
            found = tray_windows()
            shown = [w for w in found if w[1]]
            if not found:
                state = ("none", 0, 0, 0, 0)
            elif not shown:
                state = ("unmapped", 0, 0, 0, found[0][0])
            else:
                w, _, width, height = shown[0]
                icons = drawn_icons(w, width, height)
                state = ("shown", width, height, -1 if icons is None else icons, w)
            if state != last:
                log.write("%.2f %s %d %d %d 0x%x\n" % ((time.monotonic() - t0,) + state))
                if state[0] != "shown" or state[3] == 0:
                    n += 1
                    subprocess.run(["import", "-window", "root", os.path.join(shots, "tray-%.0f-%d.png" % (time.monotonic() - t0, n))],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                last = state
            time.sleep(0.25)

if sys.argv[1] == "start":
    x.XSelectInput(d, root, SUBSTRUCTURE_NOTIFY)
    x.XSync(d, 0)
    ev = (ctypes.c_long * 24)()
    fd = x.XConnectionNumber(d)
    t0 = time.monotonic()
    proc = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while time.monotonic() - t0 < 30:
        while x.XPending(d):
            x.XNextEvent(d, ev)
            if ev[0] & 0xFFFFFFFF == MAP_NOTIFY:  # XMapEvent: type, serial, send_event, display, event, window
                t1 = time.monotonic()
                if name_of(ev[5]) == TRAY:
                    print("%d %d" % (round((t1 - t0) * 1000), proc.pid))
                    sys.exit(0)
        select.select([fd], [], [], 0.2)
    print("timeout %d" % proc.pid)
elif sys.argv[1] == "baseline":
    # The session's own steady use (one of Wine's winedevice processes keeps using some CPU): the
    # least of 20 windows, 0.25 s apart.
    windows = cpu_over_window()
    print("%.0f" % min(next(windows)[0] for _ in range(20)))
elif sys.argv[1] == "settle":
    limit, t0, quiet = float(sys.argv[2]) + 30, time.monotonic(), 0
    for used, explorer in cpu_over_window():
        quiet = quiet + 1 if used <= limit and explorer and not tray_state() else 0
        if quiet == 4:  # for a second
            print("%.1f settled %.0f" % (time.monotonic() - t0, used))
            sys.exit(0)
        if time.monotonic() - t0 > 60:
            print("%.1f unsettled %.0f explorer=%s tray=%s" % (time.monotonic() - t0, used, explorer, tray_state()))
            sys.exit(1)
elif sys.argv[1] == "watch":
    watch(sys.argv[2], sys.argv[3])
