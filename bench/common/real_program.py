"""The real program for benchmarks: a private Xvfb, the demo server, the program logged in to it automatically, and
its log read as it comes with the time each line arrived.

    with RealProgramRun(users=50000, branches=2000) as run:   # Xvfb and demo server up, the program not yet
        run.launch()                                         # the clock starts here
        at, line = run.log.wait(b"organisation shown", 120)
        seconds = at - run.launched

Everything started is ended (the program's whole process group, then the demo server, then Xvfb) when the block
ends, and the program's folders are removed. Loopback only.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_PROGRAM = os.path.join(ROOT, "build/apps/zamtrel/Zamtrel")
DEMO_SERVER = os.path.join(ROOT, "tests/fakes/demo_server.py")


def machine_load():
    """The one-minute load average of the machine."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


class LogReader:
    """A stream read by a thread of its own (a full pipe would stop the writer), kept whole and as lines, each line
    with the monotonic time it arrived."""

    def __init__(self, stream):
        self.text = b""
        self.lines = []  # (arrival time, line bytes)
        self.lock = threading.Condition()
        self._partial = b""
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        while True:
            chunk = os.read(stream.fileno(), 1 << 16)
            now = time.monotonic()
            with self.lock:
                if not chunk:
                    if self._partial:
                        self.lines.append((now, self._partial))
                        self._partial = b""
                    self.lock.notify_all()
                    return
                self.text += chunk
                parts = (self._partial + chunk).split(b"\n")
                self._partial = parts.pop()
                self.lines.extend((now, p) for p in parts)
                self.lock.notify_all()

    def wait(self, what, seconds, since=0):
        """(arrival time, line) of the first whole line from line index `since` on that holds `what` (bytes, or a
        compiled bytes regex), or None after `seconds`."""
        def found():
            for at, line in self.lines[since:]:
                if (what.search(line) if isinstance(what, re.Pattern) else what in line):
                    return at, line
            return None

        end = time.monotonic() + seconds
        with self.lock:
            while True:
                hit = found()
                if hit is not None:
                    return hit
                left = end - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def line_count(self):
        with self.lock:
            return len(self.lines)

    def tail(self, size=4000):
        with self.lock:
            return self.text[-size:].decode(errors="replace")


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


class RealProgramRun:
    """One run of the program: Xvfb and the demo server start on entry; launch() starts the program (and the clock)."""

    def __init__(self, users=300, branches=0, services="messaging", push_pause=600, demo_args=(),
                 program=DEFAULT_PROGRAM, program_args=(), env=None, logging_rules="zamtrel.*.info=true",
                 message_pattern=None, screen="1280x1024x24", cpus=None):
        self.users, self.branches, self.services, self.push_pause = users, branches, services, push_pause
        self.demo_args = list(demo_args)
        self.program = program
        self.program_args = list(program_args)
        self.extra_env = dict(env or {})
        self.logging_rules = logging_rules
        self.message_pattern = message_pattern
        self.screen = screen
        self.cpus = cpus  # e.g. "2,3": the program runs pinned to these CPUs
        self.tmp = None
        self.procs = []
        self.display = None
        self.demo = None
        self.demo_log = None
        self.demo_ready = None
        self.port = None
        self.process = None
        self.log = None
        self.launched = None

    def __enter__(self):
        if not os.access(self.program, os.X_OK):
            raise RuntimeError("no program " + self.program)
        self.tmp = tempfile.mkdtemp(prefix="zamrun")
        try:
            self._start_xvfb()
            self._start_demo()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _pinned(self, argv):
        return (["taskset", "-c", self.cpus] + argv) if self.cpus else argv

    def _start_xvfb(self):
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", self.screen, "-nolisten", "tcp"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        number = xvfb.stdout.readline().decode().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def _start_demo(self):
        argv = [sys.executable, DEMO_SERVER, "--users", str(self.users), "--services", self.services,
                "--push-pause", str(self.push_pause)]
        if self.branches:
            argv += ["--branches", str(self.branches)]
        demo = subprocess.Popen(self._pinned(argv + self.demo_args), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.procs.append(demo)
        self.demo = demo
        self.demo_log = LogReader(demo.stderr)
        line = demo.stdout.readline()
        if not line:
            demo.wait(10)
            raise RuntimeError("the demo server ended:\n" + self.demo_log.tail())
        self.demo_ready = json.loads(line)
        self.port = int(self.demo_ready["port"])

    def environment(self):
        env = dict(os.environ)
        env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "ZAM_DATA_DIR": self.tmp + "/data",
                    "ZAM_CONFIG_DIR": self.tmp + "/config", "ZAM_ASSET_DIR": ROOT + "/assets",
                    "ZAMTREL_PASSWORD": "demo", "BUS_FILE": self.tmp + "/bus",
                    "QT_LOGGING_RULES": self.logging_rules,
                    "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu --disable-dev-shm-usage"})
        if self.message_pattern:
            env["QT_MESSAGE_PATTERN"] = self.message_pattern
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env.update(self.extra_env)
        return env

    def launch(self):
        """Starts the program in a session bus of its own, logged in as the demo user; its log goes to self.log.
        self.launched is the monotonic time just before the start."""
        env = self.environment()
        argv = ["dbus-run-session", "--", "sh", "-c",
                'printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$BUS_FILE.tmp" && mv "$BUS_FILE.tmp" "$BUS_FILE" && '
                'exec "$0" "$@"', self.program, "--server=127.0.0.1:%d" % self.port, "--login=demo"]
        argv += self.program_args
        self.launched = time.monotonic()
        self.process = subprocess.Popen(self._pinned(argv), env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
        self.procs.append(self.process)
        self.log = LogReader(self.process.stderr)
        return self.process

    def wait_line(self, what, seconds=120, since=0):
        """Seconds from the launch to the first line holding `what`; raises with the log's tail when none came."""
        hit = self.log.wait(what, seconds, since)
        if hit is None:
            raise RuntimeError("no %r in the program's log:\n%s" % (what, self.log.tail()))
        return hit[0] - self.launched, hit[1]

    def bus_address(self, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                with open(self.tmp + "/bus") as f:
                    return f.read()
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the program's session bus never came")

    def program_pid(self):
        """The pid of the program itself (under dbus-run-session and the shell), or None."""
        if self.process is None:
            return None
        real = os.path.realpath(self.program)
        for p in descendants(self.process.pid):
            try:
                if os.path.realpath("/proc/%d/exe" % p) == real:
                    return p
            except OSError:
                continue
        return None

    def close(self):
        for p in reversed(self.procs):
            try:
                if p is self.process:
                    os.killpg(p.pid, signal.SIGTERM)
                else:
                    p.terminate()
            except OSError:
                pass
        for p in reversed(self.procs):
            try:
                p.wait(15)
            except subprocess.TimeoutExpired:
                try:
                    if p is self.process:
                        os.killpg(p.pid, signal.SIGKILL)
                    else:
                        p.kill()
                except OSError:
                    pass
                p.wait()
        self.procs = []
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None
