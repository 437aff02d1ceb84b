// The chat windows over a real protocol client logged in to the messaging fake: what a chat with the demo's bot
// leaves in the local history, and what closing a temporary team's window asks and sends. Teams come from a group
// list filled here the way the group client fills it.
#include "WebEngineSetup.h"

#include "../chat/ClockDriver.h"
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "app/chat/ChatWindows.h"
#include "app/chat/TalkingForm.h"
#include "app/shell/MainRecords.h"
#include "base/TickClock.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/group/GroupTypes.h"
#include "client/history/ZamtrelDBHistory.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// Answers the next message box with OK or Cancel and keeps its text.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(bool ok)
        : m_ok(ok)
    {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            box->button(m_ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        poll->start(20);
    }
    QStringList texts;

private:
    bool m_ok;
};

} // namespace

class ChatWindowsOverClient : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        clock = std::make_shared<ManualTickClock>(5000, true);
        setTickClock(clock);
        ASSERT_TRUE(fake.isRunning());
        const QJsonObject demo = fake.command(demoCommand());
        ASSERT_TRUE(demo.value("ok").toBool()) << fake.log().toStdString();
    }

    // The demo organisation without its crowd: the own login and the bot that answers every chat.
    virtual QJsonObject demoCommand() const
    {
        return {{"cmd", "demo"}, {"users", 0}, {"login", "alice"}, {"password", "pw"}, {"interval", 0}};
    }

    void TearDown() override
    {
        chats.reset();
        client.reset();
        setTickClock(std::make_shared<SystemTickClock>());
        SettingsFixture::TearDown();
    }

    void login()
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        TZamtrelProtocolParts::Attach(*client);
        chats = std::make_unique<TChatWindows>(*client);
        int friendLists = 0;
        client->OnGettedFriendList = [&friendLists](QObject *) { ++friendLists; };
        client->Login("alice", "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return friendLists > 0; }, 20000)) << fake.log().toStdString();
        client->OnGettedFriendList = nullptr;
    }

    // Moves protocol time on while the main thread serves the client's housekeeping thread.
    void advance(uint32_t ms)
    {
        driveClock(*clock, ms, [this] { return std::vector<THousekeeping *>{&client->ChatPart().Core.Housekeeping}; });
    }

    QList<TMessageSearchResult> historyWith(const QString &peer)
    {
        TZamtrelDBHistory h;
        h.SetUserID("alice");
        h.Open(TZamtrelClientFolders::GetUserPath() + TZamtrelDBHistory::DefaultFileName);
        return h.SearchMessages("-1", "alice", peer, false, QString());
    }

    // The team frames (codes 120 and 121) alice sent, as "code team".
    QStringList teamFrames()
    {
        QStringList out;
        for (const auto &f : fake.received())
            if (f.code == 120 || f.code == 121) {
                const QByteArray p = f.payload;
                out << QString::number(f.code) + ' ' + QString::fromLatin1(p.mid(1, uint8_t(p.at(0))));
            }
        return out;
    }

    FakeServer fake;
    std::shared_ptr<ManualTickClock> clock;
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<TChatWindows> chats;
};

TEST_F(ChatWindowsOverClient, OneChatWithTheBotLeavesOneRowEachWayInTheHistory)
{
    login();
    ASSERT_FALSE(chats->SendChatMessage(client.get(), "xiaozhu", false, "f", "在吗").has_value());
    const auto answered = [&] {
        for (const auto &row : historyWith("xiaozhu"))
            if (row.Sender == "xiaozhu")
                return true;
        return false;
    };
    ASSERT_TRUE(waitFor(answered, 20000)) << fake.log().toStdString();
    // Past every resend and the failure time of an unacknowledged message.
    advance(70000);
    QStringList rows;
    for (const auto &row : historyWith("xiaozhu"))
        rows << row.Sender + ": " + row.Message;
    EXPECT_EQ(rows.join(" | ").toStdString(), "alice: 在吗 | xiaozhu: 收到：在吗");
}

// One person of the demo's crowd, online without a client: it confirms what it gets, so a chat is neither resent
// nor reported failed (which would store it a second time).
class ChatWithDemoCrowd : public ChatWindowsOverClient
{
protected:
    QJsonObject demoCommand() const override
    {
        QJsonObject c = ChatWindowsOverClient::demoCommand();
        c["users"] = 1;
        c["online"] = 1.0;
        return c;
    }
};

TEST_F(ChatWithDemoCrowd, AChatToAnOnlinePersonIsConfirmedAndStoredOnce)
{
    login();
    QString person;
    for (const auto &v : fake.command({{"cmd", "users"}}).value("users").toArray()) {
        const QJsonObject u = v.toObject();
        if (u.value("online").toBool() && u.value("login").toString() != "xiaozhu" &&
            u.value("login").toString() != "alice")
            person = u.value("login").toString();
    }
    ASSERT_FALSE(person.isEmpty()) << fake.log().toStdString();
    ASSERT_TRUE(waitFor([&] { return client->ChatPart().Core.Users.FindExisting(person) != nullptr; }, 20000));
    ASSERT_FALSE(chats->SendChatMessage(client.get(), person, false, "f", "下午开会").has_value());
    ASSERT_TRUE(waitFor([&] { return !historyWith(person).isEmpty(); }, 20000));
    advance(70000);
    QStringList rows;
    for (const auto &row : historyWith(person))
        rows << row.Sender + ": " + row.Message;
    EXPECT_EQ(rows.join(" | ").toStdString(), "alice: 下午开会");
}

struct CloseCase
{
    const char *name;
    const char *creator;
    const char *question;
    const char *frame;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class TempTeamClose : public ChatWindowsOverClient, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(TempTeamClose, CancelKeepsTheWindowAndSendsNothingOkSendsTheTeamRequest)
{
    const CloseCase &c = GetParam();
    login();
    TTeamList teams;
    TZamtrelTeamNew *team = teams.Add("t7");
    team->Name = "周会";
    team->Creator = c.creator;
    team->IsMultiTalk = true;
    for (const char *login : {"alice", "xiaozhu"}) {
        auto item = std::make_unique<TZamtrelTeamItem>();
        item->ID = QString("m-") + login;
        item->UserID = login;
        item->Alias = QString(login) == "xiaozhu" ? "小助手" : "";
        team->AddMember(std::move(item));
    }
    chats->SetTeamSource([&teams] { return &teams; });
    EXPECT_EQ(chats->Team("t7")->IsTemp, true);
    EXPECT_EQ(chats->TeamMembers("t7"), QStringList({"alice", "xiaozhu"}));
    EXPECT_EQ(chats->MemberAlias("t7", "XiaoZhu"), "小助手");

    chats->OpenUnreadEntry(TeamMessageKeyPrefix() + "t7");
    ITeamChatWindow *window = chats->FindTeamTalkingForm("t7");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Widget()->window()->windowTitle().contains("多人对话"), true);

    {
        BoxAnswerer cancel(false);
        window->Widget()->window()->close();
        EXPECT_EQ(cancel.texts, QStringList({c.question}));
    }
    ASSERT_EQ(chats->FindTeamTalkingForm("t7"), window) << "a cancelled close keeps the window";
    {
        BoxAnswerer ok(true);
        window->Widget()->window()->close();
        EXPECT_EQ(ok.texts, QStringList({c.question}));
    }
    // Frames of one connection arrive in order: one request means the cancelled close sent none.
    ASSERT_TRUE(waitFor([&] { return !teamFrames().isEmpty(); }, 15000));
    EXPECT_EQ(teamFrames(), QStringList({c.frame}));
    EXPECT_TRUE(waitFor([&] { return chats->FindTeamTalkingForm("t7") == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(
    ByWhoCloses, TempTeamClose,
    ::testing::Values(
        CloseCase{"Creator", "ALICE", "您是这个临时群组的创建人，关闭对话窗口将会解散此群组，确定要这样做吗？", "120 t7"},
        CloseCase{"Member", "xiaozhu", "这是一个临时群组，关闭对话窗口您将会退出此群组，确定要这样做吗？", "121 t7"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChatWindowsOverClient, WithoutAGroupClientNoTeamIsKnownAndItsWindowClosesWithoutAQuestion)
{
    login();
    chats->SetTeamSource([]() -> const TTeamList * { return nullptr; });
    EXPECT_FALSE(chats->Team("t7").has_value());
    EXPECT_TRUE(chats->TeamMembers("t7").isEmpty());
    chats->OpenUnreadEntry(TeamMessageKeyPrefix() + "t7");
    ITeamChatWindow *window = chats->FindTeamTalkingForm("t7");
    ASSERT_NE(window, nullptr);
    BoxAnswerer ok(true);
    window->Widget()->window()->close();
    EXPECT_TRUE(ok.texts.isEmpty());
    EXPECT_TRUE(waitFor([&] { return chats->FindTeamTalkingForm("t7") == nullptr; }));
}
