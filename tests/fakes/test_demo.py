#!/usr/bin/env python3
"""The demo as scripts/run starts it: every service of its list comes up and is stopped with it, the program's
address file names the group service that really answers, and the demo login gets the server's pushes (notices,
a system message, a custom message) and sees a colleague come and go. The login speaks the messaging wire table
itself (hello, scrambled login frame), independently of the program's client."""

import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True


def s8(text):
    data = text.encode("gbk")
    return bytes([len(data)]) + data


class Scrambler:
    """The client's side of the wire table's scrambling: c[n] = p[n] ^ c[n-1] ^ K[n % 8] (c[0] = p[0] ^ K[0]), then
    each K[n % 8] += p[n] with end-around carry."""

    def __init__(self, key):
        self.key = list(key)

    def do(self, plain):
        out = bytearray(len(plain))
        prev = 0
        for n, p in enumerate(plain):
            out[n] = (p ^ self.key[0]) if n == 0 else (p ^ prev ^ self.key[n % 8])
            prev = out[n]
        for n, p in enumerate(plain):
            s = self.key[n % 8] + p
            self.key[n % 8] = s - 255 if s > 255 else s
        return bytes(out)


class Link:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.buffer = b""
        code, hello = self.frame()
        assert code == 1, code
        self.scrambler = Scrambler(hello[5:13])

    def frame(self):
        while True:
            if len(self.buffer) >= 3:
                length = struct.unpack("<H", self.buffer[1:3])[0]
                if len(self.buffer) >= length:
                    code, payload = self.buffer[0], self.buffer[3:length]
                    self.buffer = self.buffer[length:]
                    return code, payload
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("the server closed the connection")
            self.buffer += data

    def send(self, code, payload):
        self.sock.sendall(bytes([code]) + struct.pack("<H", len(payload) + 3) + self.scrambler.do(payload))

    def login(self, name, password):
        md5 = hashlib.md5(password.encode("gbk")).hexdigest()
        self.send(2, struct.pack("<I", 100) + s8(name) + s8(md5) + bytes([1]) + s8("00-00-00-00-00-00") +
                  s8("127.0.0.1") + s8("test") + s8("Linux") + s8("{guid}"))


class DemoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.mkdtemp()
        cls.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "demo_server.py"), "--users", "12", "--interval", "0",
             "--presence-period", "0.5", "--push-pause", "0.5", "--push-gap", "0.1", "--advertisement",
             "--data-dir", cls.data],
            stdout=subprocess.PIPE, text=True, encoding="utf-8")
        cls.ready = json.loads(cls.process.stdout.readline())

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait(20)
        cls.process.stdout.close()
        shutil.rmtree(cls.data, ignore_errors=True)

    def test_every_service_is_up_and_the_program_finds_the_group_service(self):
        self.assertTrue(self.ready["ready"])
        self.assertGreater(self.ready["port"], 0)
        group = self.ready["services"].get("group")
        if group is None:
            self.skipTest("no group service here (node or socket.io missing)")
        root = ET.parse(os.path.join(self.data, "XML", "GroupServerConfig.xml")).getroot()
        server = root.find("GroupServer")
        self.assertEqual((int(server.get("Port")), int(server.get("ImagePort"))), (group["port"], group["imagePort"]))
        # The socket.io handshake of the address the program reads: a session id, and WebSocket among the transports.
        with urllib.request.urlopen("http://127.0.0.1:%d/socket.io/1/" % group["port"], timeout=10) as reply:
            parts = reply.read().decode().split(":")
        self.assertTrue(parts[0])
        self.assertIn("websocket", parts[3].split(","))

    def test_the_demo_login_gets_the_pushes_and_sees_a_colleague_come_and_go(self):
        link = Link(self.ready["port"])
        link.login("demo", "demo")
        coming = self.ready["coming_and_going"].encode("gbk")
        seen = {}
        states = set()
        deadline = time.time() + 20
        while time.time() < deadline and not ({3, 146, 163, 145, 254} <= seen.keys() and states >= {0, 1}):
            code, payload = link.frame()
            seen.setdefault(code, payload)
            if code == 8 and payload[1:1 + payload[0]] == coming:
                states.add(payload[1 + payload[0]])
        self.assertEqual(seen.get(3, b"\xff")[0], 0, "logged in")
        self.assertEqual(seen.get(163, b"\0")[0], 2, "two notices")
        self.assertIn("全体员工大会".encode("gbk"), seen.get(163, b""))
        system = seen.get(145, b"\0" * 20)
        self.assertEqual(struct.unpack("<I", system[:4])[0], 20261)
        self.assertIn("系统维护通知".encode("gbk"), system)
        self.assertEqual(system[5], 1, "a pop-up, shown as a window")
        # The advertisement strip: the first block visible, its page on the demo's web systems.
        web = self.ready["services"]["web"]
        ad = seen.get(146, b"\0\0\0")
        self.assertEqual(ad[0], 1)
        address = ad[3:3 + struct.unpack("<H", ad[1:3])[0]].decode("gbk")
        self.assertTrue(address.startswith("http://127.0.0.1:%d/ad" % web["port"]), address)
        for path, text in (("/ad?u=demo", "demo"), ("/Messages/MiniPage.aspx?LoginName=demo", "每日新闻")):
            with urllib.request.urlopen("http://127.0.0.1:%d%s" % (web["port"], path), timeout=10) as reply:
                self.assertIn(text, reply.read().decode("utf-8"))
        custom = seen.get(254, b"\0\0")
        self.assertTrue(custom[2:].decode("gbk").startswith("RJOA\n"), custom)
        self.assertEqual(states, {0, 1}, "the colleague came online and went offline")
        link.sock.close()

    def test_the_bot_takes_a_voice_call_and_plays_a_tone(self):
        link = Link(self.ready["port"])
        link.login("demo", "demo")
        bot = s8("xiaozhu")
        frames = {}
        voice = []
        deadline = time.time() + 20
        called = False
        while time.time() < deadline and len(voice) < 3:
            code, payload = link.frame()
            if code == 3 and not called:
                link.send(71, bot)  # the voice call
                called = True
            elif code in (72, 75) and payload.startswith(bot):
                frames[code] = payload[len(bot):]
            elif code == 76 and payload.startswith(bot):
                voice.append(payload[len(bot):])
        self.assertEqual(frames.get(72), b"\x01", "accepted")
        self.assertEqual(frames.get(75), struct.pack("<I", 0), "no direct link: the voice comes through the server")
        self.assertEqual([len(v) for v in voice], [325] * 3)
        try:
            import ctypes
            gsm = ctypes.CDLL("libgsm.so.1")
        except OSError:
            self.skipTest("no libgsm to hear the tone with")
        # Decoded, the frame is a loud tone, not silence.
        gsm.gsm_create.restype = ctypes.c_void_p
        gsm.gsm_option.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
        gsm.gsm_decode.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_short)]
        g = gsm.gsm_create()
        one = ctypes.c_int(1)
        gsm.gsm_option(g, 4, ctypes.byref(one))
        samples = []
        frame = voice[-1]
        for block in range(5):
            half = (ctypes.c_short * 160)()
            gsm.gsm_decode(g, frame[block * 65:block * 65 + 33], half)
            samples += list(half)
            half = (ctypes.c_short * 160)()
            gsm.gsm_decode(g, frame[block * 65 + 33:block * 65 + 65], half)
            samples += list(half)
        rms = (sum(x * x for x in samples) / len(samples)) ** 0.5
        self.assertGreater(rms, 2000)
        link.send(74, bot)  # hang up
        link.sock.close()

    def test_the_bot_declines_remote_assistance(self):
        link = Link(self.ready["port"])
        link.login("demo", "demo")
        bot = s8("xiaozhu")
        answer = None
        deadline = time.time() + 20
        called = False
        while time.time() < deadline and answer is None:
            code, payload = link.frame()
            if code == 3 and not called:
                link.send(239, bot)  # the remote-assistance request
                called = True
            elif code == 238 and payload.startswith(bot):
                answer = payload[len(bot):]
        link.sock.close()
        self.assertEqual(answer, b"\x00", "declined")

    def test_the_bot_takes_a_video_call_and_shows_colour_bars(self):
        link = Link(self.ready["port"])
        link.login("demo", "demo")
        bot = s8("xiaozhu")
        frames = {}
        chunks = []
        deadline = time.time() + 20
        called = False
        while time.time() < deadline and len(chunks) < 2:
            code, payload = link.frame()
            if code == 3 and not called:
                link.send(77, bot)  # the video call
                called = True
            elif code in (78, 81) and payload.startswith(bot):
                frames[code] = payload[len(bot):]
            elif code == 82 and payload.startswith(bot):
                chunks.append(payload[len(bot):])
        link.send(80, bot)  # hang up
        link.sock.close()
        self.assertEqual(frames.get(78), b"\x01", "accepted")
        self.assertEqual(frames.get(81), struct.pack("<I", 0))
        self.assertEqual(len(chunks), 2)
        size, count, index, number = struct.unpack("<HBBB", chunks[0][:5])
        self.assertEqual((count, index, number), (1, 0, 0), "one chunk per picture, numbered from 0")
        self.assertEqual(size, len(chunks[0]) - 5)
        self.assertLessEqual(size, 24000)
        self.assertEqual(struct.unpack("<HBBB", chunks[1][:5])[3], 1)
        # Decoded, the picture shows the bars: white at the left, yellow next to it, black at the right.
        import ctypes
        try:
            xvid = ctypes.CDLL("libxvidcore.so.4")
        except OSError:
            self.skipTest("no libxvidcore to look at the picture with")

        class Image(ctypes.Structure):
            _fields_ = [("csp", ctypes.c_int), ("plane", ctypes.c_void_p * 4), ("stride", ctypes.c_int * 4)]

        class DecCreate(ctypes.Structure):
            _fields_ = [("version", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                        ("handle", ctypes.c_void_p), ("fourcc", ctypes.c_int), ("num_threads", ctypes.c_int)]

        class DecFrame(ctypes.Structure):
            _fields_ = [("version", ctypes.c_int), ("general", ctypes.c_int), ("bitstream", ctypes.c_void_p),
                        ("length", ctypes.c_int), ("output", Image), ("brightness", ctypes.c_int)]

        version = (1 << 16) | (3 << 8) | 7
        xvid.xvid_global.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
        xvid.xvid_decore.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
        init = (ctypes.c_int * 3)(version, 0, 0)
        xvid.xvid_global(None, 0, init, None)
        create = DecCreate(version=version, width=320, height=240)
        self.assertEqual(xvid.xvid_decore(None, 0, ctypes.byref(create), None), 0)
        stream = ctypes.create_string_buffer(chunks[0][5:], size)
        out = ctypes.create_string_buffer(320 * 240 * 3)
        position = 0
        stats = ctypes.create_string_buffer(256)
        struct.pack_into("<i", stats, 0, version)
        decoded = False
        while position < size and not decoded:
            frame = DecFrame(version=version, bitstream=ctypes.addressof(stream) + position, length=size - position)
            frame.output.csp = 1 << 9  # BGR
            frame.output.plane[0] = ctypes.addressof(out)
            frame.output.stride[0] = 320 * 3
            used = xvid.xvid_decore(create.handle, 2, ctypes.byref(frame), stats)
            kind = struct.unpack_from("<i", stats, 4)[0]
            decoded = kind > 0
            if used <= 0:
                break
            position += used
        xvid.xvid_decore(create.handle, 1, None, None)
        self.assertTrue(decoded)

        def rgb(x, y):
            b, g, r = out.raw[(y * 320 + x) * 3:(y * 320 + x) * 3 + 3]
            return r, g, b

        for (x, want) in ((20, (255, 255, 255)), (60, (255, 255, 0)), (300, (0, 0, 0))):
            got = rgb(x, 120)
            self.assertTrue(all(abs(a - b) < 40 for a, b in zip(got, want)), (x, got, want))

    def test_stopping_the_demo_stops_every_service(self):
        # A second demo of its own, ended as scripts/run ends it.
        process = subprocess.Popen([sys.executable, os.path.join(HERE, "demo_server.py"), "--users", "0"],
                                   stdout=subprocess.PIPE, text=True, encoding="utf-8")
        ready = json.loads(process.stdout.readline())
        ports = [ready["port"]] + [s["port"] for s in ready["services"].values()]
        process.terminate()
        process.wait(20)
        process.stdout.close()
        for port in ports:
            with self.assertRaises(OSError, msg="port %d still served" % port):
                socket.create_connection(("127.0.0.1", port), timeout=2).close()


class ContractTest(unittest.TestCase):
    """Every fake of this folder starts, answers and stops the same way (fake_service.py)."""

    def test_every_fake_starts_answers_and_stops_alike(self):
        sys.path.insert(0, HERE)
        import fake_service
        root = tempfile.mkdtemp()
        py = sys.executable
        fakes = [
            ("messaging", [py, "messaging_server.py"]),
            ("http", [py, "http_server.py"]),
            ("update", [py, "update_server.py", "--root", root]),
            ("sso", [py, "sso_server.py", "T=alice:pw"]),
            ("delay proxy", [py, "delay_proxy.py", "--target", "127.0.0.1:9"]),
            ("disk", [py, os.path.join("disk", "disk_server.py")]),
            ("file node", [py, os.path.join("disk", "file_node.py")]),
            ("web upload", [py, os.path.join("disk", "web_upload.py")]),
        ]
        if shutil.which("node") and os.path.exists(os.path.join(HERE, "group", "node_modules", "socket.io")):
            fakes.append(("group", [shutil.which("node"), os.path.join("group", "group_server.js")]))
        try:
            for name, argv in fakes:
                with self.subTest(name):
                    service = fake_service.FakeService(name, argv, cwd=HERE)
                    port = service.port
                    self.assertGreater(port, 0)
                    socket.create_connection(("127.0.0.1", port), timeout=5).close()
                    self.assertIn("error", service.command({"cmd": "no-such-command"}))
                    self.assertEqual(service.command({"cmd": "quit"}), {"ok": True})
                    service._process.wait(10)
                    service.stop()
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
