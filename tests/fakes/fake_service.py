"""How a fake server is started, driven, seeded and stopped: one contract for the demo and for tools.

A fake server is a process that
  start    takes its own options on the command line (a listening port of 0 means any free loopback port) and, once
           it serves, prints one JSON line on stdout: {"ready": true, "port": P, ...} (further ports under their own
           names, e.g. "imagePort");
  drive    then reads one JSON command a line on stdin and answers each with exactly one JSON line on stdout;
  stop     ends on the command {"cmd": "quit"} (answered first), when its stdin closes (so it never outlives the
           process that started it), or on SIGTERM.
Every fake in this folder follows it: the messaging fake (messaging_server.py), the group service
(group/group_server.js), the HTTP fakes (http_server.py, update_server.py, sso_server.py) and the delay proxy
(delay_proxy.py) and the network-disk fakes (disk/disk_server.py, disk/file_node.py, disk/web_upload.py); the
Python ones through `serve` below. Fakes that serve only what each test gives them on their
command line (files, tickets) have no seed module.

A seed module is a Python module that fills a started fake with the sample data it serves, through its commands:
  NAME                      the service's name ("messaging", "group")
  missing(fakes_dir)        why the fake cannot run here (its runtime or packages are not installed), or None
  server(fakes_dir, context)  the command line that starts the fake
  seed(service, context)    sends the seed commands; returns a dict that joins the context under NAME, so the seeds
                            after it can use what it made (logins, ports ...)
  The context holds the caller's options under "options" (port, login ...) before the first seed runs.
  OPTIONAL                  optional: True when the others can do without it (a failure to start or to seed it
                            is then logged and the service left out)
  program_files(context)    optional: {relative path: text} the program needs in its writable data folder to find
                            this service (its address file)
"""

import json
import os
import subprocess
import sys
import threading


def serve(ready, commands=None):
    """The fake's side of the contract: prints the ready line, then answers each command line on stdin with one JSON
    line (commands: name -> function(command) -> answer, or one function for every command; an unknown name or a
    failing command gets {"error"}), and
    returns on {"cmd": "quit"} or when stdin closes. The older key "op" names a command too."""
    # ASCII only: a fake started without a UTF-8 locale must still be able to answer any text.
    print(json.dumps(dict(ready, ready=True)), flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            c = json.loads(line)
            name = c.get("cmd", c.get("op"))
        except (ValueError, AttributeError) as e:
            print(json.dumps({"error": "bad json: %s" % e}), flush=True)
            continue
        if name == "quit":
            print(json.dumps({"ok": True}), flush=True)
            return
        fn = commands if callable(commands) else (commands or {}).get(name)
        try:
            answer = fn(c) if fn is not None else {"error": "unknown command %r" % name}
        except Exception as e:  # a bad command is the caller's fault: say so and go on
            answer = {"error": str(e)}
        print(json.dumps(answer), flush=True)


class FakeServiceError(RuntimeError):
    pass


class FakeService:
    """One started fake server: its ready line, its command channel and its end."""

    def __init__(self, name, argv, cwd=None, stderr=None, ready_timeout=20.0):
        self.name = name
        self.argv = list(argv)
        self.ready = {}
        self._lock = threading.Lock()
        self._process = subprocess.Popen(self.argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=stderr if stderr is not None else sys.stderr, text=True,
                                         encoding="utf-8", bufsize=1)
        line = self._read_line(ready_timeout)
        try:
            ready = json.loads(line) if line else {}
        except ValueError:
            ready = {}
        if not ready.get("ready"):
            self.stop()
            raise FakeServiceError("%s did not start: %r" % (name, line))
        self.ready = ready

    @property
    def port(self):
        return int(self.ready.get("port", 0))

    def running(self):
        return self._process.poll() is None

    def _read_line(self, timeout):
        result = []
        reader = threading.Thread(target=lambda: result.append(self._process.stdout.readline()), daemon=True)
        reader.start()
        reader.join(timeout)
        return result[0].strip() if result else ""

    def command(self, cmd, timeout=20.0):
        """Sends one command and returns its answer (an empty dict when the fake does not answer in time)."""
        with self._lock:
            if not self.running():
                return {}
            self._process.stdin.write(json.dumps(cmd, ensure_ascii=False) + "\n")
            self._process.stdin.flush()
            line = self._read_line(timeout)
        try:
            return json.loads(line) if line else {}
        except ValueError:
            return {}

    def stop(self, timeout=3.0):
        if self.running():
            try:
                self.command({"cmd": "quit"}, timeout)
            except (OSError, ValueError):
                pass
            try:
                self._process.stdin.close()
            except (OSError, ValueError):
                pass
            try:
                self._process.wait(timeout)
            except subprocess.TimeoutExpired:
                self._process.terminate()
                try:
                    self._process.wait(timeout)
                except subprocess.TimeoutExpired:
                    self._process.kill()
                    self._process.wait()
        for pipe in (self._process.stdin, self._process.stdout):
            try:
                pipe.close()
            except (OSError, ValueError):
                pass


def start_all(seeds, fakes_dir, options=None, log=None):
    """Starts and seeds the fakes of the seed modules in order. A fake that cannot run here is left out with a log
    line, and so is an optional one that fails; any other fake that fails to start or to take its seed stops the
    others and raises. Returns the started services
    (name -> FakeService) and the context (name -> what its seed returned)."""
    services = {}
    context = {"options": dict(options or {})}
    try:
        for module in seeds:
            reason = module.missing(fakes_dir)
            if reason:
                (log or _log)("%s service left out: %s" % (module.NAME, reason))
                continue
            service = None
            try:
                service = FakeService(module.NAME, module.server(fakes_dir, context), cwd=fakes_dir)
                context[module.NAME] = dict(service.ready, **(module.seed(service, context) or {}))
                services[module.NAME] = service
            except Exception as e:
                if service is not None:
                    service.stop()
                if not getattr(module, "OPTIONAL", False):
                    raise
                (log or _log)("%s service left out: %s" % (module.NAME, e))
    except Exception:
        stop_all(services)
        raise
    return services, context


def stop_all(services):
    for service in reversed(list(services.values())):
        service.stop()


def write_program_files(seeds, context, data_dir):
    """Writes the files the program needs to find each started service into its writable data folder."""
    written = []
    for module in seeds:
        if module.NAME not in context or not hasattr(module, "program_files"):
            continue
        for relative, text in module.program_files(context).items():
            path = os.path.join(data_dir, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            written.append(path)
    return written


def _log(text):
    print(text, file=sys.stderr, flush=True)
