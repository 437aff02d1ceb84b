/*
 * Checks the small rules behind file sending one by one: the route a file takes, the steps a drop
 * turns into, the texts of the folder dialogs, the usage counters, the queue of faces, the links
 * that may open and the start of a virus scanner. Most cases are tables of inputs and expected
 * results, with values placed on both sides of each switch. The tests share no state; those that
 * need files create them in a temporary folder of their own. Only the scanner test starts a real
 * process, and it waits for the file that process writes.
 */
#include "app/chat/files/FaceQueue.h"
#include "app/chat/files/FileRules.h"
#include "app/chat/files/VirusScanner.h"
#include "app/chat/files/WrittenFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace zam::app::files;

namespace {

// Creates the parent folders first, because opening a QFile for writing does not. A failed ASSERT
// leaves only this helper, so the calling test carries on.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Connection and login come first: without either there is no route. A team then gets its route
// although its contact is unknown and its state is 0. For a contact, an unknown one gives None,
// states 0 and 5 give Offline, and 1 to 4 give Online.
TEST(ChatFilesRoute, ChoiceTable)
{
    struct Row
    {
        bool connected, loggedIn, isTeam, known;
        int state;
        FileRoute route;
    } rows[] = {
        {false, true, false, true, 1, FileRoute::None},   {true, false, false, true, 1, FileRoute::None},
        {true, true, false, false, 1, FileRoute::None},   {true, true, true, false, 0, FileRoute::Team},
        {true, true, false, true, 0, FileRoute::Offline}, {true, true, false, true, 5, FileRoute::Offline},
        {true, true, false, true, 1, FileRoute::Online},  {true, true, false, true, 2, FileRoute::Online},
        {true, true, false, true, 3, FileRoute::Online},  {true, true, false, true, 4, FileRoute::Online},
    };
    for (const Row &r : rows) {
        RouteInput in;
        in.connected = r.connected;
        in.loggedIn = r.loggedIn;
        in.isTeam = r.isTeam;
        in.contactKnown = r.known;
        in.contactState = r.state;
        EXPECT_EQ(ChooseRoute(in), r.route) << r.connected << r.loggedIn << r.isTeam << r.known << r.state;
    }
}

// The list ends up with 14 entries: f0, the folder, the missing path, then f1 to f11. The missing
// one uses up no place, so the ten steps cover indexes 0, 1 and 3 to 10.
TEST(ChatFilesDrop, InputBoxHandsOverTenAndFoldersGoToTheFolderDialog)
{
    QTemporaryDir tmp;
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << tmp.filePath(QStringLiteral("f%1.txt").arg(i));
        touch(paths.back());
    }
    const QString folder = tmp.filePath(QStringLiteral("文件夹"));
    QDir().mkpath(folder);
    paths.insert(1, folder);
    // Index 2 counts the folder just inserted, so f1 moves to index 3, which steps[2] relies on.
    paths.insert(2, tmp.filePath(QStringLiteral("gone.txt")));

    const auto steps = PlanDrop(paths, DropPlace::InputBox, false, true);
    ASSERT_EQ(steps.size(), MaxDropItems);
    EXPECT_EQ(steps[0], (DropStep{DropStep::SendFile, paths[0]}));
    EXPECT_EQ(steps[1], (DropStep{DropStep::SendFolder, folder})); // never to a file route
    EXPECT_EQ(steps[2], (DropStep{DropStep::SendFile, paths[3]})); // the missing path is left out
    EXPECT_EQ(steps.back().path, paths[10]);

    EXPECT_TRUE(PlanDrop(paths, DropPlace::InputBox, false, false).isEmpty()) << "offline: nothing handed over";
    // A drop on the chat view is planned exactly like one on the input box.
    EXPECT_EQ(PlanDrop(paths, DropPlace::ChatView, false, true), steps);
}

// The same four paths go through three plans. Only the place and the team flag change, so each
// difference in the result comes from those two.
TEST(ChatFilesDrop, TeamWindowsRefuseFoldersAndWindowDropsTakeOnlyTeamFiles)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("a.doc"));
    const QString folder = tmp.filePath(QStringLiteral("d"));
    const QString programFolder = tmp.filePath(QStringLiteral("program"));
    const QString ownPicture = programFolder + QStringLiteral("/Images/face.GIF");
    const QString otherPicture = tmp.filePath(QStringLiteral("photo.png"));
    touch(file);
    touch(ownPicture);
    touch(otherPicture);
    QDir().mkpath(folder);
    const QStringList all = {file, folder, ownPicture, otherPicture};

    // A refused folder still yields a step of its own, so the caller can tell the user. All four
    // paths are therefore present.
    const auto team = PlanDrop(all, DropPlace::InputBox, true, true, programFolder);
    ASSERT_EQ(team.size(), 4);
    EXPECT_EQ(team[1], (DropStep{DropStep::FolderRefused, folder}));

    EXPECT_TRUE(PlanDrop(all, DropPlace::Window, false, true, programFolder).isEmpty()) << "contact window";
    // On the window itself the folder gives no step at all, and the picture under the program
    // folder is dropped too. photo.png stays, so being a picture is not enough to be left out.
    const auto window = PlanDrop(all, DropPlace::Window, true, true, programFolder);
    ASSERT_EQ(window.size(), 2);
    EXPECT_EQ(window[0].path, file);
    EXPECT_EQ(window[1].path, otherPicture);
}

TEST(ChatFilesTexts, FolderDialogTables)
{
    // A unit changes only above its limit: 1048576 is still "1024.0 KB", and one byte more becomes
    // "1.0 MB".
    const std::pair<int64_t, const char *> sizes[] = {
        {0, "0 B"},          {1024, "1024 B"},          {1025, "1.0 KB"},       {1048576, "1024.0 KB"},
        {1048577, "1.0 MB"}, {1073741824, "1024.0 MB"}, {1073741825, "1.0 GB"}, {5368709120, "5.0 GB"}};
    for (auto [n, text] : sizes)
        EXPECT_EQ(ListSizeText(n), QString::fromUtf8(text)) << n;

    // Speeds divide by 1000, not 1024: 1500000 gives 1.5 MB/s. The limit itself stays in the
    // smaller unit here too.
    const std::pair<int64_t, const char *> speeds[] = {
        {0, "0 B/s"}, {1000, "1000 B/s"}, {1001, "1.0 KB/s"}, {1000000, "1000.0 KB/s"}, {1500000, "1.5 MB/s"}};
    for (auto [n, text] : speeds)
        EXPECT_EQ(FolderSpeedText(n), QString::fromUtf8(text)) << n;

    // Amounts are whole numbers and stop at MB: 3221225472 / 1048576 is 3072, with no step up to
    // GB.
    const std::pair<int64_t, const char *> amounts[] = {
        {1024, "1024B"}, {1025, "1KB"}, {1048576, "1024KB"}, {1048577, "1MB"}, {3221225472, "3072MB"}};
    for (auto [n, text] : amounts)
        EXPECT_EQ(AmountText(n), QString::fromUtf8(text)) << n;

    // Halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, 5
    // of 200 is 2.5 and gives 2. A count of zero gives 0% rather than a division by zero.
    struct Done
    {
        int done, count;
        const char *text;
    } done[] = {{0, 0, "已完成 0%"},   {1, 8, "已完成 12%"},  {3, 8, "已完成 38%"},  {1, 200, "已完成 0%"},
                {3, 200, "已完成 2%"}, {5, 200, "已完成 2%"}, {7, 200, "已完成 4%"}, {8, 8, "已完成 100%"}};
    for (const Done &d : done)
        EXPECT_EQ(DoneText(d.done, d.count), QString::fromUtf8(d.text)) << d.done << "/" << d.count;

    // A name may hold angle brackets itself, and they are kept; the size is added as the last
    // bracketed part. NodeName takes that part off again.
    EXPECT_EQ(FileNodeText(QStringLiteral("a<b>.txt"), 10), QStringLiteral("a<b>.txt<10 B>"));
    EXPECT_EQ(NodeName(QStringLiteral("报告.doc<1.0 KB>")), QStringLiteral("报告.doc"));
    // Two scales meet in one line: the amounts divide by 1024 (2048 is 2KB) and the speed by 1000
    // (2500 is 2.5 KB/s).
    EXPECT_EQ(FileProgressLine(2048, 3 * 1048576 + 1, 2500), QStringLiteral("2KB/3MB， 2.5 KB/s"));
}

// The extension starts at the last dot and keeps its case. A name without a dot leaves the field
// empty, so the argument begins with the comma.
TEST(ChatFilesTexts, ExtensionCounters)
{
    EXPECT_EQ(ExtensionCounterArgument(QStringLiteral("/tmp/a.B.Doc"), 42), QStringLiteral(".Doc,42,0"));
    EXPECT_EQ(ExtensionCounterArgument(QStringLiteral("/tmp/README"), 7), QStringLiteral(",7,0"));
}

// Offered returns true when the face may start at once. Ended returns the id to start next, or 0
// for none. Since 12 was withdrawn while waiting, the end of 11 leads straight to 13.
TEST(ChatFilesFaces, OneFaceAtATimeInOfferOrder)
{
    TFaceQueue q;
    EXPECT_TRUE(q.Offered(11));
    EXPECT_FALSE(q.Offered(12));
    EXPECT_FALSE(q.Offered(13));
    EXPECT_EQ(q.Ended(12), 0u) << "a waiting face withdrawn starts nothing";
    EXPECT_EQ(q.Ended(11), 13u);
    EXPECT_EQ(q.Ended(13), 0u);
    EXPECT_FALSE(q.Running());
    EXPECT_TRUE(q.Offered(14));
}

TEST(ChatFilesLinks, OnlyWrittenFilesOpen)
{
    QTemporaryDir tmp;
    const QString saved = tmp.filePath(QStringLiteral("收到的 文件.txt"));
    const QString other = tmp.filePath(QStringLiteral("other.sh"));
    touch(saved);
    touch(other);
    TWrittenFiles written;
    written.Add(saved);
    EXPECT_TRUE(written.MayOpenFile(saved));
    // The folder "sub" does not exist, so the path has to be cleaned as text; looking it up on
    // disk as written would fail.
    EXPECT_TRUE(written.MayOpenFile(tmp.path() + QStringLiteral("/./sub/../收到的 文件.txt")));
    EXPECT_FALSE(written.MayOpenFile(other));
    EXPECT_FALSE(written.MayOpenFile(QString()));
    EXPECT_EQ(written.FolderToOpen(saved), QDir::cleanPath(tmp.path()));
    EXPECT_TRUE(written.FolderToOpen(other).isEmpty());
    // The path stays recorded, so this shows that existence is checked when the link is used, not
    // only when the file is added.
    QFile::remove(saved);
    EXPECT_FALSE(written.MayOpenFile(saved)) << "a written file that is gone is not opened";
}

TEST(ChatFilesVirusScan, ProgramGetsThePathAsOneArgumentWithoutAShell)
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("args.txt"));
    const QString program = tmp.filePath(QStringLiteral("scanner"));
    // The fake scanner writes how many arguments it got and the first one.
    touch(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                       .arg(out)
                       .toUtf8());
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Passed through a shell, this name would be split at its spaces and semicolon, and the $(...)
    // part would create a file called pwned.
    const QString received = tmp.filePath(QStringLiteral("a \"b\" $(touch pwned); c'd.txt"));
    touch(received);

    // Each of these calls lacks one condition: the flag is off, the program is missing, or the
    // file to scan is missing. None may report a start.
    EXPECT_FALSE(StartVirusScan(false, program, received));
    EXPECT_FALSE(StartVirusScan(true, tmp.filePath(QStringLiteral("missing")), received));
    EXPECT_FALSE(StartVirusScan(true, program, tmp.filePath(QStringLiteral("gone"))));
    ASSERT_TRUE(StartVirusScan(true, program, received));

    // The scanner runs as a separate process, so the test polls for up to 20 seconds. The script
    // writes a .part file and then renames it, so once args.txt exists its content is complete.
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(out) && t.elapsed() < 20000)
        QThread::msleep(20);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("1\n") + received);
    // A command run from the name would create pwned in its working directory, so both the
    // temporary folder and the current one are checked.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}
