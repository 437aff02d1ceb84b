#!/usr/bin/env python3
"""Memory of the real program with chat windows open: the program on a private Xvfb, logged in to the demo server
with an organisation of --users people, opens --windows chat windows through its automation bus method
(OpenTalkingForm), and reports, after the organisation is shown and after the windows are open, the PSS and RSS of the program and of every web-engine process
under it (from /proc/<pid>/smaps_rollup), and how many processes that is.

Run: python3 bench/chatwindow/chat_memory.py [--program build/apps/zamtrel/Zamtrel] [--users 50000] [--windows 5]
[--repeat 5] [--detail] [--shot FILE.png] [--wrapper "heaptrack -o FILE"]
(as root the web engine runs without its sandbox). Prints one line per run, then the medians of all runs and of those
at a load <= 4, with the memory by kind of process (main, renderer, zygotes) split into anonymous pages and file pages.

Which figure to trust: PSS divides every shared page by the number of processes mapping it, other programs on the
machine included. The web engine's and Qt's libraries are 150-200 MB of the program's pages, so its PSS falls by tens
of MB whenever other programs using them run beside it (other test programs, a second client) and is highest on a quiet
machine, where nobody else maps them ("other processes map the web engine" on each line says how many did). "held" is
the tree's physical pages counted once each, whoever else maps them (read from /proc/<pid>/pagemap, as root): it does
not move with the machine, and PSS on a quiet machine comes close to it. The anonymous pages (heaps, stacks, the
renderer's JavaScript heap) are the program's own and stable. The spare chat page made after the last window is
waited for, so busy runs (where it comes late) measure the same state as quiet ones.
"""

import argparse
import json
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DETAIL = False
SHOT = ""
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
from real_program import descendants  # noqa: E402

LOGINS = ["xiaozhu", "wangwei", "lifang", "zhangna", "liumin", "chenjing", "yangjing", "huangqiang", "zhaolei"]


def kind_of(p):
    """main, renderer, zygote, utility, gpu-process... from the process's --type switch."""
    try:
        with open("/proc/%d/cmdline" % p) as f:
            # The web engine's processes write their switches over their argument area, one string with spaces.
            args = re.split("[\0 ]", f.read())
    except OSError:
        return "gone"
    kind = ([a[7:] for a in args if a.startswith("--type=")] or ["main"])[0]
    if kind == "zygote" and "--no-zygote-sandbox" in args:
        kind = "zygote/unsandboxed"
    sub = [a[len("--utility-sub-type="):].split(".")[-1] for a in args if a.startswith("--utility-sub-type=")]
    return kind + ("/" + sub[0] if sub else "")


def tree_pages(pids):
    """Pages in memory that the processes map, each counted once however many of them map it (root only: it reads
    the page frames from /proc/<pid>/pagemap). Unlike PSS this does not move with what else runs on the machine:
    it is the memory the program holds, its libraries' pages counted whole. None when the frames cannot be read."""
    frames = set()
    for p in pids:
        try:
            with open("/proc/%d/smaps" % p) as f:
                smaps = f.read().split("\n")
            pagemap = open("/proc/%d/pagemap" % p, "rb")
        except OSError:
            continue
        with pagemap:
            start = end = None
            for line in smaps:
                m = re.match(r"([0-9a-f]+)-([0-9a-f]+) ", line)
                if m:
                    start, end = int(m.group(1), 16), int(m.group(2), 16)
                    continue
                if line.startswith("Rss:") and int(line.split()[1]) > 0 and start is not None:
                    pagemap.seek(start // 4096 * 8)
                    data = pagemap.read((end - start) // 4096 * 8)
                    for (entry,) in struct.iter_unpack("<Q", data):
                        if entry >> 63:  # present
                            frame = entry & ((1 << 55) - 1)
                            if frame == 0:  # frames hidden from this user
                                return None
                            frames.add(frame)
    return len(frames) * 4


def library_sharers(tree, library="libQt6WebEngineCore"):
    """Processes outside the tree that map the web engine's library: each takes a share of its pages' PSS, so the
    program's PSS is lower the more of them run (a quiet machine shows the highest PSS)."""
    n = 0
    mine = set(tree)
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in mine:
            continue
        try:
            with open("/proc/%s/maps" % entry) as f:
                n += library in f.read()
        except OSError:
            pass
    return n


class Sample:
    """Memory of the program's process tree at one moment, in kB, whole and by kind of process."""

    def __init__(self, pid, with_pages=False):
        self.pss = self.rss = self.uss = self.n = self.web = 0
        self.kinds = {}  # kind -> [pss, pss_anon, pss_file, uss, rss, count]
        pids = []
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
            kb = lambda k: int(fields[k].split()[0])
            pss, anon, shmem = kb("Pss"), kb("Pss_Anon"), kb("Pss_Shmem")
            uss = kb("Private_Clean") + kb("Private_Dirty")
            self.pss += pss
            self.rss += kb("Rss")
            self.uss += uss
            self.n += 1
            self.web += comm.startswith("QtWebEngine")
            row = self.kinds.setdefault(kind_of(p), [0, 0, 0, 0, 0, 0])
            for i, v in enumerate((pss, anon + shmem, pss - anon - shmem, uss, kb("Rss"), 1)):
                row[i] += v
            pids.append(p)
        self.held = tree_pages(pids) if with_pages else None

    def lines(self):
        out = []
        for kind, (pss, anon, file_, uss, rss, count) in sorted(self.kinds.items(), key=lambda kv: -kv[1][0]):
            out.append("    %-24s x%d PSS %4.0f MB (anonymous %4.0f, files %4.0f) USS %4.0f MB RSS %4.0f MB" % (
                kind, count, pss / 1024, anon / 1024, file_ / 1024, uss / 1024, rss / 1024))
        return out


def memory(pid):
    s = Sample(pid)
    return s.pss, s.rss, s.n, s.web, s.uss


def screenshot(display, path):
    """The screen of the private X server as a PNG file, to look at what the windows showed (Xlib through ctypes)."""
    import zlib
    import ctypes
    import ctypes.util
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.c_void_p
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_ulong, ctypes.c_int]
    x.XGetPixel.restype = ctypes.c_ulong
    x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    dpy = x.XOpenDisplay(display.encode())
    w, h = 1280, 1024
    img = x.XGetImage(dpy, x.XDefaultRootWindow(dpy), 0, 0, w, h, 0xFFFFFFFF, 2)
    # XImage: width, height, xoffset, format, data (char *), ...; the pixels of a 24-bit screen are 4 bytes each.
    data = ctypes.cast(ctypes.c_void_p.from_address(img + 16).value, ctypes.POINTER(ctypes.c_ubyte * (w * h * 4)))
    raw = bytes(data.contents)
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    rows = b"".join(b"\0" + bytes(rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body
                                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))
    x.XCloseDisplay(ctypes.c_void_p(dpy))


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
    return Sample(pid, with_pages=True)


def run(program_file, users, windows, extra_flags, wrapper=""):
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
                    "QTWEBENGINE_CHROMIUM_FLAGS": extra_flags.strip()})
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        program = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c",
             'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$BUS_FILE.tmp" && mv "$BUS_FILE.tmp" "$BUS_FILE" && '
             'exec "$0" "$@"'] + wrapper.split() + [program_file, "--server=127.0.0.1:%d" % port,
             "--login=demo"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        procs.append(program)
        log = Log(program.stderr)
        if not log.wait(b"organisation shown", 120):
            raise RuntimeError("the organisation never showed:\n" + log.text.decode(errors="replace")[-3000:])
        root = program.pid
        load_start = os.getloadavg()[0]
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
        # The program makes a spare page after the last window once it is idle: waiting for it (or for its time to
        # pass) measures the same program state in quiet and busy runs.
        spare_since = len(log.text)
        spare = log.wait(b"spare page written", 20, spare_since)
        opened = settle(root)
        opened.spare = spare
        opened.load = max(load_start, os.getloadavg()[0])
        if SHOT:
            screenshot(display, SHOT)
        opened.sharers = library_sharers(descendants(root))
        if DETAIL:
            shutil.copy("/proc/%d/smaps" % main_pid, "/tmp/chat_memory_smaps_opened")
            with open("/tmp/chat_memory_log", "wb") as f:
                f.write(log.text)
            print("\n".join(opened.lines()), flush=True)
            if os.environ.get("CHATMEM_TRIM"):
                subprocess.run(["gdb", "-p", str(main_pid), "-batch", "-ex", "call (int)malloc_trim(0)"],
                               capture_output=True)
                print("after malloc_trim:", Sample(root).pss // 1024, "MB PSS", flush=True)
            if os.environ.get("CHATMEM_MALLOC_STATS"):
                # glibc's arena figures (in use against held by the heap) go to the program's error output.
                since = len(log.text)
                subprocess.run(["gdb", "-p", str(main_pid), "-batch", "-ex", "call (void)malloc_stats()"],
                               capture_output=True)
                log.wait(b"Total (incl. mmap)", 10, since)
                time.sleep(0.5)
                print(log.text[since:].decode(errors="replace").strip(), flush=True)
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
    a.add_argument("--shot", default="", help="a PNG file for the screen after the windows opened")
    a.add_argument("--base-flags", default="--disable-gpu --disable-dev-shm-usage",
                   help="the Chromium flags every run has (as the end-to-end tests give them)")
    a.add_argument("--wrapper", default="", help="a command the program runs under, e.g. 'heaptrack -o /tmp/h'")
    o = a.parse_args()
    global DETAIL, SHOT
    DETAIL = o.detail
    SHOT = o.shot
    programs = o.program or [os.path.join(ROOT, "build/apps/zamtrel/Zamtrel")]
    for program_file in programs:
        # A copy of the program outside the build folder runs the same way: its assets come from ZAM_ASSET_DIR.
        if not os.access(program_file, os.X_OK):
            sys.exit("no program " + program_file)
    rows = {p: [] for p in programs}
    for i in range(o.repeat):
        for program_file in programs:
            idle, opened = run(program_file, o.users, o.windows, o.base_flags + " " + o.flags, o.wrapper)
            rows[program_file].append((idle, opened))
            print("%s run %d: idle PSS %.0f USS %.0f RSS %.0f held %s MB; %d windows PSS %.0f USS %.0f RSS %.0f held %s MB "
                  "(%d processes, %d web; main anonymous %.0f MB, web engine PSS %.0f MB); spare %s; load %.1f; "
                  "%d other processes map the web engine"
                  % (os.path.basename(program_file), i + 1, idle.pss / 1024, idle.uss / 1024, idle.rss / 1024,
                     mb(idle.held), o.windows, opened.pss / 1024, opened.uss / 1024, opened.rss / 1024,
                     mb(opened.held), opened.n, opened.web, opened.kinds.get("main", [0] * 6)[1] / 1024,
                     sum(v[0] for k, v in opened.kinds.items() if k != "main") / 1024,
                     "written" if opened.spare else "none", opened.load, opened.sharers), flush=True)
    for program_file in programs:
        for title, runs in (("all runs", rows[program_file]),
                            ("runs at load <= 4", [r for r in rows[program_file] if r[1].load <= 4])):
            if not runs:
                print("%s: no %s" % (program_file, title))
                continue
            med = lambda f: statistics.median(f(r) for r in runs) / 1024
            print("%s median of %d %s: idle PSS %.0f USS %.0f RSS %.0f held %.0f MB; %d windows PSS %.0f USS %.0f "
                  "RSS %.0f held %.0f MB" % (
                      program_file, len(runs), title, med(lambda r: r[0].pss), med(lambda r: r[0].uss),
                      med(lambda r: r[0].rss), med(lambda r: r[0].held or 0), o.windows, med(lambda r: r[1].pss),
                      med(lambda r: r[1].uss), med(lambda r: r[1].rss), med(lambda r: r[1].held or 0)))
            kinds = sorted({k for r in runs for k in r[1].kinds}, key=lambda k: -max(r[1].kinds.get(k, [0])[0] for r in runs))
            for k in kinds:
                col = lambda j: statistics.median(r[1].kinds.get(k, [0] * 6)[j] for r in runs) / 1024
                print("    %-24s PSS %4.0f MB (anonymous %4.0f, files %4.0f) USS %4.0f MB RSS %4.0f MB"
                      % (k, col(0), col(1), col(2), col(3), col(4)))


def mb(kb):
    return "-" if kb is None else "%.0f" % (kb / 1024)


if __name__ == "__main__":
    main()
