#!/usr/bin/env python3
"""Start to organisation tree of the whole program: the real program (a Release build) on a private Xvfb logs in
automatically to the demo server serving an organisation of N people in 2,000 branches, and the time is taken from
the program's launch to its "organisation shown" log line (the tree is built) and to the tree's first paint after
it ("organisation painted", a debug line of the contact pages). The demo server is up with its organisation before
the clock starts; its sending of the lists during the login counts. Runs the sizes in turn, --repeat times each,
and prints every run, the medians (also of the time from the login's "work area shown" to the tree: the
organisation's load and build without the program's start), the growth ratios of the largest size to the smallest
beside the linear ratio, and the machine's load.

In enterprise mode the organisation comes as the friend list (frame 5), whose total, first index and count are
16-bit: it carries at most 65,535 people, so the growth is measured from 16,000 to 64,000 (x4) and the goal size is
50,000; larger sizes are refused. --base (300 people) gives the start's fixed part, and the growth is printed both
for the whole time and for the time beyond that start.

Run: python3 bench/mainwindow/start_to_tree.py [--program build/apps/zamtrel/Zamtrel] [--users 16000,50000,64000]
     [--repeat 5] [--cpus 2,3] [--stages]
--program given twice (a build of before and one of after a change) runs the two in turn, size by size, so both see
the same load. --cpus pins the program and the demo server; --stages prints the program's own stage lines of each
run (logged in, work area shown, friend list first frame and complete, tree built) with their times since the
launch.
"""

import argparse
import os
import re
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))

import real_program  # noqa: E402

SHOWN = b"organisation shown"
LOGGED_IN = b"work area shown"
PAINTED = b"organisation painted"
STAGES = re.compile(rb"zamtrel\.[a-z.]+: (.*)")


def one_run(o, program, users):
    # Debug lines of the contact pages (the paint) and the client's stages; info lines of the rest.
    rules = "zamtrel.*.info=true\nzamtrel.contacts.debug=true\nzamtrel.client.debug=true"
    with real_program.RealProgramRun(users=users, branches=o.branches, program=program, cpus=o.cpus,
                                     logging_rules=rules,
                                     message_pattern="%{category}: %{message}") as run:
        load = real_program.machine_load()
        run.launch()
        shown, line = run.wait_line(SHOWN, o.timeout)
        logged_in, _ = run.wait_line(LOGGED_IN, 1)
        painted = None
        hit = run.log.wait(PAINTED, 30)
        if hit is not None:
            painted = hit[0] - run.launched
        placed = re.search(rb"organisation shown: (\d+) users", line)
        stages = []
        if o.stages:
            for at, text in list(run.log.lines):
                m = STAGES.match(text)
                if m and at - run.launched <= (painted or shown) + 0.001:
                    stages.append((at - run.launched, m.group(1).decode(errors="replace")))
        return shown, painted, int(placed.group(1)) if placed else -1, load, stages, shown - logged_in


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--program", action="append",
                   help="the program (by default build/apps/zamtrel/Zamtrel); given twice, the two take turns")
    a.add_argument("--users", default="16000,50000,64000",
                   help="sizes, comma-separated; the growth is from the first to the last")
    a.add_argument("--base", type=int, default=300,
                   help="a small organisation measured too: its time is the start's fixed part (0: none)")
    a.add_argument("--branches", type=int, default=2000)
    a.add_argument("--repeat", type=int, default=5)
    a.add_argument("--cpus", help="CPUs for the program and the demo server, e.g. 2,3")
    a.add_argument("--timeout", type=float, default=300)
    a.add_argument("--stages", action="store_true", help="the program's stage lines of every run")
    o = a.parse_args()
    sizes = [int(s) for s in o.users.split(",") if s]
    if max(sizes) > 65535:
        sys.exit("the friend list's 16-bit fields carry at most 65,535 people")
    programs = o.program or [real_program.DEFAULT_PROGRAM]
    measured = ([o.base] if o.base else []) + sizes
    rows = {(p, n): [] for p in programs for n in measured}
    for i in range(o.repeat):
        for n in measured:
            for program in programs:
                shown, painted, placed, load, stages, org = one_run(o, program, n)
                rows[program, n].append((shown, painted, load, org))
                print("%s%7d users run %d: shown %.3f s, painted %s, %d placed, login to tree %.3f s; load %.1f" % (
                    label(programs, program), n, i + 1, shown, "%.3f s" % painted if painted is not None else "-",
                    placed, org, load), flush=True)
                for at, text in stages:
                    print("    %7.3f  %s" % (at, text), flush=True)
    for program in programs:
        report(o, sizes, measured, {n: rows[program, n] for n in measured}, label(programs, program))


def label(programs, program):
    return program + ": " if len(programs) > 1 else ""


def report(o, sizes, measured, rows, prefix):
    medians, orgs = {}, {}
    for n in measured:
        shown = statistics.median(r[0] for r in rows[n])
        painted = [r[1] for r in rows[n] if r[1] is not None]
        medians[n] = shown
        orgs[n] = statistics.median(r[3] for r in rows[n])
        print("%s%7d users median of %d: shown %.3f s, painted %s, login to tree %.3f s; load %.1f-%.1f" % (
            prefix, n, len(rows[n]), shown, "%.3f s" % statistics.median(painted) if painted else "-", orgs[n],
            min(r[2] for r in rows[n]), max(r[2] for r in rows[n])))
    if len(sizes) >= 2:
        small, large = sizes[0], sizes[-1]
        print("%sgrowth %d -> %d: x%.2f (linear x%.2f); load now %.1f" % (
            prefix, small, large, medians[large] / medians[small], large / small, real_program.machine_load()))
        print("%sgrowth of login to tree (the organisation's load and build) %d -> %d: x%.2f (linear x%.2f)" % (
            prefix, small, large, orgs[large] / orgs[small], large / small))
        if o.base:
            fixed = medians[o.base]
            print("%sgrowth beyond the start of %d users (%.3f s): x%.2f (linear x%.2f)" % (
                prefix, o.base, fixed, (medians[large] - fixed) / (medians[small] - fixed), large / small))


if __name__ == "__main__":
    main()
