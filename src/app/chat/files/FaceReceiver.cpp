/*
 * Receives offered face pictures one after another without asking the user. An accepted offer is
 * kept by id and passes through the queue; when its turn comes, a transmitter is started whose
 * callbacks lead to ended(), which reports the result and starts the next. An id stays in the
 * offer table until its end is handled, and that guards against repeated offers and repeated ends.
 */
#include "app/chat/files/FaceReceiver.h"

#include "client/core/SendFileRequestInfo.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/TransferParts.h"

#include <QDir>
#include <QTimer>

#include <exception>

namespace zam::app::files {

TFaceReceiver::TFaceReceiver(TFaceReceiverHooks hooks)
    : m_hooks(std::move(hooks))
{
}

TFaceReceiver::~TFaceReceiver()
{
    detach();
}

// The callbacks capture this, so they must be cleared before the receiver goes away. The
// transmitter is looked up by id because it may no longer be in the list.
void TFaceReceiver::detach()
{
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    if (!parts || !m_transmitter)
        return;
    if (TPtoPFileTransmitter *t = parts->Files().Find(m_transmitter)) {
        t->OnCompleted = t->OnCanceled = nullptr;
        t->OnFailed = nullptr;
    }
}

void TFaceReceiver::Offered(const std::shared_ptr<TSendFileRequestInfo> &offer)
{
    if (!offer || offer->FileKind != 1 || m_offers.contains(offer->OppositeID))
        return;
    m_offers.insert(offer->OppositeID, offer);
    if (m_queue.Offered(offer->OppositeID))
        start(offer->OppositeID);
}

void TFaceReceiver::Withdrawn(uint32_t offerId)
{
    // Only an offer not yet answered can be withdrawn: a waiting face. The running one ends through its transmitter.
    if (!m_offers.contains(offerId) || m_queue.Current() == offerId)
        return;
    const QString name = m_offers.take(offerId)->FileName;
    m_queue.Ended(offerId);
    if (m_hooks.Ended)
        m_hooks.Ended(name, false);
}

void TFaceReceiver::start(uint32_t offerId)
{
    // This copy of the shared pointer keeps the offer alive when ended() removes it from the
    // table.
    const auto offer = m_offers.value(offerId);
    TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr;
    const QString folder = m_hooks.FacesFolder ? m_hooks.FacesFolder() : QString();
    // Anything missing ends the face as failed right here, and ended() then starts the next
    // waiting one.
    if (!offer || !parts || folder.isEmpty() || !QDir().mkpath(folder)) {
        ended(offerId, offer ? offer->FileName : QString(), false);
        return;
    }
    try {
        TPtoPFileTransmitter *t = parts->Files().AcceptFile(*offer, folder, false, QString(), false);
        m_transmitter = t->ID;
        t->OnCompleted = [this, offerId](TPtoPFileTransmitter *sender) {
            const QString file = sender->FileName;
            // Deferred to the event loop because ended() may cancel the very transmitter whose
            // callback is running. The file name is copied first, and with this as context the
            // call is dropped if the receiver is destroyed.
            QTimer::singleShot(0, this, [this, offerId, file] { ended(offerId, file, true); });
        };
        t->OnFailed = [this, offerId, name = offer->FileName](TFastStreamTransmitter *, const QString &) {
            QTimer::singleShot(0, this, [this, offerId, name] { ended(offerId, name, false); });
        };
        t->OnCanceled = [this, offerId, name = offer->FileName](TPtoPFileTransmitter *) {
            QTimer::singleShot(0, this, [this, offerId, name] { ended(offerId, name, false); });
        };
        // Begins only after the callbacks are set, so an early end is not missed.
        t->Begin();
    } catch (const std::exception &) {
        // A name that would land outside the faces folder, or a folder that cannot be written: this face is given
        // up and the next one goes on.
        m_transmitter = 0;
        QTimer::singleShot(0, this, [this, offerId, name = offer->FileName] { ended(offerId, name, false); });
    }
}

void TFaceReceiver::ended(uint32_t offerId, const QString &file, bool arrived)
{
    // When two ends are queued for one offer, the first removes the id and the second stops here.
    if (!m_offers.contains(offerId))
        return;
    // Detaching comes first so that the Cancel() below cannot call back; both need m_transmitter,
    // which is therefore cleared afterwards.
    detach();
    if (TZamtrelTransferParts *parts = m_hooks.Transfers ? m_hooks.Transfers() : nullptr; parts && m_transmitter)
        if (TPtoPFileTransmitter *t = parts->Files().Find(m_transmitter); t && t->Ended())
            parts->Files().Cancel(t->ID);
    m_transmitter = 0;
    m_offers.remove(offerId);
    // The queue moves on before the hook runs, so an offer made from inside the hook lines up
    // behind the next face.
    const uint32_t next = m_queue.Ended(offerId);
    if (m_hooks.Ended)
        m_hooks.Ended(file, arrived);
    if (next)
        start(next);
}

} // namespace zam::app::files
