"""A sample organisation for the demo run of the messaging fake (scripts/run); inert until asked for.

Control command:
  demo   users? (default 300), online? (share online, default 0.3), seed?, login? ("demo"), password? ("demo"),
         interval? (seconds between state changes, default 3), ad_url? (the advertisement page, none by default)
         -> {"ok": true, "users": n, "login", "bot"}
Fills the user table with people with Chinese names in branches, some of them online (sessions of their own inside
the fake), changes their states now and then, and adds the bot "xiaozhu" (小助手), which answers every chat message
it gets and takes voice calls, playing a test tone into them (messaging_demo_calls.py). Everyone is everyone's friend
(the presence module), so the demo login sees them all. The demo login may send SMS (the SMS module answers each with
its result and counts the quota). A few seconds after each login it
receives the advertisement strip (146, when ad_url names its page), one SMS from the phone of the first colleague,
then the server's notices (163), a pop-up system message (145) and a custom message (254, a pop-up command); and one
colleague goes online and offline now and then (state frames 8), so each kind of server message and both presence
alerts show. The answer names a few colleagues (login and name) for the seeds of other demo services.

The server then works in enterprise mode: the client asks for its own branches (frame 112), gets the company's
branch tree (113, from the organisation module's table) and then the friend list, whose last line per user is the
user's branch; the main window builds the organisation tree from the two.
"""

import datetime
import random
import struct
import threading
import time

import messaging_demo_calls
import messaging_login
import messaging_notices
import messaging_org
import messaging_presence
import messaging_tabs
from messaging_server import PayloadReader, PayloadWriter, command, log

SURNAMES = [("王", "wang"), ("李", "li"), ("张", "zhang"), ("刘", "liu"), ("陈", "chen"), ("杨", "yang"),
            ("黄", "huang"), ("赵", "zhao"), ("吴", "wu"), ("周", "zhou"), ("徐", "xu"), ("孙", "sun"), ("马", "ma"),
            ("朱", "zhu"), ("胡", "hu"), ("郭", "guo"), ("何", "he"), ("林", "lin"), ("罗", "luo"), ("高", "gao")]
GIVEN = [("伟", "wei"), ("芳", "fang"), ("娜", "na"), ("敏", "min"), ("静", "jing"), ("丽", "li"), ("强", "qiang"),
         ("磊", "lei"), ("军", "jun"), ("洋", "yang"), ("勇", "yong"), ("艳", "yan"), ("杰", "jie"), ("涛", "tao"),
         ("明", "ming"), ("超", "chao"), ("秀英", "xiuying"), ("霞", "xia"), ("平", "ping"), ("刚", "gang"),
         ("建华", "jianhua"), ("志强", "zhiqiang"), ("晓燕", "xiaoyan"), ("海燕", "haiyan"), ("建国", "jianguo")]
COMPANY = "演示科技有限公司"
# id, parent id, name: the company, its departments and some groups inside them.
BRANCH_TREE = [("1", "0", COMPANY), ("2", "1", "总经理办公室"), ("3", "1", "研发中心"), ("4", "1", "市场部"),
               ("5", "1", "销售部"), ("6", "1", "财务部"), ("7", "1", "人力资源部"), ("8", "1", "客户服务部"),
               ("9", "1", "行政部"), ("10", "3", "客户端组"), ("11", "3", "服务端组"), ("12", "3", "测试组"),
               ("13", "5", "华北区"), ("14", "5", "华东区"), ("15", "5", "华南区")]
BRANCHES = [name for _, _, name in BRANCH_TREE]
# Where people work: every branch but the company itself and the two departments split into groups.
STAFF_BRANCHES = [b for b, _, _ in BRANCH_TREE if b not in ("1", "3", "5")]
LEAVES = {2: ["离开", "就餐", "会议"], 3: ["忙碌", "电话"]}
# Levels of the larger organisation a demo can ask for (its whole count of branches is split in these proportions).
LARGE_LEVELS = [5, 20, 100, 375, 1500]


def _branch_tree(wanted):
    """The demo's branches; with `wanted` above its own count, more below the company on five levels (each parent
    one of the level above in turn), as a large organisation has them."""
    tree = list(BRANCH_TREE)
    extra = wanted - len(tree)
    if extra <= 0:
        return tree
    total = sum(LARGE_LEVELS)
    sizes = [max(1, extra * n // total) for n in LARGE_LEVELS]
    sizes[-1] += extra - sum(sizes)
    previous, next_id = ["1"], 1000
    for size in sizes:
        level = []
        for i in range(max(0, size)):
            bid = str(next_id)
            next_id += 1
            tree.append((bid, previous[i % len(previous)], "部门%d" % (next_id - 1000)))
            level.append(bid)
        previous = level or previous
    return tree
BOT = "xiaozhu"


class VirtualSession:
    """The connection of a demo user that is online without a client: frames sent to it are answered by `on_frame`
    or dropped."""

    def __init__(self, server, login, on_frame=None):
        self.server = server
        self.state = {"user": login}
        self.open = True
        self.id = -1
        self.on_frame = on_frame

    def send(self, code, payload=b""):
        if self.on_frame is not None:
            try:
                self.on_frame(code, payload)
            except Exception as e:  # a malformed frame must not stop the demo
                log("demo: frame %d not answered: %s" % (code, e))

    def send_bytes(self, data):
        pass

    def close(self):
        self.open = False


def _day_count_now():
    # Send times travel as days since 1899-12-30 (local time) in an 8-byte double.
    return (datetime.datetime.now() - datetime.datetime(1899, 12, 30)).total_seconds() / 86400.0


def _acknowledge(server, code, payload):
    """A demo user online without a client still confirms the chat messages it gets (frame 59: the author's name
    twice, the message id), as a receiving client does, so the sender does not resend them and report them failed."""
    if code != 58:
        return
    r = PayloadReader(payload)
    r.s8()
    sender = r.s8()
    message_id = r.u32()
    peer = server.users.get(sender.lower())
    if message_id and peer is not None and peer.session is not None and peer.session.open:
        peer.session.send(59, PayloadWriter().s8(sender).s8(sender).u32(message_id).bytes())


def _bot_answer(server, answered, code, payload):
    """The bot behaves as a receiving client: it acknowledges every chat message (frame 59: the author's name twice,
    the message id) and answers each message once; a resent copy (same author, send time and id) is acknowledged
    again but not answered. Its answer is a message of its own, with its own id and send time."""
    if code != 58:
        return
    r = PayloadReader(payload)
    receiver = r.s8()
    sender = r.s8()
    message_id = r.u32()
    stamp = r.take(8)
    font = r.s8()
    text = r.s16()
    peer = server.users.get(sender.lower())
    if peer is None or peer.session is None or not peer.session.open or receiver.lower() != BOT:
        return
    if message_id:
        peer.session.send(59, PayloadWriter().s8(sender).s8(sender).u32(message_id).bytes())
    key = (sender.lower(), stamp, message_id)
    with server.cond:
        if key in answered:
            return
        answered.add(key)

    def reply():
        time.sleep(0.6)
        answer = "收到：" + text if text.strip() else "你好！我是小助手。"
        frame = (PayloadWriter().s8(sender).s8(BOT).u32(random.randint(1, 0x7FFFFFFF)).bytes() +
                 struct.pack("<d", _day_count_now()) + PayloadWriter().s8(font).s16(answer).u8(0).bytes())
        peer.session.send(58, frame)

    threading.Thread(target=reply, daemon=True).start()


def _names(rng, count):
    seen = set()
    out = []
    while len(out) < count:
        s, sp = rng.choice(SURNAMES)
        g, gp = rng.choice(GIVEN)
        login = sp + gp
        n = 1
        while login in seen:
            n += 1
            login = "%s%s%d" % (sp, gp, n)
        seen.add(login)
        out.append((login, s + g))
    return out


def _add(server, login, password, display, **extra):
    user = messaging_login.User(login, password, 1000 + len(server.users), display, **extra)
    with server.cond:
        server.users[login.lower()] = user
    return user


def _sms_frame(sender):
    w = PayloadWriter().s8(sender.extra.get("mobile", "")).s8("下午的会改到三点，收到请回复。")
    w.data += struct.pack("<d", _day_count_now())
    return w.bytes()


def _notices_frame():
    # A notice's second line is the portal page a click on it opens (through the portal's login).
    until = "%.5f" % (_day_count_now() + 30)
    return messaging_notices.push_frame(163, {"notices": [
        {"title": "欢迎使用演示版：双击联系人即可开始聊天",
         "content": "AnnouncementManage.aspx?url=ShowAnnouncement.aspx?id=1", "valid_until": until},
        {"title": "本周五下午三点召开全体员工大会", "content": "AnnouncementManage.aspx?url=ShowAnnouncement.aspx?id=2",
         "valid_until": until}]})


def _system_message_frame():
    # A pop-up at the bottom right that takes no focus, a little larger than the program's default one so that it
    # still shows behind the custom message's window there, never closing by itself, shown at most once a day.
    return messaging_notices.push_frame(145, {
        "id": 20261, "type": 0, "extra_flag": 1, "position": 1, "width": 320, "height": 200, "auto_close": 0,
        "max_show": 1,
        "title": "系统消息", "content": "<b>系统维护通知</b><br>今晚 22:00 至 23:00 服务器例行维护，期间可能短暂断线。",
        "url": ""})


# A pop-up command: the command word, a free line, the content, no address, width, height, no counter request, title.
CUSTOM_MESSAGE = "RJOA\n演示\n您有一条待审批的出差申请，请及时处理。\n\n258\n168\n0\n待办提醒"


def _advertisement_frame(url):
    # The first strip of the main window, one line high; the second the chat windows', 111 wide; the third off.
    return messaging_notices.push_frame(146, {"blocks": [{"visible": 1, "url": url, "size": 20},
                                                         {"visible": 1, "url": url, "size": 111},
                                                         {"visible": 0, "url": "", "text": ""}]})


def _after_login(server, login, sender, pause=3.0, gap=2.0, ad_url=""):
    """A few seconds after each new session of the demo login (when the client has its friend list and can name
    senders): one SMS from the sender's phone, then the notices, a system message and a custom message."""
    served = set()
    while True:
        time.sleep(1)
        me = server.users.get(login.lower())
        session = me.session if me is not None else None
        if session is None or not session.open or id(session) in served:
            continue
        served.add(id(session))
        time.sleep(pause)
        pushes = [(146, _advertisement_frame(ad_url)) if ad_url else None,
                  (252, _sms_frame(sender)) if sender is not None else None, (163, _notices_frame()),
                  (145, _system_message_frame()), (254, PayloadWriter().s16(CUSTOM_MESSAGE).bytes())]
        for push in pushes:
            if push is None:
                continue
            if not session.open:
                break
            session.send(*push)
            time.sleep(gap)


def _online_offline(server, user, period):
    """One colleague comes online for a while, goes offline for a while, and so on."""
    while True:
        time.sleep(period)
        if user.session is None:
            user.session = VirtualSession(server, user.login, lambda code, payload: _acknowledge(server, code, payload))
            user.state = 1
            user.leave = ""
        else:
            user.session.close()
            user.session = None
            user.state = 0
        log("demo: %s is %s" % (user.login, "online" if user.session is not None else "offline"))
        messaging_presence.broadcast_state(server, user)


def _change_states(server, online, interval, rng):
    while True:
        time.sleep(interval)
        user = rng.choice(online)
        if user.session is None:
            continue
        state = rng.choice([1, 1, 1, 2, 3, 4])
        user.state = state
        user.leave = rng.choice(LEAVES[state]) if state in LEAVES else ""
        messaging_presence.broadcast_state(server, user)


def _address_book(server):
    """The demo login's personal address book: a few groups under the top group and some contacts; the server
    applies the client's changes to it."""
    st = messaging_tabs._state(server)
    st["apply"] = True
    st["groups"] = [{"id": "100", "parent": "0", "name": "我的通讯录"},
                    {"id": "101", "parent": "100", "name": "客户"},
                    {"id": "102", "parent": "100", "name": "供应商"},
                    {"id": "103", "parent": "101", "name": "重点客户"},
                    {"id": "104", "parent": "100", "name": "朋友"}]
    st["contacts"] = [
        {"id": "2001", "name": "周海燕", "mobile": "13911110001", "group": "101", "tel": "010-62000001",
         "email": "zhouhy@customer.example", "note": "华北区代理", "remark": ""},
        {"id": "2002", "name": "陈建国", "mobile": "13911110002", "group": "101", "tel": "",
         "email": "chenjg@customer.example", "note": "", "remark": "老陈"},
        {"id": "2003", "name": "孙晓燕", "mobile": "13911110003", "group": "103", "tel": "021-55500003",
         "email": "sunxy@vip.example", "note": "年度大客户", "remark": ""},
        {"id": "2004", "name": "黄志强", "mobile": "13911110004", "group": "102", "tel": "0755-8800004",
         "email": "huangzq@supply.example", "note": "", "remark": ""},
        {"id": "2005", "name": "林静", "mobile": "13911110005", "group": "104", "tel": "", "email": "",
         "note": "大学同学", "remark": "静静"},
    ]


@command("demo")
def demo(server, c):
    rng = random.Random(c.get("seed", 7))
    count = int(c.get("users", 300))
    share = float(c.get("online", 0.3))
    login = c.get("login", "demo")
    _add(server, login, c.get("password", "demo"), "演示用户", branch="2", watchword="欢迎使用")
    bot = _add(server, BOT, "bot-%d" % rng.randint(0, 1 << 30), "小助手", branch="8", watchword="给我发消息试试")
    answered = set()  # (author, send time, id) of the messages the bot has answered
    calls = messaging_demo_calls.BotCalls(server, BOT)

    def bot_frame(code, payload):
        _bot_answer(server, answered, code, payload)
        calls.on_frame(code, payload)

    bot.session = VirtualSession(server, BOT, bot_frame)
    bot.state = 1
    online = []
    colleagues = []
    tree = _branch_tree(int(c.get("branches", 0)))
    staff = [b for b, _, _ in tree if b not in ("1", "3", "5")]
    for i, (name, display) in enumerate(_names(rng, count)):
        branch = staff[i % len(staff)]
        user = _add(server, name, "pw-%d" % rng.randint(0, 1 << 30), display, branch=branch,
                    email=name + "@example.org", mobile="139%08d" % (10000000 + i), tel="010-6%07d" % i)
        colleagues.append(user)
        if rng.random() < share:
            user.session = VirtualSession(server, name, lambda code, payload: _acknowledge(server, code, payload))
            user.state = rng.choice([1, 1, 1, 2, 3, 4])
            user.leave = rng.choice(LEAVES[user.state]) if user.state in LEAVES else ""
            online.append(user)
    messaging_org.set_organisation(server, [{"id": b, "parent": p, "name": n} for b, p, n in tree],
                                   [b for b, _, _ in tree])
    server.work_mode = 1
    # SMS and group SMS rights for the demo login (mobile SMS, SMS, team limit, backup).
    messaging_login._options(server)["permissions"] = [1, 1, 50, 1]
    _address_book(server)
    first = colleagues[0] if colleagues else None
    threading.Thread(target=_after_login, args=(server, login, first, float(c.get("push_pause", 3)),
                                                float(c.get("push_gap", 2)), c.get("ad_url", "")),
                     daemon=True).start()
    # The colleague who comes and goes (not the SMS sender) starts offline, so his first appearance is an online
    # alert.
    coming = next((u for u in colleagues[1:] if u.session is None), None)
    if coming is not None and float(c.get("presence_period", 20)) > 0:
        threading.Thread(target=_online_offline, args=(server, coming, float(c.get("presence_period", 20))),
                         daemon=True).start()
    if online and c.get("interval", 3) > 0:
        threading.Thread(target=_change_states, args=(server, online, float(c.get("interval", 3)), rng),
                         daemon=True).start()
    log("demo organisation: %d users, %d online" % (count, len(online)))
    return {"ok": True, "users": count + 2, "online": len(online) + 1, "login": login, "bot": BOT,
            "branches": BRANCHES, "coming_and_going": coming.login if coming is not None else "",
            "colleagues": [{"login": u.login, "name": u.display_name} for u in colleagues[:8]]}
