// The folder dialogs between two real clients logged in to the messaging fake, over the client's folder transfer,
// with direct links and through the relay: a tree with Chinese names and sub-folders arrives byte for byte, an
// existing file is skipped when the user says no, the counters reach the server hooks, and a sender that goes away
// leaves the receiving dialog saying so; face pictures arrive one at a time without a question. Pictures of both
// dialogs go to ${build}/artifacts/chat_files.
#include "DialogDriver.h"
#include "transfer/TransferFixture.h"

#include "app/chat/files/FaceReceiver.h"
#include "app/chat/files/FolderDialogs.h"
#include "client/transfer/FolderTransmitter.h"
#include "common/FakeUserNotices.h"

#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

using namespace zam::app::files;
using namespace zamtest;

namespace {

// A file that can't be opened gives an empty array, the same result as an empty file, so a byte
// comparison alone doesn't prove that a file exists; filesBelow supplies that half of the check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Paths come back relative to root, so the lists of a source tree and a received tree can be
// compared directly. Hidden files are included so that a leftover under a dotted name would show
// up too. Folders are not listed, so an empty one needs its own check.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting makes the result comparable with a fixed list.
    out.sort();
    return out;
}

// Searches nested rows as well as top-level ones and matches only the start of column 0, so a
// caller may leave out whatever the dialog appends to a name. Returns null when no row matches.
QTreeWidgetItem *findText(QTreeWidget *tree, const QString &prefix)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(prefix))
            return *it;
    return nullptr;
}

// The bool parameter selects the route: true waits for direct links after login, false refuses
// them before login so that the transfer has to use the relay. Each test body repeats that
// prologue, and its order matters.
class ChatFolderDialogs : public TransferFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // The hooks hold references to the side and to this fixture, so a dialog built from them must
    // not be used after either is gone.
    TFolderDialogHooks hooksOf(Side &s)
    {
        TFolderDialogHooks h;
        // Reads the side's member at every call instead of fixing its value when the dialog is
        // built.
        h.Transfers = [&s] { return s.parts; };
        // Only bob has a caption. For alice the empty result lets the tests see the fallback,
        // where the receiving dialog shows the bare login.
        h.Caption = [](const QString &login) { return login == "bob" ? QStringLiteral("鲍勃") : QString(); };
        // Both sides write to one list, so the side is told apart by address and put in front: a
        // call from Alice without an argument is stored as "a:Inc_Log_SendFolderTimes()".
        h.Procedure = [this, &s](const QString &name, const QString &arg) {
            procedures << (&s == &a ? "a:" : "b:") + name + "(" + arg + ")";
        };
        // Stands in for a folder picker: the answer is the side's inbox at once, so received trees
        // land in a folder below it.
        h.ChooseFolder = [&s](const QString &) { return s.inbox.path(); };
        h.Notices = &notices;
        return h;
    }

    // Builds three files at three depths plus one empty folder. The top folder therefore has three
    // direct children: one file and two sub-folders. Names contain spaces, Chinese characters and
    // "<&>", which would expose a path or markup mix-up.
    QString makeTree()
    {
        const QString root = source.path() + QStringLiteral("/项目 资料");
        QDir().mkpath(root + QStringLiteral("/子 文件夹/深层"));
        QDir().mkpath(root + QStringLiteral("/空目录"));
        makeFile(root + QStringLiteral("/说明.txt"), 5000, 1);
        makeFile(root + QStringLiteral("/子 文件夹/图 1.png"), 300000, 2);
        makeFile(root + QStringLiteral("/子 文件夹/深层/数据 <&>.dat"), 1200000, 3);
        return root;
    }

    zam::test::FakeUserNotices notices;
    QStringList procedures;
};

} // namespace

TEST_P(ChatFolderDialogs, ATreeTravelsThroughBothDialogsAndAnExistingFileIsSkippedOnNo)
{
    if (!GetParam())
        refuseDirectLinks();
    loginBoth();
    if (GetParam())
        waitDirectLinks();
    const QString root = makeTree();
    // Bob already has one of the files: the dialog asks, he says no, his file stays as it was.
    const QString existing = b.inbox.path() + QStringLiteral("/项目 资料/说明.txt");
    // QFile does not create parent folders, so the target folder has to exist before the file can
    // be opened for writing.
    QDir().mkpath(QFileInfo(existing).absolutePath());
    {
        // The inner block closes the file, so "mine" is on disk before the transfer looks at it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }

    // QPointer turns null if the dialog is destroyed, which lets the later wait and its failure
    // message test for that instead of touching a dead object.
    QPointer<TSendFolderDialog> send = new TSendFolderDialog(hooksOf(a), "bob");
    send->show();
    EXPECT_EQ(send->lbInformation->text(), QStringLiteral("您要给 鲍勃<bob> 传输文件夹。"));
    send->AddFolder(root);
    send->AddFolder(root + QStringLiteral("/子 文件夹")); // already listed: rescanned in place, not added
    ASSERT_EQ(send->tvFiles->topLevelItemCount(), 1);
    // The size is part of the row text: 1200000 / 1048576 is about 1.14, shown as 1.1 MB.
    ASSERT_NE(findText(send->tvFiles, QStringLiteral("数据 <&>.dat<1.1 MB>")), nullptr);
    send->grab().save(chatFilesArtifacts() + QStringLiteral("/folder_send_list.png"));

    ASSERT_TRUE(send->Send());
    ASSERT_TRUE(waitFor([&] { return !b.folderOffers.empty(); }, 20000));
    EXPECT_EQ(send->StateTextOf("bob"), QStringLiteral("等待接收"));
    EXPECT_FALSE(send->btSend->isEnabled());
    const FolderOffer offer = b.folderOffers.back();

    QPointer<TReceiveFolderDialog> recv =
        new TReceiveFolderDialog(hooksOf(b), offer.id, offer.count, offer.from, offer.lines);
    recv->show();
    EXPECT_EQ(recv->lbInformation->text(), QStringLiteral("alice 要给您传输文件夹。"));
    // Fatal on purpose, because topLevelItem(0) is null in an empty tree and the next line
    // dereferences it.
    ASSERT_GE(recv->tvFiles->topLevelItemCount(), 1);
    EXPECT_EQ(recv->tvFiles->topLevelItem(0)->text(0), QStringLiteral("项目 资料")) << "shown without brackets";
    recv->grab().save(chatFilesArtifacts() + QStringLiteral("/folder_receive_offer.png"));

    QString asked;
    // Must be set up before Accept: while the question runs its own event loop the code below
    // can't continue, and the answer can come only from a timer that is already running.
    whenModal([&](QDialog *d) {
        asked = d->findChild<QLabel *>(QStringLiteral("Label1"))->text();
        d->grab().save(chatFilesArtifacts() + QStringLiteral("/folder_receive_replace.png"));
        clickButton(d, "btNO");
    });
    ASSERT_TRUE(recv->Accept());
    EXPECT_EQ(recv->btCancel->text(), QStringLiteral("停止"));
    // The two ends finish separately, so both are awaited. The skipped file does not keep the
    // sender from reaching RecipientCompleted.
    ASSERT_TRUE(
        waitFor([&] { return recv && recv->Finished() && send && send->StateOf("bob") == RecipientCompleted; }, 90000))
        << (recv ? recv->lblState->text().toStdString() : std::string("receive dialog gone"));

    EXPECT_EQ(recv->lblState->text(), QStringLiteral("传输完毕！"));
    EXPECT_EQ(recv->btCancel->text(), QStringLiteral("关闭"));
    EXPECT_EQ(asked, QStringLiteral("此文件夹已包含一个名为“说明.txt”的文件。"));
    EXPECT_EQ(readAll(existing), QByteArray("mine"));
    EXPECT_NE(findText(recv->tvFiles, QStringLiteral("说明.txt (文件已存在，跳过)")), nullptr);
    ASSERT_EQ(recv->tvFiles->topLevelItemCount(), 1) << "the tree as it arrived, nothing twice";
    EXPECT_EQ(recv->tvFiles->topLevelItem(0)->childCount(), 3);
    // Only the two files that really travelled are compared; the third differs from its source
    // because Bob kept his own.
    for (const QString &rel : {QStringLiteral("子 文件夹/图 1.png"), QStringLiteral("子 文件夹/深层/数据 <&>.dat")})
        EXPECT_EQ(md5File(b.inbox.path() + QStringLiteral("/项目 资料/") + rel), md5File(root + "/" + rel))
            << rel.toStdString();
    EXPECT_TRUE(QFileInfo(b.inbox.path() + QStringLiteral("/项目 资料/空目录")).isDir());
    // The expected order is that of QString's sort by character code: 子 (U+5B50) comes before 说
    // (U+8BF4), and within the sub-folder 图 (U+56FE) before 深 (U+6DF1).
    EXPECT_EQ(filesBelow(b.inbox.path()), (QStringList{QStringLiteral("项目 资料/子 文件夹/图 1.png"),
                                                       QStringLiteral("项目 资料/子 文件夹/深层/数据 <&>.dat"),
                                                       QStringLiteral("项目 资料/说明.txt")}))
        << "no partial files left, nothing else written";

    EXPECT_EQ(send->StateTextOf("bob"), QStringLiteral("任务已完成"));
    EXPECT_EQ(send->lblState->text(), QStringLiteral("所有任务已结束。"));
    EXPECT_EQ(send->lblSpeed->text(), QStringLiteral("请关闭窗口！"));
    // These look for whole entries anywhere in the list, so other recorded calls and their order
    // don't matter. The sizes are those given in makeTree: 300000 for the .png and 1200000 for the
    // .dat.
    EXPECT_TRUE(procedures.contains("a:Inc_Log_SendFolderTimes()"));
    EXPECT_TRUE(procedures.contains("b:Inc_Log_RecvFolderTimes()"));
    EXPECT_TRUE(procedures.contains("b:Inc_FileExt_Log_Counter_Recver(.png,300000,0)"));
    EXPECT_TRUE(procedures.contains("a:Inc_Log_SendFileLengthByFolder(1200000)"));
    send->grab().save(chatFilesArtifacts() + QStringLiteral("/folder_send_done.png"));
    recv->grab().save(chatFilesArtifacts() + QStringLiteral("/folder_receive_done.png"));
    delete send;
    delete recv;
}

TEST_P(ChatFolderDialogs, RefusingAndASenderThatGoesAwayAreShownOnBothSides)
{
    if (!GetParam())
        refuseDirectLinks();
    loginBoth();
    if (GetParam())
        waitDirectLinks();
    const QString root = makeTree();
    // 64 MiB, 67108864 bytes, so that plenty is still to come when the sender is removed at the
    // start of this file.
    makeFile(root + QStringLiteral("/大文件.bin"), 64 * 1024 * 1024, 9);

    QPointer<TSendFolderDialog> send = new TSendFolderDialog(hooksOf(a), "bob");
    send->AddFolder(root);
    ASSERT_TRUE(send->Send());
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }, 20000));
    {
        const FolderOffer offer = b.folderOffers.back();
        QPointer<TReceiveFolderDialog> recv =
            new TReceiveFolderDialog(hooksOf(b), offer.id, offer.count, offer.from, offer.lines);
        recv->CancelClicked(); // "拒绝"
        ASSERT_TRUE(waitFor([&] { return send->StateTextOf("bob") == QStringLiteral("拒绝接收"); }, 20000));
        delete recv;
    }

    // Offered again; Bob accepts, then Alice's client goes away in the middle of the big file.
    send->CancelAll();
    // After CancelAll the same dialog can send again with its list intact; the folder is not added
    // a second time.
    EXPECT_TRUE(send->btSend->isEnabled());
    ASSERT_TRUE(send->Send());
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 2; }, 20000));
    // The last entry belongs to the second round; the first one was refused above.
    const FolderOffer offer = b.folderOffers.back();
    QPointer<TReceiveFolderDialog> recv =
        new TReceiveFolderDialog(hooksOf(b), offer.id, offer.count, offer.from, offer.lines);
    ASSERT_TRUE(recv->Accept());
    // Alice goes the moment Bob starts on the big file, before its bytes can all have come.
    TZamtrelFolderTransmitter *r = b.folders->Find(offer.id, "alice");
    ASSERT_NE(r, nullptr);
    bool gone = false;
    // The handler already installed is kept and called first from the replacement, so the
    // receiving side goes on as usual until the sender vanishes.
    auto shown = r->OnReceiveFile;
    r->OnReceiveFile = [&, shown](TZamtrelFolderTransmitter *t, const QString &login, const QString &path) {
        shown(t, login, path);
        if (!gone && path.contains(QStringLiteral("大文件.bin"))) {
            // Set before the teardown so that a further call can't repeat it. The dialog is
            // deleted before the client whose transfers it uses. This callback belongs to Bob's
            // transmitter, so destroying Alice's objects doesn't destroy the caller.
            gone = true;
            delete send;
            a.client.reset();
        }
    };
    ASSERT_TRUE(waitFor([&] { return gone; }, 60000));
    // Finished also becomes true when the transfer fails, so the state text below has to tell
    // failure from success.
    ASSERT_TRUE(waitFor([&] { return recv->Finished(); }, 60000));
    EXPECT_EQ(recv->btCancel->text(), QStringLiteral("关闭"));
    EXPECT_FALSE(recv->lblState->text().isEmpty());
    EXPECT_NE(recv->lblState->text(), QStringLiteral("传输完毕！")) << "the failure is said, not a success";
    recv->grab().save(chatFilesArtifacts() + QStringLiteral("/folder_receive_sender_gone.png"));
    EXPECT_FALSE(QFileInfo::exists(b.inbox.path() + QStringLiteral("/项目 资料/大文件.bin")))
        << "an incomplete file never takes the target's name";
    delete recv;
}

// A recipient who refused gets the list again from its row's menu while the transfer stands; "取消(&T)" ends an open
// recipient's part. The menu shows only what the row allows.
TEST_P(ChatFolderDialogs, ARecipientIsOfferedTheListAgainFromItsRow)
{
    if (!GetParam())
        refuseDirectLinks();
    loginBoth();
    if (GetParam())
        waitDirectLinks();
    const QString root = makeTree();
    QPointer<TSendFolderDialog> send = new TSendFolderDialog(hooksOf(a), "bob");
    send->AddFolder(root);
    EXPECT_FALSE(send->ResendTo("bob")) << "nothing under way yet";
    ASSERT_TRUE(send->Send());
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 1; }, 20000));
    // UsersMenu takes no recipient, so the row is made current first.
    send->lvUsers->setCurrentItem(send->lvUsers->topLevelItem(0));
    QMenu *menu = send->UsersMenu();
    ASSERT_NE(menu, nullptr);
    // An action's visible flag can be read without popping the menu up, so no modal menu loop is
    // needed here.
    EXPECT_FALSE(send->miSend->isVisible()) << "waiting: nothing to offer again";
    EXPECT_TRUE(send->miStop->isEnabled());
    {
        const FolderOffer offer = b.folderOffers.back();
        QPointer<TReceiveFolderDialog> recv =
            new TReceiveFolderDialog(hooksOf(b), offer.id, offer.count, offer.from, offer.lines);
        recv->CancelClicked(); // "拒绝"
        ASSERT_TRUE(waitFor([&] { return send->StateTextOf("bob") == QStringLiteral("拒绝接收"); }, 20000));
        delete recv;
    }
    // Called again for its effect on the items: the recipient's state has changed from waiting to
    // refused since the last call.
    send->UsersMenu();
    EXPECT_TRUE(send->miSend->isEnabled());
    EXPECT_FALSE(send->miStop->isVisible());
    // trigger runs the connected code directly, so the new state can be checked on the next line.
    // A disabled action would ignore it.
    send->miSend->trigger();
    EXPECT_EQ(send->StateOf("bob"), RecipientOffered);
    ASSERT_TRUE(waitFor([&] { return b.folderOffers.size() == 2; }, 20000));
    const FolderOffer offer = b.folderOffers.back();
    EXPECT_EQ(offer.id, b.folderOffers.front().id) << "the same transfer, offered again";
    QPointer<TReceiveFolderDialog> recv =
        new TReceiveFolderDialog(hooksOf(b), offer.id, offer.count, offer.from, offer.lines);
    ASSERT_TRUE(recv->Accept());
    ASSERT_TRUE(waitFor([&] { return send->StateOf("bob") == RecipientCompleted; }, 60000))
        << send->StateTextOf("bob").toStdString();
    // The name lists are compared before the contents, since a missing file would read as empty.
    // Bob's inbox held nothing beforehand, so no question interrupts this transfer and the whole
    // tree must match.
    EXPECT_EQ(filesBelow(b.inbox.path() + QStringLiteral("/项目 资料")), filesBelow(root));
    for (const QString &f : filesBelow(root))
        EXPECT_EQ(readAll(b.inbox.path() + QStringLiteral("/项目 资料/") + f), readAll(root + "/" + f))
            << f.toStdString();
    delete recv;
    delete send;
}

// GoogleTest expands the parameters when it initialises, so the TEST_P further down is covered as
// well. The name generator makes the two runs end in /Direct and /Relayed.
INSTANTIATE_TEST_SUITE_P(Links, ChatFolderDialogs, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? std::string("Direct") : std::string("Relayed"); });

TEST_P(ChatFolderDialogs, FacePicturesArriveOneAtATimeWithoutAQuestion)
{
    if (!GetParam())
        refuseDirectLinks();
    loginBoth();
    if (GetParam())
        waitDirectLinks();
    const QString first = makeFile(source.path() + QStringLiteral("/0123456789abcdef0123456789abcdef.gif"), 200000, 11);
    const QString second = makeFile(source.path() + QStringLiteral("/笑脸 2.png"), 90000, 12);
    QTemporaryDir faces;
    QStringList ends;
    TFaceReceiverHooks hooks;
    hooks.Transfers = [this] { return b.parts; };
    // The test creates only the temporary folder, not "received" below it, so that sub-folder has
    // to come into being during the transfer.
    hooks.FacesFolder = [&] { return faces.path() + QStringLiteral("/received"); };
    // Records name and outcome together, for instance "笑脸 2.png+" for an arrival and a trailing
    // "-" for a failure.
    hooks.Ended = [&](const QString &file, bool arrived) {
        ends << QFileInfo(file).fileName() + (arrived ? "+" : "-");
    };
    // Declared after the list and folder its hooks refer to, so it is destroyed before them.
    TFaceReceiver receiver(hooks);

    a.parts->SendFile("bob", first, 1);
    a.parts->SendFile("bob", second, 1);
    ASSERT_TRUE(waitFor([&] { return b.offers.size() == 2; }, 20000));
    // The offers are handed over by hand, one right after the other, so the second comes while the
    // first is still running: one running, one waiting.
    receiver.Offered(b.offers[0]);
    receiver.Offered(b.offers[1]);
    EXPECT_TRUE(receiver.Running());
    EXPECT_EQ(receiver.Waiting(), 1) << "the second face waits for the first";
    // Failed files are counted too, so a failure ends the wait early and shows up as "-" in the
    // comparison below, which also checks the order.
    ASSERT_TRUE(waitFor([&] { return ends.size() == 2; }, 60000));
    EXPECT_EQ(ends,
              (QStringList{QStringLiteral("0123456789abcdef0123456789abcdef.gif+"), QStringLiteral("笑脸 2.png+")}));
    EXPECT_EQ(md5File(faces.path() + QStringLiteral("/received/笑脸 2.png")), md5File(second));
    EXPECT_EQ(md5File(faces.path() + QStringLiteral("/received/0123456789abcdef0123456789abcdef.gif")), md5File(first));
    EXPECT_FALSE(receiver.Running());
}
