"""System messages, notices, faces and small requests of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8/s16 = GBK text with a one-/two-byte length; integers
little-endian):
  168  message read    (in)  s8 text, u32 a, u32 b, u32 c, u8 flag
  162  unread count    (in)  u8 kind; (out) i16 count
  92   notice          (in)  s8 receiver, one byte 0, s16 text
  69   please send face(in)  s8 login asked, 32 bytes face digest text; (out, to that user) s8 asking login, 32 bytes
  134  face file       (in)  s8 login, the face code to the end of the payload
  145  system message  (out) u32 id, u8 type, u8 extra flag, u8 position, i16 left, i16 top, i16 width, i16 height,
                             u16 extra value, i16 auto-close time, u8 max show count, s8 title, s16 content, s16 url
  146  advertisements  (out) three blocks: u8 visible, s16 address, u16 size (the third: s16 text instead of the size)
  163  notices         (out) u8 count, then 3 lines a notice: title, content, valid-until day count (decimal point)
  93   history backup  (out) s8 name, 8-byte day count (IEEE double)
  94   ignored record  (out) s8, s8, s8, one byte, 8 bytes

Control commands:
  notices_requests  session? -> {"requests": [{"session", "code", ...decoded fields}]}
  notices_config    unread? (the count 162 answers)
  notices_push      session, code, and the fields of that frame (see push below); raw? (hex payload as is)
"""

import struct

import decoded_requests
from messaging_server import PayloadReader, PayloadWriter, command, handler

decoded_requests.add_listing("notices")


def _state(server):
    if not hasattr(server, "notices"):
        server.notices = {"unread": 0}
    return server.notices


@command("notices_config")
def notices_config(server, c):
    if "unread" in c:
        _state(server)["unread"] = int(c["unread"])
    return {"ok": True}


@command("notices_push")
def notices_push(server, c):
    session = decoded_requests.session_of_command(server, c)
    if session is None:
        return {"error": "no such session"}
    code = int(c["code"])
    if "raw" in c:
        session.send(code, bytes.fromhex(c["raw"]))
        return {"ok": True}
    frame = push_frame(code, c)
    if frame is None:
        return {"error": "cannot push %d" % code}
    session.send(code, frame)
    return {"ok": True}


def push_frame(code, c):
    """The payload of a frame the server pushes (145, 146, 163, 93) from the fields of notices_push, or None."""
    w = PayloadWriter()
    if code == 145:
        w.u32(c.get("id", 0)).u8(c.get("type", 0)).u8(c.get("extra_flag", 0)).u8(c.get("position", 0))
        w.data += struct.pack("<hhhhHh", c.get("left", 0), c.get("top", 0), c.get("width", 0), c.get("height", 0),
                              c.get("extra_value", 0), c.get("auto_close", 0))
        w.u8(c.get("max_show", 0)).s8(c.get("title", "")).s16(c.get("content", "")).s16(c.get("url", ""))
    elif code == 146:
        for i, block in enumerate(c.get("blocks", [])):
            w.u8(block.get("visible", 0)).s16(block.get("url", ""))
            if i < 2:
                w.u16(block.get("size", 0))
            else:
                w.s16(block.get("text", ""))
    elif code == 163:
        notices = c.get("notices", [])
        w.u8(c.get("count", len(notices)))
        w.rest("\n".join("%s\n%s\n%s" % (n["title"], n["content"], n["valid_until"]) for n in notices))
    elif code == 93:
        w.s8(c.get("name", ""))
        w.data += struct.pack("<d", float(c.get("days", 0)))
    else:
        return None
    return w.bytes()


@handler(168)
def on_message_read(server, session, payload):
    r = PayloadReader(payload)
    decoded_requests.note(server, "notices", session, 168, text=r.s8(), a=r.u32(), b=r.u32(), c=r.u32(),
                          flag=r.u8(), size=len(payload) + 3)


@handler(162)
def on_unread_count(server, session, payload):
    kind = PayloadReader(payload).u8()
    decoded_requests.note(server, "notices", session, 162, kind=kind)
    session.send(162, struct.pack("<h", _state(server)["unread"]))


@handler(92)
def on_notice(server, session, payload):
    r = PayloadReader(payload)
    decoded_requests.note(server, "notices", session, 92, receiver=r.s8(), zero=r.u8(), text=r.s16())


@handler(69)
def on_please_send_face(server, session, payload):
    r = PayloadReader(payload)
    login = r.s8()
    face = r.take(32).decode("latin-1")
    decoded_requests.note(server, "notices", session, 69, login=login, face=face, size=len(payload) + 3)
    me = session.state.get("user", "")
    target = server.users.get(login.lower())
    if target is not None and target.session is not None and target.session.open:
        target.session.send(69, PayloadWriter().s8(me).bytes() + face.encode("latin-1"))


@handler(134)
def on_face_file(server, session, payload):
    r = PayloadReader(payload)
    decoded_requests.note(server, "notices", session, 134, login=r.s8(), face=r.rest())
