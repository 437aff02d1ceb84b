#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The frames of the block stream and of the chat file offer: builders and checked parsers. A parser returns nothing
// for a payload that is short, or whose fields cannot belong to any transfer (a block of 0 or more than 8192 bytes).
namespace zam::transfer {

inline constexpr int MaxBlockSize = 8192;
inline constexpr uint16_t DefaultBlockSize = 4096;
inline constexpr int DigestSize = 16;

struct TBlockFrame
{
    QString name;          // through the relay: the sending user, as the server put it
    uint32_t transfer = 0; // the receiver's id
    uint32_t index = 0;
    QByteArray data;
};
// 'A': name, transfer, index, data, and the data's MD5 on a UDP link.
QByteArray BuildDataBlock(const QString &name, uint32_t transfer, uint32_t index, const char *data, int length,
                          bool withDigest);
// withDigest: the frame carries the MD5, which must match (else nothing).
std::optional<TBlockFrame> ParseDataBlock(const QByteArray &payload, bool withDigest);

struct TAckFrame
{
    QString name;
    uint32_t transfer = 0; // the sender's id
    uint32_t index = 0;
};
QByteArray BuildBlockAck(const QString &name, uint32_t transfer, uint32_t index);
std::optional<TAckFrame> ParseBlockAck(const QByteArray &payload);

struct TStartFrame
{
    QString name;
    uint32_t transfer = 0; // the sender's id
    uint32_t boxId = 0;    // the receiver's box
    uint16_t blockSize = DefaultBlockSize;
    int64_t resumePosition = 0;
};
QByteArray BuildStreamStart(const TStartFrame &start);
std::optional<TStartFrame> ParseStreamStart(const QByteArray &payload);

// A name and one id: 'D' finished, '?' offer withdrawn, 64 aborted, 169 offline-file notice.
struct TIdFrame
{
    QString name;
    uint32_t id = 0;
};
QByteArray BuildIdFrame(uint8_t code, const QString &name, uint32_t id);
std::optional<TIdFrame> ParseIdFrame(const QByteArray &payload);

struct TOfferFrame
{
    QString name;
    uint8_t kind = 0;
    uint32_t transfer = 0; // the sender's id
    int64_t size = 0;
    QByteArray key; // 16 bytes
    QString fileName;
    bool hasPreview = false;
    QByteArray preview;
};
QByteArray BuildFileOffer(const TOfferFrame &offer);
// A size above the signed 64-bit range, or a key that is not 16 bytes, is refused.
std::optional<TOfferFrame> ParseFileOffer(const QByteArray &payload);

struct TAnswerFrame
{
    QString name;
    bool accept = false;
    uint32_t senderId = 0;
    uint32_t receiverId = 0; // only when accepted
};
QByteArray BuildFileAnswer(const TAnswerFrame &answer);
std::optional<TAnswerFrame> ParseFileAnswer(const QByteArray &payload);

} // namespace zam::transfer
