#!/usr/bin/env python3
"""Loopback stand-in for the organisation's messaging server, for tests and the demo.

Speaks the server side of the messaging protocol from its wire tables:
  frame      u8 code, u16 little-endian total length (the 3 header bytes included), payload
  hello      code 1, payload: 4 unused bytes, u8 work mode, 8-byte key
  scrambling frames from clients are scrambled from byte 3 on with the key of the hello; the key advances with every
             frame: plain[n] = c[n] ^ c[n-1] ^ K[n % 8] (plain[0] = c[0] ^ K[0]); then each K[n % 8] += plain[n]
             with end-around carry (a sum above 255 loses 255). Frames to clients are plain.

Driven over stdin/stdout, one JSON object a line: the first line on stdout is
  {"ready": true, "port": <messaging port>}
and every command line on stdin gets exactly one answer line. Commands ("cmd"):
  sessions                              -> {"sessions": [{"id", "peer", "key", "state"}]}
  wait_sessions  count, timeout         -> {"ok": bool, "sessions": [...]}
  received       session?, min?, timeout?, clear?
                                        -> {"frames": [{"session", "code", "payload" (hex, unscrambled)}]}
  send           session, code, payload (hex)        send one frame
  send_raw       session, data (hex), chunks? [sizes], delay_ms?   bytes as given, optionally in pieces
  script         code, replies [{"code", "payload"}]  answer every later frame of that code with these frames
  unscript       code
  pipe           from, to?     every later frame of session "from" goes to session "to" unscrambled, instead of
                               to scripts and handlers (the raw relay the chat benchmark compares with); no "to" ends it
  config         work_mode?, key? (hex, 8 bytes; else a random key per session), record? (false: frames are handled
                 but not kept for "received", for benchmarks that relay hundreds of megabytes)
  close          session                             end that connection
  quit
Log lines go to stderr. Handlers of real commands register in HANDLERS (code -> function(server, session, payload))
with the @handler(code) decorator; they live in modules named messaging_*.py beside this file, which are loaded at
start (they import this module as messaging_server). A scripted reply takes precedence over a handler.
Modules add control commands with the @command(name) decorator (function(server, command) -> answer) and
functions(server, session) to SESSION_ENDED, called when a connection ends.
"""

import glob
import importlib
import json
import os
import socket
import struct
import sys
import threading
import time

FRAME_HEADER = 3
MAX_FRAME = 16384


def log(*args):
    print("fake-server:", *args, file=sys.stderr, flush=True)


def build_frame(code, payload=b""):
    total = FRAME_HEADER + len(payload)
    if total > MAX_FRAME:
        raise ValueError("frame of %d bytes is larger than a client buffer" % total)
    return struct.pack("<BH", code, total) + payload


class Unscrambler:
    """The server's copy of a client's scrambling key.

    Works on whole buffers: the byte-wise exclusive or of the cipher text, the cipher text one byte later and the
    repeated key is one operation on big integers, and each key byte's additions (end-around carry) reduce to one sum
    of every eighth plain byte: a key byte that is or becomes non-zero stays in 1..255, so it ends as the sum taken
    modulo 255 in that range."""

    def __init__(self, key):
        self.key = list(key)

    def undo(self, cipher):
        n = len(cipher)
        if n == 0:
            return b""
        key = self.key
        stream = bytes(key) * (n // 8 + 1)
        mixed = (int.from_bytes(cipher, "little")
                 ^ (int.from_bytes(cipher[:-1], "little") << 8)
                 ^ int.from_bytes(stream[:n], "little"))
        plain = mixed.to_bytes(n, "little")
        for j in range(min(8, n)):
            total = key[j] + sum(plain[j::8])
            key[j] = 0 if total == 0 else (total - 1) % 255 + 1
        return plain


class PayloadReader:
    """Field reader for handlers: little-endian integers and GBK texts, bounds-checked."""

    def __init__(self, payload):
        self.data = payload
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("payload too short")
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def s8(self):
        return self.take(self.u8()).decode("gbk", "replace")

    def s16(self):
        return self.take(self.u16()).decode("gbk", "replace")

    def rest(self):
        return self.take(len(self.data) - self.pos).decode("gbk", "replace")


class PayloadWriter:
    def __init__(self):
        self.data = bytearray()

    def u8(self, v):
        self.data += struct.pack("<B", v)
        return self

    def u16(self, v):
        self.data += struct.pack("<H", v)
        return self

    def u32(self, v):
        self.data += struct.pack("<I", v)
        return self

    def s8(self, text):
        b = text.encode("gbk")[:255]
        self.data += struct.pack("<B", len(b)) + b
        return self

    def s16(self, text):
        b = text.encode("gbk")
        self.data += struct.pack("<H", len(b)) + b
        return self

    def rest(self, text):
        self.data += text.encode("gbk")
        return self

    def bytes(self):
        return bytes(self.data)


# code -> function(server, session, payload); filled by the command modules as the fake grows.
HANDLERS = {}


def handler(code):
    def register(fn):
        HANDLERS[code] = fn
        return fn
    return register


# name -> function(server, command object) -> answer object; control commands that command modules add.
COMMANDS = {}

# functions(server, session) called when a connection ends (a user goes offline, ...).
SESSION_ENDED = []


def command(name):
    def register(fn):
        COMMANDS[name] = fn
        return fn
    return register


class Session:
    def __init__(self, server, sid, sock, peer, key):
        self.server = server
        self.id = sid
        self.sock = sock
        self.peer = peer
        self.key = key
        self.unscrambler = Unscrambler(key)
        self.send_lock = threading.Lock()
        self.state = {}  # what later handlers keep per connection (login name, presence, ...)
        self.open = True

    def send(self, code, payload=b""):
        self.send_bytes(build_frame(code, payload))

    def send_bytes(self, data):
        with self.send_lock:
            try:
                self.sock.sendall(data)
            except OSError:
                self.close()

    def close(self):
        if self.open:
            self.open = False
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()

    def run(self):
        hello = bytes(4) + bytes([self.server.work_mode]) + bytes(self.key)
        self.send(1, hello)
        buf = bytearray()
        while self.open:
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                break
            if not chunk:
                break
            buf += chunk
            while len(buf) >= FRAME_HEADER:
                code, total = struct.unpack_from("<BH", buf)
                if total < FRAME_HEADER or total > MAX_FRAME:
                    log("session", self.id, "sent a bad frame length", total)
                    self.close()
                    break
                if len(buf) < total:
                    break
                cipher = bytes(buf[FRAME_HEADER:total])
                del buf[:total]
                self.server.received_frame(self, code, self.unscrambler.undo(cipher))
        self.close()
        self.server.session_ended(self)


class Server:
    def __init__(self, port):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.cond = threading.Condition()
        self.sessions = {}
        self.next_id = 1
        self.frames = []
        self.record = True
        self.scripts = {}
        self.pipes = {}  # session id -> session id that gets its frames as they are
        self.work_mode = 0
        self.fixed_key = None
        self.users = {}  # the demo organisation's accounts, filled by later handlers

    def accept_loop(self):
        while True:
            try:
                sock, peer = self.listener.accept()
            except OSError:
                return
            # Every frame leaves at once: a small frame must not wait for the acknowledgement of the one before.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.cond:
                sid = self.next_id
                self.next_id += 1
                key = self.fixed_key or os.urandom(8)
                session = Session(self, sid, sock, peer, key)
                self.sessions[sid] = session
                self.cond.notify_all()
            threading.Thread(target=session.run, daemon=True).start()

    def received_frame(self, session, code, payload):
        with self.cond:
            if self.record:
                self.frames.append({"session": session.id, "code": code, "payload": payload.hex()})
            self.cond.notify_all()
            replies = self.scripts.get(code)
            pipe = self.sessions.get(self.pipes.get(session.id))
        if pipe is not None:
            pipe.send(code, payload)
            return
        if replies is not None:
            for r in replies:
                session.send(r["code"], bytes.fromhex(r.get("payload", "")))
            return
        fn = HANDLERS.get(code)
        if fn is not None:
            try:
                fn(self, session, payload)
            except Exception as e:  # a bad frame must not stop the session
                log("handler of", code, "failed:", e)

    def session_ended(self, session):
        with self.cond:
            self.sessions.pop(session.id, None)
            self.cond.notify_all()
        for fn in SESSION_ENDED:
            try:
                fn(self, session)
            except Exception as e:
                log("session-end hook failed:", e)

    def session_list(self):
        return [{"id": s.id, "peer": "%s:%d" % s.peer, "key": bytes(s.key).hex(), "state": s.state}
                for s in self.sessions.values()]

    def wait(self, pred, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while not pred():
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True

    def command(self, c):
        cmd = c.get("cmd")
        if cmd == "sessions":
            with self.cond:
                return {"sessions": self.session_list()}
        if cmd == "wait_sessions":
            ok = self.wait(lambda: len(self.sessions) >= c.get("count", 1), c.get("timeout", 10))
            with self.cond:
                return {"ok": ok, "sessions": self.session_list()}
        if cmd == "received":
            sid = c.get("session")

            def mine():
                return [f for f in self.frames if sid is None or f["session"] == sid]
            self.wait(lambda: len(mine()) >= c.get("min", 0), c.get("timeout", 10))
            with self.cond:
                got = mine()
                if c.get("clear"):
                    taken = set(id(f) for f in got)
                    self.frames = [f for f in self.frames if id(f) not in taken]
                return {"frames": got}
        if cmd in ("send", "send_raw", "close"):
            with self.cond:
                session = self.sessions.get(c.get("session"))
            if session is None:
                return {"error": "no such session"}
            if cmd == "send":
                session.send(c["code"], bytes.fromhex(c.get("payload", "")))
            elif cmd == "send_raw":
                data = bytes.fromhex(c["data"])
                pos = 0
                for size in c.get("chunks", []) + [len(data)]:
                    if pos >= len(data):
                        break
                    session.send_bytes(data[pos:pos + size])
                    pos += size
                    time.sleep(c.get("delay_ms", 0) / 1000.0)
            else:
                session.close()
            return {"ok": True}
        if cmd == "script":
            with self.cond:
                self.scripts[c["code"]] = c.get("replies", [])
            return {"ok": True}
        if cmd == "pipe":
            with self.cond:
                if c.get("to") is None:
                    self.pipes.pop(c.get("from"), None)
                else:
                    self.pipes[c["from"]] = c["to"]
            return {"ok": True}
        if cmd == "unscript":
            with self.cond:
                self.scripts.pop(c["code"], None)
            return {"ok": True}
        if cmd == "config":
            if "work_mode" in c:
                self.work_mode = int(c["work_mode"])
            if c.get("key"):
                key = bytes.fromhex(c["key"])
                if len(key) != 8:
                    return {"error": "a key has 8 bytes"}
                self.fixed_key = key
            if "record" in c:
                with self.cond:
                    self.record = bool(c["record"])
                    if not self.record:
                        self.frames = []
            return {"ok": True}
        fn = COMMANDS.get(cmd)
        if fn is not None:
            return fn(self, c)
        return {"error": "unknown command %r" % cmd}


def load_handler_modules():
    """Imports the command modules beside this file; each registers its handlers with @handler."""
    # Run as a script, this file is __main__: the modules must see the same HANDLERS table, not a second copy.
    sys.modules.setdefault("messaging_server", sys.modules[__name__])
    sys.dont_write_bytecode = True  # keep the source tree clean
    here = os.path.dirname(os.path.abspath(__file__))
    if here not in sys.path:
        sys.path.insert(0, here)
    for path in sorted(glob.glob(os.path.join(here, "messaging_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        if name != "messaging_server":
            importlib.import_module(name)


def main():
    load_handler_modules()
    port = 0
    args = sys.argv[1:]
    if "--port" in args:
        port = int(args[args.index("--port") + 1])
    server = Server(port)
    threading.Thread(target=server.accept_loop, daemon=True).start()
    print(json.dumps({"ready": True, "port": server.port}), flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            c = json.loads(line)
        except ValueError as e:
            print(json.dumps({"error": "bad json: %s" % e}), flush=True)
            continue
        if c.get("cmd") == "quit":
            print(json.dumps({"ok": True}), flush=True)
            break
        try:
            answer = server.command(c)
        except Exception as e:
            answer = {"error": str(e)}
        print(json.dumps(answer), flush=True)
    server.listener.close()


if __name__ == "__main__":
    main()
