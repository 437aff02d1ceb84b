"""Seed of the web systems fake (web_server.py) for the demo: the demo account, and the web panels the messaging seed
hands to the client: two panels for each way of logging in (by address, by a posted form, by the page's own form),
with one login of the demo account to each, the portal's daily page and the advertisement strip. Starts before the
messaging seed, which reads the panels, the logins and the addresses from the context."""

import os
import sys

NAME = "web"
# The demo runs on without web panels.
OPTIONAL = True


def missing(fakes_dir):
    return None


def server(fakes_dir, context):
    return [sys.executable, os.path.join(fakes_dir, "web_server.py")]


def tabs(port):
    base = "http://127.0.0.1:%d" % port
    # The panels that show in the main window first (a page logged in by its own form, a posted form), then the two
    # that open in the desktop's browser, then one the user may turn on.
    return [
        {"id": "301", "name": "OA", "image": "", "type": "FORM",
         "post": "user=[%LoginName%],pwd=[%Password%],QJMURO_SUBMIT_BTN=btnLogin", "url": base + "/login",
         "must_show": True, "extra": ""},
        {"id": "302", "name": "知识库", "image": "", "type": "FORM", "post": "user=[%LoginName%],pwd=[%Password%]",
         "url": base + "/login?sys=kb", "must_show": True, "extra": ""},
        {"id": "201", "name": "办公", "image": "", "type": "POST", "post": "u=[%LoginName%],p=[%Password%]",
         "url": base + "/post", "must_show": True, "extra": ""},
        {"id": "202", "name": "报表", "image": "", "type": "POST", "post": "u=[%LoginName%],p=[%MD5_Password%]",
         "url": base + "/post?sys=bb", "must_show": True, "extra": ""},
        {"id": "101", "name": "门户", "image": "", "type": "GET", "post": "u=[%LoginName%],p=[%MD5_Password%]",
         "url": base + "/get", "must_show": True, "extra": ""},
        {"id": "102", "name": "考勤", "image": "", "type": "GET", "post": "login=[%BASE64_LoginName%]",
         "url": base + "/get?sys=kq", "must_show": True, "extra": ""},
        # One the user may choose: off until the options' web-panel page turns it on.
        {"id": "103", "name": "值班", "image": "", "type": "GET", "post": "u=[%LoginName%],p=[%MD5_Password%]",
         "url": base + "/get?sys=zb", "must_show": False, "extra": ""},
    ]


def accounts(login, password):
    """The answer of the server procedure that lists the web-tab accounts: one login to every panel, each line the
    panel id, login name, password, title and explanation separated by LF, the lines ended by CR."""
    return "".join("%s\n%s\n%s\n演示帐号\n演示服务器上的帐号\r" % (t["id"], login, password) for t in tabs(0))


def seed(service, context):
    o = context["options"]
    login, password = o.get("login", "demo"), o.get("password", "demo")
    service.command({"cmd": "accounts", "users": {login: password}})
    port = int(service.ready["port"])
    base = "http://127.0.0.1:%d" % port
    # The site also stands for the portal (the daily page) and serves the advertisement strip.
    return {"port": port, "otherPort": int(service.ready["otherPort"]), "tabs": tabs(port),
            "accounts": accounts(login, password), "portal": base, "ad_url": base + "/ad?u=[%LoginName%]"}
