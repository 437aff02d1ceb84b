/*
 * Carries one file from offer to finished target on top of the block stream in
 * TFastStreamTransmitter, with the same class serving both sides. A sender is constructed, then
 * SendRequest() goes out and HandleAnswer() settles the offer; a receiver starts out accepted and
 * needs OpenFiles() before Begin(). Both sides finish in DoCompleted(), where the receiver first
 * moves its partial file into place. Accepted, Refused, Canceled and Completed decide which frames
 * may still go out, and m_cancelSent holds the transfer to one cancel frame.
 */
#include "client/transfer/PtoPFileTransmitter.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "client/core/PartHost.h"
#include "client/transfer/FileKey.h"
#include "client/transfer/FilePreview.h"
#include "client/transfer/ReceiveTarget.h"
#include "client/transfer/TransferCodes.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace zam::transfer;
namespace tc = zam::cmd::transfer;

TPtoPFileTransmitter::TPtoPFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName,
                                           const QString &fileName, uint8_t fileKind)
    : TFastStreamTransmitter(host, loginName, false, id)
    , FileName(fileName)
    , FileKind(fileKind)
{
    QString error;
    // A throw here means the destructor never runs, so Stop() sends no withdrawal for an offer
    // nobody has seen.
    if (!OpenSource(fileName, &error))
        throw zam::Exception(error);
    // The key has to exist before the preview, since MakePreview() takes its text form.
    FileKeyBytes = FileKeyDigest(fileName);
    FileKey = FileKeyText(FileKeyBytes);
    if (FileKind == 0) {
        ThumbnailFile = MakePreview(host, fileName, FileKey);
        HasThumbnail = !ThumbnailFile.isEmpty();
    }
}

TPtoPFileTransmitter::TPtoPFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName,
                                           const QString &targetPath, int64_t fileSize, uint32_t senderId,
                                           const QString &fileKey, bool useResumeFiles, const QString &resumeFolder)
    : TFastStreamTransmitter(host, loginName, true, id)
    , FileName(targetPath)
    , FileKey(fileKey)
    , Accepted(true)
{
    FileSize = fileSize;
    OppositeID = senderId;
    // Only a key of 32 hex digits names partial files; anything else would be a path of the peer's choosing.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    // Upper-case digits fail the match too. A failed match does not refuse the file: the empty
    // folder makes TReceiveTarget write to the target path plus ".DATA", and resuming is off.
    const bool keyOk = hex32.match(fileKey).hasMatch();
    m_partial =
        std::make_unique<TReceiveTarget>(targetPath, useResumeFiles && keyOk ? resumeFolder : QString(), fileKey);
}

TPtoPFileTransmitter::~TPtoPFileTransmitter()
{
    Stop();
}

void TPtoPFileTransmitter::Stop()
{
    // A transfer freed while it runs tells the other side once (nothing is sent after logout).
    if (m_host.Online() && !Canceled && !Completed && !Ended()) {
        // A receiver has Accepted set from construction, so it always takes the second branch. A
        // refused sender takes neither, as the other side has already closed the matter.
        if (!IsReceiver && !Accepted && !Refused)
            SendCancel();
        else if (Accepted)
            SendCancelBySender();
    }
    // The stream works on the raw pointer Begin() gave it, so it stops before the partial files
    // close.
    TFastStreamTransmitter::Stop();
    if (m_partial)
        m_partial->Close();
}

void TPtoPFileTransmitter::SendRequest()
{
    TOfferFrame offer;
    offer.name = LoginName;
    offer.kind = FileKind;
    offer.transfer = ID;
    offer.size = FileSize;
    offer.key = FileKeyBytes;
    offer.fileName = QFileInfo(FileName).fileName();
    if (HasThumbnail && FileKind == 0) {
        QFile preview(ThumbnailFile);
        if (preview.open(QIODevice::ReadOnly)) {
            offer.preview = preview.readAll();
            offer.hasPreview = !offer.preview.isEmpty();
        }
        // Cleared when the preview could not be read or was empty, so the flag tells what the
        // offer really carried.
        HasThumbnail = offer.hasPreview;
    }
    SendServer(BuildFileOffer(offer));
}

bool TPtoPFileTransmitter::OpenFiles(QString *error)
{
    if (!m_partial->Open(FileSize)) {
        if (error)
            *error = m_partial->Error();
        return false;
    }
    return true;
}

void TPtoPFileTransmitter::Begin()
{
    AcceptAndStart(m_partial.get());
}

void TPtoPFileTransmitter::SendCancel()
{
    if (m_cancelSent)
        return;
    m_cancelSent = true;
    // Before an answer OppositeID is not known, so the withdrawal names the sender's own ID from
    // the offer; an abort names the other side's. With ID 7 here and 12 there, a withdrawal
    // carries 7 and an abort 12.
    SendServer(BuildIdFrame(tc::OfferWithdrawn, LoginName, ID));
}

void TPtoPFileTransmitter::SendCancelBySender()
{
    Canceled = true;
    if (!m_cancelSent) {
        m_cancelSent = true;
        SendServer(BuildIdFrame(tc::FileAborted, LoginName, OppositeID));
    }
    StopStream();
    m_source.close();
    // Closing does not delete: the partial files stay on disk, where a later transfer with the
    // same key can find them if resuming is on.
    if (m_partial)
        m_partial->Close();
}

void TPtoPFileTransmitter::HandleAnswer(bool accept, uint32_t receiverId)
{
    if (IsReceiver || Accepted || Refused)
        return;
    Accepted = accept;
    Refused = !accept;
    if (accept) {
        // Set before OnAccepted, because a handler that aborts at once needs it for the frame.
        OppositeID = receiverId;
        if (OnAccepted)
            OnAccepted(this);
    } else {
        m_source.close();
        if (OnRefused)
            OnRefused(this);
    }
}

void TPtoPFileTransmitter::HandleAborted()
{
    if (Canceled || Completed)
        return;
    Canceled = true;
    m_cancelSent = true; // the other side knows
    StopStream();
    m_source.close();
    if (m_partial)
        m_partial->Close();
    if (OnCanceled)
        OnCanceled(this);
}

void TPtoPFileTransmitter::DoCompleted()
{
    TFastStreamTransmitter::DoCompleted();
    if (Completed)
        return;
    if (IsReceiver) {
        if (!m_partial->Commit()) {
            // All bytes are here but the file is not in place: a failure, and the sender hears it is not done.
            qCWarning(lcTransfer) << "received file not put in place:" << m_partial->Error();
            SendCancelBySender();
            // SendCancelBySender() set this, but the local result is a failure, not a cancel.
            // m_cancelSent stays true, so a later Stop() cannot send a second abort.
            Canceled = false;
            const QString message = QStringLiteral("无法保存文件“%1”：%2").arg(FileName, m_partial->Error());
            if (OnFailed)
                OnFailed(this, message);
            return;
        }
        // Sent only after Commit() succeeded, so the sender never hears "done" for a file that is
        // not under its final name.
        SendServer(BuildIdFrame(tc::StreamDone, LoginName, OppositeID));
    }
    Completed = true;
    if (OnCompleted)
        OnCompleted(this);
}
