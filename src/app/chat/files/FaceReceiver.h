#pragma once

#include "app/chat/files/FaceQueue.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TSendFileRequestInfo;
class TZamtrelTransferParts;

// Face pictures that a contact's client sends when this side asked for a face it lacks (offers of kind 1): no panel,
// no question, one at a time into the received-faces folder under the offered name (checked: a name that would land
// elsewhere is refused). Each end, good or bad, is reported so the waiting placeholders can be filled or given up.
namespace zam::app::files {

struct TFaceReceiverHooks
{
    std::function<TZamtrelTransferParts *()> Transfers;
    std::function<QString()> FacesFolder;
    // A face ended: the file it was saved as (or the offered name when it failed) and whether it arrived.
    std::function<void(const QString &file, bool arrived)> Ended;
};

class TFaceReceiver : public QObject
{
public:
    explicit TFaceReceiver(TFaceReceiverHooks hooks);
    ~TFaceReceiver() override;

    // An offer of kind 1 (others are ignored).
    void Offered(const std::shared_ptr<TSendFileRequestInfo> &offer);
    // The contact withdrew an offer.
    void Withdrawn(uint32_t offerId);

    bool Running() const { return m_queue.Running(); }
    int Waiting() const { return m_queue.Waiting(); }

private:
    void start(uint32_t offerId);
    void ended(uint32_t offerId, const QString &file, bool arrived);
    void detach();

    TFaceReceiverHooks m_hooks;
    TFaceQueue m_queue;
    QHash<uint32_t, std::shared_ptr<TSendFileRequestInfo>> m_offers;
    uint32_t m_transmitter = 0;
};

} // namespace zam::app::files
