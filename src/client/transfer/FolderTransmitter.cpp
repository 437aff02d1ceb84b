/*
 * Runs one folder transfer from either end: the sender walks its Nodes for each receiver, the
 * receiver builds the tree below ReceiveFolder. State is kept per user in a Peer, which goes from
 * Offered or Accepted through Ready to Completed, or to Ended when it breaks off. A Peer works
 * with one pair transmitter that streams its files, held by the host's registry and looked up by
 * id. The sender sends one item and waits; the end of the stream or an item-done frame calls
 * sendNext for the following one. The receiver has to open its link and report ready before the
 * first item goes out.
 */
#include "client/transfer/FolderTransmitter.h"

#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/PartHost.h"
#include "client/core/PeerFrameRegistry.h"
#include "client/core/TransmitterRegistry.h"
#include "client/transfer/FolderFileTransmitter.h"
#include "client/transfer/FolderFrames.h"
#include "client/transfer/ReceiveTarget.h"
#include "client/transfer/SafeNames.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferFrames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zam::transfer;
namespace tc = zam::cmd::transfer;

TZamtrelFolderTransmitter::TZamtrelFolderTransmitter(IZamtrelPartHost &host, uint32_t folderId, bool isSender,
                                                     QStringList receivers)
    : FolderID(folderId)
    , IsSender(isSender)
    , Receivers(std::move(receivers))
    , m_host(host)
{
    for (const QString &name : Receivers) {
        auto p = std::make_unique<Peer>();
        p->login = name;
        // The receiver has accepted by the time it makes its side.
        p->state = isSender ? Peer::State::Offered : Peer::State::Accepted;
        // Keyed by lower-cased login. A user listed twice, in whatever case, gets one Peer, as
        // emplace leaves an entry that is already there.
        m_peers.emplace(name.toLower(), std::move(p));
    }
}

TZamtrelFolderTransmitter::~TZamtrelFolderTransmitter()
{
    // The gate goes along with the calls that listenOnBox queues for the main thread, and those
    // calls use this; it is released before anything else is torn down.
    m_gate.release();
    // Whoever is still in the middle hears that it ends: the receivers that the sender cancels it, the sender that
    // the receiver gave up (nothing goes out after logout).
    for (auto &[key, p] : m_peers) {
        const bool open = p->state != Peer::State::Completed && p->state != Peer::State::Ended;
        if (open && m_host.Online())
            sendPaced(BuildIdFrame(IsSender ? tc::FolderCanceled : tc::FolderGaveUp, p->login, FolderID));
        freePair(*p);
    }
    // Goes through runGuarded because an exception leaving a destructor would end the program.
    // Silence clears the handler beforehand when the whole part shuts down.
    if (IsSender && OnCanceled)
        zam::runGuarded("folder cancelled", [this] { OnCanceled(this); });
}

TZamtrelFolderTransmitter::Peer *TZamtrelFolderTransmitter::peer(const QString &name)
{
    const auto it = m_peers.find(name.toLower());
    return it == m_peers.end() ? nullptr : it->second.get();
}

const TZamtrelFolderTransmitter::Peer *TZamtrelFolderTransmitter::peer(const QString &name) const
{
    const auto it = m_peers.find(name.toLower());
    return it == m_peers.end() ? nullptr : it->second.get();
}

// Null when there is no pair or the registry no longer has it. After running a handler, ask again
// instead of keeping the pointer: the handler may have ended the part and freed the pair.
TZamtrelFolderFileTransmitter *TZamtrelFolderTransmitter::pairOf(const Peer &p) const
{
    return p.pair ? m_host.Transmitters().FindAs<TZamtrelFolderFileTransmitter>(p.pair) : nullptr;
}

// A failed send is logged and goes no further, so that the exception does not break off the caller
// halfway through a change of state.
void TZamtrelFolderTransmitter::sendFrame(const QByteArray &frame)
{
    try {
        m_host.SendServerFrame(frame);
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "folder frame not sent:" << e.what();
    }
}

// For offers, cancels and give-ups. The accept and ready frames of a receiver use sendFrame and do
// not wait in the queue.
void TZamtrelFolderTransmitter::sendPaced(const QByteArray &frame)
{
    if (SendPaced)
        SendPaced(frame);
    else
        sendFrame(frame);
}

// A single receiver still under way keeps the whole transfer from being purged.
bool TZamtrelFolderTransmitter::Ended() const
{
    for (const auto &[key, p] : m_peers)
        if (p->state != Peer::State::Completed && p->state != Peer::State::Ended)
            return false;
    return true;
}

bool TZamtrelFolderTransmitter::Completed(const QString &loginName) const
{
    const Peer *p = peer(loginName);
    return p && p->state == Peer::State::Completed;
}

// Adds the running file to the finished ones: with files of 100 and 300 bytes, the first done and
// 120 bytes into the second, bytes is 220 of 400. A receiver gets -1 for totalBytes, since it
// learns the sizes item by item. An unknown user gets a default Progress.
TZamtrelFolderTransmitter::Progress TZamtrelFolderTransmitter::ProgressOf(const QString &loginName) const
{
    Progress result;
    const Peer *p = peer(loginName);
    if (!p)
        return result;
    result.items = p->items;
    result.itemCount = int(ItemCount);
    result.bytes = p->bytes;
    if (auto *pair = pairOf(*p); pair && pair->Running())
        result.bytes += pair->TransmitedBytes();
    result.totalBytes = -1;
    if (IsSender) {
        result.totalBytes = 0;
        for (const TFolderNode &n : Nodes)
            result.totalBytes += n.size;
    }
    return result;
}

// The callbacks hold the user's key and not the Peer, because SendRequest puts a new Peer in the
// old one's place; peer(key) finds the current one or nothing. An existing pair is freed first, so
// a Peer has one at most.
TZamtrelFolderFileTransmitter *TZamtrelFolderTransmitter::makePair(Peer &p, bool receiver)
{
    freePair(p);
    auto owned = std::make_unique<TZamtrelFolderFileTransmitter>(m_host, TFastStreamTransmitter::NewID(m_host), p.login,
                                                                 receiver);
    auto *pair = static_cast<TZamtrelFolderFileTransmitter *>(m_host.Transmitters().Add(std::move(owned)));
    p.pair = pair->ID;
    const QString key = p.login.toLower();
    pair->OnStreamCompleted = [this, key](TZamtrelFolderFileTransmitter *) {
        if (Peer *q = peer(key))
            IsSender ? fileSent(*q) : fileReceived(*q);
    };
    pair->OnFailed = [this, key](TFastStreamTransmitter *, const QString &message) {
        if (Peer *q = peer(key))
            fileFailed(*q, message);
    };
    pair->OnProgress = [this, key](TFastStreamTransmitter *t, int speed) {
        if (Peer *q = peer(key); q && OnFileProgress)
            OnFileProgress(this, q->login, q->relativePath, speed, t->TransmitedBytes(), t->FileSize);
    };
    return pair;
}

void TZamtrelFolderTransmitter::freePair(Peer &p)
{
    p.boxFrames.clear();
    if (p.pair) {
        // Set to 0 before the removal: whatever runs during Remove finds no pair through pairOf,
        // and a second freePair removes nothing.
        const uint32_t id = std::exchange(p.pair, 0);
        m_host.Transmitters().Remove(id);
    }
}

// The last peer to finish sets the end time: of two receivers ending at ticks 1000 and 5000, the
// second makes m_endedTick 5000, and the purge counts from there. Callers fire their events after
// this call, so that handlers see the final state.
void TZamtrelFolderTransmitter::endPeer(Peer &p, Peer::State state)
{
    p.state = state;
    freePair(p);
    if (Ended())
        m_endedTick = zam::GetTickCount();
}

void TZamtrelFolderTransmitter::listenOnBox(Peer &p, std::initializer_list<uint8_t> codes)
{
    auto *pair = pairOf(p);
    // Without a box the items come through the server relay, so there is nothing to register.
    if (!pair || !pair->BoxID)
        return;
    // Items on the direct link come on its receive thread and carry our own name there: they are the box's user's,
    // handled on the main thread in the order they came.
    const QString name = p.login;
    for (uint8_t code : codes) {
        try {
            // Kept in boxFrames, so that freePair ends the listening together with the pair. The
            // outer lambda runs on the receive thread and leaves all work on peers to the queued
            // call.
            p.boxFrames += m_host.PeerFrames().Register(
                pair->BoxID, code, [this, name](uint32_t, uint8_t frameCode, const QByteArray &payload) {
                    zam::runOnMainThread(
                        [this, name, frameCode, payload] {
                            if (RouteBoxFrame)
                                RouteBoxFrame(this, name, frameCode, payload);
                        },
                        m_gate);
                });
        } catch (const std::exception &e) {
            qCWarning(lcTransfer) << "folder items of box" << pair->BoxID << "not taken:" << e.what();
        }
    }
}

// RouteBoxFrame and SendPaced stay set, as the destructor still sends its cancels through
// SendPaced. The pairs are silenced too, since their callbacks lead to fileSent, fileReceived and
// fileFailed, which would carry the transfer on during the shutdown.
void TZamtrelFolderTransmitter::Silence()
{
    OnRequestsSended = OnCanceled = nullptr;
    OnRequestAccepted = OnRequestRefused = OnFinished = OnReady = nullptr;
    OnSendDirectory = OnReceiveFile = nullptr;
    OnDirectoryCreated = nullptr;
    OnFileProgress = nullptr;
    OnFileCompleted = nullptr;
    OnFileExists = OnDeleteFailed = OnOpenFailed = nullptr;
    OnFolderCompleted = nullptr;
    OnItemFailed = nullptr;
    OnFailed = nullptr;
    for (auto &[key, p] : m_peers)
        if (auto *pair = pairOf(*p))
            pair->OnProgress = nullptr, pair->OnFailed = nullptr, pair->OnStreamCompleted = nullptr;
}

// Ends one user's part on this side alone; no frame tells the other. A part already completed or
// ended is left as it is, so a second call fires nothing.
void TZamtrelFolderTransmitter::FailUser(const QString &name, const QString &message)
{
    Peer *p = peer(name);
    if (!p || p->state == Peer::State::Completed || p->state == Peer::State::Ended)
        return;
    if (auto *pair = pairOf(*p))
        pair->CloseFile();
    endPeer(*p, Peer::State::Ended);
    if (OnFailed)
        OnFailed(this, p->login, message);
}

// Offered and Accepted peers have no limit here. A running stream checks its own time-outs and
// keeps lastActive fresh, so IdleTimeout starts to count when the stream stops, or at the last
// item or answer if nothing streams.
void TZamtrelFolderTransmitter::CheckTimeouts(uint32_t now)
{
    for (auto &[key, p] : m_peers) {
        if (p->state != Peer::State::Ready)
            continue;
        auto *pair = pairOf(*p);
        if (pair && pair->Running()) {
            pair->CheckTimeouts(now);
            p->lastActive = now;
        } else if (zam::tickDiff(p->lastActive, now) > IdleTimeout) {
            FailUser(p->login, QStringLiteral("连接已断开"));
        }
    }
}

void TZamtrelFolderTransmitter::ReportProgress()
{
    const uint32_t now = zam::GetTickCount();
    for (auto &[key, p] : m_peers)
        if (auto *pair = pairOf(*p); pair && pair->Running())
            pair->UpdateSpeed(now);
}

// --- sender -------------------------------------------------------------------------------------------------------

void TZamtrelFolderTransmitter::SendRequests()
{
    // Nodes is open to the caller between SendFolder and this call, so the count is taken again to
    // match the list that goes out.
    ItemCount = uint32_t(Nodes.size());
    // Packed once for all receivers. A compressed list of 20000 bytes makes pieces of 8192, 8192
    // and 3616 bytes, numbered 0 to 2 of 3. They must leave in order, because the receiver drops
    // an offer whose pieces come out of turn.
    const QList<QByteArray> pieces = SplitPieces(CompressFolderList(FolderListText(Nodes)));
    for (const QString &name : Receivers) {
        for (int i = 0; i < pieces.size(); ++i)
            sendPaced(BuildFolderOffer({name, FolderID, uint16_t(pieces.size()), uint16_t(i), ItemCount, pieces[i]}));
    }
    if (OnRequestsSended)
        OnRequestsSended(this);
}

// Offers the same folder id again to a user whose part has ended, with a new Peer so that
// position, counts and failed items start afresh. Returns false for a part that is still open or
// completed, for an unknown user and on the receiving side.
bool TZamtrelFolderTransmitter::SendRequest(const QString &loginName)
{
    Peer *p = peer(loginName);
    if (!IsSender || !p || p->state != Peer::State::Ended)
        return false;
    freePair(*p);
    // Copied, because the assignment to m_peers below destroys the Peer that p points to.
    const QString login = p->login;
    auto fresh = std::make_unique<Peer>();
    fresh->login = login;
    fresh->state = Peer::State::Offered;
    m_peers[login.toLower()] = std::move(fresh);
    // The transfer is open again; endPeer stamps a new time when the last part ends.
    m_endedTick = 0;
    const QList<QByteArray> pieces = SplitPieces(CompressFolderList(FolderListText(Nodes)));
    for (int i = 0; i < pieces.size(); ++i)
        sendPaced(BuildFolderOffer({login, FolderID, uint16_t(pieces.size()), uint16_t(i), ItemCount, pieces[i]}));
    return true;
}

bool TZamtrelFolderTransmitter::SendCancel(const QString &loginName)
{
    Peer *p = peer(loginName);
    if (!IsSender || !p || p->state == Peer::State::Completed || p->state == Peer::State::Ended)
        return false;
    // Paced and not direct: pieces of the offer may still be queued, and a cancel that overtook
    // them would reach the receiver before the offer it is meant to end.
    if (m_host.Online())
        sendPaced(BuildIdFrame(tc::FolderCanceled, p->login, FolderID));
    endPeer(*p, Peer::State::Ended);
    return true;
}

void TZamtrelFolderTransmitter::HandleAccepted(const QString &name)
{
    Peer *p = peer(name);
    // Only an Offered peer may move on to Accepted; a late or repeated answer does not set back
    // one that is Ready or Ended.
    if (!IsSender || !p || p->state != Peer::State::Offered)
        return;
    p->state = Peer::State::Accepted;
    if (OnRequestAccepted)
        OnRequestAccepted(this, p->login);
}

void TZamtrelFolderTransmitter::HandleRefused(const QString &name)
{
    Peer *p = peer(name);
    if (!IsSender || !p || p->state != Peer::State::Offered)
        return;
    endPeer(*p, Peer::State::Ended);
    if (OnRequestRefused)
        OnRequestRefused(this, p->login);
}

void TZamtrelFolderTransmitter::HandleGaveUp(const QString &name)
{
    Peer *p = peer(name);
    if (!IsSender || !p || p->state == Peer::State::Completed || p->state == Peer::State::Ended)
        return;
    endPeer(*p, Peer::State::Ended);
    if (OnFinished)
        OnFinished(this, p->login);
}

void TZamtrelFolderTransmitter::HandleReady(const QString &name, uint32_t boxId, uint32_t pairId)
{
    Peer *p = peer(name);
    // Taken from Offered as well as from Accepted, so the transfer starts even when no accept
    // frame was handled before; OnRequestAccepted is not fired in that case.
    if (!IsSender || !p || (p->state != Peer::State::Accepted && p->state != Peer::State::Offered))
        return;
    TZamtrelFolderFileTransmitter *pair = makePair(*p, false);
    pair->OppositeID = pairId;
    // No box of ours answers theirs: the items go through the server relay.
    pair->BoxID = m_host.FindPeerBox(p->login, boxId);
    // Has to precede sendNext, or the answer to the first item could come over the box with
    // nothing registered for it.
    listenOnBox(*p, {tc::FolderItemDone});
    p->state = Peer::State::Ready;
    // sendNext counts up before it reads, so the walk begins at node 0.
    p->current = -1;
    p->lastActive = zam::GetTickCount();
    if (OnReady)
        OnReady(this, p->login);
    sendNext(*p);
}

// The frame names no item. One item is outstanding at a time, so it stands for Nodes[current].
// Folders, empty files and files that the receiver skips or refuses are answered this way; a
// streamed file ends through fileSent.
void TZamtrelFolderTransmitter::HandleItemDone(const QString &name)
{
    Peer *p = peer(name);
    if (!IsSender || !p || p->state != Peer::State::Ready || p->itemDone)
        return;
    p->lastActive = zam::GetTickCount();
    // A file the receiver skipped: its stream never started.
    if (auto *pair = pairOf(*p))
        pair->CloseFile();
    p->itemDone = true;
    sendNext(*p);
}

void TZamtrelFolderTransmitter::sendNext(Peer &p)
{
    // A loop, not recursion: a tree of many files that cannot be opened must not deepen the stack.
    while (p.state == Peer::State::Ready) {
        auto *pair = pairOf(p);
        if (!pair)
            return;
        // With three nodes current runs through 0, 1 and 2, and at 3 the walk is over. An empty
        // list completes on the first turn.
        if (++p.current >= Nodes.size()) {
            const uint32_t failed = uint32_t(p.failedItems.size());
            // Sent before endPeer, which frees the pair that carries it.
            pair->SendOnBox(BuildFolderCompleted({p.login, FolderID, failed}));
            endPeer(p, Peer::State::Completed);
            if (OnFolderCompleted)
                OnFolderCompleted(this, p.login, int(failed));
            return;
        }
        const TFolderNode &node = Nodes[p.current];
        p.relativePath = node.relativePath;
        p.localPath = node.localPath;
        // Cleared before the item leaves: HandleItemDone and fileSent ignore an answer while the
        // flag is set.
        p.itemDone = false;
        p.lastActive = zam::GetTickCount();
        if (node.isDirectory) {
            pair->SendOnBox(BuildFolderItem({p.login, FolderID, false, 0, 0, node.relativePath}));
            ++p.items;
            if (OnSendDirectory)
                OnSendDirectory(this, p.login, node.relativePath);
            return; // 217 moves on
        }
        if (sendFile(p, node))
            return; // 'D' or 217 moves on
    }
}

// Returns true when sendNext has to stop, because the item is on its way or the part has ended,
// and false when the file was skipped and the next node is due.
bool TZamtrelFolderTransmitter::sendFile(Peer &p, const TFolderNode &node)
{
    auto *pair = pairOf(p);
    QString error;
    while (!pair->PrepareSend(node.localPath, &error)) {
        // The handler gets the last answer as its starting value, and what it leaves there is
        // stored for the next file. An answer other than stop or skip tries the same file again,
        // with the pair looked up anew.
        uint8_t action = p.openFailAction;
        if (OnOpenFailed)
            OnOpenFailed(this, node.localPath, action);
        p.openFailAction = action;
        if (action == ActionStop) {
            FailUser(p.login, QStringLiteral("无法读取文件“%1”：%2").arg(node.localPath, error));
            return true;
        }
        // Without a handler, or when the dialog chose to skip, the file is counted and the walk goes on.
        if (!OnOpenFailed || action == ActionSkip || action == ActionSkipAll) {
            if (!p.failedItems.contains(node.relativePath))
                p.failedItems << node.relativePath;
            if (OnItemFailed)
                OnItemFailed(this, p.login, node.relativePath, error);
            p.itemDone = true;
            return false;
        }
        pair = pairOf(p); // the handler may have ended the part
        if (!pair || p.state != Peer::State::Ready)
            return true;
    }
    // Taken from the pair after PrepareSend and not from node.size, which dates from the walk of
    // the tree and may no longer be right.
    p.currentSize = pair->FileSize;
    // The receiver stores pair->ID as the OppositeID of its own pair, which ties the coming stream
    // to this file.
    pair->SendOnBox(BuildFolderItem({p.login, FolderID, true, pair->ID, pair->FileSize, node.relativePath}));
    ++p.items;
    return true;
}

void TZamtrelFolderTransmitter::fileSent(Peer &p)
{
    // An item-done frame may have settled the file already; going on would count its bytes and
    // call sendNext a second time.
    if (p.itemDone)
        return;
    p.itemDone = true;
    p.bytes += p.currentSize;
    p.lastActive = zam::GetTickCount();
    if (OnFileCompleted)
        OnFileCompleted(this, p.login, p.relativePath, p.currentSize);
    sendNext(p);
}

// Serves both sides when a stream breaks. The sender notes the path and goes on to the next item;
// the receiver counts the failure and waits, because the sender alone moves the walk.
void TZamtrelFolderTransmitter::fileFailed(Peer &p, const QString &message)
{
    if (auto *pair = pairOf(p))
        pair->CloseFile();
    if (p.itemDone)
        return;
    p.itemDone = true;
    p.lastActive = zam::GetTickCount();
    if (IsSender && !p.failedItems.contains(p.relativePath))
        p.failedItems << p.relativePath;
    if (!IsSender)
        ++p.localFailures;
    if (OnItemFailed)
        OnItemFailed(this, p.login, p.relativePath, message);
    if (IsSender)
        sendNext(p);
}

// --- receiver -----------------------------------------------------------------------------------------------------

void TZamtrelFolderTransmitter::AcceptRequest()
{
    if (IsSender || Receivers.isEmpty())
        return;
    // AcceptFolder makes the receiving side with a single name, that of the user who sends the
    // folder.
    Peer &p = *peer(Receivers.first());
    sendFrame(BuildIdFrame(tc::FolderAccepted, p.login, FolderID));
    TZamtrelFolderFileTransmitter *pair = makePair(p, true);
    const QString key = p.login.toLower();
    // The callback looks the Peer up by key when it runs, as the part may have ended in the
    // meantime; pairReady checks the state for the same reason.
    pair->OpenPairLink([this, key] {
        if (Peer *q = peer(key))
            pairReady(*q);
    });
}

void TZamtrelFolderTransmitter::pairReady(Peer &p)
{
    auto *pair = pairOf(p);
    if (!pair || p.state != Peer::State::Accepted)
        return;
    // Listening comes before the ready frame, because the sender reacts to that frame by sending
    // the first item.
    listenOnBox(p, {tc::FolderDirItem, tc::FolderFileItem, tc::FolderCompleted});
    p.state = Peer::State::Ready;
    p.lastActive = zam::GetTickCount();
    sendFrame(BuildFolderReady({p.login, FolderID, pair->BoxID, pair->ID}));
    if (OnReady)
        OnReady(this, p.login);
}

// Answers an item that needs no stream: a folder, an empty file, a file skipped or refused.
// Without the frame the sender would not move on to the next item.
void TZamtrelFolderTransmitter::skipItem(Peer &p)
{
    p.itemDone = true;
    if (auto *pair = pairOf(p))
        pair->SendOnBox(BuildFolderItemDone({p.login, m_host.OwnLogin(), FolderID}));
}

// The sender learns that the item is done, not that it failed. The failure is kept in
// localFailures and joins the sender's own count in HandleFolderCompleted.
void TZamtrelFolderTransmitter::refuseItem(Peer &p, const QString &relativePath, const QString &reason)
{
    qCWarning(lcTransfer) << "folder item refused:" << relativePath << reason;
    ++p.localFailures;
    if (OnItemFailed)
        OnItemFailed(this, p.login, relativePath, reason);
    skipItem(p);
}

void TZamtrelFolderTransmitter::HandleDirectoryItem(const QString &name, const QString &relativePath)
{
    Peer *p = peer(name);
    if (IsSender || !p || p->state != Peer::State::Ready)
        return;
    p->lastActive = zam::GetTickCount();
    ++p->items;
    p->relativePath = relativePath;
    // A whole drive comes as its root, named by its full text ("C:\"): the separator at the end names no part.
    QString folderPath = relativePath;
    // "C:\" becomes "C:" here. The size check keeps a path that is a lone separator from becoming
    // empty.
    if (folderPath.size() > 1 && (folderPath.endsWith(QLatin1Char('\\')) || folderPath.endsWith(QLatin1Char('/'))))
        folderPath.chop(1);
    // The path was chosen by the other user, so it is not simply joined to ReceiveFolder; one that
    // ResolveBelow turns down is refused and counted as a failure.
    const TSafePath target = ResolveBelow(ReceiveFolder, folderPath, true);
    if (!target.ok()) {
        refuseItem(*p, relativePath, target.error);
        return;
    }
    if (!QDir().mkpath(target.path))
        qCInfo(lcTransfer) << "folder not made:" << target.path;
    skipItem(*p);
    if (OnDirectoryCreated)
        OnDirectoryCreated(this, relativePath);
}

namespace {

// A file the finished partial file can be renamed over: no folder in its place, and a folder we may write to.
bool replaceable(const QString &path)
{
    const QFileInfo info(path);
    return !info.isDir() && QFileInfo(info.absolutePath()).isWritable();
}

} // namespace

void TZamtrelFolderTransmitter::HandleFileItem(const QString &name, uint32_t pairId, int64_t size,
                                               const QString &relativePath)
{
    Peer *p = peer(name);
    auto *pair = p ? pairOf(*p) : nullptr;
    if (IsSender || !pair || p->state != Peer::State::Ready)
        return;
    // A new item ends whatever the pair still had open for the one before.
    pair->CloseFile();
    pair->OppositeID = pairId;
    p->lastActive = zam::GetTickCount();
    p->relativePath = relativePath;
    p->itemDone = false;
    p->currentSize = size;
    ++p->items;
    const TSafePath target = ResolveBelow(ReceiveFolder, relativePath, true);
    if (!target.ok()) {
        refuseItem(*p, relativePath, target.error);
        return;
    }
    p->localPath = target.path;
    if (OnReceiveFile)
        OnReceiveFile(this, p->login, relativePath);
    // After a handler has run, p is looked up again by this key, because the handler may have
    // ended the part.
    const QString key = p->login.toLower();
    if (QFileInfo::exists(p->localPath)) {
        // An ActionReplaceAll from an earlier file holds without asking. Other answers are stored
        // too, but the handler is asked again and gets the stored one as its starting value.
        uint8_t action = p->existsAction;
        if (action != ActionReplaceAll && OnFileExists)
            OnFileExists(this, p->localPath, action);
        if (!(p = peer(key)) || p->state != Peer::State::Ready)
            return; // the handler ended it
        p->existsAction = action;
        if (action == ActionSkip || action == ActionSkipAll) {
            skipItem(*p);
            return;
        }
        if (action == ActionStop)
            return;
        if (action == ActionReplace || action == ActionReplaceAll) {
            // The old file stays where it is: the new one arrives in a partial file beside it and takes its place in
            // one rename once it is whole. Only a target that cannot be replaced asks again.
            while (!replaceable(p->localPath)) {
                // Starts as ActionNone on each round, so that an earlier retry is not taken for a
                // new answer. With no handler it stays so, the loop ends and the file is received.
                uint8_t choice = ActionNone;
                if (OnDeleteFailed)
                    OnDeleteFailed(this, p->localPath, choice);
                if (!(p = peer(key)) || p->state != Peer::State::Ready)
                    return;
                if (choice == ActionSkip) {
                    skipItem(*p);
                    return;
                }
                if (choice == ActionStop)
                    return;
                if (choice != ActionRetry)
                    break; // go on: the old file is replaced when the new one is complete
            }
        }
    }
    receiveFile(*p, size);
}

void TZamtrelFolderTransmitter::receiveFile(Peer &p, int64_t size)
{
    auto *pair = pairOf(p);
    if (!pair)
        return;
    QString error;
    if (size == 0) {
        // Nothing to stream: the empty file is made here and the sender hears 217.
        auto target = TReceiveTarget::Beside(p.localPath);
        if (!target->Open() || !target->Commit()) {
            refuseItem(p, p.relativePath, target->Error());
            return;
        }
        skipItem(p);
        if (OnFileCompleted)
            OnFileCompleted(this, p.login, p.relativePath, 0);
        return;
    }
    // A failure here has to be answered through refuseItem, or the sender would wait for a stream
    // that does not start.
    if (!pair->InitReceive(p.localPath, size, &error))
        refuseItem(p, p.relativePath, QStringLiteral("无法保存文件“%1”：%2").arg(p.localPath, error));
}

void TZamtrelFolderTransmitter::fileReceived(Peer &p)
{
    auto *pair = pairOf(p);
    if (!pair || p.itemDone)
        return;
    p.itemDone = true;
    p.lastActive = zam::GetTickCount();
    QString error;
    // Committed before SendStreamDone, which lets the sender go on: the next file item closes the
    // pair's file and overwrites localPath, relativePath and currentSize.
    const bool placed = pair->CommitTarget(&error);
    // The sender's part of the file is done either way; a file not put in place is this side's failure.
    pair->SendStreamDone();
    if (!placed) {
        ++p.localFailures;
        if (OnItemFailed)
            OnItemFailed(this, p.login, p.relativePath, QStringLiteral("无法保存文件“%1”：%2").arg(p.localPath, error));
        return;
    }
    p.bytes += p.currentSize;
    if (OnFileCompleted)
        OnFileCompleted(this, p.login, p.relativePath, p.currentSize);
}

void TZamtrelFolderTransmitter::HandleFolderCompleted(const QString &name, uint32_t failed)
{
    Peer *p = peer(name);
    if (IsSender || !p || p->state != Peer::State::Ready)
        return;
    // If the sender could not read 2 files and this side could not store 1, the handler gets 3.
    const int count = int(failed) + p->localFailures;
    endPeer(*p, Peer::State::Completed);
    if (OnFolderCompleted)
        OnFolderCompleted(this, p->login, count);
}

// Closes the file in transit and ends the part; nothing here removes files that were already put
// in place. OnCanceled comes last, when the peer is in its final state.
void TZamtrelFolderTransmitter::HandleCanceled(const QString &name)
{
    Peer *p = peer(name);
    if (IsSender || !p || p->state == Peer::State::Completed || p->state == Peer::State::Ended)
        return;
    if (auto *pair = pairOf(*p))
        pair->CloseFile();
    endPeer(*p, Peer::State::Ended);
    if (OnCanceled)
        OnCanceled(this);
}
