"""Seed of the group service (group/group_server.js, the real socket.io 0.9 server) for the demo: three teams the
demo login belongs to - one it created, one another colleague created, one temporary talk - and the messaging demo's
bot as a member who answers every team line (a line with pictures with a picture of its own too) and who manages a
fourth team anyone may join. Needs the messaging seed's answer (the demo login, the bot and a few colleagues) in the
context. The program finds the service through XML/GroupServerConfig.xml in its data folder."""

import base64
import os
import shutil
import struct
import zlib

NAME = "group"
# The demo runs on without teams when the group service cannot start.
OPTIONAL = True
BOT_REPLY = "收到：%s"


def missing(fakes_dir):
    if shutil.which("node") is None:
        return "node is not installed (run scripts/setup)"
    if not os.path.exists(os.path.join(fakes_dir, "group", "node_modules", "socket.io", "package.json")):
        return "socket.io is not installed in tests/fakes/group (run scripts/setup)"
    return None


def server(fakes_dir, context):
    return [shutil.which("node"), os.path.join(fakes_dir, "group", "group_server.js")]


def _picture(width=40, height=30, rgb=(240, 150, 40)):
    """A small plain PNG: the answering member's picture for lines that carry pictures."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def _member(login, name):
    return {"userid": login, "alias": name}


def seed(service, context):
    messaging = context.get("messaging", {})
    me = messaging.get("login", "demo")
    bot = messaging.get("bot", "xiaozhu")
    people = messaging.get("colleagues", [])
    while len(people) < 4:
        people.append({"login": "colleague%d" % len(people), "name": "同事%d" % len(people)})
    a, b, c, d = people[:4]
    groups = [
        {"id": "1001", "name": "演示项目组", "creator": me, "auth": 1, "managers": [me],
         "intro": "客户端演示项目的日常沟通", "notice": "每周一上午十点例会\\r\\n请准时参加",
         "users": [_member(me, "演示用户"), _member(bot, "小助手"), _member(a["login"], a["name"]),
                   _member(b["login"], b["name"])]},
        {"id": "1002", "name": "市场推广群", "creator": c["login"], "auth": 0, "managers": [c["login"]],
         "intro": "新品推广方案讨论", "notice": "",
         "users": [_member(c["login"], c["name"]), _member(me, "演示用户"), _member(bot, "小助手"),
                   _member(d["login"], d["name"])]},
        {"id": "1003", "name": "", "creator": a["login"], "type": True, "managers": [a["login"]],
         "users": [_member(a["login"], a["name"]), _member(me, "演示用户"), _member(bot, "小助手")]},
        # Not yet the demo login's: found with the team search, joined at once (the bot manages it).
        {"id": "1004", "name": "新人交流群", "creator": bot, "auth": 1, "managers": [bot],
         "intro": "欢迎新同事加入", "notice": "",
         "users": [_member(bot, "小助手"), _member(c["login"], c["name"]), _member(d["login"], d["name"])]},
    ]
    # The demo's extra accounts (--extra-user LOGIN:PASSWORD:NAME) belong to the demo login's own team, so a second
    # program has someone to talk to there.
    for extra in context.get("options", {}).get("extra_users", []):
        login, _, rest = extra.partition(":")
        name = rest.partition(":")[2] or login
        groups[0]["users"].append(_member(login, name))
    if not service.command({"cmd": "seed", "groups": groups}).get("ok"):
        raise RuntimeError("the group service refused the demo teams")
    if not service.command({"cmd": "bot", "login": bot, "reply": BOT_REPLY, "delay": 800, "type": "png",
                            "welcome": "欢迎加入",
                            "picture": base64.b64encode(_picture()).decode("ascii")}).get("ok"):
        raise RuntimeError("the group service refused the answering member")
    return {"teams": [g["id"] for g in groups if any(u["userid"] == me for u in g["users"])], "open_team": "1004",
            "bot": bot}


def program_files(context):
    group = context[NAME]
    return {os.path.join("XML", "GroupServerConfig.xml"):
            '<?xml version="1.0" encoding="UTF-8"?>\n<GroupServerConfig>\n'
            '\t<GroupServer Address="127.0.0.1" Port="%d" ImagePort="%d"/>\n'
            '\t<GroupShareServer Address="127.0.0.1" Port="8082"/>\n'
            '</GroupServerConfig>\n' % (int(group["port"]), int(group["imagePort"]))}
