#!/usr/bin/env python3
"""The messaging fake as a local demo server: the sample organisation of messaging_demo.py on a loopback port.

  demo_server.py [--port N] [--users N] [--login NAME] [--password TEXT] [--port-file PATH]

Prints {"ready": true, "port": N, ...} as its first line (and writes the port to --port-file), then serves until it is
ended with SIGTERM or SIGINT, or until the process --watch-pid names has ended. Loopback only.
"""

import argparse
import json
import os
import signal
import sys
import threading

import messaging_server as ms


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--users", type=int, default=300)
    p.add_argument("--login", default="demo")
    p.add_argument("--password", default="demo")
    p.add_argument("--interval", type=float, default=3.0)
    p.add_argument("--port-file")
    p.add_argument("--watch-pid", type=int, help="end when this process has ended")
    a = p.parse_args()
    ms.load_handler_modules()
    server = ms.Server(a.port)
    threading.Thread(target=server.accept_loop, daemon=True).start()
    answer = server.command({"cmd": "demo", "users": a.users, "login": a.login, "password": a.password,
                             "interval": a.interval})
    # The demo's network disk (scripts/run starts it first): the login answer names its port.
    disk_port = int(os.environ.get("ZAM_DEMO_DISK_PORT") or 0)
    if disk_port:
        server.command({"cmd": "login_reply", "fields": {"disk_port": disk_port}})
    if a.port_file:
        with open(a.port_file, "w") as f:
            f.write("%d\n" % server.port)
    print(json.dumps({"ready": True, "port": server.port, **answer}, ensure_ascii=False), flush=True)
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    while not done.wait(1.0):
        if a.watch_pid and not os.path.exists("/proc/%d" % a.watch_pid):
            break
    server.listener.close()


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    main()
