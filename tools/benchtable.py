#!/usr/bin/env python3
"""Prints the door's benchmark figures as a table: figure | measured | target | met.

Reads the JSON that qrix_bench writes with --benchmark_format=json:
    tools/benchtable.py build-bench/bench.json
A figure whose benchmark did not run (or failed) shows as missing, not met.
"""

import json
import sys


def load(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    # Anything the door printed before the JSON document is passed over.
    start = text.find("{")
    return json.loads(text[start:]) if start >= 0 else {"benchmarks": []}


def find(benchmarks, name, arg=None):
    """The run of benchmark `name` (with argument `arg`), or None."""
    for b in benchmarks:
        if b.get("run_type", "iteration") != "iteration":
            continue
        parts = b.get("name", "").split("/")
        if parts[0] != name:
            continue
        want = str(arg).split("/") if arg is not None else []
        if arg is not None and parts[1:1 + len(want)] != want:
            continue
        return b
    return None


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    benchmarks = load(argv[1]).get("benchmarks", [])
    rows = []

    def figure(title, name, counter, target, limit=None, arg=None, scale=1.0, fmt="{:.2f}",
               unit="", below=True, strict=False):
        b = find(benchmarks, name, arg)
        if b is None:
            rows.append((title, "not run", target, "-"))
            return
        if b.get("error_occurred"):
            rows.append((title, "error: " + str(b.get("error_message", "")), target, "no"))
            return
        if counter not in b:
            rows.append((title, "no figure", target, "-"))
            return
        v = float(b[counter]) * scale
        shown = fmt.format(v) + unit
        if limit is None:
            met = "-"
        elif below:
            met = "yes" if (v < limit if strict else v <= limit) else "no"
        else:
            met = "yes" if v >= limit else "no"
        rows.append((title, shown, target, met))

    figure("file database, 65,535 records: time against a plain read", "BM_ReadFdb_65535",
           "ratio", "within 2x", 2.0, fmt="{:.2f}", unit="x")
    figure("start-up to the file list, binary on a pty (500 files, 100 tags)",
           "BM_DoorStartupBinary", "startup_ms", "under 50 ms", 50.0, unit=" ms", strict=True)
    figure("  the slowest of those start-ups", "BM_DoorStartupBinary", "startup_worst_ms",
           "under 50 ms", 50.0, unit=" ms", strict=True)
    # The self-check's cost, side by side in one run: the shipped door and
    # the same build without the check, started in turns.
    b = find(benchmarks, "BM_DoorStartupSelfCheck")
    title = "start-up with the self-check against without (500 files, 100 tags)"
    if b is None:
        rows.append((title, "not run", "at most 1.3x", "-"))
    elif b.get("error_occurred"):
        rows.append((title, "error: " + str(b.get("error_message", "")), "at most 1.3x", "no"))
    else:
        r = float(b["ratio"])
        rows.append((title, "%.2f ms / %.2f ms = %.2fx" % (float(b["with_check_ms"]),
                                                        float(b["without_check_ms"]), r),
                     "at most 1.3x", "yes" if r <= 1.3 else "no"))
    figure("start-up to the first wait for a key, main flow in-process",
           "BM_DoorStartupInProcess", "startup_ms", "under 50 ms", 50.0, unit=" ms", strict=True)
    for arg, mode in ((0, "ANSI"), (1, "AVATAR")):
        figure("full redraw, " + mode + ": bytes", "BM_DoorKeyCost", "redraw_bytes", "-",
               arg=arg, fmt="{:.0f}")
        figure("full redraw, " + mode + ": write calls", "BM_DoorKeyCost", "redraw_writes",
               "at most 4", 4, arg=arg, fmt="{:.1f}")
        figure("bar move, " + mode + ": bytes", "BM_DoorKeyCost", "bar_move_bytes", "-",
               arg=arg, fmt="{:.0f}")
        figure("bar move, " + mode + ": write calls", "BM_DoorKeyCost", "bar_move_writes",
               "at most 4", 4, arg=arg, fmt="{:.1f}")
        figure("  most write calls of any key, " + mode, "BM_DoorKeyCost", "worst_writes",
               "at most 4", 4, arg=arg, fmt="{:.0f}")
    # The browser's bytes per key (100 files, 12-character names, no
    # description): what its drawing steps send, as pinned by its tests.
    for bench, what, expect in (("BM_BarMove", "bar move", (1013, 90)),
                                ("BM_Page", "page", (2176, 826)),
                                ("BM_TagToggle", "tag toggle", (1059, 117)),
                                ("BM_FullRedraw", "full redraw (Home)", (1672, 503))):
        for arg, mode, want in ((0, "ANSI", expect[0]), (2, "AVATAR", expect[1])):
            figure("browser, " + what + ", " + mode + ": bytes", bench, "bytes_per_action",
                   "= %d" % want, want, arg=arg, fmt="{:.0f}")
            r = rows[-1]
            if r[1] not in ("not run", "no figure") and not r[1].startswith("error"):
                rows[-1] = (r[0], r[1], r[2], "yes" if float(r[1]) == want else "no")
    figure("processor while waiting 10 s for a key, binary on a pty", "BM_DoorWaitAndMemory",
           "wait_cpu_pct", "under 1%", 1.0, fmt="{:.3f}", unit="%", strict=True)
    figure("processor while waiting 2 s, line driver on a socket", "BM_IdleWait", "cpu_pct",
           "under 1%", 1.0, arg=0, fmt="{:.3f}", unit="%", strict=True)
    figure("processor while waiting 2 s, line driver on a pty", "BM_IdleWait", "cpu_pct",
           "under 1%", 1.0, arg=1, fmt="{:.3f}", unit="%", strict=True)
    # Wake-ups of the real door at the file list with nothing due, each line
    # kind with the operator's terminal attached, over 10 s.
    for label, what in (("pty", "a pty"), ("socket", "a socket"), ("stdio", "standard I/O")):
        figure("wake-ups per second waiting for a key, binary on " + what, "BM_WaitWakeups",
               label + "_wakeups_per_s", "0", 0.0, fmt="{:.1f}")
    figure("wake-ups per second waiting for a key, binary in local mode", "BM_WaitWakeups",
           "local_wakeups_per_s", "at most 1", 1.0, fmt="{:.1f}")
    figure("wake-ups per second waiting, binary on a pty, operator's terminal closed",
           "BM_WaitWakeups", "closed_operator_wakeups_per_s", "0", 0.0, fmt="{:.1f}")
    figure("  processor time meanwhile", "BM_WaitWakeups", "closed_operator_cpu_pct", "under 1%",
           1.0, fmt="{:.2f}", unit="%", strict=True)
    figure("wake-ups per second at the start screen's pause, binary on a pty", "BM_WaitWakeups",
           "pause_wakeups_per_s", "0", 0.0, fmt="{:.1f}")
    figure("peak resident memory, whole run with the operator's terminal",
           "BM_DoorWaitAndMemory", "maxrss_kib", "under 8 MiB", 8.0, scale=1 / 1024.0,
           unit=" MiB", strict=True)
    figure("peak resident memory, start-up runs without it", "BM_DoorStartupBinary",
           "maxrss_kib", "under 8 MiB", 8.0, scale=1 / 1024.0, unit=" MiB", strict=True)

    # Exact and lean output on the same visit (120 files, DIZ descriptions).
    for arg, mode, limit in ((0, "ANSI", 40.0), (2, "AVATAR", 90.0)):
        figure("lean visit, " + mode + ": bytes against exact", "BM_LeanVisit", "lean_pct",
               "at most %d%%" % limit, limit, arg=arg, fmt="{:.1f}", unit="%")
        figure("ten Downs typed ahead, lean " + mode + ": against one lean bar move",
               "BM_LeanTypeAhead", "per_one_move", "at most 3x", 3.0, arg=arg, fmt="{:.2f}",
               unit="x")
        figure("  the same at 2400 bps, lean " + mode, "BM_LeanTypeAhead", "lean_s_2400", "-",
               arg=arg, fmt="{:.2f}", unit=" s")
        figure("  the same at 2400 bps, exact " + mode, "BM_LeanTypeAhead", "exact_s_2400", "-",
               arg=arg, fmt="{:.2f}", unit=" s")

    # Listing a 1,000-entry archive (V in the full key set).
    for arg, kind in ((0, "ZIP"), (1, "tar.gz")):
        figure("archive listing, 1,000 entries, " + kind + ": median", "BM_ListArchive1000",
               "list_ms", "under 100 ms", 100.0, arg=arg, unit=" ms", strict=True)
        figure("  the slowest of those listings", "BM_ListArchive1000", "list_worst_ms",
               "under 100 ms", 100.0, arg=arg, unit=" ms", strict=True)
        figure("  the first, loading the archive library", "BM_ListArchive1000", "first_ms",
               "under 100 ms", 100.0, arg=arg, unit=" ms", strict=True)

    # Search as the caller types (QRIX_KEYS=full), 65,535 files of 400-byte
    # descriptions.
    figure("search keystroke, 65,535 files: key to last byte, median", "BM_SearchKeystroke65535",
           "key_ms", "at most 20 ms", 20.0, unit=" ms")
    figure("  the slowest search keystroke", "BM_SearchKeystroke65535", "key_worst_ms",
           "at most 20 ms", 20.0, unit=" ms")
    figure("  the first / (reads the area, maps its descriptions)", "BM_SearchKeystroke65535",
           "first_slash_ms", "-", unit=" ms")
    for arg, mode in ((0, "ANSI exact"), (1, "ANSI lean"), (2, "AVATAR exact"),
                      (3, "AVATAR lean")):
        figure("narrowing keystroke, " + mode + ": bytes", "BM_SearchBytes", "narrow_bytes", "-",
               arg=arg, fmt="{:.0f}")
        figure("  beside a full redraw, " + mode + ": bytes", "BM_SearchBytes", "redraw_bytes",
               "-", arg=arg, fmt="{:.0f}")
    figure("RssAnon of a visit searching 65,535 files", "BM_SearchMemory", "rss_anon_kib",
           "under 8 MiB", 8.0, scale=1 / 1024.0, unit=" MiB", strict=True)
    figure("  RssAnon before the first search", "BM_SearchMemory", "rss_anon_before_kib", "-",
           scale=1 / 1024.0, unit=" MiB")
    figure("  VmHWM of that door before its first search", "BM_SearchMemory", "hwm_before_kib",
           "-", scale=1 / 1024.0, unit=" MiB")
    figure("  RssFile (the mapped description file among it)", "BM_SearchMemory",
           "rss_file_kib", "-", scale=1 / 1024.0, unit=" MiB")
    # Lean bytes against a lower bound from the changed cells (see
    # bench/bench_lean.cpp, LowerBound), over the visit's frames after the
    # first drawing and over one untag in the tag list.
    for arg, mode in ((0, "ANSI"), (2, "AVATAR")):
        figure("lean visit, " + mode + ": bytes against the changed cells' bound", "BM_LeanBound",
               "per_bound", "at most 1.04x", 1.04, arg=arg, fmt="{:.3f}", unit="x")
        figure("  lean bytes / bound, " + mode, "BM_LeanBound", "lean_bytes", "-", arg=arg,
               fmt="{:.0f}")
        figure("  bound bytes, " + mode, "BM_LeanBound", "bound_bytes", "-", arg=arg, fmt="{:.0f}")
        figure("untag in the tag list, lean " + mode + ": against the bound", "BM_LeanUntag",
               "per_bound", "at most 1.3x", 1.3, arg=arg, fmt="{:.2f}", unit="x")
        figure("  untag lean bytes, " + mode, "BM_LeanUntag", "lean_bytes", "-", arg=arg,
               fmt="{:.0f}")
        figure("  untag bound bytes, " + mode, "BM_LeanUntag", "bound_bytes", "-", arg=arg,
               fmt="{:.0f}")

    # Lean output paced by the line: ten Downs at 4 keys a second against
    # ten typed ahead, on a line taking 240 bytes a second (2400 bps), and
    # on a fast line (38400 bps) the time from key to last byte.
    for mode, arg in (("ANSI", "0/2400"), ("AVATAR", "2/2400")):
        figure("ten Downs at 4 keys/s, lean " + mode + " at 240 bytes/s: bytes against typed ahead",
               "BM_LeanPaced", "bytes_ratio", "at most 1.5x", 1.5, arg=arg, fmt="{:.2f}",
               unit="x")
        figure("  the same: time from the last key to the last byte against typed ahead",
               "BM_LeanPaced", "time_ratio", "at most 1.5x", 1.5, arg=arg, fmt="{:.2f}",
               unit="x")
        figure("  the same from the first key", "BM_LeanPaced", "first_key_time_ratio", "-",
               arg=arg, fmt="{:.2f}", unit="x")
        figure("  bytes at 4 keys/s / typed ahead", "BM_LeanPaced", "typed_bytes", "-", arg=arg,
               fmt="{:.0f}")
        figure("  typed-ahead bytes", "BM_LeanPaced", "ahead_bytes", "-", arg=arg, fmt="{:.0f}")
        figure("  seconds at 4 keys/s (first key to last byte)", "BM_LeanPaced", "typed_s", "-",
               arg=arg, fmt="{:.2f}", unit=" s")
        figure("  seconds at 4 keys/s (last key to last byte)", "BM_LeanPaced",
               "typed_after_last_key_s", "-", arg=arg, fmt="{:.2f}", unit=" s")
        figure("  seconds typed ahead", "BM_LeanPaced", "ahead_s", "-", arg=arg, fmt="{:.2f}",
               unit=" s")
    for mode, arg in (("ANSI", "0/38400"), ("AVATAR", "2/38400")):
        figure("fast line (38400 bps), lean " + mode + ": one Down, key to last byte",
               "BM_LeanPaced", "one_key_to_last_byte_ms", "-", arg=arg, fmt="{:.0f}", unit=" ms")
        figure("  ten Downs at 4 keys/s: last key to last byte", "BM_LeanPaced",
               "last_key_to_last_byte_ms", "-", arg=arg, fmt="{:.0f}", unit=" ms")

    head = ("figure", "measured", "target", "met")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(4)]

    def line(r):
        return " | ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip()

    print(line(head))
    print("-|-".join("-" * w for w in widths))
    for r in rows:
        print(line(r))

    # The side-by-side table: bytes to the caller per action, exact and lean.
    side = []
    for bench, what in (("BM_LeanBarMove", "bar move"), ("BM_LeanPage", "page"),
                        ("BM_LeanTagToggle", "tag toggle"), ("BM_LeanRedraw", "redraw (Home)"),
                        ("BM_LeanRedrawEnd", "redraw (End)"),
                        ("BM_LeanTypeAhead", "ten Downs typed ahead"),
                        ("BM_LeanVisit", "the whole visit")):
        for arg, mode in ((0, "ANSI"), (2, "AVATAR")):
            b = find(benchmarks, bench, arg)
            if b is None or "exact_bytes" not in b:
                side.append((what, mode, "not run", "", ""))
                continue
            e, l = float(b["exact_bytes"]), float(b["lean_bytes"])
            side.append((what, mode, "%.0f" % e, "%.0f" % l,
                         "%.0f%%" % (100.0 * l / e) if e else "-"))
    if side:
        head2 = ("action (120 files, DIZ descriptions)", "mode", "exact bytes", "lean bytes",
                 "lean/exact")
        w2 = [max(len(r[i]) for r in side + [head2]) for i in range(5)]
        print()
        print(" | ".join(c.ljust(w) for c, w in zip(head2, w2)).rstrip())
        print("-|-".join("-" * w for w in w2))
        for r in side:
            print(" | ".join(c.ljust(w) for c, w in zip(r, w2)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
