#!/usr/bin/env node
// The group service for the tests and the benchmark: the real socket.io 0.9 server from tests/fakes/group/node_modules
// with the group events our client and its dialogs speak, and the picture store on a second ("image") port.
//
//   node group_server.js [--port N] [--image-port N] [--heartbeat S] [--heartbeat-timeout S] [--destroy-buffer B]
//
// Prints one JSON line {"ready":true,"port":P,"imagePort":I} on stdout, then reads one JSON command a line on stdin
// and answers each with one JSON line:
//   {"cmd":"seed","groups":[{id,name,creator,type,auth,intro,notice,managers,users:[login or {userid,alias}...]}]}
//   {"cmd":"bot","login":L,"reply":T,"delay":MS}        L answers every line of the groups it is in with T ("%s":
//                                                       the line's text), as a member with a client would
//        optional "picture":BASE64,"type":EXT           a line that carries pictures is answered with this picture
//                                                       too (in the store, its tag after the text)
//        optional "welcome":T                           as a manager of a group, L lets everyone who asks join, with T
//   {"cmd":"emit","user":U,"name":N,"args":{...}}       an event to every socket of user U
//   {"cmd":"raw","user":U,"text":T,"pad":N}             a raw socket.io frame (text, then N "x") to every socket of U
//   {"cmd":"received","user":U,"name":N,"min":K,"timeout":S}   events the server got (optionally filtered)
//   {"cmd":"sockets"}                                   logins of the open sockets
//   {"cmd":"group","id":G}                              the stored group
//   {"cmd":"files"}                                     hashes in the picture store
//   {"cmd":"quit"}
// The picture port takes uploads both as "POST /upload?hash=H&groupid=G&file=F" (raw bytes) and as the program's
// "POST /file/upload" multipart form with the part "file1" (answered "ok"); hashes are compared in any letter case.
// A line sent with an empty id gets one from the service.// Written from the group service's wire description (event names and members), not from the client's code.
'use strict';

const http = require('http');
const crypto = require('crypto');
const path = require('path');
const readline = require('readline');
// socket.io logs through console.log; stdout is ours for the control answers.
console.log = console.error;
const io09 = require(path.join(__dirname, 'node_modules', 'socket.io'));

function arg(name, dflt) {
    const i = process.argv.indexOf(name);
    return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : dflt;
}

const groups = new Map(); // id -> group
const files = new Map(); // hash -> Buffer
const received = []; // {user, name, args}
let nextGroupId = 1000;
let nextEntryId = 1;
let nextMessageId = 1;
const bots = new Map(); // login -> {reply, delay}

function makeGroup(g) {
    // A created group never takes the id of a seeded one.
    if (!g.id) while (groups.has(String(nextGroupId))) nextGroupId++;
    const group = {
        id: String(g.id || nextGroupId++),
        name: g.name || '',
        creator: g.creator || '',
        type: !!g.type,
        auth: g.auth || 0,
        intro: g.intro || '',
        notice: g.notice || '',
        managers: (g.managers || []).slice(),
        users: {},
    };
    for (const u of g.users || []) {
        if (u && typeof u === 'object') addMember(group, String(u.userid), u.alias);
        else addMember(group, String(u));
    }
    groups.set(group.id, group);
    return group;
}

function addMember(group, login, alias) {
    for (const k in group.users) if (group.users[k].userid === login) return;
    const id = String(nextEntryId++);
    group.users[id] = { id: id, serverid: '1', userid: login, alias: alias || login, timestamp: Date.now() };
}

function hasFile(hash) {
    return files.has(String(hash || '').toLowerCase());
}

function managersOf(group) {
    return [...new Set([group.creator, ...group.managers])].filter(Boolean);
}

function removeMember(group, login) {
    for (const k in group.users) if (group.users[k].userid === login) delete group.users[k];
}

function isMember(group, login) {
    for (const k in group.users) if (group.users[k].userid === login) return true;
    return false;
}

function groupsOf(login) {
    return [...groups.values()].filter((g) => isMember(g, login)).map((g) => g.id);
}

const server = http.createServer();
// Clients that vanish (a killed test, a reset link) must not take the service down with them.
server.on('connection', (sock) => sock.on('error', () => {}));
const io = io09.listen(server, { log: !!process.env.GROUP_SERVER_LOG });
if (process.env.GROUP_SERVER_LOG) io.set('log level', Number(process.env.GROUP_SERVER_LOG));
io.set('transports', ['websocket']);
io.set('heartbeat interval', Number(arg('--heartbeat', 25)));
io.set('heartbeat timeout', Number(arg('--heartbeat-timeout', Number(arg('--heartbeat', 25)) * 2 + 10)));
io.set('close timeout', 10);
// The WebSocket parsers of socket.io 0.9 add up every byte a connection ever sent (and count again the bytes of
// frames that arrive together) and kick the client past this size; a burst of a thousand lines reaches the stock
// 10E7 in one go. The benchmark measures delivery, not that limit.
io.set('destroy buffer size', Number(arg('--destroy-buffer', 1e12)));

function socketsOf(login) {
    return io.sockets.clients().filter((s) => s.login === login);
}

function toUser(login, name, data) {
    for (const s of socketsOf(login)) s.emit(name, data);
}

// Every member of the group but the sockets of the one who asked.
function toMembers(group, name, data, except) {
    for (const k in group.users) {
        for (const s of socketsOf(group.users[k].userid)) if (s !== except) s.emit(name, data);
    }
}

function info(group) {
    return {
        id: group.id,
        name: group.name,
        creator: group.creator,
        type: group.type,
        auth: group.auth,
        intro: group.intro,
        notice: group.notice,
        managers: group.managers,
        users: group.users,
    };
}

const handlers = {
    'group.subscribe': (s, a) => {
        s.login = String(a.id || '');
        s.emit('group.subscribe.response', { groups: groupsOf(s.login) });
    },
    'group.unsubscribe': (s, a) => {
        if (s.login === String(a.id || '')) s.login = '';
    },
    'group.info': (s, a) => {
        const list = (a.groups || []).map((r) => groups.get(String(r.id))).filter(Boolean).map(info);
        if (list.length) s.emit('group.info.response', { groups: list });
    },
    'group.add': (s, a) => {
        if (!a.name) return s.emit('group.add.response', { id: '', ret: true, msg: '群组名称不能为空' });
        const users = [s.login, ...(a.users || []).filter((u) => u !== s.login)];
        const g = makeGroup({ name: a.name, creator: s.login, type: a.type, auth: a.auth, intro: a.intro,
                              notice: a.notice, managers: [s.login], users: users });
        s.emit('group.add.response', { id: g.id, ret: false, msg: '' });
        toMembers(g, 'group.add.broadcast', { id: g.id, type: 0 }, s);
    },
    'group.remove': (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        s.emit('group.remove.response', { id: g.id, ret: false, msg: '' });
        toMembers(g, 'group.remove.broadcast', { id: g.id }, s);
        groups.delete(g.id);
    },
    'group.say': (s, a) => {
        const g = groups.get(String(a.groupid));
        if (!g || !isMember(g, s.login)) return;
        const imgs = (a.imgs || []).map((i) => ({ hash: i.hash, file: i.file, ret: hasFile(i.hash) ? 1 : 0 }));
        const id = a.id ? a.id : 'msg' + nextMessageId++;
        s.emit('group.say.response', { id: id, groupid: g.id, imgs: imgs });
        toMembers(g, 'group.say.broadcast', { id: id, groupid: g.id, sender: s.login, style: a.style, msg: a.msg,
                                             timestamp: Date.now(), imgs: imgs }, s);
        botsAnswer(g, s.login, String(a.msg || ''), a.style, imgs.length > 0);
    },
    'group.file': (s, a) => {
        const g = groups.get(String(a.groupid));
        if (!g) return;
        const list = (a.files || []).filter((f) => hasFile(f.hash)).map((f) => ({ file: f.file, hash: f.hash }));
        if (list.length) toMembers(g, 'group.file.broadcast', { files: list }, s);
    },
    'group.member.add': (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        for (const u of a.users || []) addMember(g, String(u));
        s.emit('group.member.add.response', { id: g.id });
        toMembers(g, 'group.member.add.broadcast', { id: g.id }, s);
    },
    'group.member.remove': (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        const users = (a.users || []).map(String);
        s.emit('group.member.remove.response', { ret: false, id: g.id, msg: '', users: users });
        toMembers(g, 'group.member.remove.broadcast', { id: g.id, users: users }, s);
        for (const u of users) removeMember(g, u);
    },
    'group.member.leave': (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        removeMember(g, s.login);
        s.emit('group.member.leave.response', { id: g.id });
        toMembers(g, 'group.member.leave.broadcast', { id: g.id, userid: s.login }, s);
    },
    'group.update': (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        // The program sends the new values inside "group"; older callers put them beside the id.
        const values = a.group && typeof a.group === 'object' ? a.group : a;
        for (const k of ['name', 'notice', 'intro', 'auth']) if (values[k] !== undefined) g[k] = values[k];
        s.emit('group.update.response', { group: { id: g.id, name: g.name, notice: g.notice, intro: g.intro,
                                                   auth: g.auth } });
        toMembers(g, 'group.update.broadcast', { id: g.id }, s);
    },
    'group.search': (s, a) => {
        // The dialogs' old form sends one "key"; the program sends keyword, name, group id and creator, any empty.
        const key = String(a.key || a.keyword || '');
        const name = String(a.name || '');
        const id = String(a.groupid || '');
        const creator = String(a.creator || '');
        const list = [...groups.values()]
                         .filter((g) => !key || g.name.includes(key) || g.id === key)
                         .filter((g) => (!name || g.name.includes(name)) && (!id || g.id === id) &&
                                        (!creator || g.creator === creator))
                         .map((g) => ({ id: g.id, name: g.name, creator: g.creator }));
        s.emit('group.search.response', { groups: list });
    },
    'group.member.apply': (s, a) => {
        const g = groups.get(String(a.groupid));
        if (!g) return;
        // auth 2: nobody may join.
        if (g.auth === 2) return s.emit('group.member.apply.response', { groupid: g.id, msg: '', ret: '5' });
        for (const m of managersOf(g)) {
            const bot = bots.get(m);
            // A demo manager without a client lets everyone in, after its pause, as a manager's answer would.
            if (bot && socketsOf(m).length === 0) {
                const user = s.login;
                setTimeout(() => accept(g, user, bot.welcome || ''), bot.delay);
                continue;
            }
            toUser(m, 'group.member.apply.confirm', { groupid: g.id, userid: s.login, msg: String(a.msg || '') });
        }
    },
    'group.member.apply.confirm.reply': (s, a) => {
        const g = groups.get(String(a.groupid));
        if (!g || !managersOf(g).includes(s.login)) return;
        const user = String(a.userid || '');
        if (Number(a.ret) === 0) return accept(g, user, String(a.msg || ''));
        toUser(user, 'group.member.apply.response', { groupid: g.id, msg: String(a.msg || ''), ret: '1' });
    },
    'group.member.update': (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        for (const u of a.users || []) if (g.users[u.id]) g.users[u.id].alias = String(u.alias);
        s.emit('group.member.update.response', { id: g.id, users: a.users || [] });
        toMembers(g, 'group.member.update.broadcast', { id: g.id, users: a.users || [] }, s);
    },
};
for (const kind of ['add', 'remove']) {
    handlers['group.manager.' + kind] = (s, a) => {
        const g = groups.get(String(a.id));
        if (!g) return;
        const names = (a.managers || []).map(String);
        g.managers = kind === 'add' ? [...g.managers, ...names] : g.managers.filter((m) => !names.includes(m));
        s.emit('group.manager.' + kind + '.response', { id: g.id, managers: names });
        toMembers(g, 'group.manager.' + kind + '.broadcast', { id: g.id, managers: names }, s);
    };
}

// A join request granted: the new member is in, the members hear of it, the asker gets the answer.
function accept(group, user, msg) {
    if (!groups.has(group.id)) return;
    addMember(group, user);
    toMembers(group, 'group.member.add.broadcast', { id: group.id }, null);
    toUser(user, 'group.member.apply.response', { groupid: group.id, msg: msg, ret: '0' });
}

// Demo members without a client: each answers a line of another member after a short pause.
function botsAnswer(group, sender, msg, style, withPictures) {
    for (const k in group.users) {
        const login = group.users[k].userid;
        const bot = bots.get(login);
        if (!bot || login === sender) continue;
        setTimeout(() => {
            if (!groups.has(group.id)) return;
            let text = bot.reply.replace('%s', msg);
            const imgs = [];
            if (withPictures && bot.picture) {
                text += '[IMG:' + bot.picture.hash + ']';
                imgs.push({ hash: bot.picture.hash, file: bot.picture.file, ret: 1 });
            }
            toMembers(group, 'group.say.broadcast', { id: 'msg' + nextMessageId++, groupid: group.id, sender: login,
                                                     style: style || ['宋体', '10', 'clBlack', ''], msg: text,
                                                     timestamp: Date.now(), imgs: imgs }, null);
        }, bot.delay);
    }
}

// Heartbeats from clients are no events; count them here so the tests can see them.
const Transport = require(path.join(__dirname, 'node_modules', 'socket.io', 'lib', 'transport'));
const onMessage = Transport.prototype.onMessage;
Transport.prototype.onMessage = function (packet) {
    if (packet && packet.type === 'heartbeat') {
        const s = io.sockets.sockets[this.id];
        received.push({ user: s ? s.login : '', name: 'heartbeat', args: null });
    }
    return onMessage.apply(this, arguments);
};

io.sockets.on('connection', (socket) => {
    socket.login = '';
    socket.on('*', () => {});
    const $emit = socket.$emit;
    // Every event passes here first so the tests can see what the client sent.
    socket.$emit = function (name, data) {
        if (handlers[name] && data && typeof data === 'object') {
            try {
                handlers[name](socket, data);
            } catch (e) {
                process.stderr.write('handler ' + name + ': ' + e.stack + '\n');
            }
        }
        // After the handler, so a subscription is filed under the login it names.
        if (name !== 'disconnect') received.push({ user: socket.login, name: name, args: data });
        return $emit.apply(socket, arguments);
    };
});

// The picture store: POST /upload?hash=H&groupid=G&file=F with the bytes as body; GET /file/H.
const images = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.method === 'POST' && url.pathname === '/file/upload') {
        const chunks = [];
        req.on('data', (c) => chunks.push(c));
        req.on('end', () => {
            const body = filePart(req.headers['content-type'] || '', Buffer.concat(chunks));
            if (!body) {
                res.writeHead(400, { 'Content-Type': 'text/plain' });
                return res.end('no file1');
            }
            files.set(crypto.createHash('md5').update(body).digest('hex'), body);
            res.writeHead(200, { 'Content-Type': 'text/plain' });
            res.end('ok');
        });
        return;
    }
    if (req.method === 'POST' && url.pathname === '/upload') {
        const chunks = [];
        req.on('data', (c) => chunks.push(c));
        req.on('end', () => {
            const body = Buffer.concat(chunks);
            const hash = String(url.searchParams.get('hash') || '').toLowerCase();
            if (crypto.createHash('md5').update(body).digest('hex') !== hash) {
                res.writeHead(409, { 'Content-Type': 'text/plain' });
                return res.end('hash mismatch');
            }
            files.set(hash, body);
            res.writeHead(200, { 'Content-Type': 'application/json' });
            res.end(JSON.stringify({ ret: 0, hash: hash }));
        });
        return;
    }
    const m = /^\/file\/([0-9a-fA-F]+)$/.exec(url.pathname);
    if (req.method === 'GET' && m && hasFile(m[1])) {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        return res.end(files.get(m[1].toLowerCase()));
    }
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
});

// The bytes of the form part named "file1" of a multipart body, or null.
function filePart(contentType, body) {
    const m = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType);
    if (!m) return null;
    const boundary = Buffer.from('--' + (m[1] || m[2]));
    let at = body.indexOf(boundary);
    while (at >= 0) {
        const next = body.indexOf(boundary, at + boundary.length);
        if (next < 0) break;
        const part = body.subarray(at + boundary.length, next);
        const headEnd = part.indexOf('\r\n\r\n');
        if (headEnd >= 0 && /name="file1"/.test(part.subarray(0, headEnd).toString('utf8'))) {
            // The part ends with the CR LF before the next boundary.
            return part.subarray(headEnd + 4, part.length - 2);
        }
        at = next;
    }
    return null;
}

images.on('connection', (sock) => sock.on('error', () => {}));

function answer(obj) {
    process.stdout.write(JSON.stringify(obj) + '\n');
}

function matching(c) {
    return received.filter((r) => (!c.user || r.user === c.user) && (!c.name || r.name === c.name));
}

const commands = {
    seed: (c) => {
        for (const g of c.groups || []) makeGroup(g);
        answer({ ok: true });
    },
    bot: (c) => {
        let picture = null;
        if (c.picture) {
            const bytes = Buffer.from(String(c.picture), 'base64');
            const hash = crypto.createHash('md5').update(bytes).digest('hex');
            files.set(hash, bytes);
            picture = { hash: hash.toUpperCase(), file: hash.toUpperCase() + '.' + String(c.type || 'png') };
        }
        bots.set(String(c.login), { reply: String(c.reply || '%s'), delay: Number(c.delay || 600), picture: picture,
                                    welcome: String(c.welcome || '') });
        answer({ ok: true, picture: picture });
    },
    emit: (c) => {
        toUser(c.user, c.name, c.args);
        answer({ ok: socketsOf(c.user).length > 0 });
    },
    raw: (c) => {
        const list = socketsOf(c.user);
        const text = c.text + 'x'.repeat(c.pad || 0);
        for (const s of list) io.sockets.manager.transports[s.id].write(text);
        answer({ ok: list.length > 0 });
    },
    received: (c) => {
        const deadline = Date.now() + (c.timeout || 0) * 1000;
        const poll = () => {
            const list = matching(c);
            if (list.length >= (c.min || 0) || Date.now() >= deadline) return answer({ ok: true, events: list });
            setTimeout(poll, 20);
        };
        poll();
    },
    sockets: () => answer({ ok: true, logins: io.sockets.clients().map((s) => s.login) }),
    group: (c) => answer({ ok: groups.has(String(c.id)), group: groups.has(String(c.id)) ? info(groups.get(String(c.id))) : null }),
    files: () => answer({ ok: true, hashes: [...files.keys()] }),
    quit: () => {
        answer({ ok: true });
        process.exit(0);
    },
};

readline.createInterface({ input: process.stdin }).on('line', (line) => {
    let c;
    try {
        c = JSON.parse(line);
    } catch (e) {
        return answer({ ok: false, error: 'bad json' });
    }
    (commands[c.cmd] || (() => answer({ ok: false, error: 'unknown command' })))(c);
});
process.stdin.on('end', () => process.exit(0));

server.listen(Number(arg('--port', 0)), '127.0.0.1', () => {
    images.listen(Number(arg('--image-port', 0)), '127.0.0.1', () => {
        answer({ ready: true, port: server.address().port, imagePort: images.address().port });
    });
});
