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
#include "app/chat/TalkingFormTeam.h"
#include "app/services/ClientEvents.h"
#include "app/services/MainRecords.h"
#include "app/shell/SharedState.h"
#include "base/Gbk.h"
#include "base/TickClock.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/group/GroupTypes.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientFolders.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/TransferParts.h"
#include "controls/web/WebBrowserWithUI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <QWebEnginePage>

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
        state.reset();
        events.reset();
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
        TZamtrelTransferParts::Attach(*client);
        state = historyFolder ? std::make_unique<TSharedState>(SettingsFolders::Installed(), historyFolder)
                              : std::make_unique<TSharedState>(SettingsFolders::Installed());
        // The user's options as the shipped seed gives them: messages are kept in the history.
        state->Options().Safe.AutoSaveMessage = true;
        state->Options().Safe.ShowHistoryInNewWindow = true;
        events = std::make_unique<TClientEvents>(*client);
        chats = std::make_unique<TChatWindows>(*client, *state, *events);
        int friendLists = 0;
        zam::Registration counting =
            events->Listen(&TZamtrelClientEvents::OnGettedFriendList, [&friendLists](QObject *) { ++friendLists; });
        client->Login("alice", "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return friendLists > 0; }, 20000)) << fake.log().toStdString();
        // What the main window does when the login succeeds.
        ASSERT_TRUE(state->History().Open("alice"));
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

    // alice's connection to the fake.
    int session()
    {
        const QList<int> ids = fake.waitSessions(1);
        return ids.isEmpty() ? 0 : ids.first();
    }

    static QByteArray s8(const QString &text)
    {
        const QByteArray b = gbkEncode(text);
        return QByteArray(1, char(uint8_t(b.size()))) + b;
    }

    // A chat message of the bot to alice, as the fake relays one (frame 58).
    void botSays(const QString &text, bool signFor = false)
    {
        QByteArray p = s8("alice") + s8("xiaozhu");
        const uint32_t id = 4242;
        p.append(reinterpret_cast<const char *>(&id), 4);
        const double when = toDayCount(QDateTime::currentDateTime());
        p.append(reinterpret_cast<const char *>(&when), 8);
        p += s8("\"宋体\", 9, [], [clBlack]");
        const QByteArray body = gbkEncode(text);
        const uint16_t n = uint16_t(body.size());
        p.append(reinterpret_cast<const char *>(&n), 2);
        p += body;
        p.append(char(signFor ? 1 : 0));
        ASSERT_TRUE(fake.send(session(), 58, p));
    }

    // The server procedures alice called, as "name:argument".
    QStringList procedures()
    {
        QStringList out;
        for (const auto &f : fake.received())
            if (f.code == 255) {
                const QByteArray p = f.payload;
                const int n = uint8_t(p.at(0));
                const int m = uint8_t(p.at(1 + n)) | (uint8_t(p.at(2 + n)) << 8);
                const QString name = gbkDecode(p.mid(1, n));
                if (name.startsWith("Inc_Log_") || name.startsWith("RB_"))
                    out << name + ":" + gbkDecode(p.mid(3 + n, m));
            }
        return out;
    }

    // Decoded requests of one listing of the fake ("friends", "notices"), as "code field".
    QStringList requests(const char *listing, int code, const char *field)
    {
        QStringList out;
        const QJsonObject answer = fake.command({{"cmd", QString(listing) + "_requests"}});
        for (const auto &v : answer.value("requests").toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value("code").toInt() == code)
                out << r.value(field).toString();
        }
        return out;
    }

    FakeServer fake;
    std::shared_ptr<ManualTickClock> clock;
    std::unique_ptr<TZamtrelClient> client;
    // Where the login's history lies; none: the login's own folder.
    TLoginHistory::FolderOf historyFolder;
    std::unique_ptr<TSharedState> state;
    std::unique_ptr<TClientEvents> events;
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
    ::testing::Values(CloseCase{"Creator", "ALICE",
                                "您是这个临时群组的创建人，关闭对话窗口将会解散此群组，确定要这样做吗？", "120 t7"},
                      CloseCase{"Member", "xiaozhu", "这是一个临时群组，关闭对话窗口您将会退出此群组，确定要这样做吗？",
                                "121 t7"}),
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

// A closed chat window goes, and its web page with it: nothing of it stays in memory.
TEST_F(ChatWindowsOverClient, AClosedChatWindowAndItsPageAreFreed)
{
    login();
    ASSERT_TRUE(chats->ShowTalkingForm("xiaozhu", false));
    QPointer<TTalkingForm> form = chats->FindForm("xiaozhu");
    ASSERT_FALSE(form.isNull());
    QPointer<QWebEnginePage> page = form->Browser().WebPage();
    ASSERT_FALSE(page.isNull());
    ASSERT_TRUE(waitFor([&] { return form->IsWebBrowserReady(); }));
    form->close();
    EXPECT_TRUE(waitFor([&] { return form.isNull() && page.isNull(); }));
    EXPECT_FALSE(chats->HasTalkingForm("xiaozhu"));
}

// A shake of the contact opens and brings up the window and is counted on the server; another within 150 s is not.
// Opening a chat with someone the client does not know asks the server for that user, and the window shows the
// information when it comes.
TEST_F(ChatWindowsOverClient, ShakesOpenTheWindowOnceIn150SecondsAndUnknownUsersAreAskedFor)
{
    login();
    const QByteArray shake = s8("alice") + s8("xiaozhu");
    ASSERT_TRUE(fake.send(session(), 160, shake));
    ASSERT_TRUE(waitFor([&] { return chats->FindForm("xiaozhu") != nullptr; }, 15000));
    ASSERT_TRUE(waitFor([&] { return !procedures().isEmpty(); }, 15000));
    EXPECT_EQ(procedures(), QStringList{"Inc_Log_RecvShakeWindowTimes:"});
    ASSERT_TRUE(fake.send(session(), 160, shake));

    // Frames of one connection arrive in order: the query goes out after the second shake was handled.
    EXPECT_TRUE(chats->ShowTalkingForm("wangwu", true));
    ASSERT_TRUE(waitFor([&] { return requests("friends", 137, "login").contains("wangwu"); }, 15000));
    EXPECT_EQ(procedures(), QStringList{"Inc_Log_RecvShakeWindowTimes:"}) << "the second shake is not shown";
    EXPECT_EQ(requests("friends", 137, "login"), QStringList{"wangwu"}) << "known users are not asked for";

    TTalkingForm *form = chats->FindForm("wangwu");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "wangwu - 对话");
    // The user's information (frame 7): login, name, watchword, remarks, head hash, type, camera, microphone,
    // address, port, mobile, tel, email.
    QByteArray info = s8("wangwu") + s8("王五") + s8("") + s8("") + s8("") + QByteArray(3, '\0') + QByteArray(4, '\0') +
                      QByteArray(2, '\0') + s8("") + s8("") + s8("");
    ASSERT_TRUE(fake.send(session(), 7, info));
    EXPECT_TRUE(waitFor([&] { return form->windowTitle() == "王五 - 对话"; }, 15000))
        << form->windowTitle().toStdString();
}

// A sign-for message arrives as a link naming its history row; the right password shows it and tells the bot.
TEST_F(ChatWindowsOverClient, ASignForMessageIsReadWithThePasswordAndItsSenderIsTold)
{
    login();
    int sounds = 0;
    chats->MessageSound = [&] { ++sounds; };
    botSays("只给你看", true);
    ASSERT_TRUE(waitFor([&] { return chats->QueuedCount("xiaozhu") == 1; }, 15000));
    EXPECT_EQ(sounds, 1) << "a queued message plays the message sound";
    chats->OpenUnreadEntry("xiaozhu");
    TTalkingForm *form = chats->FindForm("xiaozhu");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return form->IsWebBrowserReady(); }, 60000));
    const auto html = [&] {
        QString out;
        bool done = false;
        form->Browser().RunWithArguments("return document.body.innerHTML;", {}, [&](const QVariant &v) {
            out = v.toString();
            done = true;
        });
        waitFor([&] { return done; }, 30000);
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return html().contains("SeePrivateMessage"); }, 15000));
    EXPECT_FALSE(html().contains("只给你看"));
    const qsizetype at = html().indexOf("SeePrivateMessage") + int(strlen("SeePrivateMessage"));
    QString id;
    for (qsizetype i = at; i < html().size() && html().at(i).isDigit(); ++i)
        id += html().at(i);
    ASSERT_FALSE(id.isEmpty());

    chats->PasswordBox = [](QWidget *) { return std::optional<QString>("pw"); };
    form->SeePrivateMessage(id);
    EXPECT_TRUE(waitFor([&] { return html().contains("只给你看"); }, 15000));
    ASSERT_TRUE(waitFor([&] { return !requests("notices", 92, "receiver").isEmpty(); }, 15000));
    EXPECT_EQ(requests("notices", 92, "receiver"), QStringList{"xiaozhu"});
    const QString notice = requests("notices", 92, "text").value(0);
    EXPECT_TRUE(notice.startsWith("QJC01\r\nQJVEK\r\n0\r\n您于［")) << notice.toStdString();
    EXPECT_TRUE(notice.endsWith("的签收消息对方已经阅读！")) << notice.toStdString();
}

// A picture in a message that is not here is asked of its sender and counted; a picture a peer asks for is sent.
TEST_F(ChatWindowsOverClient, MissingPicturesAreAskedForAndRequestedOnesAreSent)
{
    login();
    ASSERT_TRUE(chats->ShowTalkingForm("xiaozhu", true));
    const QString md5 = "00112233445566778899aabbccddeeff";
    botSays("看图[IMG:" + md5 + "]");
    ASSERT_TRUE(waitFor([&] { return !requests("notices", 69, "face").isEmpty(); }, 15000));
    EXPECT_EQ(requests("notices", 69, "face"), QStringList{md5});
    EXPECT_EQ(requests("notices", 69, "login"), QStringList{"xiaozhu"});
    ASSERT_TRUE(waitFor([&] { return !procedures().isEmpty(); }, 15000));
    EXPECT_EQ(procedures(), QStringList{"Inc_Log_RecvImageTimes:1"});
    EXPECT_EQ(chats->WaitingFaces().Count(), 1);
    // Another picture fetched from the file node leaves the placeholder waiting; the one it waits for takes it.
    ASSERT_TRUE(bool(client->OnDownloadTeamFace));
    client->OnDownloadTeamFace(client.get(), TZamtrelClientFolders::GetReceivedFacesPath() + QString(32, '9') + ".gif");
    EXPECT_EQ(chats->WaitingFaces().Count(), 1);
    client->OnDownloadTeamFace(client.get(), TZamtrelClientFolders::GetReceivedFacesPath() + md5.toUpper() + ".gif");
    EXPECT_EQ(chats->WaitingFaces().Count(), 0);

    // The bot asks for a picture alice received earlier (frame 69: the asking login, the 32 digits).
    const QString mine = "ffeeddccbbaa99887766554433221100";
    const QString file = TZamtrelClientFolders::GetReceivedFacesPath() + mine + ".gif";
    ASSERT_TRUE(QFile::copy(zamtest::sourceDir() + "/assets/Faces/1.gif", file));
    ASSERT_TRUE(fake.send(session(), 69, s8("xiaozhu") + mine.toLatin1()));
    TZamtrelTransferParts *parts = chats->Transfers(client.get());
    ASSERT_NE(parts, nullptr);
    EXPECT_TRUE(waitFor([&] { return parts->Files().IsSending("xiaozhu", file); }, 15000));
}

// Files dropped on the chat view are offered to the contact.
TEST_F(ChatWindowsOverClient, AFileDroppedOnTheChatViewIsOffered)
{
    login();
    ASSERT_TRUE(chats->ShowTalkingForm("xiaozhu", true));
    TTalkingForm *form = chats->FindForm("xiaozhu");
    ASSERT_NE(form, nullptr);
    const QString file = TZamtrelClientFolders::GetUserPath() + "拖进来.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("dropped");
    f.close();
    ASSERT_TRUE(bool(form->Browser().OnDropFiles));
    form->Browser().OnDropFiles(&form->Browser(), {file, file + ".missing"});
    EXPECT_TRUE(chats->Transfers(client.get())->Files().IsSending("xiaozhu", file));
    EXPECT_EQ(form->FileMissions().Count(), 1);
}

// Handed the login's store, the chat windows write into it and open no store of their own.
TEST_F(ChatWindowsOverClient, TheChatWindowsUseTheHistoryStoreTheyAreHanded)
{
    const QString elsewhere = TZamtrelClientFolders::GetUserPath() + "Shared";
    historyFolder = [elsewhere](const QString &) { return elsewhere; };
    login();
    TZamtrelDBHistory *shared = state->History().Store();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->FileName().startsWith(elsewhere));
    botSays("共用一个");
    ASSERT_TRUE(waitFor([&] { return chats->QueuedCount("xiaozhu") == 1; }, 15000));
    QStringList rows;
    for (const auto &row : shared->SearchMessages("-1", "alice", "xiaozhu", false, QString()))
        rows << row.Message;
    EXPECT_EQ(rows, QStringList{"共用一个"});
    EXPECT_TRUE(historyWith("xiaozhu").isEmpty()) << "nothing went into a second store";
}

namespace {

// The program's team tools as the chat windows see them: what went out, and the team bars asked for.
class RecordingTeamTools : public ITalkingFormTeams
{
public:
    struct Line
    {
        QString team, font, text;
        QStringList pictures;
    };
    std::optional<QString> SendTeamLine(const QString &teamId, const QString &fontText, const QString &text,
                                        const QStringList &pictureFiles) override
    {
        lines.push_back({teamId, fontText, text, pictureFiles});
        return answer;
    }
    void ShowTeamBar(TTalkingForm &form) override { bars << form.TeamID(); }
    bool LeaveTeam(const QString &teamId, bool disband) override
    {
        left << (disband ? "disband " : "leave ") + teamId;
        return true;
    }

    std::vector<Line> lines;
    QStringList bars;
    QStringList left;
    std::optional<QString> answer;
};

QString md5Hex(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()).toUpper();
}

} // namespace

// A team line goes out through the program's team tools with the pictures of its tags, each under the MD5 of its
// bytes (the members save and find it by that name); the own line shows in the team's window. A line of another
// member without an open window waits in the unread queue. Pictures the group service would not take stop the line,
// and the typed text stays.
TEST_F(ChatWindowsOverClient, TeamLinesGoOutWithTheirPicturesNamedByTheirBytesAndComeInToWindowOrQueue)
{
    login();
    TTeamList teams;
    TZamtrelTeamNew *team = teams.Add("t8");
    team->Name = "项目组";
    team->Creator = "alice";
    chats->SetTeamSource([&teams] { return &teams; });

    EXPECT_EQ(chats->SendTeamMessage("t8", "f", "hi").value_or("").toStdString(),
              "群组消息不可用：此版本未连接群组服务")
        << "without the group service's tools nothing goes";
    RecordingTeamTools tools;
    chats->SetTeamTools(&tools);

    chats->OpenUnreadEntry(TeamMessageKeyPrefix() + "t8");
    auto *form = static_cast<TTalkingForm *>(chats->FindTeamTalkingForm("t8"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(tools.bars, QStringList({"t8"})) << "the team window asks for its team bar";

    // A picture of the input box whose tag does not name its bytes (a copy made under another hash).
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.png");
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(photo));
    const QString bytes = md5Hex(photo);
    const QString stale = "0123456789ABCDEF0123456789ABCDEF";
    chats->AddPictureCopy(photo, stale);

    const int blocks = form->BlockCount();
    ASSERT_FALSE(chats->SendTeamMessage("t8", "\"宋体\", 9, [], [clBlack]", "看[IMG:" + stale + "]图").has_value());
    ASSERT_EQ(tools.lines.size(), 1u);
    EXPECT_EQ(tools.lines[0].text, "看[IMG:" + bytes + "]图") << "the tag names the picture's bytes";
    ASSERT_EQ(tools.lines[0].pictures.size(), 1);
    EXPECT_EQ(QFileInfo(tools.lines[0].pictures[0]).fileName(), bytes + ".png");
    EXPECT_EQ(md5Hex(tools.lines[0].pictures[0]), bytes);
    EXPECT_EQ(form->BlockCount(), blocks + 1) << "the own line is shown in the window";

    // Refused: the tools' own refusal, and pictures the service would not take; nothing is shown then.
    tools.answer = QStringLiteral("消息未能发送：未连接到群组服务");
    EXPECT_EQ(chats->SendTeamMessage("t8", "f", "再来").value_or("").toStdString(), "消息未能发送：未连接到群组服务");
    tools.answer.reset();
    const QString fake = dir.filePath("letter.png");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    const QString huge = dir.filePath("huge.bmp");
    QImage big(500, 400, QImage::Format_RGB32);
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(huge, "BMP"));
    struct Refusal
    {
        QString file, tag, says;
    } refusals[] = {{fake, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "不是图片文件"},
                    {huge, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "图片大小不允许超过512K"},
                    {QString(), "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", "图片已不存在"}};
    for (const Refusal &r : refusals) {
        if (!r.file.isEmpty())
            chats->AddPictureCopy(r.file, r.tag);
        const auto error = chats->SendTeamMessage("t8", "f", "[IMG:" + r.tag + "]");
        ASSERT_TRUE(error.has_value()) << r.says.toStdString();
        EXPECT_TRUE(error->contains(r.says)) << error->toStdString();
    }
    EXPECT_EQ(tools.lines.size(), 2u) << "a refused picture stops its line before it goes";
    EXPECT_EQ(form->BlockCount(), blocks + 1);

    // Lines of the others: into the open window, or queued for a team without one.
    chats->ShowWebGroupLine("t8", QDateTime::currentDateTime(), "xiaozhu", "收到", "f");
    EXPECT_EQ(form->BlockCount(), blocks + 2);
    chats->ShowWebGroupLine("t9", QDateTime::currentDateTime(), "xiaozhu", "另一个群", "f");
    EXPECT_EQ(chats->QueuedCount(TeamNotReadKey("t9")), 1);
    chats->SetTeamTools(nullptr);
}

// With the group service's tools, closing a temporary team's window leaves the team there (its creator ends it), not
// on the messaging server, which does not hold the program's teams.
TEST_F(ChatWindowsOverClient, ClosingATemporaryTeamsWindowLeavesItOnTheGroupService)
{
    login();
    TTeamList teams;
    TZamtrelTeamNew *talk = teams.Add("t9");
    talk->Creator = "xiaozhu";
    talk->IsMultiTalk = true;
    chats->SetTeamSource([&teams] { return &teams; });
    RecordingTeamTools tools;
    chats->SetTeamTools(&tools);
    chats->OpenUnreadEntry(TeamMessageKeyPrefix() + "t9");
    ITeamChatWindow *window = chats->FindTeamTalkingForm("t9");
    ASSERT_NE(window, nullptr);
    {
        BoxAnswerer ok(true);
        window->Widget()->window()->close();
        EXPECT_EQ(ok.texts.size(), 1) << "the member is asked first";
    }
    EXPECT_EQ(tools.left, QStringList{"leave t9"});
    EXPECT_TRUE(waitFor([&] { return chats->FindTeamTalkingForm("t9") == nullptr; }));
    // Frames of one connection arrive in order: a procedure called now comes after any team request would have.
    chats->ExecuteDBProcedure(client.get(), "Inc_Log_RecvImageTimes", "1");
    ASSERT_TRUE(waitFor([&] { return procedures().contains("Inc_Log_RecvImageTimes:1"); }, 15000));
    EXPECT_TRUE(teamFrames().isEmpty()) << "nothing went to the messaging server";
    chats->SetTeamTools(nullptr);
}
