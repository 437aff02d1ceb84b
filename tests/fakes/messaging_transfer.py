"""Relay of file and folder transfer frames, and the server's side of the stop-and-wait file streams.

Relayed frames (payload = frame without its 3 header bytes; s8 = GBK text with a one-byte length). Each starts with
s8 naming the addressee; the fake forwards the frame to that user with the sender's login name in its place:
  61 '=' offer, 62 '>' answer, 63 '?' withdrawn, 64 aborted, 65 'A' block, 66 'B' block ack, 67 'C' start,
  68 'D' finished, 215..224 folder frames.

Stop-and-wait streams with the server (u64 little-endian):
  36 '$' offer      s8 file name, u64 size, u32 offerer id, u8 kind, server path bytes to the end
  37 '%' answer     u32 offerer id, u32 answerer id
  17 head image     16-byte MD5, u8 type, u64 size, u32 offerer id, s8 login name
  18 head answer    u32 offerer id, u8 accept, then u32 answerer id (accept 1) or a name to the end (accept 0)
  19 block          u32 sender id, u64 offset, u16 n, n bytes
  20 block ack      u32 receiver id, u64 next offset
  7  end            u32 own id
The fake answers every upload offer ('$' or 17) with '%' / 18 accept, acknowledges each block, and keeps what arrived;
it pushes files and head images to a user on command and sends the next block on each acknowledgement.

Control commands:
  transfer_config  drop_every? N: every Nth relayed 65 frame is dropped (0: none); block_codes? [codes]: dropped
  transfer_log     -> {"frames": [{"code", "from", "to", "size", "ms"}]} relayed frames (blocks 65/66 are counted
                      only); "ms" is the arrival on the fake's monotonic clock (CLOCK_MONOTONIC, as a client's
                      steady clock), so a test can see the pacing a client keeps
                      and {"blocks": n, "acks": n}
  transfer_inject  to, code, payload (hex): sends one frame to a user as the server (a scripted peer)
  push_file        to, name, content (hex), kind?, path?: offers a file with '$'
  push_head_image  to, login, content (hex), type?: offers a head image with 17
  uploads          -> {"uploads": [{"name", "from", "kind", "path", "content" (hex), "complete"}]}
"""

import hashlib
import struct
import threading
import time

from messaging_server import PayloadReader, PayloadWriter, command, handler

RELAYED = [61, 62, 63, 64, 65, 66, 67, 68] + list(range(215, 225))
BLOCK = 4096


def state(server):
    if not hasattr(server, "transfer_state"):
        server.transfer_state = {
            "drop_every": 0, "block_codes": [], "frames": [], "blocks": 0, "acks": 0, "relayed_blocks": 0,
            "next_id": 0x70000000, "pushes": {}, "uploads": {}, "lock": threading.Lock(),
        }
    return server.transfer_state


def login_of(session):
    return session.state.get("user")


def session_of(server, login):
    user = server.users.get(login.lower())
    if user is None or user.session is None or not user.session.open:
        return None
    return user.session


def relay(code):
    def on_frame(server, session, payload):
        me = login_of(session)
        if not me:
            return
        st = state(server)
        r = PayloadReader(payload)
        target = r.s8()
        rest = payload[r.pos:]
        with st["lock"]:
            if code in st["block_codes"]:
                return
            if code == 65:
                st["blocks"] += 1
                st["relayed_blocks"] += 1
                if st["drop_every"] and st["relayed_blocks"] % st["drop_every"] == 0:
                    return
            elif code == 66:
                st["acks"] += 1
            else:
                st["frames"].append({"code": code, "from": me, "to": target, "size": len(payload),
                                     "ms": time.monotonic() * 1000.0})
        peer = session_of(server, target)
        if peer is not None:
            peer.send(code, PayloadWriter().s8(me).bytes() + rest)
    return on_frame


for _code in RELAYED:
    handler(_code)(relay(_code))


@command("transfer_config")
def transfer_config(server, c):
    st = state(server)
    with st["lock"]:
        if "drop_every" in c:
            st["drop_every"] = int(c["drop_every"])
        if "block_codes" in c:
            st["block_codes"] = [int(x) for x in c["block_codes"]]
    return {"ok": True}


@command("transfer_log")
def transfer_log(server, c):
    st = state(server)
    with st["lock"]:
        return {"frames": list(st["frames"]), "blocks": st["blocks"], "acks": st["acks"]}


@command("transfer_inject")
def transfer_inject(server, c):
    peer = session_of(server, c["to"])
    if peer is None:
        return {"ok": False}
    peer.send(int(c["code"]), bytes.fromhex(c.get("payload", "")))
    return {"ok": True}


def new_id(st):
    with st["lock"]:
        st["next_id"] += 1
        return st["next_id"]


# ---- the server sends: offers, then a block per acknowledgement ----------------------------------------------------

def send_block(session, push, offset):
    data = push["content"][offset:offset + BLOCK]
    session.send(19, struct.pack("<IQH", push["id"], offset, len(data)) + data)


@command("push_file")
def push_file(server, c):
    st = state(server)
    peer = session_of(server, c["to"])
    if peer is None:
        return {"ok": False}
    content = bytes.fromhex(c.get("content", ""))
    pid = new_id(st)
    with st["lock"]:
        st["pushes"][pid] = {"id": pid, "content": content, "peer": None}
    name = c["name"].encode("gbk")
    payload = (struct.pack("<B", len(name)) + name + struct.pack("<QIB", len(content), pid, int(c.get("kind", 0)))
               + c.get("path", "").encode("gbk"))
    peer.send(36, payload)
    return {"ok": True, "id": pid}


@command("push_head_image")
def push_head_image(server, c):
    st = state(server)
    peer = session_of(server, c["to"])
    if peer is None:
        return {"ok": False}
    content = bytes.fromhex(c.get("content", ""))
    pid = new_id(st)
    with st["lock"]:
        st["pushes"][pid] = {"id": pid, "content": content, "peer": None}
    login = c["login"].encode("gbk")
    payload = (hashlib.md5(content).digest() + struct.pack("<BQI", int(c.get("type", 0)), len(content), pid)
               + struct.pack("<B", len(login)) + login)
    peer.send(17, payload)
    return {"ok": True, "id": pid}


def start_push(server, session, pid, peer_id):
    st = state(server)
    with st["lock"]:
        push = st["pushes"].get(pid)
        if push is None:
            return
        push["peer"] = peer_id
    send_block(session, push, 0)


@handler(37)
def on_file_answer(server, session, payload):
    r = PayloadReader(payload)
    offerer, answerer = r.u32(), r.u32()
    start_push(server, session, offerer, answerer)


@handler(18)
def on_head_image_answer(server, session, payload):
    r = PayloadReader(payload)
    offerer = r.u32()
    if r.u8() == 1:
        start_push(server, session, offerer, r.u32())


@handler(20)
def on_block_ack(server, session, payload):
    r = PayloadReader(payload)
    receiver = r.u32()
    offset = struct.unpack("<Q", r.take(8))[0]
    st = state(server)
    with st["lock"]:
        push = next((p for p in st["pushes"].values() if p["peer"] == receiver), None)
    if push is None or offset >= len(push["content"]):
        return
    send_block(session, push, offset)


# ---- the server receives: uploads of files and head images --------------------------------------------------------

# functions(server, session, upload) called after each block of an upload is kept (before it is acknowledged; a hook
# that closes the session stops the upload there).
UPLOAD_BLOCK = []


def start_upload(server, session, name, size, offerer, kind, path):
    st = state(server)
    uid = new_id(st)
    with st["lock"]:
        st["uploads"][uid] = {"name": name, "from": login_of(session), "kind": kind, "path": path, "size": size,
                              "peer": offerer, "content": bytearray(), "complete": size == 0}
    return uid


@handler(36)
def on_file_offer(server, session, payload):
    r = PayloadReader(payload)
    name = r.s8()
    size = struct.unpack("<Q", r.take(8))[0]
    offerer = r.u32()
    kind = r.u8()
    path = r.rest()
    uid = start_upload(server, session, name, size, offerer, kind, path)
    session.send(37, struct.pack("<II", offerer, uid))


@handler(17)
def on_head_image_offer(server, session, payload):
    r = PayloadReader(payload)
    r.take(16)
    kind = r.u8()
    size = struct.unpack("<Q", r.take(8))[0]
    offerer = r.u32()
    login = r.s8()
    uid = start_upload(server, session, login, size, offerer, kind, "head image")
    session.send(18, struct.pack("<IBI", offerer, 1, uid))


@handler(19)
def on_block(server, session, payload):
    r = PayloadReader(payload)
    sender = r.u32()
    offset = struct.unpack("<Q", r.take(8))[0]
    n = r.u16()
    data = r.take(n)
    st = state(server)
    with st["lock"]:
        entry = next(((uid, u) for uid, u in st["uploads"].items() if u["peer"] == sender), None)
        if entry is None:
            return
        uid, up = entry
        if offset != len(up["content"]):
            return
        up["content"] += data
        up["complete"] = len(up["content"]) >= up["size"]
    for hook in UPLOAD_BLOCK:
        hook(server, session, up)
    if session.open:
        session.send(20, struct.pack("<IQ", uid, offset + n))


@command("uploads")
def uploads(server, c):
    st = state(server)
    with st["lock"]:
        return {"uploads": [{"name": u["name"], "from": u["from"], "kind": u["kind"], "path": u["path"],
                             "content": bytes(u["content"]).hex(), "complete": u["complete"]}
                            for u in st["uploads"].values()]}
