"""Search, friend requests, remarks and account changes of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8 = GBK text with a one-byte length; integers
little-endian):
  13   search          (in)  u8 type (0 online now, 1 by login, 2 by display name), s8 keyword, u32 page (from 1),
                             u8 fuzzy (1: containing), u8 sex (0, 1, 2 any), s8 area
  14   search result   (out) u32 records, u32 pages, u32 page, then 5 lines a record, each ended by LF: login, sex,
                             display name, description, state
  110  quick search    (in)  s8 server id, s8 keyword
                       (out) s8 keyword, u16 total, u16 first, u16 count, 7 lines a user: login, display name,
                             branch id, state, tel, mobile, leave text
  15   friend request  (in)  s8 login asked, s8 text, u8 mutual; (out, to the user asked) s8 requester, s8 text
  16   answer          (in)  s8 requester, u8 accepted, s8 text; (out, to the requester) s8 login asked, u8 accepted,
                             s8 text
  148  remarks         (in)  s8 login, s8 remark lines (each with "NONE" appended); answered with the same frame
  23   name/signature  (in)  s8 display name, s8 watchword; everyone online hears 24 (s8 login, s8 name, s8 signature)
  25   password        (in)  s8 MD5 of the old password, s8 MD5 of the new one
  26   password result (out) u8 changed, s8 new password (the new digest) when changed
  137, 147 notices     (in)  s8 login; not answered

Friendships: everyone is everyone's friend (the presence module) until a test sets the pairs with `friendships`;
from then on a friend list holds the own user and the user's pairs. An accepted answer (16 with accepted 1) makes the
pair (and each side hears the other's state, frame 8); a request with mutual 1 from a user whom the user asked before makes it at once and is answered for the asked
user (16, accepted) instead of being passed on, as the requester's own acceptance settles it.

Searches match the users table (login, display_name, sex, description of add_user); the quick search matches the
keyword inside login or display name.

Control commands:
  friendships       pairs [[login, login], ...] (replaces the pairs; friend lists follow them from then on)
                    -> {"ok", "pairs": [[login, login], ...] sorted}
  friends_requests  session? -> {"requests": [{"session", "code", ...decoded fields}]}
  friends_config    page? (records a frame), delays? {keyword: ms} (quick-search answers held back)
                    -> {"ok", "answered": [keywords whose held-back answer was sent, in order]}
"""

import threading

import decoded_requests
import messaging_presence
from messaging_server import PayloadReader, PayloadWriter, command, handler

decoded_requests.add_listing("friends")


def _state(server):
    if not hasattr(server, "friends"):
        server.friends = {"page": 10, "delays": {}}
    return server.friends


def _user(server, login):
    return server.users.get(login.strip().lower())


def _me(server, session):
    return _user(server, session.state.get("user", ""))


def _session_of(server, login):
    u = _user(server, login)
    if u is None or u.session is None or not u.session.open:
        return None
    return u.session


def _state_of(u):
    return getattr(u, "state", 0) if u.session is not None else 0


@command("friends_config")
def friends_config(server, c):
    st = _state(server)
    if "page" in c:
        st["page"] = int(c["page"])
    if "delays" in c:
        st["delays"] = dict(c["delays"])
    return {"ok": True, "answered": list(st.get("answered", []))}


def _pair(a, b):
    return frozenset((a.strip().lower(), b.strip().lower()))


@command("friendships")
def friendships(server, c):
    if "pairs" in c:
        server.friendships = {_pair(a, b) for a, b in c["pairs"]}
    pairs = getattr(server, "friendships", None)
    return {"ok": True, "pairs": sorted(sorted(p) for p in pairs) if pairs is not None else None}


def _befriend(server, a, b):
    if getattr(server, "friendships", None) is not None:
        server.friendships.add(_pair(a, b))


def _tell_states(server, a, b):
    """Each side of a new pair that is online hears the other's state (frame 8), after the answer that made the
    other its friend: before, the state of a stranger would be news to nobody."""
    ua, ub = _user(server, a), _user(server, b)
    if ua is None or ub is None or getattr(server, "friendships", None) is None:
        return
    for me, other in ((ua, ub), (ub, ua)):
        s = _session_of(server, me.login)
        if s is not None:
            s.send(8, messaging_presence.state_frame(other, False))


@handler(13)
def on_search(server, session, payload):
    r = PayloadReader(payload)
    kind, keyword, page, fuzzy, sex, area = r.u8(), r.s8(), r.u32(), r.u8(), r.u8(), r.s8()
    decoded_requests.note(server, "friends", session, 13, type=kind, keyword=keyword, page=page, fuzzy=fuzzy,
                          sex=sex, area=area)
    with server.cond:
        users = sorted(server.users.values(), key=lambda u: u.login)

    def matches(u):
        if sex != 2 and int(u.extra.get("sex", 2)) != sex:
            return False
        if kind == 0:
            return _state_of(u) != 0
        field = u.login if kind == 1 else u.display_name
        return keyword.lower() in field.lower() if fuzzy else keyword.lower() == field.lower()

    hits = [u for u in users if matches(u)]
    size = _state(server)["page"]
    pages = max(1, (len(hits) + size - 1) // size)
    chunk = hits[(page - 1) * size:page * size] if page >= 1 else []
    text = "".join("%s\n%s\n%s\n%s\n%d\n" % (u.login, u.extra.get("sex", 2), u.display_name,
                                              u.extra.get("description", ""), _state_of(u)) for u in chunk)
    session.send(14, PayloadWriter().u32(len(hits)).u32(pages).u32(page).rest(text).bytes())


@handler(110)
def on_quick_search(server, session, payload):
    r = PayloadReader(payload)
    server_id, keyword = r.s8(), r.s8()
    decoded_requests.note(server, "friends", session, 110, server_id=server_id, keyword=keyword)
    with server.cond:
        users = sorted(server.users.values(), key=lambda u: u.login)
    key = keyword.strip().lower()
    hits = [u for u in users if key and (key in u.login.lower() or key in u.display_name.lower())]
    size = _state(server)["page"]

    def answer():
        first = 0
        while True:
            chunk = hits[first:first + size]
            lines = []
            for u in chunk:
                lines += [u.login, u.display_name, u.extra.get("branch", ""), str(_state_of(u)), u.extra.get("tel", ""),
                          u.extra.get("mobile", ""), ""]
            w = PayloadWriter().s8(keyword).u16(len(hits)).u16(first).u16(len(chunk)).rest("\n".join(lines))
            session.send(110, w.bytes())
            first += len(chunk)
            if first >= len(hits):
                return

    def held_answer():
        answer()
        _state(server).setdefault("answered", []).append(keyword)

    delay = _state(server)["delays"].get(keyword)
    if delay:
        threading.Timer(delay / 1000.0, held_answer).start()
    else:
        answer()


@handler(15)
def on_friend_request(server, session, payload):
    r = PayloadReader(payload)
    login, text, mutual = r.s8(), r.s8(), r.u8()
    decoded_requests.note(server, "friends", session, 15, login=login, text=text, mutual=mutual)
    me, target = _me(server, session), _session_of(server, login)
    if me is None:
        return
    asked = _state(server).setdefault("asked", set())
    if mutual and (login.strip().lower(), me.login.lower()) in asked:
        # The asked user had asked first: the pair is made and the requester hears the acceptance.
        asked.discard((login.strip().lower(), me.login.lower()))
        _befriend(server, me.login, login)
        u = _user(server, login)
        session.send(16, PayloadWriter().s8(u.login if u else login.strip()).u8(1).s8("").bytes())
        _tell_states(server, me.login, login)
        return
    asked.add((me.login.lower(), login.strip().lower()))
    if target is not None:
        target.send(15, PayloadWriter().s8(me.login).s8(text).bytes())


@handler(16)
def on_friend_answer(server, session, payload):
    r = PayloadReader(payload)
    requester, accepted, text = r.s8(), r.u8(), r.s8()
    decoded_requests.note(server, "friends", session, 16, login=requester, accepted=accepted, text=text)
    me, target = _me(server, session), _session_of(server, requester)
    if me is None:
        return
    if accepted:
        _befriend(server, me.login, requester)
    if target is not None:
        target.send(16, PayloadWriter().s8(me.login).u8(accepted).s8(text).bytes())
    if accepted:
        _tell_states(server, me.login, requester)


@handler(148)
def on_remarks(server, session, payload):
    r = PayloadReader(payload)
    login, text = r.s8(), r.s8()
    decoded_requests.note(server, "friends", session, 148, login=login, text=text)
    session.send(148, PayloadWriter().s8(login).s8(text).bytes())


@handler(23)
def on_change_watchword(server, session, payload):
    r = PayloadReader(payload)
    display, watchword = r.s8(), r.s8()
    decoded_requests.note(server, "friends", session, 23, display=display, watchword=watchword)
    me = _me(server, session)
    if me is None:
        return
    me.display_name = display
    me.extra["watchword"] = watchword
    with server.cond:
        online = [u.session for u in server.users.values() if u.session is not None and u.session.open]
    for s in online:
        s.send(24, PayloadWriter().s8(me.login).s8(display).s8(watchword).bytes())


@handler(25)
def on_change_password(server, session, payload):
    r = PayloadReader(payload)
    old, new = r.s8(), r.s8()
    decoded_requests.note(server, "friends", session, 25, old=old, new=new)
    me = _me(server, session)
    if me is not None and me.password_md5 == old.lower():
        me.password_md5 = new.lower()
        session.send(26, PayloadWriter().u8(1).s8(new).bytes())
    else:
        session.send(26, PayloadWriter().u8(0).bytes())


@handler(137)
def on_query_user(server, session, payload):
    decoded_requests.note(server, "friends", session, 137, login=PayloadReader(payload).s8())


@handler(147)
def on_stranger_info(server, session, payload):
    decoded_requests.note(server, "friends", session, 147, login=PayloadReader(payload).s8())
