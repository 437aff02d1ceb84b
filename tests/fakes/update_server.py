#!/usr/bin/env python3
"""Loopback update server for the update engine's tests.

Usage: update_server.py --root DIR [--host 127.0.0.1] [--log FILE] [--fail] [--tls CERT KEY]

Started and stopped as fake_service.py says (ready line {"ready": true, "port": N}; "quit" or the end of stdin
ends it); it serves:
  GET <path>       the file <root>/<path> (query ignored). "Range: bytes=-N" and "bytes=A-B" give 206 with
                   Content-Range. A file <path>.cut beside it makes the answer announce the whole length and send
                   only half of it before closing; <path>.stall sends half and then nothing more; <path>.norange
                   ignores "Range" and sends the whole file. Files ending in .html are sent as text/html. Missing
                   files give 404.
  POST /Products/Script/Engine.asp
                   a tool report: the body is %XX-decoded to bytes, read as GBK, split into key=value pairs and the
                   masked words "[n]" are put back. Answers "OK".
  POST /Insert.aspx
                   the main program's report of the engine's result: logged as {"kind": "result", "query",
                   "form": {field: value}, "type"}. Answers "OK".
  --fail           every request is answered 503 (a configured server that is down).
  --tls CERT KEY   serve https with this certificate and key (PEM files).
Every request is written to the log file as one JSON line: {"kind": "get", "path", "query", "range"} or
{"kind": "report", "fields": {...}, "order": [keys]}.
"""
import argparse
import http.server
import json
import os
import re
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True  # keep the source tree clean
import fake_service  # noqa: E402

MASKED = ["truncate", "declare", "update", "delete", "select", "insert", "format", "master", "count", "char",
          "copy", "exec", "mid", "chr", "and", "cmd", "dir", "xp_", "sp_", "--", "%", "*", "'", "$", "+", ")",
          "(", ">", "<", "\\", "^", ":", ";"]


def percent_decode(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "%" and i + 2 < len(text) + 0 and re.match(r"[0-9A-Fa-f]{2}", text[i + 1:i + 3]):
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
        else:
            out += c.encode("latin-1")
            i += 1
    return bytes(out)


def unmask(value):
    return re.sub(r"\[(\d+)\]", lambda m: MASKED[int(m.group(1))] if int(m.group(1)) < len(MASKED) else m.group(0),
                  value)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def make_handler(args, lock):
    def log(entry):
        if not args.log:
            return
        with lock:
            with open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):
            pass

        def answer(self, code, body=b"", ctype="text/plain", extra=None):
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            for k, v in (extra or {}).items():
                self.send_header(k, v)
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            log({"kind": "get", "path": url.path, "query": url.query, "range": self.headers.get("Range", "")})
            if args.fail:
                return self.answer(503, b"down")
            rel = urllib.parse.unquote(url.path).lstrip("/")
            full = os.path.realpath(os.path.join(args.root, rel))
            if not full.startswith(os.path.realpath(args.root) + os.sep) or not os.path.isfile(full):
                return self.answer(404, b"not found")
            data = open(full, "rb").read()
            ctype = "text/html" if full.endswith(".html") else "application/octet-stream"
            rng = "" if os.path.exists(full + ".norange") else self.headers.get("Range", "")
            m = re.match(r"bytes=(\d*)-(\d*)$", rng.strip())
            if m and data:
                a, b = m.group(1), m.group(2)
                if a == "":
                    start = max(0, len(data) - int(b))
                    end = len(data) - 1
                else:
                    start = int(a)
                    end = min(len(data) - 1, int(b)) if b else len(data) - 1
                part = data[start:end + 1]
                return self.answer(206, part, ctype,
                                   {"Content-Range": "bytes %d-%d/%d" % (start, end, len(data))})
            if os.path.exists(full + ".stall"):
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                # Nothing more until the client gives up and closes the connection.
                self.rfile.read(1)
                self.close_connection = True
                return
            if os.path.exists(full + ".cut"):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            return self.answer(200, data, ctype)

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            length = int(self.headers.get("Content-Length", "0") or 0)
            body = self.rfile.read(length).decode("latin-1")
            if args.fail:
                log({"kind": "post", "path": url.path})
                return self.answer(503, b"down")
            if url.path == "/Insert.aspx":
                # The main program's report of the engine's result: one form field, logged as sent.
                form = urllib.parse.parse_qs(body, keep_blank_values=True, encoding="latin-1")
                log({"kind": "result", "query": url.query, "form": {k: v[0] for k, v in form.items()},
                     "type": self.headers.get("Content-Type", "")})
                return self.answer(200, b"OK")
            if url.path != "/Products/Script/Engine.asp":
                return self.answer(404, b"not found")
            text = percent_decode(body).decode("gbk", errors="replace")
            fields, order = {}, []
            for pair in text.split("&"):
                key, _, value = pair.partition("=")
                fields[key] = unmask(value)
                order.append(key)
            log({"kind": "report", "fields": fields, "order": order, "host": self.headers.get("Host", "")})
            return self.answer(200, b"OK")

    return Handler


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--log", default="")
    p.add_argument("--fail", action="store_true")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = p.parse_args()
    server = Server((args.host, 0), make_handler(args, threading.Lock()))
    if args.tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        fake_service.serve({"port": server.server_address[1]})
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
