"""The demo bot's calls: it takes every voice call it is offered and plays a test tone into it, and every video call,
showing a test picture (colour bars) in it.

Wire (the media frames of the messaging fake, see messaging_media.py; each starts with s8 = the other user's name):
  71 'G' request from the caller  -> the bot answers 72 'H' (u8 1: accepted), then 75 'K' link made (u32 0: no direct
                                     link, so the voice travels through the server)
  76 'L' voice: 325 bytes of GSM 6.10 in its WAV49 form (five 65-byte blocks, 1600 samples at 8000 Hz, 200 ms); the
         bot sends one every 200 ms: a 440 Hz tone, encoded once with the system's libgsm through ctypes
  73 'I' cancel, 74 'J' stop from the caller -> the bot stops playing; after two minutes it hangs up itself (74).
  77 'M' video request -> 78 'N' (u8 1), 81 'Q' link made (u32 0); then every 200 ms one picture as 82 'R' chunks
         (u16 picture size, u8 chunk count, u8 chunk index, u8 picture number 0..99, at most 4096 bytes): a 320 x 240
         key frame of colour bars, MPEG-4 encoded once with the system's libxvidcore through ctypes; the caller's
         acknowledgements (83) and pictures are not needed. 79 'O' cancel and 80 'P' stop end it.

  239 remote-assistance request -> 238 (u8 0): declined; the bot has no desktop to share or to look at.

Without libgsm or libxvidcore the bot still takes the call and sends nothing.
"""

import ctypes
import math
import struct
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


class XvidImage(ctypes.Structure):
    _fields_ = [("csp", ctypes.c_int), ("plane", ctypes.c_void_p * 4), ("stride", ctypes.c_int * 4)]


class XvidGblInit(ctypes.Structure):
    _fields_ = [("version", ctypes.c_int), ("cpu_flags", ctypes.c_uint), ("debug", ctypes.c_int)]


class XvidEncCreate(ctypes.Structure):
    _fields_ = [("version", ctypes.c_int), ("profile", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("num_zones", ctypes.c_int), ("zones", ctypes.c_void_p),
                ("num_plugins", ctypes.c_int), ("plugins", ctypes.c_void_p), ("num_threads", ctypes.c_int),
                ("max_bframes", ctypes.c_int), ("global_", ctypes.c_int), ("fincr", ctypes.c_int),
                ("fbase", ctypes.c_int), ("max_key_interval", ctypes.c_int), ("frame_drop_ratio", ctypes.c_int),
                ("bquant_ratio", ctypes.c_int), ("bquant_offset", ctypes.c_int), ("min_quant", ctypes.c_int * 3),
                ("max_quant", ctypes.c_int * 3), ("handle", ctypes.c_void_p), ("start_frame_num", ctypes.c_int),
                ("num_slices", ctypes.c_int)]


class XvidEncFrame(ctypes.Structure):
    _fields_ = [("version", ctypes.c_int), ("vol_flags", ctypes.c_int), ("quant_intra_matrix", ctypes.c_void_p),
                ("quant_inter_matrix", ctypes.c_void_p), ("par", ctypes.c_int), ("par_width", ctypes.c_int),
                ("par_height", ctypes.c_int), ("fincr", ctypes.c_int), ("vop_flags", ctypes.c_int),
                ("motion", ctypes.c_int), ("input", XvidImage), ("type", ctypes.c_int), ("quant", ctypes.c_int),
                ("bframe_threshold", ctypes.c_int), ("bitstream", ctypes.c_void_p), ("length", ctypes.c_int),
                ("out_flags", ctypes.c_int)]


XVID_VERSION = (1 << 16) | (3 << 8) | 7
WIDTH, HEIGHT = 320, 240
BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0), (0, 0, 255),
        (0, 0, 0)]  # r, g, b


def test_picture():
    """One encoded key frame of colour bars, or None when libxvidcore is not there."""
    try:
        lib = ctypes.CDLL("libxvidcore.so.4")
    except OSError:
        return None
    lib.xvid_global.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
    lib.xvid_encore.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
    init = XvidGblInit(version=XVID_VERSION)
    lib.xvid_global(None, 0, ctypes.byref(init), None)
    create = XvidEncCreate(version=XVID_VERSION, profile=0xf4, width=WIDTH, height=HEIGHT, global_=1, fincr=1,
                           fbase=10, max_key_interval=1)
    if lib.xvid_encore(None, 0, ctypes.byref(create), None) < 0 or not create.handle:
        return None
    row = bytearray()
    for x in range(WIDTH):
        r, g, b = BARS[x * len(BARS) // WIDTH]
        row += bytes([b, g, r])
    bgr = ctypes.create_string_buffer(bytes(row) * HEIGHT, WIDTH * HEIGHT * 3)
    out = ctypes.create_string_buffer(WIDTH * HEIGHT * 3)
    frame = XvidEncFrame(version=XVID_VERSION, vop_flags=0, type=1, quant=4, bitstream=ctypes.addressof(out),
                         length=len(out))
    frame.input.csp = 1 << 9  # BGR
    frame.input.plane[0] = ctypes.addressof(bgr)
    frame.input.stride[0] = WIDTH * 3
    size = lib.xvid_encore(create.handle, 2, ctypes.byref(frame), None)
    lib.xvid_encore(create.handle, 1, None, None)
    if size <= 0 or size > 24000:
        return None
    return out.raw[:size]


def picture_chunks(picture, number):
    count = (len(picture) + 4095) // 4096
    return [struct.pack("<HBBB", len(picture), count, i, number) + picture[i * 4096:(i + 1) * 4096]
            for i in range(count)]


class BotCalls:
    def __init__(self, server, bot):
        self.server = server
        self.bot = bot
        self.calls = {}  # (caller in lower case, video) -> threading.Event that ends the call
        self.frame = tone_frame()
        self.picture = test_picture()

    def _peer(self, name):
        peer = self.server.users.get(name.lower())
        if peer is None or peer.session is None or not peer.session.open:
            return None
        return peer

    def on_frame(self, code, payload):
        if code == 239:
            caller = PayloadReader(payload).s8()
            peer = self._peer(caller)
            if peer is not None:
                peer.session.send(238, PayloadWriter().s8(self.bot).bytes() + bytes([0]))
                log("demo: %s declines the remote assistance of %s" % (self.bot, caller))
            return
        # Voice: 71 request, 73 cancel, 74 stop; video: 77 request, 79 cancel, 80 stop.
        if code not in (71, 73, 74, 77, 79, 80):
            return
        caller = PayloadReader(payload).s8()
        peer = self._peer(caller)
        if peer is None:
            return
        me = PayloadWriter().s8(self.bot).bytes()
        video = code >= 77
        key = (caller.lower(), video)
        if code in (73, 74, 79, 80):
            with self.server.cond:
                ended = self.calls.pop(key, None)
            if ended is not None:
                ended.set()
            return
        ended = threading.Event()
        with self.server.cond:
            old = self.calls.pop(key, None)
            self.calls[key] = ended
        if old is not None:
            old.set()
        peer.session.send(78 if video else 72, me + bytes([1]))
        peer.session.send(81 if video else 75, me + PayloadWriter().u32(0).bytes())
        log("demo: %s takes the %s call of %s" % (self.bot, "video" if video else "voice", caller))
        threading.Thread(target=self._play, args=(caller, video, ended), daemon=True).start()

    def _play(self, caller, video, ended):
        me = PayloadWriter().s8(self.bot).bytes()
        deadline = time.time() + CALL_SECONDS
        number = 0
        while not ended.wait(0.2):
            peer = self._peer(caller)
            if peer is None:
                return
            if time.time() > deadline:
                with self.server.cond:
                    self.calls.pop((caller.lower(), video), None)
                peer.session.send(80 if video else 74, me)
                return
            if video and self.picture is not None:
                for chunk in picture_chunks(self.picture, number):
                    peer.session.send(82, me + chunk)
                number = (number + 1) % 100
            elif not video and self.frame is not None:
                peer.session.send(76, me + self.frame)
