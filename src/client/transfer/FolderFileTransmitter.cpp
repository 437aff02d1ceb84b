/*
 * Carries the files of one pair of users one after another through the same stream object.
 * PrepareSend or InitReceive starts a file, DoCompleted reports its end, and CommitTarget or
 * CloseFile lets go of it; m_fileOpen decides whether frames are taken in between.
 */
#include "client/transfer/FolderFileTransmitter.h"

#include "client/transfer/ReceiveTarget.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferLink.h"

using namespace zam::transfer;

TZamtrelFolderFileTransmitter::TZamtrelFolderFileTransmitter(IZamtrelPartHost &host, uint32_t id,
                                                             const QString &loginName, bool isReceiver)
    : TFastStreamTransmitter(host, loginName, isReceiver, id)
{
    // The pair's box serves every file of the pair and goes with the pair, on either side (OwnsPtoPBox stays set).
}

TZamtrelFolderFileTransmitter::~TZamtrelFolderFileTransmitter()
{
    Stop();
    if (m_file)
        m_file->Close();
}

bool TZamtrelFolderFileTransmitter::PrepareSend(const QString &path, QString *error)
{
    ResetStream();
    if (!OpenSource(path, error))
        return false;
    m_fileOpen = true;
    return true;
}

bool TZamtrelFolderFileTransmitter::InitReceive(const QString &target, int64_t size, QString *error)
{
    ResetStream();
    FileSize = size;
    m_file = TReceiveTarget::Beside(target);
    if (!m_file->Open(size)) {
        if (error)
            *error = m_file->Error();
        m_file.reset();
        return false;
    }
    // Set before StartReceiveOn, which can complete the file at once; set afterwards, it would
    // undo the false from DoCompleted and leave a finished file open for frames.
    m_fileOpen = true;
    StartReceiveOn(m_file.get());
    return true;
}

// m_file is released whatever the result, so its error is read first, and a second call returns
// false with error untouched.
bool TZamtrelFolderFileTransmitter::CommitTarget(QString *error)
{
    if (!m_file)
        return false;
    const bool ok = m_file->Commit();
    if (!ok && error)
        *error = m_file->Error();
    m_file.reset();
    return ok;
}

void TZamtrelFolderFileTransmitter::SendStreamDone()
{
    SendServer(BuildIdFrame(zam::cmd::transfer::StreamDone, LoginName, OppositeID));
}

void TZamtrelFolderFileTransmitter::CloseFile()
{
    m_fileOpen = false;
    StopStream();
    m_source.close();
    if (m_file) {
        m_file->Close(); // partial files stay for a later send of the same folder
        m_file.reset();
    }
}

bool TZamtrelFolderFileTransmitter::SendOnBox(const QByteArray &frame)
{
    return TTransferLink::Capture(m_host, BoxID)->Send(frame);
}

void TZamtrelFolderFileTransmitter::DoCompleted()
{
    TFastStreamTransmitter::DoCompleted();
    // Cleared before the callback, which may start the next file and set it again. m_file stays,
    // so that the owner can still commit it.
    m_fileOpen = false;
    if (OnStreamCompleted)
        OnStreamCompleted(this);
}
