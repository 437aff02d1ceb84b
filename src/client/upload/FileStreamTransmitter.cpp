/*
 * Uploads one file to a file node over a TCP link of its own, one block per reply. Start hashes
 * the file and connects on a worker thread, then started() sends the first block from the main
 * thread; after that the "accept" count in a reply picks the next offset until it equals the file
 * size. Failures meet in stop(), which leaves the object ready for another Start. m_attempt
 * numbers the starts, so late results of an earlier one are dropped.
 */
#include "client/upload/FileStreamTransmitter.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtEndian>

#include <zlib.h>

namespace zam::upload {

namespace {

void putU32(QByteArray &b, uint32_t v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

// Eight upper-case hex digits, padded with zeros: a CRC of 0x1A2B becomes "00001A2B", and empty
// data gives "00000000".
QString crcText(const QByteArray &data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    return QStringLiteral("%1").arg(qulonglong(crc), 8, 16, QLatin1Char('0')).toUpper();
}

constexpr uint32_t ProgressInterval = 500;
constexpr int DefaultBlockSize = 65536;

} // namespace

QString TFileStreamTransmitter::failedText()
{
    return QStringLiteral("发送失败，重新发送");
}

QString TFileStreamTransmitter::failedCaption()
{
    return QStringLiteral("提示");
}

// The size is taken once, here; block lengths, the header's fileLength and the completion test all
// use this value. The file itself is not opened before started().
TFileStreamTransmitter::TFileStreamTransmitter(const QString &host, int port, int blockSize, const QString &sender,
                                               const QString &fileName, const QString &receiver, QObject *parent)
    : QObject(parent)
    , FileName(fileName)
    , Receiver(receiver)
    , Sender(sender)
    , Host(host)
    , Port(port)
    , BlockSize(blockSize > 0 ? blockSize : DefaultBlockSize)
    , m_fileSize(QFileInfo(fileName).size())
    , m_file(fileName)
{
}

TFileStreamTransmitter::~TFileStreamTransmitter()
{
    // Raised first, so that the disconnect joinWorker may cause counts as an event of an old
    // attempt.
    ++m_attempt;
    joinWorker();
    m_file.close();
    releaseLink();
}

// Blocks the caller until the worker has returned. Start needs it even when the worker is long
// done: assigning to a std::thread that is still joinable terminates the program.
void TFileStreamTransmitter::joinWorker()
{
    if (!m_worker.joinable())
        return;
    if (m_link)
        m_link->Disconnect(); // breaks off a connect in progress
    m_worker.join();
}

void TFileStreamTransmitter::Start()
{
    const uint64_t attempt = ++m_attempt;
    joinWorker();
    m_file.close();
    if (State == StateRetry || !m_link) {
        State = StateReady;
        // OnProgress passes this on as the position the attempt began with, as far as the node had
        // accepted before.
        m_startPosition = m_position;
        releaseLink();
        m_link = std::make_shared<TBlockingTCPClient>();
        m_link->SetHost(Host);
        m_link->SetPort(Port);
        m_link->OnReceive = [this](TBlockingTCPClient *, TBlockingTCPClientRecvThread *recv, int) {
            linkReceive(recv);
        };
        // stop() is queued, not called, so the link is not released from inside its own disconnect
        // event.
        m_link->OnDisconnect = [this, attempt](TBlockingTCPClient *) {
            // The node went away in the middle: the mission may try again.
            if (attempt == m_attempt && m_link)
                QMetaObject::invokeMethod(
                    this, [this] { stop(-1, failedText()); }, Qt::QueuedConnection);
        };
    }
    // The digest of a large file takes a while: it runs on the worker, with the connect.
    m_worker = std::thread([this, attempt, link = m_link, fileName = FileName] {
        TMD5Digest digest;
        const bool ok = GetFileMD5Digest(fileName, digest);
        QString error;
        if (!ok) {
            error = QStringLiteral("无法读取文件：%1").arg(fileName);
        } else {
            // An exception leaving the thread function would terminate the program, so it travels
            // to started() as text.
            try {
                link->Connect(true);
            } catch (const Exception &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
        }
        const QString md5 = MD5DigestToHex(digest).toUpper();
        runOnMainThread(
            [this, attempt, md5, error] {
                // Compared on the main thread, after the hop: with the counter at 5, the result of
                // the worker started as 4 is ignored.
                if (attempt == m_attempt)
                    started(md5, error);
            },
            this);
    });
}

void TFileStreamTransmitter::started(const QString &md5, const QString &error)
{
    if (!error.isEmpty()) {
        stop(-1, error);
        return;
    }
    m_md5 = md5;
    QJsonObject user{{"sender", Sender}, {"receiver", Receiver}};
    QJsonObject client{{"name", QFileInfo(QCoreApplication::applicationFilePath()).fileName()}, {"version", ""}};
    // These fields stay the same for the whole attempt; sendBlock copies them and adds the CRC,
    // offset and command of its block.
    m_header = QJsonObject{{"user", user},
                           {"client", client},
                           {"md5", m_md5},
                           {"fileLength", m_fileSize},
                           {"fileName", QFileInfo(FileName).fileName()},
                           {"complete", 1}};
    if (!m_file.open(QIODevice::ReadOnly)) {
        stop(-1, m_file.errorString());
        return;
    }
    m_startTick = m_lastProgressTick = m_lastSendTick = GetTickCount();
    // A retry also begins at 0; the reply tells where to go on. An empty file sends one frame
    // without data, and an "accept" of 0 then completes it.
    sendBlock(0);
}

void TFileStreamTransmitter::sendBlock(qint64 offset)
{
    // The last block is shorter: for 150000 bytes in blocks of 65536, offset 131072 leaves 18928.
    const qint64 n = std::min<qint64>(BlockSize, m_fileSize - offset);
    QByteArray data;
    if (n > 0) {
        // A short read, as when the file has shrunk since the constructor, ends the attempt rather
        // than sending fewer bytes than planned.
        if (!m_file.seek(offset) || (data = m_file.read(n)).size() != n) {
            stop(-1, m_file.errorString());
            return;
        }
    }
    // The CRC text has a fixed width, so the header's length does not depend on the data.
    QJsonObject header = m_header;
    header.insert("crc", crcText(data));
    header.insert("offset", offset);
    header.insert("cmd", int(Cmd));
    // Encoded before its length is taken, since the frame counts bytes and a Chinese character has
    // another length in GBK than in UTF-8.
    const QByteArray headerText = gbkEncode(QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)));
    QByteArray frame;
    frame.reserve(12 + headerText.size() + data.size());
    // The total includes its own field and the two other lengths, 4 bytes each: a 300-byte header
    // with 65536 bytes of data gives 65848.
    putU32(frame, uint32_t(12 + headerText.size() + data.size()));
    putU32(frame, uint32_t(headerText.size()));
    frame.append(headerText);
    putU32(frame, uint32_t(data.size()));
    frame.append(data);
    m_link->Send(frame);
    m_lastSendTick = GetTickCount();
}

void TFileStreamTransmitter::linkReceive(TBlockingTCPClientRecvThread *recv)
{
    // Each reply is taken whole (length, then text) before it is read.
    while (m_link && recv->isAttached() && recv->Available() >= 4) {
        const uint32_t m = qFromLittleEndian<uint32_t>(recv->data());
        // A reply longer than any the node sends ends the upload instead of growing the buffer without bound.
        if (m > MaxReplySize) {
            qCWarning(lcTransfer) << "file node: reply of" << m << "bytes refused";
            recv->consume(recv->Available());
            stop(-1, failedText());
            return;
        }
        // An incomplete reply stays in the buffer for the next event: a 50-byte text needs 54
        // bytes. The size limit has to be tested before this sum, which for m = 0xFFFFFFFE would
        // wrap to 2.
        if (recv->Available() < int(4 + m))
            return;
        const QByteArray text(recv->data() + 4, int(m));
        recv->consume(int(4 + m));
        handleReply(text);
    }
}

// The order of the tests matters: failure codes first, then "success", then completion, and the
// range check last. A reply may complete or stop the upload and so release m_link, which is why
// linkReceive looks at it again before the next one.
void TFileStreamTransmitter::handleReply(const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(gbkDecode(json).toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCInfo(lcTransfer) << "file node: reply that is not JSON dropped";
        return;
    }
    const QJsonObject o = doc.object();
    const bool success = o.value("success").toBool();
    const int code = o.value("code").toInt();
    // Codes of a failed attempt end it whatever "success" says.
    if (code == 503) {
        stop(code, {});
        return;
    }
    if (code >= 500 && code <= 502) {
        stop(code, failedText());
        return;
    }
    if (!success)
        return;
    // A missing count reads as -1 and fails the range check below, unless code 304 has completed
    // the upload first.
    const qint64 accept = o.value("accept").toInteger(-1);
    m_accept = accept;
    if (code == 304 || accept == m_fileSize) {
        m_position = m_fileSize;
        m_file.close();
        releaseLink();
        if (OnCompleted)
            OnCompleted(this);
        return;
    }
    if (accept < 0 || accept > m_fileSize) {
        // A count outside the file cannot be continued from.
        qCWarning(lcTransfer) << "file node: accepted" << accept << "of" << m_fileSize;
        stop(-1, failedText());
        return;
    }
    // Stored before sending, because sendBlock can fail into stop() and the next Start reads it.
    // The count need not follow the last block: an "accept" of 131072 after the block at 0 moves
    // straight there.
    m_position = accept;
    sendBlock(accept);
    doProgress(accept);
}

void TFileStreamTransmitter::doProgress(qint64 position)
{
    const uint32_t now = GetTickCount();
    // Exactly 500 ticks after the last report is still too early, 501 passes. Completion does not
    // come through here, so its sign is OnCompleted.
    if (position <= 0 || tickDiff(m_lastProgressTick, now) <= ProgressInterval)
        return;
    m_lastProgressTick = now;
    if (OnProgress)
        OnProgress(this, position, m_startPosition);
}

void TFileStreamTransmitter::stop(int code, const QString &text)
{
    // No link means the attempt has already ended, so a disconnect that follows a refusal does not
    // raise OnFailed again.
    if (!m_link)
        return;
    m_file.close();
    releaseLink();
    // Set before OnFailed, so a handler that calls Start at once gets a new link.
    State = StateRetry;
    if (OnFailed)
        OnFailed(this, code, text);
}

void TFileStreamTransmitter::releaseLink()
{
    if (!m_link)
        return;
    // The link may be the one calling us: it goes after the current event.
    std::shared_ptr<TBlockingTCPClient> link = std::move(m_link);
    // Cleared before Disconnect, or our own closing would be reported as a lost node. m_link is
    // already empty by now, so a stop() reached from here returns at once.
    link->OnDisconnect = nullptr;
    link->Disconnect();
    link->OnReceive = nullptr;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [link] {}, Qt::QueuedConnection);
}

} // namespace zam::upload
