"""Friend lists, presence and heartbeat of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8 = GBK text with a one-byte length):
  4   get friend list (in)  empty
  5   friend list     (out) u16 total, u16 first, u16 count, u8 last (1 on the last frame), then LF-separated lines,
                            17 per friend: login, state, leave text, display name, mobile, tel, email, SNS update
                            (day count), watchword, head-image type, head-image hash, remark, remark tel, remark
                            mobile (each with "NONE" appended), camera "1"/"0", microphone "1"/"0", branch id
  8   state changed   (out) s8 login, u8 state, s8 leave text for states 2 and 3
  9   change state    (in)  u8 state, s8 leave text for states 2 and 3
  30  heartbeat       (in)  any payload; (out) one byte 1
  32  get blacklist   (in)  empty; answered with an empty list (33: u16 0, u16 0, u16 0)

Everyone in the organisation (the `users` table of the login module) is everyone's friend, the own entry included,
unless a test has set the friendships (`friendships`, messaging_friends.py).
Presence goes to every other connected user on login (when the friend list is asked for), on a state change and when
the connection ends; the user's own session gets its own state back as the server's confirmation. An invisible user
shows as offline to the others.

Control commands:
  presence_config   friend_page? (friends per frame), heartbeat_silent? (no heartbeat answers)
"""

import messaging_requests
import messaging_server as ms
from messaging_server import PayloadReader, PayloadWriter, command, handler


def options(server):
    if not hasattr(server, "presence_options"):
        server.presence_options = {"friend_page": 50, "heartbeat_silent": False}
    return server.presence_options


@command("presence_config")
def presence_config(server, c):
    options(server).update({k: v for k, v in c.items() if k != "cmd"})
    return {"ok": True}


def user_of(server, session):
    name = session.state.get("user")
    if not name:
        return None
    return server.users.get(name.lower())


def session_of(server, login):
    user = server.users.get(login.lower())
    if user is None or user.session is None or not user.session.open:
        return None
    return user.session


def state_frame(user, seen_by_self):
    state = getattr(user, "state", 0) if user.session is not None else 0
    if state == 5 and not seen_by_self:
        state = 0
    w = PayloadWriter().s8(user.login).u8(state)
    if state in (2, 3):
        w.s8(getattr(user, "leave", ""))
    return w.bytes()


def broadcast_state(server, user):
    with server.cond:
        others = [u for u in server.users.values() if u.session is not None and u.session.open]
    for other in others:
        other.session.send(8, state_frame(user, other is user))


def friend_lines(user, me):
    state = getattr(user, "state", 0) if user.session is not None else 0
    if state == 5 and user is not me:
        state = 0
    extra = user.extra
    return [user.login, str(state), getattr(user, "leave", "") if state in (2, 3) else "", user.display_name,
            extra.get("mobile", ""), extra.get("tel", ""), extra.get("email", ""), "2", extra.get("watchword", ""),
            "255", "", extra.get("remark", "") + "NONE", extra.get("remark_tel", "") + "NONE",
            extra.get("remark_mobile", "") + "NONE", "0", "0", extra.get("branch", "")]


@handler(4)
def on_get_friend_list(server, session, payload):
    me = user_of(server, session)
    if me is None:
        return
    with server.cond:
        friends = list(server.users.values())
    # Once a test has set the friendships (the friends module), only the user and the user's pairs.
    pairs = getattr(server, "friendships", None)
    if pairs is not None:
        friends = [u for u in friends if u is me or frozenset((u.login.lower(), me.login.lower())) in pairs]
    page = max(1, int(options(server)["friend_page"]))
    total = len(friends)
    first = 0
    while True:
        chunk = friends[first:first + page]
        text = "\n".join("\n".join(friend_lines(u, me)) for u in chunk)
        last = 1 if first + len(chunk) >= total else 0
        w = PayloadWriter().u16(total).u16(first).u16(len(chunk)).u8(last).rest(text)
        session.send(5, w.bytes())
        first += len(chunk)
        if last:
            break
    if not session.state.get("announced"):
        session.state["announced"] = True
        broadcast_state(server, me)


@handler(9)
def on_change_state(server, session, payload):
    me = user_of(server, session)
    if me is None:
        return
    r = PayloadReader(payload)
    state = r.u8()
    me.state = state
    me.leave = r.s8() if state in (2, 3) else ""
    broadcast_state(server, me)


@handler(30)
def on_heartbeat(server, session, payload):
    if not options(server)["heartbeat_silent"]:
        session.send(30, b"\x01")


@handler(32)
def on_get_blacklist(server, session, payload):
    messaging_requests.note(server, session, 32, payload)
    session.send(33, PayloadWriter().u16(0).u16(0).u16(0).bytes())


def went_offline(server, session):
    user = user_of(server, session)
    # A user who logged in again on a newer connection stays online.
    if user is None or (user.session is not None and user.session is not session):
        return
    user.session = None
    user.state = 0
    broadcast_state(server, user)


ms.SESSION_ENDED.append(went_offline)
