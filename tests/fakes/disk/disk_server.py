#!/usr/bin/env python3
"""Loopback network-disk server with its HTTP file store, for the disk client's tests.

Started and stopped as ../fake_service.py says: the ready line {"ready": true, "port": <tcp port>, "httpPort": <http
port>}, then one JSON line back for every JSON command line; "quit" or the end of stdin ends it. Commands:
  {"op":"mkdir","parent":P,"name":S}            -> {"id":N}
  {"op":"mkdirs","parent":P,"count":N,"prefix":S} -> {}   (N folders named prefix + number)
  {"op":"addfile","dir":D,"name":S,"size":N}    -> {"id":N}   (content: byte i = (i * 7 + id) % 256)
  {"op":"config", ...}                          quota_mib, used, page_bytes, silent, full, http_delay_ms, users {name: pw}
  {"op":"close"}                                closes every client connection
  {"op":"raw","hex":H}                          sends raw bytes to every client
  {"op":"received"}                             -> {"frames":[[cmd, hex], ...]} (data blocks summarised)
  {"op":"file","id":N}                          -> {"size":N,"md5":M} of a stored file
  {"op":"tree"}                                 -> {"dirs":{id:[parent,name]}, "files":{id:[dir,name,size]}}

Frames: u8 command, u16 LE total length (header included), payload; texts GBK. Login (1): u32 version, u8 n, name,
u8 m, md5 text of the password, 0. Answer 1: u8 0, u16 quota MiB, u64 used, base URL; or u8 code. Listing (2): u32 id;
answered by pages: u8 n, name, u32 id, u32 parent, f64 time, u16 index, u16 count, text. Records: "0",id,name,time /
"1",id,name,size,ctime,mtime, LF-separated. Delete (3): keys "D<id>"/"F<id>" per line; answer: the removed ones.
New dir (4): u32 parent, name -> u32 parent, u32 id, name. Rename (5): u8 kind, u32 id, name -> echoed. Used (8) -> 8
u64. Upload offer (6): u32 dir, u64 size, u32 id, name -> 6: u32 id, u32 server id, u32 file id; or 9 u64 used when
the quota would overflow. Blocks (19): u32 id, u64 offset, u16 n, data -> 20: u32 server id, u64 next offset; a block at another offset than
the one reached, or longer than 4096 bytes, is not taken and not answered. Cancel (7): u32 id; the partial upload is
dropped. Heartbeat (255) -> 255.
Upload hooks (config): stall_after_blocks N (take N blocks in all, then answer no block), close_after_blocks N (close
the connection after N blocks), ack_offset_delta D (acknowledge offset + n + D: a server asking for other bytes).
  {"op":"uploads"}                              -> {"uploads":[{uid,sid,fid,name,size,got,blocks,done,cancelled}]}
"""
import hashlib
import http.server
import json
import os
import shutil
import signal
import socket
import socketserver
import struct
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fake_service  # noqa: E402

lock = threading.RLock()
state = {
    "quota_mib": 100,
    "used": 0,
    "page_bytes": 0,
    "silent": False,
    "full": False,
    "http_delay_ms": 0,
    "users": {"alice": "secret"},
    "stall_after_blocks": -1,
    "close_after_blocks": -1,
    "ack_offset_delta": 0,
}
blocks_taken = [0]
dirs = {0: [0, "", 45000.5]}  # id -> [parent, name, time]
files = {}  # id -> [dir, name, size]
next_id = [100]
received = []
clients = []
store = tempfile.mkdtemp(prefix="zam-disk-")
uploads = {}  # server id -> dict


def md5hex(text):
    return hashlib.md5(text.encode()).hexdigest()


def file_path(fid):
    bucket = (fid // 10000 + 1) * 10000
    return os.path.join(store, md5hex(str(bucket)), md5hex(str(fid)) + ".ZIP")


def new_id():
    with lock:
        next_id[0] += 1
        return next_id[0]


def frame(cmd, payload):
    return struct.pack("<BH", cmd, len(payload) + 3) + payload


def listing_text(did):
    lines = []
    for i, (p, name, t) in sorted(dirs.items()):
        if p == did and i != did:
            lines += ["0", str(i), name, repr(t)]
    for i, (d, name, size) in sorted(files.items()):
        if d == did:
            lines += ["1", str(i), name, str(size), "45001.25", "45002.75"]
    return "\n".join(lines).encode("gbk", "replace")


class Client(socketserver.BaseRequestHandler):
    def send(self, data):
        try:
            with self.wlock:
                self.request.sendall(data)
        except OSError:
            pass

    def reply(self, cmd, payload):
        if not state["silent"]:
            self.send(frame(cmd, payload))

    def handle(self):
        self.wlock = threading.Lock()
        with lock:
            clients.append(self)
        buf = b""
        try:
            while True:
                chunk = self.request.recv(65536)
                if not chunk:
                    break
                buf += chunk
                while len(buf) >= 3:
                    cmd, length = struct.unpack_from("<BH", buf)
                    if length < 3 or len(buf) < length:
                        break
                    payload, buf = buf[3:length], buf[length:]
                    with lock:
                        received.append([cmd, payload.hex() if cmd != 19 else "%d" % len(payload)])
                    self.dispatch(cmd, payload)
        finally:
            with lock:
                if self in clients:
                    clients.remove(self)

    def dispatch(self, cmd, p):
        if cmd == 1:
            n = p[4]
            name = p[5:5 + n].decode("gbk")
            m = p[5 + n]
            digest = p[6 + n:6 + n + m].decode()
            pw = state["users"].get(name)
            if pw is None or md5hex(pw) != digest:
                self.reply(1, bytes([2]))
            else:
                base = "http://127.0.0.1:%d/disk" % http_port
                self.reply(1, struct.pack("<BHQ", 0, state["quota_mib"], state["used"]) + base.encode())
        elif cmd == 2:
            (did,) = struct.unpack_from("<I", p)
            with lock:
                if did not in dirs:
                    return
                parent, name, t = dirs[did]
                text = listing_text(did)
            size = state["page_bytes"] or 60000
            pages = [text[i:i + size] for i in range(0, len(text), size)] or [b""]
            nb = name.encode("gbk")
            for i, page in enumerate(pages):
                head = bytes([len(nb)]) + nb + struct.pack("<IIdHH", did, parent, t, i + 1, len(pages))
                self.reply(2, head + page)
        elif cmd == 3:
            removed = []
            with lock:
                for key in p.decode("gbk").split("\n"):
                    if len(key) < 2 or not key[1:].isdigit():
                        continue
                    i = int(key[1:])
                    if key[0] == "D" and i in dirs and i != 0:
                        del dirs[i]
                        removed.append(key)
                    elif key[0] == "F" and i in files:
                        state["used"] -= files[i][2]
                        del files[i]
                        removed.append(key)
            self.reply(3, "\n".join(removed).encode())
        elif cmd == 4:
            (parent,) = struct.unpack_from("<I", p)
            name = p[4:].decode("gbk")
            i = new_id()
            with lock:
                dirs[i] = [parent, name, 45003.0]
            self.reply(4, struct.pack("<II", parent, i) + name.encode("gbk"))
        elif cmd == 5:
            kind, i = struct.unpack_from("<BI", p)
            name = p[5:].decode("gbk")
            with lock:
                table = dirs if kind == 0 else files
                if i in table:
                    table[i][1] = name
            self.reply(5, p)
        elif cmd == 8:
            self.reply(8, struct.pack("<Q", state["used"]))
        elif cmd == 255:
            self.reply(255, b"")
        elif cmd == 6:
            did, size, uid = struct.unpack_from("<IQI", p)
            name = p[16:].decode("gbk")
            if state["full"] or state["used"] + size > state["quota_mib"] * 1048576:
                self.reply(9, struct.pack("<Q", state["used"]))
                return
            sid, fid = new_id(), new_id()
            path = file_path(fid)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with lock:
                uploads[sid] = {"dir": did, "size": size, "name": name, "fid": fid, "sid": sid, "uid": uid,
                                "f": open(path, "wb"), "got": 0, "blocks": 0, "done": False, "cancelled": False}
            self.reply(6, struct.pack("<III", uid, sid, fid))
        elif cmd == 19:
            uid, off, n = struct.unpack_from("<IQH", p)
            data = p[14:]
            with lock:
                up = next((u for u in uploads.values() if u["uid"] == uid and not u["done"]), None)
                if up is None or off != up["got"] or n > 4096 or len(data) != n or up["got"] + n > up["size"]:
                    return
                if 0 <= state["stall_after_blocks"] <= blocks_taken[0]:
                    return
                blocks_taken[0] += 1
                up["f"].write(data)
                up["got"] += n
                up["blocks"] += 1
                if up["got"] >= up["size"]:
                    up["f"].close()
                    up["done"] = True
                    files[up["fid"]] = [up["dir"], up["name"], up["size"]]
                    state["used"] += up["size"]
                close = 0 <= state["close_after_blocks"] <= blocks_taken[0]
            self.reply(20, struct.pack("<IQ", up["sid"], up["got"] + state["ack_offset_delta"]))
            if close:
                self.request.shutdown(socket.SHUT_RDWR)
        elif cmd == 7:
            (uid,) = struct.unpack_from("<I", p)
            with lock:
                for up in uploads.values():
                    if up["uid"] == uid and not up["done"]:
                        up["f"].close()
                        os.remove(file_path(up["fid"]))
                        up["done"] = up["cancelled"] = True


class FileHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        parts = [x for x in self.path.split("/") if x]
        if len(parts) != 3 or parts[0] != "disk":
            self.send_error(404)
            return
        path = os.path.join(store, parts[1], parts[2])
        if not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        delay = state["http_delay_ms"] / 1000.0
        try:
            with open(path, "rb") as f:
                while True:
                    block = f.read(1 << 20 if not delay else 65536)
                    if not block:
                        break
                    self.wfile.write(block)
                    if delay:
                        time.sleep(delay)
        except OSError:
            pass


def write_content(fid, size):
    path = file_path(fid)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    unit = bytes(((i * 7 + fid) % 256) for i in range(256)) * 4096
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(unit[:min(left, len(unit))])
            left -= min(left, len(unit))


def command(c):
    op = c.get("op")
    if op == "mkdir":
        i = new_id()
        with lock:
            dirs[i] = [c["parent"], c["name"], 45000.25]
        return {"id": i}
    if op == "mkdirs":
        with lock:
            for k in range(c["count"]):
                dirs[new_id()] = [c["parent"], "%s%d" % (c["prefix"], k), 45000.25]
        return {}
    if op == "addfile":
        i = c.get("id") or new_id()
        write_content(i, c["size"])
        with lock:
            files[i] = [c["dir"], c["name"], c["size"]]
        return {"id": i}
    if op == "config":
        for k, v in c.items():
            if k != "op":
                state[k] = v
        return {}
    if op == "close":
        with lock:
            for cl in list(clients):
                try:
                    cl.request.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        return {}
    if op == "raw":
        with lock:
            for cl in list(clients):
                cl.send(bytes.fromhex(c["hex"]))
        return {}
    if op == "received":
        with lock:
            out = list(received)
            if c.get("clear"):
                received.clear()
        return {"frames": out}
    if op == "file":
        path = file_path(c["id"])
        h = hashlib.md5()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
        return {"size": os.path.getsize(path), "md5": h.hexdigest()}
    if op == "uploads":
        keys = ("uid", "sid", "fid", "name", "size", "got", "blocks", "done", "cancelled")
        with lock:
            return {"uploads": [{k: u[k] for k in keys} for u in uploads.values()]}
    if op == "tree":
        with lock:
            return {"dirs": {str(k): v[:2] for k, v in dirs.items()}, "files": {str(k): v for k, v in files.items()}}
    return {"error": "unknown"}


class TcpServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class HttpServer(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    global http_port
    tcp = TcpServer(("127.0.0.1", 0), Client)
    web = HttpServer(("127.0.0.1", 0), FileHandler)
    http_port = web.server_address[1]
    threading.Thread(target=tcp.serve_forever, daemon=True).start()
    threading.Thread(target=web.serve_forever, daemon=True).start()
    # The store holds every uploaded byte (runs upload hundreds of MiB): it goes with the server, also when the
    # server is told to end by SIGTERM instead of its quit command.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        fake_service.serve({"port": tcp.server_address[1], "httpPort": http_port}, command)
    finally:
        shutil.rmtree(store, ignore_errors=True)

if __name__ == "__main__":
    main()
