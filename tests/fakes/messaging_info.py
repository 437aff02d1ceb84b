"""User information, extended information and head images of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8 = GBK text with a one-byte length; integers
little-endian):
  6    get information   (in)  u8 explicit (1: a view asks); login name to the end of the payload
  7    information       (out) s8 login, s8 display name, s8 watchword, s8 remarks (remark, remark tel, remark mobile,
                                each with "NONE" appended, joined by LF), s8 head hash, u8 head type, u8 camera,
                                u8 microphone, 4 bytes IPv4 (first part first), u16 listen port, s8 mobile, s8 tel,
                                s8 email
  22   head image changed(out) s8 login, s8 head hash, u8 head type
  24   name changed      (out) s8 login, s8 display name, s8 watchword
  27   reset head image  (in)  empty; everyone online hears 22 with an empty hash and type 255
  29   media changed     (out) s8 login, u8 camera, u8 microphone
  41   get ex info       (in)  s8 login, u32 version the client holds; answered with 42 (always: the client decides)
  42   ex info           (out) s8 login, u32 version, u8 secret, text: true name, sex, company, branch, duty, trade,
                                country, province, city, tel, mobile, email, post code, address, url, short mobile,
                                office id, introduction lines; every line ended by LF
  43   modify ex info    (in)  u32 version stamp, u8 secret, text as in 42; everyone else online hears 44
  44   ex info changed   (out) s8 login, u32 version
  152  get auto answer   (in)  login name to the end of the payload
       auto answer       (out) s8 login, u8 enabled, the answer text to the end when enabled

A user's fields are the extra fields of add_user: display_name, watchword, remark, remark_tel, remark_mobile,
head_hash, head_type, camera, microphone, ip, port, mobile, tel, email; ex (an object of the extended fields, with
version, secret, sex, intro); auto_answer (text; absent = disabled).

Control commands:
  info_requests  session? -> {"requests": [{"session", "code", ...decoded fields}]}
  info_push      session, code (22, 24 or 29), login -> the frame from the user's current fields
"""

import struct

import messaging_server as ms
import decoded_requests
from messaging_server import PayloadReader, PayloadWriter, command, handler

decoded_requests.add_listing("info")

EX_FIELDS = ["true_name", "sex", "company", "branch", "duty", "calling", "country", "province", "city", "tel",
             "mobile", "email", "post", "address", "url", "short_mobile", "office_id"]


def _user(server, login):
    return server.users.get(login.strip().lower())


def _others(server):
    with server.cond:
        return [u.session for u in server.users.values() if u.session is not None and u.session.open]


def information(u):
    x = u.extra
    remarks = "\n".join(x.get(k, "") + "NONE" for k in ("remark", "remark_tel", "remark_mobile"))
    ip = [int(p) for p in x.get("ip", "0.0.0.0").split(".")]
    w = PayloadWriter().s8(u.login).s8(x.get("display_name", u.display_name)).s8(x.get("watchword", ""))
    w.s8(remarks).s8(x.get("head_hash", "")).u8(int(x.get("head_type", 255)))
    w.u8(1 if x.get("camera") else 0).u8(1 if x.get("microphone") else 0)
    w.data += bytes(ip)
    w.u16(int(x.get("port", 0))).s8(x.get("mobile", "")).s8(x.get("tel", "")).s8(x.get("email", ""))
    return w.bytes()


def ex_text(ex):
    lines = [str(ex.get(k, 2 if k == "sex" else "")) for k in EX_FIELDS] + ex.get("intro", "").split("\n")
    return "".join(l + "\n" for l in lines)


def parse_ex_text(text):
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    ex = dict(zip(EX_FIELDS, lines))
    ex["intro"] = "\n".join(lines[len(EX_FIELDS):])
    return ex


@command("info_push")
def info_push(server, c):
    session = decoded_requests.session_of_command(server, c)
    u = _user(server, c.get("login", ""))
    if session is None or u is None:
        return {"error": "no such session or user"}
    x, code = u.extra, int(c["code"])
    if code == 22:
        session.send(22, PayloadWriter().s8(u.login).s8(x.get("head_hash", "")).u8(int(x.get("head_type", 255)))
                     .bytes())
    elif code == 24:
        session.send(24, PayloadWriter().s8(u.login).s8(x.get("display_name", u.display_name))
                     .s8(x.get("watchword", "")).bytes())
    elif code == 29:
        session.send(29, PayloadWriter().s8(u.login).u8(1 if x.get("camera") else 0)
                     .u8(1 if x.get("microphone") else 0).bytes())
    else:
        return {"error": "cannot push %d" % code}
    return {"ok": True}


@handler(6)
def on_get_information(server, session, payload):
    r = PayloadReader(payload)
    explicit = r.u8()
    login = r.rest()
    decoded_requests.note(server, "info", session, 6, explicit=explicit, login=login)
    u = _user(server, login)
    if u is not None:
        session.send(7, information(u))


@handler(27)
def on_reset_head_image(server, session, payload):
    decoded_requests.note(server, "info", session, 27, size=len(payload))
    me = _user(server, session.state.get("user", ""))
    if me is None:
        return
    me.extra["head_hash"], me.extra["head_type"] = "", 255
    for s in _others(server):
        s.send(22, PayloadWriter().s8(me.login).s8("").u8(255).bytes())


@handler(41)
def on_get_ex_information(server, session, payload):
    r = PayloadReader(payload)
    login = r.s8()
    version = r.u32()
    decoded_requests.note(server, "info", session, 41, login=login, version=version)
    u = _user(server, login)
    if u is None:
        return
    ex = u.extra.get("ex", {})
    w = PayloadWriter().s8(u.login).u32(int(ex.get("version", 1))).u8(int(ex.get("secret", 0)))
    session.send(42, w.rest(ex_text(ex)).bytes())


@handler(43)
def on_modify_ex_information(server, session, payload):
    r = PayloadReader(payload)
    version = r.u32()
    secret = r.u8()
    text = r.rest()
    ex = parse_ex_text(text)
    decoded_requests.note(server, "info", session, 43, version=version, secret=secret, text=text, ex=ex)
    me = _user(server, session.state.get("user", ""))
    if me is None:
        return
    me.extra["ex"] = dict(ex, version=version, secret=secret)
    for s in _others(server):
        if s is not session:
            s.send(44, PayloadWriter().s8(me.login).u32(version).bytes())


@handler(152)
def on_get_auto_answer(server, session, payload):
    login = PayloadReader(payload).rest()
    decoded_requests.note(server, "info", session, 152, login=login)
    u = _user(server, login)
    if u is None:
        return
    answer = u.extra.get("auto_answer")
    w = PayloadWriter().s8(u.login).u8(0 if answer is None else 1)
    if answer is not None:
        w.rest(answer)
    session.send(152, w.bytes())
