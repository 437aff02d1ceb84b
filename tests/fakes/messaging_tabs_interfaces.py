"""The kinds of system message the messaging fake can deliver, and each user's choice of where they go; and the
business-trip answer a user set, told again to each new session of the user (the server keeps it, not the client).

(Named to load after messaging_tabs.py: its frame-167 handler is replaced here by one that also keeps the choice, and
still notes the request for the tabs listing.)

Wire formats (see messaging_tabs.py):
  166  interface  (out) s8 id, s8 name, s8 description, u8 shown (1), u8 kind, u8 option a, u8 option b
  167  options    (in)  s8 own login, s8 interface id, u8 option a (to the client), u8 option b (to the phone)

Control commands:
  sysmsg_config  interfaces [{id, name, description, kind?, a?, b?}], login: from then on every new session of that
                 login is sent one frame 166 for each interface, a second after it appears, with the login's own
                 choices (those of the config until the login sends 167), then frame 151 with the login's
                 business-trip answer when one is set (messaging_sms.py keeps it).
  sysmsg_demo    login?: the demo's interfaces for the login (default "demo").
"""

import threading
import time

import decoded_requests
from messaging_server import PayloadReader, PayloadWriter, command, handler

DEMO_INTERFACES = [
    {"id": "1", "name": "审批提醒", "description": "待审批的请假、出差和报销", "a": 1, "b": 0},
    {"id": "2", "name": "会议通知", "description": "会议的时间、地点和变更", "a": 1, "b": 1},
    {"id": "3", "name": "系统维护", "description": "服务器维护和升级的公告", "a": 0, "b": 0},
]


def _state(server):
    if not hasattr(server, "sysmsg"):
        server.sysmsg = {"interfaces": [], "choices": {}, "watched": set()}
    return server.sysmsg


def _frames(server, login):
    st = _state(server)
    with server.cond:
        choices = dict(st["choices"].get(login.lower(), {}))
        interfaces = list(st["interfaces"])
    for i in interfaces:
        a, b = choices.get(i["id"], (int(i.get("a", 0)), int(i.get("b", 0))))
        w = PayloadWriter().s8(i["id"]).s8(i["name"]).s8(i.get("description", ""))
        yield w.u8(1).u8(int(i.get("kind", 0))).u8(a).u8(b).bytes()


def _watch(server, login):
    served = set()
    while True:
        time.sleep(0.5)
        me = server.users.get(login.lower())
        session = me.session if me is not None else None
        if session is None or not getattr(session, "open", False) or id(session) in served:
            continue
        served.add(id(session))
        time.sleep(1)
        for payload in _frames(server, login):
            if session.open:
                session.send(166, payload)
        answer = me.extra.get("auto_answer") if hasattr(me, "extra") else None
        if answer is not None and session.open:
            session.send(151, PayloadWriter().u8(1).rest(answer).bytes())


@command("sysmsg_config")
def sysmsg_config(server, c):
    st = _state(server)
    login = c.get("login", "demo")
    with server.cond:
        st["interfaces"] = list(c.get("interfaces", []))
        watch = login.lower() not in st["watched"]
        st["watched"].add(login.lower())
    if watch:
        threading.Thread(target=_watch, args=(server, login), daemon=True).start()
    return {"ok": True}


@command("sysmsg_demo")
def sysmsg_demo(server, c):
    return sysmsg_config(server, {"interfaces": DEMO_INTERFACES, "login": c.get("login", "demo")})


@handler(167)
def on_options(server, session, payload):
    r = PayloadReader(payload)
    login, iid, a, b = r.s8(), r.s8(), r.u8(), r.u8()
    decoded_requests.note(server, "tabs", session, 167, login=login, id=iid, a=a, b=b)
    # Kept for the session's own login, whatever name the frame carries.
    owner = session.state.get("user", login)
    with server.cond:
        _state(server)["choices"].setdefault(owner.lower(), {})[iid] = (a, b)
