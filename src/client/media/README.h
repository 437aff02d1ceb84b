#pragma once

// Voice, video and remote assistance: the media area of the client.
//
// What is here, bottom up:
//   - codecs, each behind a small class over a Debian library: TGsmCodec (GSM 6.10 in 65-byte WAV49 blocks),
//     TXvidEncoder/TXvidDecoder (MPEG-4 at 320 × 240), ScreenPicture (the 8-bit BMP of a screen area, zlib-packed:
//     our wire format, written here);
//   - the stream pieces, pure and checked: TVideoCaptureQueue (camera backlog and the adaptive quantiser, with an
//     injected clock), TVideoFrameSlots (reassembly of video chunks), TScreenImageAssembler (reassembly of screen
//     chunks), RemoteInputRecord (the 16-byte input record of the input-event frame);
//   - devices behind interfaces with real implementations and fakes: IScreenSource (X11, XShm or XGetImage) with
//     TScreenChangeTracker for the changed rectangle, IInputReplayer (XTest, with the virtual-key → keysym table).
//
// Rules every piece keeps, and a new one must keep too:
//   - what comes from the network is checked against its bounds (counts, indexes, sizes, inflated lengths) before a
//     byte is copied; a decoded picture that would not fit its buffer is refused;
//   - a device callback that runs on a device thread hands a copy of its data to the main thread;
//   - control of a desktop is granted only by its user's own acceptance on this side, never by a received frame.
//
// Frame codes are in MediaCodes.h; the transmitters register them in the client's command table and their box frames
// in the peer-frame table, like the file transmitters do.
