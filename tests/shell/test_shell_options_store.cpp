// The options dialog's store over the real client (not logged in) and the shared options: what a page saves lands in
// the shared records the windows read and in the user's files, where the next start reads it back.
#include "SettingsFixture.h"

#include "app/settings/NoticeSettings.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/OptionsStoreAdapter.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ZamtrelClient.h"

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
