#pragma once

#include <cstdint>

// Frame codes of the file, folder and stream transmitters. They live here rather than in the client's table because
// only the transmitters speak them; the client hands the codes over through its command and peer-frame registries.
namespace zam::cmd::transfer {

inline constexpr uint8_t DataBlock = 65;      // 'A' block, on the peer link
inline constexpr uint8_t BlockAck = 66;       // 'B' acknowledgement, on the peer link
inline constexpr uint8_t StreamStart = 67;    // 'C' start, on the server link
inline constexpr uint8_t StreamDone = 68;     // 'D' finished, on the server link
inline constexpr uint8_t FileOffer = 61;      // '=' offer
inline constexpr uint8_t FileAnswer = 62;     // '>' answer
inline constexpr uint8_t OfferWithdrawn = 63; // '?' offer withdrawn
inline constexpr uint8_t FileAborted = 64;    // '@' transfer aborted, either side
inline constexpr uint8_t OfflineFileRequest = 169;

// Folders: the offer and its answers on the server link, the items on the pair's box.
inline constexpr uint8_t FolderCompleted = 215; // box, sender to receiver
inline constexpr uint8_t FolderFileItem = 216;  // box
inline constexpr uint8_t FolderItemDone = 217;  // box, receiver to sender
inline constexpr uint8_t FolderDirItem = 218;   // box
inline constexpr uint8_t FolderReady = 219;     // receiver ready: its box and its pair
inline constexpr uint8_t FolderGaveUp = 220;    // the receiver gave up
inline constexpr uint8_t FolderAccepted = 221;
inline constexpr uint8_t FolderRefused = 222;
inline constexpr uint8_t FolderCanceled = 223; // the sender cancelled
inline constexpr uint8_t FolderOffer = 224;    // one piece of the compressed list

} // namespace zam::cmd::transfer
