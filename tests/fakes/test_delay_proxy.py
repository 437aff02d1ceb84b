#!/usr/bin/env python3
"""The delay proxy against plain sockets: bytes pass unchanged and in order, a round trip takes at least twice the
one-way delay, a cut closes both sides after exactly N bytes, and frame loss drops whole frames of the chosen codes
only, also when frames arrive split across reads."""

import json
import os
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

PROXY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "delay_proxy.py")
WAIT = 15


class Sink:
    """A loopback server that keeps what it receives and echoes it when asked to."""

    def __init__(self, echo):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.data = bytearray()
        self.closed = threading.Event()
        self.echo = echo
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        conn, _ = self.listener.accept()
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            self.data += chunk
            if self.echo:
                conn.sendall(chunk)
        conn.close()
        self.listener.close()
        self.closed.set()


class Proxy:
    def __init__(self, target, *args):
        self.process = subprocess.Popen([sys.executable, PROXY, "--target", "127.0.0.1:%d" % target, *args],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.process.stdout.readline())["port"]

    def command(self, c):
        self.process.stdin.write(json.dumps(c) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=WAIT)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return s

    def close(self):
        self.process.stdin.close()
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()


def frame(code, body):
    return struct.pack("<BH", code, len(body) + 3) + body


def wait_until(pred):
    deadline = time.monotonic() + WAIT
    while not pred() and time.monotonic() < deadline:
        time.sleep(0.01)
    return pred()


class DelayProxyTest(unittest.TestCase):
    def test_bytes_pass_in_order_and_a_round_trip_takes_twice_the_delay(self):
        sink = Sink(echo=True)
        proxy = Proxy(sink.port, "--delay-ms", "30")
        try:
            s = proxy.connect()
            payload = bytes(range(256)) * 300
            start = time.monotonic()
            s.sendall(payload)
            back = bytearray()
            while len(back) < len(payload):
                back += s.recv(65536)
            self.assertGreaterEqual(time.monotonic() - start, 0.060)
            self.assertEqual(bytes(back), payload)
            # The counts follow the sends, which may finish after the bytes arrived.
            self.assertTrue(wait_until(lambda: proxy.command({"op": "stats"})["bytes_down"] == len(payload)))
            self.assertEqual(proxy.command({"op": "stats"})["bytes_up"], len(payload))
            s.close()
        finally:
            proxy.close()

    def test_a_cut_closes_both_sides_after_exactly_n_bytes(self):
        sink = Sink(echo=False)
        proxy = Proxy(sink.port, "--cut-at", "10000")
        try:
            s = proxy.connect()
            try:
                for _ in range(10):
                    s.sendall(b"x" * 4000)
                    time.sleep(0.01)
            except OSError:
                pass  # the proxy may already have closed our side
            self.assertTrue(sink.closed.wait(WAIT))
            self.assertEqual(len(sink.data), 10000)
            s.settimeout(WAIT)
            try:
                self.assertEqual(s.recv(10), b"")
            except ConnectionResetError:
                pass
        finally:
            proxy.close()

    def test_loss_drops_whole_frames_of_the_chosen_codes_only(self):
        sink = Sink(echo=False)
        proxy = Proxy(sink.port, "--loss", "0.5", "--loss-codes", "65", "--seed", "3")
        try:
            s = proxy.connect()
            frames = [frame(65 if i % 2 else 66, struct.pack("<I", i) + b"d" * (i % 50)) for i in range(400)]
            stream = b"".join(frames)
            # Split across reads at awkward places: one byte, then pieces that cut headers in half.
            s.sendall(stream[:1])
            time.sleep(0.02)
            for i in range(1, len(stream), 97):
                s.sendall(stream[i:i + 97])
            s.close()
            self.assertTrue(sink.closed.wait(WAIT))
            got, pos = [], 0
            while pos < len(sink.data):
                code, length = struct.unpack_from("<BH", sink.data, pos)
                got.append(bytes(sink.data[pos:pos + length]))
                pos += length
            self.assertEqual(pos, len(sink.data))
            kept_b = [f for f in got if f[0] == 66]
            kept_a = [f for f in got if f[0] == 65]
            self.assertEqual(kept_b, [f for f in frames if f[0] == 66])
            self.assertTrue(0 < len(kept_a) < 200)
            self.assertTrue(all(f in frames for f in kept_a))
            stats = proxy.command({"op": "stats"})  # every frame was counted before the sink saw the end
            self.assertEqual(stats["frames_dropped"], 200 - len(kept_a))
            self.assertEqual(stats["frames"], {"65": 200, "66": 200})
        finally:
            proxy.close()


if __name__ == "__main__":
    unittest.main()
