"""Small requests a client sends after its login and friend list: relay port, media capabilities, web tabs.

Wire formats (payload = frame without its 3 header bytes):
  28  media capabilities (in)  u8 video (1: camera present and shared), u8 audio (1: microphone present)
  39  get web tabs       (in)  empty; not answered here
  46  get relay port     (in)  u8 1; (out) u16 relay port

Every arrival of 28, 32, 39 and 46 is noted with the fake's monotonic time in milliseconds, so that a test can see
the pacing the client keeps between them.

Control commands:
  request_log   session? -> {"requests": [{"session", "code", "payload" (hex), "ms"}]} in order of arrival
  relay_port    port     answer 46 with this port (by default 46 is not answered)
"""

import time

from messaging_server import PayloadReader, PayloadWriter, command, handler


def _state(server):
    if not hasattr(server, "request_log"):
        server.request_log = []
        server.relay_port = 0
    return server


def note(server, session, code, payload):
    _state(server)
    with server.cond:
        server.request_log.append({"session": session.id, "code": code, "payload": payload.hex(),
                                   "ms": time.monotonic() * 1000.0})


@command("request_log")
def request_log(server, c):
    _state(server)
    sid = c.get("session")
    with server.cond:
        return {"requests": [r for r in server.request_log if sid is None or r["session"] == sid]}


@command("relay_port")
def relay_port(server, c):
    _state(server).relay_port = int(c.get("port", 0))
    return {"ok": True}


@handler(28)
def on_media_capabilities(server, session, payload):
    note(server, session, 28, payload)
    r = PayloadReader(payload)
    session.state["media"] = {"video": r.u8(), "audio": r.u8()}


@handler(39)
def on_get_web_tabs(server, session, payload):
    note(server, session, 39, payload)


@handler(46)
def on_get_relay_port(server, session, payload):
    note(server, session, 46, payload)
    if len(payload) == 1 and payload[0] == 1 and _state(server).relay_port:
        session.send(46, PayloadWriter().u16(_state(server).relay_port).bytes())
