#pragma once

#include "client/transfer/FastStreamTransmitter.h"

#include <memory>

namespace zam::transfer {
class TReceiveTarget;
}

// The stream of one pair of users in a folder transfer: one block stream after another over the same box, one file
// at a time. The folder transmitter drives it (which file, what its end means); this class carries the bytes, keeps
// the receiver's partial files beside each target, and tells its owner when a file's stream is done.
class TZamtrelFolderFileTransmitter : public TFastStreamTransmitter
{
public:
    TZamtrelFolderFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName, bool isReceiver);
    ~TZamtrelFolderFileTransmitter() override;

    // 'C', 'D' and blocks are taken only while a file is under way.
    bool TakesStreamFrames() const override { return m_fileOpen; }

    // Sender: the next file; false with the file system's reason when it cannot be read.
    bool PrepareSend(const QString &path, QString *error);
    // Receiver: the next file into target, resuming from partial files beside it; sends 'C' (or completes at once
    // when the partial files already hold everything). False with the reason when they cannot be opened.
    bool InitReceive(const QString &target, int64_t size, QString *error);
    // Receiver, after the last block: puts the file in place; false with the reason when that fails (the ".DATA"
    // file stays).
    bool CommitTarget(QString *error);
    // Receiver: tells the sender every block arrived ('D').
    void SendStreamDone();
    // The file is over (done, failed or skipped): no stream frame reaches it until the next one.
    void CloseFile();

    // Receiver: opens the pair's box and waits up to 3 s for its direct link, then calls ready.
    void OpenPairLink(std::function<void()> ready) { OpenLinkThen(100, 30, std::move(ready)); }
    // The link the pair's item frames leave by: the box's direct connection, else the relay.
    bool SendOnBox(const QByteArray &frame);

    // Fired (main thread) when the current file's stream ended well: every block acknowledged (sender, after 'D')
    // or arrived (receiver).
    std::function<void(TZamtrelFolderFileTransmitter *Sender)> OnStreamCompleted;

protected:
    void DoCompleted() override;

private:
    std::unique_ptr<zam::transfer::TReceiveTarget> m_file;
    bool m_fileOpen = false;
};
