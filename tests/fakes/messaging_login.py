"""Login, drop, registration, server lists, permissions and web addresses of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8/s16 = GBK text with a 1/2-byte length):
  0   redirect        (out) 4 bytes IPv4, u16 port
  2   login           (in)  u32 version, s8 login name, s8 password (MD5 hex), u8 state, [s8 leave text for states
                            2 and 3], s8 MAC, s8 local IP, s8 computer name, s8 OS text, s8 machine GUID
  3   login result    (out) u8 result; for 0 and 1: s8 head-image URL, s8 server URL, IPv4 + u16 network disk,
                            s8 login name, s8 server id, s8 domain prefix, u32 largest file (MB), u8 keep days,
                            s8 web URL, s8 text 3, u8 mini page, u8 option 2, s8 machine GUID, s8 text 4;
                            then the message to the end for 1; for 2 and 5 the message right after the result byte
  10  dropped         (out) reason text to the end
  11  register        (in)  u32 version, s8 login, s8 password MD5 hex, s8 display name, s8 watchword, s8 code, u8 sex
  12  register result (out) s8 login name, u8 result, s8 message
  90  web addresses   (in) empty; (out) u8 unused, lines separated by LF
  107 server list     (in) empty; (out) s8 text
  114 permissions     (out) u8 mobile SMS, u8 SMS, u16 group limit, u8 backup
  149 check code      (in) empty;  150 (out) u8 kind (1 = text), then the text or the picture bytes
  251 server list 2   (in) empty; (out) s16 extra text, s16 server-list text

Control commands:
  add_user      login, password (plain), id?, display_name?, plus any further fields -> kept on the user
  users         -> {"users": [...]}
  login_reply   result?, message?, redirect_address?, redirect_port?, silent?, hang_up?, fields? {name: value}
                how the next logins are answered; result null (default) checks the user table (0 or 4);
                hang_up closes the connection on the login frame without an answer
  drop          session, reason, close?   frame 10 (and the connection closed when close is true)
  login_config  server_list?, server_list_extra?, web_lines? [..], register_code_kind?, register_code?
                (hex for pictures, text for kind 1), permissions? [mobile, sms, limit, backup]
"""

import hashlib
import socket

from messaging_server import SESSION_ENDED, PayloadReader, PayloadWriter, command, handler


class User:
    """One account of the fake organisation. Parts that serve friend lists and presence add their fields here
    (the extra keyword arguments of add_user land in `extra`)."""

    def __init__(self, login, password, uid=0, display_name="", **extra):
        self.login = login
        self.password_md5 = hashlib.md5(password.encode("gbk")).hexdigest()
        self.id = uid
        self.display_name = display_name or login
        self.state = 0  # login state while connected
        self.session = None  # the Session of the connected user
        self.extra = extra

    def to_json(self):
        return {"login": self.login, "id": self.id, "display_name": self.display_name, "state": self.state,
                "online": self.session is not None, **self.extra}


def find_user(server, login):
    return server.users.get(login.lower())


def _options(server):
    if not hasattr(server, "login_options"):
        server.login_options = {
            "reply": {"result": None},
            "server_list": "",
            "server_list_extra": "",
            "web_lines": [],
            "register_code_kind": 1,
            "register_code": "8A3F",
            "permissions": None,
        }
    return server.login_options


@command("add_user")
def add_user(server, c):
    extra = {k: v for k, v in c.items() if k not in ("cmd", "login", "password", "id", "display_name")}
    user = User(c["login"], c.get("password", ""), c.get("id", len(server.users) + 1), c.get("display_name", ""),
                **extra)
    with server.cond:
        server.users[user.login.lower()] = user
    return {"ok": True}


@command("users")
def list_users(server, c):
    with server.cond:
        return {"users": [u.to_json() for u in server.users.values()]}


@command("login_reply")
def login_reply(server, c):
    _options(server)["reply"] = {k: v for k, v in c.items() if k != "cmd"}
    return {"ok": True}


@command("login_config")
def login_config(server, c):
    _options(server).update({k: v for k, v in c.items() if k != "cmd"})
    return {"ok": True}


@command("drop")
def drop(server, c):
    with server.cond:
        session = server.sessions.get(c.get("session"))
    if session is None:
        return {"error": "no such session"}
    session.send(10, PayloadWriter().rest(c.get("reason", "")).bytes())
    if c.get("close"):
        session.close()
    return {"ok": True}


# functions(server, session, user) called once a login has been answered with success.
LOGGED_IN = []


def _went_offline(server, session):
    with server.cond:
        for user in server.users.values():
            if user.session is session:
                user.session = None
                user.state = 0


SESSION_ENDED.append(_went_offline)


def parse_login(payload):
    r = PayloadReader(payload)
    login = {"version": r.u32(), "login": r.s8(), "password": r.s8(), "state": r.u8()}
    login["leave"] = r.s8() if login["state"] in (2, 3) else None
    login["mac"] = r.s8()
    login["ip"] = r.s8()
    login["computer"] = r.s8()
    login["os"] = r.s8()
    login["guid"] = r.s8()
    login["trailing"] = len(payload) - r.pos
    return login


def ipv4(address):
    return socket.inet_aton(address)


@handler(2)
def on_login(server, session, payload):
    login = parse_login(payload)
    session.state["login"] = login
    reply = dict(_options(server)["reply"])
    if reply.get("hang_up"):
        session.close()
        return
    if reply.get("silent"):
        return
    if reply.get("redirect_port"):
        session.send(0, ipv4(reply.get("redirect_address", "127.0.0.1")) + PayloadWriter().u16(
            reply["redirect_port"]).bytes())
        return
    result = reply.get("result")
    user = find_user(server, login["login"])
    if result is None:
        result = 0 if user is not None and user.password_md5 == login["password"].lower() else 4
    w = PayloadWriter().u8(result)
    if result in (0, 1):
        f = {"head_url": "http://127.0.0.1/heads/", "server_url": "http://127.0.0.1/", "disk_address": "127.0.0.1",
             "disk_port": 8100, "login": user.login if user else login["login"], "server_id": "fake",
             "domain_prefix": "", "max_file_mb": 100, "keep_days": 7, "web_url": "http://127.0.0.1/web",
             "text3": "", "mini_page": 0, "option2": 0, "guid": "{0F0E0D0C-FAKE-GUID}", "text4": ""}
        f.update(reply.get("fields", {}))
        w.s8(f["head_url"]).s8(f["server_url"])
        w.data += ipv4(f["disk_address"])
        w.u16(f["disk_port"]).s8(f["login"]).s8(f["server_id"]).s8(f["domain_prefix"])
        w.u32(f["max_file_mb"]).u8(f["keep_days"]).s8(f["web_url"]).s8(f["text3"])
        w.u8(f["mini_page"]).u8(f["option2"]).s8(f["guid"]).s8(f["text4"])
        if result == 1:
            w.rest(reply.get("message", ""))
        if user is not None:
            with server.cond:
                user.session = session
                user.state = login["state"]
            session.state["user"] = user.login
    elif result in (2, 5):
        w.rest(reply.get("message", ""))
    session.send(3, w.bytes())
    perms = _options(server).get("permissions")
    if result in (0, 1) and perms:
        session.send(114, PayloadWriter().u8(perms[0]).u8(perms[1]).u16(perms[2]).u8(perms[3]).bytes())
    if result in (0, 1) and user is not None:
        for hook in LOGGED_IN:
            hook(server, session, user)


@handler(107)
def on_server_list(server, session, payload):
    session.send(107, PayloadWriter().s8(_options(server)["server_list"]).bytes())


@handler(251)
def on_server_list2(server, session, payload):
    o = _options(server)
    session.send(251, PayloadWriter().s16(o["server_list_extra"]).s16(o["server_list"]).bytes())


@handler(90)
def on_web_url(server, session, payload):
    session.send(90, PayloadWriter().u8(0).rest("\n".join(_options(server)["web_lines"])).bytes())


@handler(149)
def on_register_code(server, session, payload):
    o = _options(server)
    kind = o["register_code_kind"]
    data = o["register_code"].encode("gbk") if kind == 1 else bytes.fromhex(o["register_code"])
    session.state["register_code"] = o["register_code"] if kind == 1 else None
    session.send(150, bytes([kind]) + data)


@handler(11)
def on_register(server, session, payload):
    r = PayloadReader(payload)
    reg = {"version": r.u32(), "login": r.s8(), "password": r.s8(), "display_name": r.s8(), "watchword": r.s8(),
           "code": r.s8(), "sex": r.u8()}
    session.state["register"] = reg
    expected = session.state.get("register_code")
    if find_user(server, reg["login"]) is not None:
        result, message = 4, "登录名已存在"
    elif expected is not None and reg["code"].lower() != expected.lower():
        result, message = 5, "验证码错误"
    else:
        user = User(reg["login"], "", len(server.users) + 1, reg["display_name"])
        user.password_md5 = reg["password"].lower()
        with server.cond:
            server.users[user.login.lower()] = user
        result, message = 0, ""
    session.send(12, PayloadWriter().s8(reg["login"]).u8(result).s8(message).bytes())


