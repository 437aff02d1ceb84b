#pragma once

#include "base/Registration.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IZamtrelPartHost;
class TZamtrelFolderTransmitter;
class TPacedFrames;
namespace zam {
class CommandIndex;
}

// The folder transfers of one client: collects offered lists and fires OnGettedSendFolderRequest, makes the sending
// and receiving folder transmitters, routes the folder frames (server link and pairs' direct links) to them, and
// keeps their watch in the housekeeping. The folder transmitters are owned here; callers hold their pointers until
// they Free them (an ended one is freed two minutes after its end). The block streams of the pairs need the chat
// file part's stream routing (TFileTransferPart) beside this one.
class TFolderTransferPart
{
public:
    static constexpr uint32_t PurgeAfter = 120000;

    TFolderTransferPart(IZamtrelPartHost &host, zam::CommandIndex &commands);
    ~TFolderTransferPart();
    TFolderTransferPart(const TFolderTransferPart &) = delete;
    TFolderTransferPart &operator=(const TFolderTransferPart &) = delete;

    // Offers the trees under roots (folders or files) to each receiver. Set the events, then SendRequests (done here
    // when sendNow). Raises when a root does not exist.
    TZamtrelFolderTransmitter *SendFolder(const QStringList &receivers, const QStringList &roots, bool sendNow = true);
    // Accepts an offer of that user into folder (which must exist): 221, then the box. Set the events before the
    // items come (they come after the next turn of the event loop). Raises when the offer is gone.
    TZamtrelFolderTransmitter *AcceptFolder(const QString &loginName, uint32_t folderId, const QString &folder);
    void RefuseFolder(const QString &loginName, uint32_t folderId);
    // Frees the transmitter; one still under way tells the other side (223 from the sender, 220 from a receiver).
    void Free(TZamtrelFolderTransmitter *folder);
    TZamtrelFolderTransmitter *Find(uint32_t folderId, const QString &loginName) const;
    const std::vector<std::unique_ptr<TZamtrelFolderTransmitter>> &Folders() const { return m_folders; }

    // Every part with that user ends with OnFailed (empty name: everyone's).
    void FailUser(const QString &loginName, const QString &message);

    // Whether a user is on the own blacklist: folder offers from such a user are dropped without an answer, as file
    // offers are. Unset: nobody is.
    std::function<bool(const QString &loginName)> IsBlacklisted;

    void CheckTimeouts();
    void ReportProgress();
    void PurgeEnded();

    // Offers whose pieces are still coming are held in memory: bounded per user and in all, dropped when their next
    // piece is this late, and when the user goes offline. An offer whose next piece would pass a bound is dropped.
    static constexpr uint32_t OfferPieceTimeout = 60000;
    qsizetype MaxPendingBytesPerUser = 16 * 1024 * 1024;
    qsizetype MaxPendingBytes = 48 * 1024 * 1024;
    int MaxPendingOffersPerUser = 8;
    int MaxPendingOffers = 32;
    // Bytes of unfinished offers held now: of one user, or (empty name) of everyone.
    qsizetype PendingOfferBytes(const QString &loginName = QString()) const;
    int PendingOffers(const QString &loginName = QString()) const;
    // Drops the unfinished offers whose next piece is overdue (from the housekeeping).
    void DropStaleOffers();

private:
    struct Offer
    {
        uint32_t itemCount = 0;
        uint16_t pieceCount = 0;
        uint16_t nextPiece = 0;
        QByteArray compressed;
        bool complete = false;
        QString login;
        uint32_t lastPieceTick = 0;
    };
    void dropUnfinished(const std::function<bool(const Offer &)> &which, const char *why);
    static QString offerKey(const QString &login, uint32_t folderId);
    void handleOffer(const QByteArray &payload);
    void handleIdFrame(uint8_t code, const QByteArray &payload);
    void handleReady(const QByteArray &payload);
    void handleItem(const QString &name, uint8_t code, const QByteArray &payload);
    void adopt(TZamtrelFolderTransmitter *folder);

    IZamtrelPartHost &m_host;
    // Before the folders: their destructors still queue cancels here.
    std::unique_ptr<TPacedFrames> m_paced;
    std::vector<std::unique_ptr<TZamtrelFolderTransmitter>> m_folders;
    // Offers being collected or waiting for an answer, by user and folder id.
    QHash<QString, Offer> m_offers;
    zam::Registrations m_registrations;
};
