#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The frames of the stop-and-wait streams with the server: block (19), acknowledgement (20), end (7), the file offer
// ('$' 36) and its answer ('%' 37), the head-image offer (17) and answer (18). Parsers return nothing for a short
// payload or a field no transfer can have (a block above 4096 bytes, a size beyond 63 bits).
namespace zam::transfer {

QByteArray BuildStreamBlock(uint32_t senderId, int64_t offset, const QByteArray &data);
struct TStreamBlock
{
    uint32_t senderId = 0;
    int64_t offset = 0;
    QByteArray data;
};
std::optional<TStreamBlock> ParseStreamBlock(const QByteArray &payload);

QByteArray BuildStreamAck(uint32_t receiverId, int64_t nextOffset);
struct TStreamAck
{
    uint32_t receiverId = 0;
    int64_t nextOffset = 0;
};
std::optional<TStreamAck> ParseStreamAck(const QByteArray &payload);

QByteArray BuildStreamEnd(uint32_t ownId);

struct TServerFileOffer
{
    QString fileName;
    int64_t size = 0;
    uint32_t offererId = 0;
    uint8_t kind = 0;
    QString serverPath;
};
QByteArray BuildServerFileOffer(const TServerFileOffer &offer);
std::optional<TServerFileOffer> ParseServerFileOffer(const QByteArray &payload);
QByteArray BuildServerFileAnswer(uint32_t offererId, uint32_t answererId);
std::optional<std::pair<uint32_t, uint32_t>> ParseServerFileAnswer(const QByteArray &payload);

struct THeadImageOffer
{
    QByteArray digest; // 16 bytes
    uint8_t imageType = 0;
    int64_t size = 0;
    uint32_t offererId = 0;
    QString loginName;
};
QByteArray BuildHeadImageOffer(const THeadImageOffer &offer);
std::optional<THeadImageOffer> ParseHeadImageOffer(const QByteArray &payload);
QByteArray BuildHeadImageAnswer(uint32_t offererId, bool accept, uint32_t answererId);
struct THeadImageAnswer
{
    uint32_t offererId = 0;
    bool accept = false;
    uint32_t answererId = 0;
};
std::optional<THeadImageAnswer> ParseHeadImageAnswer(const QByteArray &payload);

} // namespace zam::transfer
