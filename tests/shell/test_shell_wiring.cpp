// The program's wiring over a real protocol client and the messaging fake: the client's events reach the shell, the
// contact pages and the chat windows together whatever order they were made in, and closing every chat window from
// the bus while a window's own question box is open leaves nothing pointing at a freed window (this program runs in
// the AddressSanitizer step).
#include "../chatwin/WebEngineSetup.h"

#include "FakeServer.h"
#include "ProxyProcess.h"
#include "ShellFakes.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "app/chat/ChatWindows.h"
#include "app/chat/TalkingForm.h"
#include "app/contacts/ContactsClientAdapter.h"
#include "app/services/ClientEvents.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellBus.h"
#include "app/shell/ShellClientAdapter.h"
#include "app/shell/ShellRequests.h"
#include "app/shell/WebAssembly.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelClient.h"
#include "client/group/GroupTypes.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/settings/ClientFolders.h"
#include "client/transfer/TransferParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace zam;
using namespace zam::app;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// A session bus of the test's own, so the program's bus objects can be reached the way another process reaches
// them, without the desktop's bus.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace

class ProgramWiring : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(fake.isRunning());
        const QJsonObject demo =
            fake.command({{"cmd", "demo"}, {"users", 0}, {"login", "alice"}, {"password", "pw"}, {"interval", 0}});
        ASSERT_TRUE(demo.value("ok").toBool()) << fake.log().toStdString();
    }

    void TearDown() override
    {
        chats.reset();
        contacts.reset();
        shell.reset();
        state.reset();
        events.reset();
        client.reset();
        SettingsFixture::TearDown();
    }

    // The client and its event bridge, made first, as the assembly makes them.
    void makeClient()
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        events = std::make_unique<TClientEvents>(*client);
        // The options, the unread queue and the login's history store, before every window (as the assembly).
        state = std::make_unique<TSharedState>(SettingsFolders::Installed());
        state->Options().Safe.AutoSaveMessage = true;
        TZamtrelProtocolParts::Attach(*client);
        TZamtrelTransferParts::Attach(*client);
    }

    void makeShell()
    {
        shell = std::make_unique<ShellClientAdapter>(*client, *events);
        LoginListener l;
        l.result = [this](TZamtrelLoginResultType r, const QString &) {
            if (r == rtLoginOK)
                heard << "shell:login";
        };
        l.stateChanged = [this] { shellStates++; };
        shell->AddListener(std::move(l));
    }

    void makeContacts()
    {
        contacts = std::make_unique<ContactsClientAdapter>(*client, *events);
        contacts->Attach();
        // What the contact pages set.
        contacts->OnUserListReady = [this] { heard << "contacts:list"; };
        contacts->OnContactTalked = [this](const QString &login) { heard << "contacts:talked " + login; };
        contacts->OnUserChanged = [this](const QString &login) {
            if (login == "alice")
                contactsOwnInfo++;
        };
    }

    void makeChats() { chats = std::make_unique<TChatWindows>(*client, *state, *events); }

    void login()
    {
        client->Login("alice", "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return client->Logined() && heard.contains("contacts:list"); }, 20000))
            << fake.log().toStdString() << heard.join(", ").toStdString();
        // What the main window does when the login succeeds.
        ASSERT_TRUE(state->History().Open("alice"));
    }

    QList<TMessageSearchResult> historyWith(const QString &peer)
    {
        TZamtrelDBHistory h;
        h.SetUserID("alice");
        h.Open(TZamtrelClientFolders::GetUserPath() + TZamtrelDBHistory::DefaultFileName);
        return h.SearchMessages("-1", "alice", peer, false, QString());
    }

    FakeServer fake;
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<TClientEvents> events;
    std::unique_ptr<TSharedState> state;
    std::unique_ptr<ShellClientAdapter> shell;
    std::unique_ptr<ContactsClientAdapter> contacts;
    std::unique_ptr<TChatWindows> chats;
    QStringList heard;
    int shellStates = 0;
    int contactsOwnInfo = 0;
};

// Every order of making the three areas: each hears what it listens to, none takes an event from another.
TEST_F(ProgramWiring, ClientEventsReachShellContactsAndChatsInAnyOrderOfCreation)
{
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE(QStringLiteral("order %1 %2 %3").arg(order[0]).arg(order[1]).arg(order[2]).toStdString());
        chats.reset();
        contacts.reset();
        shell.reset();
        state.reset();
        events.reset();
        client.reset();
        heard.clear();
        shellStates = 0;
        contactsOwnInfo = 0;
        makeClient();
        for (int area : order) {
            if (area == 0)
                makeShell();
            else if (area == 1)
                makeContacts();
            else
                makeChats();
        }
        login();
        EXPECT_TRUE(heard.contains("shell:login")) << heard.join(", ").toStdString();
        EXPECT_GT(shellStates, 0);
        // The own user's information: the contact pages and the chat windows hear the same event.
        ASSERT_TRUE(waitFor([&] { return contactsOwnInfo > 0; }, 20000)) << heard.join(", ").toStdString();

        // The bot's answer: the chat windows store it, the latest contacts follow it.
        const int before = int(historyWith("xiaozhu").size());
        ASSERT_FALSE(chats->SendChatMessage(client.get(), "xiaozhu", false, "f", "在吗").has_value());
        const auto answered = [&] {
            const QList<TMessageSearchResult> rows = historyWith("xiaozhu");
            return std::any_of(rows.begin(), rows.end(), [](const auto &r) { return r.Sender == "xiaozhu"; }) &&
                   int(rows.size()) > before;
        };
        ASSERT_TRUE(waitFor(answered, 20000)) << fake.log().toStdString();
        EXPECT_TRUE(waitFor([&] { return heard.contains("contacts:talked xiaozhu"); }, 5000))
            << heard.join(", ").toStdString();
    } while (std::next_permutation(order.begin(), order.end()));
}

// The web side over the client: the server's web tabs become the web panels (one page each), the accounts the server
// keeps for them arrive through its procedure answer, and the server list asks nothing of a page that is not there.
TEST_F(ProgramWiring, TheServersWebTabsBecomePanelsWithTheServersAccounts)
{
    fake.command({{"cmd", "tabs_config"},
                  {"tabs", QJsonArray{QJsonObject{{"id", "301"},
                                                  {"name", "OA"},
                                                  {"type", "FORM"},
                                                  {"post", "user=[%LoginName%],pwd=[%Password%]"},
                                                  {"url", "http://127.0.0.1:9/login"},
                                                  {"must_show", true}},
                                      QJsonObject{{"id", "201"},
                                                  {"name", "办公"},
                                                  {"type", "POST"},
                                                  {"post", "u=[%LoginName%]"},
                                                  {"url", "http://127.0.0.1:9/post"},
                                                  {"must_show", true}},
                                      QJsonObject{{"id", "101"},
                                                  {"name", "隐藏"},
                                                  {"type", "GET"},
                                                  {"url", "http://127.0.0.1:9/get"},
                                                  {"must_show", false}}}}});
    fake.command(
        {{"cmd", "sms_config"},
         {"procedures", QJsonObject{{"GetWebTabAcounts", "201\nalice\nsecret\n帐号\n说明\r999\nx\ny\nz\nw\r"}}}});
    fake.command({{"cmd", "login_config"}, {"server_list", "fake\n总部\nother\n分部\n"}});
    makeClient();
    makeContacts();
    zam::test::FakeUserNotices notices;
    WebAssembly web(*client, *TZamtrelProtocolParts::Of(*client), *events, *state, *contacts, notices, QString(), {});
    int rebuilt = 0;
    QObject::connect(&web.Area().Panels(), &web::WebPanelArea::tabsRebuilt, [&] { ++rebuilt; });
    login();
    // Two panels show (a panel the server does not force and the user never chose stays hidden).
    ASSERT_TRUE(waitFor([&] { return rebuilt > 0; }, 20000)) << fake.log().toStdString();
    const auto &tabs = web.Area().Panels().Tabs();
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].Caption, "OA");
    EXPECT_EQ(tabs[1].Caption, "办公");
    // The account of panel 201 arrives; the line for a panel that does not exist is dropped.
    const auto accountsOf = [&](const QString &id) -> std::vector<TWebTabAcount> {
        for (const TWebPanel &p : web.Area().Panels().Panels())
            if (p.ID == id)
                return p.Accounts;
        return {};
    };
    ASSERT_TRUE(waitFor([&] { return !accountsOf("201").empty(); }, 20000)) << fake.log().toStdString();
    EXPECT_EQ(accountsOf("201").front().LoginName, "alice");
    EXPECT_EQ(accountsOf("201").front().Password, "secret");
    EXPECT_EQ(accountsOf("201").front().AccountName, "帐号");
    EXPECT_TRUE(accountsOf("301").empty());
    // The server list: both servers, the own one named by the login answer's id.
    client->SendGetServerList();
    ASSERT_TRUE(waitFor([&] { return web.Area().Server().ServerList().size() == 2; }, 20000));
    EXPECT_EQ(web.Area().Server().ServerList().front().Name, "总部");
}

// A temporary team's window asks before it closes; meanwhile another process tells every instance to quit, and the
// program closes all chat windows. The question's answer comes back into a window that is already closed: it does
// nothing more (no team request goes out) and is freed afterwards.
TEST_F(ProgramWiring, ClosingAllChatWindowsFromTheBusWhileAWindowAsksLeavesNoFreedWindowBehind)
{
    PrivateBus privateBus;
    ASSERT_TRUE(privateBus.isRunning()) << "dbus-daemon did not start";
    makeClient();
    makeShell();
    makeContacts();
    makeChats();
    login();

    shelltest::FakeClient shellClient;
    shelltest::FakeChats fakeChats;
    shelltest::FakeMain main;
    shelltest::FakeUi ui;
    QTemporaryDir cache;
    ShellRequests requests{shellClient, main, fakeChats, main, ui, cache.filePath("UserCache.ini")};
    ShellBus bus(privateBus.connect("program"), requests);
    ASSERT_TRUE(bus.Start());
    int quits = 0;
    // What the main window's quit does first: every chat window closes.
    bus.OnQuit = [&] {
        ++quits;
        chats->CloseAllTalkingForms();
    };
    QDBusConnection other = privateBus.connect("other");
    ASSERT_TRUE(other.isConnected());

    TTeamList teams;
    TZamtrelTeamNew *team = teams.Add("t7");
    team->Name = "周会";
    team->Creator = "alice";
    team->IsMultiTalk = true;
    for (const char *login : {"alice", "xiaozhu"}) {
        auto item = std::make_unique<TZamtrelTeamItem>();
        item->ID = QString("m-") + login;
        item->UserID = login;
        team->AddMember(std::move(item));
    }
    chats->SetTeamSource([&teams] { return &teams; });
    chats->OpenUnreadEntry(TeamMessageKeyPrefix() + "t7");
    ITeamChatWindow *window = chats->FindTeamTalkingForm("t7");
    ASSERT_NE(window, nullptr);
    const QPointer<QWidget> form = window->Widget()->window();

    // The question box: the quit goes out while it is open, and OK is pressed once the windows are all closed.
    QStringList questions;
    bool quitSent = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!quitSent) {
            questions << box->text();
            quitSent = true;
            ShellBus::BroadcastQuit(other);
            return;
        }
        if (chats->TalkingFormCount() == 0)
            box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    form->close();
    poll.stop();

    EXPECT_EQ(quits, 1);
    EXPECT_EQ(questions, QStringList{"您是这个临时群组的创建人，关闭对话窗口将会解散此群组，确定要这样做吗？"});
    EXPECT_EQ(chats->TalkingFormCount(), 0);
    EXPECT_EQ(chats->FindTeamTalkingForm("t7"), nullptr);
    // Freed once the event loop is back at the top.
    EXPECT_TRUE(waitFor([&] { return form.isNull(); }, 5000));
    // The answer came too late to dissolve the team: the window was closed by the quit, not by the user. A chat sent
    // now and answered by the bot comes after any team request on the one connection.
    ASSERT_FALSE(chats->SendChatMessage(client.get(), "xiaozhu", false, "f", "还在吗").has_value());
    ASSERT_TRUE(waitFor(
        [&] {
            const QList<TMessageSearchResult> rows = historyWith("xiaozhu");
            return std::any_of(rows.begin(), rows.end(),
                               [](const auto &r) { return r.Message.contains("还在吗") && r.Sender == "xiaozhu"; });
        },
        20000))
        << fake.log().toStdString();
    for (const auto &f : fake.received())
        EXPECT_FALSE(f.code == 120 || f.code == 121) << "team request " << int(f.code) << " sent";
}
