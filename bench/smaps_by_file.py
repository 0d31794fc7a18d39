"""Where a process's memory lies, from /proc/PID/smaps: resident (Rss) and private
(Private_Clean + Private_Dirty) kB summed per mapped file, and the anonymous mappings summed per
kind. Wine maps each DLL it loads as a file (its built-in PE and Unix .so parts) and keeps the
Windows heaps, stacks and the view of the shared system data in anonymous mappings.

  smaps_by_file.py NAME=PID [NAME=PID ...]   one column pair per process, a row per mapping,
                                             largest private difference of the first two first
  smaps_by_file.py --anon PID               the anonymous mappings of one process, one per line
                                             (address range, size, Rss, private), largest first
"""
import collections, os, sys


def mappings(pid):
    """(name, start, end, {field: kB}) for every mapping of the process."""
    out, current = [], None
    with open("/proc/%s/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if "-" in head[0] and not head[0].endswith(":"):
                start, end = (int(v, 16) for v in head[0].split("-"))
                name = head[5] if len(head) > 5 else "[anon]"
                current = (name, start, end, {})
                out.append(current)
            elif head[0].endswith(":") and len(head) >= 2 and head[1].isdigit():
                current[3][head[0][:-1]] = int(head[1])
    return out


def grouped(pid):
    """kB per mapped file (the file's base name) or anonymous kind: [rss, private]."""
    sums = collections.defaultdict(lambda: [0, 0])
    for name, _, _, kb in mappings(pid):
        key = os.path.basename(name) if name.startswith("/") else name
        sums[key][0] += kb.get("Rss", 0)
        sums[key][1] += kb.get("Private_Clean", 0) + kb.get("Private_Dirty", 0)
    return sums


def by_file(procs):
    names = [n for n, _ in procs]
    data = [grouped(p) for _, p in procs]
    keys = set().union(*data)
    diff = (lambda k: data[0][k][1] - data[1][k][1]) if len(data) > 1 else (lambda k: data[0][k][1])
    print("| mapping | " + " | ".join("%s Rss | %s private" % (n, n) for n in names) +
          (" | private difference |" if len(data) > 1 else " |"))
    print("|---" * (1 + 2 * len(data) + (len(data) > 1)) + "|")
    total = [[0, 0] for _ in data]
    for k in sorted(keys, key=lambda k: (-diff(k), k)):
        cells = []
        for i, d in enumerate(data):
            r, p = d[k] if k in d else (0, 0)
            total[i][0] += r
            total[i][1] += p
            cells += ["%d" % r if k in d else "-", "%d" % p if k in d else "-"]
        print("| %s | %s |" % (k, " | ".join(cells)) + (" %+d |" % diff(k) if len(data) > 1 else ""))
    cells = []
    for r, p in total:
        cells += ["%d" % r, "%d" % p]
    print("| **total** | %s |" % " | ".join(cells) +
          (" %+d |" % (total[0][1] - total[1][1]) if len(data) > 1 else ""))


def anon(pid):
    rows = [(s, e, kb) for name, s, e, kb in mappings(pid) if name == "[anon]"]
    rows.sort(key=lambda r: -(r[2].get("Private_Clean", 0) + r[2].get("Private_Dirty", 0)))
    for s, e, kb in rows:
        priv = kb.get("Private_Clean", 0) + kb.get("Private_Dirty", 0)
        if priv or kb.get("Rss", 0):
            print("%012x-%012x %8d kB size %6d Rss %6d private" % (s, e, (e - s) // 1024, kb.get("Rss", 0), priv))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--anon":
        anon(sys.argv[2])
    else:
        by_file([a.split("=", 1) for a in sys.argv[1:]])
