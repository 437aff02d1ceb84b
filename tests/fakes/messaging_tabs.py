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
                 tabs? [{id, name, image, type, post, url, must_show, extra}], page?, manage_result?, raw_tabs? (hex),
                 apply? (true: commands 111 change the book as a server does, see below), fail_next? (count)

With apply on, the item text of 111 is read as LF-separated fields whose first is the message id, which the answer
echoes; the result is the new id for a new group or contact, 1 for other changes, 0xFFFFFFFF when refused (unknown
group or contact, a sibling group of the same name, a group moved under itself, or fail_next asked for it):
  group   1 new (id, name, "0", parent, login)    2 rename (id, name, group, parent, login)
          3 delete (id, ids joined by ",", group, parent, login)    4 move (id, name, group, new parent, login)
  contact 1 new (id, "", name, mobile, tel, email, remark, remark name, group)   2 change (id, contact, same fields)
          3 delete (id, contact, ...)   4 add many (id, logins joined by ",", 6 empty, group)
          5 move (id, contact, caption, mobile, "", "", old group, "", new group)
          6 remark name (id, contact, caption, mobile, tel, email, remark, remark name, group)
With apply on, the contact count of each group is counted from its contacts.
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
    for key in ("groups", "contacts", "tabs", "page", "manage_result", "raw_tabs", "apply", "fail_next"):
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
    def total(g):
        if st.get("apply"):
            return sum(1 for x in st["contacts"] if x.get("group") == g["id"])
        return g.get("total", 0)
    groups = [[g["id"], g.get("parent", "0"), g.get("name", ""), str(total(g))] for g in st["groups"]]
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
    if st.get("apply"):
        fields = text.split("\n")
        try:
            message_id = int(fields[0]) & 0xFFFFFFFF
        except ValueError:
            message_id = 0
        with server.cond:
            result = _apply(st, modal, cmd, fields)
        if st.get("fail_next", 0) > 0:
            st["fail_next"] -= 1
            result = FAILED
        session.send(111, struct.pack("<BBII", modal, cmd, result, message_id))
        return
    st["message_id"] += 1
    session.send(111, struct.pack("<BBII", modal, cmd, int(st["manage_result"]), st["message_id"]))


FAILED = 0xFFFFFFFF


def _subtree(groups, root):
    ids, todo = [], [root]
    while todo:
        g = todo.pop(0)
        if g in ids:
            continue
        ids.append(g)
        todo += [x["id"] for x in groups if x.get("parent") == g]
    return ids


def _apply(st, modal, cmd, f):
    f = f + [""] * (10 - len(f))
    groups, contacts = st["groups"], st["contacts"]
    by_id = {g["id"]: g for g in groups}
    st.setdefault("next_id", 5000)
    if modal == 0:
        if cmd == 1:
            name, parent = f[1], f[3]
            if parent not in by_id or any(g.get("parent") == parent and g["name"] == name for g in groups):
                return FAILED
            st["next_id"] += 1
            groups.append({"id": str(st["next_id"]), "parent": parent, "name": name, "total": 0})
            return st["next_id"]
        group = by_id.get(f[2])
        if group is None or group.get("parent") == "0":
            return FAILED
        if cmd == 2:
            group["name"] = f[1]
            return 1
        if cmd == 3:
            ids = f[1].split(",")
            st["groups"] = [g for g in groups if g["id"] not in ids]
            st["contacts"] = [c for c in contacts if c.get("group") not in ids]
            return 1
        if cmd == 4:
            target = f[3]
            if target not in by_id or target in _subtree(groups, group["id"]):
                return FAILED
            group["parent"] = target
            return 1
        return FAILED
    if cmd == 1:
        if f[8] not in by_id:
            return FAILED
        st["next_id"] += 1
        contacts.append({"id": str(st["next_id"]), "name": f[2], "mobile": f[3], "tel": f[4], "email": f[5],
                         "note": f[6], "remark": f[7], "group": f[8]})
        return st["next_id"]
    if cmd == 4:
        if f[8] not in by_id:
            return FAILED
        for login in [x for x in f[1].split(",") if x]:
            contacts.append({"id": login, "name": login, "mobile": "", "group": f[8]})
        return 1
    contact = next((c for c in contacts if c["id"].split("-", 1)[-1] == f[1]), None)
    if contact is None:
        return FAILED
    if cmd == 2:
        contact.update({"name": f[2], "mobile": f[3], "tel": f[4], "email": f[5], "note": f[6], "remark": f[7]})
        return 1
    if cmd == 3:
        contacts.remove(contact)
        return 1
    if cmd == 5:
        if f[8] not in by_id:
            return FAILED
        contact["group"] = f[8]
        return 1
    if cmd == 6:
        contact["remark"] = f[7]
        return 1
    return FAILED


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
