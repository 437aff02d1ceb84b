/*
 * Tests the receiving side of a file transfer. Blocks pass through TBlockReceiver into the partial
 * data file that TReceiveTarget opened, progress goes to a second partial file, and Commit puts
 * the data at the target path. The cases press on that path at its edges: a cut, a destination
 * that has vanished, partial paths already occupied, and too little disk space. A separate test
 * covers the digest that tells one state of a file from another.
 */
#include "client/transfer/BlockReceiver.h"
#include "client/transfer/FileKey.h"
#include "client/transfer/ReceiveTarget.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace zam::transfer;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A fatal assertion returns from this helper alone, so the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    // A file that can't be opened reads the same as an empty one, so a comparison with empty bytes
    // would not prove that the file exists.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ReceiveTargetTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString resumeFolder;
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir("resume"));
        resumeFolder = dir.filePath("resume");
    }
};

TEST_F(ReceiveTargetTest, TheTargetChangesOnlyAtCommitAndACutTransferResumes)
{
    const QString target = dir.filePath("a.bin");
    writeFile(target, "old contents");
    // With blocks of 4096 bytes this makes three: 4096, 4096 and a short one of 1808.
    const QByteArray content(10000, 'n');
    {
        TReceiveTarget t(target, resumeFolder, "0123456789abcdef0123456789abcdef");
        ASSERT_TRUE(t.Open()) << t.Error().toStdString();
        TBlockReceiver r(t.Data(), t.Resume());
        ASSERT_TRUE(r.Start(content.size(), 4096));
        EXPECT_EQ(r.Accept(0, content.left(4096)), TBlockReceiver::Result::Accepted);
        // Block 0 is flushed before the cut, and the resume position expected below rests on it.
        ASSERT_TRUE(r.Flush());
        t.Close(); // the cut
        EXPECT_EQ(readFile(target), "old contents");
    }
    // The same target, folder and key as before, because the partial files are found again through
    // them. The inner scope has already destroyed the first pair of objects.
    TReceiveTarget t(target, resumeFolder, "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(t.Open());
    TBlockReceiver r(t.Data(), t.Resume());
    ASSERT_TRUE(r.Start(content.size(), 4096));
    // The position counts bytes, not blocks: one block of 4096 is done, so the next index to send
    // is 1.
    EXPECT_EQ(r.ResumePosition(), 4096);
    EXPECT_EQ(r.Accept(1, content.mid(4096, 4096)), TBlockReceiver::Result::Accepted);
    EXPECT_EQ(r.Accept(2, content.mid(8192)), TBlockReceiver::Result::Finished);
    ASSERT_TRUE(t.Commit()) << t.Error().toStdString();
    EXPECT_EQ(readFile(target), content);
    EXPECT_FALSE(QFile::exists(t.DataPath()));
    EXPECT_FALSE(QFile::exists(t.ResumePath()));
}

TEST_F(ReceiveTargetTest, AFailedRenameIsAFailureAndKeepsTheData)
{
    // The target's folder is gone by the time the last block arrives.
    QDir(dir.path()).mkdir("gone");
    TReceiveTarget t(dir.filePath("gone/a.bin"), resumeFolder, "fedcba9876543210fedcba9876543210");
    ASSERT_TRUE(t.Open());
    t.Data()->write("abc");
    // The partial files sit in the resume folder, so this takes away the destination and leaves
    // the received data alone.
    QDir(dir.filePath("gone")).removeRecursively();
    EXPECT_FALSE(t.Commit());
    EXPECT_FALSE(t.Error().isEmpty());
    EXPECT_EQ(readFile(t.DataPath()), "abc");
    EXPECT_TRUE(QFile::exists(t.ResumePath()));
}

TEST_F(ReceiveTargetTest, WithoutPartialFilesTheDataSitsBesideTheTarget)
{
    const QString target = dir.filePath("b.bin");
    TReceiveTarget t(target, QString(), QString());
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.DataPath(), target + ".DATA");
    // An empty resume folder gives no progress device, so callers must expect null here.
    EXPECT_EQ(t.Resume(), nullptr);
    t.Data()->write("xyz");
    ASSERT_TRUE(t.Commit());
    EXPECT_EQ(readFile(target), "xyz");
}

TEST(FileKey, SameFileSameKeyTouchedFileNewKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    writeFile(path, "hello");
    const QByteArray first = FileKeyDigest(path);
    ASSERT_EQ(first.size(), 16);
    EXPECT_EQ(FileKeyDigest(path), first);
    EXPECT_EQ(FileKeyText(first).size(), 32);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The contents stay "hello" and just the modification time moves, so the digest has to depend
    // on that time. The file must be open for setFileTime to work, and ReadWrite keeps its
    // contents.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_NE(FileKeyDigest(path), first);
    writeFile(path, "hello, longer");
    EXPECT_NE(FileKeyDigest(path), first);
    // A missing file gives an empty digest, which can't be mistaken for a real one of 16 bytes.
    EXPECT_TRUE(FileKeyDigest(dir.filePath("missing")).isEmpty());
}

TEST_F(ReceiveTargetTest, PartialFilesThatAreLinksOrNoPlainFilesAreRefused)
{
    // Someone who may write in the folder puts a link (or a pipe) where a partial file will be opened.
    const QString outside = dir.filePath("outside.txt");
    writeFile(outside, "keep me");
    const QString key = "0123456789abcdef0123456789abcdef";
    struct Case
    {
        const char *what;
        std::function<std::unique_ptr<TReceiveTarget>(const QString &target)> make;
        QString partial; // relative to dir
    };
    const Case cases[] = {
        {"data beside", [](const QString &t) { return std::make_unique<TReceiveTarget>(t, QString(), QString()); },
         "a.bin.DATA"},
        {"data in resume folder",
         [&](const QString &t) { return std::make_unique<TReceiveTarget>(t, resumeFolder, key); },
         "resume/" + key + ".DATA"},
        {"resume in resume folder",
         [&](const QString &t) { return std::make_unique<TReceiveTarget>(t, resumeFolder, key); },
         "resume/" + key + ".RSUM"},
        {"folder item resume", [](const QString &t) { return TReceiveTarget::Beside(t); }, "a.bin.RSUM"},
    };
    for (const Case &c : cases) {
        for (bool fifo : {false, true}) {
            const QString partial = dir.filePath(c.partial);
            // Both mkfifo and link fail on a path that exists, so leftovers go first.
            QFile::remove(partial);
            if (fifo)
                ASSERT_EQ(::mkfifo(QFile::encodeName(partial).constData(), 0600), 0);
            else
                ASSERT_TRUE(QFile::link(outside, partial));
            auto target = c.make(dir.filePath("a.bin"));
            // A plain write-only open of a pipe waits for a reader, so an Open without a check
            // could hang here instead of failing.
            EXPECT_FALSE(target->Open(100)) << c.what << " fifo " << fifo;
            EXPECT_FALSE(target->Error().isEmpty());
            // This holds for the resume cases too, where the data path itself was free: one
            // refused partial file refuses the whole target.
            EXPECT_EQ(target->Data(), nullptr);
            QFile::remove(partial);
        }
        // Shows that the link was neither written through nor truncated through.
        EXPECT_EQ(readFile(outside), "keep me") << c.what;
    }
}

TEST_F(ReceiveTargetTest, ASizeBeyondTheFreeSpaceIsRefusedBeforeAnyFileIsMade)
{
    const int64_t free = QStorageInfo(dir.path()).bytesAvailable();
    ASSERT_GT(free, 0);
    const QString key = "0123456789abcdef0123456789abcdef";
    const QString target = dir.filePath("big.bin");
    TReceiveTarget t(target, resumeFolder, key);
    // The extra 1 GiB keeps the size too large even if some space is freed while the test runs.
    EXPECT_FALSE(t.Open(free + (int64_t(1) << 30)));
    EXPECT_EQ(t.Error(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_TRUE(QDir(resumeFolder).isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    // What fits is taken.
    TReceiveTarget fits(target, resumeFolder, key);
    EXPECT_TRUE(fits.Open(4096)) << fits.Error().toStdString();
}
