#pragma once

#include "client/transfer/FastStreamTransmitter.h"

#include <memory>

namespace zam::transfer {
class TReceiveTarget;
}

// A chat file transfer: the sender offers the file ('='), the receiver answers ('>'), the accepted file travels as
// a block stream, and either side may abort (64); the sender may withdraw an unanswered offer ('?'). The receiver
// writes into partial files and puts the finished file in place by one rename.
class TPtoPFileTransmitter : public TFastStreamTransmitter
{
public:
    using Event = std::function<void(TPtoPFileTransmitter *Sender)>;

    // Sender: opens the file (raises the file system's text when it cannot) and works out its key.
    TPtoPFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName, const QString &fileName,
                         uint8_t fileKind);
    // Receiver of an accepted offer; the target path has been checked by the caller.
    TPtoPFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName, const QString &targetPath,
                         int64_t fileSize, uint32_t senderId, const QString &fileKey, bool useResumeFiles,
                         const QString &resumeFolder);
    ~TPtoPFileTransmitter() override;

    void Stop() override;
    bool TakesStreamFrames() const override { return Accepted; }

    QString FileName; // sender: the source; receiver: the target
    QString FileKey;
    QByteArray FileKeyBytes;
    uint8_t FileKind = 0;
    // Sender: the preview picture that goes with the offer (pictures of kind 0 only).
    bool HasThumbnail = false;
    QString ThumbnailFile;
    bool Accepted = false;
    bool Refused = false;
    bool Canceled = false;
    bool Completed = false;

    Event OnAccepted, OnRefused, OnCanceled, OnCompleted;

    // Sender: the offer ('='); the constructor does not send it, so events can be set first.
    void SendRequest();
    // Receiver: opens the partial files; false (with the reason) when they cannot be opened.
    bool OpenFiles(QString *error);
    // Receiver, after the answer went out: opens the box and starts the stream.
    void Begin();
    // Either side: tells the other side the transfer is aborted and stops; no event.
    void SendCancelBySender();
    // Sender before the answer: withdraws the offer.
    void SendCancel();

    // The other side's frames (the part checked the name).
    void HandleAnswer(bool accept, uint32_t receiverId);
    void HandleAborted();

protected:
    void DoCompleted() override;

private:
    std::unique_ptr<zam::transfer::TReceiveTarget> m_partial;
    bool m_cancelSent = false;
};
