"""Relay of voice, video and remote-assistance frames in the messaging fake.

Every one of these frames starts, after its 3 header bytes, with s8 = the login name of the user it is meant for.
The server delivers it to that user with the name replaced by the login name of the user who sent it; the rest of
the payload is passed on untouched.

  voice       71 'G' request, 72 'H' answer (u8 accept), 73 'I' cancel, 74 'J' stop, 75 'K' link made (u32 box id),
              76 'L' voice (325 bytes of GSM 6.10, when no direct link carries it)
  video       77 'M' request, 78 'N' answer (u8), 79 'O' cancel, 80 'P' stop, 81 'Q' link made (u32 box id),
              82 'R' picture chunk (u16 size, u8 count, u8 index, u8 number, bytes), 83 'S' chunk acknowledgement
  assistance  225 be-controlled answer (u8), 226 cancel of control, 227 control answer (u8), 228 control request,
              229 cursor (i32 x, i32 y), 230 input (u8 size, 16-byte record), 231 picture acknowledgement,
              232 picture chunk (u16 index, bytes), 233 picture header (5 × u16), 234 screen size (i32, i32),
              235 link made (u32 box id), 236 stop, 237 cancel, 238 answer (u8), 239 request

Control command:
  media_relayed  -> {"relayed": [{"code", "from", "to"}]} the media frames forwarded so far
"""

from messaging_server import PayloadReader, PayloadWriter, command, handler

MEDIA_CODES = list(range(71, 84)) + list(range(225, 240))


def relayed_list(server):
    if not hasattr(server, "media_relayed"):
        server.media_relayed = []
    return server.media_relayed


@command("media_relayed")
def media_relayed(server, c):
    with server.cond:
        return {"relayed": list(relayed_list(server))}


def make_relay(code):
    def relay(server, session, payload):
        name = session.state.get("user")
        me = server.users.get(name.lower()) if name else None
        if me is None:
            return
        r = PayloadReader(payload)
        target = r.s8()
        rest = payload[r.pos:]
        with server.cond:
            relayed_list(server).append({"code": code, "from": me.login, "to": target})
        peer = server.users.get(target.lower())
        if peer is None or peer.session is None or not peer.session.open:
            return
        peer.session.send(code, PayloadWriter().s8(me.login).bytes() + rest)

    return relay


for _code in MEDIA_CODES:
    handler(_code)(make_relay(_code))
