/*
 * Routes the server's stream frames to the transmitters that carry them out. An offer is checked,
 * turned into a receiving transmitter and registered once its target is open; an upload is
 * registered first and then offered. Two ids are in play: answers name our own id and are looked
 * up directly, while blocks and acknowledgements name the server's id and are matched against
 * PeerID. Transmitters belong to the host's shared registry, so Find picks out those of the stream
 * type, and a finished download is removed through a queued call.
 */
#include "client/transfer/ResponsionPart.h"

#include "base/Digests.h"
#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/core/PartHost.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/settings/UserContext.h"
#include "client/transfer/ResponsionFrames.h"
#include "client/transfer/ResponsionTransmitter.h"
#include "client/transfer/SafeNames.h"

#include <QFileInfo>
#include <QRandomGenerator>

using namespace zam::transfer;

TResponsionPart::TResponsionPart(IZamtrelPartHost &host, zam::CommandIndex &commands)
    : m_host(host)
{
    // Binds a command code to a member function and keeps the registration, which the destructor
    // clears; the stored lambda captures this and must not outlive the part.
    auto on = [&](uint8_t code, void (TResponsionPart::*fn)(const QByteArray &)) {
        m_registrations += commands.Register(code, [this, fn](const QByteArray &p) { (this->*fn)(p); });
    };
    on(zam::cmd::FileRequest, &TResponsionPart::handleFileOffer);
    on(zam::cmd::FileAnswer, &TResponsionPart::handleFileAnswer);
    on(zam::cmd::HeadImageOffer, &TResponsionPart::handleHeadImageOffer);
    on(zam::cmd::HeadImageAnswer, &TResponsionPart::handleHeadImageAnswer);
    on(zam::cmd::StreamDataBlock, &TResponsionPart::handleBlock);
    on(zam::cmd::StreamBlockAck, &TResponsionPart::handleAck);
    m_registrations += host.AddHousekeepingStep(QStringLiteral("stream purge"), 5, [this] { PurgeIdle(); });
}

TResponsionPart::~TResponsionPart()
{
    // This is the gate freeLater hands over with its queued removals, whose lambdas capture this.
    // It is released before the registrations and the transmitters go.
    m_gate.release();
    m_registrations.clear();
    for (uint32_t id : m_host.Transmitters().Ids())
        if (Find(id))
            m_host.Transmitters().Remove(id);
}

// Draws random ids until one is neither 0 nor in use by a transmitter in the registry. The id is
// not reserved until the transmitter is added under it.
uint32_t TResponsionPart::newId() const
{
    uint32_t id;
    do
        id = QRandomGenerator::global()->generate();
    while (id == 0 || m_host.Transmitters().Find(id));
    return id;
}

TResponsionStreamTransmitter *TResponsionPart::Find(uint32_t id) const
{
    return m_host.Transmitters().FindAs<TResponsionStreamTransmitter>(id);
}

TResponsionStreamTransmitter *TResponsionPart::byPeer(uint32_t peerId) const
{
    // A finished transmitter stays registered until its queued removal runs, so it is skipped here
    // and cannot catch frames meant for a newer stream with the same peer.
    for (uint32_t id : m_host.Transmitters().Ids())
        if (auto *t = Find(id); t && t->PeerID == peerId && !t->Finished)
            return t;
    return nullptr;
}

void TResponsionPart::freeLater(uint32_t id)
{
    // Not under the transmitter's own call: it is freed once the handler that finished it has returned.
    zam::runOnMainThread([this, id] { m_host.Transmitters().Remove(id); }, m_gate);
}

void TResponsionPart::refuse(const QString &name, const QString &reason)
{
    qCWarning(lcTransfer).noquote() << "server stream" << name << "refused:" << reason;
    if (OnRefused)
        OnRefused(name, reason);
}

TFileTransmitter *TResponsionPart::UploadFile(const QString &path, uint8_t kind, const QString &serverPath)
{
    // The constructor throws when the source cannot be opened, before Add is reached, so nothing
    // stays registered. Adding comes before the offer because the answer is looked up by this id.
    // The registry owns the result: no callbacks are set here, and PurgeIdle removes the upload
    // once it has been idle too long, finished or not.
    auto *t = static_cast<TFileTransmitter *>(
        m_host.Transmitters().Add(std::make_unique<TFileTransmitter>(m_host, newId(), path, kind, serverPath)));
    t->SendFileRequest();
    return t;
}

THeadImageTransmitter *TResponsionPart::UploadHeadImage(const QString &path)
{
    // Throws before anything is registered when the type, the size or the opening of the file is
    // refused.
    auto *t = static_cast<THeadImageTransmitter *>(
        m_host.Transmitters().Add(std::make_unique<THeadImageTransmitter>(m_host, newId(), m_host.OwnLogin(), path)));
    t->SendHeadImageOffer();
    return t;
}

void TResponsionPart::handleFileOffer(const QByteArray &payload)
{
    auto offer = ParseServerFileOffer(payload);
    if (!offer)
        return;
    const TSafePath local = ResolveFileName(m_host.UserContextPtr()->DownloadFilesPath(), offer->fileName);
    if (!local.ok()) {
        refuse(offer->fileName, local.error);
        return;
    }
    // A file of the same size is already here. One of another size stays as it is until the new one is complete:
    // the download goes to a temporary file that replaces it only then, so a cut download loses nothing.
    const QFileInfo existing(local.path);
    // No answer is sent in this case. With 1000 bytes on disk, an offer of 1000 ends here and an
    // offer of 1200 goes on to a download.
    if (existing.exists() && existing.size() == offer->size)
        return;
    // Held outside the registry until Begin succeeds, so a failed start is freed on return and
    // needs no removal.
    auto owned = std::make_unique<TFileTransmitter>(m_host, newId(), local.path, offer->size, offer->offererId,
                                                    offer->kind, offer->serverPath);
    QString error;
    if (!owned->Begin(&error)) {
        refuse(offer->fileName, error);
        return;
    }
    auto *t = static_cast<TFileTransmitter *>(m_host.Transmitters().Add(std::move(owned)));
    // Runs after the file has been committed to its final path, so listeners find it complete. The
    // path is captured by value because the offer is gone by then.
    t->OnCompleted = [this, file = local.path](TResponsionStreamTransmitter *s) {
        fireEvent(m_host.EventSender(), m_host.Events().OnDownloadFile, file);
        freeLater(s->ID);
    };
    t->OnFailed = [this](TResponsionStreamTransmitter *s, const QString &) { freeLater(s->ID); };
}

void TResponsionPart::handleHeadImageOffer(const QByteArray &payload)
{
    auto offer = ParseHeadImageOffer(payload);
    if (!offer)
        return;
    const QString key = QString::fromLatin1(offer->digest.toHex());
    // The limit of our own uploads holds for downloads too: a head image is small, a larger offer is no head image.
    if (offer->size > THeadImageTransmitter::SizeLimit || offer->size < 0) {
        refuse(offer->loginName, QStringLiteral("图片大小不允许超过50K"));
        return;
    }
    // The name is our own: the digest's hex text and the type's extension.
    const QString cache =
        m_host.UserContextPtr()->HeadImagesPath() + key + THeadImageTransmitter::ExtensionOf(offer->imageType);
    // A cached file counts only if its content still matches the digest; otherwise it is deleted
    // and fetched again.
    if (QFileInfo::exists(cache)) {
        if (zam::MD5DigestToHex(zam::MD5OfFile(cache)).compare(key, Qt::CaseInsensitive) == 0)
            return;
        QFile::remove(cache);
    }
    auto owned = std::make_unique<THeadImageTransmitter>(m_host, newId(), offer->loginName, cache, offer->size,
                                                         offer->offererId, offer->imageType, key);
    QString error;
    if (!owned->Begin(&error)) {
        refuse(offer->loginName, error);
        return;
    }
    auto *t = static_cast<THeadImageTransmitter *>(m_host.Transmitters().Add(std::move(owned)));
    t->OnCompleted = [this, login = offer->loginName, cache](TResponsionStreamTransmitter *s) {
        if (OnHeadImage)
            OnHeadImage(login, cache);
        freeLater(s->ID);
    };
    t->OnFailed = [this](TResponsionStreamTransmitter *s, const QString &) { freeLater(s->ID); };
}

void TResponsionPart::handleFileAnswer(const QByteArray &payload)
{
    auto answer = ParseServerFileAnswer(payload);
    if (!answer)
        return;
    // The first id is our own, sent as the offerer; the second is the server's and becomes PeerID,
    // by which later acknowledgements find this upload.
    auto *t = m_host.Transmitters().FindAs<TFileTransmitter>(answer->first);
    if (t && !t->IsReceiver)
        t->StartSending(answer->second);
}

void TResponsionPart::handleHeadImageAnswer(const QByteArray &payload)
{
    auto answer = ParseHeadImageAnswer(payload);
    if (!answer)
        return;
    auto *t = m_host.Transmitters().FindAs<THeadImageTransmitter>(answer->offererId);
    if (!t || t->IsReceiver)
        return;
    // An acceptance that comes twice does no harm to a running upload, since StartSending ignores
    // it. A refusal removes the transmitter directly, as none of its methods is running here, and
    // this handler calls neither OnCompleted nor OnFailed.
    if (answer->accept)
        t->StartSending(answer->answererId);
    else
        m_host.Transmitters().Remove(t->ID); // the server does not want it
}

void TResponsionPart::handleBlock(const QByteArray &payload)
{
    // The sender's id is the PeerID taken from the offer. A block that matches no running download
    // is dropped without an answer.
    if (auto block = ParseStreamBlock(payload))
        if (auto *t = byPeer(block->senderId); t && t->IsReceiver)
            t->HandleBlock(block->offset, block->data);
}

void TResponsionPart::handleAck(const QByteArray &payload)
{
    if (auto ack = ParseStreamAck(payload))
        if (auto *t = byPeer(ack->receiverId); t && !t->IsReceiver)
            t->HandleAck(ack->nextOffset);
}

void TResponsionPart::PurgeIdle()
{
    // One time is used for the whole pass. Only accepted blocks and acknowledgements and the start
    // of sending renew LastActiveTick, so repeated or out-of-order frames do not keep a stalled
    // stream alive.
    const uint32_t now = zam::GetTickCount();
    for (uint32_t id : m_host.Transmitters().Ids())
        if (auto *t = Find(id); t && zam::tickDiff(t->LastActiveTick, now) > TResponsionStreamTransmitter::IdleLimit)
            m_host.Transmitters().Remove(id);
}
