#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include <nettle/md5.h>

#include "base/HexCipher.h"

class QIODevice;
class QObject;

// MD5 and CRC-32 digests of texts, files and streams. Texts are digested as their GBK bytes, which is what peers and
// stored files compare against.
namespace zam {

// ---- MD5 -----------------------------------------------------------------------------------------------------------

struct TMD5Digest
{
    std::array<uint8_t, 16> bytes{};
    bool operator==(const TMD5Digest &) const = default;
};

// The running state of one digest; the algorithm's state lives in nettle's context.
struct TMD5Context
{
    md5_ctx ctx;
};

void MD5Init(TMD5Context &context);
void MD5Update(TMD5Context &context, const void *buffer, size_t length);
// Writes the digest and wipes the context.
void MD5Final(TMD5Context &context, TMD5Digest &digest);

// Digest of the text's GBK bytes (no terminator).
TMD5Digest MD5OfString(const QString &s);
TMD5Digest MD5OfString(const QByteArray &bytes);
inline TMD5Digest MD5OfString(const char *utf8)
{
    return MD5OfString(QString::fromUtf8(utf8));
}

// Digest of the file's content, read as a stream (any size). A file that cannot be opened or read gives the digest
// of no bytes.
TMD5Digest MD5OfFile(const QString &fileName);

// 32 lowercase hexadecimal digits.
QString MD5DigestToHex(const TMD5Digest &digest);
bool MD5DigestsEqual(const TMD5Digest &a, const TMD5Digest &b);

// Lowercase MD5 text of the text's GBK bytes, or of raw bytes.
QString StringToMD5Hex(const QString &s);
QString StringToMD5Hex(const QByteArray &bytes);
inline QString StringToMD5Hex(const char *utf8)
{
    return StringToMD5Hex(QString::fromUtf8(utf8));
}

// Called after each block with the bytes hashed so far and the file's size; returning false cancels.
using HashProgress = std::function<bool(qint64 done, qint64 total)>;

// Digest of a file's content for transfers. Blocking: run it off the main thread (or use the asynchronous form
// below). A missing file leaves 16 zero bytes (not the digest of an empty file); so does a read error or a
// cancellation, and then the result is false.
bool GetFileMD5Digest(const QString &fileName, TMD5Digest &digest, const HashProgress &progress = {});

// Hashes on the global thread pool. The future carries the digest (zeros as above).
QFuture<TMD5Digest> GetFileMD5DigestAsync(const QString &fileName);

// Hashes on the global thread pool and calls done(ok, digest) on the main thread, unless context was destroyed first.
void GetFileMD5DigestAsync(const QString &fileName, QObject *context,
                           std::function<void(bool ok, const TMD5Digest &digest)> done);

// ---- CRC-32 (ISO 3309 / IEEE 802.3, as zlib computes it)
// -------------------------------------------------------------

// The CRC value, little-endian.
using TCRC32Digest = std::array<uint8_t, 4>;

// CRC-32 of count bytes (all that is left when count < 0) from start (the current position when start < 0). A count
// beyond the end covers what is left; a start beyond the end covers nothing. A read failure ends the range early.
void GetStreamCRC32Range(QIODevice &stream, TCRC32Digest &digest, qint64 count = -1, qint64 start = -1);

// 8 uppercase hexadecimal digits, most significant byte first.
QString CRC32DigestToHex(const TCRC32Digest &digest);

// CRC-32 text of the bytes from the stream's current position to its end.
QString GetStreamCRC32Hex(QIODevice &stream);

} // namespace zam
