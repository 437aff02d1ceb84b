/*
 * Moves one file to or from the server a block at a time, each block waiting for its
 * acknowledgement. A sender opens its source when built, offers it, and StartSending sends the
 * first block; from then on HandleAck sends the next one or completes. A receiver opens its target
 * in Begin, and HandleBlock writes, acknowledges and completes when the offered size is reached.
 * DoCompleted and Fail set Finished, after which further frames are ignored. The file and
 * head-image types add their own offers, answers and checks.
 */
#include "client/transfer/ResponsionTransmitter.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/PartHost.h"
#include "client/transfer/ResponsionFrames.h"

#include <QFileInfo>

using namespace zam::transfer;

TResponsionStreamTransmitter::TResponsionStreamTransmitter(IZamtrelPartHost &host, uint32_t id, bool isReceiver)
    : ID(id)
    , IsReceiver(isReceiver)
    , LastActiveTick(zam::GetTickCount())
    , m_host(&host)
{
    // Counting starts at creation, so the first OnProgress comes more than 500 ticks later at the
    // earliest.
    m_progressTick = LastActiveTick;
}

TResponsionStreamTransmitter::TResponsionStreamTransmitter(uint32_t id, bool isReceiver)
    : ID(id)
    , IsReceiver(isReceiver)
    , LastActiveTick(zam::GetTickCount())
{
    m_progressTick = LastActiveTick;
}

bool TResponsionStreamTransmitter::OpenSource(const QString &path, QString *error)
{
    m_source.setFileName(path);
    if (!m_source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = m_source.errorString();
        return false;
    }
    // The size is fixed here and goes into the offer. If the file shrinks later, sendBlock fails
    // on a short read.
    FileSize = m_source.size();
    return true;
}

bool TResponsionStreamTransmitter::OpenTarget(const QString &target, int64_t size, uint32_t peerId, QString *error)
{
    FileSize = size;
    PeerID = peerId;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A null m_target
    // makes HandleBlock drop blocks, hence the reset when opening fails.
    m_target = std::make_unique<QSaveFile>(target);
    if (!m_target->open(QIODevice::WriteOnly)) {
        if (error)
            *error = m_target->errorString();
        m_target.reset();
        return false;
    }
    return true;
}

void TResponsionStreamTransmitter::SendServer(const QByteArray &frame)
{
    if (!m_host)
        return;
    // A failed send is logged and goes no further: HandleBlock has already written the block and
    // moved m_reached by then, and an exception would cut it off halfway.
    try {
        m_host->SendServerFrame(frame);
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "stream frame not sent:" << e.what();
    }
}

void TResponsionStreamTransmitter::StartSending(uint32_t peerId)
{
    // A negative m_sentOffset means no block has gone out yet, so a second answer cannot restart
    // the file or change the peer.
    if (IsReceiver || m_sentOffset >= 0 || Finished)
        return;
    PeerID = peerId;
    LastActiveTick = zam::GetTickCount();
    sendBlock(0);
}

void TResponsionStreamTransmitter::sendBlock(int64_t offset)
{
    // With a BlockLimit of 4096, a file of 10000 bytes goes out as 4096, 4096 and 1808. An empty
    // file gives n = 0 and still sends one empty block, whose acknowledgement completes it.
    const int n = int(std::min<int64_t>(BlockLimit, FileSize - offset));
    QByteArray data;
    if (n > 0) {
        if (!m_source.seek(offset) || (data = m_source.read(n)).size() != n) {
            Fail(m_source.errorString());
            return;
        }
    }
    // Recorded before the send, because HandleAck works out the expected offset from it.
    m_sentOffset = offset;
    if (!Cancelled)
        SendServer(BuildStreamBlock(ID, offset, data));
}

void TResponsionStreamTransmitter::HandleAck(int64_t offset)
{
    // Only the acknowledgement of the block in flight moves on: the offset it ends at, or the file's end.
    if (IsReceiver || Finished || Cancelled || m_sentOffset < 0)
        return;
    // For that 10000-byte file, a last block sent at 8192 expects min(12288, 10000) = 10000. A
    // repeated acknowledgement of 8192 does not match and sends nothing twice.
    const int64_t expected = std::min<int64_t>(m_sentOffset + BlockLimit, FileSize);
    if (offset != expected)
        return;
    LastActiveTick = zam::GetTickCount();
    if (offset >= FileSize) {
        m_source.close();
        DoCompleted();
        return;
    }
    sendBlock(offset);
    progress(offset);
}

void TResponsionStreamTransmitter::HandleBlock(int64_t offset, const QByteArray &data)
{
    if (!IsReceiver || Finished || Cancelled || !m_target)
        return;
    // The next block in order only, and never past the offered size: the other side cannot grow the file on our disk.
    if (offset != m_reached || data.size() > BlockLimit || offset + data.size() > FileSize ||
        (data.isEmpty() && FileSize != 0))
        return;
    if (m_target->write(data) != data.size()) {
        Fail(m_target->errorString());
        return;
    }
    // Moved on before the acknowledgement, which names the next byte wanted: 4096 after a first
    // block of that size.
    m_reached += data.size();
    LastActiveTick = zam::GetTickCount();
    SendServer(BuildStreamAck(ID, m_reached));
    progress(m_reached);
    if (m_reached == FileSize)
        DoCompleted();
}

void TResponsionStreamTransmitter::progress(int64_t position)
{
    const uint32_t now = zam::GetTickCount();
    // Limits OnProgress to one call per 500 ticks. A short transfer may never report, and the end
    // is told by OnCompleted.
    if (zam::tickDiff(m_progressTick, now) > 500) {
        m_progressTick = now;
        if (OnProgress)
            OnProgress(this, position);
    }
}

void TResponsionStreamTransmitter::DoCompleted()
{
    Finished = true;
    if (m_target) {
        const bool ok = m_target->commit();
        // The text is copied before the reset destroys the object that holds it.
        const QString error = m_target->errorString();
        m_target.reset();
        if (!ok) {
            Fail(error);
            return;
        }
        // Checked after the commit, because CheckReceived reads the file under its final name.
        // Fail then finds no m_target to discard.
        if (const QString bad = CheckReceived(); !bad.isEmpty()) {
            Fail(bad);
            return;
        }
    }
    if (OnCompleted)
        OnCompleted(this);
}

// Drops an uncommitted target, leaving any existing file as it was. OnFailed must not free the
// transmitter directly: when sendBlock fails, HandleAck still calls progress on it afterwards.
void TResponsionStreamTransmitter::Fail(const QString &message)
{
    Finished = true;
    if (m_target) {
        m_target->cancelWriting();
        m_target.reset();
    }
    m_source.close();
    qCWarning(lcTransfer) << "stream" << ID << "failed:" << message;
    if (OnFailed)
        OnFailed(this, message);
}

// Takes effect once, tells the server, and calls neither OnCompleted nor OnFailed. Later frames
// are ignored without renewing LastActiveTick, so PurgeIdle can collect the transmitter.
void TResponsionStreamTransmitter::Cancel()
{
    if (Cancelled)
        return;
    Cancelled = true;
    SendServer(BuildStreamEnd(ID));
    if (m_target) {
        m_target->cancelWriting();
        m_target.reset();
    }
}

// --- files ------------------------------------------------------------------------------------------------------

TFileTransmitter::TFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &path, uint8_t kind,
                                   const QString &serverPath)
    : TResponsionStreamTransmitter(host, id, false)
    , Kind(kind)
    , ServerPath(serverPath)
    , FileName(path)
{
    QString error;
    if (!OpenSource(path, &error))
        throw zam::Exception(error);
}

TFileTransmitter::TFileTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &localPath, int64_t size,
                                   uint32_t serverId, uint8_t kind, const QString &serverPath)
    : TResponsionStreamTransmitter(host, id, true)
    , Kind(kind)
    , ServerPath(serverPath)
    , FileName(localPath)
{
    // Only notes the values; the target is opened in Begin, which reports failure by its result
    // instead of throwing.
    FileSize = size;
    PeerID = serverId;
}

void TFileTransmitter::SendFileRequest()
{
    QString name = QFileInfo(FileName).fileName();
    // Only the bare name is offered, without its spaces: "my report.txt" goes out as
    // "myreport.txt".
    name.remove(QLatin1Char(' '));
    SendServer(BuildServerFileOffer({name, FileSize, ID, Kind, ServerPath}));
}

bool TFileTransmitter::Begin(QString *error)
{
    if (!OpenTarget(FileName, FileSize, PeerID, error))
        return false;
    // The target is open before the server is answered, so the first block has somewhere to go.
    // For another kind, or with a server path, no answer is sent and the transmitter just waits
    // for blocks.
    if (Kind == 0 && ServerPath.isEmpty())
        SendServer(BuildServerFileAnswer(PeerID, ID));
    return true;
}

// --- head images ------------------------------------------------------------------------------------------------

int THeadImageTransmitter::TypeOf(const QString &path)
{
    // Case does not matter and only the last suffix counts, so "a.b.jpeg" gives 0.
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("BMP"))
        return 2;
    if (ext == QLatin1String("GIF"))
        return 1;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return 0;
    return -1;
}

// The reverse of TypeOf, except that both JPG spellings come back as ".JPG". An unknown type gives
// an empty extension.
QString THeadImageTransmitter::ExtensionOf(uint8_t type)
{
    switch (type) {
    case 0:
        return QStringLiteral(".JPG");
    case 1:
        return QStringLiteral(".GIF");
    case 2:
        return QStringLiteral(".BMP");
    default:
        return QString();
    }
}

THeadImageTransmitter::THeadImageTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName,
                                             const QString &sourcePath)
    : TResponsionStreamTransmitter(host, id, false)
    , LoginName(loginName)
{
    const int type = TypeOf(sourcePath);
    // Tested while still an int: cast to uint8_t first, -1 would become 255 and pass as a type.
    if (type < 0)
        throw zam::Exception(QStringLiteral("头像仅支持 BMP/GIF/JPG 格式的文件"));
    ImageType = uint8_t(type);
    QString error;
    if (!OpenSource(sourcePath, &error))
        throw zam::Exception(error);
    if (FileSize > SizeLimit)
        throw zam::Exception(QStringLiteral("图片大小不允许超过50K"));
    ImageKey = zam::MD5DigestToHex(zam::MD5OfFile(sourcePath)).toLower();
}

THeadImageTransmitter::THeadImageTransmitter(IZamtrelPartHost &host, uint32_t id, const QString &loginName,
                                             const QString &cacheFile, int64_t size, uint32_t serverId,
                                             uint8_t imageType, const QString &imageKey)
    : TResponsionStreamTransmitter(host, id, true)
    , LoginName(loginName)
    , ImageType(imageType)
    , ImageKey(imageKey)
    , CacheFile(cacheFile)
{
    FileSize = size;
    PeerID = serverId;
}

void THeadImageTransmitter::SendHeadImageOffer()
{
    // The 32 hex digits of the MD5 key go back to the 16 raw bytes the frame carries.
    SendServer(BuildHeadImageOffer({QByteArray::fromHex(ImageKey.toLatin1()), ImageType, FileSize, ID, LoginName}));
}

bool THeadImageTransmitter::Begin(QString *error)
{
    if (!OpenTarget(CacheFile, FileSize, PeerID, error))
        return false;
    SendServer(BuildHeadImageAnswer(PeerID, true, ID));
    return true;
}

QString THeadImageTransmitter::CheckReceived()
{
    // The image is named by its digest: bytes that do not match it are not kept under that name.
    if (zam::MD5DigestToHex(zam::MD5OfFile(CacheFile)).compare(ImageKey, Qt::CaseInsensitive) != 0) {
        // The commit has already put the file under its final name, so it has to be deleted here.
        QFile::remove(CacheFile);
        return QStringLiteral("头像数据与其摘要不符");
    }
    return QString();
}
