/*
 * Routes the file transfer frames of the server link and three housekeeping steps to the
 * transmitters that move chat files. An incoming offer waits in m_offers until it is accepted,
 * refused, withdrawn or replaced, or its user fails; accepting makes a receiving transmitter for
 * it, while SendFile makes a sending one. Later frames find their transmitter by id, provided the
 * other party's name fits too. The host's registry owns the transmitters and holds other kinds as
 * well, so loops over its ids look each one up by type.
 */
#include "client/transfer/FileTransferPart.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/PartHost.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/transfer/FileKey.h"
#include "client/transfer/FilePreview.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/SafeNames.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferFrames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace zam::transfer;
namespace tc = zam::cmd::transfer;

namespace {

// Ids are given out by each client for itself, so the user is part of the key; lower case makes
// spellings meet: "Anna" with id 7 gives "anna/7".
QString offerKey(const QString &login, uint32_t id)
{
    return login.toLower() + QLatin1Char('/') + QString::number(id);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TFileTransferPart::TFileTransferPart(IZamtrelPartHost &host, zam::CommandIndex &commands)
    : m_host(host)
{
    auto on = [&](uint8_t code, void (TFileTransferPart::*fn)(const QByteArray &)) {
        m_registrations += commands.Register(code, [this, fn](const QByteArray &p) { (this->*fn)(p); });
    };
    on(tc::FileOffer, &TFileTransferPart::handleOffer);
    on(tc::FileAnswer, &TFileTransferPart::handleAnswer);
    on(tc::OfferWithdrawn, &TFileTransferPart::handleWithdrawn);
    on(tc::FileAborted, &TFileTransferPart::handleAborted);
    on(tc::DataBlock, &TFileTransferPart::handleBlock);
    on(tc::BlockAck, &TFileTransferPart::handleAck);
    on(tc::StreamStart, &TFileTransferPart::handleStart);
    on(tc::StreamDone, &TFileTransferPart::handleDone);
    on(tc::OfflineFileRequest, &TFileTransferPart::handleOfflineRequest);
    m_registrations +=
        host.AddHousekeepingStep(QStringLiteral("file transfer time-outs"), 5, [this] { CheckTimeouts(); });
    m_registrations +=
        host.AddHousekeepingStep(QStringLiteral("file transfer progress"), 1, [this] { ReportProgress(); });
    m_registrations += host.AddHousekeepingStep(QStringLiteral("file transfer purge"), 5, [this] { PurgeEnded(); });
}

// Registrations go first, so no frame or housekeeping step enters an object half taken down.
// m_offers is emptied before the previews are dropped, because dropPreview spares a picture that
// an open offer still names.
TFileTransferPart::~TFileTransferPart()
{
    m_registrations.clear();
    const auto open = m_offers.values();
    m_offers.clear();
    for (const auto &offer : open)
        dropPreview(*offer);
    for (uint32_t id : m_host.Transmitters().Ids())
        if (m_host.Transmitters().FindAs<TPtoPFileTransmitter>(id))
            m_host.Transmitters().Remove(id);
}

uint32_t TFileTransferPart::newId() const
{
    return TFastStreamTransmitter::NewID(m_host);
}

TPtoPFileTransmitter *TFileTransferPart::Find(uint32_t id) const
{
    return m_host.Transmitters().FindAs<TPtoPFileTransmitter>(id);
}

// A transfer that ended, was cancelled or was refused does not count even while it is still
// registered, so the same file can be offered again before the purge.
bool TFileTransferPart::IsSending(const QString &loginName, const QString &fileName) const
{
    for (uint32_t id : m_host.Transmitters().Ids()) {
        auto *t = Find(id);
        if (t && !t->IsReceiver && !t->Ended() && !t->Canceled && !t->Refused && sameName(t->LoginName, loginName) &&
            sameName(t->FileName, fileName))
            return true;
    }
    return false;
}

TPtoPFileTransmitter *TFileTransferPart::SendFile(const QString &loginName, const QString &fileName, uint8_t fileKind,
                                                  bool sendNow)
{
    if (IsSending(loginName, fileName))
        throw zam::Exception(QStringLiteral("未能发送文件：") + fileName +
                             QStringLiteral("\r\r已存在一个相同的文件传输任务"));
    if (blacklisted(loginName))
        return nullptr;
    auto owned = std::make_unique<TPtoPFileTransmitter>(m_host, newId(), loginName, fileName, fileKind);
    auto *t = static_cast<TPtoPFileTransmitter *>(m_host.Transmitters().Add(std::move(owned)));
    if (sendNow)
        t->SendRequest();
    fireEvent(m_host.EventSender(), m_host.Events().OnSendedSendFileRequest, t);
    return t;
}

bool TFileTransferPart::takeOffer(const TSendFileRequestInfo &offer)
{
    return m_offers.remove(offerKey(offer.LoginName, offer.OppositeID)) > 0;
}

// Call it after the offer has left m_offers, or the loop finds the offer itself and keeps the
// file. When two open offers share one picture, the first to go leaves it and the second removes
// it.
void TFileTransferPart::dropPreview(const TSendFileRequestInfo &offer)
{
    if (offer.ThumbnailFile.isEmpty())
        return;
    for (const auto &open : m_offers)
        if (open->ThumbnailFile == offer.ThumbnailFile)
            return;
    QFile::remove(offer.ThumbnailFile);
}

TPtoPFileTransmitter *TFileTransferPart::AcceptFile(const TSendFileRequestInfo &offer, const QString &folder,
                                                    bool useResumeFiles, const QString &resumeFolder, bool startNow)
{
    const TSafePath target = ResolveFileName(folder, offer.FileName);
    if (!target.ok())
        throw zam::Exception(QStringLiteral("拒绝接收文件“%1”：%2").arg(offer.FileName, target.error));
    return AcceptFileAs(offer, target.path, useResumeFiles, resumeFolder, startNow);
}

TPtoPFileTransmitter *TFileTransferPart::AcceptFileAs(const TSendFileRequestInfo &offer, const QString &targetPath,
                                                      bool useResumeFiles, const QString &resumeFolder, bool startNow)
{
    if (!m_offers.contains(offerKey(offer.LoginName, offer.OppositeID)))
        throw zam::Exception(QStringLiteral("对方已取消发送文件"));
    auto owned = std::make_unique<TPtoPFileTransmitter>(m_host, newId(), offer.LoginName, targetPath, offer.FileSize,
                                                        offer.OppositeID, offer.FileKey, useResumeFiles, resumeFolder);
    // The files are opened while the offer is still open and the transmitter unregistered: on
    // failure the transmitter is freed, no answer goes out, and the offer can be accepted again
    // with another path.
    QString error;
    if (!owned->OpenFiles(&error))
        throw zam::Exception(QStringLiteral("无法保存文件“%1”：%2").arg(targetPath, error));
    // From here the map no longer keeps the offer alive, yet its fields are read below, so the
    // caller must hold it.
    takeOffer(offer);
    auto *t = static_cast<TPtoPFileTransmitter *>(m_host.Transmitters().Add(std::move(owned)));
    try {
        // The answer names the sender's transfer and gives t->ID, which the sender's blocks must
        // carry to be found here. A failed send is only logged and the transmitter stays
        // registered.
        m_host.SendServerFrame(BuildFileAnswer({offer.LoginName, true, offer.OppositeID, t->ID}));
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "answer not sent:" << e.what();
    }
    // After the answer: an empty file is finished at once, and the sender must know it was accepted by then.
    if (startNow)
        t->Begin();
    return t;
}

// takeOffer succeeds once per offer, so a second refusal, or one after a withdrawal, sends
// nothing. The answer's receiver id is 0 because no transmitter was made.
void TFileTransferPart::RefuseFile(const TSendFileRequestInfo &offer)
{
    if (!takeOffer(offer))
        return;
    dropPreview(offer);
    try {
        m_host.SendServerFrame(BuildFileAnswer({offer.LoginName, false, offer.OppositeID, 0}));
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "answer not sent:" << e.what();
    }
}

void TFileTransferPart::Cancel(uint32_t id)
{
    if (auto *t = Find(id)) {
        if (!t->Ended()) {
            // Only a sender still without an answer withdraws the offer; the other cases send the
            // abort. An ended transfer sends neither and is just freed.
            if (!t->IsReceiver && !t->Accepted && !t->Refused)
                t->SendCancel();
            else
                t->SendCancelBySender();
        }
        m_host.Transmitters().Remove(id);
    }
}

// Frame can be any type with transfer and name. receiver is the side this client must be on: true
// for blocks, false for acknowledgements, start and done. On null the callers drop the frame
// silently.
template <typename Frame>
TFastStreamTransmitter *TFileTransferPart::transmitterFor(const Frame &frame, bool receiver) const
{
    // Only the stream of that id (a chat file's or a folder's), on the right side, open for its frames, and with the
    // user the server says the frame comes from.
    auto *t = m_host.Transmitters().FindAs<TFastStreamTransmitter>(frame.transfer);
    if (!t || t->IsReceiver != receiver || !t->TakesStreamFrames() || !sameName(t->LoginName, frame.name))
        return nullptr;
    return t;
}

void TFileTransferPart::handleOffer(const QByteArray &payload)
{
    auto offer = ParseFileOffer(payload);
    if (!offer || offer->name.isEmpty() || blacklisted(offer->name))
        return;
    const QString key = offerKey(offer->name, offer->transfer);
    // A repeated offer with the same user and id replaces the first. The old preview goes before
    // StorePreview, since both may use the same file and a later removal could delete the new
    // picture.
    if (const auto replaced = m_offers.take(key))
        dropPreview(*replaced);
    QString preview;
    if (offer->hasPreview) {
        // With 64 pictured offers open and the default limit, the next offer still arrives, but
        // with an empty preview path.
        int previews = 0;
        for (const auto &open : m_offers)
            previews += !open->ThumbnailFile.isEmpty();
        if (previews < MaxOpenPreviews)
            preview = StorePreview(m_host, FileKeyText(offer->key), offer->preview);
    }
    auto info = std::make_shared<TSendFileRequestInfo>(offer->name, offer->kind, offer->transfer, offer->size,
                                                       offer->fileName, FileKeyText(offer->key), preview);
    // Inserted before the event, so that a handler can accept at once; AcceptFileAs raises for an
    // offer missing from the map.
    m_offers.insert(key, info);
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedSendFileRequest, info);
}

void TFileTransferPart::handleAnswer(const QByteArray &payload)
{
    auto answer = ParseFileAnswer(payload);
    if (!answer)
        return;
    auto *t = Find(answer->senderId);
    if (!t || t->IsReceiver || !sameName(t->LoginName, answer->name))
        return;
    t->HandleAnswer(answer->accept, answer->receiverId);
    if (!answer->accept)
        m_host.Transmitters().Remove(t->ID);
}

void TFileTransferPart::handleWithdrawn(const QByteArray &payload)
{
    auto f = ParseIdFrame(payload);
    if (!f)
        return;
    if (const auto withdrawn = m_offers.take(offerKey(f->name, f->id)))
        dropPreview(*withdrawn);
    // Raised even when no open offer matched, so listeners must cope with an id they no longer
    // know.
    fireEvent(m_host.EventSender(), m_host.Events().OnCancelSendFile, f->name, f->id);
}

void TFileTransferPart::handleAborted(const QByteArray &payload)
{
    auto f = ParseIdFrame(payload);
    if (!f)
        return;
    // Unlike transmitterFor, this takes either side, because both sender and receiver can be
    // aborted by the other party.
    auto *t = Find(f->id);
    if (!t || !sameName(t->LoginName, f->name))
        return;
    t->HandleAborted();
    m_host.Transmitters().Remove(t->ID);
}

void TFileTransferPart::handleBlock(const QByteArray &payload)
{
    if (auto block = ParseDataBlock(payload, false))
        if (auto *t = transmitterFor(*block, true))
            t->HandleBlock(*block);
}

void TFileTransferPart::handleAck(const QByteArray &payload)
{
    if (auto ack = ParseBlockAck(payload))
        if (auto *t = transmitterFor(*ack, false))
            t->HandleAck(ack->index);
}

void TFileTransferPart::handleStart(const QByteArray &payload)
{
    if (auto start = ParseStreamStart(payload))
        if (auto *t = transmitterFor(*start, false))
            t->HandleStart(*start);
}

void TFileTransferPart::handleDone(const QByteArray &payload)
{
    // The id frame has no transfer field, so name and id are wrapped in a TAckFrame to suit
    // transmitterFor; index 0 is filler.
    if (auto f = ParseIdFrame(payload))
        if (auto *t = transmitterFor(TAckFrame{f->name, f->id, 0}, false))
            t->HandleDone();
}

void TFileTransferPart::handleOfflineRequest(const QByteArray &payload)
{
    if (auto f = ParseIdFrame(payload); f && !blacklisted(f->name))
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedSendOfflineFileRequest, f->name, f->id);
}

void TFileTransferPart::FailUser(const QString &loginName, const QString &message)
{
    auto concerns = [&](const QString &name) { return loginName.isEmpty() || sameName(name, loginName); };
    for (uint32_t id : m_host.Transmitters().Ids()) {
        auto *t = Find(id);
        if (t && concerns(t->LoginName) && !t->Ended() && !t->Canceled && !t->Refused && !t->Completed)
            t->Fail(message);
    }
    // Offers leave the map first and are reported afterwards: a handler may change m_offers, which
    // would upset a running iteration, and dropPreview needs them gone. The vector keeps them
    // alive meanwhile.
    std::vector<std::shared_ptr<TSendFileRequestInfo>> withdrawn;
    for (auto it = m_offers.begin(); it != m_offers.end();) {
        if (concerns(it.value()->LoginName)) {
            withdrawn.push_back(it.value());
            it = m_offers.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &offer : withdrawn) {
        dropPreview(*offer);
        fireEvent(m_host.EventSender(), m_host.Events().OnCancelSendFile, offer->LoginName, offer->OppositeID);
    }
}

void TFileTransferPart::CheckTimeouts()
{
    const uint32_t now = zam::GetTickCount();
    for (uint32_t id : m_host.Transmitters().Ids())
        if (auto *t = Find(id))
            t->CheckTimeouts(now);
}

void TFileTransferPart::ReportProgress()
{
    const uint32_t now = zam::GetTickCount();
    for (uint32_t id : m_host.Transmitters().Ids())
        if (auto *t = Find(id))
            t->UpdateSpeed(now);
}

// Age must exceed PurgeAfter: a transmitter that ended at tick 500000 is kept at 620000 and freed
// by the first pass after that. Pointers die then, whereas a stale id simply finds nothing.
void TFileTransferPart::PurgeEnded()
{
    const uint32_t now = zam::GetTickCount();
    for (uint32_t id : m_host.Transmitters().Ids())
        if (auto *t = Find(id); t && t->Ended() && zam::tickDiff(t->EndedTick(), now) > PurgeAfter)
            m_host.Transmitters().Remove(id);
}
