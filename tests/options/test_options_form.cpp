/*
 * Drives the options dialog through its widgets over an in-memory store and checks both ends: what
 * a load shows and enables, and what an Apply sends and in which order. A test typically prepares
 * the store and the hooks, opens a dialog, acts on its widgets and then looks at the store, the
 * recorded notices or a second dialog. The store outlives the dialogs of one test, so a second
 * dialog over it stands for a restarted program. Store values and hooks have to be ready before
 * the dialog is opened, as it gets the hooks when built and reads the store when loaded. Pictures
 * are saved but not compared.
 */
#include "FakeOptionsStore.h"

#include "app/dialogs/options/OptionsForm.h"
#include "app/dialogs/options/OptionsRules.h"
#include "app/dialogs/options/OptionsWindows.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"
#include "controls/buttons/ZamtrelButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace zam::app::options;
using zam::test::FakeOptionsStore;
using zam::test::FakeUserNotices;

namespace {

// mkpath also succeeds when the folder exists, so callers can ask for the path as often as they
// like.
QString artifacts()
{
    const QString dir = QStringLiteral(ZAM_TEST_BUILD_DIR) + "/artifacts/options";
    QDir().mkpath(dir);
    return dir;
}

// GoogleTest builds a new fixture for each test, so no values, notices or hooks pass from one test
// to the next. Dialogs are local to the test body and are gone before the store and notices they
// use.
class OptionsDialog : public ::testing::Test
{
protected:
    void SetUp() override { store.fillSample(); }

    // A dialog as the opener makes it: start page set, every page loaded.
    std::unique_ptr<TOptionsForm> open(int page = 0)
    {
        auto form = std::make_unique<TOptionsForm>(store, notices, hooks, OptionsLook{});
        form->SetStartPage(page);
        form->LoadSettings();
        // Calls made while loading are dropped here, so a test counts only what follows, such as
        // the steps of an Apply or a request sent by ShowPage.
        store.calls.clear();
        return form;
    }

    // A failed ASSERT returns from this helper only: no picture is taken, the failure is recorded
    // and the calling test goes on.
    void shoot(TOptionsForm &form, const QString &name)
    {
        form.show();
        ASSERT_TRUE(zamtest::waitFor([&] { return form.isVisible(); }));
        EXPECT_TRUE(form.grab().toImage().save(artifacts() + "/" + name + ".png", "PNG"));
    }

    FakeOptionsStore store;
    FakeUserNotices notices;
    OptionsHooks hooks;
};

// One row per page: the control a user changes, what the store must then hold, and what a dialog opened afterwards
// (the program restarted over the saved files) must show.
struct PageCase
{
    int page;
    // Also part of the picture's file name, so it must be usable as one.
    const char *name;
    // Runs on a visible dialog and must leave btApply enabled.
    std::function<void(TOptionsForm &)> change;
    // Runs after Apply and may check the logged calls as well as the values.
    std::function<bool(FakeOptionsStore &)> saved;
    // Gets a dialog that is loaded but not shown, so it has to ask isVisibleTo, as isVisible would
    // be false there.
    std::function<bool(TOptionsForm &)> shownAgain;
};

} // namespace

// A load followed by an Apply without edits must give back equal values. This finds a field that
// the load or the save forgets or alters.
TEST_F(OptionsDialog, EveryPageSavesExactlyWhatItLoaded)
{
    // A copy, because the Apply writes into the original.
    const FakeOptionsStore before = store;
    auto form = open();
    EXPECT_FALSE(form->btApply->isEnabled());
    // Marks the dialog as changed without touching a value, so the Apply works on the values just
    // as they were loaded.
    form->SetsChanged();
    ASSERT_TRUE(form->Apply());

    EXPECT_EQ(store.states, before.states);
    EXPECT_EQ(store.card, before.card);
    EXPECT_EQ(store.general, before.general);
    EXPECT_EQ(store.hints, before.hints);
    EXPECT_EQ(store.files, before.files);
    EXPECT_EQ(store.autoUpdate, before.autoUpdate);
    EXPECT_EQ(store.safety, before.safety);
    EXPECT_EQ(store.connection, before.connection);
    EXPECT_EQ(store.hotKeys, before.hotKeys);
    EXPECT_EQ(store.window, before.window);
    EXPECT_EQ(store.sysMsgs, before.sysMsgs);
    // Saved at every Apply, changed or not.
    for (const char *call :
         {"SavePersonalStates", "SavePersonalCard", "SaveGeneral", "SaveHintAndSound", "SaveFileTransfer",
          "SaveAutoUpdate", "SaveSafety", "SaveConnection", "SaveHotKeys", "SaveAutoShowRequestMessage"})
        EXPECT_TRUE(store.calls.contains(call)) << call;
    EXPECT_EQ(store.sentContactOptions.size(), 2u); // the hidden kind is not listed, so not sent
    // Sent only after a change.
    for (const char *call : {"ChangeWatchword:", "UploadHeadImage", "ResetHeadImage", "ToggleAlwaysOnTop",
                             "SetAutoHideMainForm", "SetMiniPageSet", "SaveWebTabs", "SaveAutoResponse"})
        EXPECT_FALSE(store.calls.join(' ').contains(call)) << call;
    // The Apply's steps run in their fixed order: connection first, routing last.
    EXPECT_EQ(store.calls.indexOf("SaveConnection"), 0);
    EXPECT_EQ(store.calls.last(), "SendContactOptions");
    EXPECT_FALSE(form->btApply->isEnabled());
    // One question for the whole Apply, not one for each page.
    EXPECT_EQ(notices.asked, QStringList{"提示: 保存所做的修改吗？"});
}

// The cases run one after another over the same store, so each starts from what the earlier ones
// saved. A new case must not rely on a sample value that another case changes.
TEST_F(OptionsDialog, AChangeOnEachPageIsSavedAndShownAfterARestart)
{
    const PageCase cases[] = {
        {0, "personal",
         [](TOptionsForm &f) {
             // The blanks around the text show the trimming: the log and the next dialog must both
             // have it without them.
             f.edWatchword->setText(QStringLiteral("  下午开会  "));
             f.cbAutoLeave->setChecked(false);
         },
         [](FakeOptionsStore &s) {
             // The entry also carries the sample's display name, though only the signature was
             // edited.
             return s.calls.contains(QStringLiteral("ChangeWatchword:张伟|下午开会")) && !s.states.AutoLeave;
         },
         [](TOptionsForm &f) {
             // The interval follows the auto-leave box and must be disabled after a plain load
             // too, not only after a click.
             return f.edWatchword->text() == QStringLiteral("下午开会") && !f.cbAutoLeave->isChecked() &&
                    !f.edAutoLeaveInterval->isEnabled();
         }},
        {1, "general", [](TOptionsForm &f) { f.cbAutoStart->setChecked(false); },
         [](FakeOptionsStore &s) { return !s.general.AutoStart && s.general.ShowMainFormOnStart; },
         [](TOptionsForm &f) { return !f.cbAutoStart->isChecked(); }},
        {2, "hints-and-sounds", [](TOptionsForm &f) { f.cbPlaySoundOnGetSystemMessage->setChecked(true); },
         [](FakeOptionsStore &s) { return s.hints.PlaySoundOnGetSystemMessage; },
         [](TOptionsForm &f) {
             return f.cbPlaySoundOnGetSystemMessage->isChecked() && f.sbPlaySystemMessageEventSound->isEnabled();
         }},
        {3, "file-transfer", [](TOptionsForm &f) { f.seMaxCacheDirSize->setValue(3000); },
         [](FakeOptionsStore &s) { return s.files.MaxCacheDirSize == 3000; },
         [](TOptionsForm &f) { return f.seMaxCacheDirSize->value() == 3000; }},
        {4, "auto-update", [](TOptionsForm &f) { f.cbAutoUpdate->setChecked(false); },
         [](FakeOptionsStore &s) { return !s.autoUpdate; },
         [](TOptionsForm &f) { return !f.cbAutoUpdate->isChecked(); }},
        {5, "safety", [](TOptionsForm &f) { f.rbRecvFileSafeHigh->setChecked(true); },
         [](FakeOptionsStore &s) { return s.safety.RecvFileSafeLevel == 0; },
         [](TOptionsForm &f) { return f.rbRecvFileSafeHigh->isChecked(); }},
        {6, "connection",
         [](TOptionsForm &f) {
             // Going from the sample's type 2 to type 1 also changes the port, from 3128 to 1080,
             // which the next two checks expect.
             f.cbProxyType->setCurrentIndex(1);
             f.edProxyAddress->setText("10.1.1.1");
         },
         [](FakeOptionsStore &s) {
             // The password was not edited and must come through the change of type unharmed.
             return s.connection.ProxyType == 1 && s.connection.ProxyPort == 1080 &&
                    s.connection.ProxyAddress == "10.1.1.1" && s.connection.ProxyPassword == "proxy-secret";
         },
         [](TOptionsForm &f) {
             // Type 1 leaves the domain disabled while type 2 enables it; a load has to apply that
             // rule as a click does.
             return f.cbProxyType->currentIndex() == 1 && f.edProxyPort->value() == 1080 &&
                    !f.edProxyDomain->isEnabled();
         }},
        {7, "personal-card", [](TOptionsForm &f) { f.edDuty->setText(QStringLiteral(" 处长 ")); },
         [](FakeOptionsStore &s) { return s.card.Duty == QStringLiteral("处长") && s.card.Mobile == "13800000001"; },
         [](TOptionsForm &f) { return f.edDuty->text() == QStringLiteral("处长"); }},
        {8, "hot-keys",
         [](TOptionsForm &f) {
             // click() emits clicked as a user's press does; setChecked would emit only toggled.
             f.rbUserDefaultHotKey->click();
             f.rbPressEnterSendMessage->click();
         },
         [](FakeOptionsStore &s) {
             // The default is stored as its key text in place of the sample's ALT+Q. The next
             // dialog must turn that text back into the default choice, with the edit disabled.
             return s.hotKeys.ReadMessageHotKey == "CTRL+ALT+X" && !s.hotKeys.CtrlEnterSendMessage;
         },
         [](TOptionsForm &f) {
             return f.rbUserDefaultHotKey->isChecked() && !f.edHotKey->isEnabled() &&
                    f.rbPressEnterSendMessage->isChecked();
         }},
        {9, "window", [](TOptionsForm &f) { f.cbAlwaysOnTop->click(); },
         [](FakeOptionsStore &s) { return s.calls.count("ToggleAlwaysOnTop") == 1 && s.window.AlwaysOnTop; },
         [](TOptionsForm &f) { return f.cbAlwaysOnTop->isChecked() && f.gbxMiniPage->isVisibleTo(&f); }},
        {10, "web-tabs",
         [](TOptionsForm &f) {
             // Selected first, because ShowOrHideWebTab works on the selected row. Row 1 is the
             // sample's tab that is off, so it gets switched on.
             f.lvWebTabs->topLevelItem(1)->setSelected(true);
             f.ShowOrHideWebTab();
         },
         [](FakeOptionsStore &s) { return s.calls.contains("SaveWebTabs") && s.webTabs.at(1).Show; },
         [](TOptionsForm &f) { return f.lvWebTabs->topLevelItem(1)->text(4) == QStringLiteral("启用"); }},
        {11, "business-trip",
         [](TOptionsForm &f) {
             // Making a row current from code does not emit itemClicked, so the signal of a real
             // click is emitted by hand.
             f.cbbAutoResponseText->setCurrentRow(0);
             emit f.cbbAutoResponseText->itemClicked(f.cbbAutoResponseText->item(0));
         },
         [](FakeOptionsStore &s) {
             return s.calls.contains("SaveAutoResponse") && s.autoResponse.ActiveText == QStringLiteral("出差北京") &&
                    s.autoResponse.Active;
         },
         [](TOptionsForm &f) { return f.cbbAutoResponseText->currentItem()->text() == QStringLiteral("出差北京"); }},
        {12, "message-routing",
         [](TOptionsForm &f) {
             auto *list = f.lvSysMsgInterface;
             const QRect row = list->visualItemRect(list->topLevelItem(0));
             // Three whole columns and half of the fourth give the middle of the mobile switch.
             // With widths of, say, 100, 200, 60 and 60 that is 390, and the click lands at 393.
             const int middle =
                 list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2) + list->columnWidth(3) / 2;
             // The event goes to the viewport because visualItemRect gives its row in viewport
             // coordinates.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(middle + 3, row.center().y()));
         },
         [](FakeOptionsStore &s) { return s.sysMsgs.at(0).SendToMobile && s.sysMsgs.at(0).SendToClient; },
         [](TOptionsForm &f) { return f.SysMsgOfRow(0).SendToMobile; }},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        store.calls.clear();
        {
            auto form = open(c.page);
            // The dialog is sized and visible before the change runs, since the routing case
            // clicks at a place worked out from the column widths.
            form->resize(form->sizeHint());
            form->show();
            ASSERT_TRUE(zamtest::waitFor([&] { return form->isVisible(); }));
            EXPECT_EQ(form->CurrentPage(), c.page);
            // Filling the widgets while loading must not count as an edit; only the change below
            // may enable the button.
            EXPECT_FALSE(form->btApply->isEnabled());
            c.change(*form);
            EXPECT_TRUE(form->btApply->isEnabled());
            // The page number is padded to two digits, so page 3 gives page-03-file-transfer and
            // the pictures sort by page.
            shoot(*form, QStringLiteral("page-%1-%2").arg(c.page, 2, 10, QLatin1Char('0')).arg(c.name));
            ASSERT_TRUE(form->Apply());
            EXPECT_TRUE(c.saved(store)) << store.calls.join(", ").toStdString();
        }
        // The first dialog is already destroyed, so what this one shows comes from the store.
        auto again = open(c.page);
        EXPECT_TRUE(c.shownAgain(*again));
    }
}

// Being offline splits the dialog in two. The user's own settings are neither loaded nor editable,
// and they must not be saved either, or an Apply would write the unfilled widgets over the stored
// values. General, update, connection and window settings and the routing list go on working.
TEST_F(OptionsDialog, OfflineThePagesOfTheOwnSettingsAreDisabledAndNotSaved)
{
    store.online = false;
    auto form = open(6);
    for (QWidget *w : std::initializer_list<QWidget *>{
             form->edWatchword, form->cbAutoLeave, form->cbShowHintOnOnline, form->cbUseCacheDir,
             form->rbRecvFileSafeLow, form->edDuty, form->edHotKey, form->rbPressCtrlEnterSendMessage, form->lvWebTabs,
             form->cbAutoResponse, form->cbbAutoResponseText})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w : std::initializer_list<QWidget *>{form->cbAutoStart, form->cbAutoUpdate, form->edServerAddress,
                                                       form->cbAutoHide, form->lvSysMsgInterface})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Offline the pages keep what they showed: nothing of the user's own settings was read.
    EXPECT_TRUE(form->edWatchword->text().isEmpty());
    // The store does hold three tabs, so the empty list means they were not loaded.
    EXPECT_EQ(form->lvWebTabs->topLevelItemCount(), 0);
    EXPECT_FALSE(store.calls.contains("RequestOwnExInformation"));
    // The daily news is offered only to a logged-in client.
    EXPECT_FALSE(form->gbxMiniPage->isVisibleTo(form.get()));

    form->SetsChanged();
    ASSERT_TRUE(form->Apply());
    for (const char *call : {"SavePersonalStates", "SavePersonalCard", "SaveHintAndSound", "SaveFileTransfer",
                             "SaveSafety", "SaveHotKeys", "SaveAutoResponse", "SaveWebTabs"})
        EXPECT_FALSE(store.calls.contains(call)) << call;
    for (const char *call :
         {"SaveGeneral", "SaveAutoUpdate", "SaveConnection", "SaveAutoShowRequestMessage", "SendContactOptions"})
        EXPECT_TRUE(store.calls.contains(call)) << call;
    shoot(*form, "offline-connection");
}

// The dialog is opened offline, so the card is still missing when page 7 is first shown online.
// That visit loads it and sends one request; the next visit finds it loaded.
TEST_F(OptionsDialog, PersonalCardLoadsFromItsPageUntilOnceLoadedOnline)
{
    store.online = false;
    auto form = open(0);
    // Switched under an open dialog, which has to notice it at the next page change.
    store.online = true;
    form->ShowPage(7);
    EXPECT_EQ(store.calls.count("RequestOwnExInformation"), 1);
    EXPECT_EQ(form->edMobile->text(), "13800000001");
    // Filling in the card late is a load, not an edit.
    EXPECT_FALSE(form->btApply->isEnabled());
    form->ShowPage(0);
    form->ShowPage(7);
    // Still one: loading again on each visit could overwrite what the user has typed on the page.
    EXPECT_EQ(store.calls.count("RequestOwnExInformation"), 1);
}

TEST_F(OptionsDialog, ProxyTypeAndPortRules)
{
    // 1081 and not 1080, so the stored port can be told from the default of type 1.
    store.connection.ProxyType = 1;
    store.connection.ProxyPort = 1081;
    auto form = open(6);
    // The stored port replaces the type's default.
    EXPECT_EQ(form->edProxyPort->value(), 1081);
    EXPECT_FALSE(form->edProxyDomain->isEnabled());
    form->cbProxyType->setCurrentIndex(2);
    // A change of type replaces the port, here 1081, with the default of the new type.
    EXPECT_EQ(form->edProxyPort->value(), 808);
    EXPECT_TRUE(form->edProxyDomain->isEnabled());
    EXPECT_TRUE(form->btTestProxy->isEnabled());
    form->cbProxyType->setCurrentIndex(0);
    for (QWidget *w : std::initializer_list<QWidget *>{form->edProxyAddress, form->edProxyPort, form->edProxyUserName,
                                                       form->edProxyPassword, form->edProxyDomain, form->btTestProxy})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    form->cbProxyType->setCurrentIndex(1);
    // Coming back from type 0 gives the default again; the stored 1081 is not brought back.
    EXPECT_EQ(form->edProxyPort->value(), 1080);
    EXPECT_EQ(form->edProxyPassword->echoMode(), QLineEdit::Password);

    form->cbAutoConnect->setChecked(false);
    EXPECT_FALSE(form->edAutoConnectInterval->isEnabled());
    EXPECT_FALSE(form->edAutoConnectTimes->isEnabled());
}

// The cases share one store, so each has to pick a value that differs from what is already saved.
// That is why the offline case uses 6061: with 6060 again there would be no change, and the
// missing notice would prove nothing.
TEST_F(OptionsDialog, ListeningPortChangesAskForARestartOnlyWhileOnline)
{
    const struct
    {
        const char *name;
        bool online;
        std::function<void(TOptionsForm &)> change;
        // Whether the restart notice must appear after the Apply.
        bool told;
    } cases[] = {
        {"reconnect interval only", true, [](TOptionsForm &f) { f.edAutoConnectInterval->setValue(3); }, false},
        {"listening port", true, [](TOptionsForm &f) { f.edMainListenPort->setValue(6060); }, true},
        {"port 443", true, [](TOptionsForm &f) { f.cbUserPort443->setChecked(true); }, true},
        {"listening port offline", false, [](TOptionsForm &f) { f.edMainListenPort->setValue(6061); }, false},
    };
    // Title and text joined, in the form in which the notices are recorded.
    const QString restart = QStringLiteral("提示: 接入连接设置的更改，将会在下次启动软件时生效！");
    for (const auto &c : cases) {
        store.online = c.online;
        // The notices are shared by the cases, and a restart text left from an earlier one would
        // spoil the next check.
        notices.shown.clear();
        auto form = open(6);
        c.change(*form);
        ASSERT_TRUE(form->Apply());
        EXPECT_EQ(notices.shown.contains(restart), c.told) << c.name;
    }
}

// Enabling works on two levels: the cache box rules the whole group, and inside it each limit has
// a box that rules its value.
TEST_F(OptionsDialog, FileTransferAndSoundEnablingRules)
{
    auto form = open(3);
    form->cbUseCacheDir->setChecked(false);
    for (QWidget *w : std::initializer_list<QWidget *>{
             form->cbLimitCacheDirSize, form->cbAutoDeleteCacheFile, form->cbDontUseCacheFileOnBigFile,
             form->seMaxCacheDirSize, form->seAutoDeleteCacheFileDate, form->seDontUseCacheFileOnBigFileSize,
             form->btChangeCacheDir, form->btClearCacheDir, form->btOpenCacheDir})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // A disabled box keeps its check, so turning the cache on again brings the limit back as it
    // was.
    EXPECT_TRUE(form->cbLimitCacheDirSize->isChecked());
    form->cbUseCacheDir->setChecked(true);
    EXPECT_TRUE(form->seMaxCacheDirSize->isEnabled());
    form->cbLimitCacheDirSize->setChecked(false);
    EXPECT_FALSE(form->seMaxCacheDirSize->isEnabled());
    form->cbScanVirus->setChecked(false);
    EXPECT_FALSE(form->btSelScanVirusProgram->isEnabled());

    // A sound row's buttons follow its box.
    EXPECT_TRUE(form->sbPlayMessageEventSound->isEnabled());
    // The sample plays the message sound but not the offline one, which gives a row of each state
    // to compare.
    EXPECT_FALSE(form->sbPlayOfflineEventSound->isEnabled());
    EXPECT_FALSE(form->sbSelOfflineEventSound->isEnabled());
    form->cbPlaySoundOnGetMessage->setChecked(false);
    EXPECT_FALSE(form->sbSelMessageEventSound->isEnabled());
    // Holds when isReadOnly() is true: the path is chosen with the button and not typed.
    EXPECT_FALSE(form->edMessageEventSound->isReadOnly() == false);
}

TEST_F(OptionsDialog, SoundsAreChosenAndPlayedThroughTheDesktop)
{
    QStringList played;
    hooks.PlaySound = [&](const QString &file) { played << file; };
    // The picker must start at the row's present file. These expectations count only if the dialog
    // calls the hook, which the new path in the edit proves further down.
    hooks.ChooseFile = [](QWidget *, const QString &, const QString &start, const QString &filter) {
        EXPECT_EQ(filter, QStringLiteral("声音文件(*.wav)|*.wav"));
        EXPECT_EQ(start, "/usr/share/zamtrel/Sound/online.wav");
        return QStringLiteral("/home/zw/ding.wav");
    };
    auto form = open(2);
    form->sbPlayMessageEventSound->click();
    EXPECT_EQ(played, QStringList{"/usr/share/zamtrel/Sound/msg.wav"});
    // The row's buttons are disabled until its box is checked, and click() on a disabled button
    // does nothing.
    form->cbPlaySoundOnOnline->setChecked(true);
    form->sbSelOnlineEventSound->click();
    EXPECT_EQ(form->edOnlineEventSound->text(), "/home/zw/ding.wav");
    EXPECT_TRUE(form->btApply->isEnabled());
    // No Apply has run yet, so the button must play the file in the edit and not the stored one.
    form->sbPlayOnlineEventSound->click();
    EXPECT_EQ(played.last(), "/home/zw/ding.wav");
}

// Two folders are in play. The newly chosen one is only shown in the edit, while clearing works on
// the one in the store, since the choice has not been applied.
TEST_F(OptionsDialog, FoldersGetATrailingSlashAndTheCacheIsClearedAtItsSavedPlace)
{
    QTemporaryDir saved;
    // path() has no slash at its end, so clearing must also cope with a stored folder that lacks
    // one.
    store.files.CacheDir = saved.path();
    // One file that clearing removes and one it must leave, so that a cache folder holding other
    // files does not lose them.
    ASSERT_TRUE(zamtest::writeFile(saved.filePath("part.DATA"), "x"));
    ASSERT_TRUE(zamtest::writeFile(saved.filePath("keep.txt"), "x"));
    // Only the cache question gets a folder, so the check of the edit below also covers the
    // caption.
    hooks.ChooseFolder = [](QWidget *, const QString &caption, const QString &) {
        return caption == QStringLiteral("请选择Cache目录的位置") ? QStringLiteral("/tmp/other") : QString();
    };
    auto form = open(3);
    form->btChangeCacheDir->click();
    EXPECT_EQ(form->edCacheDir->text(), "/tmp/other/");
    form->btClearCacheDir->click();
    EXPECT_FALSE(QFile::exists(saved.filePath("part.DATA")));
    EXPECT_TRUE(QFile::exists(saved.filePath("keep.txt")));
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 已清空Cache目录中的临时文件"));
}

TEST_F(OptionsDialog, HotKeysAreCapturedFromKeyPresses)
{
    // The default key, so the page opens with the default choice and a disabled edit.
    store.hotKeys.ReadMessageHotKey = "CTRL+ALT+X";
    auto form = open(8);
    form->show();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->isVisible(); }));
    EXPECT_TRUE(form->rbUserDefaultHotKey->isChecked());
    EXPECT_FALSE(form->edHotKey->isEnabled());
    form->rbUserCustomHotKey->click();
    EXPECT_TRUE(form->edHotKey->isEnabled());
    EXPECT_FALSE(form->btApply->isEnabled()); // choosing custom alone marks nothing
    form->edHotKey->setFocus();
    // Each event carries just the modifiers given to it, so the keys held so far are named again
    // at every step.
    QTest::keyPress(form->edHotKey, Qt::Key_Control);
    QTest::keyPress(form->edHotKey, Qt::Key_Alt, Qt::ControlModifier);
    QTest::keyClick(form->edHotKey, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form->edHotKey->text(), "ALT+X");
    // ALT+X has five characters, so 5 is the end of the text.
    EXPECT_EQ(form->edHotKey->cursorPosition(), 5);
    QTest::keyClick(form->edHotKey, Qt::Key_Q);
    EXPECT_EQ(form->edHotKey->text(), "ALT+X"); // typed characters are dropped
    EXPECT_TRUE(form->btApply->isEnabled());
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(store.hotKeys.ReadMessageHotKey, "ALT+X");
    // One Backspace empties the edit: a key text is dropped as a whole, as a rest such as ALT+
    // would be no key.
    QTest::keyClick(form->edHotKey, Qt::Key_Backspace);
    EXPECT_EQ(form->edHotKey->text(), "");
}

// Three dialogs over one store, each ended by its block. The first two must leave the store as it
// was, since the third starts from it.
TEST_F(OptionsDialog, ApplyAsksAndOkClosesAsTheUserChose)
{
    {
        // Nothing changed: OK closes without a question.
        auto form = open();
        form->btOK->click();
        EXPECT_EQ(form->Result(), mrOK);
        EXPECT_TRUE(notices.asked.isEmpty());
    }
    {
        // Changed and answered No: closes, nothing saved.
        notices.answer = false;
        auto form = open(1);
        form->cbAutoStart->setChecked(false);
        form->btOK->click();
        EXPECT_EQ(form->Result(), mrOK);
        EXPECT_TRUE(store.general.AutoStart);
        EXPECT_TRUE(store.calls.isEmpty());
        // Answering No closes the dialog with mrOK, yet the edits still count as unsaved.
        EXPECT_TRUE(form->btApply->isEnabled());
    }
    {
        // A wrong mobile number: page 7 shown, nothing saved, OK keeps the dialog open.
        notices.answer = true;
        auto form = open(1);
        // Ten digits, one fewer than the sample's number, which passes.
        form->edMobile->setText("1380000000");
        form->show();
        form->btOK->click();
        // The dialog stood on page 1 and turns to the page with the wrong field, so the user sees
        // what to correct.
        EXPECT_EQ(form->CurrentPage(), 7);
        EXPECT_EQ(form->lbOptionIndex->text(), QStringLiteral(" 个人资料/名片"));
        EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 手机号码格式错误！"));
        EXPECT_TRUE(store.calls.isEmpty());
        // mrNone means still open. The check comes before every saving step, which is why the log
        // is empty too.
        EXPECT_EQ(form->Result(), mrNone);
        EXPECT_TRUE(form->isVisible());
        // An empty number passes.
        form->edMobile->clear();
        form->btOK->click();
        // The same dialog can be closed after the correction, so a refused OK leaves it usable.
        EXPECT_EQ(form->Result(), mrOK);
    }
}

// The edit is on page 1 and the failure in the connection step of the same Apply. As that step
// comes first, SaveGeneral is not reached.
TEST_F(OptionsDialog, AFailedStepStopsTheRestAndKeepsTheEdits)
{
    store.connectionError = QStringLiteral("端口号必须为0-65535之间的数值");
    auto form = open(1);
    form->cbAutoStart->setChecked(false);
    form->show();
    form->btOK->click();
    // The text of the exception thrown by the store is shown as an error notice and does not leave
    // the dialog as an exception.
    EXPECT_EQ(notices.shown.last(), QStringLiteral("错误: 端口号必须为0-65535之间的数值"));
    // Connection is the first step: nothing after it ran.
    EXPECT_EQ(store.calls, QStringList{"SaveConnection"});
    // The edits stay marked as unsaved, so the user can correct the value and apply again.
    EXPECT_TRUE(form->btApply->isEnabled());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->cbAutoStart->isChecked());
}

// The list row, the page and the caption must move together; row and page numbers are the same.
TEST_F(OptionsDialog, StartPageAndReloadByTheMainWindow)
{
    auto form = open(6);
    EXPECT_EQ(form->LVOptions->currentRow(), 6);
    EXPECT_EQ(form->CurrentPage(), 6);
    EXPECT_EQ(form->lbOptionIndex->text(), QStringLiteral(" 网络连接"));
    form->LVOptions->setCurrentRow(11);
    EXPECT_EQ(form->CurrentPage(), 11);
    EXPECT_EQ(form->lbOptionIndex->text(), QStringLiteral(" 出差设置"));

    // Unapplied edits go back to the stored values; the web-tab change flag stays.
    form->lvWebTabs->topLevelItem(1)->setSelected(true);
    form->ShowOrHideWebTab();
    form->cbAutoUpdate->setChecked(false);
    form->LoadSettings();
    EXPECT_TRUE(form->cbAutoUpdate->isChecked());
    // Nothing was applied, so the reload rebuilds the row from a store in which the tab is still
    // off.
    EXPECT_EQ(form->lvWebTabs->topLevelItem(1)->text(4), QStringLiteral("停用"));
    // The flag tells that a tab was changed at some time, not that the list differs from the store
    // now.
    EXPECT_TRUE(form->WebPanelsChanged());
    EXPECT_FALSE(form->btApply->isEnabled());
}

TEST_F(OptionsDialog, WebTabRowsAndTheirButtons)
{
    // Collects the tabs whose account editor was opened, so a call that should not happen is
    // noticed as well.
    QList<QString> edited;
    hooks.EditWebTabAccounts = [&](QWidget *, const WebTab &tab) -> std::optional<std::vector<WebTabAccount>> {
        edited << tab.ID;
        return std::vector<WebTabAccount>{{7, QStringLiteral("新账号"), "zw2", "pw2", {}}};
    };
    auto form = open(10);
    ASSERT_EQ(form->lvWebTabs->topLevelItemCount(), 3);
    auto *fixed = form->lvWebTabs->topLevelItem(0);
    EXPECT_EQ(fixed->text(2), QStringLiteral("默认"));
    EXPECT_EQ(fixed->text(3), QStringLiteral("固定"));
    EXPECT_EQ(fixed->foreground(1).color(), QColor(Qt::blue));
    fixed->setSelected(true);
    // This tab has MustShow set, so the user cannot switch it off.
    EXPECT_FALSE(form->btShowOrHideWebTab->isEnabled());
    EXPECT_TRUE(form->lblWebTabSM->isVisibleTo(form.get()));
    EXPECT_EQ(form->lblWebTabSM->text(), QStringLiteral("单位的办公系统"));

    // Cleared first, so that one row alone is selected whatever selection mode the list has.
    form->lvWebTabs->clearSelection();
    form->lvWebTabs->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(form->btShowOrHideWebTab->text(), QStringLiteral("启用"));
    // This tab has no login data to set, so a notice appears and the editor hook must not be
    // called.
    form->btModifyWeb->click();
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 这个标签无需设置登录信息！"));
    EXPECT_TRUE(edited.isEmpty());

    form->lvWebTabs->clearSelection();
    form->lvWebTabs->topLevelItem(2)->setSelected(true);
    // The button names what a press would do: 停用 for a tab that is on, 启用 for one that is off.
    EXPECT_EQ(form->btShowOrHideWebTab->text(), QStringLiteral("停用"));
    form->btModifyWeb->click();
    EXPECT_EQ(edited, QList<QString>{"3"});
    EXPECT_TRUE(form->WebPanelsChanged());

    // The change flag survives saving: every further Apply rebuilds the tabs again.
    ASSERT_TRUE(form->Apply());
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(store.calls.count("SaveWebTabs"), 2);
    // The editor's accounts replace the old list; they are not added to it.
    ASSERT_EQ(store.webTabs.at(2).Accounts.size(), 1u);
    EXPECT_EQ(store.webTabs.at(2).Accounts.at(0).LoginName, "zw2");
}

TEST_F(OptionsDialog, BusinessTripBoxAsksForATextWhenTheListIsEmpty)
{
    store.autoResponse = {};
    // The hook reads this by reference, so the test can change the next answer while the dialog is
    // open. Without a value it stands for a cancelled question.
    std::optional<QString> answer;
    int asked = 0;
    hooks.InputBox = [&](QWidget *, const QString &caption, const QString &prompt, const QString &,
                         int maxLength) -> std::optional<QString> {
        ++asked;
        EXPECT_EQ(caption, QStringLiteral("添加"));
        EXPECT_EQ(prompt, QStringLiteral("请输入出差状态说明文字"));
        EXPECT_EQ(maxLength, 256);
        return answer;
    };
    auto form = open(11);
    EXPECT_FALSE(form->cbbAutoResponseText->isEnabled());
    form->cbAutoResponse->click(); // cancelled: stays unchecked
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(form->cbAutoResponse->isChecked());
    // With blanks around it, to show that the text is trimmed before it enters the list and the
    // store.
    answer = QStringLiteral("  出差广州 ");
    form->cbAutoResponse->click();
    EXPECT_TRUE(form->cbAutoResponse->isChecked());
    EXPECT_EQ(form->cbbAutoResponseText->currentItem()->text(), QStringLiteral("出差广州"));
    EXPECT_TRUE(form->btDelAutoResponse->isEnabled());
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(store.autoResponse.Texts, QStringList{QStringLiteral("出差广州")});
    EXPECT_TRUE(store.autoResponse.Active);
    EXPECT_EQ(store.autoResponse.ActiveText, QStringLiteral("出差广州"));

    // Deleting the only text unchecks the box, which asks for a text once more; cancelled, nothing is left.
    answer.reset();
    form->btDelAutoResponse->click();
    // Two questions came from the clicks on the box and the third from the deletion.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(form->cbbAutoResponseText->count(), 0);
    EXPECT_FALSE(form->cbAutoResponse->isChecked());
    EXPECT_FALSE(form->btDelAutoResponse->isEnabled());
}

TEST_F(OptionsDialog, RoutingListFlipsOnlyNearTheSwitchMiddles)
{
    auto form = open(12);
    // A fixed, roomy size: a point 2 pixels inside the switch column must lie further from its
    // middle than the 8 pixels that still count as near.
    form->resize(700, 600);
    form->show();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->isVisible(); }));
    auto *list = form->lvSysMsgInterface;
    ASSERT_EQ(list->topLevelItemCount(), 2); // the hidden kind is left out
    // Row 1 is the kind that is not sent to the client, so a flip shows as true.
    const int y = list->visualItemRect(list->topLevelItem(1)).center().y();
    const int c0 = list->columnWidth(0), c1 = list->columnWidth(1), c2 = list->columnWidth(2);
    // x adds up the columns to the left of the one meant. With widths of, say, 120, 300 and 80
    // this click is at 270, the next at 422, and the one that flips at 452, 8 pixels left of the
    // middle at 460.
    form->SysMsgClick(QPoint(c0 + c1 / 2, y)); // the description
    form->SysMsgClick(QPoint(c0 + c1 + 2, y)); // the switch column, far from its middle
    EXPECT_FALSE(form->btApply->isEnabled());
    EXPECT_FALSE(form->SysMsgOfRow(1).SendToClient);
    form->SysMsgClick(QPoint(c0 + c1 + c2 / 2 - 8, y));
    EXPECT_TRUE(form->SysMsgOfRow(1).SendToClient);
    EXPECT_TRUE(form->btApply->isEnabled());
}

// Other characters are dropped one by one and do not end the input: 138a00-0 leaves 138, 00 and 0,
// which makes 138000.
TEST_F(OptionsDialog, PhoneNumbersTakeDigitsOnly)
{
    auto form = open(7);
    form->show();
    form->edMobile->clear();
    form->edMobile->setFocus();
    QTest::keyClicks(form->edMobile, "138a00-0");
    EXPECT_EQ(form->edMobile->text(), "138000");
    // Backspace has to pass the digit filter, or a wrong digit could not be removed.
    QTest::keyClick(form->edMobile, Qt::Key_Backspace);
    EXPECT_EQ(form->edMobile->text(), "13800");
}

// OptionsTestHook runs inside ShowOptions while the dialog is open. Checks on the open dialog
// therefore stand in the hook, and those on its end follow the call.
TEST_F(OptionsDialog, TheOpenerKeepsOneDialogAndFreesIt)
{
    // The opener needs a password client to be built; this one does nothing.
    struct NoPassword : IPasswordClient
    {
        void ChangePassword(const QString &, const QString &) override {}
    } password;
    int before = 0, after = 0;
    hooks.BeforeShow = [&] { ++before; };
    hooks.AfterClose = [&] { ++after; };
    TOptionsWindows windows({store, notices, password, hooks, [] { return OptionsLook{}; }, {}, {}, {}});
    // A QPointer turns null when its object is deleted, which tells a freed dialog from one that
    // was only closed.
    QPointer<TOptionsForm> seen;
    windows.OptionsTestHook = [&](TOptionsForm &f) {
        seen = &f;
        EXPECT_EQ(f.CurrentPage(), 11);
        EXPECT_EQ(windows.OptionsForm(), &f);
        // A second opener while it is open brings it forward instead of making another.
        windows.ShowOptions(2);
        // Still 11: the page asked for by the second call is not used while a dialog is open.
        EXPECT_EQ(f.CurrentPage(), 11);
        // The business-trip confirmation reloads the open dialog.
        f.cbAutoUpdate->setChecked(false);
        windows.ReloadOptions();
        EXPECT_TRUE(f.cbAutoUpdate->isChecked());
    };
    windows.ShowOptions(11);
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(windows.OptionsForm(), nullptr);
    // Once each, though ShowOptions ran twice, as the inner call opened no dialog.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}

// At the dialog's own size no page draws one control over another: the widgets side by side in each group box of
// each page keep apart.
TEST_F(OptionsDialog, NoPageDrawsOneControlOverAnother)
{
    auto form = open();
    form->show();
    ASSERT_TRUE(zamtest::waitFor([&] { return form->isVisible(); }));
    for (int page = 0; page < form->PageControl->count(); ++page) {
        form->ShowPage(page);
        // Lets the page's pending layout events run; without this geometry() could still give old
        // places.
        QApplication::processEvents();
        QWidget *sheet = form->PageControl->widget(page);
        for (QGroupBox *group : sheet->findChildren<QGroupBox *>()) {
            if (!group->isVisible())
                continue;
            // Direct children only: geometry() is relative to the parent, so rectangles of widgets
            // with different parents cannot be compared.
            std::vector<QWidget *> shown;
            for (QWidget *w : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    shown.push_back(w);
            // j starts after i, so each pair is checked once and no widget against itself: four
            // widgets make six pairs.
            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << "page " << page << ": " << shown[i]->objectName().toStdString() << " over "
                        << shown[j]->objectName().toStdString();
        }
    }
}
