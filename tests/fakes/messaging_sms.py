"""Teams, SMS, custom messages, server procedures, offline answers and offline files of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8/s16 = GBK text with a one-/two-byte length; integers
little-endian; times are 8-byte IEEE day counts):
  120  quit team       (in)  s8 team id
  121  disband team    (in)  s8 team id
  253  send SMS        (in)  s8 receivers (mobile numbers or logins joined with ","), s16 text, u32 message id,
                             u8 timed, 8-byte send time when timed
       SMS result      (out) u32 message id, i32 result (0 sent, 1 no quota left)
  252  SMS received    (out) s8 sender (the sender's mobile number, else login), s8 text, 8-byte time
  201  quota request   (in)  empty
       quota           (out) u8 per day (0: per month), u8 mode (0 department, 1 personal), u32 sent, u32 remaining
  248  custom message  (in)  s8 receiver, s8 sender name, s8 content
  254  custom message  (out, to the receiver) s16 content
  255  procedure       (in)  s8 name, s16 input; (out) s8 name, s16 input, s16 output
  151  offline answer  (in)  u8 enabled, the text to the end when enabled; answered with the same frame as stored
  249  offline file    (out) s8 file name, s8 sender, 8-byte size, 8-byte send time

An SMS to a number that a user's "mobile" field holds (or to a login) reaches that user when online. Every sent SMS
counts against the sender's quota (sms_config remain; the default is 100).

Control commands:
  sms_requests  session? -> {"requests": [{"session", "code", ...decoded fields}]}
  sms_config    remain?, per_day?, mode?, procedures? {name: output}
  sms_push      session, code 249, name, sender, size, days
"""

import struct

import decoded_requests
from messaging_server import PayloadReader, PayloadWriter, command, handler

decoded_requests.add_listing("sms")


def _state(server):
    if not hasattr(server, "sms"):
        server.sms = {"remain": 100, "sent": 0, "per_day": 1, "mode": 1, "procedures": {}}
    return server.sms


def _me(server, session):
    return server.users.get(session.state.get("user", "").lower())


def _online(user):
    return user is not None and user.session is not None and user.session.open


@command("sms_config")
def sms_config(server, c):
    st = _state(server)
    for key in ("remain", "per_day", "mode", "procedures"):
        if key in c:
            st[key] = c[key]
    return {"ok": True}


@command("sms_push")
def sms_push(server, c):
    session = decoded_requests.session_of_command(server, c)
    if session is None:
        return {"error": "no such session"}
    w = PayloadWriter().s8(c.get("name", "")).s8(c.get("sender", ""))
    w.data += struct.pack("<qd", int(c.get("size", 0)), float(c.get("days", 0)))
    session.send(249, w.bytes())
    return {"ok": True}


@handler(120)
def on_quit_team(server, session, payload):
    decoded_requests.note(server, "sms", session, 120, team=PayloadReader(payload).s8())


@handler(121)
def on_disband_team(server, session, payload):
    decoded_requests.note(server, "sms", session, 121, team=PayloadReader(payload).s8())


@handler(253)
def on_sms(server, session, payload):
    r = PayloadReader(payload)
    receivers, text, mid, timed = r.s8(), r.s16(), r.u32(), r.u8()
    when = struct.unpack("<d", r.take(8))[0] if timed else None
    decoded_requests.note(server, "sms", session, 253, receivers=receivers, text=text, id=mid, timed=timed, time=when,
          size=len(payload) + 3)
    st = _state(server)
    if st["remain"] <= 0:
        session.send(253, struct.pack("<Ii", mid, 1))
        return
    st["remain"] -= 1
    st["sent"] += 1
    me = _me(server, session)
    sender = (me.extra.get("mobile") or me.login) if me else ""
    with server.cond:
        users = list(server.users.values())
    for number in receivers.split(","):
        number = number.strip()
        for u in users:
            if _online(u) and number and number in (u.extra.get("mobile"), u.login):
                w = PayloadWriter().s8(sender).s8(text)
                w.data += struct.pack("<d", when if when is not None else 46000.0)
                u.session.send(252, w.bytes())
    session.send(253, struct.pack("<Ii", mid, 0))


@handler(201)
def on_quota(server, session, payload):
    decoded_requests.note(server, "sms", session, 201, size=len(payload))
    st = _state(server)
    session.send(201, struct.pack("<BBII", int(st["per_day"]), int(st["mode"]), st["sent"], st["remain"]))


@handler(248)
def on_custom(server, session, payload):
    r = PayloadReader(payload)
    receiver, sender, content = r.s8(), r.s8(), r.s8()
    decoded_requests.note(server, "sms", session, 248, receiver=receiver, sender=sender, content=content)
    target = server.users.get(receiver.lower())
    if _online(target):
        target.session.send(254, PayloadWriter().s16(content).bytes())


@handler(255)
def on_procedure(server, session, payload):
    r = PayloadReader(payload)
    name, arg = r.s8(), r.s16()
    decoded_requests.note(server, "sms", session, 255, name=name, arg=arg)
    out = _state(server)["procedures"].get(name, "")
    session.send(255, PayloadWriter().s8(name).s16(arg).s16(out).bytes())


@handler(151)
def on_offline_answer(server, session, payload):
    r = PayloadReader(payload)
    enabled = r.u8()
    text = r.rest() if enabled else ""
    decoded_requests.note(server, "sms", session, 151, enabled=enabled, text=text, size=len(payload) + 3)
    me = _me(server, session)
    if me is not None:
        if enabled:
            me.extra["auto_answer"] = text
        else:
            me.extra.pop("auto_answer", None)
    w = PayloadWriter().u8(enabled)
    if enabled:
        w.rest(text)
    session.send(151, w.bytes())
