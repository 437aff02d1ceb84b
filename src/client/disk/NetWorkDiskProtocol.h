#pragma once

#include "client/disk/NetWorkDiskTree.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Frames of the network-disk link: u8 command, u16 total length (header included), payload; little-endian, texts in
// GBK. Builders return an empty array when the frame would not fit its 16-bit length.
namespace zam::disk {

enum : uint8_t {
    cmdLogin = 1,
    cmdList = 2,
    cmdDelete = 3,
    cmdNewDirectory = 4,
    cmdRename = 5,
    cmdUploadOffer = 6,
    cmdUploadCancel = 7,
    cmdUsedSpace = 8,
    cmdNoSpace = 9,
    cmdDataBlock = 19,
    cmdBlockAck = 20,
    cmdHeartbeat = 255,
};

constexpr int FrameHeaderSize = 3;
constexpr int MaxFrameSize = 0xFFFF;

QByteArray MakeFrame(uint8_t cmd, const QByteArray &payload);
QByteArray LoginFrame(uint32_t internalVersion, const QString &userName, const QString &password);
QByteArray ListFrame(uint32_t directoryId);
// One frame per batch of keys that fits; a key that alone does not fit is dropped.
std::vector<QByteArray> DeleteFrames(const QString &list);
QByteArray NewDirectoryFrame(uint32_t parentId, const QString &name);
QByteArray RenameFrame(uint8_t kind, uint32_t id, const QString &newName);
// The upload offer: the folder, the size, the uploader's id and the name (without folder).
QByteArray UploadOfferFrame(uint32_t directoryId, qint64 fileSize, uint32_t uploaderId, const QString &fileName);

// Little-endian reader over a frame's payload that never reads past the end.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    bool ok() const { return m_ok; }
    int remaining() const { return int(m_bytes.size()) - m_pos; }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    double f64();
    QByteArray bytes(int n);
    QByteArray rest();

private:
    bool need(int n);
    QByteArray m_bytes;
    int m_pos = 0;
    bool m_ok = true;
};

struct LoginAnswer
{
    uint8_t result = 0;
    qint64 totalSpace = 0;
    qint64 usedSpace = 0;
    QString downloadBaseUrl;
};
std::optional<LoginAnswer> ParseLoginAnswer(const QByteArray &payload);

// The server's answer to an upload offer.
struct UploadAnswer
{
    uint32_t uploaderId = 0;
    uint32_t serverId = 0;
    uint32_t fileId = 0;
};
std::optional<UploadAnswer> ParseUploadAnswer(const QByteArray &payload);

struct ListingPage
{
    QString name;
    uint32_t id = 0;
    uint32_t parentId = 0;
    TDateTime time = 0;
    uint16_t index = 0;
    uint16_t count = 0;
    QByteArray text;
};
std::optional<ListingPage> ParseListingPage(const QByteArray &payload);

struct ListingRecord
{
    bool isDirectory = false;
    uint32_t id = 0;
    QString name;
    qint64 size = 0;
    TDateTime createTime = 0; // the directory's time for a directory
    TDateTime modifyTime = 0;
};
// The records of a whole listing (all pages joined); reading stops at the first line that starts no record, and at a
// record cut short or carrying a bad number.
std::vector<ListingRecord> ParseListing(const QByteArray &text);

// Quota in MiB to bytes, in 64 bits.
qint64 QuotaBytes(uint16_t mib);

// Base + "/" + md5(bucket) + "/" + md5(id) + ".ZIP"; the bucket is ((id div 10000) + 1) * 10000.
QString DownloadUrl(const QString &baseUrl, uint32_t fileId);

// The path of a remote name inside folder, or empty when the name is not a plain file name (empty, ".", "..", a
// separator, NUL) or would not stay inside the folder.
QString SafeLocalPath(const QString &folder, const QString &remoteName);

} // namespace zam::disk
