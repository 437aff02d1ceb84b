#!/usr/bin/env python3
"""Loopback file node for offline-file uploads.

Started and stopped as ../fake_service.py says (ready line {"ready": true, "port": N, "httpPort": H}; "quit" or the
end of stdin ends it). The HTTP side hands out what the node holds, as a receiver fetches an offline file:
GET /file/<md5>?<shown name>. JSON commands, one reply line each:
  {"op":"code","code":C,"success":B}   the next reply carries this code and success flag (304, 500-503)
  {"op":"cut_at","bytes":N}            once N or more bytes are held, the connection closes without a reply
  {"op":"held","md5":M}                -> {"held":N,"md5":digest of the bytes held}
  {"op":"headers"}                     -> {"headers":[...]} every chunk header received (JSON objects)
  {"op":"files"}                       -> {"files":[{"md5","held","fileLength","fileName","sender","receiver"}]}

Chunk: u32 total, u32 L, L bytes of JSON header (GBK), u32 n, n data bytes. Reply: u32 m, m bytes of JSON
{"success":B,"code":C,"accept":N}. A chunk at offset 0 for a file the node already holds part of is answered with the
count held (nothing written); a chunk at the offset held is appended; any other offset is answered with the count held.
A chunk whose CRC text does not match its data is answered with code 502.
"""
import hashlib
import http.server
import json
import os
import socketserver
import struct
import sys
import threading
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fake_service  # noqa: E402

lock = threading.Lock()
held = {}  # md5 -> bytearray
headers = []
hooks = {"code": None, "success": True, "cut_at": None}


def reply(sock, success, code, accept):
    text = json.dumps({"success": success, "code": code, "accept": accept}).encode("gbk")
    sock.sendall(struct.pack("<I", len(text)) + text)


class Node(socketserver.BaseRequestHandler):
    def handle(self):
        buf = b""
        while True:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            buf += chunk
            while len(buf) >= 4:
                (total,) = struct.unpack_from("<I", buf)
                if len(buf) < total:
                    break
                frame, buf = buf[:total], buf[total:]
                if not self.chunk(frame):
                    return

    def chunk(self, frame):
        total, hl = struct.unpack_from("<II", frame)
        header = json.loads(frame[8:8 + hl].decode("gbk"))
        (n,) = struct.unpack_from("<I", frame, 8 + hl)
        data = frame[12 + hl:12 + hl + n]
        if total != 12 + hl + n or len(data) != n:
            reply(self.request, False, 500, 0)
            return True
        with lock:
            headers.append(header)
            store = held.setdefault(header["md5"], bytearray())
            code, success = hooks["code"], hooks["success"]
            hooks["code"] = None
        if code is not None:
            reply(self.request, success, code, len(store))
            return True
        if "%08X" % zlib.crc32(data) != header["crc"]:
            reply(self.request, False, 502, len(store))
            return True
        off = header["offset"]
        if off == len(store) and not (off == 0 and len(store) > 0):
            store += data
        cut = hooks["cut_at"]
        if cut is not None and len(store) >= cut:
            hooks["cut_at"] = None
            return False
        reply(self.request, True, 200, len(store))
        return True


class Download(http.server.BaseHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        parts = self.path.split("?", 1)[0].split("/")
        if len(parts) != 3 or parts[1] != "file":
            self.send_error(404)
            return
        with lock:
            data = bytes(held.get(parts[2], b""))
        if not data:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    srv = Server(("127.0.0.1", 0), Node)
    web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Download)
    web.daemon_threads = True
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    threading.Thread(target=web.serve_forever, daemon=True).start()
    fake_service.serve({"port": srv.server_address[1], "httpPort": web.server_address[1]}, command)


def command(c):
    out = {}
    with lock:
        if c["op"] == "code":
            hooks["code"], hooks["success"] = c["code"], c.get("success", False)
        elif c["op"] == "cut_at":
            hooks["cut_at"] = c["bytes"]
        elif c["op"] == "held":
            b = bytes(held.get(c["md5"], b""))
            out = {"held": len(b), "md5": hashlib.md5(b).hexdigest()}
        elif c["op"] == "headers":
            out = {"headers": headers}
        elif c["op"] == "files":
            latest = {}
            for h in headers:
                latest[h["md5"]] = h
            out = {"files": [{"md5": m, "held": len(held.get(m, b"")), "fileLength": h.get("fileLength", 0),
                              "fileName": h.get("fileName", ""), "sender": h.get("user", {}).get("sender", ""),
                              "receiver": h.get("user", {}).get("receiver", "")} for m, h in latest.items()]}
    return out

if __name__ == "__main__":
    main()
