// The history manager's backup to the server and restore, with a real client logged in to the messaging fake: the
// backup goes up the server's file stream and the fake serves it back over HTTP at the address it tells the client.
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "app/dialogs/history/HistoryBackupServer.h"
#include "app/dialogs/history/MessagesManagerForm.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelClient.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/transfer/TransferParts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// Shared ground for the backup tests: a real client logged in as bob to the fake server, a history
// file with known content, and the manager form working on both. The tests press the form's own
// buttons and wait for its end signals, then compare what the form said, what the fake server
// holds and what the store contains.
class HistoryBackupTest : public SettingsFixture
{
protected:
    // The order matters: the settings are moved into the client, so they must be complete before
    // it is built, and both parts are attached before Login. The friend-list callback is also set
    // before Login, so that an early answer is counted. A friend list is the sign that the login
    // went through.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(fake.isRunning());
        ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", "bob"}, {"password", "pw"}}).value("ok").toBool());
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        // A free port is picked for the client's own listening, so the test does not depend on a
        // fixed one being unused.
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        TZamtrelProtocolParts::Attach(*client);
        TZamtrelTransferParts::Attach(*client);
        backup = std::make_unique<ServerHistoryBackup>(*client);
        client->OnGettedFriendList = [this](QObject *) { ++friendLists; };
        client->Login("bob", "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return friendLists > 0; }, 20000)) << fake.log().toStdString();

        path = tmp.path() + "/history/bob/MessageHistory.DAT";
        store.SetUserID("bob");
        store.Open(path);
        // 300 messages with ann, a minute apart, and two system messages.
        store.RunInTransaction([&] {
            // Even numbers go from bob to ann and odd ones from ann to bob, so message 0 is bob's
            // at 08:00 and message 299 is ann's at 12:59.
            for (int i = 0; i < 300; ++i)
                store.AddMessage("-1", i % 2 ? "ann" : "bob", i % 2 ? "bob" : "ann", at(i), "\"Arial\",9,[],0",
                                 QString("message %1 with some words to fill the page").arg(i), false);
            store.AddSystemMessage(7, 0, 0, 0, 0, 300, 200, "Notice", "Office closed", "", 0);
            store.AddSystemMessage(8, 1, 0, 0, 0, 300, 200, "Ad", "", "http://example.org/", 0);
        });
    }
    // Taken down from the user to the used: the form can ask for the backup object through its
    // environment, and the backup object was built on the client. Resetting the client first would
    // leave the other two with a dead object behind them.
    void TearDown() override
    {
        form.reset();
        backup.reset();
        client.reset();
        SettingsFixture::TearDown();
    }

    // Minutes count from 08:00 on 1 June 2024 and may run past midnight: at(1000) is 00:40 on 2
    // June.
    static QDateTime at(int minute) { return QDateTime(QDate(2024, 6, 1), QTime(8, 0)).addSecs(60 * minute); }

    // The callbacks read the fixture's members when called, so the form must not outlive the
    // fixture. The caller has to store the result in form, because button(), backUp() and
    // restore() work on that member.
    std::unique_ptr<TMessagesManagerForm> open()
    {
        HistoryManagerEnv e{notices};
        e.ownLoginName = [] { return QString("bob"); };
        e.historyFileName = [this] { return path; };
        e.backupServer = [this]() -> IHistoryBackupServer * { return backup.get(); };
        auto f = std::make_unique<TMessagesManagerForm>(e);
        f->show();
        // The form is still returned if it stays busy; the failure is recorded and the test goes
        // on.
        EXPECT_TRUE(waitFor([&] { return !f->Busy(); }));
        return f;
    }

    // SpeedButton1 starts the backup and SpeedButton2 the restore. The name is the widget's Qt
    // object name, and the result is null when no such button exists.
    QAbstractButton *button(const char *name) { return form->findChild<QAbstractButton *>(name); }

    // Every stored message and system message, as text, in ID order.
    QStringList contents()
    {
        // Message IDs are left out of the text, so a restored message compares equal even if it
        // was stored again under another ID. System messages keep theirs.
        QStringList out;
        for (const auto &m : store.SearchMessages("", "", "", true, ""))
            out << m.Sender + ">" + m.Receiver + "@" + m.SendDateTime.toString(Qt::ISODate) + ":" + m.Message;
        for (const auto &m : store.SearchSystemMessages(1, 1000, QDateTime()).Items)
            out << QString::number(m.MessageID) + ":" + m.Title;
        return out;
    }

    // An empty object means that the server holds no backup.
    QJsonObject serverBackup()
    {
        const QJsonArray all = fake.command({{"cmd", "history_backups"}}).value("backups").toArray();
        return all.isEmpty() ? QJsonObject() : all.first().toObject();
    }

    // Clicks and waits for the end; false when it did not come.
    bool backUp(bool *ok)
    {
        // The spy has to exist before the click, or a signal sent during the click would be
        // missed.
        QSignalSpy ended(form.get(), &TMessagesManagerForm::BackupEnded);
        button("SpeedButton1")->click();
        if (!waitFor([&] { return !ended.isEmpty(); }, 30000))
            return false;
        *ok = ended.first().at(0).toBool();
        // True says that the operation ended, not that it succeeded; success is in *ok, which
        // stays untouched on a timeout.
        return true;
    }
    bool restore(bool *ok, int *added)
    {
        QSignalSpy ended(form.get(), &TMessagesManagerForm::RestoreEnded);
        button("SpeedButton2")->click();
        if (!waitFor([&] { return !ended.isEmpty(); }, 30000))
            return false;
        *ok = ended.first().at(0).toBool();
        *added = ended.first().at(1).toInt();
        return true;
    }

    FakeServer fake;
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<ServerHistoryBackup> backup;
    int friendLists = 0;
    QString path;
    // The test's own access to the file the form gets by name. It stays open during backup and
    // restore, so both run against a history in use.
    TZamtrelDBHistory store;
    zam::test::FakeUserNotices notices;
    std::unique_ptr<TMessagesManagerForm> form;
};

} // namespace

// One history goes through the whole cycle, and the steps build on each other: the first backup
// must find the server empty, the restore needs that backup, and the final question needs one to
// replace.
TEST_F(HistoryBackupTest, ABackupGoesToTheServerAndARestoreMergesItOnce)
{
    form = open();
    // Nothing on the server yet: a restore says so, a backup does not ask.
    button("SpeedButton2")->click();
    EXPECT_EQ(notices.shown.value(0), "提示: 没有备份记录！");
    const QStringList before = contents();
    bool ok = false;
    ASSERT_TRUE(backUp(&ok)) << fake.log().toStdString();
    EXPECT_TRUE(ok) << notices.shown.join('\n').toStdString();
    EXPECT_TRUE(notices.asked.isEmpty());
    EXPECT_EQ(notices.shown.value(1), "提示: 消息记录已成功备份至服务器");
    EXPECT_EQ(button("SpeedButton1")->text(), "备份");
    EXPECT_TRUE(button("SpeedButton1")->isEnabled());
    // The server has the whole file, taken from the history's own name and uploaded as the login's backup.
    const QJsonObject kept = serverBackup();
    EXPECT_EQ(kept.value("login").toString(), "bob");
    EXPECT_EQ(kept.value("name").toString(), "MessageHistory.DAT");
    // A SQLite database file starts with this text, which shows that the database itself arrived.
    EXPECT_TRUE(QByteArray::fromHex(kept.value("content").toString().toLatin1()).startsWith("SQLite format 3"));
    // The store stayed open all along, and its copy is gone.
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(QDir(tmp.path() + "/history/bob/Backup").isEmpty());
    // The server tells where the backup is.
    ASSERT_TRUE(waitFor([&] { return !backup->BackupUrl().isEmpty(); }));
    EXPECT_EQ(backup->BackupUrl(), kept.value("url").toString());

    // Some history lost, something new written: the restore brings back exactly what was lost.
    const auto all = store.SearchMessages("", "", "", true, "");
    // Rows 0, 5, 10 up to 195 go, 40 in total. The list was read beforehand, so its indexes do not
    // shift as rows are deleted.
    for (int i = 0; i < 40; ++i)
        store.DeleteMessage(all.at(i * 5).ID);
    store.DeleteAllSystemMessages();
    store.AddMessage("-1", "ann", "bob", at(1000), "", "after the backup", false);
    const QString fresh = contents().filter(":after the backup").value(0);
    notices.shown.clear();
    int added = -1;
    ASSERT_TRUE(restore(&ok, &added));
    EXPECT_TRUE(ok) << notices.shown.join('\n').toStdString();
    // 40 deleted messages and 2 system messages come back; the other 260 are recognised as present
    // and not added twice.
    EXPECT_EQ(added, 42);
    EXPECT_TRUE(notices.asked.value(0).startsWith("提示: 确定要将 ")) << notices.asked.value(0).toStdString();
    EXPECT_EQ(notices.shown.value(0), "提示: 恢复消息记录成功！");
    EXPECT_EQ(button("SpeedButton2")->text(), "恢复");
    QStringList expected = before;
    expected << fresh;
    QStringList now = contents();
    // Both sides are sorted because restored rows need not return to their old places in the
    // listing.
    expected.sort();
    now.sort();
    EXPECT_EQ(now.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_FALSE(QFile::exists(path + ".TEMP"));

    // The same backup again adds nothing, and says it went well.
    const QStringList once = contents();
    notices.shown.clear();
    ASSERT_TRUE(restore(&ok, &added));
    EXPECT_TRUE(ok);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(notices.shown.value(0), "提示: 恢复消息记录成功！");
    EXPECT_EQ(contents().join('\n').toStdString(), once.join('\n').toStdString());

    // Replacing the server's backup asks first, with its time; Cancel sends nothing.
    notices.asked.clear();
    notices.answer = false;
    button("SpeedButton1")->click();
    // There is no wait after the click, so the question, the Cancel and the return to the idle
    // button all have to happen within it.
    EXPECT_TRUE(notices.asked.value(0).startsWith("提示: 确定要替换服务器上")) << notices.asked.value(0).toStdString();
    EXPECT_TRUE(button("SpeedButton1")->isEnabled());
    EXPECT_EQ(button("SpeedButton1")->text(), "备份");
    EXPECT_FALSE(backup->Uploading());
}

TEST_F(HistoryBackupTest, AnInterruptedBackupLeavesTheHistoryAsItWas)
{
    form = open();
    const QStringList before = contents();

    // The server's connection drops half way through the upload.
    ASSERT_TRUE(fake.command({{"cmd", "history_backup_config"}, {"cut_after", 8192}}).value("ok").toBool());
    // Starts as true, so the check for false below passes just when the signal reported the
    // failure.
    bool ok = true;
    // A dropped connection must still end in BackupEnded; without it the form would leave its user
    // waiting.
    ASSERT_TRUE(backUp(&ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(notices.shown.value(0).startsWith("提示: 备份消息记录时出错："))
        << notices.shown.value(0).toStdString();
    EXPECT_TRUE(button("SpeedButton1")->isEnabled());
    EXPECT_EQ(button("SpeedButton1")->text(), "备份");
    // The part that did arrive must not be kept as a backup.
    EXPECT_TRUE(serverBackup().isEmpty());
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(QDir(tmp.path() + "/history/bob/Backup").isEmpty());
}

TEST_F(HistoryBackupTest, ACutOrForeignDownloadRestoresNothing)
{
    form = open();
    const QStringList before = contents();
    bool ok = true;
    // A backup on the server with more in it than here, served cut short, then not as a history file at all.
    {
        TZamtrelDBHistory other;
        other.SetUserID("bob");
        other.Open(tmp.path() + "/other/MessageHistory.DAT");
        other.AddMessage("-1", "ann", "bob", at(5000), "", "only in the backup", false);
        // Closed before the file is read as raw bytes below, so that the message is in the file by
        // then.
        other.Close();
    }
    const QByteArray backupFile = zamtest::readFile(tmp.path() + "/other/MessageHistory.DAT");
    // The first case has valid content that arrives incomplete, the second arrives complete but is
    // no database. Both must end in the same error and leave the history unchanged.
    struct Case
    {
        const char *what;
        QByteArray content;
        bool cut;
    } cases[] = {{"cut download", backupFile, true}, {"not a history file", QByteArray(9000, 'x'), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fake.command({{"cmd", "history_backup_config"}, {"http_cut", c.cut}}).value("ok").toBool());
        // The file is put straight into the fake, without an upload by this client, and travels as
        // hex because JSON cannot carry raw bytes.
        ASSERT_TRUE(fake.command({{"cmd", "history_backup_put"},
                                  {"login", "bob"},
                                  {"content", QString::fromLatin1(c.content.toHex())}})
                        .value("ok")
                        .toBool());
        ASSERT_TRUE(waitFor([&] { return !backup->BackupUrl().isEmpty(); }, 20000)) << fake.log().toStdString();
        notices.shown.clear();
        int added = -1;
        ASSERT_TRUE(restore(&ok, &added));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(notices.shown.value(0).startsWith("错误: 恢复消息记录失败: "))
            << notices.shown.value(0).toStdString();
        EXPECT_TRUE(button("SpeedButton2")->isEnabled());
        EXPECT_EQ(button("SpeedButton2")->text(), "恢复");
        EXPECT_EQ(contents(), before);
        EXPECT_FALSE(QFile::exists(path + ".TEMP"));
    }

    // Served whole, the same backup merges its one new message.
    ASSERT_TRUE(fake.command({{"cmd", "history_backup_config"}, {"http_cut", false}}).value("ok").toBool());
    ASSERT_TRUE(
        fake.command(
                {{"cmd", "history_backup_put"}, {"login", "bob"}, {"content", QString::fromLatin1(backupFile.toHex())}})
            .value("ok")
            .toBool());
    int added = -1;
    ASSERT_TRUE(restore(&ok, &added));
    EXPECT_TRUE(ok) << notices.shown.join('\n').toStdString();
    // The cut download used these same bytes, so this shows that the cut made it fail and that a
    // failed restore does not block a later one.
    EXPECT_EQ(added, 1);
    EXPECT_EQ(contents().size(), before.size() + 1);
}
