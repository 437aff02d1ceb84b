#pragma once

#include "client/net/BlockingTCPClient.h"

#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace zam::upload {

// Uploads an offline file to a file node over a connection of its own: one chunk with a JSON header at a time, each
// answered by the node with how many bytes it holds, so a new attempt goes on where the node's copy ends. Runs on the
// main thread; the file's digest and the connect run on a worker thread.
class TFileStreamTransmitter : public QObject
{
public:
    static constexpr uint8_t StateReady = 1;
    static constexpr uint8_t StateRetry = 11;
    // Replies longer than this are not file-node replies: the connection is dropped.
    static constexpr uint32_t MaxReplySize = 1 << 20;

    // Reads the file's size at once (0 when it cannot be read).
    TFileStreamTransmitter(const QString &host, int port, int blockSize, const QString &sender, const QString &fileName,
                           const QString &receiver, QObject *parent = nullptr);
    ~TFileStreamTransmitter() override;

    const QString FileName;
    const QString Receiver;
    const QString Sender;
    const QString Host;
    const int Port;
    const int BlockSize;
    QString MD5() const { return m_md5; }
    uint8_t Cmd = 1;
    // The chat window's mission sets StateRetry before calling Start again for a new attempt.
    uint8_t State = StateReady;
    qint64 Accept() const { return m_accept; }
    qint64 Position() const { return m_position; }
    qint64 StartPosition() const { return m_startPosition; }
    qint64 FileSize() const { return m_fileSize; }
    bool Running() const { return m_link != nullptr; }

    // The node holds the whole file.
    std::function<void(TFileStreamTransmitter *)> OnCompleted;
    // At most every 500 ms.
    std::function<void(TFileStreamTransmitter *, qint64 position, qint64 startPosition)> OnProgress;
    // The attempt ended without the whole file: the node's code (500-503), or -1 for a connect, file or reply error.
    // The text is what to show the user; empty for the node's 503, which ends an attempt silently.
    std::function<void(TFileStreamTransmitter *, int code, const QString &text)> OnFailed;

    // Begins (or, after State is set to StateRetry, resumes) the upload: digest, connect, then the chunk at offset 0;
    // the node's answer says where to go on.
    void Start();

    static QString failedText();
    static QString failedCaption();

private:
    void started(const QString &md5, const QString &error);
    void sendBlock(qint64 offset);
    void linkReceive(TBlockingTCPClientRecvThread *recv);
    void handleReply(const QByteArray &json);
    void stop(int code, const QString &text);
    void releaseLink();
    void doProgress(qint64 position);
    void joinWorker();

    QString m_md5;
    qint64 m_accept = 0;
    qint64 m_position = 0;
    qint64 m_startPosition = 0;
    qint64 m_fileSize = 0;
    QFile m_file;
    QJsonObject m_header;
    std::shared_ptr<TBlockingTCPClient> m_link;
    std::thread m_worker;
    uint64_t m_attempt = 0;
    uint32_t m_startTick = 0;
    uint32_t m_lastSendTick = 0;
    uint32_t m_lastProgressTick = 0;
};

} // namespace zam::upload
