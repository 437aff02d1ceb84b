#!/usr/bin/env node
// The plain baseline of a team line's round trip: two stock socket.io 0.9 clients in node on the same group service.
// A says a line to the team, B answers it as soon as it arrives, A's clock stops when the answer arrives.
//   node bare_pair.js --port P --group G --a LOGIN --b LOGIN
// Prints {"ready":true} once both subscribed; then each stdin line "run N" does N round trips one after the other and
// prints {"us":[...]} (microseconds each); "quit" ends it.
'use strict';

const path = require('path');
const readline = require('readline');
const io = require(path.join(__dirname, '..', '..', 'tests', 'fakes', 'group', 'node_modules', 'socket.io-client'));

function arg(name, dflt) {
    const i = process.argv.indexOf(name);
    return i >= 0 ? process.argv[i + 1] : dflt;
}
const url = 'http://127.0.0.1:' + Number(arg('--port'));
const group = String(arg('--group'));
const style = ['宋体', '10', '$000000', ''];

function open(login) {
    return new Promise((resolve) => {
        const s = io.connect(url, { 'force new connection': true, transports: ['websocket'], reconnect: false });
        s.on('connect', () => s.emit('group.subscribe', { id: login }));
        s.on('group.subscribe.response', () => resolve(s));
    });
}

(async () => {
    const a = await open(String(arg('--a')));
    const b = await open(String(arg('--b')));
    // B answers every line of A's at once; A hands each answer to whoever waits for it.
    b.on('group.say.broadcast', (m) => b.emit('group.say', { id: '', groupid: group, style: style, msg: 're ' + m.msg, imgs: [] }));
    let waiting = null;
    a.on('group.say.broadcast', (m) => {
        if (waiting) waiting(m);
    });
    const roundTrip = (n) =>
        new Promise((resolve) => {
            const start = process.hrtime.bigint();
            waiting = () => resolve(Number(process.hrtime.bigint() - start) / 1e3);
            a.emit('group.say', { id: '', groupid: group, style: style, msg: 'line ' + n, imgs: [] });
        });
    const rl = readline.createInterface({ input: process.stdin });
    process.stdout.write(JSON.stringify({ ready: true }) + '\n');
    for await (const line of rl) {
        const [cmd, count] = line.trim().split(/\s+/);
        if (cmd === 'quit') break;
        if (cmd !== 'run') continue;
        const us = [];
        for (let n = 0; n < Number(count); ++n) us.push(await roundTrip(n));
        process.stdout.write(JSON.stringify({ us: us }) + '\n');
    }
    a.disconnect();
    b.disconnect();
    process.exit(0);
})();
