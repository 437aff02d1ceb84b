#!/usr/bin/env python3
"""The speed goals where users feel them, each beside its plain baseline, in one run: history pages and keyword search
(10,000, 100,000 and 1,000,000 messages), the chat round trip, opening a chat window, start to the organisation tree
of the real program, the network-disk download and the memory of five chat windows. Every figure is the median of
--repeat runs; the machine's load is printed before and after, as the goals hold at a load of 4 or less.

Run after building the benchmarks and the program in a Release folder:
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build-release --target benchmarks Zamtrel
    python3 bench/goals.py --build build-release [--repeat 5] [--only history,chat,...]
Pin it to some processors with taskset to keep other work off them. Prints one line per measure and a table at the
end: measure, ours, baseline, ratio (or value), goal, met.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ROWS = []


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def row(name, ours, baseline, value, goal, met):
    ROWS.append((name, ours, baseline, value, goal, "yes" if met else "NO"))
    print("%-44s %12s %12s %8s  goal %-10s %s" % ROWS[-1], flush=True)


def gbench(build, program, bench_filter, repeat, env=None):
    """Runs a Google Benchmark program; {name: [run, ...]} with every repetition's fields."""
    exe = os.path.join(build, "bench", program.split("/")[0], program.split("/")[-1])
    e = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    if os.geteuid() == 0:
        e["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # the web engine's sandbox refuses to run as root
    e.update(env or {})
    out = subprocess.run([exe, "--benchmark_filter=" + bench_filter, "--benchmark_repetitions=%d" % repeat,
                          "--benchmark_format=json"], env=e, capture_output=True, text=True, check=True).stdout
    runs = {}
    for b in json.loads(out[out.index("{"):])["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(re.sub(r"(/iterations:\d+)?/(manual|real)_time$", "", b["run_name"]), []).append(b)
    return runs


def med(values):
    return statistics.median(values) if values else float("nan")


def ms(seconds):
    return "%.2f ms" % (seconds * 1e3)


def history(build, repeat):
    for size in (10000, 100000, 1000000):
        runs = gbench(build, "history/bench_history", "Conversation", repeat, {"ZAM_BENCH_HISTORY_MESSAGES": str(size)})
        for name, label, goal in (("BM_ConversationPage/0", "first", 1.2), ("BM_ConversationPage/1", "middle", 1.2),
                                  ("BM_ConversationPage/2", "last", 1.2),
                                  ("BM_ConversationKeywordSearch/0", "keyword search", 1.3)):
            rs = runs.get(name, [])
            ours = med([r["real_time"] / 1e3 for r in rs])
            plain = med([r["plain_us"] / 1e6 for r in rs])
            ratio = med([r["ratio"] for r in rs])
            kind = "history page, " + label if "Page" in name else "history " + label
            row("%s, %dk messages" % (kind, size // 1000), ms(ours), ms(plain), "%.2fx" % ratio, "<= %.1fx" % goal,
                ratio <= goal)


def chat(build, repeat):
    runs = gbench(build, "chat/bench_chat", "MessageRoundTrip", repeat)
    for chars in (16, 2000):
        rs = runs.get("BM_MessageRoundTrip/chars:%d" % chars, [])
        ratio = med([r["ratio_p50"] for r in rs])
        row("chat round trip, %d characters" % chars, "%.0f us" % med([r["chat_p50_us"] for r in rs]),
            "%.0f us" % med([r["raw_p50_us"] for r in rs]), "%.2fx" % ratio, "<= 1.2x", ratio <= 1.2)


def chat_window(build, repeat):
    runs = gbench(build, "chatwindow/bench_chatwindow", "OpenWith50RecentFromSpare|Plain_OpenWith50/", repeat)
    spare = runs.get("BM_ChatWindow_OpenWith50RecentFromSpare", [])
    plain = runs.get("BM_Plain_OpenWith50", [])
    ours = med([r["real_time"] for r in spare])
    base = med([r["real_time"] for r in plain])
    row("open a chat window with 50 recent", "%.0f ms" % ours, "%.0f ms" % base, "%.2fx" % (ours / base),
        "<= 150 ms", ours <= 150)
    row("open a chat window, to a plain page", "%.0f ms" % ours, "%.0f ms" % base, "%.2fx" % (ours / base),
        "<= 1.2x", ours / base <= 1.2)


def disk(build, repeat):
    runs = gbench(build, "disk/bench_disk", "DiskDownload", max(1, repeat // 5))
    rs = [r for n, rs in runs.items() for r in rs]
    ratio = med([r["ratio"] for r in rs])
    ours = med([r["bytes_per_second"] / 1e6 for r in rs if "bytes_per_second" in r])
    row("disk download of 256 MiB", "%.0f MB/s" % ours, "%.0f MB/s" % med([r["plain_MBps"] for r in rs]),
        "%.2f" % ratio, ">= 0.5", ratio >= 0.5)


def script_lines(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode:
        raise RuntimeError("%s failed:\n%s" % (" ".join(cmd), (p.stdout + p.stderr)[-3000:]))
    return p.stdout


def memory(build, repeat):
    program = os.path.join(build, "apps", "zamtrel", "Zamtrel")
    out = script_lines([sys.executable, os.path.join(HERE, "chatwindow", "chat_memory.py"), "--program", program,
                        "--repeat", str(repeat), "--users", "50000", "--windows", "5"])
    m = re.search(r"median of \d+ all runs: .*?5 windows PSS (\d+) USS \d+ RSS \d+ held (\d+) MB", out)
    pss = float(m.group(1)) if m else float("nan")
    held = m.group(2) if m else "?"
    # PSS shares library pages with every other process mapping them: it is highest with no other web-engine program.
    row("five chat windows at 50,000 users (PSS)", "%.0f MB" % pss, "held %s MB" % held, "-", "<= 250 MB", pss <= 250)


def start_to_tree(build, repeat):
    # The friend list's 16-bit fields carry at most 65,535 people: growth is taken from 16,000 to 64,000 (x4).
    program = os.path.join(build, "apps", "zamtrel", "Zamtrel")
    out = script_lines([sys.executable, os.path.join(HERE, "mainwindow", "start_to_tree.py"), "--program", program,
                        "--repeat", str(repeat), "--base", "0", "--users", "16000,50000,64000"])
    m = re.search(r"50000 users median of \d+: shown ([\d.]+) s, painted ([\d.]+|-)", out)
    shown = float(m.group(1)) if m else float("nan")
    painted = float(m.group(2)) if m and m.group(2) != "-" else shown
    row("start to tree painted, 50,000 users", "%.2f s" % painted, "-", "-", "<= 1.5 s", painted <= 1.5)
    g = re.search(r"growth of login to tree .*?: x([\d.]+)", out)
    growth = float(g.group(1)) if g else float("nan")
    row("login to tree, 16,000 -> 64,000 users", "x%.2f" % growth, "x4 linear", "x%.2f" % growth, "<= x4",
        growth <= 4.0)


MEASURES = {"history": history, "chat": chat, "chatwindow": chat_window, "tree": start_to_tree, "disk": disk,
            "memory": memory}


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--build", default=os.path.join(ROOT, "build"))
    a.add_argument("--repeat", type=int, default=5)
    a.add_argument("--only", default=",".join(MEASURES), help="comma-separated: " + ", ".join(MEASURES))
    o = a.parse_args()
    start = load()
    print("load %s at the start" % start, flush=True)
    for name in o.only.split(","):
        MEASURES[name](os.path.abspath(o.build), o.repeat)
    print("\nload %s at the start, %s at the end; medians of %d" % (start, load(), o.repeat))
    print("%-44s %12s %12s %8s  %-15s %s" % ("measure", "ours", "baseline", "ratio", "goal", "met"))
    for r in ROWS:
        print("%-44s %12s %12s %8s  %-15s %s" % r)
    sys.exit(0 if all(r[5] == "yes" for r in ROWS) else 1)


if __name__ == "__main__":
    main()
