"""Seed of the network-disk server (disk/disk_server.py) for the demo: the demo account with a few folders and files.
The messaging seed names the disk's port in the demo's login answer, so it starts first."""

import os
import sys

NAME = "disk"
# The demo runs on without the disk page's server.
OPTIONAL = True

TREE = {
    "文档": {"季度报告.doc": 48000, "会议纪要.txt": 3200},
    "图片": {"团建合影.jpg": 760000, "logo.png": 12000},
    "项目资料": {"计划.xls": 96000, "2026": {"需求说明.doc": 150000}},
}


def missing(fakes_dir):
    return None


def server(fakes_dir, context):
    return [sys.executable, os.path.join(fakes_dir, "disk", "disk_server.py")]


def _fill(service, parent, tree):
    for name, value in tree.items():
        if isinstance(value, dict):
            _fill(service, service.command({"op": "mkdir", "parent": parent, "name": name})["id"], value)
        else:
            service.command({"op": "addfile", "dir": parent, "name": name, "size": value})


def seed(service, context):
    o = context["options"]
    service.command({"op": "config", "users": {o.get("login", "demo"): o.get("password", "demo")},
                     "quota_mib": 1024})
    _fill(service, 0, TREE)
    service.command({"op": "addfile", "dir": 0, "name": "欢迎使用网络硬盘.txt", "size": 2048})
    return {}
