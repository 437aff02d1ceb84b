/*
 * Checks MD5 and CRC32 over texts, files and streams, mostly by computing the same digest in two
 * ways and comparing. Known digests anchor the text forms, which then serve as the reference for
 * files, chunks and the asynchronous calls. The asynchronous callbacks arrive through the main
 * thread's event processing, so those tests must keep waiting there until the result has come.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>

#include "base/Digests.h"
#include "base/Gbk.h"
#include "base/MainThread.h"
#include "common/TestUtil.h"

using namespace zam;

namespace {
// The MD5 of no bytes at all, which an empty file gives too.
const char *const kEmptyMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// Gives the same bytes on each run. i * 131 alone would repeat every 256 bytes; i / 251 shifts the
// pattern so that a block read twice or out of order changes the digest.
QByteArray patternBytes(qsizetype n)
{
    // The bytes may start uninitialized because the loop writes each of them.
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return b;
}
} // namespace

TEST(Md5, Rfc1321Vectors)
{
    const struct
    {
        const char *text;
        const char *hex;
    } cases[] = {
        {"", kEmptyMd5},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToMD5Hex(QString::fromLatin1(c.text)), QLatin1String(c.hex));
        EXPECT_EQ(StringToMD5Hex(QByteArray(c.text)), QLatin1String(c.hex));
        // Fed in odd pieces through the context, the digest is the same.
        TMD5Context ctx;
        // A context must be initialized before the first update. For the empty text the loop does
        // not run, so MD5Final follows directly.
        MD5Init(ctx);
        const QByteArray b(c.text);
        // Pieces of 7 do not line up with MD5's 64-byte blocks. The 80-byte text goes in as eleven
        // pieces of 7 and one of 3.
        for (qsizetype i = 0; i < b.size(); i += 7)
            MD5Update(ctx, b.constData() + i, static_cast<size_t>(qMin<qsizetype>(7, b.size() - i)));
        TMD5Digest d;
        MD5Final(ctx, d);
        EXPECT_EQ(MD5DigestToHex(d), QLatin1String(c.hex));
    }
}

TEST(Md5, TextsAreDigestedAsGbkBytes)
{
    // Four characters of two bytes each make 8 bytes in GBK but 12 in UTF-8, so the two encodings
    // cannot give the same input.
    const QString name = QString::fromUtf8("宋体中文");
    const QByteArray gbk = gbkEncode(name);
    ASSERT_EQ(gbk.size(), 8);
    EXPECT_EQ(StringToMD5Hex(name), StringToMD5Hex(gbk));
    EXPECT_NE(StringToMD5Hex(name), StringToMD5Hex(name.toUtf8()));
    EXPECT_TRUE(MD5DigestsEqual(MD5OfString(name), MD5OfString(gbk)));
    EXPECT_FALSE(MD5DigestsEqual(MD5OfString(name), MD5OfString(QByteArray("x"))));
}

TEST(Md5, FilesMissingEmptyAndLarger)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/missing.bin";
    const QString empty = dir.path() + "/empty.bin";
    const QString big = dir.path() + "/big.bin";
    ASSERT_TRUE(zamtest::writeFile(empty, QByteArray()));
    // Several read blocks and a partial last one.
    const QByteArray content = patternBytes(3 * 256 * 1024 + 12345);
    ASSERT_TRUE(zamtest::writeFile(big, content));

    // MD5OfFile cannot tell a missing file from an empty one, as both give the digest of no bytes.
    // GetFileMD5Digest can, through its return value.
    EXPECT_EQ(MD5DigestToHex(MD5OfFile(missing)), QLatin1String(kEmptyMd5));
    EXPECT_EQ(MD5DigestToHex(MD5OfFile(empty)), QLatin1String(kEmptyMd5));
    EXPECT_EQ(MD5OfFile(big), MD5OfString(content));

    TMD5Digest d;
    // Filled with a non-zero value so that the zeros checked below must have been written by the
    // failing call.
    d.bytes.fill(0xAA);
    EXPECT_FALSE(GetFileMD5Digest(missing, d));
    EXPECT_EQ(d, TMD5Digest{}) << "a missing file gives zeros, not the digest of no bytes";
    EXPECT_TRUE(GetFileMD5Digest(empty, d));
    EXPECT_EQ(MD5DigestToHex(d), QLatin1String(kEmptyMd5));

    qint64 lastDone = 0, lastTotal = 0;
    // Returning true lets the run go on. The done count must grow with each call, starting above
    // 0, and end at the full 786432 + 12345 = 798777 bytes.
    EXPECT_TRUE(GetFileMD5Digest(big, d, [&](qint64 done, qint64 total) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        lastTotal = total;
        return true;
    }));
    EXPECT_EQ(d, MD5OfString(content));
    EXPECT_EQ(lastDone, content.size());
    EXPECT_EQ(lastTotal, content.size());

    // A cancelled run never hands out a partial digest.
    EXPECT_FALSE(GetFileMD5Digest(big, d, [](qint64, qint64) { return false; }));
    // d held the full digest from the run before, so zeros show that cancelling clears the output.
    EXPECT_EQ(d, TMD5Digest{});
}

TEST(Md5, AsynchronousFormsDeliverOnTheMainThread)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/f.bin";
    const QByteArray content = patternBytes(1000000);
    ASSERT_TRUE(zamtest::writeFile(file, content));

    QFuture<TMD5Digest> future = GetFileMD5DigestAsync(file);
    // The main thread is blocked here and processes no events, so the future must be able to
    // finish without it.
    future.waitForFinished();
    EXPECT_EQ(future.result(), MD5OfString(content));

    bool called = false;
    bool onMain = false;
    TMD5Digest got;
    QObject context;
    // The callback writes to locals of the test, so the test must not return before it has been
    // called.
    GetFileMD5DigestAsync(file, &context, [&](bool ok, const TMD5Digest &d) {
        called = ok;
        onMain = isMainThread();
        got = d;
    });
    ASSERT_TRUE(zamtest::waitFor([&] { return called; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(got, MD5OfString(content));

    // A receiver destroyed before the result arrives is never called.
    bool lateCall = false;
    auto *gone = new QObject;
    GetFileMD5DigestAsync(file, gone, [&](bool, const TMD5Digest &) { lateCall = true; });
    delete gone;
    bool marker = false;
    // A second request for the same file, made after the one whose receiver is gone; once it has
    // arrived, the first has had about the time it needed.
    GetFileMD5DigestAsync(file, &context, [&](bool, const TMD5Digest &) { marker = true; });
    ASSERT_TRUE(zamtest::waitFor([&] { return marker; }));
    // The condition is never true, so this just processes events for another 100 ms in case the
    // first request finishes later than the second.
    zamtest::waitFor([] { return false; }, 100);
    EXPECT_FALSE(lateCall);
}

TEST(Crc32, CheckValueRangesAndText)
{
    QByteArray data("123456789");
    QBuffer buf(&data);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    EXPECT_EQ(GetStreamCRC32Hex(buf), QLatin1String("CBF43926"));

    TCRC32Digest d;
    // A count of -1 covers everything from the start offset to the end. The offset is counted from
    // the beginning of the stream, whatever an earlier call has read.
    GetStreamCRC32Range(buf, d, -1, 0);
    // The bytes 26 39 F4 CB, read from last to first, give the CBF43926 of the text form.
    EXPECT_EQ(d, (TCRC32Digest{0x26, 0x39, 0xF4, 0xCB})) << "the digest holds the value little-endian";

    const struct
    {
        qint64 count, start;
        const char *covered;
    } ranges[] = {
        {-1, 3, "456789"}, {100, 6, "789"}, // a count beyond the end covers what is left
        {2, 0, "12"},      {5, 20, ""},     // a start beyond the end covers nothing
        {0, 0, ""},
    };
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.covered);
        GetStreamCRC32Range(buf, d, r.count, r.start);
        // The expected value comes from a separate stream that holds just the covered bytes, so
        // the range form is checked against the text form.
        QByteArray expect(r.covered);
        QBuffer eb(&expect);
        eb.open(QIODevice::ReadOnly);
        EXPECT_EQ(CRC32DigestToHex(d), GetStreamCRC32Hex(eb));
    }
    // The CRC32 of no bytes is zero, so an empty range cannot be told from a failure by its
    // digest.
    GetStreamCRC32Range(buf, d, 0, 0);
    EXPECT_EQ(CRC32DigestToHex(d), QLatin1String("00000000"));

    // The text form starts at the current position.
    buf.seek(8);
    // Nine bytes with the position at 8 leave just the "9" to be read.
    QByteArray nine("9");
    QBuffer nb(&nine);
    nb.open(QIODevice::ReadOnly);
    EXPECT_EQ(GetStreamCRC32Hex(buf), GetStreamCRC32Hex(nb));
}

TEST(Crc32, LargeFileInChunks)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/c.bin";
    const QByteArray content = patternBytes(600000);
    ASSERT_TRUE(zamtest::writeFile(path, content));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray copy = content;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(GetStreamCRC32Hex(f), GetStreamCRC32Hex(b));
    // Chunks as a file-node upload cuts them.
    TCRC32Digest d;
    // The second of three chunks: bytes 262144 to 524287 of 600000, with 75712 left after it. A
    // range in the middle shows that neither end of the file slips in.
    GetStreamCRC32Range(f, d, 262144, 262144);
    QByteArray middle = content.mid(262144, 262144);
    QBuffer mb(&middle);
    mb.open(QIODevice::ReadOnly);
    EXPECT_EQ(CRC32DigestToHex(d), GetStreamCRC32Hex(mb));
}
