"""Offline files of the messaging fake: a file left on the file node for a user reaches that user as frame 249, at
once when the user is online, else right after the user's next login (in the order they were left).

  249  offline file  (out) s8 file name (the download address on the node), s8 sender, 8-byte size, 8-byte send time
                            (IEEE day count since 1899-12-30)

Control commands:
  offline_file  receiver, name, sender, size, time? (day count; default now) -> {"ok", "delivered": bool}
  offline_files                                                              -> {"waiting": {receiver: count}}
"""

import datetime
import struct

import messaging_login
from messaging_server import PayloadWriter, command


def _waiting(server):
    if not hasattr(server, "offline_files"):
        server.offline_files = {}
    return server.offline_files


def _now_days():
    delta = datetime.datetime.now() - datetime.datetime(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


def _frame(item):
    w = PayloadWriter().s8(item["name"]).s8(item["sender"])
    w.data += struct.pack("<qd", int(item["size"]), float(item["time"]))
    return w.bytes()


def _online_session(server, login):
    user = messaging_login.find_user(server, login)
    if user is None or user.session is None or not getattr(user.session, "open", False):
        return None
    return user.session


@command("offline_file")
def offline_file(server, c):
    item = {"name": c["name"], "sender": c["sender"], "size": int(c.get("size", 0)),
            "time": float(c.get("time", _now_days()))}
    receiver = c["receiver"].lower()
    with server.cond:
        session = _online_session(server, receiver)
        if session is None:
            _waiting(server).setdefault(receiver, []).append(item)
    if session is not None:
        session.send(249, _frame(item))
    return {"ok": True, "delivered": session is not None}


@command("offline_files")
def offline_files(server, c):
    with server.cond:
        return {"waiting": {k: len(v) for k, v in _waiting(server).items()}}


def _logged_in(server, session, user):
    with server.cond:
        items = _waiting(server).pop(user.login.lower(), [])
    for item in items:
        session.send(249, _frame(item))


messaging_login.LOGGED_IN.append(_logged_in)
