"""Address book, system-message interfaces, web tabs and other small requests of the messaging fake.

(Named to load after messaging_requests.py: its frame-39 handler is replaced here by one that also answers, and
still notes the request for the pacing log.)

Wire formats (payload = frame without its 3 header bytes; s8/s16 = GBK text with a one-/two-byte length; integers
little-endian; a paged list is u16 total, u16 first, u16 count and LF-separated lines to the end of the payload):
  108  get groups      (in)  empty; (out) paged, 4 lines a group: id, parent id, name, contact count
  109  get contacts    (in)  s16 text naming the groups (here: group ids joined with ",")
                       (out) paged, 8 lines a contact: entry id, name, mobile, group id, tel, email, note, remark
  111  manage          (in)  u8 modal (0 group, 1 contact), u8 command, s16 item text
                       (out) u8 modal, u8 command, u32 result, u32 message id
  166  interface       (out) s8 id, s8 name, s8 description, u8 shown (1), u8 kind, u8 option a, u8 option b
  167  options         (in)  s8 own login, s8 interface id, u8 option a, u8 option b
  39   get web tabs    (in)  empty; answered only once a test configured tabs
  40   web tabs        (out) u8 count, then 8 lines a tab: id, name, image, navigate type, post fields, url,
                             must show ("1"), a further text
  164  daily news      (out) u8 show, u8 every login
  161  name list       (in)  s16 login names joined with LF

Control commands:
  tabs_requests  session? -> {"requests": [{"session", "code", ...decoded fields}]}
  tabs_config    groups? [{id, parent, name, total}], contacts? [{id, name, mobile, group, tel, email, note, remark}],
                 tabs? [{id, name, image, type, post, url, must_show, extra}], page?, manage_result?, raw_tabs? (hex)
  tabs_push      session, code 166 (id, name, description, shown, kind, a, b) or 164 (show, every_login)
"""

import struct

import messaging_requests
import decoded_requests
from messaging_server import PayloadReader, PayloadWriter, command, handler

decoded_requests.add_listing("tabs")


def _state(server):
    if not hasattr(server, "tabs"):
        server.tabs = {"groups": [], "contacts": [], "tabs": [], "page": 50, "manage_result": 1,
                       "message_id": 0, "raw_tabs": None}
    return server.tabs


def _paged(session, code, items, page):
    total, first = len(items), 0
    while True:
        chunk = items[first:first + page]
        text = "\n".join("\n".join(lines) for lines in chunk)
        session.send(code, struct.pack("<HHH", total, first, len(chunk)) + text.encode("gbk"))
        first += len(chunk)
        if first >= total:
            return


@command("tabs_config")
def tabs_config(server, c):
    st = _state(server)
    for key in ("groups", "contacts", "tabs", "page", "manage_result", "raw_tabs"):
        if key in c:
            st[key] = c[key]
    if "tabs" in c or "raw_tabs" in c:
        st["answer_tabs"] = True
    return {"ok": True}


@command("tabs_push")
def tabs_push(server, c):
    session = decoded_requests.session_of_command(server, c)
    if session is None:
        return {"error": "no such session"}
    code = int(c["code"])
    if code == 166:
        w = PayloadWriter().s8(c.get("id", "")).s8(c.get("name", "")).s8(c.get("description", ""))
        w.u8(c.get("shown", 1)).u8(c.get("kind", 0)).u8(c.get("a", 0)).u8(c.get("b", 0))
    elif code == 164:
        w = PayloadWriter().u8(c.get("show", 0)).u8(c.get("every_login", 0))
    else:
        return {"error": "cannot push %d" % code}
    session.send(code, w.bytes())
    return {"ok": True}


@handler(108)
def on_get_groups(server, session, payload):
    decoded_requests.note(server, "tabs", session, 108, size=len(payload))
    st = _state(server)
    groups = [[g["id"], g.get("parent", "0"), g.get("name", ""), str(g.get("total", 0))] for g in st["groups"]]
    _paged(session, 108, groups, st["page"])


@handler(109)
def on_get_contacts(server, session, payload):
    text = PayloadReader(payload).s16()
    decoded_requests.note(server, "tabs", session, 109, groups=text)
    st = _state(server)
    wanted = set(text.split(","))
    contacts = [[x["id"], x.get("name", ""), x.get("mobile", ""), x.get("group", ""), x.get("tel", ""),
                 x.get("email", ""), x.get("note", ""), x.get("remark", "")]
                for x in st["contacts"] if x.get("group") in wanted]
    _paged(session, 109, contacts, st["page"])


@handler(111)
def on_manage(server, session, payload):
    r = PayloadReader(payload)
    modal, cmd, text = r.u8(), r.u8(), r.s16()
    decoded_requests.note(server, "tabs", session, 111, modal=modal, command=cmd, text=text)
    st = _state(server)
    st["message_id"] += 1
    session.send(111, struct.pack("<BBII", modal, cmd, int(st["manage_result"]), st["message_id"]))


@handler(167)
def on_options(server, session, payload):
    r = PayloadReader(payload)
    decoded_requests.note(server, "tabs", session, 167, login=r.s8(), id=r.s8(), a=r.u8(), b=r.u8())


@handler(161)
def on_name_list(server, session, payload):
    decoded_requests.note(server, "tabs", session, 161, names=PayloadReader(payload).s16())


@handler(39)
def on_get_web_tabs(server, session, payload):
    messaging_requests.note(server, session, 39, payload)
    st = _state(server)
    if not st.get("answer_tabs"):
        return
    if st["raw_tabs"] is not None:
        session.send(40, bytes.fromhex(st["raw_tabs"]))
        return
    lines = []
    for t in st["tabs"]:
        lines += [t.get("id", ""), t.get("name", ""), t.get("image", ""), t.get("type", "GET"), t.get("post", ""),
                  t.get("url", ""), "1" if t.get("must_show") else "0", t.get("extra", "")]
    session.send(40, PayloadWriter().u8(len(st["tabs"])).rest("\n".join(lines)).bytes())
