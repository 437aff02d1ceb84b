// The friend and join-team request windows: what each shows, what its buttons send, how requests of one user or one
// team meet in one window; then the incoming request answered over the real client against the messaging fake, and
// the contact search window.
#include "PeopleTestUtil.h"
#include "login/LoginFixture.h"

#include "app/chat/NoChatWindows.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClientAdapter.h"
#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/AddFriendRequestForm.h"
#include "app/dialogs/people/PeopleClientAdapter.h"
#include "app/dialogs/people/SearchForm.h"
#include "app/dialogs/people/SeeInformationForm.h"
#include "app/dialogs/people/SelUserForm.h"
#include "app/dialogs/people/SelUserSelection.h"
#include "app/services/ClientEvents.h"
#include "app/services/ShellServices.h"
#include "app/shell/PeoplePickerAssembly.h"
#include "app_contacts/FakeContactDialogs.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "client/assembly/ProtocolParts.h"
#include "common/FakeUserNotices.h"
#include "controls/contacts/ContacterTreeView.h"
#include "controls_contacts/FakeContacts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace peopletest;

namespace {

// Records each call; a call whose name is in failWith raises that text.
struct RecordingPeople : IPeopleClient
{
    // Holds one line per successful call, its fields joined by "|", so that a test can compare
    // order and arguments in one check.
    QStringList calls;
    QStringList friends;
    // Keyed by the short name each override passes to call(), such as "Answer" for
    // AddFriendRequest answers, not by the method's own name.
    QMap<QString, QString> failWith;

    // Throws before it records, so a call that fails leaves no trace in calls. The tests rely on
    // this when they expect an empty list after a refusal.
    void call(const QString &name, const QString &line)
    {
        if (failWith.contains(name))
            throw Exception(failWith.value(name));
        calls << line;
    }
    void AddFriend(const QString &login, const QString &note, bool mutual) override
    {
        // The bool is written as a number, so mutual reads 1 or 0 at the end of the line:
        // "AddFriend erin||1" is an empty note with the mutual flag set.
        call("AddFriend", QStringLiteral("AddFriend %1|%2|%3").arg(login, note).arg(mutual));
    }
    void AnswerAddFriendRequest(const QString &login, const QString &reason, bool accepted) override
    {
        call("Answer", QStringLiteral("Answer %1|%2|%3").arg(login, reason).arg(accepted));
    }
    // Ignores letter case, as logins that differ only in case mean one user in these windows.
    bool IsFriend(const QString &login) const override { return friends.contains(login, Qt::CaseInsensitive); }
    void SendWebGroupApply(const QString &team, const QString &note) override
    {
        call("Apply", QStringLiteral("Apply %1|%2").arg(team, note));
    }
    void SendWebGroupApplyReply(const QString &team, const QString &login, int result, const QString &reason) override
    {
        call("Reply", QStringLiteral("Reply %1|%2|%3|%4").arg(team, login).arg(result).arg(reason));
    }
};

// Gives each test one set of send windows and one of request windows over the same recording
// client and notice list, so what either set does shows up in the same place.
class PeopleWindows : public ::testing::Test
{
protected:
    // Closes the windows while the client and notices they refer to still exist, then runs the
    // pending deletions so that no window lives on into the next test.
    void TearDown() override
    {
        send.CloseAll();
        requests.CloseAll();
        flushDeletes();
    }
    RecordingPeople client;
    zam::test::FakeUserNotices notices;
    QStringList userWindows;
    // Declared after client, notices and userWindows because it holds references to them: members
    // are built in this order and destroyed in reverse, so the windows' owner goes first. The
    // callback notes the login whose information was asked for.
    TAddFriendForms send{client, notices, [this](const QString &l) { userWindows << l; }};
    TAddFriendRequestForms requests{client, notices, [this](const QString &l) { userWindows << l; }};
};

} // namespace

TEST(PeoplePlacement, NewWindowsCascadeAndStartOverAtTheCornerWhenTheyWouldLeaveTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    const QSize size(400, 300);
    // With no earlier window the new one is centred: (1024 - 400) / 2 = 312 and (768 - 300) / 2 =
    // 234.
    EXPECT_EQ(NextWindowPosition(nullptr, size, screen), QPoint(312, 234));
    // A new window goes 20 pixels right of and below the last one if it still fits. From x = 604
    // the right edge is 604 + 20 + 400 = 1024 and fits; from 605 it is 1025 and the cascade
    // restarts at the corner. From y = 449 the bottom would be 449 + 20 + 300 = 769, past 768.
    const struct
    {
        QRect last;
        QPoint expected;
    } cases[] = {
        {{100, 100, 400, 300}, {120, 120}},
        {{604, 100, 400, 300}, {624, 120}}, // right edge exactly on the screen's
        {{605, 100, 400, 300}, {0, 0}},     // one pixel past the right
        {{100, 449, 400, 300}, {0, 0}},     // one pixel past the bottom
    };
    for (const auto &c : cases) {
        const QRect last = c.last;
        EXPECT_EQ(NextWindowPosition(&last, size, screen), c.expected) << c.last.x() << "," << c.last.y();
    }
}

TEST_F(PeopleWindows, TheSendWindowAsksForAFriendOrATeamAndCutsTheNoteTo200Characters)
{
    TAddFriendForm *form = send.ShowAddFriendForm("erin", QStringLiteral("艾琳"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("添加好友"));
    EXPECT_EQ(form->lbInformation->text(), QStringLiteral("添加 艾琳<erin> 为好友。"));
    EXPECT_FALSE(form->btSeeDetail->isHidden());
    form->btSeeDetail->click();
    // The detail button hands the login to the callback and leaves the opening of the information
    // window to it.
    EXPECT_EQ(userWindows, QStringList{"erin"});
    // The same user again, in other letters: the open window is reused.
    EXPECT_EQ(send.ShowAddFriendForm("ERIN", QStringLiteral("艾琳")), form);
    EXPECT_EQ(send.Forms().size(), 1);

    // 252 characters go in and the box keeps the first 200, the two leading spaces among them.
    // Trimming happens only on sending, which is why 198 characters arrive at the client below.
    form->mmTag->setPlainText(QStringLiteral("  ") + QString(250, QChar(u'好')));
    EXPECT_EQ(form->mmTag->toPlainText().size(), 200);
    form->grab().save(artifactDir() + "/add_friend.png");
    // The click on OK leads to the form's deletion, so only a guarded pointer may be asked about
    // it afterwards.
    QPointer<TAddFriendForm> alive(form);
    form->btOK->click();
    flushDeletes();
    ASSERT_EQ(client.calls.size(), 1);
    // The login is in capitals because reusing the window took over the spelling of the latest
    // request. The final 0 says that this is a plain request, not an add-back.
    EXPECT_EQ(client.calls.first(), QStringLiteral("AddFriend ERIN|") + QString(198, QChar(u'好')) + "|0");
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 已向 艾琳<ERIN> 发送了添加好友的请求。"));
    EXPECT_TRUE(alive.isNull());

    TAddFriendForm *team = send.ShowJoinTeamForm("T9", QStringLiteral("读书会"));
    EXPECT_EQ(team->windowTitle(), QStringLiteral("添加群组"));
    EXPECT_EQ(team->lbInformation->text(), QStringLiteral("申请加入群组 读书会<T9> 。"));
    // A team has no user information to look at, so the button is hidden rather than left without
    // effect.
    EXPECT_TRUE(team->btSeeDetail->isHidden());
    team->grab().save(artifactDir() + "/join_team.png");
    team->mmTag->setPlainText(" 我想加入 ");
    team->btOK->click();
    // The same OK button goes to the group call when the window was opened for a team, with the
    // note trimmed in the same way.
    EXPECT_EQ(client.calls.last(), QStringLiteral("Apply T9|我想加入"));
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 已向群组 读书会<T9> 的管理员发送了申请加入群组的请求。"));
}

TEST_F(PeopleWindows, ARefusedSendShowsTheClientsTextAndTheWindowStaysOpen)
{
    // Makes the client throw this text; the window must catch it and pass it on as a notice.
    client.failWith["AddFriend"] = QStringLiteral("bob 已在列表中");
    TAddFriendForm *form = send.ShowAddFriendForm("bob", "Bob");
    QPointer<TAddFriendForm> alive(form);
    form->btOK->click();
    flushDeletes();
    // An assertion that stops the test, because the lines below use the form directly and would
    // touch freed memory if it had closed.
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("提示: bob 已在列表中")});
    // Cancel sends nothing and closes.
    form->btCancel->click();
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    // Covers both buttons: the refused send was thrown before it was recorded, and Cancel made no
    // call.
    EXPECT_TRUE(client.calls.isEmpty());
}

TEST_F(PeopleWindows, RequestsOfOneUserMeetInOneWindowWithEveryNote)
{
    // The empty note is deliberate: the window puts 无 in its place, and that text then counts as
    // the first note when a second one is joined on.
    TAddFriendRequestForm *first = requests.ShowJoinTeamRequest("T1", QStringLiteral("读书会"), "erin", "");
    EXPECT_EQ(first->windowTitle(), QStringLiteral("收到申请加入群组请求"));
    EXPECT_EQ(first->lbInformation->text(), QStringLiteral("erin 请求加入群组 读书会<T1>。"));
    EXPECT_TRUE(first->cbAddToFriendList->isHidden());
    EXPECT_TRUE(first->btSeeDetail->isHidden());
    EXPECT_EQ(first->mmTag->toPlainText(), QStringLiteral("无"));
    first->grab().save(artifactDir() + "/join_team_request.png");

    // A friend request of the same user turns that window into a friend-request window.
    TAddFriendRequestForm *again = requests.ShowAddFriendRequest("Erin", QStringLiteral("<b>我是艾琳</b>"));
    // The requester is matched without regard to case, and across the two kinds of request, so
    // "Erin" finds the window opened for "erin".
    EXPECT_EQ(again, first);
    EXPECT_FALSE(again->IsJoinTeam);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("收到添加好友请求"));
    EXPECT_EQ(again->lbInformation->text(), QStringLiteral("Erin 请求添加你为好友。"));
    // Notes are appended in order of arrival with a line of 43 dashes between them. The markup
    // must come back as typed: a note is text from another user and is shown as plain text, not
    // rendered.
    EXPECT_EQ(again->mmTag->toPlainText(),
              QStringLiteral("无\n") + QString(43, '-') + QStringLiteral("\n<b>我是艾琳</b>"));
    // The field keeps CR LF line ends while the text box gives back LF alone, so the two can't be
    // compared with each other directly.
    EXPECT_EQ(again->Note, QStringLiteral("无\r\n") + QString(43, '-') + QStringLiteral("\r\n<b>我是艾琳</b>"));
    EXPECT_EQ(requests.Forms().size(), 1);
    // The add-back box: offered to a stranger.
    EXPECT_TRUE(again->cbAddToFriendList->isChecked());
    EXPECT_TRUE(again->cbAddToFriendList->isEnabled());
    again->grab().save(artifactDir() + "/friend_request.png");

    // Another user: a window of its own, cascaded from the first.
    TAddFriendRequestForm *other = requests.ShowAddFriendRequest("frank", "hi");
    EXPECT_NE(other, first);
    // The cascade starts from where the first window is now, using the step checked in the
    // placement test.
    EXPECT_EQ(other->pos(), first->pos() + QPoint(20, 20));
}

TEST_F(PeopleWindows, TheAnswerGoesOutAcceptedOrRefusedWithItsReason)
{
    client.friends << "dave";
    // Accepting drops the reason and sends the answer before the add-back; refusing sends the
    // trimmed reason and no add-back; accepting an existing friend sends the answer alone. The
    // last field of an answer is 1 for accepted and 0 for refused.
    const struct
    {
        const char *requester;
        bool refuse;
        const char *reason;
        QStringList expected;
    } cases[] = {
        {"erin", false, "ignored", {"Answer erin||1", "AddFriend erin||1"}},
        {"gina", true, "  不认识  ", {"Answer gina|不认识|0"}},
        {"dave", false, "", {"Answer dave||1"}},
    };
    for (const auto &c : cases) {
        client.calls.clear();
        TAddFriendRequestForm *form = requests.ShowAddFriendRequest(c.requester, "");
        // Already a friend: nothing to add back.
        const bool stranger = QString(c.requester) != "dave";
        EXPECT_EQ(form->cbAddToFriendList->isChecked(), stranger) << c.requester;
        EXPECT_EQ(form->cbAddToFriendList->isEnabled(), stranger) << c.requester;
        // Accepting is the initial choice, so the reason box starts disabled and opens only with
        // the refuse button.
        EXPECT_FALSE(form->edRefuse->isEnabled());
        if (c.refuse) {
            form->rbRefuse->setChecked(true);
            EXPECT_TRUE(form->edRefuse->isEnabled());
            // Nobody is added back on a refusal, so the box is disabled even for a stranger.
            EXPECT_FALSE(form->cbAddToFriendList->isEnabled());
        }
        // Setting the text from code works on a disabled box too. That is how the first case shows
        // that a leftover reason is not sent along with an acceptance.
        form->edRefuse->setText(QString::fromUtf8(c.reason));
        if (c.refuse)
            form->grab().save(artifactDir() + "/friend_request_refused.png");
        QPointer<TAddFriendRequestForm> alive(form);
        form->btOK->click();
        flushDeletes();
        // The list is compared as a whole, so an extra call or a swapped order fails as well as a
        // wrong argument.
        EXPECT_EQ(client.calls, c.expected) << c.requester;
        EXPECT_TRUE(alive.isNull()) << c.requester;
    }
}

TEST_F(PeopleWindows, AFailedAnswerKeepsTheWindowAndTeamAnswersGoToTheGroupService)
{
    client.failWith["Answer"] = QStringLiteral("必须先登录");
    TAddFriendRequestForm *form = requests.ShowAddFriendRequest("erin", "hello");
    QPointer<TAddFriendRequestForm> alive(form);
    form->btOK->click();
    flushDeletes();
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("提示: 必须先登录")});
    // The add-back box was ticked for this stranger, yet no AddFriend follows: once the answer
    // fails, the rest of the step is skipped.
    EXPECT_TRUE(client.calls.isEmpty());
    form->btCancel->click();
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(client.calls.isEmpty());

    // Two users asking for one team: one window that answers the latest.
    requests.ShowJoinTeamRequest("T1", QStringLiteral("读书会"), "erin", "a");
    // Team requests meet by team as well as by user. The window now belongs to frank, and erin's
    // request gets no reply from it.
    TAddFriendRequestForm *team = requests.ShowJoinTeamRequest("T1", QStringLiteral("读书会"), "frank", "b");
    EXPECT_EQ(requests.Forms().size(), 1);
    team->rbRefuse->setChecked(true);
    team->edRefuse->setText(QStringLiteral("满员"));
    team->btOK->click();
    // The number has the opposite sense to the friend answer: here 1 stands for a refusal, while
    // in "Answer" 1 means accepted.
    EXPECT_EQ(client.calls, QStringList{QStringLiteral("Reply T1|frank|1|满员")});

    // The team disbanded: its request windows go, the others stay.
    requests.ShowJoinTeamRequest("T2", "x", "erin", "");
    requests.ShowJoinTeamRequest("T3", "y", "gina", "");
    requests.CloseJoinTeamRequestForms("T2");
    // No deletions are flushed before this count, so both the answered T1 window and the closed T2
    // window must already have left the list.
    ASSERT_EQ(requests.Forms().size(), 1);
    EXPECT_EQ(requests.Forms().first()->TeamID, QStringLiteral("T3"));
}

// Over the real client: a request frame from the server opens the window, whose answer and add-back reach the
// server; the send window's request does too.
class PeopleOnline : public LoginFixture
{
};

namespace {
// Reads one string made of a length byte and that many GBK bytes, and moves at past it, so
// successive calls walk through a payload. The length counts bytes, not characters: 我是艾琳 takes 8.
// The cast keeps lengths above 127 from turning negative. The caller must keep at inside the
// payload.
QString s8(const QByteArray &payload, int &at)
{
    const int n = quint8(payload.at(at));
    const QString text = zam::gbkDecode(payload.mid(at + 1, n));
    at += 1 + n;
    return text;
}

} // namespace

TEST_F(PeopleOnline, AnIncomingRequestIsAnsweredAndTheRequesterAddedBack)
{
    makeClient();
    // The protocol parts and the listeners are put in place before the login, so that what the
    // server sends during it finds them ready.
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    ContactsClientAdapter adapter(*client, events);
    adapter.Attach();
    NoChatWindows chats;
    zam::test::FakeUserNotices notices;
    PeopleClientAdapter people(*client, events);
    TAddFriendRequestForms requestForms(people, notices, {});
    TAddFriendForms sendForms(people, notices, {});
    zam::test::FakeContactDialogs dialogs;
    // The last link of the incoming path: the frame reaches the contacts adapter, the pages ask
    // the dialogs for an answer, and this opens the real request window in place of a fake one.
    dialogs.answerRequest = [&requestForms](const QString &login, const QString &note) {
        requestForms.ShowAddFriendRequest(login, note);
    };
    ContactActions::Hooks hooks;
    hooks.showAddFriend = [&](const QString &login, const QString &name) { sendForms.ShowAddFriendForm(login, name); };
    ContactPages pages({adapter, chats, dialogs, notices, hooks});
    // Starts at -1 so that an organisation shown with 0 entries still counts as shown in the wait
    // below.
    int shown = -1;
    pages.OnOrganisationShown = [&](int n) { shown = n; };
    loginAlice();
    ASSERT_TRUE(zamtest::waitFor([&] { return shown >= 0; }, 15000)) << fake.log().toStdString();
    // The fake needs to be told which connection to write to; the test has one client, so the
    // first session is the right one.
    const int session =
        fake.command({{"cmd", "sessions"}}).value("sessions").toArray().first().toObject().value("id").toInt();
    // The reverse of s8: a length byte, then the GBK bytes. One byte holds the length, so the
    // encoded text must stay within 255 bytes.
    auto text = [](const QString &t) {
        const QByteArray b = zam::gbkEncode(t);
        return QByteArray(1, char(b.size())) + b;
    };
    const QByteArray request = text("erin") + text(QStringLiteral("我是艾琳"));
    // The payload travels inside a JSON command, so it is sent as hex. Code 15 serves both
    // directions: here the server delivers a request with it, and below the client sends its own
    // requests with it.
    fake.command(
        {{"cmd", "send"}, {"session", session}, {"code", 15}, {"payload", QString::fromLatin1(request.toHex())}});
    ASSERT_TRUE(zamtest::waitFor([&] { return !requestForms.Forms().isEmpty(); }, 15000)) << fake.log().toStdString();
    TAddFriendRequestForm *form = requestForms.Forms().first();
    EXPECT_EQ(form->mmTag->toPlainText(), QStringLiteral("我是艾琳"));
    EXPECT_TRUE(form->cbAddToFriendList->isChecked());
    form->btOK->click();
    // Waits for both frames, since the answer (16) and the add-back (15) are separate messages and
    // the first may be seen before the second.
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 16).isEmpty() && !framesOf(fake, 15).isEmpty(); }, 15000))
        << notices.shown.join(' ').toStdString();
    int at = 0;
    const QByteArray answer = framesOf(fake, 16).first().payload;
    EXPECT_EQ(s8(answer, at), QStringLiteral("erin"));
    EXPECT_EQ(quint8(answer.at(at)), 1);
    at = 0;
    const QByteArray addBack = framesOf(fake, 15).first().payload;
    EXPECT_EQ(s8(addBack, at), QStringLiteral("erin"));
    // An empty note still takes its zero length byte; s8 steps over it to reach the mutual flag.
    EXPECT_EQ(s8(addBack, at), QString());
    EXPECT_EQ(quint8(addBack.at(at)), 1);
    // Unlike a request sent from the send window, the add-back reports nothing to the user when it
    // succeeds.
    EXPECT_TRUE(notices.shown.isEmpty()) << notices.shown.join(' ').toStdString();

    // The send window from the contacts' add-friend command: frame 15 with the note and no mutual flag.
    pages.Actions().AddFriend("gina", "Gina");
    ASSERT_EQ(sendForms.Forms().size(), 1);
    sendForms.Forms().first()->mmTag->setPlainText(QStringLiteral("老同学"));
    sendForms.Forms().first()->btOK->click();
    // Two, because the add-back from the first half is still in the log; last() then picks the new
    // one.
    ASSERT_TRUE(zamtest::waitFor([&] { return framesOf(fake, 15).size() == 2; }, 15000));
    at = 0;
    const QByteArray sent = framesOf(fake, 15).last().payload;
    EXPECT_EQ(s8(sent, at), QStringLiteral("gina"));
    EXPECT_EQ(s8(sent, at), QStringLiteral("老同学"));
    EXPECT_EQ(quint8(sent.at(at)), 0);
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 已向 Gina<gina> 发送了添加好友的请求。"));
}

TEST(PeopleSearch, TheWindowsFindUsersButtonFollowsTheMenusCommand)
{
    QAction command;
    command.setObjectName("actFindUsers");
    QWidget window;
    auto *button = new QAction(&window);
    button->setObjectName("actFindUsers");
    auto *other = new QAction(&window);
    other->setObjectName("actCustomFacesManager");
    // Disabled before the link is made, so the first check proves that the button takes over the
    // current state at once and doesn't wait for the next change.
    command.setEnabled(false);
    FollowFindUsersCommand(command, window);
    EXPECT_FALSE(button->isEnabled()) << "logged out";
    command.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    command.setEnabled(false);
    EXPECT_FALSE(button->isEnabled()) << "the link went down";
    EXPECT_TRUE(other->isEnabled()) << "other buttons keep their own state";
}

namespace {

// Records the searches and keeps the window's two callbacks, so that the test plays the server by
// calling result and servers itself.
struct SearchClient : ISearchClient
{
    QStringList calls;
    std::function<void(int, int, int, const QList<SearchRow> &)> result;
    std::function<void(const QString &)> servers;
    void SearchUsers(int type, const QString &keyword, const QString &area, int sex, int page, bool fuzzy) override
    {
        // The order of the fields is type, keyword, area, sex, page, fuzzy: "1|bob|S2|2|1|1" is a
        // name search for bob on S2, page 1, not exact.
        calls << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(type).arg(keyword, area).arg(sex).arg(page).arg(fuzzy);
    }
    void RequestServerList() override { calls << "servers"; }
    QString OwnServerID() const override { return "S2"; }
    QString OwnLogin() const override { return "alice"; }
    void ListenSearch(std::function<void(int, int, int, const QList<SearchRow> &)> r,
                      std::function<void(const QString &)> s) override
    {
        result = std::move(r);
        servers = std::move(s);
    }
};

} // namespace

TEST(PeopleSearch, TheServerListIsOrderedByIdWithTheOwnMarked)
{
    // Lines come in pairs of id and name, and blank lines are skipped without upsetting the
    // pairing. Sorting heeds case, so "s2" comes after "S9", but the own server is found without
    // regard to it.
    const QList<ServerRegion> regions = ParseServerList("S9\n北区\n  \ns2\n南区\nS1\n东区\n", "S2");
    ASSERT_EQ(regions.size(), 3);
    EXPECT_EQ(regions[0].id + regions[0].name, QStringLiteral("S1东区"));
    EXPECT_EQ(regions[1].id + regions[1].name, QStringLiteral("S9北区"));
    EXPECT_EQ(regions[2].id + regions[2].name, QStringLiteral("s2南区（当前）"));
}

TEST(PeopleSearch, SearchesPagesAndActsOnTheChosenRow)
{
    SearchClient client;
    zam::test::FakeUserNotices notices;
    QStringList opened;
    auto *form = new TSearchForm(client, notices,
                                 {[&](const QString &l, const QString &n) { opened << "add " + l + "|" + n; },
                                  [&](const QString &l) { opened << "info " + l; }});
    QPointer<TSearchForm> alive(form);
    form->show();
    EXPECT_EQ(client.calls, QStringList{"servers"});
    client.servers("S2\n总部\nS1\n分部\n");
    // The own server is preselected although S1 sorts ahead of it.
    EXPECT_EQ(form->cbCenterServers->currentText(), QStringLiteral("总部（当前）"));
    form->grab().save(artifactDir() + "/contact_search_setup.png");

    // A name search needs a keyword.
    client.calls.clear();
    form->btSearch->click();
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("提示: 请输入关键字")});
    EXPECT_TRUE(client.calls.isEmpty());
    form->edKeyword->setText(" bob ");
    form->cbExactSearch->setChecked(false);
    form->btSearch->click();
    // The keyword is trimmed, and clearing the exact box turns into a fuzzy flag of 1. The area is
    // the id of the server selected in the box, not its name.
    EXPECT_EQ(client.calls, QStringList{"1|bob|S2|2|1|1"});
    EXPECT_EQ(form->lbResultInfo->text(), QStringLiteral("查询中..."));
    EXPECT_EQ(form->PageControl->currentIndex(), 1);

    const QList<SearchRow> rows{
        {"bob", "Bob", QStringLiteral("研发部"), 1, 0}, {"  ", "blank", "", 0, 0}, {"alice", "Alice", "", 6, 1}};
    // The arguments are the total of records, the number of pages and the current page. The row
    // with a blank login is dropped, so three rows give two items, and alice stands at index 1.
    client.result(45, 3, 1, rows);
    EXPECT_EQ(form->lbResultInfo->text(), QStringLiteral("45 条记录，第 1 页、共 3 页"));
    EXPECT_TRUE(form->btNextPage->isEnabled());
    EXPECT_FALSE(form->btPrevPage->isEnabled());
    ASSERT_EQ(form->lvSearchResult->topLevelItemCount(), 2);
    EXPECT_EQ(form->lvSearchResult->topLevelItem(0)->text(2), QStringLiteral("研发部 <总部（当前）>"));
    EXPECT_EQ(form->lvSearchResult->topLevelItem(0)->text(3), QStringLiteral("在线"));
    EXPECT_EQ(form->lvSearchResult->topLevelItem(1)->text(3), QStringLiteral("在线")); // state 6 modulo 5
    EXPECT_EQ(form->lvSearchResult->topLevelItem(1)->text(4), QStringLiteral("女"));
    form->grab().save(artifactDir() + "/contact_search.png");

    client.calls.clear();
    form->btNextPage->click();
    // Paging repeats the search with only the page number changed.
    EXPECT_EQ(client.calls, QStringList{"1|bob|S2|2|2|1"});
    // Page 3 of 3, the other end of the range: now only the way back is open.
    client.result(45, 3, 3, {});
    EXPECT_FALSE(form->btNextPage->isEnabled());
    EXPECT_TRUE(form->btPrevPage->isEnabled());

    // Rows: information, a friend request, and none to oneself.
    client.result(45, 3, 1, rows);
    // Fresh results leave no row chosen, so there is nobody to add until one is selected.
    EXPECT_FALSE(form->btAddFriend->isEnabled());
    form->lvSearchResult->setCurrentItem(form->lvSearchResult->topLevelItem(0));
    EXPECT_TRUE(form->btAddFriend->isEnabled());
    form->btSeeDetail->click();
    form->btAddFriend->click();
    // This row is alice, the client's own login. The button can be pressed, but the answer is a
    // notice and the opened list doesn't grow.
    form->lvSearchResult->setCurrentItem(form->lvSearchResult->topLevelItem(1));
    form->btAddFriend->click();
    EXPECT_EQ(opened, (QStringList{"info bob", "add bob|Bob"}));
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 不能添加自己为好友"));

    // Back to the setup: online users need no keyword.
    form->btPrev->click();
    EXPECT_EQ(form->PageIndex(), 1);
    form->rbByOnline->setChecked(true);
    EXPECT_FALSE(form->edKeyword->isEnabled());
    EXPECT_FALSE(form->cbExactSearch->isEnabled());
    client.calls.clear();
    form->btSearch->click();
    // The box still holds " bob ", yet an empty keyword goes out, since type 0 leaves it unused.
    // The fuzzy flag keeps the setting made earlier.
    EXPECT_EQ(client.calls, QStringList{"0||S2|2|1|1"});
    form->close();
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    // The window cleared its callbacks on the client when it went; left in place, a late result
    // would call into a deleted window.
    EXPECT_FALSE(client.result);

    // One search window at a time; closing it lets the next opening make a new one.
    TSearchForms single(client, notices, {});
    TSearchForm *first = single.ShowSearchForm();
    EXPECT_EQ(single.ShowSearchForm(), first);
    first->close();
    flushDeletes();
    // The holder must forget the deleted window by itself, or the next opening would hand out a
    // dangling pointer.
    EXPECT_EQ(single.Form(), nullptr);
    EXPECT_NE(single.ShowSearchForm(), nullptr);
}

// The own information saved from the window reaches the server as the name-and-signature frame and the extended
// information with the fields it does not show unchanged; the own record holds what was sent.
TEST_F(PeopleOnline, TheOwnInformationGoesToTheServerAndStaysInTheOwnRecord)
{
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    PeopleClientAdapter people(*client, events);
    UserInformation me;
    EXPECT_THROW(people.SaveOwnInformation(me), std::exception) << "logged out";
    loginAlice();
    // The own record arrives some time after the login, so the look-up is repeated until it
    // succeeds and fills me.
    ASSERT_TRUE(zamtest::waitFor([&] { return people.FindUser("alice", me); }, 15000)) << fake.log().toStdString();
    EXPECT_EQ(people.Relation("ALICE"), UserRelation::Own);
    me.Caption = QStringLiteral("爱丽丝");
    me.Signature = QStringLiteral("新签名");
    me.Duty = QStringLiteral("组长");
    me.Mobile = QStringLiteral("13900000001");
    people.SaveOwnInformation(me);
    // One save gives two frames: 23 with the name and signature, 43 with the extended information.
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 23).isEmpty() && !framesOf(fake, 43).isEmpty(); }, 15000))
        << fake.log().toStdString();
    int at = 0;
    const QByteArray named = framesOf(fake, 23).first().payload;
    EXPECT_EQ(s8(named, at), QStringLiteral("爱丽丝"));
    EXPECT_EQ(s8(named, at), QStringLiteral("新签名"));
    // The text starts after 5 leading bytes and holds one field per line, found by position.
    // value() gives an empty string for a line that isn't there, so a short payload fails the
    // check instead of crashing.
    const QStringList lines = zam::gbkDecode(framesOf(fake, 43).first().payload.mid(5)).split('\n');
    EXPECT_EQ(lines.value(4), QStringLiteral("组长")) << lines.join('|').toStdString();
    EXPECT_EQ(lines.value(10), QStringLiteral("13900000001")) << lines.join('|').toStdString();
    UserInformation after;
    ASSERT_TRUE(people.FindUser("alice", after));
    EXPECT_EQ(after.Duty, QStringLiteral("组长"));
    EXPECT_EQ(after.Mobile, QStringLiteral("13900000001"));
    // Saved again unchanged: the extended information is not sent twice.
    people.SaveOwnInformation(after);
    // A request after it on the same link: once the server has that, it has whatever the save sent.
    people.RequestUserInformation("bob");
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            const auto asked = framesOf(fake, 6);
            return std::any_of(asked.begin(), asked.end(), [](const auto &f) { return f.payload.endsWith("bob"); });
        },
        15000));
    EXPECT_EQ(framesOf(fake, 43).size(), 1);
    EXPECT_EQ(framesOf(fake, 23).size(), 1);
}

TEST_F(PeopleOnline, TheSearchWindowFindsAUserOnTheServer)
{
    addUser(fake, "bob", "x", "Bob");
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    zam::test::FakeUserNotices notices;
    TClientEvents events(*client);
    PeopleClientAdapter people(*client, events);
    QStringList before;
    // Registered before the window exists, so that the test can see whether this listener is in
    // force again after the window is gone.
    auto beforeToken =
        events.Listen(&TZamtrelClientEvents::OnReceivedServerList, [&](QObject *, const QString &t) { before << t; });
    loginAlice();
    auto *form = new TSearchForm(people, notices, {});
    form->edKeyword->setText("bob");
    form->btSearch->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->lvSearchResult->topLevelItemCount() > 0; }, 15000))
        << notices.shown.join(' ').toStdString() << fake.log().toStdString();
    EXPECT_EQ(form->lvSearchResult->topLevelItem(0)->text(0), QStringLiteral("bob"));
    EXPECT_EQ(form->lvSearchResult->topLevelItem(0)->text(1), QStringLiteral("Bob"));
    // Deleted directly instead of closed, so the handlers must be given back by the destruction
    // itself.
    delete form;
    // The handler set before the window is back.
    ASSERT_TRUE(client->OnReceivedServerList);
    // Calls the handler by hand as the client would. The list holds just "x", so this listener
    // heard no server list before this point.
    client->OnReceivedServerList(nullptr, "x");
    EXPECT_EQ(before, QStringList{"x"});
    // Nobody listened for search results before the window, so here giving back means leaving the
    // handler empty.
    EXPECT_FALSE(client->OnSearchResult);
}

TEST_F(PeopleOnline, TheInformationLookUpsFollowTheShownTreeAndTheLastServerList)
{
    fake.command({{"cmd", "login_config"}, {"server_list", "S9\n分部\nfake\n总部\n"}});
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    QStringList before;
    auto beforeToken =
        events.Listen(&TZamtrelClientEvents::OnReceivedServerList, [&](QObject *, const QString &t) { before << t; });
    PeopleClientAdapter people(*client, events);
    people.Attach();
    FakeContacts own, other;
    zam::TZamtrelContacterTreeView ownTree, otherTree;
    ownTree.SetSource(&own);
    otherTree.SetSource(&other);
    // The branches form a chain, D above E above F. Ids are given in capitals and stored in small
    // letters, so the look-ups have to cope with both.
    own.branches["d"] = {QStringLiteral("总公司"), ""};
    own.branches["e"] = {QStringLiteral("研发中心"), "D"};
    own.branches["f"] = {QStringLiteral("测试组"), "E"};
    for (const char *id : {"D", "E", "F"})
        ownTree.AddBranch(id);
    // The same login sits in both trees under different branches, so the path found tells which
    // tree was asked.
    own.add("zs", "张三");
    ownTree.AddEmployee("zs", "F");
    other.branches["x"] = {QStringLiteral("分公司"), ""};
    otherTree.AddBranch("X");
    other.add("zs", "张三");
    otherTree.AddEmployee("zs", "X");
    bool moreShown = false;
    QString chosen;
    // The shell's state is passed as functions that are asked on each look-up, so changing
    // moreShown and chosen below takes effect without connecting again.
    people.ConnectShellLookups(
        {[&]() -> const zam::TZamtrelContacterTreeView * { return moreShown ? &otherTree : &ownTree; },
         [&] { return moreShown; }, [&] { return chosen; }});
    EXPECT_EQ(people.CurrentServerName(), QString()) << "no server list yet";
    loginAlice();
    people.RequestServerList();
    ASSERT_TRUE(zamtest::waitFor([&] { return people.KnownServers().size() == 2; }, 15000)) << fake.log().toStdString();
    EXPECT_EQ(before.size(), 1) << "the handler set before still hears the list";
    // The chosen server counts only while the other tree is shown; otherwise, or with none chosen,
    // the own server's name is given. "s9" matches S9, and the unknown S7 gives an empty name. The
    // path leaves out the top branch 总公司 above the others, but 分公司 is kept, as the user sits
    // directly in it.
    const struct
    {
        bool moreShown;
        const char *chosen;
        const char *server, *path;
    } cases[] = {
        {false, "", "总部", "研发中心/测试组"},
        {false, "S9", "总部", "研发中心/测试组"},
        {true, "", "总部", "分公司"},
        {true, "s9", "分部", "分公司"},
        {true, "S7", "", "分公司"},
    };
    for (const auto &c : cases) {
        moreShown = c.moreShown;
        chosen = QString::fromUtf8(c.chosen);
        EXPECT_EQ(people.CurrentServerName(), QString::fromUtf8(c.server)) << c.moreShown << c.chosen;
        EXPECT_EQ(people.UserBranchPath("zs"), QString::fromUtf8(c.path)) << c.moreShown << c.chosen;
    }
    EXPECT_EQ(people.UserBranchPath("nobody"), QString());
    // Gives the server list handler back while the adapter still exists; the call below must reach
    // the earlier listener.
    people.Detach();
    ASSERT_TRUE(client->OnReceivedServerList);
    client->OnReceivedServerList(nullptr, "x");
    EXPECT_EQ(before.last(), QStringLiteral("x")) << "the handler set before is back";
}
