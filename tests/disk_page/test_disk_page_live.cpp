// The disk page with the real disk client against the loopback disk server: listing, uploads with a replace,
// folder and file downloads, delete, and a server that drops the link in the middle of a download.

#include "FakeDiskRemote.h"
#include "disk/PyFake.h"
#include "app/disk/DiskClientAdapter.h"
#include "app/disk/DiskPageServices.h"
#include "app/disk/NetWorkDiskPage.h"
#include "client/disk/NetWorkDiskClient.h"
#include "client/disk/NetWorkDiskDownloader.h"
#include "client/transfer/DiskUpload.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMimeData>
#include <QUrl>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam::app::disk;
using zam::disk::TZamtrelNetWorkDiskClient;

namespace {

// Answers the page's questions about login and server. The fixture must fill in port and adapter
// before the page connects, since PrepareConnect follows the adapter pointer and hands it the
// port.
struct PageServices : IDiskPageServices
{
    bool MessagingConnected() const override { return true; }
    int DiskServerPort() const override { return port; }
    void PrepareConnect() override { adapter->SetServer("127.0.0.1", port, {}); }
    QString LoginName() const override { return "corp+alice"; }
    QString Password() const override { return "secret"; }
    int port = 0;
    DiskClientAdapter *adapter = nullptr;
};

// The digest is lower-case hex, to be compared with the server's as it stands. A file that cannot
// be opened gives an empty array, which matches no real digest.
QByteArray md5Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Puts the real page, adapter and client together over a loopback server. Commands sent through
// fake change or read the server's side directly, while the page reaches it through the client;
// tests compare the two and need waits because the client's events arrive later.
struct DiskPageLive : ::testing::Test
{
    void SetUp() override
    {
        fake = std::make_unique<zamtest::PyFake>("disk_server.py");
        ASSERT_TRUE(fake->ok());
        client = std::make_unique<TZamtrelNetWorkDiskClient>();
        client->InternalVersion = 0x00010001;
        zam::transfer::UseStreamUploads(*client);
        adapter = std::make_unique<DiskClientAdapter>(*client);
        services.port = fake->port(0);
        services.adapter = adapter.get();
        page = std::make_unique<NetWorkDiskPage>(*adapter, asks, notices, services);
        page->resize(560, 420);
        // Needs the page to exist, because the handlers capture its address.
        wire();
        page->show();
    }
    void TearDown() override
    {
        // The page works through the adapter, so it goes first; the adapter and the fake server
        // live on until the members are destroyed.
        page.reset();
        client.reset();
    }

    // What the main window's event bridge does for the page.
    void wire()
    {
        using namespace zam::disk;
        auto *p = page.get();
        client->OnConnectStateChanged = [p](TZamtrelNetWorkDiskClient *) { p->OnConnectStateChanged(); };
        client->OnLoginResult = [p](TZamtrelNetWorkDiskClient *, uint8_t r) { p->OnLoginResult(r); };
        client->OnLoginFailed = [p](TZamtrelNetWorkDiskClient *, const QString &e) { p->OnLoginFailed(e); };
        client->OnDirectoryListReady = [p](TZamtrelNetWorkDiskClient *) { p->OnDirectoryListReady(); };
        client->OnNewDirResult = [p](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *d) {
            p->OnNewDirResult(DiskClientAdapter::Info(d));
        };
        client->OnRenamedDir = [p](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *d) {
            DiskEntry e;
            e.isDir = true;
            e.id = d->Id;
            e.name = d->Name;
            p->OnRenamed(e, d->ParentId);
        };
        client->OnRenamedFile = [p](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskFile *f) {
            // A file with no Directory set is reported under id 0, the root folder.
            p->OnRenamed(DiskClientAdapter::Entry(f), f->Directory ? f->Directory->Id : 0);
        };
        client->OnDeleteResult = [p](TZamtrelNetWorkDiskClient *, const QString &keys) { p->OnDeleteResult(keys); };
        client->OnUploadedFile = [p](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskFile *f, const QString &id) {
            p->OnUploadedFile(DiskClientAdapter::Entry(f), f->Directory ? f->Directory->Id : 0, id);
        };
        client->OnUploadFileAborted = [p](TZamtrelNetWorkDiskClient *, const QString &id) { p->OnUploadFileAborted(id); };
        client->OnUploadingFile = [p](TZamtrelNetWorkDiskClient *, INetWorkDiskUpload *u, qint64 pos) {
            // The position comes before the total size here; both are numbers, so swapping them
            // could compile unnoticed.
            p->OnUploadingFile(u->MissionID(), u->FileName(), pos, u->FileSize());
        };
        client->OnGettedUsedSpaceSize = [p](TZamtrelNetWorkDiskClient *) { p->OnGettedUsedSpaceSize(); };
        client->OnNoSpace = [p](TZamtrelNetWorkDiskClient *) { p->OnNoSpace(); };
        // One handler serves both endings; the page tells them apart by Completed().
        auto finished = [p](TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *d) {
            p->OnDownloadFileFinished(d->FileId, d->Completed(), d->ErrorText());
        };
        client->OnDownloadFileCompleted = finished;
        client->OnDownloadFileAborted = finished;
        client->OnDownloadFileTransmitting = [p](TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *d) {
            p->OnDownloadFileTransmitting(d->FileName, d->TransmittedSize(), d->TotalSize());
        };
    }

    QJsonObject cmd(const QJsonObject &c) { return fake->command(c); }
    QTreeWidgetItem *row(const QString &name)
    {
        // Compares the first column with regard to case, so a.txt does not find A.TXT. The item
        // belongs to the tree and can go when the list is refilled, so look it up again by name.
        const auto found = page->FileList()->findItems(name, Qt::MatchExactly);
        return found.value(0);
    }
    bool select(const QStringList &names)
    {
        page->FileList()->clearSelection();
        for (const QString &n : names) {
            // Stops at the first missing name and leaves the earlier ones selected, so a false
            // result should end the test.
            if (!row(n))
                return false;
            row(n)->setSelected(true);
        }
        return true;
    }
    // Waits for the page's queues alone; the server or the list may still be a step behind, so
    // tests wait for those separately.
    bool idle() { return zamtest::waitFor([&] { return !page->Queues().Busy(); }, 30000); }
    QStringList remoteFiles()
    {
        QStringList out;
        const QJsonObject files = cmd({{"op", "tree"}}).value("files").toObject();
        // Each file is an array with its name at index 1 and its size at index 2, giving lines
        // such as old.txt:3000. Sorting makes the result independent of ids.
        for (const auto &v : files)
            out << v.toArray().at(1).toString() + ":" + QString::number(v.toArray().at(2).toInteger());
        out.sort();
        return out;
    }
    void shot(const QString &name)
    {
        const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/disk";
        QDir().mkpath(dir);
        // Laying out and handling events first makes the picture show the current state. Client
        // events may be delivered here too, so the page can move on during a shot.
        page->layout()->activate();
        QCoreApplication::processEvents();
        page->grab().save(dir + "/" + name + ".png");
    }

    std::unique_ptr<zamtest::PyFake> fake;
    std::unique_ptr<TZamtrelNetWorkDiskClient> client;
    std::unique_ptr<DiskClientAdapter> adapter;
    zam::test::FakeDiskAsks asks;
    zam::test::FakeUserNotices notices;
    PageServices services;
    std::unique_ptr<NetWorkDiskPage> page;
    QTemporaryDir tmp;
};

} // namespace

// Takes one disk through a whole session, where each part builds on the files the one before left
// on the server.
TEST_F(DiskPageLive, ListsUploadsWithReplaceDownloadsAndDeletes)
{
    const int docs = cmd({{"op", "mkdir"}, {"parent", 0}, {"name", "docs"}}).value("id").toInt();
    cmd({{"op", "addfile"}, {"dir", docs}, {"name", "inner.bin"}, {"size", 70000}});
    cmd({{"op", "addfile"}, {"dir", 0}, {"name", "old.txt"}, {"size", 3000}});

    page->PageShown();
    ASSERT_TRUE(zamtest::waitFor([&] { return page->StateText() == QString::fromUtf8("目录: 1  文件: 1"); }));
    EXPECT_EQ(page->PathText(), "\\");
    EXPECT_EQ(page->SpaceText(), "0M/100M");
    // 3000 bytes are about 2.9 KB, and the column shows whole units, rounded down.
    EXPECT_EQ(row("old.txt")->text(1), "2KB");
    shot("listing");

    // Two files, one clashing: replaced only after its new copy arrived.
    zamtest::writeFile(tmp.path() + "/up/old.txt", QByteArray(5000, 'n'));
    zamtest::writeFile(tmp.path() + "/up/new.txt", QByteArray(12000, 'w'));
    asks.uploadChoice = {tmp.path() + "/up/old.txt", tmp.path() + "/up/new.txt"};
    // One answer is enough because new.txt does not clash; a further question would get
    // ReplaceCancel and also show up in asked.
    asks.replies = {ReplaceYes};
    page->UploadChosen();
    EXPECT_TRUE(page->MissionsVisible());
    EXPECT_EQ(page->TabText(0), QString::fromUtf8("上传(2)"));
    shot("uploading");
    ASSERT_TRUE(idle());
    EXPECT_EQ(asks.asked, QStringList{"replace old.txt"});
    // The old 3000-byte copy must be gone and the 5000-byte one carry its name, with inner.bin
    // untouched.
    ASSERT_TRUE(zamtest::waitFor([&] { return remoteFiles() == QStringList{"inner.bin:70000", "new.txt:12000", "old.txt:5000"}; }))
        << remoteFiles().join(" ").toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return page->StateText() == QString::fromUtf8("目录: 1  文件: 2"); }));
    EXPECT_FALSE(page->MissionsVisible());

    // The folder and a file to a chosen local folder; the page comes back to the root.
    QDir(tmp.path()).mkpath("dl");
    asks.folderChoice = tmp.path() + "/dl";
    ASSERT_TRUE(select({"docs", "new.txt"}));
    page->DownloadSelected();
    ASSERT_TRUE(idle());
    EXPECT_EQ(zamtest::readFile(tmp.path() + "/dl/new.txt"), QByteArray(12000, 'w'));
    // QJsonObject sorts its keys as text, so this takes the file whose id sorts first. inner.bin
    // was added before the others and is expected to hold it.
    const int innerId = cmd({{"op", "tree"}}).value("files").toObject().keys().first().toInt();
    EXPECT_EQ(md5Of(tmp.path() + "/dl/docs/inner.bin"),
              cmd({{"op", "file"}, {"id", innerId}}).value("md5").toString().toLatin1());
    // Fetching docs takes the page away from the root, so its return is waited for.
    ASSERT_TRUE(zamtest::waitFor([&] { return page->PathText() == "\\"; }));

    // Delete without the question (Shift held).
    ASSERT_TRUE(select({"new.txt"}));
    page->DeleteSelected(true);
    ASSERT_TRUE(zamtest::waitFor([&] { return !row("new.txt"); }));
    EXPECT_EQ(remoteFiles(), (QStringList{"inner.bin:70000", "old.txt:5000"}));
    shot("after-delete");
}

TEST_F(DiskPageLive, ADroppedLinkStopsTheQueueAndKeepsWhatExists)
{
    cmd({{"op", "addfile"}, {"dir", 0}, {"name", "big.bin"}, {"size", 4 << 20}});
    cmd({{"op", "addfile"}, {"dir", 0}, {"name", "small.bin"}, {"size", 100}});
    // The delay stretches the 4 MiB download so that the link can be cut while it is still
    // running.
    cmd({{"op", "config"}, {"http_delay_ms", 50}});
    page->PageShown();
    ASSERT_TRUE(zamtest::waitFor([&] { return page->StateText() == QString::fromUtf8("目录: 0  文件: 2"); }));

    QDir(tmp.path()).mkpath("dl");
    zamtest::writeFile(tmp.path() + "/dl/big.bin", "kept");
    asks.folderChoice = tmp.path() + "/dl";
    // The user agrees to replace big.bin, yet the old content has to survive because the new copy
    // never completes.
    asks.replies = {ReplaceYes};
    ASSERT_TRUE(select({"big.bin", "small.bin"}));
    page->DownloadSelected();
    // A percent sign in the row shows that the download is under way; value(0) gives an empty
    // string while there is no row.
    ASSERT_TRUE(zamtest::waitFor([&] { return page->DownloadRows().value(0).contains("%"); }, 30000))
        << page->DownloadRows().join("|").toStdString();
    shot("downloading");
    cmd({{"op", "close"}});
    ASSERT_TRUE(zamtest::waitFor([&] { return page->StateText() == QString::fromUtf8("连接已断开"); }));
    EXPECT_FALSE(page->Queues().Busy());
    EXPECT_FALSE(page->MissionsVisible());
    EXPECT_EQ(page->FileList()->topLevelItemCount(), 0);
    shot("link-dropped");
    // The old local copy stays whole and no partial file is left beside it once the download has ended.
    EXPECT_TRUE(zamtest::waitFor([&] { return QDir(tmp.path() + "/dl").entryList(QDir::Files) == QStringList{"big.bin"}; }))
        << QDir(tmp.path() + "/dl").entryList(QDir::Files).join(" ").toStdString();
    EXPECT_EQ(zamtest::readFile(tmp.path() + "/dl/big.bin"), "kept");
}

TEST_F(DiskPageLive, NewFolderRenameAndAFullDisk)
{
    cmd({{"op", "addfile"}, {"dir", 0}, {"name", "a.txt"}, {"size", 10}});
    page->PageShown();
    ASSERT_TRUE(zamtest::waitFor([&] { return page->StateText() == QString::fromUtf8("目录: 0  文件: 1"); }));

    // Refused names send nothing; a good one makes the folder.
    asks.inputs = {"bad/name", "新文件夹"};
    // Takes bad/name from inputs, which the page refuses for its slash; the second call then takes
    // the next entry.
    page->NewDir();
    EXPECT_EQ(notices.shown.value(0), QString::fromUtf8("错误: 目录名中不能出现下列任何字符之一\r\n\\ / : * \" < > |"));
    page->NewDir();
    ASSERT_TRUE(zamtest::waitFor([&] { return row(QString::fromUtf8("新文件夹")) != nullptr; }));
    EXPECT_EQ(page->StateText(), QString::fromUtf8("目录: 1  文件: 1"));

    asks.inputs = {"A.TXT ", "b.txt"};
    ASSERT_TRUE(select({"a.txt"}));
    page->RenameSelected(); // only the case differs from its own name: sent, as it is another name
    ASSERT_TRUE(zamtest::waitFor([&] { return row("A.TXT") != nullptr; }));
    // The trailing space in the input was trimmed, and the row is looked up under its new name
    // because the old one no longer matches.
    ASSERT_TRUE(select({"A.TXT"}));
    page->RenameSelected();
    ASSERT_TRUE(zamtest::waitFor([&] { return row("b.txt") != nullptr; }));
    EXPECT_EQ(remoteFiles(), QStringList{"b.txt:10"});

    // A disk without room: everything is cancelled and the user told; what is there stays.
    cmd({{"op", "config"}, {"quota_mib", 1}, {"used", 1048000}});
    // One MiB is 1048576 bytes, so 1048000 used leaves 576, and big.bin with 200000 bytes cannot
    // fit. next.bin with 10 would, but it is cancelled along with it.
    zamtest::writeFile(tmp.path() + "/big.bin", QByteArray(200000, 'b'));
    zamtest::writeFile(tmp.path() + "/next.bin", QByteArray(10, 'n'));
    asks.uploadChoice = {tmp.path() + "/big.bin", tmp.path() + "/next.bin"};
    page->UploadChosen();
    // The first notice is the refused folder name, so the second is the one about space.
    ASSERT_TRUE(zamtest::waitFor([&] { return notices.shown.size() == 2; }));
    EXPECT_EQ(notices.shown.last(), QString::fromUtf8("提示: 抱歉！您的网络硬盘空间不足，任务已取消！"));
    EXPECT_FALSE(page->Queues().Busy());
    EXPECT_EQ(remoteFiles(), QStringList{"b.txt:10"});
    EXPECT_TRUE(page->Button("spbNDUpload")->isEnabled());
}

// Follows a drag from the list to a drop target, and checks that MakeDragData gives data when idle
// and null during a transfer.
TEST_F(DiskPageLive, RowsDraggedToTheDesktopArriveWholeWhenDropped)
{
    const int id = cmd({{"op", "addfile"}, {"dir", 0}, {"name", "drag.bin"}, {"size", 90000}}).value("id").toInt();
    cmd({{"op", "addfile"}, {"dir", 0}, {"name", "other.bin"}, {"size", 10}});
    page->PageShown();
    ASSERT_TRUE(zamtest::waitFor([&] { return page->StateText() == QString::fromUtf8("目录: 0  文件: 2"); }));
    ASSERT_TRUE(select({"drag.bin"}));
    std::unique_ptr<QMimeData> data(page->MakeDragData());
    ASSERT_TRUE(data);
    EXPECT_FALSE(page->Queues().Busy()); // nothing is fetched before the target asks
    // The drop target asks for the addresses: the row is fetched first.
    const QList<QUrl> urls = data->urls();
    // urls() returns with the file already on the disk, so it can be read without a wait.
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QFileInfo(urls.first().toLocalFile()).fileName(), "drag.bin");
    EXPECT_EQ(md5Of(urls.first().toLocalFile()), cmd({{"op", "file"}, {"id", id}}).value("md5").toString().toLatin1());
    EXPECT_FALSE(page->Queues().Busy());
    // While a transfer runs, rows cannot be dragged.
    asks.saveFolder = tmp.path();
    // Slows the server so the download started by OpenItem is still running when the drag is
    // tried.
    cmd({{"op", "config"}, {"http_delay_ms", 50}});
    page->OpenItem(row("drag.bin"));
    EXPECT_EQ(page->MakeDragData(), nullptr);
    // Ends the slow download, so that it is not left running into TearDown.
    page->CancelAllMissions();
}
