#!/usr/bin/env python3
"""A TCP proxy on loopback that makes a link slow, lossy or short, for transfer tests and benchmarks.

    delay_proxy.py --target HOST:PORT [--listen PORT] [--delay-ms D] [--rate BYTES_PER_S] [--cut-at N]
                   [--loss P --loss-codes 65,66 --seed S]

Started and stopped as fake_service.py says (ready line {"ready": true, "port": N}; "quit" or the end of stdin
ends it); it forwards every connection it accepts to the target.
Each direction of each connection is held back on its own:
  --delay-ms D    every byte leaves D ms after it arrived (one way; a round trip gains 2 D)
  --rate R        at most R bytes a second leave in each direction (0: no limit)
  --cut-at N      after N bytes have been passed on (both directions together), both sockets are closed
  --loss P        the stream is read as message frames (u8 code, u16 little-endian total length counting the 3 header
                  bytes); a frame whose code is in --loss-codes is dropped whole with probability P. Only for links
                  whose frames are plain: the peer links between two clients, the server's side of a server link.
Commands ("op" is taken for "cmd" too):
  {"cmd":"config","delay_ms":D,"rate":R,"cut_at":N,"loss":P,"loss_codes":[..]}  changes apply to later bytes (frame
                  mode itself is fixed for a connection when it opens)
  {"cmd":"stats"}  -> {"connections":N,"bytes_up":N,"bytes_down":N,"frames_dropped":N,"frames":{code: count}}
"""
import argparse
import collections
import json
import random
import socket
import struct
import sys
import threading
import time

sys.dont_write_bytecode = True  # keep the source tree clean
import fake_service  # noqa: E402

lock = threading.Lock()
stats = {"connections": 0, "bytes_up": 0, "bytes_down": 0, "frames_dropped": 0, "frames": collections.Counter()}
config = {}


def nodelay(s):
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


class Direction:
    """Bytes from src to dst, each piece released at its due time."""

    def __init__(self, src, dst, up, conn):
        self.src, self.dst, self.up, self.conn = src, dst, up, conn
        self.queue = collections.deque()
        self.cond = threading.Condition()
        self.closed = False
        self.pending = b""  # frame mode: bytes of a frame not complete yet
        self.rng = random.Random(config["seed"] + (1 if up else 2))
        self.link_free = 0.0
        # Frame mode is chosen when the connection starts: a stream cannot be cut into frames from its middle.
        self.framed = config["loss"] > 0 or bool(config["loss_codes"])

    def frames(self, data):
        """Whole frames out of data (frame mode); the dropped ones left out."""
        self.pending += data
        out = []
        while len(self.pending) >= 3:
            code, length = struct.unpack_from("<BH", self.pending)
            if length < 3 or len(self.pending) < length:
                break
            frame, self.pending = self.pending[:length], self.pending[length:]
            with lock:
                stats["frames"][code] += 1
                drop = code in config["loss_codes"] and self.rng.random() < config["loss"]
                if drop:
                    stats["frames_dropped"] += 1
            if not drop:
                out.append(frame)
        return b"".join(out)

    def read(self):
        try:
            while True:
                data = self.src.recv(1 << 16)
                if not data:
                    break
                now = time.monotonic()
                if self.framed:
                    data = self.frames(data)
                    if not data:
                        continue
                with self.cond:
                    self.queue.append((now, data))
                    self.cond.notify()
        except OSError:
            pass
        with self.cond:
            self.closed = True
            self.cond.notify()

    def write(self):
        try:
            while True:
                with self.cond:
                    while not self.queue and not self.closed:
                        self.cond.wait()
                    if not self.queue:
                        break
                    arrived, data = self.queue.popleft()
                due = arrived + config["delay_ms"] / 1000.0
                rate = config["rate"]
                if rate > 0:
                    due = max(due, self.link_free)
                    self.link_free = due + len(data) / rate
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                if config["cut_at"] >= 0:
                    with self.conn.lock:
                        left = config["cut_at"] - self.conn.passed
                        take = min(max(left, 0), len(data))
                        self.conn.passed += take
                    if take < len(data):
                        self.dst.sendall(data[:take])
                        self.conn.cut()
                        return
                self.dst.sendall(data)
                with lock:
                    stats["bytes_up" if self.up else "bytes_down"] += len(data)
        except OSError:
            pass
        self.conn.cut()


class Connection:
    def __init__(self, client, target):
        self.client = client
        self.server = socket.create_connection(target)
        nodelay(client)
        nodelay(self.server)
        self.passed = 0  # bytes passed on both ways, for the cut
        self.lock = threading.Lock()
        self.ended = False
        for d in (Direction(client, self.server, True, self), Direction(self.server, client, False, self)):
            threading.Thread(target=d.read, daemon=True).start()
            threading.Thread(target=d.write, daemon=True).start()

    def cut(self):
        with lock:
            if self.ended:
                return
            self.ended = True
        for s in (self.client, self.server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


def accept_loop(listener, target):
    while True:
        client, _ = listener.accept()
        with lock:
            stats["connections"] += 1
        try:
            Connection(client, target)
        except OSError:
            client.close()


def apply(c):
    for key, name in (("delay_ms", "delay_ms"), ("rate", "rate"), ("cut_at", "cut_at"), ("loss", "loss")):
        if key in c:
            config[name] = float(c[key]) if key in ("delay_ms", "rate", "loss") else int(c[key])
    if "loss_codes" in c:
        config["loss_codes"] = set(int(x) for x in c["loss_codes"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--target", required=True)
    ap.add_argument("--listen", type=int, default=0)
    ap.add_argument("--delay-ms", type=float, default=0.0)
    ap.add_argument("--rate", type=float, default=0.0)
    ap.add_argument("--cut-at", type=int, default=-1)
    ap.add_argument("--loss", type=float, default=0.0)
    ap.add_argument("--loss-codes", default="")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    host, port = a.target.rsplit(":", 1)
    config.update(delay_ms=a.delay_ms, rate=a.rate, cut_at=a.cut_at, loss=a.loss, seed=a.seed,
                  loss_codes=set(int(x) for x in a.loss_codes.split(",") if x))
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", a.listen))
    listener.listen(16)
    threading.Thread(target=accept_loop, args=(listener, (host, int(port))), daemon=True).start()
    fake_service.serve({"port": listener.getsockname()[1]}, {"config": _config, "stats": _stats})


def _config(c):
    apply(c)
    return {"ok": True}


def _stats(c):
    with lock:
        return dict(stats, frames={str(k): v for k, v in stats["frames"].items()})

if __name__ == "__main__":
    main()
