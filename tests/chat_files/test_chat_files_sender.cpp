// The file road of the chat window as one object: the route each file takes, the offline question and size limit,
// drops, counters and the scan at a mission's end, and the end-notice links that open only what a mission wrote.
#include "app/chat/files/FileSender.h"
#include "common/FakeUserNotices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app::files;

namespace {

// resize sets the length without writing any data, which is enough for the size checks. The path
// is returned so that a call can stand inside an expression.
QString makeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return path;
}

// A TFileSender whose services are all fakes. The fields hold the answers the services give, and
// calls records in order what the sender asked for. The lambdas read the fields at each call, so a
// test can change them after construction. They also hold this, so a Road must stay where it was
// built.
struct Road
{
    // By default a connected, logged-in user facing a known contact in state 1, which leads to the
    // online route.
    RouteInput route{true, true, false, true, 1};
    // In megabytes; 0 means no limit, and then the offline question is not asked either.
    int limit = 0;
    bool confirm = true;
    bool answer = true;
    // What the fake question reports for its "don't ask again" box, independent of answer.
    bool tick = false;
    int asked = 0;
    QStringList calls;
    zam::test::FakeUserNotices notices;
    TFileSender sender{services()};

    TFileSenderServices services()
    {
        TFileSenderServices s;
        s.Route = [this] { return route; };
        s.SendOnline = [this](const QString &p) {
            calls << "online:" + QFileInfo(p).fileName();
            return true;
        };
        s.SendOffline = [this](const QString &p) { calls << "offline:" + QFileInfo(p).fileName(); };
        s.SendTeam = [this](const QString &p) { calls << "team:" + QFileInfo(p).fileName(); };
        s.ShowSendFolder = [this](const QString &p) { calls << "folder:" + QFileInfo(p).fileName(); };
        s.ChooseFile = [this] { return chosen; };
        s.OfflineLimit = [this] { return limit; };
        s.ConfirmOffline = [this] { return confirm; };
        s.SetConfirmOffline = [this](bool on) {
            confirm = on;
            calls << "saved";
        };
        // The tick goes back through the reference and the answer through the return value, so a
        // test can combine a ticked box with a cancel.
        s.AskOffline = [this](bool &dontAsk) {
            ++asked;
            dontAsk = tick;
            return answer;
        };
        // Recorded as name(argument), the form that the counter checks compare.
        s.Procedure = [this](const QString &n, const QString &a) { calls << n + "(" + a + ")"; };
        s.ScanVirus = [] { return false; };
        s.Open = [this](const QString &p) { calls << "open:" + p; };
        s.Notices = &notices;
        return s;
    }
    // What the file chooser returns; empty until a test sets it.
    QString chosen;
};

} // namespace

// Three outcomes besides a file route stand out. A folder goes to the folder dialog even when the
// contact is offline, a folder for a team gives only a notice, and a missing login, connection or
// file ends without a call or a message.
TEST(ChatFilesSender, EachStateTakesItsRoute)
{
    QTemporaryDir tmp;
    const QString file = makeFile(tmp.filePath("a.txt"), 10);
    const QString folder = tmp.filePath("文件夹");
    QDir().mkpath(folder);
    struct Row
    {
        RouteInput in;
        QString path;
        QStringList calls;
        QStringList shown;
    } rows[] = {
        {{true, true, false, true, 1}, file, {"online:a.txt"}, {}},
        {{true, true, false, true, 3}, file, {"online:a.txt"}, {}},
        {{true, true, false, true, 5}, file, {"offline:a.txt"}, {}},
        {{true, true, false, true, 0}, file, {"offline:a.txt"}, {}},
        {{true, true, true, false, 0}, file, {"team:a.txt"}, {}},
        {{true, true, true, false, 0}, folder, {}, {"提示: 您上传的是目录，请压缩后上传！"}},
        {{true, true, false, true, 1}, folder, {"folder:文件夹"}, {}},
        {{true, true, false, true, 0}, folder, {"folder:文件夹"}, {}},
        {{true, false, false, true, 1}, file, {}, {}},
        {{false, true, false, true, 1}, file, {}, {}},
        {{true, true, false, true, 1}, tmp.filePath("gone.txt"), {}, {}},
    };
    for (const Row &r : rows) {
        // A new Road for each row keeps the recorded calls and notices of one case out of the
        // next.
        Road road;
        road.route = r.in;
        road.sender.SendFile(r.path);
        EXPECT_EQ(road.calls, r.calls) << r.path.toStdString() << " state " << r.in.contactState;
        EXPECT_EQ(road.notices.shown, r.shown);
    }
}

TEST(ChatFilesSender, OfflineQuestionAndLimit)
{
    QTemporaryDir tmp;
    // Exactly 1 MB and one byte more: with a limit of 1 the first is still allowed and the second
    // is refused.
    const QString small = makeFile(tmp.filePath("small.bin"), 1048576);
    const QString big = makeFile(tmp.filePath("big.bin"), 1048577);
    {
        Road road; // no limit: no question, no size check
        road.route.contactState = 0;
        road.sender.SendFile(big);
        EXPECT_EQ(road.asked, 0);
        EXPECT_EQ(road.calls, QStringList{"offline:big.bin"});
    }
    {
        Road road; // ticking the box and pressing cancel still saves the choice; nothing is sent
        road.route.contactState = 0;
        // A limit other than 0 turns on both the question and the size check.
        road.limit = 1;
        road.tick = true;
        road.answer = false;
        road.sender.SendFile(small);
        EXPECT_EQ(road.calls, QStringList{"saved"});
        EXPECT_FALSE(road.confirm);
        // confirm is now false, so the cancel still stored in answer is never consulted and the
        // file goes out.
        road.sender.SendFile(small); // not asked again
        EXPECT_EQ(road.asked, 1);
        EXPECT_EQ(road.calls, (QStringList{"saved", "offline:small.bin"}));
        // Turning the question off does not lift the limit: big.bin gets a notice, and the call
        // count stays at 2.
        road.sender.SendFile(big);
        EXPECT_EQ(road.notices.shown, QStringList{"发送文件时出错: 发送文件大小不允许超过 1M ！"});
        EXPECT_EQ(road.calls.size(), 2);
    }
}

TEST(ChatFilesSender, DropsCommandsAndMissionEnds)
{
    QTemporaryDir tmp;
    QStringList paths;
    // The numbers are padded to two digits, so the names run from f00 to f11.
    for (int i = 0; i < 12; ++i)
        paths << makeFile(tmp.filePath(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), 1);
    QDir().mkpath(tmp.filePath("d"));
    Road road;
    // The folder takes one of the ten places, so the files f00 to f08 fill the other nine and f09
    // to f11 are left out.
    road.sender.Drop(QStringList{tmp.filePath("d")} + paths, DropPlace::InputBox);
    ASSERT_EQ(road.calls.size(), MaxDropItems);
    EXPECT_EQ(road.calls.first(), "folder:d");
    EXPECT_EQ(road.calls.last(), "online:f08.txt");

    road.calls.clear();
    road.sender.Drop(paths, DropPlace::Window);
    EXPECT_TRUE(road.calls.isEmpty()) << "a contact window takes no drops outside the input box";

    road.chosen = paths[3];
    road.sender.SendFileCommand();
    // The command names no folder, so the dialog opens with an empty path, recorded as "folder:".
    road.sender.SendFolderCommand();
    EXPECT_EQ(road.calls, (QStringList{"online:f03.txt", "folder:"}));

    road.calls.clear();
    // This path does not exist; the size in the counters comes from the argument. Each mission end
    // reports twice, once with the total length and once by extension, with the case kept.
    road.sender.MissionSent("/x/报告.DOC", 1234);
    // This also records paths[5] as written by a mission, which the link checks below depend on.
    road.sender.MissionReceived(paths[5], 1);
    EXPECT_EQ(road.calls, (QStringList{"Inc_Log_SendFilesLength(1234)", "Inc_FileExt_Log_Counter_Sender(.DOC,1234,0)",
                                       "Inc_Log_RecvFilesLength(1)", "Inc_FileExt_Log_Counter_Recver(.txt,1,0)"}));
    road.calls.clear();
    EXPECT_TRUE(road.sender.OpenFileLink(paths[5]));
    EXPECT_TRUE(road.sender.OpenFolderLink(paths[5]));
    // paths[6] exists on disk as well, so existence alone does not make a link open.
    EXPECT_FALSE(road.sender.OpenFileLink(paths[6])) << "not written by a mission";
    EXPECT_FALSE(road.sender.OpenFolderLink("/etc/passwd"));
    // Refused links leave no entry. The folder link opens the folder that holds the file, not the
    // file itself.
    EXPECT_EQ(road.calls, (QStringList{"open:" + paths[5], "open:" + QDir::cleanPath(tmp.path())}));
}

// With the flag set, the limit of 10 MB is inclusive: exactly 10 MB stays in the cache, and one
// byte more goes beside the target in /in. Without the flag even 100 MB stays in the cache.
TEST(ChatFilesSender, PartialFileFolder)
{
    const int64_t mb = 1048576;
    EXPECT_EQ(PartialFolder(true, 10, 10 * mb, "/in/a.bin", "/cache"), "/cache");
    EXPECT_EQ(PartialFolder(true, 10, 10 * mb + 1, "/in/a.bin", "/cache"), "/in");
    EXPECT_EQ(PartialFolder(false, 10, 100 * mb, "/in/a.bin", "/cache"), "/cache");
}
