#!/usr/bin/env node
// The plain baseline beside our group client: the stock socket.io 0.9 client in node, one sender and N receivers on
// the same group service, the same group events. Prints one JSON line with the time from the first send to the last
// delivery and the per-delivery latencies.
//   node bare_clients.js --port P --group G --clients N --messages M --prefix L   (logins Lsender, L0, L1 ...)
'use strict';

const path = require('path');
const io = require(path.join(__dirname, '..', '..', 'tests', 'fakes', 'group', 'node_modules', 'socket.io-client'));

function arg(name, dflt) {
    const i = process.argv.indexOf(name);
    return i >= 0 ? process.argv[i + 1] : dflt;
}
const port = Number(arg('--port'));
const group = String(arg('--group', '1'));
const clients = Number(arg('--clients', 10));
const messages = Number(arg('--messages', 1000));
const prefix = String(arg('--prefix', 'b'));
const url = 'http://127.0.0.1:' + port;

function open(login, onBroadcast) {
    return new Promise((resolve) => {
        const s = io.connect(url, { 'force new connection': true, transports: ['websocket'], reconnect: false });
        s.on('connect', () => s.emit('group.subscribe', { id: login }));
        s.on('group.subscribe.response', () => resolve(s));
        if (onBroadcast) s.on('group.say.broadcast', onBroadcast);
    });
}

const sent = new Map();
const latencies = [];
let delivered = 0;
// Should the lines stop coming, node runs out of work and would end silently: say how far it got instead.
process.on('beforeExit', () => {
    process.stdout.write(JSON.stringify({ seconds: 0, delivered: delivered, error: 'lines stopped coming' }) + '\n');
    process.exit(1);
});

(async () => {
    let done;
    const finished = new Promise((r) => (done = r));
    const receivers = [];
    for (let i = 0; i < clients; ++i) {
        receivers.push(await open(prefix + i, (a) => {
            latencies.push(Number(process.hrtime.bigint() - sent.get(a.id)) / 1e6);
            if (++delivered === clients * messages) done();
        }));
    }
    const sender = await open(prefix + 'sender');
    const start = process.hrtime.bigint();
    for (let n = 0; n < messages; ++n) {
        const id = String(n);
        sent.set(id, process.hrtime.bigint());
        sender.emit('group.say', { id: id, groupid: group, style: ['宋体', '10', '$000000', ''], msg: 'm' + n, imgs: [] });
    }
    await finished;
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    latencies.sort((a, b) => a - b);
    const q = (p) => latencies[Math.min(latencies.length - 1, Math.floor(p * latencies.length))];
    process.stdout.write(JSON.stringify({ seconds: seconds, delivered: delivered, p50: q(0.5), p99: q(0.99) }) + '\n');
    for (const s of [sender, ...receivers]) s.disconnect();
    process.exit(0);
})();
