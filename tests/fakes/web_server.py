#!/usr/bin/env python3
"""Loopback web systems for the web panels of the main window: a site with a login form and pages that take a login by
address (GET) or by a posted form (POST), and a second site on another port (another origin) where a redirect of the
first one leads.

Started and stopped as fake_service.py says; the ready line is {"ready": true, "port": P, "otherPort": Q}.
Pages (both sites serve the same pages; the second marks its answers "other"):
  GET  /login[?sys=x]      a login form: inputs id/name "user" and "pwd", submit input named "btnLogin", plus an
                           unrelated search form before it
  POST /login              checks user/pwd against the accounts (the password may also come as its MD5 text):
                           a welcome page "欢迎, <user>" (id "welcome") or "登录失败"
  GET  /get?...            the query taken as a login: welcome page when it names an account
  POST /post[?sys=x]       the form body taken as a login, likewise
  GET  /redirect           302 to the other site's /login
  GET  /links              a page with a link opening a new window (target _blank, id "newwin") to /target,
                           and a button (id "close") that closes the window
  GET  /target             a page titled "目标页面"
  GET  /ad?u=x             the advertisement strip's page (one line naming x, a link to /target)
  GET  /Messages/MiniPage.aspx?LoginName=x   the portal's daily page
A welcome page also has a link opening a new window (id "newwin") to /target.
Commands:
  accounts  users {name: password}        the accepted accounts (default demo/demo)
  requests  clear?                        {"requests": [{"site", "method", "path", "fields"}]}
"""
import hashlib
import html
import http.server
import json
import sys
import threading
import urllib.parse

sys.dont_write_bytecode = True  # keep the source tree clean
import fake_service  # noqa: E402

STATE = {"accounts": {"demo": "demo"}, "requests": []}
LOCK = threading.Lock()

LOGIN_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>统一登录</title></head><body>
<form id="search" action="/search" method="get"><input name="q"><input type="submit" value="搜索"></form>
<h2>办公系统登录</h2>
<form id="loginForm" action="/login" method="post">
<input id="user" name="user" type="text"> <input id="pwd" name="pwd" type="password">
<input type="submit" name="btnLogin" value="登录">
</form></body></html>"""

LINKS_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>链接页面</title></head><body>
<a id="newwin" href="/target" target="_blank">在新窗口打开</a>
<button id="close" onclick="window.close()">关闭</button></body></html>"""


def page(title, body):
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head><body>%s</body></html>"
            % (html.escape(title), body)).encode("utf-8")


def logged_in(fields):
    """The login a set of fields carries, or None."""
    names = [fields.get(k) for k in ("user", "u", "LoginName", "login")]
    words = [fields.get(k) for k in ("pwd", "p", "Password", "password")]
    with LOCK:
        accounts = dict(STATE["accounts"])
    for name in names:
        if name is None:
            continue
        for cand in (name, _unbase64(name)):
            if cand in accounts:
                want = accounts[cand]
                digest = hashlib.md5(want.encode("utf-8")).hexdigest()
                if any(w in (want, digest) for w in words if w is not None) or not any(w is not None for w in words):
                    return cand
    return None


def _unbase64(text):
    import base64
    try:
        return base64.b64decode(text, validate=True).decode("utf-8")
    except Exception:
        return None


def make_handler(site, other_port):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def send(self, code, body, headers=()):
            self.send_response(code)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            for k, v in headers:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)

        def note(self, method, path, fields):
            with LOCK:
                STATE["requests"].append({"site": site, "method": method, "path": path, "fields": fields})

        def welcome(self, fields, how):
            user = logged_in(fields)
            if user:
                self.send(200, page("已登录", "<h1 id=\"welcome\">欢迎, %s</h1><p id=\"how\">%s</p><p>%s</p>"
                                    "<p><a id=\"newwin\" href=\"/target\" target=\"_blank\">今日待办(新窗口)</a></p>"
                                    % (html.escape(user), how, "其他站点" if site == "other" else "")))
            else:
                self.send(200, page("登录失败", "<h1 id=\"failed\">登录失败</h1>"))

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            fields = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            self.note("GET", url.path, fields)
            if url.path == "/login":
                self.send(200, LOGIN_PAGE.encode("utf-8"))
            elif url.path == "/get":
                self.welcome(fields, "GET")
            elif url.path == "/redirect":
                self.send(302, b"", [("Location", "http://127.0.0.1:%d/login" % other_port)])
            elif url.path == "/links":
                self.send(200, LINKS_PAGE.encode("utf-8"))
            elif url.path == "/ad":
                self.send(200, page("广告", "<span id=\"ad\">%s，欢迎使用演示版。"
                                    "<a href=\"/target\">查看本周活动</a></span>" % html.escape(fields.get("u", ""))))
            elif url.path.lower() == "/messages/minipage.aspx":
                self.send(200, page("每日新闻", "<h2 id=\"news\">每日新闻</h2><p>%s，早上好！</p>"
                                    "<ul><li>公司年会将于下月举行</li><li>新版办公系统已上线</li></ul>"
                                    % html.escape(fields.get("LoginName", ""))))
            elif url.path == "/target":
                self.send(200, page("目标页面", "<h1 id=\"target\">目标页面</h1>"))
            else:
                self.send(404, page("404", "not here"))

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace")
            fields = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
            self.note("POST", url.path, fields)
            if url.path in ("/login", "/post"):
                self.welcome(fields, "POST")
            else:
                self.send(404, page("404", "not here"))

    return Handler


def main():
    other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), None)
    main_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler("main", other.server_address[1]))
    other.RequestHandlerClass = make_handler("other", other.server_address[1])
    for s in (main_server, other):
        s.daemon_threads = True
        threading.Thread(target=s.serve_forever, daemon=True).start()

    def accounts(c):
        with LOCK:
            STATE["accounts"] = dict(c.get("users", {}))
        return {"ok": True}

    def requests(c):
        with LOCK:
            out = list(STATE["requests"])
            if c.get("clear"):
                STATE["requests"] = []
        return {"requests": out}

    fake_service.serve({"port": main_server.server_address[1], "otherPort": other.server_address[1]},
                       {"accounts": accounts, "requests": requests})


if __name__ == "__main__":
    main()
