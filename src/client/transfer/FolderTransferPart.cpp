/*
 * Routes the folder transfer frames of one client to its transmitter objects and owns those
 * objects. An incoming offer is gathered piece by piece in m_offers, inflated once the last piece
 * is in and announced by an event; AcceptFolder then turns the entry into a receiving transmitter,
 * while RefuseFolder drops it. SendFolder makes the sending counterpart. Later frames are parsed
 * here, matched by folder id and user name through Find, and handed on. Housekeeping steps drive
 * time-outs, progress and the removal of ended transfers, and TPacedFrames spaces out the frames
 * that the transmitters send through it.
 */
#include "client/transfer/FolderTransferPart.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/PartHost.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"
#include "client/transfer/FolderFrames.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/FolderTransmitter.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferFrames.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <deque>

using namespace zam::transfer;
namespace tc = zam::cmd::transfer;

namespace {

// A list that compresses to more than this is no folder anyone sends.
constexpr qsizetype MaxCompressedList = 16 * 1024 * 1024;

} // namespace

// Frames that leave the server link at least Gap apart, the first at once; the main thread never waits for them.
class TPacedFrames
{
public:
    // Milliseconds, as QElapsedTimer and QTimer count them. Three frames sent in one go leave at
    // about 0, 50 and 100 ms.
    static constexpr int Gap = 50;

    explicit TPacedFrames(IZamtrelPartHost &host)
        : m_host(host)
    {
        m_timer.setSingleShot(true);
        // A coarse timer may fire a few percent early; pump() would then find the gap not yet over
        // and have to arm the timer again.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { pump(); });
    }
    void Send(const QByteArray &frame)
    {
        m_queue.push_back(frame);
        // A running timer means that a gap is being waited out; its timeout calls pump(), so the
        // frame just joins the queue. Otherwise pump() decides whether it may go now.
        if (!m_timer.isActive())
            pump();
    }

private:
    void pump()
    {
        if (m_queue.empty())
            return;
        // m_last is invalid until the first frame, which therefore goes at once. Later, a frame
        // queued 30 ms after the last one arms the timer for the remaining 20 ms.
        if (m_last.isValid() && m_last.elapsed() < Gap) {
            m_timer.start(int(Gap - m_last.elapsed()));
            return;
        }
        const QByteArray frame = std::move(m_queue.front());
        // Off the queue before the send: a frame whose send throws is logged and not tried again,
        // and those behind it still go.
        m_queue.pop_front();
        m_last.start();
        // What is still queued at a logout is dropped with the session it belonged to.
        if (m_host.Online()) {
            try {
                m_host.SendServerFrame(frame);
            } catch (const std::exception &e) {
                qCInfo(lcTransfer) << "folder frame not sent:" << e.what();
            }
        } else {
            m_queue.clear();
        }
        if (!m_queue.empty())
            m_timer.start(Gap);
    }

    IZamtrelPartHost &m_host;
    QTimer m_timer;
    QElapsedTimer m_last;
    std::deque<QByteArray> m_queue;
};

TFolderTransferPart::TFolderTransferPart(IZamtrelPartHost &host, zam::CommandIndex &commands)
    : m_host(host)
    , m_paced(std::make_unique<TPacedFrames>(host))
{
    // The registrations are kept in m_registrations, which the destructor empties first: the
    // handlers capture this and must not outlive the part.
    auto on = [&](uint8_t code, std::function<void(const QByteArray &)> fn) {
        m_registrations += commands.Register(code, std::move(fn));
    };
    on(tc::FolderOffer, [this](const QByteArray &p) { handleOffer(p); });
    for (uint8_t code : {tc::FolderAccepted, tc::FolderRefused, tc::FolderGaveUp, tc::FolderCanceled})
        on(code, [this, code](const QByteArray &p) { handleIdFrame(code, p); });
    on(tc::FolderReady, [this](const QByteArray &p) { handleReady(p); });
    for (uint8_t code : {tc::FolderDirItem, tc::FolderFileItem, tc::FolderItemDone, tc::FolderCompleted})
        on(code, [this, code](const QByteArray &p) {
            // Through the relay the server put the sending user's name first.
            zam::MessageFrameReader r(p);
            // The name is read here to find the transfer; handleItem gets the whole payload and
            // parses it again from the start. A payload too short for the name is dropped
            // silently.
            try {
                handleItem(r.s8(), code, p);
            } catch (const zam::FrameTruncated &) {
            }
        });
    m_registrations += host.AddHousekeepingStep(QStringLiteral("folder time-outs"), 5, [this] { CheckTimeouts(); });
    m_registrations += host.AddHousekeepingStep(QStringLiteral("folder progress"), 1, [this] { ReportProgress(); });
    m_registrations += host.AddHousekeepingStep(QStringLiteral("folder purge"), 5, [this] { PurgeEnded(); });
    m_registrations += host.AddHousekeepingStep(QStringLiteral("folder offers"), 5, [this] { DropStaleOffers(); });
}

TFolderTransferPart::~TFolderTransferPart()
{
    // Frames and housekeeping steps stop first, then the events, so that no handler runs while the
    // transfers are destroyed. Their destructors still queue frames on m_paced, which has to be
    // alive until the last folder is gone.
    m_registrations.clear();
    for (const auto &f : m_folders)
        f->Silence();
    while (!m_folders.empty())
        m_folders.pop_back();
}

// The lower-cased login makes the key agree with the case-insensitive comparisons elsewhere: user
// "Anna" with folder 77 gives "anna/77".
QString TFolderTransferPart::offerKey(const QString &login, uint32_t folderId)
{
    return login.toLower() + QLatin1Char('/') + QString::number(folderId);
}

// Has to come before SendRequests or AcceptRequest: without SendPaced a transmitter sends its
// frames unspaced, and without RouteBoxFrame it drops the items that come over a box.
void TFolderTransferPart::adopt(TZamtrelFolderTransmitter *folder)
{
    folder->RouteBoxFrame = [this](TZamtrelFolderTransmitter *, const QString &name, uint8_t code,
                                   const QByteArray &payload) { handleItem(name, code, payload); };
    folder->SendPaced = [this](const QByteArray &frame) { m_paced->Send(frame); };
}

TZamtrelFolderTransmitter *TFolderTransferPart::SendFolder(const QStringList &receivers, const QStringList &roots,
                                                           bool sendNow)
{
    for (const QString &root : roots)
        if (!QFileInfo::exists(root))
            throw zam::Exception(QStringLiteral("文件夹“%1”不存在").arg(root));
    uint32_t id = zam::GetTickCount();
    // 0 and the ids of our own sends still in the list are taken. Two folders offered in the same
    // tick get, say, 5000 and 5001; past the largest value the count wraps to 0, which is refused,
    // and goes on at 1.
    auto taken = [this](uint32_t candidate) {
        for (const auto &f : m_folders)
            if (f->IsSender && f->FolderID == candidate)
                return true;
        return candidate == 0;
    };
    while (taken(id))
        ++id;
    auto folder = std::make_unique<TZamtrelFolderTransmitter>(m_host, id, true, receivers);
    folder->Nodes = WalkFolderTree(roots);
    folder->ItemCount = uint32_t(folder->Nodes.size());
    TZamtrelFolderTransmitter *raw = folder.get();
    adopt(raw);
    m_folders.push_back(std::move(folder));
    // SendRequests fires OnRequestsSended before the caller has the pointer, so whoever needs that
    // event passes sendNow as false and calls SendRequests later.
    if (sendNow)
        raw->SendRequests();
    return raw;
}

TZamtrelFolderTransmitter *TFolderTransferPart::AcceptFolder(const QString &loginName, uint32_t folderId,
                                                             const QString &folder)
{
    const auto it = m_offers.constFind(offerKey(loginName, folderId));
    if (it == m_offers.constEnd() || !it->complete)
        throw zam::Exception(QStringLiteral("对方已取消发送文件夹"));
    // Checked before the offer is erased, so that after a bad target folder the same offer can be
    // accepted again with another one.
    if (!QFileInfo(folder).isDir())
        throw zam::Exception(QStringLiteral("文件夹“%1”不存在").arg(folder));
    auto receiving = std::make_unique<TZamtrelFolderTransmitter>(m_host, folderId, false, QStringList{loginName});
    receiving->ItemCount = it->itemCount;
    receiving->ReceiveFolder = folder;
    // The offer is used up here: a second accept of the same id raises. The iterator is invalid
    // from now on, which is why itemCount was copied above.
    m_offers.erase(it);
    TZamtrelFolderTransmitter *raw = receiving.get();
    adopt(raw);
    m_folders.push_back(std::move(receiving));
    raw->AcceptRequest();
    return raw;
}

void TFolderTransferPart::RefuseFolder(const QString &loginName, uint32_t folderId)
{
    // With no entry left, whether it was accepted, cancelled or dropped, there is nothing to
    // answer; a second refusal sends no frame.
    if (!m_offers.remove(offerKey(loginName, folderId)))
        return;
    try {
        m_host.SendServerFrame(BuildIdFrame(tc::FolderRefused, loginName, folderId));
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "folder answer not sent:" << e.what();
    }
}

void TFolderTransferPart::Free(TZamtrelFolderTransmitter *folder)
{
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        if (it->get() == folder) {
            // Out of the list first: what the destructor fires finds it gone.
            std::unique_ptr<TZamtrelFolderTransmitter> owned = std::move(*it);
            m_folders.erase(it);
            owned.reset();
            return;
        }
    }
}

// Searches from the newest, so that a later transfer with the same id and user wins over an ended
// one that is not purged yet.
TZamtrelFolderTransmitter *TFolderTransferPart::Find(uint32_t folderId, const QString &loginName) const
{
    // By id and sender: a folder id is only a tick count, and another user must not reach a transfer by guessing it.
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
        if ((*it)->FolderID == folderId && (*it)->Receivers.contains(loginName, Qt::CaseInsensitive))
            return it->get();
    return nullptr;
}

// Complete offers add nothing to the sum, because handleOffer clears their compressed bytes once
// the list is inflated.
qsizetype TFolderTransferPart::PendingOfferBytes(const QString &loginName) const
{
    qsizetype bytes = 0;
    for (const Offer &offer : m_offers)
        if (loginName.isEmpty() || offer.login.compare(loginName, Qt::CaseInsensitive) == 0)
            bytes += offer.compressed.size();
    return bytes;
}

int TFolderTransferPart::PendingOffers(const QString &loginName) const
{
    int count = 0;
    for (const Offer &offer : m_offers)
        if (!offer.complete && (loginName.isEmpty() || offer.login.compare(loginName, Qt::CaseInsensitive) == 0))
            ++count;
    return count;
}

// A complete offer is kept whatever the predicate says: its list has been announced and it waits
// for the user's answer.
void TFolderTransferPart::dropUnfinished(const std::function<bool(const Offer &)> &which, const char *why)
{
    for (auto it = m_offers.begin(); it != m_offers.end();) {
        if (!it->complete && which(*it)) {
            qCInfo(lcTransfer) << "unfinished folder offer from" << it->login << "dropped:" << why;
            it = m_offers.erase(it);
        } else {
            ++it;
        }
    }
}

void TFolderTransferPart::DropStaleOffers()
{
    const uint32_t now = zam::GetTickCount();
    dropUnfinished([now](const Offer &o) { return zam::tickDiff(o.lastPieceTick, now) > OfferPieceTimeout; },
                   "its pieces stopped");
}

void TFolderTransferPart::FailUser(const QString &loginName, const QString &message)
{
    dropUnfinished(
        [&](const Offer &o) { return loginName.isEmpty() || o.login.compare(loginName, Qt::CaseInsensitive) == 0; },
        "the user is gone");
    // A copy of the pointers, because an OnFailed handler that calls SendFolder grows m_folders
    // and would invalidate the iterators of a direct loop.
    std::vector<TZamtrelFolderTransmitter *> folders;
    for (const auto &f : m_folders)
        folders.push_back(f.get());
    for (TZamtrelFolderTransmitter *f : folders) {
        for (const QString &name : f->Receivers)
            if (loginName.isEmpty() || name.compare(loginName, Qt::CaseInsensitive) == 0)
                f->FailUser(name, message);
    }
}

void TFolderTransferPart::handleOffer(const QByteArray &payload)
{
    auto frame = ParseFolderOffer(payload);
    if (!frame || frame->name.isEmpty())
        return;
    const QString key = offerKey(frame->name, frame->folder);
    if (IsBlacklisted && IsBlacklisted(frame->name)) {
        m_offers.remove(key); // pieces taken before the user was blocked go too
        return;
    }
    // Makes an empty entry for an unknown key. If the first piece seen is number 3, nextPiece is
    // still 0, the order check below fails and the entry is removed again.
    Offer &offer = m_offers[key];
    // Piece 0 starts afresh, also over a complete or half gathered offer with the same key; this
    // is how a repeated offer from SendRequest gets through.
    if (frame->pieceIndex == 0)
        offer = Offer{frame->itemCount, frame->pieceCount, 0, {}, false, frame->name, 0};
    // Pieces come in order; one out of order (or past the limit) spoils the offer.
    if (offer.complete || frame->pieceIndex != offer.nextPiece || frame->pieceCount != offer.pieceCount ||
        offer.compressed.size() + frame->piece.size() > MaxCompressedList) {
        qCWarning(lcTransfer) << "folder offer" << frame->folder << "from" << frame->name
                              << "dropped: pieces out of order";
        m_offers.remove(key);
        return;
    }
    // What the unfinished offers hold stays bounded, for this user and for all.
    if (PendingOfferBytes(frame->name) + frame->piece.size() > MaxPendingBytesPerUser ||
        PendingOfferBytes() + frame->piece.size() > MaxPendingBytes ||
        PendingOffers(frame->name) > MaxPendingOffersPerUser || PendingOffers() > MaxPendingOffers) {
        // The current entry is already among those counted, hence the > for the counts: with a
        // limit of 8, a user's ninth unfinished offer is the one dropped. The bytes of this piece
        // are not in the sums yet and are added to them.
        qCWarning(lcTransfer) << "folder offer" << frame->folder << "from" << frame->name
                              << "dropped: too many unfinished offers";
        m_offers.remove(key);
        return;
    }
    offer.lastPieceTick = zam::GetTickCount();
    offer.compressed += frame->piece;
    ++offer.nextPiece;
    // With 3 pieces nextPiece becomes 1, 2, then 3, and only the last gets past this line.
    if (offer.nextPiece < offer.pieceCount)
        return;
    auto text = InflateFolderList(offer.compressed);
    if (!text) {
        qCWarning(lcTransfer) << "folder offer" << frame->folder << "from" << frame->name << "dropped: list unreadable";
        m_offers.remove(key);
        return;
    }
    // The entry stays in m_offers for AcceptFolder or RefuseFolder. The flag lets it be accepted
    // and takes it out of the count limits and the piece time-out.
    offer.complete = true;
    offer.compressed.clear();
    // The buffer reads from text, and both die when this method returns, so a handler must read
    // the lines during the event. It may accept or refuse at once, which erases the entry; offer
    // is therefore not used after the call.
    QBuffer list(&*text);
    list.open(QIODevice::ReadOnly);
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedSendFolderRequest, frame->folder, frame->itemCount,
              frame->name, static_cast<QIODevice *>(&list));
}

void TFolderTransferPart::handleIdFrame(uint8_t code, const QByteArray &payload)
{
    auto f = ParseIdFrame(payload);
    if (!f)
        return;
    TZamtrelFolderTransmitter *folder = Find(f->id, f->name);
    switch (code) {
    case tc::FolderAccepted:
        if (folder)
            folder->HandleAccepted(f->name);
        break;
    case tc::FolderRefused:
        if (folder)
            folder->HandleRefused(f->name);
        break;
    case tc::FolderGaveUp:
        if (folder)
            folder->HandleGaveUp(f->name);
        break;
    case tc::FolderCanceled:
        // The cancel may meet an unanswered offer, a transfer under way or neither, and the event
        // goes out in each case.
        m_offers.remove(offerKey(f->name, f->id));
        if (folder && !folder->IsSender)
            folder->HandleCanceled(f->name);
        // Takes its values from the parsed frame and not from folder, which an OnCanceled handler
        // may have freed by now.
        fireEvent(m_host.EventSender(), m_host.Events().OnCanceledSendFolder, f->id, f->name);
        break;
    default:
        break;
    }
}

void TFolderTransferPart::handleReady(const QByteArray &payload)
{
    if (auto f = ParseFolderReady(payload))
        if (TZamtrelFolderTransmitter *folder = Find(f->folder, f->name))
            folder->HandleReady(f->name, f->boxId, f->pair);
}

// Both roads of an item end here: the server relay through the constructor's lambda, the direct
// link through RouteBoxFrame. An item whose folder id and user match no transfer is dropped
// without an answer.
void TFolderTransferPart::handleItem(const QString &name, uint8_t code, const QByteArray &payload)
{
    if (code == tc::FolderItemDone) {
        // The receiver's own name in the frame is not needed: the relay or the box says who it is.
        if (auto f = ParseFolderItemDone(payload))
            if (TZamtrelFolderTransmitter *folder = Find(f->folder, name))
                folder->HandleItemDone(name);
        return;
    }
    if (code == tc::FolderCompleted) {
        if (auto f = ParseFolderCompleted(payload))
            if (TZamtrelFolderTransmitter *folder = Find(f->folder, name))
                folder->HandleFolderCompleted(name, f->failed);
        return;
    }
    auto f = ParseFolderItem(code, payload);
    if (!f)
        return;
    TZamtrelFolderTransmitter *folder = Find(f->folder, name);
    if (!folder)
        return;
    if (f->isFile)
        folder->HandleFileItem(name, f->pair, f->size, f->relativePath);
    else
        folder->HandleDirectoryItem(name, f->relativePath);
}

void TFolderTransferPart::CheckTimeouts()
{
    const uint32_t now = zam::GetTickCount();
    // By index, with the size read anew each turn: a handler may start another transfer and make
    // the vector reallocate.
    for (size_t i = 0; i < m_folders.size(); ++i)
        m_folders[i]->CheckTimeouts(now);
}

void TFolderTransferPart::ReportProgress()
{
    for (size_t i = 0; i < m_folders.size(); ++i)
        m_folders[i]->ReportProgress();
}

void TFolderTransferPart::PurgeEnded()
{
    const uint32_t now = zam::GetTickCount();
    // From the back, because Free erases the element and the lower indexes still to come keep
    // their places. The test before the decrement also ends the loop for an empty list, as size_t
    // cannot go below 0.
    for (size_t i = m_folders.size(); i-- > 0;) {
        TZamtrelFolderTransmitter *f = m_folders[i].get();
        if (f->Ended() && zam::tickDiff(f->EndedTick(), now) > PurgeAfter)
            Free(f);
    }
}
