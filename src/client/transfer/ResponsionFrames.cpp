/*
 * Turns the fields of the server streams into framed bytes and back. A builder writes its fields
 * in the order the matching parser reads them, so a change to one side has to be made to the
 * other. Parsers do their reading inside parsed() and hand back an optional. Offsets and sizes are
 * signed in the structs but travel as unsigned 64-bit values, so their sign is checked after the
 * read.
 */
#include "client/transfer/ResponsionFrames.h"

#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/transfer/FrameParsing.h"

namespace zam::transfer {

namespace {

inline constexpr uint8_t StreamEnd = 7;
inline constexpr int StreamBlockLimit = 4096;

} // namespace

QByteArray BuildStreamBlock(uint32_t senderId, int64_t offset, const QByteArray &data)
{
    // The length goes out in 16 bits just before the bytes, so data must stay below 65536 bytes;
    // ParseStreamBlock takes at most 4096.
    return MessageFrameWriter(cmd::StreamDataBlock)
        .u32(senderId)
        .u64(uint64_t(offset))
        .u16(uint16_t(data.size()))
        .bytes(data)
        .frame();
}

std::optional<TStreamBlock> ParseStreamBlock(const QByteArray &payload)
{
    auto f = parsed([&] {
        MessageFrameReader r(payload);
        TStreamBlock b;
        b.senderId = r.u32();
        b.offset = int64_t(r.u64());
        b.data = r.bytes(r.u16());
        return b;
    });
    // An offset with its top bit set turns negative in the cast, as 0xFFFFFFFFFFFFFFFF becomes -1,
    // and is turned away here; a block of exactly 4096 bytes still passes.
    if (f && (f->offset < 0 || f->data.size() > StreamBlockLimit))
        return std::nullopt;
    return f;
}

QByteArray BuildStreamAck(uint32_t receiverId, int64_t nextOffset)
{
    return MessageFrameWriter(cmd::StreamBlockAck).u32(receiverId).u64(uint64_t(nextOffset)).frame();
}

std::optional<TStreamAck> ParseStreamAck(const QByteArray &payload)
{
    auto f = parsed([&] {
        MessageFrameReader r(payload);
        TStreamAck a;
        a.receiverId = r.u32();
        a.nextOffset = int64_t(r.u64());
        return a;
    });
    if (f && f->nextOffset < 0)
        return std::nullopt;
    return f;
}

QByteArray BuildStreamEnd(uint32_t ownId)
{
    return MessageFrameWriter(StreamEnd).u32(ownId).frame();
}

QByteArray BuildServerFileOffer(const TServerFileOffer &o)
{
    return MessageFrameWriter(cmd::FileRequest)
        .s8(o.fileName)
        .u64(uint64_t(o.size))
        .u32(o.offererId)
        .u8(o.kind)
        .rest(o.serverPath)
        .frame();
}

std::optional<TServerFileOffer> ParseServerFileOffer(const QByteArray &payload)
{
    auto f = parsed([&] {
        MessageFrameReader r(payload);
        TServerFileOffer o;
        o.fileName = r.s8();
        o.size = int64_t(r.u64());
        o.offererId = r.u32();
        o.kind = r.u8();
        // Takes what is left of the payload, so it has to stay the last field.
        o.serverPath = r.rest();
        return o;
    });
    if (f && f->size < 0)
        return std::nullopt;
    return f;
}

QByteArray BuildServerFileAnswer(uint32_t offererId, uint32_t answererId)
{
    return MessageFrameWriter(cmd::FileAnswer).u32(offererId).u32(answererId).frame();
}

std::optional<std::pair<uint32_t, uint32_t>> ParseServerFileAnswer(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        // Read in its own statement, since the order in which make_pair's arguments are evaluated
        // is not fixed and the two ids could swap.
        const uint32_t offerer = r.u32();
        return std::make_pair(offerer, r.u32());
    });
}

QByteArray BuildHeadImageOffer(const THeadImageOffer &o)
{
    // Padded with zero bytes or cut to exactly 16, because the parser takes 16 bytes without a
    // length and the later fields would shift.
    return MessageFrameWriter(cmd::HeadImageOffer)
        .bytes(o.digest.leftJustified(16, '\0', true))
        .u8(o.imageType)
        .u64(uint64_t(o.size))
        .u32(o.offererId)
        .s8(o.loginName)
        .frame();
}

std::optional<THeadImageOffer> ParseHeadImageOffer(const QByteArray &payload)
{
    auto f = parsed([&] {
        MessageFrameReader r(payload);
        THeadImageOffer o;
        o.digest = r.bytes(16);
        o.imageType = r.u8();
        o.size = int64_t(r.u64());
        o.offererId = r.u32();
        o.loginName = r.s8();
        return o;
    });
    if (f && f->size < 0)
        return std::nullopt;
    return f;
}

QByteArray BuildHeadImageAnswer(uint32_t offererId, bool accept, uint32_t answererId)
{
    return MessageFrameWriter(cmd::HeadImageAnswer).u32(offererId).u8(accept ? 1 : 0).u32(answererId).frame();
}

std::optional<THeadImageAnswer> ParseHeadImageAnswer(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        THeadImageAnswer a;
        a.offererId = r.u32();
        a.accept = r.u8() == 1;
        // The id is read only after an acceptance, so a refusal may end at the flag byte;
        // answererId then stays 0. Any flag but 1 counts as a refusal.
        if (a.accept)
            a.answererId = r.u32();
        return a;
    });
}

} // namespace zam::transfer
