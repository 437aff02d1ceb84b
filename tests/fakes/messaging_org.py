"""Organisation branches and branch members of the messaging fake.

Wire formats (payload = frame without its 3 header bytes; s8 = GBK text with a one-byte length; integers
little-endian). A paged list is: s16 total (items in the whole list), s16 first (index of this frame's first item),
s16 count (items in this frame), then LF-separated lines to the end of the payload.
  95   branch list        (out) paged, 5 lines a branch: id, parent id ("0" at the top), name, online, total
  209  get sub-branches   (in)  s8 server id, u32 parent branch id (0: the top)
       sub-branches       (out) paged, 5 lines a branch, the children of that parent
  210  second tree        (out) paged as 95
  112  get own branches   (in)  empty
  113  own branches       (out) paged, 3 lines a branch: id, parent id, name
  106  get members        (in)  u16 length + branch ids joined with ","; s8 server id
       members            (out) paged, 9 lines a member: login, display name, branch id, state, tel, mobile, email,
                                personal-space update (day count), leave text
  136  members, friend style (out) paged; per member login, state, leave text, display name, mobile, tel, email;
                                then, when the state is not 0: watchword, head type, head hash, remark, remark tel,
                                remark mobile, camera "1"/"0", microphone "1"/"0"; last the branch id
  250  users' branches    (out) u16 length + text of pairs (login, branch id); u16 length + text of triples (id,
                                parent id, name)

The organisation is a table of branches and members given by the test (org_set) or generated (org_generate). Frames
are filled up to the client's frame size, or to `page` items when set.

Control commands:
  org_set        branches [{id, parent, name, online?, total?}], members [{login, display?, branch, state?, ...}],
                 own_branches? [ids], page?
  org_generate   levels, fanout, members_per_branch -> {"branches": n, "members": n}
  org_push       session, code (95, 210, 113, 136 or 250), branch? (136: members of that branch), raw? (hex lines
                 text for 95/210/113/136 instead of the table), total?, first?, count? (with raw)
  org_requests   session? -> {"requests": [{"session", "code", ...decoded fields}]}
"""

import struct

import decoded_requests
from messaging_server import MAX_FRAME, FRAME_HEADER, PayloadReader, PayloadWriter, command, handler

decoded_requests.add_listing("org")


def _org(server):
    if not hasattr(server, "org"):
        server.org = {"branches": [], "members": [], "own_branches": [], "page": 0}
    return server.org


def branch_lines(b):
    return [b["id"], b.get("parent", "0"), b.get("name", ""), str(b.get("online", 0)), str(b.get("total", 0))]


def member_lines(m):
    return [m["login"], m.get("display", ""), m.get("branch", ""), str(m.get("state", 0)), m.get("tel", ""),
            m.get("mobile", ""), m.get("email", ""), str(m.get("sns", 2)), m.get("leave", "")]


def friend_member_lines(m):
    state = int(m.get("state", 0))
    lines = [m["login"], str(state), m.get("leave", ""), m.get("display", ""), m.get("mobile", ""),
             m.get("tel", ""), m.get("email", "")]
    if state != 0:
        lines += [m.get("watchword", ""), str(m.get("head_type", 255)), m.get("head_hash", ""),
                  m.get("remark", "") + "NONE", m.get("remark_tel", "") + "NONE",
                  m.get("remark_mobile", "") + "NONE", "1" if m.get("camera") else "0",
                  "1" if m.get("microphone") else "0"]
    return lines + [m.get("branch", "")]


def send_paged(server, session, code, items, lines_of):
    """Sends items in as many frames as they need: each frame as full as the frame size (or the page) allows."""
    page = int(_org(server)["page"])
    total = len(items)
    room = MAX_FRAME - FRAME_HEADER - 6
    first = 0
    while True:
        chunk = []
        size = 0
        while first + len(chunk) < total and (page <= 0 or len(chunk) < page):
            text = "\n".join(lines_of(items[first + len(chunk)])).encode("gbk")
            extra = len(text) + (1 if chunk else 0)
            if chunk and size + extra > room:
                break
            chunk.append(text)
            size += extra
        payload = struct.pack("<hhh", total, first, len(chunk)) + b"\n".join(chunk)
        session.send(code, payload)
        first += len(chunk)
        if first >= total:
            return


def children_of(server, parent):
    parent = str(parent)
    return [b for b in _org(server)["branches"] if str(b.get("parent", "0")) == parent]


def set_organisation(server, branches, own_branches):
    """The table the demo serves: its branches, all of them the user's own (enterprise mode)."""
    org = _org(server)
    org["branches"], org["own_branches"] = branches, own_branches


@command("org_set")
def org_set(server, c):
    org = _org(server)
    for key in ("branches", "members", "own_branches", "page"):
        if key in c:
            org[key] = c[key]
    return {"ok": True}


@command("org_generate")
def org_generate(server, c):
    """A tree of `levels` levels, `fanout` sub-branches each, every branch with members_per_branch members."""
    org = _org(server)
    levels, fanout, per = int(c["levels"]), int(c["fanout"]), int(c["members_per_branch"])
    branches, members = [], []
    frontier = ["0"]
    next_id = 1
    for _ in range(levels):
        new = []
        for parent in frontier:
            for k in range(fanout):
                bid = str(next_id)
                next_id += 1
                branches.append({"id": bid, "parent": parent, "name": "部门%s" % bid, "online": 0, "total": per})
                new.append(bid)
        frontier = new
    for b in branches:
        for k in range(per):
            members.append({"login": "u%s_%d" % (b["id"], k), "display": "员工%s-%d" % (b["id"], k),
                            "branch": b["id"], "state": k % 2})
    org["branches"], org["members"] = branches, members
    return {"branches": len(branches), "members": len(members)}


@command("org_push")
def org_push(server, c):
    session = decoded_requests.session_of_command(server, c)
    if session is None:
        return {"error": "no such session"}
    code = int(c["code"])
    org = _org(server)
    if "raw" in c:
        text = bytes.fromhex(c["raw"])
        session.send(code, struct.pack("<hhh", int(c["total"]), int(c.get("first", 0)), int(c["count"])) + text)
        return {"ok": True}
    if code in (95, 210):
        send_paged(server, session, code, org["branches"], branch_lines)
    elif code == 113:
        own = [b for b in org["branches"] if b["id"] in org["own_branches"]]
        send_paged(server, session, 113, own, lambda b: [b["id"], b.get("parent", "0"), b.get("name", "")])
    elif code == 136:
        members = [m for m in org["members"] if m.get("branch") == c.get("branch")]
        send_paged(server, session, 136, members, friend_member_lines)
    elif code == 250:
        pairs = "\n".join("%s\n%s" % (m["login"], m.get("branch", "")) for m in c.get("pairs", org["members"]))
        own = [b for b in org["branches"] if b["id"] in org["own_branches"]]
        triples = "\n".join("%s\n%s\n%s" % (b["id"], b.get("parent", "0"), b.get("name", "")) for b in own)
        session.send(250, PayloadWriter().s16(pairs).s16(triples).bytes())
    else:
        return {"error": "cannot push %d" % code}
    return {"ok": True}


@handler(209)
def on_get_sub_branches(server, session, payload):
    r = PayloadReader(payload)
    server_id = r.s8()
    parent = r.u32()
    decoded_requests.note(server, "org", session, 209, server_id=server_id, parent=parent)
    send_paged(server, session, 209, children_of(server, parent), branch_lines)


@handler(112)
def on_get_own_branches(server, session, payload):
    decoded_requests.note(server, "org", session, 112, size=len(payload))
    org = _org(server)
    own = [b for b in org["branches"] if b["id"] in org["own_branches"]]
    send_paged(server, session, 113, own, lambda b: [b["id"], b.get("parent", "0"), b.get("name", "")])


@handler(106)
def on_get_members(server, session, payload):
    r = PayloadReader(payload)
    ids = r.s16()
    server_id = r.s8()
    decoded_requests.note(server, "org", session, 106, branch_ids=ids, server_id=server_id)
    wanted = set(ids.split(","))
    members = [m for m in _org(server)["members"] if m.get("branch") in wanted]
    send_paged(server, session, 106, members, member_lines)
