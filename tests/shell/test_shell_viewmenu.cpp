// The view menu of the main window: its check marks show the loaded options, its entries change them, and every
// choice is read back after a restart (a new window loading the same user files, as the next start does).
#include "SettingsFixture.h"
#include "ShellFakes.h"

#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClient.h"
#include "app/shell/MainForm.h"
#include "app/shell/TrayIcon.h"
#include "app/shell/ViewStyleMenu.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>

using namespace shelltest;

namespace {

// The contacts of a login without users: enough for the contact pages and their menus.
struct EmptyContacts : IContactsClient
{
    QString OwnLoginName() const override { return QStringLiteral("alice"); }
    QString DomainPrefix() const override { return {}; }
    QStringList UserLogins() const override { return {}; }
    // Only bob, when a test gives him a head picture.
    QString bobHead;
    // Answers false and leaves `user` untouched unless `bobHead` is set and the login is exactly
    // "bob". On a hit it fills two fields; the others keep what the caller put there.
    bool FindUser(const QString &login, ContactUser &user) const override
    {
        if (bobHead.isEmpty() || login != QLatin1String("bob"))
            return false;
        user.LoginName = login;
        user.HeadImageFile = bobHead;
        return true;
    }
    bool IsFriend(const QString &) const override { return false; }
    bool IsBlacklisted(const QString &) const override { return false; }
    bool IsStranger(const QString &) const override { return false; }
    std::vector<ContactBranch> OwnBranches() const override { return {}; }
};

// The search covers the menu's nested children too. Unnamed actions are skipped, and the result is
// sorted, so a list compared with it must be sorted as well.
QStringList checkedEntries(const TViewStyleMenu &menu)
{
    QStringList out;
    for (QAction *a : menu.findChildren<QAction *>())
        if (a->isCheckable() && a->isChecked() && !a->objectName().isEmpty())
            out << a->objectName();
    out.sort();
    return out;
}

// ASSERT_NE needs a function returning void, and its failure leaves this function alone: the
// calling test runs on after a missing entry.
void triggerView(TMainForm &form, const QString &name)
{
    QAction *a = form.ViewMenu()->Action(name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    a->trigger();
}

} // namespace

class ViewMenu : public SettingsFixture
{
protected:
    // A window as the program makes it, logged in and with the user's files loaded.
    std::unique_ptr<TMainForm> start()
    {
        TMainForm::Environment env{
            client,      chats,      dialogs, ui, newState(), tmp.path(), QStringLiteral("Ostravo"),
            {"Zamtrel"}, [](int) {}, nullptr};
        // The window gets a pointer to the fixture's member, which outlives the windows held in
        // the test bodies.
        env.contacts = &contacts;
        auto form = std::make_unique<TMainForm>(env);
        client.logIn();
        // EXPECT, because an ASSERT cannot return from a function with a result; after a failed
        // load the caller still gets the window.
        EXPECT_TRUE(form->LoadUserSettings(folders.UserFolder).isEmpty());
        return form;
    }
    void trigger(TMainForm &form, const QString &name) { triggerView(form, name); }

    // These fakes belong to the fixture, not to a window: a second start() in the same test meets
    // the same client object, with whatever the first window set in it.
    FakeClient client;
    FakeChats chats;
    FakeDialogs dialogs;
    FakeUi ui;
    EmptyContacts contacts;
};

TEST_F(ViewMenu, ChoicesAreReadBackAfterARestart)
{
    struct Case
    {
        const char *what;
        std::function<void(TMainForm &, ViewMenu &)> choose;
        // Must be false on the freshly seeded window and true both right after `choose` and in the
        // next window.
        std::function<bool(const TMainForm &)> kept;
        QStringList checked; // the marks of the new window's menu
    };
    // The marks a window shows before any choice. The cases that merely add a mark append to this
    // list.
    const QStringList seedMarks{"actShowDisplayName", "actShowSmallHeadImage", "actShowTree"};
    const std::vector<Case> cases{
        {"show groups from the view menu", [](TMainForm &f, ViewMenu &) { triggerView(f, "actShowGroup"); },
         [](const TMainForm &f) { return f.Groups().ShowGroup; }, seedMarks + QStringList{"actShowGroup"}},
        {"show groups from the contact-row menu",
         [](TMainForm &f, ViewMenu &) {
             QAction *entry = f.Contacts()->UserItemMenuEntries().showGroup;
             // trigger() flips a checkable action, so the mark is cleared first to make the flip
             // end in "on". setChecked() by itself does not emit triggered.
             entry->setChecked(false);
             entry->trigger();
         },
         [](const TMainForm &f) { return f.Groups().ShowGroup; }, seedMarks + QStringList{"actShowGroup"}},
        {"show groups through the setter", [](TMainForm &, ViewMenu &t) { t.lastOptions().SetShowGroup(true); },
         [](const TMainForm &f) { return f.Groups().ShowGroup; }, seedMarks + QStringList{"actShowGroup"}},
        {"no tree, big pictures",
         [](TMainForm &f, ViewMenu &) {
             // The tree goes off first, because the big-picture entry is hidden while the tree
             // shows.
             triggerView(f, "actShowTree");
             triggerView(f, "actShowBigHeadImage");
         },
         [](const TMainForm &f) { return !f.Style().ShowTree && f.Style().LVStyle == 0; },
         {"actShowBigHeadImage", "actShowDisplayName"}},
        {"no pictures",
         [](TMainForm &f, ViewMenu &) { triggerView(f, "actShowNormalHeadImage"); },
         [](const TMainForm &f) { return f.Style().LVStyle == 3; },
         {"actShowDisplayName", "actShowNormalHeadImage", "actShowTree"}},
        {"name and login",
         [](TMainForm &f, ViewMenu &) { triggerView(f, "actShowAllName"); },
         [](const TMainForm &f) { return f.Style().LVCaptionStyle == 2; },
         {"actShowAllName", "actShowSmallHeadImage", "actShowTree"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList marks = c.checked;
        // An appended name lands at the end, after "actShowTree", while checkedEntries() returns
        // "actShowGroup" second, between "actShowDisplayName" and "actShowSmallHeadImage". Without
        // this sort the comparison would fail on order alone.
        marks.sort();
        // Each case starts from an empty user folder. Otherwise the group choice saved by the
        // first case would still be there for the second, and its check of the seed value would
        // fail.
        QDir(folders.UserFolder).removeRecursively();
        QDir().mkpath(folders.UserFolder);
        {
            // The inner block destroys this window before the next one is made, so the choice has
            // to come back from the files.
            auto form = start();
            // Guards against an empty pass: if the seed already held the chosen value, the checks
            // below would prove nothing.
            ASSERT_FALSE(c.kept(*form)) << "the seeds hold the other value";
            c.choose(*form, *this);
            EXPECT_TRUE(c.kept(*form));
            EXPECT_EQ(checkedEntries(*form->ViewMenu()), marks) << "marks at once";
        }
        auto restarted = start();
        EXPECT_TRUE(c.kept(*restarted)) << "after the restart";
        EXPECT_EQ(checkedEntries(*restarted->ViewMenu()), marks);
    }
}

TEST_F(ViewMenu, MarksFollowTheOptionsAndTheTreeLimitsThePictureSizes)
{
    auto form = start();
    TViewStyleMenu &menu = *form->ViewMenu();
    EXPECT_FALSE(menu.Action("actShowBigHeadImage")->isVisible()) << "the seed shows the tree";
    EXPECT_FALSE(menu.Action("actShowMiddleHeadImage")->isVisible());
    EXPECT_TRUE(menu.Action("actShowSmallHeadImage")->isVisible());

    // The tree off offers all four sizes; turning it on again with middle pictures falls back to small ones.
    trigger(*form, "actShowTree");
    EXPECT_TRUE(menu.Action("actShowMiddleHeadImage")->isVisible());
    trigger(*form, "actShowMiddleHeadImage");
    EXPECT_TRUE(menu.Action("actShowMiddleHeadImage")->isChecked());
    trigger(*form, "actShowTree");
    // The stored option itself has moved to small pictures (2), not just the menu's mark.
    EXPECT_EQ(form->Style().LVStyle, 2);
    EXPECT_TRUE(menu.Action("actShowSmallHeadImage")->isChecked());
    EXPECT_FALSE(menu.Action("actShowMiddleHeadImage")->isChecked());
    // "No pictures" stays when the tree comes.
    trigger(*form, "actShowTree");
    trigger(*form, "actShowNormalHeadImage");
    trigger(*form, "actShowTree");
    EXPECT_EQ(form->Style().LVStyle, 3);

    // Remarks are the client's option; the mark shows it.
    trigger(*form, "actShowRemark");
    EXPECT_TRUE(client.showRemark);
    EXPECT_TRUE(menu.Action("actShowRemark")->isChecked());
    trigger(*form, "actShowRemark");
    EXPECT_FALSE(client.showRemark);

    // The contact-row menu's entry and the view menu's show one choice.
    trigger(*form, "actShowGroup");
    EXPECT_TRUE(form->Contacts()->Groups().ShowGroup);
    form->Contacts()->SelectContactPage(3);
    form->Contacts()->PrepareUserItemMenu();
    EXPECT_TRUE(form->Contacts()->UserItemMenuEntries().showGroup->isChecked());
    // The entry is checked at this point, so the trigger turns groups off. The change must reach
    // the window's options, the view menu's mark and the user file.
    form->Contacts()->UserItemMenuEntries().showGroup->trigger();
    EXPECT_FALSE(form->Groups().ShowGroup);
    EXPECT_FALSE(menu.Action("actShowGroup")->isChecked());
    // Read while the window is still open, which shows that the choice is written without waiting
    // for the window to close.
    EXPECT_TRUE(user(files::GroupConfig).contains("<ShowGroup Value=\"False\"/>"));
}

TEST_F(ViewMenu, AChoiceBeforeTheFirstLoginWaitsForTheUserFile)
{
    // Built by hand instead of with start(), since start() would log in and load the user files,
    // and this test needs the state before both.
    TMainForm::Environment env{client,      chats,      dialogs, ui, newState(), tmp.path(), QStringLiteral("Ostravo"),
                               {"Zamtrel"}, [](int) {}, nullptr};
    TMainForm form(env);
    lastOptions().SetShowGroup(true);
    EXPECT_FALSE(QFile::exists(folders.User(files::GroupConfig))) << "no user file before a login";
    EXPECT_TRUE(form.ViewMenu()->Action("actShowGroup")->isChecked());
}

TEST_F(ViewMenu, TheTrayBlinksWithTheHeadPictureOfTheNewestSender)
{
    auto form = start();
    // bob's head picture: plain red, larger than the tray's 16 x 16.
    contacts.bobHead = tmp.filePath("bob.png");
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The picture must be on disk before the flashing starts. Setting `bobHead` after start() is
    // enough for the lookup, as FindUser() reads it on each call.
    ASSERT_TRUE(red.save(contacts.bobHead));
    form->NotRead().Add("bob", std::make_shared<int>(1));
    form->StartTrayFlashing();
    const auto shown = [&] {
        // The null check comes first because a null image has no pixel to read. The source is one
        // plain colour, so scaling 40 x 40 down to 16 x 16 keeps the centre pixel at (8, 8) pure
        // red.
        const QImage icon = form->TrayIcon()->Icon()->icon().pixmap(16, 16).toImage();
        return !icon.isNull() && icon.pixelColor(8, 8) == QColor(Qt::red);
    };
    // Polls for up to 3000 ms and passes at the first moment the icon is red, so the test does not
    // depend on which phase of the blinking it meets.
    EXPECT_TRUE(zamtest::waitFor(shown, 3000));
}
