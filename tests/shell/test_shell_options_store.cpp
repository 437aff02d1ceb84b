// The options dialog's store over the real client (not logged in) and the shared options: what a page saves lands in
// the shared records the windows read and in the user's files, where the next start reads it back.
#include "SettingsFixture.h"

#include "app/settings/NoticeSettings.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/OptionsStoreAdapter.h"
#include "app/shell/OptionsWebTabs.h"
#include "app/web/WebPanelArea.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/AddressBookPart.h"
#include "client/core/ZamtrelClient.h"
#include "common/FakeUserNotices.h"

using namespace zam::app;

class OptionsStoreAdapterTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        newState().Options().SetUserFolder(folders.UserFolder);
    }
};

TEST_F(OptionsStoreAdapterTest, PagesSaveIntoTheSharedRecordsAndTheUsersFiles)
{
    TZamtrelClient client;
    TZamtrelProtocolParts &parts = TZamtrelProtocolParts::Attach(client);
    TOptionsStore &store = lastOptions();
    OptionsStoreAdapter adapter(client, parts, store, {});
    EXPECT_FALSE(adapter.Online());

    options::HintAndSoundValues hints = adapter.LoadHintAndSound();
    hints.ShowHintOnOnline = !hints.ShowHintOnOnline;
    hints.PlaySoundOnGetSystemMessage = true;
    hints.SystemMessageSound = tmp.path() + "/ding.wav";
    adapter.SaveHintAndSound(hints);
    EXPECT_EQ(store.HintAndSound.ShowHintOnOnline, hints.ShowHintOnOnline);
    const HintAndSoundOptions reread = LoadHintAndSoundConfig(store.UserFolders(), tmp.path());
    EXPECT_EQ(reread.ShowHintOnOnline, hints.ShowHintOnOnline);
    EXPECT_TRUE(reread.PlaySoundOnGetSystemMessage);
    EXPECT_EQ(reread.SystemMessageSoundFile, hints.SystemMessageSound);
    EXPECT_EQ(adapter.LoadHintAndSound(), hints);

    const options::SafetyValues safety{0, true, true, true};
    adapter.SaveSafety(safety);
    const SafeOptions safe = LoadSafeConfig(store.UserFolders());
    EXPECT_EQ(safe.RecvFileSafeLevel, 0);
    EXPECT_TRUE(safe.AllowURL && safe.AutoSaveMessage && safe.ShowHistoryInNewWindow);
    EXPECT_EQ(adapter.LoadSafety(), safety);

    options::FileTransferValues files = adapter.LoadFileTransfer();
    files.RecvFileDir = tmp.path() + "/received";
    files.BigFileSize = 77;
    adapter.SaveFileTransfer(files);
    QDir().mkpath(files.RecvFileDir);
    const ReceiveFileOptions receive = LoadReceiveFileConfig(store.UserFolders());
    EXPECT_EQ(receive.RecvFileDir, files.RecvFileDir);
    EXPECT_EQ(receive.BigFileSize, 77);
}

TEST_F(OptionsStoreAdapterTest, BusinessTripTextsAreKeptWhileTheServerCannotBeTold)
{
    TZamtrelClient client;
    TZamtrelProtocolParts &parts = TZamtrelProtocolParts::Attach(client);
    TOptionsStore &store = lastOptions();
    OptionsStoreAdapter adapter(client, parts, store, {});
    const QStringList texts{"出差中，请发邮件", "下周一回来"};
    // Not logged in: the client refuses the reply and says so; the texts are written all the same.
    EXPECT_ANY_THROW(adapter.SaveAutoResponse(texts, true, texts.first()));
    EXPECT_EQ(store.OfflineAutoResponses, texts);
    EXPECT_EQ(LoadOfflineAutoResponseConfig(store.UserFolders()), texts);
    EXPECT_EQ(adapter.LoadAutoResponse().Texts, texts);
    EXPECT_FALSE(adapter.LoadAutoResponse().Active);
}

// The update page and the window page read what they saved: the update choice from its file, the window options
// from the shared records, the daily news from the client (which tells the server).
TEST_F(OptionsStoreAdapterTest, TheUpdateAndWindowPagesReadBackWhatTheySaved)
{
    TZamtrelClient client;
    TZamtrelProtocolParts &parts = TZamtrelProtocolParts::Attach(client);
    TOptionsStore &store = lastOptions();
    bool shownFromEdge = false;
    OptionsStoreAdapter::Hooks hooks;
    hooks.SetAutoHideMainForm = [&](bool on) { shownFromEdge = !on; };
    OptionsStoreAdapter adapter(client, parts, store, std::move(hooks));
    for (const bool update : {true, false, true}) {
        adapter.SaveAutoUpdate(update);
        EXPECT_EQ(adapter.LoadAutoUpdate(), update);
        EXPECT_EQ(LoadAutoUpdateConfig(store.UserFolders()), update);
    }

    const options::WindowValues before = adapter.LoadWindow();
    EXPECT_FALSE(before.MiniPageOffered); // not logged in
    adapter.SetAutoHideMainForm(!before.AutoHideMainForm);
    adapter.ToggleAlwaysOnTop();
    adapter.SaveAutoShowRequestMessage(!before.AutoShowRequestMessage);
    // Offline the server cannot be told of the daily news: the client says so (the dialog shows it in its box).
    EXPECT_ANY_THROW(adapter.SetMiniPageSet(true, true));
    const options::WindowValues after = adapter.LoadWindow();
    EXPECT_EQ(after.AutoHideMainForm, !before.AutoHideMainForm);
    EXPECT_EQ(shownFromEdge, before.AutoHideMainForm);
    EXPECT_EQ(after.AlwaysOnTop, !before.AlwaysOnTop);
    EXPECT_EQ(after.AutoShowRequestMessage, !before.AutoShowRequestMessage);
    EXPECT_EQ(after.ShowMiniPage, parts.AddressBook().ShowMiniPage);
    EXPECT_EQ(after.MiniPageEveryLogin, parts.AddressBook().MiniPageEveryLogin);
}

// The web-tab page's copies go back onto the panels of the same id, in the page's order, keeping what the page does
// not show; without the main window's web side the page lists nothing.
TEST_F(OptionsStoreAdapterTest, WebTabsGoBackOntoThePanelsOfTheSameId)
{
    TWebPanel mail;
    mail.ID = "1";
    mail.Name = "邮件";
    mail.URL = "http://127.0.0.1/mail?u=[%UserName%]";
    mail.NavigateType = 2;
    mail.CustomLoginName = "own";
    mail.Accounts = {{7, "默认", "demo", "secret", ""}};
    TWebPanel news;
    news.ID = "2";
    news.Name = "新闻";
    news.MustShow = true;

    std::vector<options::WebTab> tabs{WebTabOfPanel(news), WebTabOfPanel(mail)};
    EXPECT_EQ(tabs[1].Accounts.size(), 1u);
    tabs[1].Show = true;
    tabs[1].Accounts.push_back({0, "第二个", "demo2", "pw2", ""});
    const std::vector<TWebPanel> panels = PanelsOfWebTabs(tabs, {mail, news});
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].ID, "2");
    EXPECT_TRUE(panels[0].MustShow);
    EXPECT_EQ(panels[1].ID, "1");
    EXPECT_TRUE(panels[1].Show);
    EXPECT_EQ(panels[1].NavigateType, 2);
    EXPECT_EQ(panels[1].CustomLoginName, "own");
    ASSERT_EQ(panels[1].Accounts.size(), 2u);
    EXPECT_EQ(panels[1].Accounts[1].LoginName, "demo2");
    EXPECT_EQ(panels[1].Accounts[1].Password, "pw2");

    // The store over the web panels of the main window: the page lists them and its save replaces them and makes
    // their tabs again (only the shown ones have a tab).
    TZamtrelClient client;
    TZamtrelProtocolParts &parts = TZamtrelProtocolParts::Attach(client);
    OptionsStoreAdapter adapter(client, parts, lastOptions(), {});
    EXPECT_TRUE(adapter.LoadWebTabs().empty());
    adapter.SaveWebTabs(tabs); // nowhere to go yet: nothing happens
    web::NullWebServices services;
    zam::test::FakeUserNotices notices;
    web::WebPanelArea area(services, notices);
    area.Panels() = {mail, news};
    ConnectOptionsWebTabs(adapter, area, services, notices);
    EXPECT_EQ(adapter.LoadWebTabs(), (std::vector<options::WebTab>{WebTabOfPanel(mail), WebTabOfPanel(news)}));
    area.CreateWebPanels();
    EXPECT_EQ(area.Tabs().size(), 1u);
    adapter.SaveWebTabs(tabs);
    ASSERT_EQ(area.Panels().size(), 2u);
    EXPECT_EQ(area.Panels()[0].ID, "2");
    EXPECT_EQ(area.Panels()[1].Accounts.size(), 2u);
    EXPECT_EQ(area.Tabs().size(), 2u);
    EXPECT_EQ(adapter.LoadWebTabs(), tabs);
}
