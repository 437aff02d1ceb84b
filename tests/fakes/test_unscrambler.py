#!/usr/bin/env python3
"""The messaging fake's whole-buffer unscrambler against the byte-at-a-time rule of the wire table, over many keys
(zeros and 255s included, where the end-around carry matters) and frames of every length around the key's 8 bytes,
with the key carried from frame to frame."""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

from messaging_server import Unscrambler  # noqa: E402


def undo_bytewise(key, cipher):
    plain = bytearray(len(cipher))
    prev = 0
    for n, c in enumerate(cipher):
        plain[n] = (c ^ key[0]) if n == 0 else (c ^ prev ^ key[n % 8])
        prev = c
    for n, p in enumerate(plain):
        s = key[n % 8] + p
        if s > 255:
            s -= 255
        key[n % 8] = s
    return bytes(plain)


class UnscramblerTest(unittest.TestCase):
    def test_matches_the_byte_rule_frame_after_frame(self):
        rng = random.Random(11)
        edgy = [0, 1, 254, 255]
        for _ in range(400):
            key = bytes(rng.choice(edgy + [rng.randrange(256)]) for _ in range(8))
            fast = Unscrambler(key)
            slow = list(key)
            for _ in range(4):
                n = rng.choice([0, 1, 2, 7, 8, 9, 16, 17, 255, rng.randrange(1000), 4093])
                cipher = bytes(rng.choice(edgy + [rng.randrange(256)]) for _ in range(n))
                self.assertEqual(fast.undo(cipher), undo_bytewise(slow, cipher))
                self.assertEqual(fast.key, slow)

    def test_zero_key_and_zero_bytes_keep_a_zero_key(self):
        u = Unscrambler(bytes(8))
        self.assertEqual(u.undo(bytes(20)), bytes(20))
        self.assertEqual(u.key, [0] * 8)


if __name__ == "__main__":
    unittest.main()
