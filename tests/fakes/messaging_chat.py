"""Relay of chat frames and peer-link offers in the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8 = GBK text with a one-byte length):
  58  chat message   s8 receiver, s8 sender, u32 id, 8-byte time, s8 font, u16-length text, u8 sign-for flag
  59  acknowledgement s8 author, s8 author, u32 id
  70  typing notice  s8 peer, s8 own name, u8 flag
  160 shake notice   s8 peer, s8 own name
  49  peer offer     s8 login name, u32 box id, u8 opening flag, [u32 target box id when the flag is 0], s8 address
                     list, u8 port count, u16 ports, u8 attach flag

58, 59, 70 and 160 are forwarded unchanged to the user their first name addresses. An offer names the peer to reach
when it comes in; the fake forwards it with the name of the user who sent it in its place.

Control commands:
  chat_config   drop_to? [logins]: frames relayed to these users are dropped (their sessions stay up)
                refuse_direct?: offers are forwarded without addresses or ports, so no direct link is tried
                port_map?: {port: other port}: offers are forwarded with 127.0.0.1 as the address and each port
                           replaced by its entry, so a direct link goes through a proxy listening there
  relayed       -> {"relayed": [{"code", "from", "to"}]} what was forwarded so far
"""

from messaging_server import PayloadReader, PayloadWriter, command, handler


def options(server):
    if not hasattr(server, "chat_options"):
        server.chat_options = {"drop_to": [], "refuse_direct": False, "port_map": {}}
        server.chat_relayed = []
    return server.chat_options


@command("chat_config")
def chat_config(server, c):
    opts = options(server)
    if "drop_to" in c:
        opts["drop_to"] = [n.lower() for n in c["drop_to"]]
    if "refuse_direct" in c:
        opts["refuse_direct"] = bool(c["refuse_direct"])
    if "port_map" in c:
        opts["port_map"] = {int(k): int(v) for k, v in c["port_map"].items()}
    return {"ok": True}


@command("relayed")
def relayed(server, c):
    options(server)
    with server.cond:
        return {"relayed": list(server.chat_relayed)}


def sender_of(server, session):
    name = session.state.get("user")
    return server.users.get(name.lower()) if name else None


def forward(server, session, code, target, payload):
    # Kept as lean as the raw pipe, so the chat benchmark's relay costs what a pipe costs.
    me = sender_of(server, session)
    if me is None:
        return
    opts = options(server)
    with server.cond:
        server.chat_relayed.append({"code": code, "from": me.login, "to": target})
    to = target.lower()
    if to in opts["drop_to"]:
        return
    peer = server.users.get(to)
    if peer is None:
        return
    s = peer.session
    if s is not None and s.open:
        s.send(code, payload)


_names = {}  # encoded name -> text: decoding GBK costs more than the rest of a relay


def first_name(payload):
    # The s8 at the front, read in place; a payload shorter than its length byte gives what is there.
    raw = payload[1:1 + payload[0]] if payload else b""
    name = _names.get(raw)
    if name is None:
        name = raw.decode("gbk", "replace")
        if len(_names) < 4096:
            _names[raw] = name
    return name


@handler(58)
def on_chat_message(server, session, payload):
    forward(server, session, 58, first_name(payload), payload)


@handler(59)
def on_message_ack(server, session, payload):
    forward(server, session, 59, first_name(payload), payload)


@handler(70)
def on_inputting(server, session, payload):
    forward(server, session, 70, first_name(payload), payload)


@handler(160)
def on_shake(server, session, payload):
    forward(server, session, 160, first_name(payload), payload)


@handler(49)
def on_peer_offer(server, session, payload):
    me = sender_of(server, session)
    if me is None:
        return
    r = PayloadReader(payload)
    target = r.s8()
    box_id = r.u32()
    opening = r.u8()
    target_box = r.u32() if opening == 0 else None
    addresses = r.s8()
    ports = [r.u16() for _ in range(r.u8())]
    attach = r.u8() if r.pos < len(payload) else 0
    if options(server)["refuse_direct"]:
        addresses, ports = "", []
    elif options(server)["port_map"]:
        port_map = options(server)["port_map"]
        addresses, ports = "127.0.0.1", [port_map.get(p, p) for p in ports]
    w = PayloadWriter().s8(me.login).u32(box_id).u8(opening)
    if target_box is not None:
        w.u32(target_box)
    w.s8(addresses).u8(len(ports))
    for p in ports:
        w.u16(p)
    w.u8(attach)
    forward(server, session, 49, target, w.bytes())
