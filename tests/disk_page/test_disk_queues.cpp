// The disk page's queues without widgets, against an in-memory disk, and the texts and name checks under them.

#include "FakeDiskRemote.h"
#include "app/disk/DiskQueues.h"
#include "app/services/DiskTexts.h"
#include "app/chat/files/OfflineFileMission.h"
#include "app/services/SafeLocalNames.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app::disk;
using zam::test::FakeDiskAsks;
using zam::test::FakeDiskRemote;
using zam::test::FakeUserNotices;

namespace {

// Runs the queues against in-memory fakes in one thread. An upload ends only when a test calls
// OnUploadedFile or aborts or cancels it, so each test decides how far the queue has moved before
// it looks at remote.calls.
struct QueueFixture : ::testing::Test
{
    QueueFixture()
        : queues(remote, asks, notices)
    {
        // Folder changes need these two callbacks: the queues go into a folder after the fake
        // reports a listing or a new directory. The tests that build their own fakes leave them
        // unset and so stay in folder 0.
        remote.onListed = [this] { queues.OnDirectoryListReady(); };
        remote.onNewDir = [this](const DiskDirInfo &d) { queues.OnNewDir(d); };
        queues.OnStateText = [this](const QString &t) { states << t; };
    }
    QString local(const QString &rel, const QByteArray &bytes = "x")
    {
        const QString p = tmp.path() + "/" + rel;
        zamtest::writeFile(p, bytes);
        return p;
    }
    // Completes the running upload as the server would, with a new file id.
    void completeUpload()
    {
        // A failed ASSERT leaves only this helper, not the test that called it. drainUploads would
        // then call it again, which is one reason its loop has a limit.
        ASSERT_FALSE(queues.Uploads().empty());
        // Taken as a copy, since OnUploadedFile removes this mission from the front of the queue
        // and a reference would then dangle.
        const UploadMission m = queues.Uploads().front();
        ASSERT_TRUE(m.running);
        // The file is put into the fake disk first, in the mission's own folder and under the last
        // part of the local path, so the id handed to the queues names an entry that exists.
        const uint32_t id = remote.addFile(m.dirId, m.path.section('/', -1));
        queues.OnUploadedFile(m.id, id);
    }
    void drainUploads()
    {
        // The limit turns a queue that never empties into a failed expectation rather than a
        // hanging test.
        for (int guard = 0; guard < 100 && !queues.Uploads().empty(); ++guard)
            completeUpload();
    }
    // The pattern leaves out "cancel upload", which is logged in the same list.
    QStringList uploadCalls() const { return remote.calls.filter(QRegularExpression("^upload ")); }

    QTemporaryDir tmp;
    FakeDiskRemote remote;
    FakeDiskAsks asks;
    FakeUserNotices notices;
    // Must stay below remote, asks and notices: members are built in declaration order and
    // destroyed in reverse, and the queues are constructed from those three.
    DiskQueues queues;
    QStringList states;
};

} // namespace

TEST(DiskTexts, PageSizes)
{
    // Limits are powers of 1024 and belong to the larger unit: 1024 is already "1KB". Whole KB are
    // cut, not rounded, so 1048575 bytes (1023.999 KB) gives "1023KB", while MB keep one decimal.
    const struct { qint64 size; const char *text; } rows[] = {
        {0, "0B"}, {1023, "1023B"}, {1024, "1KB"}, {1048575, "1023KB"}, {1048576, "1.0MB"}, {5 * 1048576 + 524288, "5.5MB"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(PageSizeText(r.size), QString::fromUtf8(r.text)) << r.size;
}

TEST(DiskTexts, RatesAndProgress)
{
    // Rates count in thousands, unlike sizes, and a limit still belongs to the smaller unit: 1000
    // stays in bytes and 1000000 is "1000.0KB". Dividing by 1024 would give 976.6 there.
    const struct { qint64 rate; const char *text; } rows[] = {
        {0, "0字节/秒"}, {1000, "1000字节/秒"}, {1001, "1.0KB/秒"}, {1000000, "1000.0KB/秒"}, {1000001, "1.0MB/秒"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(PageRateText(r.rate), QString::fromUtf8(r.text)) << r.rate;
    EXPECT_EQ(PageProgressCaption(500, 1000, 999, "a.txt"), QString()); // under a second: unchanged
    // With a total of zero there is no percentage to work out, so the caption is empty as well.
    EXPECT_EQ(PageProgressCaption(500, 0, 5000, "a.txt"), QString());
    EXPECT_EQ(PageProgressCaption(5000, 10000, 2500, "a.txt"), QString::fromUtf8("(50%，3.0KB/秒)a.txt"));
    EXPECT_EQ(SpaceText(5 * 1048576, 100 * 1048576), "5M/100M");
}

TEST(DiskTexts, MissionTexts)
{
    // The mission panel has its own size rule: here 1024 is still in bytes and 1025 is the first
    // "1 KB", where PageSizeText changes at 1024 itself. The two functions can't be swapped.
    const struct { qint64 size; const char *text; } sizes[] = {
        {1024, "1024 字节"}, {1025, "1 KB"}, {1048576, "1024 KB"}, {1048577, "1.0 MB"},
    };
    for (const auto &r : sizes)
        EXPECT_EQ(MissionSizeText(r.size), QString::fromUtf8(r.text)) << r.size;
    const struct { qint64 speed; const char *text; } speeds[] = {
        {0, "0 字节/秒"}, {1000, "1000 字节/秒"}, {1001, "1.0 KB/秒"}, {1000001, "1.0 MB/秒"},
    };
    for (const auto &r : speeds)
        EXPECT_EQ(MissionSpeedText(r.speed), QString::fromUtf8(r.text)) << r.speed;
    // The rest is 5000 - 800 = 4200 bytes, cut to 4 KB.
    EXPECT_EQ(MissionProgressText(800, 5000, 0), QString::fromUtf8("已传输 800 字节，剩余 4 KB，速度 0 字节/秒"));
    // An amount of 1001 is already given in KB although it is less than 1024, so the whole-number
    // result is 0.
    EXPECT_EQ(MissionAmountText(1001), QString::fromUtf8("0 KB"));
    // Parts that are zero are left out and each part shown brings its own trailing blank: 3725 =
    // 3600 + 2 * 60 + 5 shows all three, 7200 only the hours, and 0 gives an empty text.
    const struct { qint64 s; const char *text; } times[] = {{3725, "1小时 2分 5秒 "}, {60, "1分 "}, {0, ""}, {7200, "2小时 "}};
    for (const auto &r : times)
        EXPECT_EQ(RemainingTimeText(r.s), QString::fromUtf8(r.text)) << r.s;
}

TEST(SafeLocalNames, OnlyPlainNamesStayInTheFolder)
{
    QTemporaryDir dir;
    // The rules don't depend on the platform: a backslash and a drive prefix are refused even
    // where the file system would allow them in a name. Names of blanks only and names with
    // control characters, DEL included, are refused too.
    const struct { const char *name; bool ok; } rows[] = {
        {"a.txt", true}, {"报告.doc", true}, {"..", false}, {".", false}, {"", false}, {"   ", false},
        {"../x", false}, {"a/b", false}, {"a\\b", false}, {"/etc/passwd", false}, {"C:x", false},
        {"a\tb", false}, {"a\nb", false}, {"bell\x07", false}, {"del\x7f", false},
    };
    for (const auto &r : rows) {
        const LocalTarget t = LocalChild(dir.path(), QString::fromUtf8(r.name));
        EXPECT_EQ(t.ok(), r.ok) << r.name;
        // The path is compared only for accepted names. Its parent must be the folder itself, so a
        // name that ended up in a subfolder would fail as well.
        if (t.ok())
            EXPECT_EQ(QFileInfo(t.path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath()) << r.name;
    }
}

TEST(SafeLocalNames, OfflineAddressesOnlyFromTheNode)
{
    // The host must match as a whole, ignoring case, and the port is free. A longer host that
    // merely begins with the node's name is refused, and so are a user part, a missing scheme and
    // any scheme but http or https.
    const struct { const char *url; bool ok; } rows[] = {
        {"http://node.example/files?id=5?a.doc", true}, {"https://NODE.example:8443/f", true},
        {"http://other.example/f", false}, {"ftp://node.example/f", false}, {"file:///etc/passwd", false},
        {"http://user@node.example/f", false}, {"node.example/f", false}, {"", false},
        {"http://node.example.evil.test/f", false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(OfflineUrlAllowed(QString::fromUtf8(r.url), "node.example"), r.ok) << r.url;
    // An empty node host matches no address, so nothing can be fetched until the host is known.
    EXPECT_FALSE(OfflineUrlAllowed("http://node.example/f", ""));
    // The name is what follows the last question mark; the "id=5" between the two marks is not
    // part of it.
    EXPECT_EQ(OfflineShownName("http://h/d?id=5?报告.doc"), QString::fromUtf8("报告.doc"));
    // Escaped names are shown and saved decoded; what they decode to is still checked before it names a file.
    EXPECT_EQ(OfflineShownName("http://h/file/AB?%E6%8A%A5%E5%91%8A%201.doc"), QString::fromUtf8("报告 1.doc"));
    EXPECT_TRUE(OfflineUrlAllowed("http://node.example/file/AB?%E6%8A%A5%E5%91%8A%201.doc", "node.example"));
    QTemporaryDir in;
    // Decoding comes before the cut to the last path part: "..%2F..%2Fx.txt" becomes "../../x.txt"
    // and then "x.txt". Cutting first would find no slash and keep the dots.
    EXPECT_EQ(OfflineFileMission::DefaultTarget(in.path(), "http://h/file/AB?..%2F..%2Fx.txt"), in.path() + "/x.txt");
    // "%2E%2E" decodes to "..", which has no usable last part, so the target is empty and not the
    // folder above.
    EXPECT_EQ(OfflineFileMission::DefaultTarget(in.path(), "http://h/file/AB?%2E%2E"), QString());
}

TEST(DiskQueuesNames, FolderNamesIdsAndDeleteBatches)
{
    // A drive root has no last path part to use as a name, so its letter is put in brackets. Other
    // paths give their last part, with either kind of slash and with a trailing one ignored.
    EXPECT_EQ(DiskQueues::FolderRemoteName("C:\\"), "[C]");
    EXPECT_EQ(DiskQueues::FolderRemoteName("D:"), "[D]");
    EXPECT_EQ(DiskQueues::FolderRemoteName("/home/u/photos/"), "photos");
    EXPECT_EQ(DiskQueues::FolderRemoteName("C:\\data\\x"), "x");
    // The three values are joined without a separator: 1, 7 and "/a" make "17/a". The folder id is
    // part of the key, so one local path may wait for two remote folders.
    EXPECT_EQ(DiskQueues::UploadId(1, 7, "/a"), "17/a");

    QStringList keys;
    // Each key has 7 characters, 8 with its line break, so 300 keys make 2400 characters, enough
    // to need more than one batch of 1024.
    for (int i = 0; i < 300; ++i)
        keys << "F" + QString::number(100000 + i);
    const QStringList batches = DiskQueues::DeleteBatches(keys);
    ASSERT_GT(batches.size(), 1);
    // The last batch is left out of the check because it holds only what remains and may be
    // shorter.
    for (int i = 0; i + 1 < batches.size(); ++i)
        EXPECT_GE(batches[i].size(), 1024);
    // Joined without a separator, the batches must give back the whole list. This shows that no
    // key is lost, doubled or moved, and that a line break follows the last key too.
    EXPECT_EQ(batches.join(QString()), keys.join("\n") + "\n");
}

TEST_F(QueueFixture, UploadsRunOneAtATimeInQueueOrder)
{
    // With false as third argument a mission is only queued; nothing starts before
    // ProcessUploadQueue.
    for (const char *n : {"a", "b", "c"})
        ASSERT_TRUE(queues.AddUploadMission(KindFile, 0, false, local(n)));
    queues.ProcessUploadQueue();
    EXPECT_EQ(uploadCalls(), QStringList{"upload a > /"});
    completeUpload();
    // The extra parentheses keep the macro from reading the comma inside the braces as the start
    // of another argument.
    EXPECT_EQ(uploadCalls(), (QStringList{"upload a > /", "upload b > /"}));
    drainUploads();
    EXPECT_EQ(uploadCalls().size(), 3);
    EXPECT_FALSE(queues.Busy());
    // The free space is asked for again once the last upload is done, so this call closes the run.
    EXPECT_EQ(remote.calls.last(), "space");
}

TEST_F(QueueFixture, TheSameItemTwiceIsRefused)
{
    const QString a = local("a");
    ASSERT_TRUE(queues.AddUploadMission(KindFile, 0, false, a));
    // Nothing is running yet, so the comparison has to cover waiting missions and not just the
    // active one.
    EXPECT_FALSE(queues.AddUploadMission(KindFile, 0, false, a));
    EXPECT_EQ(notices.shown, QStringList{QString::fromUtf8("提示: ") + a + QString::fromUtf8(" 已在任务队列中！")});
    EXPECT_TRUE(queues.AddUploadMission(KindFile, 5, false, a)); // another remote folder is another mission
}

TEST_F(QueueFixture, ReplaceAnswersDecidePerClash)
{
    // The disk already holds "a" and "b" but not "c", so "c" never raises a question. Replies are
    // used up in order: with No then Yes, "a" is dropped and keeps its old file, while "b" is sent
    // and its old file deleted. ReplaceAll also answers for "b", hence one question.
    const struct
    {
        const char *name;
        QList<int> replies;
        QStringList uploads;
        QStringList deletes;
        int questions;
    } rows[] = {
        {"yes each", {ReplaceYes, ReplaceYes}, {"upload a > /", "upload b > /", "upload c > /"}, {"delete /a", "delete /b"}, 2},
        {"no skips", {ReplaceNo, ReplaceYes}, {"upload b > /", "upload c > /"}, {"delete /b"}, 2},
        {"all asks once", {ReplaceAll}, {"upload a > /", "upload b > /", "upload c > /"}, {"delete /a", "delete /b"}, 1},
        {"cancel empties", {ReplaceCancel}, {}, {}, 1},
    };
    // Every row gets its own fakes and queues, so calls and unused replies can't leak into the
    // next row. Only the temporary folder is shared.
    for (const auto &r : rows) {
        FakeDiskRemote rem;
        FakeDiskAsks ask;
        FakeUserNotices note;
        DiskQueues q(rem, ask, note);
        rem.addFile(0, "a");
        rem.addFile(0, "b");
        ask.replies = r.replies;
        for (const char *n : {"a", "b", "c"})
            q.AddUploadMission(KindFile, 0, false, local(n));
        q.ProcessUploadQueue();
        for (int guard = 0; guard < 10 && !q.Uploads().empty(); ++guard) {
            const UploadMission m = q.Uploads().front();
            q.OnUploadedFile(m.id, rem.addFile(0, m.path.section('/', -1)));
        }
        EXPECT_EQ(rem.calls.filter(QRegularExpression("^upload ")), r.uploads) << r.name;
        // The old file goes only after its replacement arrived: each delete follows its upload.
        EXPECT_EQ(rem.calls.filter("delete "), r.deletes) << r.name;
        EXPECT_EQ(ask.asked.size(), r.questions) << r.name;
        EXPECT_FALSE(q.Busy()) << r.name;
        // -1 means no remembered answer. A ReplaceAll must not outlive its run, or the next run
        // would overwrite files without asking.
        EXPECT_EQ(q.ReplaceAnswerValue(), -1) << r.name;
    }
}

TEST_F(QueueFixture, AFailingUploadAsksAndTheQueueGoesOn)
{
    // The number is how many starts of "a" fail before one works, and a failed start isn't logged
    // as an upload. In the last row three starts fail: two are retried, the third is ignored, and
    // "b" and "c" follow.
    const struct
    {
        const char *name;
        int failures;
        QList<int> replies;
        QStringList uploads;
        bool cancelled;
    } rows[] = {
        {"ignore skips it", 1, {AnswerIgnore}, {"upload b > /", "upload c > /"}, false},
        {"retry tries again", 1, {AnswerRetry}, {"upload a > /", "upload b > /", "upload c > /"}, false},
        {"abort cancels all", 1, {AnswerAbort}, {}, true},
        {"retry twice then ignore", 3, {AnswerRetry, AnswerRetry, AnswerIgnore}, {"upload b > /", "upload c > /"}, false},
    };
    for (const auto &r : rows) {
        FakeDiskRemote rem;
        FakeDiskAsks ask;
        FakeUserNotices note;
        DiskQueues q(rem, ask, note);
        rem.failUploads["a"] = r.failures;
        ask.replies = r.replies;
        for (const char *n : {"a", "b", "c"})
            q.AddUploadMission(KindFile, 0, false, local(n));
        // "a" fails while it is being started, so the question is asked and answered inside this
        // call. After an abort the loop below finds nothing left to do.
        q.ProcessUploadQueue();
        for (int guard = 0; guard < 10 && !q.Uploads().empty(); ++guard) {
            const UploadMission m = q.Uploads().front();
            q.OnUploadedFile(m.id, rem.addFile(0, m.path.section('/', -1)));
        }
        EXPECT_EQ(rem.calls.filter(QRegularExpression("^upload ")), r.uploads) << r.name;
        // value(0) yields an empty string when nothing was asked, so a missing question fails the
        // check instead of reading past the end of the list.
        EXPECT_TRUE(ask.asked.value(0).startsWith(QString::fromUtf8("上传文件时出错："))) << r.name;
        EXPECT_TRUE(ask.asked.value(0).contains(QString::fromUtf8("磁盘读取错误"))) << r.name;
        // Abort cancels both directions, so the download side is told to stop although only
        // uploads were queued. That makes this call a sign of a full cancel.
        EXPECT_EQ(rem.calls.contains("cancel download"), r.cancelled) << r.name;
        EXPECT_FALSE(q.Busy()) << r.name;
    }
}

TEST_F(QueueFixture, AnAbortedUploadIsDroppedAndTheNextStarts)
{
    for (const char *n : {"a", "b"})
        queues.AddUploadMission(KindFile, 0, false, local(n));
    queues.ProcessUploadQueue();
    // An abort ends just this mission: the queue moves on to "b" by itself, and the state text
    // names the path that was dropped.
    queues.OnUploadAborted(queues.Uploads().front().id);
    EXPECT_EQ(uploadCalls(), (QStringList{"upload a > /", "upload b > /"}));
    ASSERT_FALSE(states.isEmpty());
    EXPECT_TRUE(states.last().endsWith("/a"));
}

TEST_F(QueueFixture, CancelAllEmptiesBothQueuesAndStacks)
{
    QDir(tmp.path()).mkpath("top/sub");
    local("top/sub/x");
    local("top/y");
    local("z");
    queues.AddUploadMission(KindFolder, 0, false, tmp.path() + "/top");
    queues.AddUploadMission(KindFile, 0, false, tmp.path() + "/z");
    queues.ProcessUploadQueue(); // into "top", "z" waits on the stack
    ASSERT_EQ(queues.SavedUploadQueues(), 2); // "z" waits under "top", "y" under "top/sub"
    // Queued while the upload of "x" is under way, so CancelAll has work in both directions as
    // well as two saved queues to clear.
    queues.AddDownloadMission(KindFile, tmp.path(), 5, tmp.path() + "/dl", false);
    queues.CancelAll();
    EXPECT_FALSE(queues.Busy());
    EXPECT_TRUE(remote.calls.contains("cancel download"));
    // Only "x" was running, so exactly one upload is cancelled at the remote; waiting and saved
    // missions just disappear.
    EXPECT_EQ(remote.calls.filter("cancel upload").size(), 1);
}

TEST_F(QueueFixture, AFolderUploadsDepthFirstAndReturnsToEachParent)
{
    QDir(tmp.path()).mkpath("top/a/deep");
    local("top/a/deep/1");
    local("top/a/2");
    local("top/3");
    local("4");
    queues.AddUploadMission(KindFolder, 0, false, tmp.path() + "/top");
    queues.AddUploadMission(KindFile, 0, false, tmp.path() + "/4");
    queues.ProcessUploadQueue();
    drainUploads();
    // Entering a folder saves the rest of its parent's queue, and subfolders go before files. So
    // "4" is saved under "top", "3" under "a" and "2" under "deep"; then "1" is sent and the
    // queues come back in reverse order.
    EXPECT_EQ(uploadCalls(), (QStringList{"upload 1 > /top/a/deep", "upload 2 > /top/a", "upload 3 > /top",
                                          "upload 4 > /"}));
    // Parents are made before their children, because a child needs the id of the new parent
    // folder.
    EXPECT_EQ(remote.calls.filter("mkdir "), (QStringList{"mkdir top", "mkdir a", "mkdir deep"}));
    // After the last upload the disk must be back in folder 0, where the run began.
    EXPECT_EQ(remote.current, 0u);
    EXPECT_FALSE(queues.Busy());
    EXPECT_EQ(remote.calls.last(), "space");
}

TEST_F(QueueFixture, AnExistingRemoteFolderIsEnteredNotMadeAgain)
{
    // The remote name differs in case on purpose: folders are matched without regard to case, and
    // the upload goes to the name the disk already has.
    remote.addDir(0, "TOP");
    QDir(tmp.path()).mkpath("top");
    local("top/f");
    // With true the queue starts at once, so no ProcessUploadQueue call follows.
    queues.AddUploadMission(KindFolder, 0, true, tmp.path() + "/top");
    drainUploads();
    EXPECT_TRUE(remote.calls.filter("mkdir").isEmpty());
    EXPECT_EQ(uploadCalls(), QStringList{"upload f > /TOP"});
}

TEST_F(QueueFixture, FolderDownloadsKeepNamesInsideTheChosenFolder)
{
    const uint32_t top = remote.addDir(0, "top");
    const uint32_t sub = remote.addDir(top, "sub");
    remote.addFile(sub, "deep.txt");
    remote.addFile(top, "..");
    remote.addFile(top, "ok.txt");
    // The hex escape ends at "n", which is no hex digit. A name going on with a letter from a to f
    // would be read as part of the escape.
    remote.addFile(top, "bad\x01name");
    // The root listing holds only "top". What lies inside is found as the queue enters each
    // folder, so the names are checked during the walk and not here.
    queues.QueueDownloads(remote.Entries(), tmp.path());
    for (int guard = 0; guard < 20 && !queues.Downloads().empty(); ++guard) {
        const DownloadMission m = queues.Downloads().front();
        ASSERT_TRUE(m.running);
        queues.OnDownloadFinished(m.fileId, true, {});
    }
    // The fake logs the last two parts of the local path, which is why the deep file appears as
    // "sub/deep.txt". Neither refused name reaches the remote as a download.
    EXPECT_EQ(remote.calls.filter("download "),
              (QStringList{"download /top/sub/deep.txt > sub/deep.txt", "download /top/ok.txt > top/ok.txt"}));
    EXPECT_TRUE(QDir(tmp.path() + "/top/sub").exists());
    EXPECT_EQ(states.size(), 2); // both refused names are told
    EXPECT_FALSE(queues.Busy());
    EXPECT_EQ(remote.current, 0u);
}

TEST_F(QueueFixture, AFailedDownloadAsksAndTheQueueGoesOn)
{
    // Ignore goes on to "b" and retry asks for "a" again, so both log two downloads. The flag
    // tells them apart by checking whether "b" is now in front.
    const struct
    {
        const char *name;
        QList<int> replies;
        int downloads;
        bool goesOn;
    } rows[] = {
        {"ignore", {AnswerIgnore}, 2, true},
        {"retry", {AnswerRetry}, 2, false},
        {"abort", {AnswerAbort}, 1, false},
    };
    for (const auto &r : rows) {
        FakeDiskRemote rem;
        FakeDiskAsks ask;
        FakeUserNotices note;
        DiskQueues q(rem, ask, note);
        const uint32_t a = rem.addFile(0, "a"), b = rem.addFile(0, "b");
        ask.replies = r.replies;
        // A separate folder for each row, so that nothing left by an earlier row can raise the
        // replace question.
        QDir(tmp.path()).mkpath(r.name);
        q.QueueDownloads(rem.Entries(), tmp.path() + "/" + r.name);
        q.OnDownloadFinished(a, false, QString::fromUtf8("磁盘已满"));
        EXPECT_EQ(ask.asked, QStringList{QString::fromUtf8("下载文件时出错： 磁盘已满")}) << r.name;
        EXPECT_EQ(rem.calls.filter("download ").size(), r.downloads) << r.name;
        // The queue is empty after an abort, so the emptiness test has to come before front() is
        // called.
        EXPECT_EQ(!q.Downloads().empty() && q.Downloads().front().fileId == b, r.goesOn) << r.name;
    }
}

TEST_F(QueueFixture, AnExistingLocalFileAsksBeforeItIsReplaced)
{
    remote.addFile(0, "a");
    remote.addFile(0, "b");
    local("a", "old");
    asks.replies = {ReplaceNo};
    queues.QueueDownloads(remote.Entries(), tmp.path());
    EXPECT_EQ(asks.asked, QStringList{"replace a"});
    // Only "b" is fetched. "No" drops the mission for "a" alone, and its local file keeps the old
    // content.
    EXPECT_EQ(remote.calls.filter("download "), QStringList{"download /b > " + tmp.path().section('/', -1) + "/b"});
    EXPECT_EQ(zamtest::readFile(tmp.path() + "/a"), "old");
}

TEST_F(QueueFixture, DropsWhileBusyAreRefusedAndALostLinkCancels)
{
    const QString a = local("a"), b = local("b");
    queues.DropPaths({a});
    queues.DropPaths({b});
    EXPECT_EQ(notices.shown, QStringList{QString::fromUtf8("提示: 抱歉，系统正忙!")});
    EXPECT_EQ(queues.Uploads().size(), 1u);
    // The flag has to change before the call, because OnConnectionChanged is not told the new
    // state and can only ask the remote.
    remote.connected = false;
    queues.OnConnectionChanged();
    EXPECT_FALSE(queues.Busy());
    EXPECT_EQ(remote.calls.filter("cancel upload").size(), 1);
}

TEST_F(QueueFixture, NoSpaceCancelsEverythingAndSaysSo)
{
    for (const char *n : {"a", "b"})
        queues.AddUploadMission(KindFile, 0, false, local(n));
    queues.ProcessUploadQueue();
    queues.OnNoSpace();
    EXPECT_FALSE(queues.Busy());
    // One notice covers the whole cancel, however many missions were waiting.
    EXPECT_EQ(notices.shown, QStringList{QString::fromUtf8("提示: 抱歉！您的网络硬盘空间不足，任务已取消！")});
}
