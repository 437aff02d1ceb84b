"""Seed of the messaging fake for the demo: the sample organisation of messaging_demo.py (people in branches, the
answering bot, the pushes after login and the colleague who comes and goes). Options: port, users, branches (more
branches below the company, for a large organisation), login, password,
interval (seconds between state changes), push_pause and push_gap (seconds from a login to the first push and
between pushes), advertisement (the web systems' strip among the pushes), presence_period (seconds between a
colleague's online and offline; 0 keeps him away). Runs after the disk's seed, whose port the login answer names."""

import os
import sys

NAME = "messaging"


def missing(fakes_dir):
    return None


def server(fakes_dir, context):
    port = int(context["options"].get("port", 0))
    return [sys.executable, os.path.join(fakes_dir, "messaging_server.py"), "--port", str(port)]


def seed(service, context):
    o = context["options"]
    web = context.get("web", {})
    answer = service.command({"cmd": "demo", "users": int(o.get("users", 300)),
                              "branches": int(o.get("branches", 0)), "login": o.get("login", "demo"),
                              "ad_url": web.get("ad_url", "") if o.get("advertisement") else "",
                              "password": o.get("password", "demo"), "interval": float(o.get("interval", 3.0)),
                              "presence_period": float(o.get("presence_period", 20)),
                              "push_pause": float(o.get("push_pause", 3)), "push_gap": float(o.get("push_gap", 2))},
                             timeout=60)
    if not answer.get("ok"):
        raise RuntimeError("the messaging fake refused the demo: %r" % answer)
    # The kinds of system message the demo login can route (the options dialog's message page).
    service.command({"cmd": "sysmsg_demo", "login": o.get("login", "demo")})
    # The demo's network disk and web portal, when they run: the login answer names them.
    disk = context.get("disk", {})
    fields = {"disk_port": int(disk["port"])} if disk.get("port") else {}
    if web.get("portal"):
        # The portal also offers the daily page.
        fields.update({"web_url": web["portal"], "mini_page": 1})
    if fields:
        service.command({"cmd": "login_reply", "fields": fields})
    # The server list names the demo's own server (by the id its login answer gives), so the more-users page shows
    # its organisation.
    service.command({"cmd": "login_config", "server_list": "fake\n演示科技总部\n"})
    # The demo's web panels, when the web systems run, with the demo account's logins to them.
    if web.get("tabs"):
        service.command({"cmd": "tabs_config", "tabs": web["tabs"]})
        service.command({"cmd": "sms_config", "procedures": {"GetWebTabAcounts": web.get("accounts", "")}})
    return answer
