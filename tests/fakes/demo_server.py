#!/usr/bin/env python3
"""The demo: a list of fake servers, each started and seeded through the contract of fake_service.py.

  demo_server.py [--port N] [--users N] [--branches N] [--login NAME] [--password TEXT] [--interval S] [--presence-period S]
                 [--push-pause S] [--push-gap S] [--advertisement]
                 [--services messaging,group] [--data-dir DIR] [--port-file PATH] [--watch-pid PID]

DEMO lists the seed modules in the order they start: the network disk with the demo account's folders and the file
node of offline files, the web systems of the web panels, then the messaging fake (which hands the client
the web panels) with the sample organisation (its login answer names the disk), then
the group service with the demo teams (left out with a log line where node or its packages are missing). Prints
{"ready": true, "port": <messaging port>, ..., "services": {name: {"port", ...}}} as its first line (and writes the
messaging port to --port-file); with --data-dir it writes there the files the program needs to find each service.
Serves until SIGTERM or SIGINT, or until the process --watch-pid names has ended; then stops every fake. Loopback
only.
"""

import argparse
import json
import os
import signal
import sys
import threading

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fake_service  # noqa: E402
import offline_files_demo  # noqa: E402
import seed_disk_demo  # noqa: E402
import seed_filenode_demo  # noqa: E402
import seed_group_demo  # noqa: E402
import seed_messaging_demo  # noqa: E402
import seed_sms_demo  # noqa: E402
import seed_web_demo  # noqa: E402

DEMO = [seed_disk_demo, seed_filenode_demo, seed_web_demo, seed_messaging_demo, seed_group_demo]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--users", type=int, default=300)
    p.add_argument("--branches", type=int, default=0, help="branches in all (the sample's 15 when fewer)")
    p.add_argument("--login", default="demo")
    p.add_argument("--password", default="demo")
    p.add_argument("--interval", type=float, default=3.0)
    p.add_argument("--presence-period", type=float, default=20.0)
    p.add_argument("--push-pause", type=float, default=3.0, help="seconds from a login to the first push")
    p.add_argument("--push-gap", type=float, default=2.0, help="seconds between the pushes after a login")
    p.add_argument("--advertisement", action="store_true",
                   help="an advertisement strip among the pushes after a login")
    p.add_argument("--services", default=",".join(m.NAME for m in DEMO))
    p.add_argument("--data-dir")
    p.add_argument("--port-file")
    p.add_argument("--watch-pid", type=int, help="end when this process has ended")
    p.add_argument("--extra-user", action="append", default=[], help="LOGIN:PASSWORD:NAME, another account")
    a = p.parse_args()
    wanted = [m for m in DEMO if m.NAME in a.services.split(",")]
    options = {"port": a.port, "users": a.users, "branches": a.branches, "login": a.login, "password": a.password, "interval": a.interval,
               "presence_period": a.presence_period, "push_pause": a.push_pause, "push_gap": a.push_gap,
               "advertisement": a.advertisement}
    options["extra_users"] = a.extra_user
    # Set before anything starts: an end asked for while the services come up still stops them all.
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    services, context = fake_service.start_all(wanted, HERE, options)
    try:
        for extra in a.extra_user if "messaging" in services else []:
            login, password, name = (extra.split(":", 2) + ["", ""])[:3]
            services["messaging"].command({"cmd": "add_user", "login": login, "password": password,
                                           "display_name": name or login})
        seed_sms_demo.seed_directory(services)
        offline_files_demo.start(services, done)
        if a.data_dir:
            for path in fake_service.write_program_files(wanted, context, a.data_dir):
                print("demo: wrote %s" % path, file=sys.stderr, flush=True)
        messaging = context.get("messaging", {})
        if a.port_file:
            with open(a.port_file, "w") as f:
                f.write("%d\n" % int(messaging.get("port", 0)))
        ready = {"ready": True, **messaging,
                 "services": {name: service.ready for name, service in services.items()}}
        print(json.dumps(ready, ensure_ascii=False), flush=True)
        while not done.wait(1.0):
            if a.watch_pid and not os.path.exists("/proc/%d" % a.watch_pid):
                break
            if not all(s.running() for s in services.values()):
                print("demo: a service ended; stopping", file=sys.stderr, flush=True)
                break
    finally:
        fake_service.stop_all(services)


if __name__ == "__main__":
    main()
