"""The server's keeping of each user's message-history backup, for the messaging fake.

A client backs its history up with the stop-and-wait file upload (messaging_transfer.py):
  36 '$' offer      s8 file name, u64 size, u32 offerer id, u8 kind 2 (history backup), the own login name as the
                    server path
then blocks 19 acknowledged by 20. The server keeps one backup per user (a new one replaces the old) and tells the
user where it can be downloaded and when it was made:
  93 history backup (out) s8 address, 8-byte time (days since 1899-12-30 as an IEEE double, local time)
after every successful login while there is a backup, and once more when a backup upload is complete. The address is
served over HTTP GET by this module on a loopback port of its own (started with the first backup).

Control commands:
  history_backup_config  cut_after? N: close the uploading connection once a backup upload holds N bytes or more
                         (0: never); http_cut? bool: serve half of the backup, then close the connection;
                         http_missing? bool: answer 404
  history_backups        -> {"backups": [{"login", "name", "size", "url", "days", "content" (hex)}]}
  history_backup_put     login, content (hex), name?: keeps that backup as if uploaded (and tells a logged-in user)
"""

import datetime
import http.server
import struct
import threading

import messaging_login
import messaging_transfer
from messaging_server import PayloadWriter, command, log

BACKUP_KIND = 2


def _state(server):
    if not hasattr(server, "history_backup"):
        server.history_backup = {"backups": {}, "cut_after": 0, "http_cut": False, "http_missing": False,
                                 "http": None, "lock": threading.Lock()}
    return server.history_backup


def _days_now():
    return (datetime.datetime.now() - datetime.datetime(1899, 12, 30)).total_seconds() / 86400.0


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        st = self.server.backup_state
        parts = [p for p in self.path.split("?")[0].split("/") if p]
        with st["lock"]:
            backup = st["backups"].get(parts[1].lower()) if len(parts) == 3 and parts[0] == "history" else None
            cut, missing = st["http_cut"], st["http_missing"]
        if backup is None or missing:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        content = bytes(backup["content"])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        if cut:
            self.wfile.write(content[:len(content) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        for at in range(0, len(content), 65536):
            self.wfile.write(content[at:at + 65536])


def _http_port(server):
    st = _state(server)
    with st["lock"]:
        if st["http"] is None:
            httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
            httpd.daemon_threads = True
            httpd.backup_state = st
            threading.Thread(target=httpd.serve_forever, daemon=True).start()
            st["http"] = httpd
        return st["http"].server_address[1]


def _record_payload(backup):
    w = PayloadWriter().s8(backup["url"])
    w.data += struct.pack("<d", backup["days"])
    return w.bytes()


def _keep(server, login, name, content):
    port = _http_port(server)
    st = _state(server)
    backup = {"login": login, "name": name, "content": bytes(content), "days": _days_now(),
              "url": "http://127.0.0.1:%d/history/%s/%s" % (port, login.lower(), name or "MessageHistory.DAT")}
    with st["lock"]:
        st["backups"][login.lower()] = backup
    log("history backup of", login, "kept:", len(content), "bytes")
    return backup


def _tell(server, login, backup):
    user = server.users.get(login.lower())
    if user is not None and user.session is not None and user.session.open:
        user.session.send(93, _record_payload(backup))


def _on_upload_block(server, session, up):
    if up["kind"] != BACKUP_KIND:
        return
    st = _state(server)
    with st["lock"]:
        cut_after = st["cut_after"]
    if cut_after and len(up["content"]) >= cut_after and not up["complete"]:
        log("history backup upload cut at", len(up["content"]), "bytes")
        session.close()
        return
    if not up["complete"] or up.get("backup_kept"):
        return
    up["backup_kept"] = True
    # The path names the user whose backup it is; only the user's own upload counts.
    login = up["from"] or ""
    if not login or (up["path"] or "").lower() != login.lower():
        log("history backup for", repr(up["path"]), "from", repr(login), "refused")
        return
    _tell(server, login, _keep(server, login, up["name"], up["content"]))


messaging_transfer.UPLOAD_BLOCK.append(_on_upload_block)


def _logged_in(server, session, user):
    st = _state(server)
    with st["lock"]:
        backup = st["backups"].get(user.login.lower())
    if backup is not None:
        session.send(93, _record_payload(backup))


messaging_login.LOGGED_IN.append(_logged_in)


@command("history_backup_config")
def history_backup_config(server, c):
    st = _state(server)
    with st["lock"]:
        for key in ("cut_after", "http_cut", "http_missing"):
            if key in c:
                st[key] = c[key]
    return {"ok": True}


@command("history_backups")
def history_backups(server, c):
    st = _state(server)
    with st["lock"]:
        return {"backups": [{"login": b["login"], "name": b["name"], "size": len(b["content"]), "url": b["url"],
                             "days": b["days"], "content": b["content"].hex()} for b in st["backups"].values()]}


@command("history_backup_put")
def history_backup_put(server, c):
    login = c["login"]
    backup = _keep(server, login, c.get("name", "MessageHistory.DAT"), bytes.fromhex(c.get("content", "")))
    _tell(server, login, backup)
    return {"ok": True, "url": backup["url"]}
