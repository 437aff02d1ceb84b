/*
 * Computes MD5 of texts and files and CRC-32 of streams; file and stream data pass through in
 * blocks of at most 256 KiB. Every MD5 goes through MD5Init, MD5Update and MD5Final in that order.
 * The file functions share hashFile and differ in what they hand back on failure. The asynchronous
 * forms run GetFileMD5Digest on a pool thread and use its progress callback to stop early.
 */
#include "base/Digests.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QPromise>

#include <memory>

#include <zlib.h>

#include "base/Gbk.h"
#include "base/MainThread.h"

namespace zam {

namespace {
// Large reads keep the per-call overhead small; the file is never held in memory whole.
constexpr qint64 kReadBlock = 256 * 1024;

// Writes the high half of each byte first, so 0x3A gives "3a"; the digits table decides the letter
// case. The loop fills exactly the n * 2 characters that were left uninitialised.
QString toHex(const uint8_t *bytes, size_t n, const char *digits)
{
    QString out(static_cast<qsizetype>(n * 2), Qt::Uninitialized);
    QChar *p = out.data();
    for (size_t i = 0; i < n; ++i) {
        *p++ = QLatin1Char(digits[bytes[i] >> 4]);
        *p++ = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    return out;
}
} // namespace

// ---- MD5 -----------------------------------------------------------------------------------------------------------

void MD5Init(TMD5Context &context)
{
    md5_init(&context.ctx);
}

void MD5Update(TMD5Context &context, const void *buffer, size_t length)
{
    // An empty input may come with a null buffer, so nothing is passed on for it and the state
    // stays as it was.
    if (length > 0)
        md5_update(&context.ctx, length, static_cast<const uint8_t *>(buffer));
}

void MD5Final(TMD5Context &context, TMD5Digest &digest)
{
    md5_digest(&context.ctx, MD5_DIGEST_SIZE, digest.bytes.data());
    // Leave nothing of the hashed data behind (the digest call already re-initialised the state).
    volatile uint8_t *p = reinterpret_cast<volatile uint8_t *>(&context.ctx);
    // Writing through a volatile pointer keeps the compiler from dropping the wipe as unused. The
    // zeroed state is not a valid start, so MD5Init must run before the context is used again.
    for (size_t i = 0; i < sizeof(context.ctx); ++i)
        p[i] = 0;
}

TMD5Digest MD5OfString(const QByteArray &bytes)
{
    TMD5Context ctx;
    MD5Init(ctx);
    MD5Update(ctx, bytes.constData(), static_cast<size_t>(bytes.size()));
    TMD5Digest d;
    MD5Final(ctx, d);
    return d;
}

TMD5Digest MD5OfString(const QString &s)
{
    return MD5OfString(gbkEncode(s));
}

namespace {
// Streams the file through MD5. False when it cannot be opened or read, or when progress cancels.
bool hashFile(const QString &fileName, TMD5Digest &digest, const HashProgress &progress)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Taken once before reading, so done can pass this total if the file grows meanwhile.
    const qint64 size = file.size();
    TMD5Context ctx;
    MD5Init(ctx);
    QByteArray buffer(static_cast<qsizetype>(kReadBlock), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data(), kReadBlock);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        MD5Update(ctx, buffer.constData(), static_cast<size_t>(n));
        done += n;
        // Runs after the last block too, so a false there still cancels; an empty file never calls
        // it. A file of 600 KiB reports 256, 512 and 600 KiB. The early returns leave digest
        // untouched, since only MD5Final writes it.
        if (progress && !progress(done, size))
            return false;
    }
    MD5Final(ctx, digest);
    return true;
}
} // namespace

TMD5Digest MD5OfFile(const QString &fileName)
{
    TMD5Digest d;
    if (!hashFile(fileName, d, {}))
        return MD5OfString(QByteArray());
    return d;
}

QString MD5DigestToHex(const TMD5Digest &digest)
{
    return toHex(digest.bytes.data(), digest.bytes.size(), "0123456789abcdef");
}

bool MD5DigestsEqual(const TMD5Digest &a, const TMD5Digest &b)
{
    return a.bytes == b.bytes;
}

QString StringToMD5Hex(const QString &s)
{
    return MD5DigestToHex(MD5OfString(s));
}

QString StringToMD5Hex(const QByteArray &bytes)
{
    return MD5DigestToHex(MD5OfString(bytes));
}

bool GetFileMD5Digest(const QString &fileName, TMD5Digest &digest, const HashProgress &progress)
{
    // Cleared first, so a value from an earlier call cannot survive a failure.
    digest = TMD5Digest{};
    if (!QFile::exists(fileName))
        return false;
    TMD5Digest d;
    if (!hashFile(fileName, d, progress))
        return false; // a partial digest would be a wrong file identity
    digest = d;
    return true;
}

QFuture<TMD5Digest> GetFileMD5DigestAsync(const QString &fileName)
{
    // QPromise cannot be copied, so the task shares ownership of it, which also keeps it alive
    // until the hashing ends.
    auto promise = std::make_shared<QPromise<TMD5Digest>>();
    QFuture<TMD5Digest> future = promise->future();
    promise->start();
    runPooled([promise, fileName] {
        TMD5Digest d;
        // Cancelling the future makes the callback return false, which stops the reading after the
        // current block. The bool result is dropped: a failure reaches the future only as the zero
        // digest.
        GetFileMD5Digest(fileName, d, [&promise](qint64, qint64) { return !promise->isCanceled(); });
        promise->addResult(d);
        promise->finish();
    });
    return future;
}

void GetFileMD5DigestAsync(const QString &fileName, QObject *context,
                           std::function<void(bool ok, const TMD5Digest &digest)> done)
{
    QPointer<QObject> guard(context);
    // A null guard alone could mean that no context was given or that it has been destroyed; this
    // flag tells the two apart.
    const bool hasContext = context != nullptr;
    runPooled([fileName, guard, hasContext, done = std::move(done)] {
        TMD5Digest d;
        // Stop reading early once the receiver is gone.
        const bool ok = GetFileMD5Digest(fileName, d, [&](qint64, qint64) { return !hasContext || !guard.isNull(); });
        runOnMainThread(
            [guard, hasContext, done, ok, d] {
                // Checked again here because the context may have gone between the last block and
                // this call.
                if (hasContext && guard.isNull())
                    return;
                if (done)
                    done(ok, d);
            },
            QCoreApplication::instance());
    });
}

// ---- CRC-32 --------------------------------------------------------------------------------------------------------

void GetStreamCRC32Range(QIODevice &stream, TCRC32Digest &digest, qint64 count, qint64 start)
{
    // Stays 0 when the start cannot be reached, so the loop below reads nothing.
    qint64 remaining = 0;
    // Some devices refuse a position beyond their end; either way such a start covers nothing.
    if (start < 0 || (start <= stream.size() && stream.seek(start)))
        remaining = qMax<qint64>(0, stream.size() - stream.pos());
    // With 100 bytes in the stream, start 90 and count 20, remaining is 10 and so is left.
    qint64 left = count < 0 ? remaining : qMin(count, remaining);
    // This call form returns zlib's starting value, 0, which is also the result for an empty
    // range.
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray buffer(static_cast<qsizetype>(qMin(left, kReadBlock)), Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = stream.read(buffer.data(), qMin(left, kReadBlock));
        // Covers both the end of the data and a read error; the digest then stands for the bytes
        // read so far, and the caller is not told.
        if (n < 1)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), static_cast<uInt>(n));
        left -= n;
    }
    // uLong can be wider than 32 bits, so it is narrowed before being split, low byte first:
    // 0xCBF43926 is stored as 26 39 F4 CB.
    const auto v = static_cast<uint32_t>(crc);
    digest = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
              static_cast<uint8_t>(v >> 24)};
}

QString CRC32DigestToHex(const TCRC32Digest &digest)
{
    // Turns the stored order around, so 26 39 F4 CB prints as "CBF43926".
    const uint8_t msbFirst[4] = {digest[3], digest[2], digest[1], digest[0]};
    return toHex(msbFirst, 4, "0123456789ABCDEF");
}

QString GetStreamCRC32Hex(QIODevice &stream)
{
    TCRC32Digest d;
    // Reading moves the stream's position, so a second call without seeking back does not cover
    // the same bytes.
    GetStreamCRC32Range(stream, d);
    return CRC32DigestToHex(d);
}

} // namespace zam
