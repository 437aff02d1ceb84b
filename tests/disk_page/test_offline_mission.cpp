// Offline files: the panel a mission draws, its link commands, and a file sent to the loopback file node and fetched
// back from it by a receiving mission.

#include "app/chat/files/OfflineFileMission.h"
#include "common/TestUtil.h"
#include "disk/PyFake.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace zam::app::disk;

namespace {

// The chat window as the mission sees it: the view's elements by id, and every call to the client.
struct FakeOfflineHost : IOfflineMissionHost
{
    void AppendHtml(const QString &html) override { appended << html; }
    // Only the latest content of an element is kept, so the tests see where a mission ended up and
    // not the states it passed through.
    void SetInnerHtml(const QString &id, const QString &html) override { inner[id] = html; }
    void SetAttribute(const QString &id, const QString &name, const QString &value) override
    {
        // Attributes and styles are stored under "id.name", the form in which the tests look them
        // up.
        attrs[id + "." + name] = value;
    }
    void SetStyle(const QString &id, const QString &property, const QString &value) override
    {
        styles[id + "." + property] = value;
    }
    void FlashAndSound() override { ++flashes; }
    // The markup in the name is there to show that the panel escapes it.
    QString PeerName() const override { return "Bob <b>"; }
    QString ContactLoginName() const override { return "bob"; }
    bool IsTeamWindow() const override { return team; }
    bool ContactHasMobile() const override { return mobile; }
    bool LoggedIn() const override { return loggedIn; }
    QString MyLoginName() const override { return "alice"; }
    QString MyCaption() const override { return "Alice"; }
    int OfflineKeepDays() const override { return 7; }
    bool ExecuteDBProcedure(const QString &name, const QString &argument) override
    {
        // A call without a login fails and leaves no trace in the log, so a logged procedure means
        // that it was accepted.
        if (!loggedIn)
            return false;
        calls << "proc " + name + " " + argument;
        return true;
    }
    void SendCustomMessage(const QString &receiver, const QString &second, const QString &content) override
    {
        // Logged with or without a login. When a test finds no release, the mission itself held it
        // back.
        calls << "release " + receiver + " " + second + " " + content;
    }
    void SendNoticeMessage(const QString &receiver, const QString &text) override
    {
        // Replacing changes the string in place, hence the copy. The line breaks become "|", so
        // that a notice of several lines can be compared as one entry.
        calls << "notice " + receiver + " " + QString(text).replace("\r\n", "|");
    }
    bool AddHistory(const QString &text) override
    {
        calls << "history " + text;
        return true;
    }
    QString ProgramFolder() const override { return "/opt/zam/"; }
    QString FileExtImagesPath() const override { return "/nonexistent/"; }
    QString NodeHost() const override { return nodeHost; }

    QStringList appended;
    QMap<QString, QString> inner, attrs, styles;
    QStringList calls;
    int flashes = 0;
    bool loggedIn = true;
    bool team = false;
    bool mobile = false;
    // Missions accept file addresses only on this host; the loopback address lets the local file
    // node pass.
    QString nodeHost = "127.0.0.1";
};

// Saves a picture of the panel for a person to look at. The results of mkpath and save are not
// checked, so a folder that can't be written doesn't fail a test.
void shot(const QString &name, const QStringList &html)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/disk";
    QDir().mkpath(dir);
    QTextBrowser view;
    view.resize(480, 220);
    view.setHtml(html.join("\n"));
    view.grab().save(dir + "/" + name + ".png");
}

// The panel as the page would show it after the element updates (only the status span, enough for a look).
QStringList rendered(const FakeOfflineHost &h, const OfflineFileMission &m)
{
    QStringList out;
    // Copied by value, because the host is const and the text is changed below.
    for (QString html : h.appended) {
        const QString status = h.inner.value(m.PercentId());
        if (!status.isEmpty())
            html.replace(QRegularExpression("(<span id=\"" + m.PercentId() + "\"[^>]*>)[^<]*"), "\\1" + status);
        // The action element holds links, so its pattern runs through nested tags up to the
        // closing span before the rule. The status is plain text and can stop at the next tag.
        const QString action = h.inner.value(m.ActionId());
        if (!action.isEmpty())
            html.replace(QRegularExpression("(<span id=\"" + m.ActionId() + "\">).*(</span><hr)"), "\\1" + action + "\\2");
        out << html;
    }
    return out;
}

} // namespace

TEST(OfflineMission, TheOfferPanelNamesTheFileAndItsLinks)
{
    FakeOfflineHost host;
    QPointer<OfflineFileMission> m = OfflineFileMission::CreateReceiving(
        host, "http://127.0.0.1/f?id=5?报告.doc", "bob", QDateTime(QDate(2026, 1, 2), QTime(3, 4)), 1025);
    // The panel is appended by CreateReceiving itself, before any command is given.
    ASSERT_EQ(host.appended.size(), 1);
    const QString html = host.appended.first();
    EXPECT_EQ(m->ShownName(), QString::fromUtf8("报告.doc"));
    EXPECT_TRUE(html.contains(QString::fromUtf8("报告.doc（1 KB）<br>")));
    EXPECT_TRUE(html.contains("Bob &lt;b&gt; 于 "));
    EXPECT_TRUE(html.contains(QString::fromUtf8(" 给您传送了文件(离线传送)：")));
    // Each link carries the mission's id behind its command, so that a click can be led to the
    // right one of several panels.
    for (const QString &link : {"NAccept_", "NSaveAs_", "NDecline_", "NNextAccept_"})
        EXPECT_TRUE(html.contains("href=\"" + link + m->Id + "\"")) << link.toStdString();
    EXPECT_TRUE(html.contains("id=\"Percent_" + m->Id + "\" style=\"position:relative;top:18px;left:5px;\">" +
                              QString::fromUtf8("还未接收...")));
    shot("offline-offer", rendered(host, *m));
    // A mission frees itself only after it has finished. This one never started, so the test has
    // to delete it.
    delete m;
}

TEST(OfflineMission, DeclineAndLaterSendOnlyWhatTheyShould)
{
    // A release goes out only for a decline made while logged in. Accepting later sends none, and
    // the panel is closed in all three cases.
    const struct
    {
        const char *name;
        bool later;
        bool loggedIn;
        const char *status;
        int releases;
    } rows[] = {
        {"decline online", false, true, "您已拒绝接受此文件", 1},
        {"decline offline", false, false, "您已拒绝接受此文件", 0},
        {"later", true, true, "您已选择下次接受此文件", 0},
    };
    for (const auto &r : rows) {
        FakeOfflineHost host;
        host.loggedIn = r.loggedIn;
        auto *m = OfflineFileMission::CreateReceiving(host, "http://127.0.0.1/f?a.txt", "bob", {}, 10);
        if (r.later)
            m->ReceiveLater();
        else
            m->Decline();
        EXPECT_EQ(host.inner.value(m->PercentId()), QString::fromUtf8(r.status)) << r.name;
        EXPECT_EQ(host.calls.filter("release ").size(), r.releases) << r.name;
        EXPECT_TRUE(host.attrs.value(m->ImageId() + ".src").endsWith("FileClose.gif")) << r.name;
        delete m;
    }
}

TEST(OfflineMission, RefusedAddressesAndTargetsFetchNothing)
{
    QTemporaryDir tmp;
    const struct
    {
        const char *name;
        const char *url;
        bool emptyTarget;
    } rows[] = {
        {"another host", "http://10.9.8.7/f?a.txt", false},
        {"not http", "file:///etc/passwd?a.txt", false},
        {"no target", "http://127.0.0.1/f?a.txt", true},
    };
    for (const auto &r : rows) {
        FakeOfflineHost host;
        auto *m = OfflineFileMission::CreateReceiving(host, QString::fromUtf8(r.url), "bob", {}, 10);
        m->Receive(r.emptyTarget ? QString() : tmp.path() + "/a.txt");
        // No event loop runs between Receive and these checks, so the refusal has to happen inside
        // the call.
        EXPECT_FALSE(m->Downloading()) << r.name;
        EXPECT_TRUE(host.inner.value(m->ActionId()).contains("NGoOn_" + m->Id)) << r.name;
        // The release is sent once even though nothing is fetched, so it does not show that a file
        // arrived.
        EXPECT_EQ(host.calls.filter("release ").size(), 1) << r.name;
        EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << r.name;
        delete m;
    }
    // Names from the offer never leave the folder.
    EXPECT_EQ(OfflineFileMission::DefaultTarget(tmp.path(), "http://h/f?id=1?../../x"), tmp.path() + "/x");
    // An empty result stands for "no usable name". It is the same empty target that Receive
    // refuses in the "no target" row.
    EXPECT_EQ(OfflineFileMission::DefaultTarget(tmp.path(), "http://h/f?id=1?.."), QString());
    EXPECT_EQ(OfflineFileMission::DefaultTarget(tmp.path(), "http://h/f?id=1?a\x01.txt"), QString());
}

TEST(OfflineMission, ProgressTextsAndBar)
{
    FakeOfflineHost host;
    auto *m = OfflineFileMission::CreateReceiving(host, "http://127.0.0.1/f?a.txt", "bob", {}, 5000);
    // Called directly, without a transfer: 800 of 5000 bytes is 16%, which leaves 84% for the
    // undone part of the bar.
    m->TransferProgress(800, 0);
    EXPECT_EQ(host.inner.value(m->PercentId()), QString::fromUtf8("已传输 800 字节，剩余 4 KB，速度 0 字节/秒"));
    EXPECT_EQ(host.styles.value(m->CompletedId() + ".width"), "16%");
    EXPECT_EQ(host.styles.value(m->UndoneId() + ".width"), "84%");
    delete m;
}

TEST(OfflineMission, SentToTheNodeAndFetchedBackWhole)
{
    zamtest::PyFake node("file_node.py");
    ASSERT_TRUE(node.ok());
    QTemporaryDir tmp;
    QByteArray bytes;
    // The pattern repeats every 251 bytes. No power of two is a multiple of 251, so a block stored
    // at a wrong offset of such a size gives different bytes and fails the comparison.
    for (int i = 0; i < 300000; ++i)
        bytes += char((i * 13 + 7) % 251);
    const QString source = tmp.path() + "/source/资料.bin";
    ASSERT_TRUE(zamtest::writeFile(source, bytes));

    FakeOfflineHost sender;
    // With a mobile number known, the finished panel also offers the SMS link that is checked
    // below.
    sender.mobile = true;
    bool sent = false;
    QPointer<OfflineFileMission> up =
        OfflineFileMission::CreateSending(sender, "127.0.0.1", node.port(0), 65536, source, "bob");
    // Copied now because the mission is freed soon after it finishes, and its ids are still needed
    // to look up the panel.
    const QString upAction = up->ActionId();
    // Set before waitFor lets events run, so the end of the transfer can't be missed.
    up->OnFinished = [&](OfflineFileMission *) { sent = true; };
    ASSERT_TRUE(zamtest::waitFor([&] { return sent; }, 60000));
    EXPECT_TRUE(sender.calls.contains("proc Inc_Log_SendOfflineFilesLength 300000"));
    EXPECT_TRUE(sender.calls.contains("proc Inc_FileExt_Log_Counter_Sender .bin,300000,0"));
    EXPECT_TRUE(sender.calls.filter("history ").value(0).contains(QString::fromUtf8("服务器将为您保留 7 天")));
    EXPECT_TRUE(sender.inner.value(upAction).contains("about:blankOfflineFileSMSHint://_bob?"));
    ASSERT_TRUE(zamtest::waitFor([&] { return up.isNull(); })); // freed on the next turn

    // The receiver, later: the node's address as the server would offer it.
    const QString md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
    // The last two values go in with one arg call, so a percent sign in either can't be taken for
    // a place marker.
    const QString url = QString("http://127.0.0.1:%1/file/%2?%3").arg(node.port(1)).arg(md5, QString::fromUtf8("资料.bin"));
    FakeOfflineHost receiver;
    bool got = false;
    QPointer<OfflineFileMission> down = OfflineFileMission::CreateReceiving(receiver, url, "alice", {}, bytes.size());
    const QString downPercent = down->PercentId();
    down->OnFinished = [&](OfflineFileMission *m) {
        // The panel has to be drawn inside the callback, while the mission still exists.
        got = true;
        shot("offline-received", rendered(receiver, *m));
    };
    QDir(tmp.path()).mkpath("inbox");
    const QString target = OfflineFileMission::DefaultTarget(tmp.path() + "/inbox", url);
    ASSERT_EQ(target, tmp.path() + QString::fromUtf8("/inbox/资料.bin"));
    down->Receive(target);
    // Receive has only begun here: the connection is made later, once events run.
    EXPECT_EQ(receiver.inner.value(down->PercentId()), QString::fromUtf8("正在建立连接..."));
    shot("offline-receiving", rendered(receiver, *down));
    ASSERT_TRUE(zamtest::waitFor([&] { return got; }, 60000)) << receiver.inner.value(downPercent).toStdString();
    EXPECT_EQ(zamtest::readFile(target), bytes);
    // Hidden files are listed too, so a partial or temporary file left beside the target would
    // show up.
    EXPECT_EQ(QDir(tmp.path() + "/inbox").entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromUtf8("资料.bin")});
    EXPECT_EQ(receiver.inner.value(downPercent), QString::fromUtf8("已完成"));
    EXPECT_TRUE(receiver.calls.contains("proc Inc_Log_RecvOfflineFilesLength 300000"));
    // The fake describes the same user in both roles: "bob" is its contact and "Alice" in the
    // notice its own caption, although the file came from "alice".
    EXPECT_TRUE(receiver.calls.contains("release bob alice " + url));
    EXPECT_TRUE(receiver.calls.contains(QString::fromUtf8("notice alice QJC02|QJVEK|0|您发送给Alice的离线文件［资料.bin］对方已经接收成功！")));
}

TEST(OfflineMission, AFailedFetchIsShownAsInterruptedAndCanBeTriedAgain)
{
    zamtest::PyFake node("file_node.py");
    ASSERT_TRUE(node.ok());
    QTemporaryDir tmp;
    // The target exists beforehand, so the test can tell whether a failed fetch damages it.
    zamtest::writeFile(tmp.path() + "/a.txt", "kept");
    FakeOfflineHost host;
    const QString url = QString("http://127.0.0.1:%1/file/NOSUCH?a.txt").arg(node.port(1));
    auto *m = OfflineFileMission::CreateReceiving(host, url, "bob", {}, 10);
    m->Receive(tmp.path() + "/a.txt");
    // The link to go on marks the end of the attempt, because a failure is shown in the panel.
    ASSERT_TRUE(zamtest::waitFor([&] { return host.inner.value(m->ActionId()).contains("NGoOn_"); }));
    EXPECT_FALSE(m->Downloading());
    EXPECT_EQ(zamtest::readFile(tmp.path() + "/a.txt"), "kept"); // the existing file is not touched
    // The folder holds the old file and nothing else, so the failed attempt leaves no partial file
    // behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    EXPECT_EQ(host.styles.value(m->CompletedId() + ".backgroundColor"), "#BCBCBC");
    shot("offline-interrupted", rendered(host, *m));
    // The mission stays alive after a failure so that it can be tried again, which leaves the
    // deletion to the test.
    delete m;
}
