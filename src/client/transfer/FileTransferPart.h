#pragma once

#include "base/Registration.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IZamtrelPartHost;
class TFastStreamTransmitter;
class TPtoPFileTransmitter;
class TSendFileRequestInfo;
namespace zam {
class CommandIndex;
}

// The chat file transfers of one client: sends and answers offers, routes the transfer frames of the server link
// to their transmitters (by id, after checking the other party's name), and keeps the transmitters' watch in the
// housekeeping. The transmitters live in the host's transmitter registry; callers hold their ids.
class TFileTransferPart
{
public:
    // Transmitters that ended are freed this long after their end, unless their owner freed them first.
    static constexpr uint32_t PurgeAfter = 120000;

    // Lives inside the client's lifetime: made after it, freed before it (it frees its transmitters on the way out).
    TFileTransferPart(IZamtrelPartHost &host, zam::CommandIndex &commands);
    ~TFileTransferPart();
    TFileTransferPart(const TFileTransferPart &) = delete;
    TFileTransferPart &operator=(const TFileTransferPart &) = delete;

    // Offers a file (full path) to a user (nil, and nothing sent, when the user is on the blacklist): raises
    // "未能发送文件：…" when the same file is already being sent to that user, and the file system's text when it
    // cannot be read. Set the transmitter's events, then call its SendRequest (done here when sendNow).
    TPtoPFileTransmitter *SendFile(const QString &loginName, const QString &fileName, uint8_t fileKind,
                                   bool sendNow = true);
    // Accepts an offer into folder under the offered name (checked: a name that would land outside the folder
    // raises with the reason, and the offer stays open). The answer goes out; the stream starts with the
    // transmitter's Begin (done here when startNow; else set its events first).
    TPtoPFileTransmitter *AcceptFile(const TSendFileRequestInfo &offer, const QString &folder, bool useResumeFiles,
                                     const QString &resumeFolder, bool startNow = true);
    // The same with a target path the user chose.
    TPtoPFileTransmitter *AcceptFileAs(const TSendFileRequestInfo &offer, const QString &targetPath,
                                       bool useResumeFiles, const QString &resumeFolder, bool startNow = true);
    void RefuseFile(const TSendFileRequestInfo &offer);
    // Aborts a transfer (either side; before the answer the offer is withdrawn) and frees it.
    void Cancel(uint32_t id);
    TPtoPFileTransmitter *Find(uint32_t id) const;
    bool IsSending(const QString &loginName, const QString &fileName) const;

    // Whether a user is on the own blacklist: offers from such a user are dropped without an answer. Unset: nobody is.
    std::function<bool(const QString &loginName)> IsBlacklisted;

    // Every transfer with that user (empty: with anyone) that is still under way ends with OnFailed, and every
    // offer of that user not yet answered is reported withdrawn (OnCancelSendFile).
    void FailUser(const QString &loginName, const QString &message);

    // Offers waiting for an answer that keep their preview picture on disk; later ones come without. A preview goes
    // with its offer (refused, withdrawn, the user gone, this part freed); an accepted one stays for the transfer's
    // panel.
    int MaxOpenPreviews = 64;

    // The housekeeping steps, public for tests that drive the clock.
    void CheckTimeouts();
    void ReportProgress();
    void PurgeEnded();

private:
    uint32_t newId() const;
    template <typename Frame> TFastStreamTransmitter *transmitterFor(const Frame &frame, bool receiver) const;
    void handleOffer(const QByteArray &payload);
    void handleAnswer(const QByteArray &payload);
    void handleWithdrawn(const QByteArray &payload);
    void handleAborted(const QByteArray &payload);
    void handleBlock(const QByteArray &payload);
    void handleAck(const QByteArray &payload);
    void handleStart(const QByteArray &payload);
    void handleDone(const QByteArray &payload);
    void handleOfflineRequest(const QByteArray &payload);
    bool takeOffer(const TSendFileRequestInfo &offer);
    // Removes the preview file of an offer that is gone, unless an open offer still shows the same file.
    void dropPreview(const TSendFileRequestInfo &offer);
    bool blacklisted(const QString &loginName) const { return IsBlacklisted && IsBlacklisted(loginName); }

    IZamtrelPartHost &m_host;
    zam::Registrations m_registrations;
    // Offers not yet answered, by the offering user (lower case) and the sender's id.
    QHash<QString, std::shared_ptr<TSendFileRequestInfo>> m_offers;
};
