#!/usr/bin/env python3
"""Loopback endpoint for web uploads (multipart POST, field "file").

Started and stopped as ../fake_service.py says (ready line {"ready": true, "port": N}; "quit" or the end of stdin
ends it). Paths:
  /bool     {"success":true,"reason":"ok"}       /text   {"success":"true"}
  /upper    {"success":"TRUE","reason":"no"}      /false  {"success":false,"reason":"磁盘已满"}
  /nonjson  a body that is not JSON               /error  HTTP 500
GET /last answers {"field":..., "filename":..., "size":N, "md5":...} of the last upload.
"""
import hashlib
import http.server
import json
import os
import sys
import threading

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import fake_service  # noqa: E402

last = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.answer(200, json.dumps(last).encode())

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        ctype = self.headers.get("Content-Type", "")
        boundary = ctype.split("boundary=")[-1].strip('"').encode()
        for part in body.split(b"--" + boundary):
            head, _, data = part.partition(b"\r\n\r\n")
            if b"Content-Disposition" not in head:
                continue
            data = data[:-2] if data.endswith(b"\r\n") else data
            disp = head.decode("utf-8", "replace")
            field = disp.split('name="')[1].split('"')[0]
            filename = disp.split('filename="')[1].split('"')[0] if 'filename="' in disp else ""
            last.clear()
            last.update(field=field, filename=filename, size=len(data), md5=hashlib.md5(data).hexdigest())
        path = self.path
        if path == "/error":
            self.answer(500, b"boom")
        elif path == "/nonjson":
            self.answer(200, b"<html>ok</html>")
        else:
            verdict = {
                "/bool": {"success": True, "reason": "ok"},
                "/text": {"success": "true"},
                "/upper": {"success": "TRUE", "reason": "no"},
                "/false": {"success": False, "reason": "磁盘已满"},
            }.get(path, {"success": False, "reason": "unknown path"})
            self.answer(200, json.dumps(verdict, ensure_ascii=False).encode("utf-8"))


def main():
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    srv.daemon_threads = True
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    fake_service.serve({"port": srv.server_address[1]})

if __name__ == "__main__":
    main()
