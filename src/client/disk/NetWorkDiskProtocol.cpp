/*
 * Builds the outgoing frames of the disk link and decodes the payloads that come back, keeping no
 * state between calls. A builder gathers its fields in a QByteArray and passes them to MakeFrame,
 * which puts the header in front. A parser pulls fields through a PayloadReader and checks ok()
 * before it hands out a result, so a short payload gives nullopt and not half-filled data. Listing
 * text takes a second step through ParseListing. The last functions turn server ids and names into
 * a download address and a local path.
 */
#include "client/disk/NetWorkDiskProtocol.h"

#include "base/Digests.h"
#include "base/Gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace zam::disk {

namespace {

void putU16(QByteArray &b, uint16_t v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}

void putU32(QByteArray &b, uint32_t v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}

bool parseTime(const QByteArray &line, TDateTime &out)
{
    // The server writes its own locale's decimal separator.
    QByteArray t = line.trimmed();
    t.replace(',', '.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

} // namespace

QByteArray MakeFrame(uint8_t cmd, const QByteArray &payload)
{
    // The length counts the header too, so a 5-byte payload gives 8, and the largest payload is
    // 65535 - 3 = 65532 bytes. The sum is checked at full width, before the cast to uint16_t below
    // could wrap it.
    const qsizetype total = FrameHeaderSize + payload.size();
    if (total > MaxFrameSize)
        return {};
    QByteArray frame;
    frame.reserve(total);
    frame.append(char(cmd));
    putU16(frame, uint16_t(total));
    frame.append(payload);
    return frame;
}

QByteArray LoginFrame(uint32_t internalVersion, const QString &userName, const QString &password)
{
    // The name is preceded by a one-byte length, so its GBK form may take at most 255 bytes.
    const QByteArray name = gbkCutBytes(gbkEncode(userName), 255);
    const QByteArray digest = StringToMD5Hex(password).toLatin1();
    QByteArray p;
    putU32(p, internalVersion);
    p.append(char(name.size()));
    p.append(name);
    p.append(char(digest.size()));
    p.append(digest);
    p.append('\0');
    return MakeFrame(cmdLogin, p);
}

QByteArray ListFrame(uint32_t directoryId)
{
    QByteArray p;
    putU32(p, directoryId);
    return MakeFrame(cmdList, p);
}

std::vector<QByteArray> DeleteFrames(const QString &list)
{
    // A long selection goes in several frames cut at line ends; the server answers each one.
    std::vector<QByteArray> frames;
    QByteArray batch;
    const int room = MaxFrameSize - FrameHeaderSize;
    for (const QString &key : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QByteArray k = gbkEncode(key);
        if (k.size() > room)
            continue;
        // The extra 1 is the newline between keys. With room for 65532 bytes, a batch of 65000
        // still takes a key of 531 bytes, while one of 532 closes the batch and starts the next
        // frame.
        if (!batch.isEmpty() && batch.size() + 1 + k.size() > room) {
            frames.push_back(MakeFrame(cmdDelete, batch));
            batch.clear();
        }
        if (!batch.isEmpty())
            batch.append('\n');
        batch.append(k);
    }
    if (!batch.isEmpty())
        frames.push_back(MakeFrame(cmdDelete, batch));
    return frames;
}

QByteArray NewDirectoryFrame(uint32_t parentId, const QString &name)
{
    QByteArray p;
    putU32(p, parentId);
    p.append(gbkEncode(name));
    return MakeFrame(cmdNewDirectory, p);
}

QByteArray RenameFrame(uint8_t kind, uint32_t id, const QString &newName)
{
    QByteArray p;
    p.append(char(kind));
    putU32(p, id);
    p.append(gbkEncode(newName));
    return MakeFrame(cmdRename, p);
}

QByteArray UploadOfferFrame(uint32_t directoryId, qint64 fileSize, uint32_t uploaderId, const QString &fileName)
{
    QByteArray p;
    putU32(p, directoryId);
    // The size goes out as two halves, low one first, which is the same as one little-endian
    // 64-bit number: 4294967301 is sent as 5, then 1.
    putU32(p, uint32_t(uint64_t(fileSize)));
    putU32(p, uint32_t(uint64_t(fileSize) >> 32));
    putU32(p, uploaderId);
    p.append(gbkEncode(fileName));
    return MakeFrame(cmdUploadOffer, p);
}

// A failure sticks: once one read does not fit, each later one returns zero or empty and leaves
// m_pos where it was. That lets a parser read all its fields in a row and test ok() afterwards. A
// negative count is refused as well, since it would move the position backwards.
bool PayloadReader::need(int n)
{
    if (!m_ok || n < 0 || remaining() < n)
        m_ok = false;
    return m_ok;
}

uint8_t PayloadReader::u8()
{
    if (!need(1))
        return 0;
    return uint8_t(m_bytes[m_pos++]);
}

uint16_t PayloadReader::u16()
{
    if (!need(2))
        return 0;
    const auto v = qFromLittleEndian<uint16_t>(m_bytes.constData() + m_pos);
    m_pos += 2;
    return v;
}

uint32_t PayloadReader::u32()
{
    if (!need(4))
        return 0;
    const auto v = qFromLittleEndian<uint32_t>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return v;
}

uint64_t PayloadReader::u64()
{
    if (!need(8))
        return 0;
    const auto v = qFromLittleEndian<uint64_t>(m_bytes.constData() + m_pos);
    m_pos += 8;
    return v;
}

double PayloadReader::f64()
{
    const uint64_t bits = u64();
    double d;
    // Copying the bits gives the double without an aliasing violation, and u64() has already dealt
    // with the byte order. After a failed read the bits are zero, which is 0.0.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray PayloadReader::bytes(int n)
{
    if (!need(n))
        return {};
    const QByteArray b = m_bytes.mid(m_pos, n);
    m_pos += n;
    return b;
}

QByteArray PayloadReader::rest()
{
    return bytes(remaining());
}

std::optional<LoginAnswer> ParseLoginAnswer(const QByteArray &payload)
{
    PayloadReader r(payload);
    LoginAnswer a;
    a.result = r.u8();
    if (!r.ok())
        return std::nullopt;
    // A non-zero result ends the parse here: nothing after the code is read, and the other fields
    // keep their defaults.
    if (a.result != 0)
        return a;
    a.totalSpace = QuotaBytes(r.u16());
    a.usedSpace = qint64(r.u64());
    // Taking zero remaining bytes is not a failure, so an answer that ends after the used space is
    // still accepted.
    a.downloadBaseUrl = gbkDecode(r.rest());
    if (!r.ok())
        return std::nullopt;
    return a;
}

std::optional<UploadAnswer> ParseUploadAnswer(const QByteArray &payload)
{
    PayloadReader r(payload);
    UploadAnswer a;
    a.uploaderId = r.u32();
    a.serverId = r.u32();
    a.fileId = r.u32();
    if (!r.ok())
        return std::nullopt;
    return a;
}

std::optional<ListingPage> ParseListingPage(const QByteArray &payload)
{
    PayloadReader r(payload);
    ListingPage p;
    const int n = r.u8();
    p.name = gbkDecode(r.bytes(n));
    p.id = r.u32();
    p.parentId = r.u32();
    p.time = r.f64();
    p.index = r.u16();
    p.count = r.u16();
    // Left as undecoded bytes, because ParseListing works on the joined pages and decodes each
    // name only after splitting the lines.
    p.text = r.rest();
    if (!r.ok())
        return std::nullopt;
    return p;
}

std::vector<ListingRecord> ParseListing(const QByteArray &text)
{
    std::vector<ListingRecord> records;
    // Splitting before decoding cannot cut a character, as the second byte of a GBK pair is never
    // a newline.
    const QList<QByteArray> lines = text.split('\n');
    qsizetype i = 0;
    while (i < lines.size()) {
        const QByteArray &marker = lines[i];
        ListingRecord rec;
        bool ok = false;
        if (marker == "0") {
            // A directory takes four lines: marker, id, name, time. With i = 0 and exactly four
            // lines, 4 > 4 is false and the record is read.
            if (i + 4 > lines.size())
                break;
            rec.isDirectory = true;
            rec.id = lines[i + 1].trimmed().toUInt(&ok);
            rec.name = gbkDecode(lines[i + 2]);
            ok = ok && parseTime(lines[i + 3], rec.createTime);
            // Directories carry a single time, which fills both fields.
            rec.modifyTime = rec.createTime;
            i += 4;
        } else if (marker == "1") {
            // A file takes six lines: marker, id, name, size, creation time, modification time.
            if (i + 6 > lines.size())
                break;
            rec.id = lines[i + 1].trimmed().toUInt(&ok);
            rec.name = gbkDecode(lines[i + 2]);
            bool sizeOk = false;
            rec.size = lines[i + 3].trimmed().toLongLong(&sizeOk);
            ok = ok && sizeOk && rec.size >= 0 && parseTime(lines[i + 4], rec.createTime) &&
                 parseTime(lines[i + 5], rec.modifyTime);
            i += 6;
        } else {
            // This is also the normal end: text closed by a newline splits into a last empty
            // element, which matches neither marker.
            break;
        }
        if (!ok)
            break;
        records.push_back(std::move(rec));
    }
    return records;
}

qint64 QuotaBytes(uint16_t mib)
{
    // Widened before multiplying, since 65535 MiB is 68718428160 bytes.
    return qint64(mib) * 1048576;
}

QString DownloadUrl(const QString &baseUrl, uint32_t fileId)
{
    // Ids 0 to 9999 give 10000, and 10000 itself gives 20000. The highest ids give 4294970000,
    // which is past 32 bits, hence quint64.
    const quint64 bucket = (quint64(fileId / 10000) + 1) * 10000;
    return baseUrl + QLatin1Char('/') + StringToMD5Hex(QString::number(bucket)) + QLatin1Char('/') +
           StringToMD5Hex(QString::number(fileId)) + QStringLiteral(".ZIP");
}

QString SafeLocalPath(const QString &folder, const QString &remoteName)
{
    if (remoteName.isEmpty() || remoteName == QLatin1String(".") || remoteName == QLatin1String("..") ||
        remoteName.contains(QLatin1Char('/')) || remoteName.contains(QLatin1Char('\\')) ||
        remoteName.contains(QChar(0)))
        return {};
    // Resolves links in the folder's own path, so the comparison below works on the real location.
    // The result is empty when the folder does not exist.
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return {};
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + remoteName);
    // The joined path must have base itself as its direct parent, whatever cleanPath made of the
    // name.
    if (QFileInfo(path).absolutePath() != base)
        return {};
    // A link already standing under that name may point anywhere: refuse it rather than write through it.
    if (QFileInfo(path).isSymLink())
        return {};
    return path;
}

} // namespace zam::disk
