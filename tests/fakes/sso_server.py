#!/usr/bin/env python3
"""Loopback single-sign-on server for the start-up tests.

Usage: sso_server.py TICKET=LOGIN:PASSWORD ...

Started and stopped as fake_service.py says (ready line {"ready": true, "port": N}; "quit" or the end of stdin
ends it). It answers
POST /api/Structure/LoginByCA?ca=<ticket> with {"data": {"loginName": ..., "password": ...}} when the decoded ticket
is one of the given ones, {"data": {}} otherwise; the special ticket "broken" gets a body that is not JSON. Every
request is kept as {"method", "path", "ca", "content_type", "body"}, "ca" being the query value after
percent-decoding; the command {"cmd": "requests"} answers {"requests": [...]} with all of them so far.
"""
import http.server
import json
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True  # keep the source tree clean
import fake_service  # noqa: E402

TICKETS = {}
LOCK = threading.Lock()
REQUESTS = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        ca = query.get("ca", [None])[0]
        record = {
            "method": "POST",
            "path": url.path,
            "ca": ca,
            "content_type": self.headers.get("Content-Type", ""),
            "body": body.decode("latin-1"),
        }
        with LOCK:
            REQUESTS.append(record)
        if url.path != "/api/Structure/LoginByCA":
            self.reply(404, b"{}")
            return
        if ca == "broken":
            self.reply(200, b"<html>not json")
            return
        login = TICKETS.get(ca)
        data = {"loginName": login[0], "password": login[1]} if login else {}
        self.reply(200, json.dumps({"code": 0, "data": data}, ensure_ascii=False).encode("utf-8"))


def main():
    for arg in sys.argv[1:]:
        ticket, _, login = arg.partition("=")
        name, _, password = login.partition(":")
        TICKETS[ticket] = (name, password)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    fake_service.serve({"port": server.server_address[1]}, {"requests": _requests})
    server.shutdown()


def _requests(c):
    with LOCK:
        return {"requests": list(REQUESTS)}


if __name__ == "__main__":
    main()
