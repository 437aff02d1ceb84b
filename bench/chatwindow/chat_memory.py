#!/usr/bin/env python3
"""Memory of the real program with chat windows open: the program on a private Xvfb, logged in to the demo server
with an organisation of --users people, opens --windows chat windows through its automation bus method
(OpenTalkingForm), and reports, after the organisation is shown and after the windows are open, the PSS and RSS of the program and of every web-engine process
under it (from /proc/<pid>/smaps_rollup), and how many processes that is.

Run: python3 bench/chatwindow/chat_memory.py --build build [--users 50000] [--windows 5] [--repeat 5]
(as root the web engine runs without its sandbox). Prints one line per stage and run, then the medians.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DETAIL = False
LOGINS = ["xiaozhu", "wangwei", "lifang", "zhangna", "liumin", "chenjing", "yangjing", "huangqiang", "zhaolei"]


def descendants(pid):
    """The process and everything started under it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def memory(pid, detail=None):
    """(PSS kB, RSS kB, processes, web-engine processes, private kB) of the process tree; detail gets a line per
    process. PSS shares the libraries' pages among every process mapping them, other programs on the machine too, so
    it moves with what else runs; the private pages (USS) do not."""
    pss = rss = n = web = uss = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line and not line.startswith("0"))
            with open("/proc/%d/comm" % p) as f:
                comm = f.read().strip()
        except OSError:
            continue
        if comm in ("dbus-run-sessio", "dbus-daemon", "sh"):
            continue
        pss += int(fields["Pss"].split()[0])
        rss += int(fields["Rss"].split()[0])
        uss += int(fields["Private_Clean"].split()[0]) + int(fields["Private_Dirty"].split()[0])
        n += 1
        web += comm.startswith("QtWebEngine")
        if detail is not None:
            with open("/proc/%d/cmdline" % p) as f:
                kind = ([a for a in f.read().split("\0") if a.startswith("--type=")] or ["main"])[0]
            detail.append("    %-22s PSS %4.0f MB (anonymous %4.0f MB) RSS %4.0f MB" % (
                kind, int(fields["Pss"].split()[0]) / 1024, int(fields["Pss_Anon"].split()[0]) / 1024,
                int(fields["Rss"].split()[0]) / 1024))
    return pss, rss, n, web, uss


class Log:
    """The program's log, read as it comes by a thread of its own (a full pipe would stop the program)."""

    def __init__(self, stream):
        self.text = b""
        self.lock = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        while True:
            chunk = os.read(stream.fileno(), 1 << 16)
            with self.lock:
                if not chunk:
                    return
                self.text += chunk
                self.lock.notify_all()

    def wait(self, what, seconds, since=0):
        with self.lock:
            return self.lock.wait_for(lambda: self.text.find(what, since) >= 0, seconds)


def settle(pid, seconds=30):
    """Waits until the tree's PSS holds within 1% for two seconds (the pages finished painting)."""
    end = time.monotonic() + seconds
    last = memory(pid)[0]
    steady_since = time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.5)
        now = memory(pid)[0]
        if abs(now - last) > last * 0.01:
            steady_since = time.monotonic()
        last = now
        if time.monotonic() - steady_since >= 2:
            break
    return memory(pid)


def run(program_file, users, windows, extra_flags):
    tmp = tempfile.mkdtemp(prefix="chatmem")
    procs = []
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        display = ":" + xvfb.stdout.readline().decode().strip()
        demo = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests/fakes/demo_server.py"), "--users",
                                 str(users), "--push-pause", "600"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        procs.append(demo)
        port = json.loads(demo.stdout.readline())["port"]
        env = dict(os.environ)
        env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "ZAM_DATA_DIR": tmp + "/data",
                    "ZAM_CONFIG_DIR": tmp + "/config", "ZAM_ASSET_DIR": ROOT + "/assets",
                    "ZAMTREL_PASSWORD": "demo", "BUS_FILE": tmp + "/bus",
                    "QT_LOGGING_RULES": "zamtrel.*.info=true",
                    "QTWEBENGINE_CHROMIUM_FLAGS": ("--disable-gpu --disable-dev-shm-usage " + extra_flags).strip()})
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        program = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c",
             'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$BUS_FILE.tmp" && mv "$BUS_FILE.tmp" "$BUS_FILE" && '
             'exec "$0" "$@"', program_file, "--server=127.0.0.1:%d" % port,
             "--login=demo"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        procs.append(program)
        log = Log(program.stderr)
        if not log.wait(b"organisation shown", 120):
            raise RuntimeError("the organisation never showed:\n" + log.text.decode(errors="replace")[-3000:])
        root = program.pid
        idle = settle(root)
        main_pid = [p for p in descendants(root)
                    if os.path.realpath("/proc/%d/exe" % p) == os.path.realpath(program_file)][0]
        if DETAIL:
            shutil.copy("/proc/%d/smaps" % main_pid, "/tmp/chat_memory_smaps_idle")
        with open(tmp + "/bus") as f:
            bus = f.read()
        for login in LOGINS[:windows]:
            since = len(log.text)
            r = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=120000", "--dest=org.zamtrel.Zamtrel",
                            "/org/zamtrel/Zamtrel/Automation", "org.zamtrel.Zamtrel.Automation.OpenTalkingForm",
                            "string:" + login], capture_output=True, text=True, timeout=150,
                               env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus))
            if r.returncode:
                raise RuntimeError("OpenTalkingForm %s: %s\n%s" % (login, r.stderr.strip(), log.text.decode(errors="replace")[-4000:]))
            if not log.wait(b"chat window open for", 60, since):
                raise RuntimeError("no chat window for " + login)
        opened = settle(root)
        if DETAIL:
            shutil.copy("/proc/%d/smaps" % main_pid, "/tmp/chat_memory_smaps_opened")
            lines = []
            memory(root, lines)
            print("\n".join(lines), flush=True)
            if os.environ.get("CHATMEM_TRIM"):
                subprocess.run(["gdb", "-p", str(main_pid), "-batch", "-ex", "call (int)malloc_trim(0)"],
                               capture_output=True)
                print("after malloc_trim:", settle(root), flush=True)
        return idle, opened
    finally:
        for p in reversed(procs):
            try:
                os.killpg(p.pid, signal.SIGTERM) if p is procs[-1] else p.terminate()
            except OSError:
                pass
        for p in reversed(procs):
            try:
                p.wait(15)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--program", action="append",
                   help="the program (by default build/apps/zamtrel/Zamtrel); given twice, the two take turns")
    a.add_argument("--users", type=int, default=50000)
    a.add_argument("--windows", type=int, default=5)
    a.add_argument("--repeat", type=int, default=5)
    a.add_argument("--flags", default="", help="more Chromium flags, to compare process models")
    a.add_argument("--detail", action="store_true", help="a line per process after the windows opened")
    o = a.parse_args()
    global DETAIL
    DETAIL = o.detail
    programs = o.program or [os.path.join(ROOT, "build/apps/zamtrel/Zamtrel")]
    for program_file in programs:
        # A copy of the program outside the build folder runs the same way: its assets come from ZAM_ASSET_DIR.
        if not os.access(program_file, os.X_OK):
            sys.exit("no program " + program_file)
    rows = {p: [] for p in programs}
    for i in range(o.repeat):
        for program_file in programs:
            idle, opened = run(program_file, o.users, o.windows, o.flags)
            rows[program_file].append((idle, opened))
            print("%s run %d: idle PSS %.0f MB USS %.0f MB RSS %.0f MB (%d processes, %d web); %d windows PSS %.0f MB "
                  "USS %.0f MB RSS %.0f MB (%d processes, %d web); load %s"
                  % (os.path.basename(program_file), i + 1, idle[0] / 1024, idle[4] / 1024, idle[1] / 1024, idle[2],
                     idle[3], o.windows, opened[0] / 1024, opened[4] / 1024, opened[1] / 1024, opened[2], opened[3],
                     open("/proc/loadavg").read().split()[0]), flush=True)
    for program_file in programs:
        med = lambda k, j: statistics.median(r[k][j] for r in rows[program_file]) / 1024
        print("%s median: idle PSS %.0f MB USS %.0f MB RSS %.0f MB; %d windows PSS %.0f MB USS %.0f MB RSS %.0f MB"
              % (program_file, med(0, 0), med(0, 4), med(0, 1), o.windows, med(1, 0), med(1, 4), med(1, 1)))


if __name__ == "__main__":
    main()
