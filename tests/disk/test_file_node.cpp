/*
 * Uploads temporary files through TFileStreamTransmitter to a scripted node and checks both sides
 * of the exchange. The fixture's callbacks turn the end of an attempt into completed, failedCode
 * and failedText; a test starts the transmitter, waits on those fields, then asks the node what it
 * holds and which headers it saw. A cut link or a chosen reply code is set on the node before
 * Start. The fields stay set once an attempt ends, so a test that starts another must clear them
 * first.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <zlib.h>

#include "PyFake.h"
#include "client/upload/FileStreamTransmitter.h"
#include "common/TestUtil.h"

using zam::upload::TFileStreamTransmitter;
using zamtest::waitFor;

namespace {

// The low byte of i * 31 alone would repeat after 256 bytes; mixing in i >> 8 stretches this to
// 65536. Byte 0 is 0 while byte 256 is 1, so neighbouring runs differ and swapped data shows in
// the MD5.
QByteArray content(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 31) ^ (i >> 8));
    return b;
}

QString md5Upper(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex()).toUpper();
}

} // namespace

class FileNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node = std::make_unique<zamtest::PyFake>("file_node.py");
        ASSERT_TRUE(node->ok());
    }

    // The callbacks capture the fixture, so the transmitter must not outlive it. Each call
    // overwrites the same path, so an earlier transmitter should have ended by then.
    std::unique_ptr<TFileStreamTransmitter> make(const QByteArray &bytes, int block = 65536)
    {
        path = dir.filePath("离线 file.bin");
        EXPECT_TRUE(zamtest::writeFile(path, bytes));
        auto t = std::make_unique<TFileStreamTransmitter>("127.0.0.1", node->port(), block, "alice", path, "bob");
        t->OnCompleted = [this](TFileStreamTransmitter *) { completed = true; };
        t->OnFailed = [this](TFileStreamTransmitter *, int code, const QString &text) {
            failedCode = code;
            failedText = text;
        };
        return t;
    }

    // Looks the upload up by the MD5 of the whole content, even when the node has received just a
    // part of it.
    QJsonObject held(const QByteArray &bytes) { return node->command({{"op", "held"}, {"md5", md5Upper(bytes)}}); }

    std::unique_ptr<zamtest::PyFake> node;
    QTemporaryDir dir;
    QString path;
    bool completed = false;
    int failedCode = 0;
    QString failedText;
};

TEST_F(FileNodeTest, WholeUploadWithHeadersTheNodeChecks)
{
    const QByteArray bytes = content(1000 * 1000 + 7);
    auto t = make(bytes, 100000);
    t->Start();
    ASSERT_TRUE(waitFor([&] { return completed || failedCode; }, 30000));
    ASSERT_TRUE(completed) << failedCode;
    EXPECT_FALSE(t->Running());
    const QJsonObject h = held(bytes);
    EXPECT_EQ(h.value("held").toInt(), bytes.size());
    EXPECT_EQ(h.value("md5").toString().toUpper(), md5Upper(bytes));
    EXPECT_EQ(t->MD5(), md5Upper(bytes));

    const QJsonArray headers = node->command({{"op", "headers"}}).value("headers").toArray();
    // 1000007 bytes in blocks of 100000 make ten full blocks and one of 7 bytes, so eleven
    // headers, the last at offset 1000000.
    ASSERT_EQ(headers.size(), 11);
    const QJsonObject first = headers[0].toObject();
    EXPECT_EQ(first.value("fileName").toString(), "离线 file.bin");
    EXPECT_EQ(first.value("fileLength").toInteger(), bytes.size());
    EXPECT_EQ(first.value("complete").toInt(), 1);
    EXPECT_EQ(first.value("cmd").toInt(), 1);
    EXPECT_EQ(first.value("offset").toInteger(), 0);
    EXPECT_EQ(first.value("user").toObject().value("sender").toString(), "alice");
    EXPECT_EQ(first.value("user").toObject().value("receiver").toString(), "bob");
    EXPECT_EQ(first.value("client").toObject().value("version").toString(), "");
    // The checksum covers the first block alone, not the file, and is written as eight upper-case
    // hex digits with leading zeros.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), 100000);
    EXPECT_EQ(first.value("crc").toString(), QStringLiteral("%1").arg(crc, 8, 16, QChar('0')).toUpper());
    EXPECT_EQ(headers[10].toObject().value("offset").toInteger(), 1000000);
}

TEST_F(FileNodeTest, EmptyFileCompletesOnTheFirstReply)
{
    auto t = make({});
    t->Start();
    ASSERT_TRUE(waitFor([&] { return completed || failedCode; }, 10000));
    EXPECT_TRUE(completed);
    const QJsonArray headers = node->command({{"op", "headers"}}).value("headers").toArray();
    // A file without bytes still sends one header, and the CRC of no data is 0.
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0].toObject().value("crc").toString(), "00000000");
}

TEST_F(FileNodeTest, CutThenResumeFromTheNodesOffset)
{
    const QByteArray bytes = content(600 * 1000);
    auto t = make(bytes, 50000);
    node->command({{"op", "cut_at"}, {"bytes", 250000}});
    t->Start();
    ASSERT_TRUE(waitFor([&] { return failedCode != 0; }, 30000));
    EXPECT_EQ(failedCode, -1);
    EXPECT_FALSE(completed);
    // The fifth block arrived in full but its reply did not, so the node is one block of 50000
    // ahead of the sender.
    EXPECT_EQ(held(bytes).value("held").toInt(), 250000);
    EXPECT_EQ(t->Position(), 200000); // the last count the node confirmed

    // The next wait ends on a non-zero code, so the old -1 would end it at once.
    failedCode = 0;
    t->Cmd = 1;
    t->State = TFileStreamTransmitter::StateRetry;
    qint64 startSeen = -1;
    t->OnProgress = [&](TFileStreamTransmitter *, qint64, qint64 start) { startSeen = start; };
    t->Start();
    ASSERT_TRUE(waitFor([&] { return completed || failedCode; }, 30000));
    ASSERT_TRUE(completed);
    EXPECT_EQ(t->StartPosition(), 200000);
    const QJsonObject h = held(bytes);
    EXPECT_EQ(h.value("held").toInt(), bytes.size());
    EXPECT_EQ(h.value("md5").toString().toUpper(), md5Upper(bytes));
    // The second attempt opened with offset 0 and went on at the node's count.
    const QJsonArray headers = node->command({{"op", "headers"}}).value("headers").toArray();
    int zeroOffsets = 0;
    bool resumedAt250k = false;
    for (const auto &v : headers) {
        // A true comparison adds 1; each attempt opens with one header at offset 0, which makes
        // two.
        zeroOffsets += v.toObject().value("offset").toInteger() == 0;
        resumedAt250k |= v.toObject().value("offset").toInteger() == 250000;
    }
    EXPECT_EQ(zeroOffsets, 2);
    EXPECT_TRUE(resumedAt250k);
}

TEST_F(FileNodeTest, EachReplyCode)
{
    const struct
    {
        int code;
        bool success;
        bool completes;
        QString text;
    } cases[] = {
        {304, true, true, {}},
        {500, false, false, TFileStreamTransmitter::failedText()},
        {501, false, false, TFileStreamTransmitter::failedText()},
        {502, true, false, TFileStreamTransmitter::failedText()},
        {503, false, false, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        completed = false;
        failedCode = 0;
        failedText.clear();
        // The code in the length gives each case its own content and MD5, so the node cannot match
        // it to the case before.
        const QByteArray bytes = content(300000 + c.code);
        auto t = make(bytes, 50000);
        node->command({{"op", "code"}, {"code", c.code}, {"success", c.success}});
        t->Start();
        ASSERT_TRUE(waitFor([&] { return completed || failedCode; }, 10000));
        // The 502 case reports success and must still end as a failure, so the outcome does not
        // follow the success flag alone.
        EXPECT_EQ(completed, c.completes);
        if (!c.completes) {
            EXPECT_EQ(failedCode, c.code);
            EXPECT_EQ(failedText, c.text);
        }
        EXPECT_FALSE(t->Running());
    }
}

TEST_F(FileNodeTest, UnreadableFileFailsTheAttempt)
{
    auto t = std::make_unique<TFileStreamTransmitter>("127.0.0.1", node->port(), 1000, "a", dir.filePath("none"), "b");
    t->OnFailed = [this](TFileStreamTransmitter *, int code, const QString &) { failedCode = code; };
    t->Start();
    ASSERT_TRUE(waitFor([&] { return failedCode != 0; }, 10000));
    // The file was never created; the failure carries the same -1 as a dropped link.
    EXPECT_EQ(failedCode, -1);
}
