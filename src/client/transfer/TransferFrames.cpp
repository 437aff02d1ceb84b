/*
 * Turns the transfer structs into frames and received payloads back into structs, keeping no state
 * between calls. A builder writes its fields in the order the matching parser reads them, so the
 * two must change together. Parsers read inside parsed(), which gives an empty optional on
 * failure, and then apply the limits a field's type cannot express. Payloads start at the name,
 * without the frame code, so the caller has to pick the parser by code.
 */
#include "client/transfer/TransferFrames.h"

#include "base/Digests.h"
#include "client/protocol/MessageFrame.h"
#include "client/transfer/FrameParsing.h"
#include "client/transfer/TransferCodes.h"

#include <QtEndian>

namespace zam::transfer {

namespace {

QByteArray md5Of(const char *data, int length)
{
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data, size_t(length));
    TMD5Digest digest;
    MD5Final(context, digest);
    return QByteArray(reinterpret_cast<const char *>(digest.bytes.data()), DigestSize);
}

} // namespace

QByteArray BuildDataBlock(const QString &name, uint32_t transfer, uint32_t index, const char *data, int length,
                          bool withDigest)
{
    MessageFrameWriter w(cmd::transfer::DataBlock);
    // fromRawData wraps the caller's buffer without copying it, so data must stay valid until this
    // function returns.
    w.s8(name).u32(transfer).u32(index).bytes(QByteArray::fromRawData(data, length));
    if (withDigest)
        w.bytes(md5Of(data, length));
    return w.frame();
}

std::optional<TBlockFrame> ParseDataBlock(const QByteArray &payload, bool withDigest)
{
    auto frame = parsed([&] {
        MessageFrameReader r(payload);
        TBlockFrame f;
        f.name = r.s8();
        f.transfer = r.u32();
        f.index = r.u32();
        // With a digest this also holds the trailing 16 bytes, as no length field separates them:
        // a 4096-byte block arrives here as 4112.
        f.data = r.restBytes();
        return f;
    });
    if (!frame)
        return std::nullopt;
    if (withDigest) {
        // right() on a shorter array would return what there is instead of 16 bytes.
        if (frame->data.size() < DigestSize)
            return std::nullopt;
        const QByteArray digest = frame->data.right(DigestSize);
        frame->data.chop(DigestSize);
        if (md5Of(frame->data.constData(), int(frame->data.size())) != digest)
            return std::nullopt;
    }
    // Tested after the digest is cut off, so the limit counts file data alone: 8192 bytes plus 16
    // of digest pass.
    if (frame->data.isEmpty() || frame->data.size() > MaxBlockSize)
        return std::nullopt;
    return frame;
}

QByteArray BuildBlockAck(const QString &name, uint32_t transfer, uint32_t index)
{
    return MessageFrameWriter(cmd::transfer::BlockAck).s8(name).u32(transfer).u32(index).frame();
}

std::optional<TAckFrame> ParseBlockAck(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        TAckFrame f;
        f.name = r.s8();
        f.transfer = r.u32();
        f.index = r.u32();
        return f;
    });
}

QByteArray BuildStreamStart(const TStartFrame &s)
{
    return MessageFrameWriter(cmd::transfer::StreamStart)
        .s8(s.name)
        .u32(s.transfer)
        .u32(s.boxId)
        .u16(s.blockSize)
        .u64(uint64_t(s.resumePosition))
        .frame();
}

std::optional<TStartFrame> ParseStreamStart(const QByteArray &payload)
{
    auto frame = parsed([&] {
        MessageFrameReader r(payload);
        TStartFrame f;
        f.name = r.s8();
        f.transfer = r.u32();
        f.boxId = r.u32();
        f.blockSize = r.u16();
        f.resumePosition = int64_t(r.u64());
        return f;
    });
    // A u16 can carry up to 65535, so the block size needs its own limit; a position with the top
    // bit set turns negative in the cast and is refused.
    if (frame && (frame->blockSize == 0 || frame->blockSize > MaxBlockSize || frame->resumePosition < 0))
        return std::nullopt;
    return frame;
}

QByteArray BuildIdFrame(uint8_t code, const QString &name, uint32_t id)
{
    return MessageFrameWriter(code).s8(name).u32(id).frame();
}

std::optional<TIdFrame> ParseIdFrame(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        TIdFrame f;
        f.name = r.s8();
        f.id = r.u32();
        return f;
    });
}

QByteArray BuildFileOffer(const TOfferFrame &o)
{
    MessageFrameWriter w(cmd::transfer::FileOffer);
    // The key travels without a length, so it must fill exactly 16 bytes: a 10-byte key gets six
    // zero bytes, a 20-byte key loses its last four.
    w.s8(o.name).u8(o.kind).u32(o.transfer).u64(uint64_t(o.size)).bytes(o.key.leftJustified(DigestSize, '\0', true));
    w.s16(o.fileName, 1024);
    // One byte of the remaining room is kept for the flag: with 100 left, a 99-byte preview goes
    // along and a 100-byte one is dropped, while the offer still goes out.
    const bool preview = o.hasPreview && !o.preview.isEmpty() && o.preview.size() + 1 <= w.room();
    w.u8(preview ? 1 : 0);
    if (preview)
        w.bytes(o.preview);
    return w.frame();
}

std::optional<TOfferFrame> ParseFileOffer(const QByteArray &payload)
{
    auto frame = parsed([&] {
        MessageFrameReader r(payload);
        TOfferFrame f;
        f.name = r.s8();
        f.kind = r.u8();
        f.transfer = r.u32();
        f.size = int64_t(r.u64());
        f.key = r.bytes(DigestSize);
        f.fileName = r.s16();
        f.hasPreview = r.u8() == 1;
        if (f.hasPreview)
            f.preview = r.restBytes();
        return f;
    });
    if (frame && frame->size < 0)
        return std::nullopt;
    return frame;
}

QByteArray BuildFileAnswer(const TAnswerFrame &a)
{
    MessageFrameWriter w(cmd::transfer::FileAnswer);
    w.s8(a.name).u8(a.accept ? 1 : 0).u32(a.senderId);
    if (a.accept)
        w.u32(a.receiverId);
    return w.frame();
}

std::optional<TAnswerFrame> ParseFileAnswer(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        TAnswerFrame f;
        f.name = r.s8();
        // Values other than 1 count as a refusal, and then no receiver id is read, as the builder
        // writes none.
        f.accept = r.u8() == 1;
        f.senderId = r.u32();
        if (f.accept)
            f.receiverId = r.u32();
        return f;
    });
}

} // namespace zam::transfer
