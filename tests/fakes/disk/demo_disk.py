#!/usr/bin/env python3
"""The disk server and the file node of the tests as demo servers, with a demo account holding a few folders.

  demo_disk.py [--login demo] [--password demo] [--port-file PATH] [--watch-pid PID]

Writes {"disk": tcp port, "disk_http": port, "node": port, "node_http": port} as one JSON line to --port-file and to
stdout, then serves until SIGTERM/SIGINT or until the process --watch-pid names has ended. Loopback only.
"""

import argparse
import json
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import disk_server  # noqa: E402
import file_node  # noqa: E402

SEED = {
    "文档": {"季度报告.doc": 48000, "会议纪要.txt": 3200},
    "图片": {"团建合影.jpg": 760000, "logo.png": 12000},
    "项目资料": {"计划.xls": 96000, "2026": {"需求说明.doc": 150000}},
}


def seed(parent, tree):
    for name, value in tree.items():
        if isinstance(value, dict):
            seed(disk_server.command({"op": "mkdir", "parent": parent, "name": name})["id"], value)
        else:
            disk_server.command({"op": "addfile", "dir": parent, "name": name, "size": value})


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--login", default="demo")
    p.add_argument("--password", default="demo")
    p.add_argument("--port-file")
    p.add_argument("--watch-pid", type=int)
    a = p.parse_args()

    tcp = disk_server.TcpServer(("127.0.0.1", 0), disk_server.Client)
    web = disk_server.HttpServer(("127.0.0.1", 0), disk_server.FileHandler)
    disk_server.http_port = web.server_address[1]
    node = file_node.Server(("127.0.0.1", 0), file_node.Node)
    node_web = file_node.http.server.ThreadingHTTPServer(("127.0.0.1", 0), file_node.Download)
    node_web.daemon_threads = True
    for s in (tcp, web, node, node_web):
        threading.Thread(target=s.serve_forever, daemon=True).start()

    disk_server.command({"op": "config", "users": {a.login: a.password}, "quota_mib": 1024})
    seed(0, SEED)
    disk_server.command({"op": "addfile", "dir": 0, "name": "欢迎使用网络硬盘.txt", "size": 2048})

    ports = {"disk": tcp.server_address[1], "disk_http": web.server_address[1], "node": node.server_address[1],
             "node_http": node_web.server_address[1]}
    line = json.dumps(ports)
    if a.port_file:
        with open(a.port_file + ".tmp", "w") as f:
            f.write(line + "\n")
        os.replace(a.port_file + ".tmp", a.port_file)
    print(line, flush=True)

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    while not done.wait(1.0):
        if a.watch_pid:
            try:
                os.kill(a.watch_pid, 0)
            except OSError:
                break


if __name__ == "__main__":
    main()
