#!/usr/bin/env python3
"""Loopback HTTP server for download tests.

Started and stopped as fake_service.py says (ready line {"ready": true, "port": N}; "quit" or the end of stdin
ends it); it serves:
  /file/<n>           n bytes of the pattern byte(i) = i % 251, with Content-Length, in 4 KiB writes
  /chunks/<k>/<size>  k pieces of size bytes (same pattern), 20 ms apart, with Content-Length
  /missing            404
  /cut/<n>            announces n bytes, sends n // 2, then closes the connection
  /stall              announces 1000000 bytes, sends 20000, then sends nothing more (until the client goes)
  /redirect/<path>    302 to /<path> on this server
  /redirect-away      302 to file:///etc/hostname
  /gzip/<n>           the n bytes of /file/<n> gzip-compressed (Content-Encoding: gzip) when the client accepts gzip,
                      else 406
"""
import gzip
import http.server
import sys
import threading
import time

sys.dont_write_bytecode = True  # keep the source tree clean
import fake_service  # noqa: E402


def pattern(start, count):
    return bytes((i % 251) for i in range(start, start + count))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def head(self, code, length):
        self.send_response(code)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def redirect(self, location):
        body = b"moved"
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = [p for p in self.path.split("?")[0].split("/") if p]
        try:
            if parts[:1] == ["file"] and len(parts) == 2:
                n = int(parts[1])
                self.head(200, n)
                for off in range(0, n, 4096):
                    self.wfile.write(pattern(off, min(4096, n - off)))
                    self.wfile.flush()
            elif parts[:1] == ["chunks"] and len(parts) == 3:
                k, size = int(parts[1]), int(parts[2])
                self.head(200, k * size)
                for i in range(k):
                    self.wfile.write(pattern(i * size, size))
                    self.wfile.flush()
                    time.sleep(0.02)
            elif parts[:1] == ["cut"] and len(parts) == 2:
                n = int(parts[1])
                self.head(200, n)
                self.wfile.write(pattern(0, n // 2))
                self.wfile.flush()
                self.close_connection = True
            elif parts == ["stall"]:
                self.head(200, 1000000)
                self.wfile.write(pattern(0, 20000))
                self.wfile.flush()
                # Wait for the client to give up; a read returns when it closes the connection.
                self.rfile.read(1)
                self.close_connection = True
            elif parts[:1] == ["redirect"] and len(parts) > 1:
                self.redirect("/" + "/".join(parts[1:]))
            elif parts == ["redirect-away"]:
                self.redirect("file:///etc/hostname")
            elif parts[:1] == ["gzip"] and len(parts) == 2:
                if "gzip" not in self.headers.get("Accept-Encoding", ""):
                    self.head(406, 0)
                    return
                body = gzip.compress(pattern(0, int(parts[1])))
                self.send_response(200)
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                body = b"not found"
                self.head(404, len(body))
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # The test owns us: when it closes our stdin (or dies), we go.
    fake_service.serve({"port": server.server_address[1]})
    server.shutdown()


if __name__ == "__main__":
    main()
