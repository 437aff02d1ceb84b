/*
 * Turns the folder transfer structs into server frames and back. Each builder writes its fields in
 * the order its parser reads them, and the frames carry no field names, so both must be changed
 * together. Parsers read inside parsed, then refuse values out of range where such a rule exists,
 * so a caller gets a whole struct or nothing.
 */
#include "client/transfer/FolderFrames.h"

#include "client/protocol/MessageFrame.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/FrameParsing.h"
#include "client/transfer/TransferCodes.h"

namespace zam::transfer {

namespace tc = cmd::transfer;

// The piece size is not checked here: a piece above FolderPieceSize would be built but refused by
// ParseFolderOffer, so the data must be cut beforehand, as SplitPieces does.
QByteArray BuildFolderOffer(const TFolderOfferFrame &f)
{
    return MessageFrameWriter(tc::FolderOffer)
        .s8(f.name)
        .u32(f.folder)
        .u16(f.pieceCount)
        .u16(f.pieceIndex)
        .u32(f.itemCount)
        .bytes(f.piece)
        .frame();
}

std::optional<TFolderOfferFrame> ParseFolderOffer(const QByteArray &payload)
{
    auto f = parsed([&] {
        MessageFrameReader r(payload);
        TFolderOfferFrame o;
        o.name = r.s8();
        o.folder = r.u32();
        o.pieceCount = r.u16();
        o.pieceIndex = r.u16();
        o.itemCount = r.u32();
        // Takes all that is left, with no length of its own, so piece must stay the last field.
        o.piece = r.restBytes();
        return o;
    });
    if (f && (f->pieceCount == 0 || f->pieceIndex >= f->pieceCount || f->piece.size() > FolderPieceSize))
        return std::nullopt;
    return f;
}

QByteArray BuildFolderReady(const TFolderReadyFrame &f)
{
    return MessageFrameWriter(tc::FolderReady).s8(f.name).u32(f.folder).u32(f.boxId).u32(f.pair).frame();
}

std::optional<TFolderReadyFrame> ParseFolderReady(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        TFolderReadyFrame o;
        o.name = r.s8();
        o.folder = r.u32();
        o.boxId = r.u32();
        o.pair = r.u32();
        return o;
    });
}

QByteArray BuildFolderItem(const TFolderItemFrame &f)
{
    MessageFrameWriter w(f.isFile ? tc::FolderFileItem : tc::FolderDirItem);
    w.s8(f.name).u32(f.folder);
    if (f.isFile)
        w.u32(f.pair).u64(uint64_t(f.size));
    w.s16(f.relativePath);
    return w.frame();
}

std::optional<TFolderItemFrame> ParseFolderItem(uint8_t code, const QByteArray &payload)
{
    auto f = parsed([&] {
        MessageFrameReader r(payload);
        TFolderItemFrame o;
        o.name = r.s8();
        o.folder = r.u32();
        // The payload does not say which kind it is; the code does, and any code but
        // FolderFileItem is read as a folder.
        o.isFile = code == tc::FolderFileItem;
        if (o.isFile) {
            o.pair = r.u32();
            o.size = int64_t(r.u64());
        }
        o.relativePath = r.s16();
        return o;
    });
    // A size of 2^63 or more turns negative in the cast and is refused; a folder keeps the default
    // 0 and passes.
    if (f && f->size < 0)
        return std::nullopt;
    return f;
}

// Both names are written the same way, so swapping them on one side would still parse but mix up
// the two parties.
QByteArray BuildFolderItemDone(const TFolderItemDoneFrame &f)
{
    return MessageFrameWriter(tc::FolderItemDone).s8(f.name).s8(f.receiver).u32(f.folder).frame();
}

std::optional<TFolderItemDoneFrame> ParseFolderItemDone(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        TFolderItemDoneFrame o;
        o.name = r.s8();
        o.receiver = r.s8();
        o.folder = r.u32();
        return o;
    });
}

QByteArray BuildFolderCompleted(const TFolderCompletedFrame &f)
{
    return MessageFrameWriter(tc::FolderCompleted).s8(f.name).u32(f.folder).u32(f.failed).frame();
}

std::optional<TFolderCompletedFrame> ParseFolderCompleted(const QByteArray &payload)
{
    return parsed([&] {
        MessageFrameReader r(payload);
        TFolderCompletedFrame o;
        o.name = r.s8();
        o.folder = r.u32();
        o.failed = r.u32();
        return o;
    });
}

} // namespace zam::transfer
