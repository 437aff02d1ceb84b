"""The demo bot's voice calls: it takes every voice call it is offered and plays a test tone into it.

Wire (the media frames of the messaging fake, see messaging_media.py; each starts with s8 = the other user's name):
  71 'G' request from the caller  -> the bot answers 72 'H' (u8 1: accepted), then 75 'K' link made (u32 0: no direct
                                     link, so the voice travels through the server)
  76 'L' voice: 325 bytes of GSM 6.10 in its WAV49 form (five 65-byte blocks, 1600 samples at 8000 Hz, 200 ms); the
         bot sends one every 200 ms: a 440 Hz tone, encoded once with the system's libgsm through ctypes
  73 'I' cancel, 74 'J' stop from the caller -> the bot stops playing; after two minutes it hangs up itself (74).
Video calls are declined (78 'N', u8 0): a test picture would need an MPEG-4 encoder here.

Without libgsm the bot still takes the call and stays silent.
"""

import ctypes
import math
import threading
import time

from messaging_server import PayloadReader, PayloadWriter, log

VOICE_FRAME_BYTES = 325
CALL_SECONDS = 120


def tone_frame():
    """One voice frame of a 440 Hz tone, or None when libgsm is not there."""
    try:
        lib = ctypes.CDLL("libgsm.so.1")
    except OSError:
        return None
    lib.gsm_create.restype = ctypes.c_void_p
    lib.gsm_option.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    lib.gsm_encode.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short), ctypes.POINTER(ctypes.c_ubyte)]
    lib.gsm_destroy.argtypes = [ctypes.c_void_p]
    g = lib.gsm_create()
    one = ctypes.c_int(1)
    lib.gsm_option(g, 4, ctypes.byref(one))  # GSM_OPT_WAV49
    # 88 whole periods in 1600 samples: the frame repeats without a click.
    samples = (ctypes.c_short * 1600)(*[int(9000 * math.sin(2 * math.pi * 440 * i / 8000.0)) for i in range(1600)])
    out = (ctypes.c_ubyte * VOICE_FRAME_BYTES)()
    base = ctypes.addressof(out)
    for block in range(5):
        src = ctypes.addressof(samples) + block * 320 * 2
        dst = base + block * 65
        # WAV49: the first half of a block is 32 bytes, the second 33.
        lib.gsm_encode(g, ctypes.cast(src, ctypes.POINTER(ctypes.c_short)), ctypes.cast(dst, ctypes.POINTER(ctypes.c_ubyte)))
        lib.gsm_encode(g, ctypes.cast(src + 320, ctypes.POINTER(ctypes.c_short)),
                       ctypes.cast(dst + 32, ctypes.POINTER(ctypes.c_ubyte)))
    lib.gsm_destroy(g)
    return bytes(out)


class BotCalls:
    def __init__(self, server, bot):
        self.server = server
        self.bot = bot
        self.calls = {}  # caller (lower case) -> threading.Event that ends the call
        self.frame = tone_frame()

    def _peer(self, name):
        peer = self.server.users.get(name.lower())
        if peer is None or peer.session is None or not peer.session.open:
            return None
        return peer

    def on_frame(self, code, payload):
        if code not in (71, 73, 74, 77):
            return
        caller = PayloadReader(payload).s8()
        peer = self._peer(caller)
        if peer is None:
            return
        me = PayloadWriter().s8(self.bot).bytes()
        if code == 77:
            peer.session.send(78, me + bytes([0]))
            return
        if code in (73, 74):
            with self.server.cond:
                ended = self.calls.pop(caller.lower(), None)
            if ended is not None:
                ended.set()
            return
        ended = threading.Event()
        with self.server.cond:
            old = self.calls.pop(caller.lower(), None)
            self.calls[caller.lower()] = ended
        if old is not None:
            old.set()
        peer.session.send(72, me + bytes([1]))
        peer.session.send(75, me + PayloadWriter().u32(0).bytes())
        log("demo: %s takes the voice call of %s" % (self.bot, caller))
        threading.Thread(target=self._play, args=(caller, ended), daemon=True).start()

    def _play(self, caller, ended):
        me = PayloadWriter().s8(self.bot).bytes()
        deadline = time.time() + CALL_SECONDS
        while not ended.wait(0.2):
            peer = self._peer(caller)
            if peer is None:
                return
            if time.time() > deadline:
                with self.server.cond:
                    self.calls.pop(caller.lower(), None)
                peer.session.send(74, me)
                return
            if self.frame is not None:
                peer.session.send(76, me + self.frame)
