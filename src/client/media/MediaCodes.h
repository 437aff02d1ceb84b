#pragma once

#include <cstdint>

// Frame codes of voice, video and remote assistance. Negotiation goes over the server link; the stream frames go over
// the call's peer-link box (and, relayed, over the server link).
namespace zam::media::code {

// Remote assistance.
inline constexpr uint8_t RcBeControlResponse = 225; // server
inline constexpr uint8_t RcCancelControl = 226;     // server
inline constexpr uint8_t RcControlResponse = 227;   // server
inline constexpr uint8_t RcControlRequest = 228;    // server
inline constexpr uint8_t RcCursorPos = 229;         // box
inline constexpr uint8_t RcInputEvent = 230;        // box
inline constexpr uint8_t RcImageAck = 231;          // box
inline constexpr uint8_t RcImageChunk = 232;        // box
inline constexpr uint8_t RcImageHeader = 233;       // box
inline constexpr uint8_t RcScreenSize = 234;        // box
inline constexpr uint8_t RcConnected = 235;         // server
inline constexpr uint8_t RcStop = 236;              // server
inline constexpr uint8_t RcCancel = 237;            // server
inline constexpr uint8_t RcResponse = 238;          // server
inline constexpr uint8_t RcRequest = 239;           // server

// Voice.
inline constexpr uint8_t AudioRequest = 'G';
inline constexpr uint8_t AudioResponse = 'H';
inline constexpr uint8_t AudioCancel = 'I';
inline constexpr uint8_t AudioStop = 'J';
inline constexpr uint8_t AudioConnected = 'K';
inline constexpr uint8_t AudioData = 'L'; // box

// Video.
inline constexpr uint8_t VideoRequest = 'M';
inline constexpr uint8_t VideoResponse = 'N';
inline constexpr uint8_t VideoCancel = 'O';
inline constexpr uint8_t VideoStop = 'P';
inline constexpr uint8_t VideoConnected = 'Q';
inline constexpr uint8_t VideoChunk = 'R';    // box
inline constexpr uint8_t VideoChunkAck = 'S'; // box

} // namespace zam::media::code
