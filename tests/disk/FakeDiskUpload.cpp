/*
 * Plays the sending side of a file upload over the client's link and routes the server's replies
 * to the upload they belong to. Constructing an upload sends the offer; the upload answer supplies
 * the peer's id and starts the block at offset 0, and each acknowledgement then leads to the next
 * block or to completion. The factory finds the target in a shared list, which an upload joins in
 * its constructor and leaves in its destructor.
 */
#include "FakeDiskUpload.h"

#include "base/Gbk.h"
#include "base/TickClock.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/net/BlockingTCPClient.h"

#include <QFileInfo>
#include <QtEndian>

#include <stdexcept>

namespace zamtest {

using namespace zam::disk;

namespace {
// Incremented before use, so the first upload gets id 7001.
uint32_t g_nextId = 7000;

template <typename T> void put(QByteArray &b, T v)
{
    char x[sizeof(T)];
    qToLittleEndian(v, x);
    b.append(x, sizeof(T));
}
} // namespace

FakeDiskUpload::FakeDiskUpload(zam::TBlockingTCPClient &link, const QString &path, uint32_t dir, const QString &mission,
                               std::vector<FakeDiskUpload *> &registry)
    : m_link(link)
    , m_file(path)
    , m_mission(mission)
    , m_dir(dir)
    , m_lastActive(zam::GetTickCount())
    , m_registry(registry)
{
    // Throws before the registration below: no destructor runs for a half-built object, so an
    // earlier push_back would leave a dangling pointer in the registry.
    if (!m_file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open upload file");
    m_size = m_file.size();
    Id = ++g_nextId;
    m_registry.push_back(this);
    QByteArray p;
    put<uint32_t>(p, m_dir);
    put<quint64>(p, quint64(m_size));
    put<uint32_t>(p, Id);
    p.append(zam::gbkEncode(QFileInfo(path).fileName()));
    m_link.Send(MakeFrame(cmdUploadOffer, p));
}

FakeDiskUpload::~FakeDiskUpload()
{
    std::erase(m_registry, this);
}

QString FakeDiskUpload::FileName() const
{
    return QFileInfo(m_file.fileName()).fileName();
}

void FakeDiskUpload::Cancel()
{
    // Set before the callback, so a block requested from inside it is not sent. The callback must
    // leave this object alive, as Id and m_link are used after it.
    Cancelled = true;
    if (OnAborted)
        OnAborted(this);
    QByteArray p;
    put<uint32_t>(p, Id);
    m_link.Send(MakeFrame(cmdUploadCancel, p));
}

void FakeDiskUpload::answer(uint32_t peer, uint32_t fileId)
{
    PeerId = peer;
    m_fileId = fileId;
    m_lastActive = zam::GetTickCount();
    sendBlock(0);
}

void FakeDiskUpload::ack(quint64 next)
{
    m_lastActive = zam::GetTickCount();
    // An acknowledgement naming the file size ends the upload. With 10000 bytes the blocks start
    // at 0, 4096 and 8192, the last one holding 1808 bytes, and next = 10000 completes it. An
    // empty file still sends one block without data.
    if (qint64(next) == m_size) {
        if (OnCompleted)
            OnCompleted(this);
        return;
    }
    sendBlock(next);
    if (OnProgress)
        OnProgress(this, qint64(next));
}

void FakeDiskUpload::sendBlock(quint64 offset)
{
    if (Cancelled)
        return;
    m_file.seek(qint64(offset));
    const QByteArray data = m_file.read(std::min<qint64>(4096, m_size - qint64(offset)));
    QByteArray p;
    put<uint32_t>(p, Id);
    put<quint64>(p, offset);
    put<uint16_t>(p, uint16_t(data.size()));
    p.append(data);
    m_link.Send(MakeFrame(cmdDataBlock, p));
}

std::unique_ptr<INetWorkDiskUpload> FakeDiskUploadFactory::CreateUpload(zam::TBlockingTCPClient &link,
                                                                        const QString &fileName, uint32_t directoryId,
                                                                        const QString &missionId)
{
    return std::make_unique<FakeDiskUpload>(link, fileName, directoryId, missionId, live);
}

void FakeDiskUploadFactory::HandleUploadAnswer(const QByteArray &payload)
{
    PayloadReader r(payload);
    const uint32_t own = r.u32(), peer = r.u32(), fileId = r.u32();
    for (FakeDiskUpload *u : live) {
        if (r.ok() && u->Id == own) {
            u->answer(peer, fileId);
            return;
        }
    }
}

void FakeDiskUploadFactory::HandleBlockAck(const QByteArray &payload)
{
    PayloadReader r(payload);
    const uint32_t peer = r.u32();
    const quint64 next = r.u64();
    for (FakeDiskUpload *u : live) {
        if (r.ok() && u->PeerId == peer) {
            // Leaves the loop at once, since a callback run by ack may destroy the upload and so
            // change the list being walked.
            u->ack(next);
            return;
        }
    }
}

} // namespace zamtest
