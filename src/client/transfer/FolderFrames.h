#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The folder frames: builders and checked parsers (nothing for a short payload). Each begins with the name of the
// other party (the addressee when sent; the sender, as the server puts it, when relayed) and the folder's id. The
// answers without more (221 accepted, 222 refused, 220 gave up, 223 cancelled) use the id frame of TransferFrames.h.
namespace zam::transfer {

struct TFolderOfferFrame
{
    QString name;
    uint32_t folder = 0;
    uint16_t pieceCount = 1;
    uint16_t pieceIndex = 0;
    uint32_t itemCount = 0;
    QByteArray piece;
};
QByteArray BuildFolderOffer(const TFolderOfferFrame &f);
// A piece count of 0, an index at or past it, or a piece above 8192 bytes: nothing.
std::optional<TFolderOfferFrame> ParseFolderOffer(const QByteArray &payload);

struct TFolderReadyFrame
{
    QString name;
    uint32_t folder = 0;
    uint32_t boxId = 0; // the receiver's box
    uint32_t pair = 0;  // the receiver's pair transmitter
};
QByteArray BuildFolderReady(const TFolderReadyFrame &f);
std::optional<TFolderReadyFrame> ParseFolderReady(const QByteArray &payload);

// 218 (a folder: no pair, no size) and 216 (a file).
struct TFolderItemFrame
{
    QString name;
    uint32_t folder = 0;
    bool isFile = false;
    uint32_t pair = 0; // the sender's pair transmitter (files)
    int64_t size = 0;  // files
    QString relativePath;
};
QByteArray BuildFolderItem(const TFolderItemFrame &f);
std::optional<TFolderItemFrame> ParseFolderItem(uint8_t code, const QByteArray &payload);

struct TFolderItemDoneFrame
{
    QString name;
    QString receiver; // the receiver's own login name
    uint32_t folder = 0;
};
QByteArray BuildFolderItemDone(const TFolderItemDoneFrame &f);
std::optional<TFolderItemDoneFrame> ParseFolderItemDone(const QByteArray &payload);

struct TFolderCompletedFrame
{
    QString name;
    uint32_t folder = 0;
    uint32_t failed = 0; // files that were not sent
};
QByteArray BuildFolderCompleted(const TFolderCompletedFrame &f);
std::optional<TFolderCompletedFrame> ParseFolderCompleted(const QByteArray &payload);

} // namespace zam::transfer
