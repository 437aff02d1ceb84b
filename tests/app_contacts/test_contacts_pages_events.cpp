// The contact pages follow what the client reports: captions flash as the user chose, the sender of an unread message
// flashes, latest contacts and the blacklist follow, the user card asks for more and goes away by itself, the filter
// leads to a chat by keyboard and covers the pages, and seen news are marked.
#include "ContactPagesFixture.h"

using namespace zam;
using namespace zam::app;
using namespace contactstest;

TEST_F(ContactPagesTest, CaptionsFlashOnOnlineAfterTheListsAreBuiltAsTheUserChose)
{
    // The views that flash when the option is on; strangers, blacklist and latest contacts never do.
    const struct
    {
        bool option;
        bool trees, friendsList, latest, strangers, blacklist;
    } cases[] = {{true, true, true, false, false, false}, {false, false, false, false, false, false}};
    for (const auto &c : cases) {
        pages->NoticeOptionsProvider = [&] {
            HintAndSoundOptions o;
            o.FlashCaptionOnOnline = c.option;
            return o;
        };
        client.SetState("lisi", 0);
        client.OnUserListReady();
        EXPECT_EQ(org()->FlashCaptionOnOnline, c.trees);
        EXPECT_EQ(friends()->FlashCaptionOnOnline, c.trees);
        EXPECT_EQ(pages->ContacterListViews().Find(ViewKeys::Teams)->FlashCaptionOnOnline, c.friendsList);
        EXPECT_EQ(pages->ContacterListViews().Find(ViewKeys::Latests)->FlashCaptionOnOnline, c.latest);
        EXPECT_EQ(pages->ContacterListViews().Find(ViewKeys::Strangers)->FlashCaptionOnOnline, c.strangers);
        EXPECT_EQ(pages->ContacterListViews().Find(ViewKeys::Blacklists)->FlashCaptionOnOnline, c.blacklist);
        // Rebuilding the friends (a group change) keeps the choice.
        pages->RebuildContacterViews();
        EXPECT_EQ(friends()->FlashCaptionOnOnline, c.trees);
        client.SetState("lisi", 1);
        EXPECT_EQ(org()->FindEmployee("lisi")->CaptionFlashing(), c.option);
    }
}

TEST_F(ContactPagesTest, TheSenderOfAFirstUnreadMessageFlashesUntilNothingOfHimIsUnread)
{
    client.OnUserListReady();
    pages->FlashUnreadSender("lisi");
    EXPECT_TRUE(org()->FindEmployee("lisi")->ImageFlashing());
    pages->StopUnreadFlashesBut({"lisi"});
    EXPECT_TRUE(org()->FindEmployee("lisi")->ImageFlashing()) << "still unread";
    pages->StopUnreadFlashesBut({});
    EXPECT_FALSE(org()->FindEmployee("lisi")->ImageFlashing());
}

TEST_F(ContactPagesTest, TheLatestContactsFollowMessagesAndFiles)
{
    client.recent = {"wangwu"};
    client.OnUserListReady();
    TZamtrelContacterListView *latest = pages->ContacterListViews().Find(ViewKeys::Latests);
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < latest->Items.Count(); ++i)
            out << latest->Items.Strings(i);
        return out;
    };
    ASSERT_EQ(rows(), QStringList{"wangwu"});
    const struct
    {
        const char *talked;
        QStringList after;
    } steps[] = {{"lisi", {"lisi", "wangwu"}},
                 {"zhangsan", {"zhangsan", "lisi", "wangwu"}},
                 {"wangwu", {"wangwu", "zhangsan", "lisi"}},
                 {"me", {"wangwu", "zhangsan", "lisi"}},      // never oneself
                 {"nobody", {"wangwu", "zhangsan", "lisi"}}}; // nor a user the client does not know
    for (const auto &s : steps) {
        client.OnContactTalked(QString::fromUtf8(s.talked));
        EXPECT_EQ(rows(), s.after) << s.talked;
    }
}

TEST_F(ContactPagesTest, BlacklistedUsersShowInTheFriendsTreeAndTheBlacklistView)
{
    client.Add("troll", "捣乱", "U", 1);
    client.notFriends = {"troll"};
    client.OnUserListReady();
    EXPECT_EQ(friends()->FindEmployee("troll"), nullptr);
    client.blacklist = {"troll"};
    client.OnBlacklists();
    const QString caption = pages->Captions().Caption(ViewKeys::Blacklists);
    ASSERT_NE(friends()->FindEmployee("troll"), nullptr);
    ASSERT_NE(friends()->FindEmployee("troll")->ParentBranch, nullptr);
    EXPECT_EQ(friends()->FindEmployee("troll")->ParentBranch->BranchID, caption);
    // A user put on the blacklist now is listed in the blacklist view too.
    client.notFriends << "lisi";
    client.blacklist << "lisi";
    client.OnAddedBlacklist("lisi");
    EXPECT_NE(pages->ContacterListViews().Find(ViewKeys::Blacklists)->FindItem("lisi"), nullptr);
    EXPECT_EQ(friends()->FindEmployee("lisi")->ParentBranch->BranchID, caption);
}

// Blank departments and companies fall back to the department path and to the server's name; a long mail address
// shows both its ends, whole as the hint.
TEST_F(ContactPagesTest, TheCardAsksForTheExtendedInformationAndFallsBackToTheDepartmentPathAndServer)
{
    client.serverName = QStringLiteral("im.example.com");
    client.users[size_t(client.index.value("lisi"))].Branch.clear();
    client.users[size_t(client.index.value("zhangsan"))].Branch = QStringLiteral("自填部门");
    client.users[size_t(client.index.value("zhangsan"))].Company = QStringLiteral("  ");
    ContactUser &wangwu = client.users[size_t(client.index.value("wangwu"))];
    wangwu.Company = QStringLiteral("演示市场公司");
    wangwu.Email = QStringLiteral("wangwu.marketing.department@corp.cn");
    client.OnUserListReady();
    ContactActions &actions = pages->Actions();
    const struct
    {
        const char *login, *branch, *company;
    } cases[] = {{"lisi", "研发中心/测试组", "im.example.com"},
                 {"zhangsan", "自填部门", "im.example.com"},
                 {"wangwu", "市场部", "演示市场公司"}};
    for (const auto &c : cases) {
        actions.HeadImageEntered(QString::fromUtf8(c.login), 300);
        actions.TimerForShowUserCard().timeout({});
        ASSERT_NE(actions.UserCard(), nullptr);
        EXPECT_EQ(client.exRequested.last(), QString::fromUtf8(c.login));
        auto *card = actions.UserCard()->findChild<TZamtrelUserCard *>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->BranchText(), QString::fromUtf8(c.branch)) << c.login;
        EXPECT_EQ(card->CompanyText(), QString::fromUtf8(c.company)) << c.login;
        // Nobody here has a head picture of his own: the card shows the default one, and the relation's icon.
        auto *head = actions.UserCard()->findChild<QLabel *>("imgHead");
        ASSERT_NE(head, nullptr);
        EXPECT_FALSE(head->pixmap().isNull()) << c.login;
        EXPECT_FALSE(actions.UserCard()->findChild<QLabel *>("ImgUserType")->pixmap().isNull());
    }
    auto *card = actions.UserCard()->findChild<TZamtrelUserCard *>();
    EXPECT_TRUE(card->MailText().endsWith(QString::fromUtf8("…@corp.cn"))) << card->MailText().toStdString();
    EXPECT_EQ(card->MailHint(), wangwu.Email);
    actions.UserCard()->grab().save(artifacts() + "/user-card.png");
}

TEST_F(ContactPagesTest, ACardAskedForByTheSeeInformationCommandGoesAwayByItself)
{
    client.OnUserListReady();
    ContactActions &actions = pages->Actions();
    QCursor::setPos(0, 0);
    actions.ShowUserCard("lisi");
    ASSERT_NE(actions.UserCard(), nullptr);
    EXPECT_TRUE(actions.TimerForCardLinger().isActive());
    actions.TimerForCardLinger().setInterval(1);
    actions.TimerForCardLinger().start();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return actions.UserCard() == nullptr;
    }));
}

TEST_F(ContactPagesTest, FromTheFilterToAChatByKeyboard)
{
    client.OnUserListReady();
    pages->show();
    type("z");
    ASSERT_EQ(results().size(), 2);
    // Enter in the box opens the first result.
    const QString first = pages->FilterResultView()->Items.Strings(0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(pages->FilterBox(), &enter);
    EXPECT_EQ(chats.opened, QStringList{first});
    // Down, Down, Enter opens the second.
    type("z");
    const QString second = pages->FilterResultView()->Items.Strings(1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(pages->FilterBox(), &down);
    EXPECT_EQ(pages->FilterResultView()->CurrentRow(), 0);
    QCoreApplication::sendEvent(pages->FilterResultView(), &down);
    QCoreApplication::sendEvent(pages->FilterResultView(), &enter);
    EXPECT_EQ(chats.opened.last(), second);
    EXPECT_FALSE(pages->FilterActive());
}

TEST_F(ContactPagesTest, TheFilterResultsCoverThePagesFromEdgeToEdge)
{
    client.OnUserListReady();
    pages->show();
    type("z");
    QWidget *panel = pages->findChild<QWidget *>("pnlSearch");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->x(), 0);
    EXPECT_EQ(panel->width(), pages->width());
    pages->resize(pages->width() + 60, 520);
    EXPECT_EQ(panel->width(), pages->width());
}

TEST_F(ContactPagesTest, OpeningTheNewsOfAContactMarksThemSeen)
{
    client.users[size_t(client.index.value("lisi"))].SNSUpdate = true;
    client.OnUserListReady();
    ContactUser lisi;
    pages->Actions().TreeItemIconButtonClick(org()->FindEmployee("lisi"), itSNS);
    ASSERT_TRUE(client.FindUser("lisi", lisi));
    EXPECT_FALSE(lisi.SNSUpdate);
}
