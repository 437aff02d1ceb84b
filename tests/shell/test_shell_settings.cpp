// The per-user and machine-wide settings files: seeding, reading, defaults written back, bounds clean-up, broken files
// kept aside and reseeded, and byte-for-byte round trips.
#include "SettingsFixture.h"

#include "app/services/LoginHistory.h"
#include "app/settings/HotKeySettings.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/OptionsStore.h"
#include "app/settings/UserSettingsFile.h"
#include "app/settings/WindowSettings.h"
#include "client/history/ZamtrelDBHistory.h"

#include <QFile>
#include <QFileInfo>

using namespace zam::app;

namespace {

// Cuts the whole line holding the first match of the needle, its line break included, so the rest
// of the file keeps its exact bytes. When the match is on the first line, lastIndexOf answers -1
// and the start becomes 0. The needle has to occur in a line that ends with a line break.
QByteArray withoutLine(QByteArray bytes, const QByteArray &needle)
{
    const qsizetype at = bytes.indexOf(needle);
    const qsizetype start = bytes.lastIndexOf('\n', at) + 1;
    const qsizetype end = bytes.indexOf('\n', at) + 1;
    bytes.remove(start, end - start);
    return bytes;
}

} // namespace

// A number counts as true unless it is zero, so "7" and "-1" both give true. Words other than true
// and false are refused, and so is empty text.
TEST(SettingsValues, BooleansAcceptWordsInAnyCaseAndNumbers)
{
    struct Case
    {
        const char *text;
        bool ok;
        bool value;
    } cases[] = {{"True", true, true}, {"false", true, false}, {"TRUE", true, true},  {"0", true, false},
                 {"7", true, true},    {"-1", true, true},     {"yes", false, false}, {"", false, false}};
    for (const Case &c : cases) {
        bool ok = false;
        const bool v = ParseSettingsBool(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value is compared only after a successful parse; on a refusal only the ok flag is
        // part of the rule.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Adds nothing to the fixture; it gives these tests their suite name and the fixture's folders,
// temporary directory and seed helpers.
class UserFiles : public SettingsFixture
{
};

TEST_F(UserFiles, FirstLoginSeedsEachFileAndSavingUnchangedValuesKeepsItByteForByte)
{
    // The test writes no file beforehand, so this load has to create the user's copy from the seed
    // before the saver can work on it.
    const StyleOptions style = LoadStyleConfig(folders, false);
    SaveStyleConfig(folders, style);
    // Comparing raw bytes rather than parsed values also catches a saver that changes indentation,
    // line ends or the order of elements.
    EXPECT_EQ(user(files::StyleConfig), seed(files::StyleConfig));

    const SafeOptions safe = LoadSafeConfig(folders);
    EXPECT_EQ(safe.RecvFileSafeLevel, 1);
    SaveSafeConfig(folders, safe);
    EXPECT_EQ(user(files::SafeConfig), seed(files::SafeConfig));

    const QStringList replies = LoadOfflineAutoResponseConfig(folders);
    ASSERT_EQ(replies.size(), 1);
    SaveOfflineAutoResponseConfig(folders, replies);
    EXPECT_EQ(user(files::OfflineAutoResponseConfig), seed(files::OfflineAutoResponseConfig));

    const GroupOptions groups = LoadGroupConfig(folders);
    // The predicate accepts every name as a friend, so the saver's filter drops no member on that
    // account and the file can stay identical to the seed.
    SaveGroupConfig(
        folders, groups, [](const QString &) { return true; }, QStringLiteral("alice"), false);
    EXPECT_EQ(user(files::GroupConfig), seed(files::GroupConfig));

    const DefaultOptions defaults = LoadDefaultConfig(folders);
    SaveDefaultConfig(folders, defaults);
    // The default options are machine-wide, so the result is read from the machine folder and not
    // through user().
    EXPECT_EQ(zamtest::readFile(folders.Machine(files::DefaultConfig)), seed(files::DefaultConfig));
}

TEST_F(UserFiles, AMissingKeyWithADefaultIsAddedAndSaved)
{
    // These two files treat a missing element as a default to fill in. SafeConfig and HotKeyConfig
    // differ: there a missing element makes the load fail, as the broken-file test shows.
    writeUser(files::StyleConfig, withoutLine(seed(files::StyleConfig), "<ShowTree"));
    writeUser(files::HintAndSoundConfig, withoutLine(seed(files::HintAndSoundConfig), "<ShowShakeWindow"));
    const StyleOptions style = LoadStyleConfig(folders, false);
    EXPECT_TRUE(style.ShowTree);
    // No saver has been called, so the element can only have been written back by the load itself.
    EXPECT_TRUE(user(files::StyleConfig).contains("<ShowTree Value=\"True\"/>"));
    const HintAndSoundOptions hints = LoadHintAndSoundConfig(folders, tmp.path());
    EXPECT_TRUE(hints.ShowShakeWindow);
    EXPECT_TRUE(user(files::HintAndSoundConfig).contains("<ShowShakeWindow Value=\"True\"/>"));
}

TEST_F(UserFiles, ABrokenFileIsKeptAsideAndReseeded)
{
    // Each entry is a file that its loader must reject. The replacements rely on the seed holding
    // the safe level as 1. The group entry is well-formed XML, but its positions run 0, 2 and
    // leave out 1.
    struct Case
    {
        QString name;
        QByteArray bytes;
    } cases[] = {
        {files::SafeConfig, "<SafeConfig><RecvFileSafeLevel Value=\"2\"/>"},    // not well-formed
        {files::SafeConfig, withoutLine(seed(files::SafeConfig), "<AllowURL")}, // key missing
        {files::SafeConfig, QByteArray(seed(files::SafeConfig)).replace("Value=\"1\"", "Value=\"x\"")}, // bad number
        {files::SafeConfig, QByteArray(seed(files::SafeConfig)).replace("Value=\"1\"", "Value=\"9\"")}, // out of range
        {files::HotKeyConfig, withoutLine(seed(files::HotKeyConfig), "<CopyScreen")},
        {files::GroupConfig, "<GroupConfig><ShowGroup Value=\"True\"/><Groups><Group Name=\"a\" Position=\"0\"/>"
                             "<Group Name=\"b\" Position=\"2\"/></Groups></GroupConfig>"},
    };
    // The first four cases use the same SafeConfig path and therefore the same ".broken" name. The
    // byte comparison below thus also requires that a newly broken file replaces the copy kept
    // from the case before.
    for (const Case &c : cases) {
        writeUser(c.name, c.bytes);
        const QString path = folders.User(c.name);
        bool ran = false;
        // The loader signals failure by throwing. LoadWithReseed then sets the file aside and
        // still answers true, because loading succeeds once the seed is back in place.
        const bool ok = LoadWithReseed(path, [&] {
            ran = true;
            if (c.name == files::SafeConfig)
                LoadSafeConfig(folders);
            else if (c.name == files::HotKeyConfig)
                LoadHotKeyConfig(folders);
            else
                LoadGroupConfig(folders);
        });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(ok) << c.name.toStdString();
        EXPECT_EQ(zamtest::readFile(path + ".broken"), c.bytes) << "the broken file is kept with its values";
        EXPECT_EQ(user(c.name), seed(c.name)) << "reseeded";
    }
}

TEST_F(UserFiles, ASecondFailureIsReportedAndNothingIsThrown)
{
    // With no seed folder there is nothing to create the user file from, so the retry fails like
    // the first attempt. The answer must be false; an exception escaping here would fail the test.
    folders.SeedFolder = tmp.path() + "/no-seeds";
    EXPECT_FALSE(LoadWithReseed(folders.User(files::SafeConfig), [&] { LoadSafeConfig(folders); }));
}

TEST_F(UserFiles, AReadOnlyUserFileBecomesWritable)
{
    LoadSafeConfig(folders);
    const QString path = folders.User(files::SafeConfig);
    // Takes away the write permission, so the save further down works only if the settings code
    // restores it first.
    QFile::setPermissions(path, QFile::ReadOwner);
    SafeOptions safe = LoadSafeConfig(folders);
    safe.RecvFileSafeLevel = 0;
    SaveSafeConfig(folders, safe);
    // The seed's level is 1, so reading back 0 proves that the change reached the disk.
    EXPECT_EQ(LoadSafeConfig(folders).RecvFileSafeLevel, 0);
}

TEST_F(UserFiles, SaversRaiseOnAMissingElementAndLeaveTheFileAlone)
{
    const QByteArray broken = withoutLine(seed(files::SafeConfig), "<AllowURL");
    writeUser(files::SafeConfig, broken);
    // A saver updates elements that already exist and does not invent missing ones. It must throw
    // before writing anything, otherwise the file would hold half of the new values.
    EXPECT_THROW(SaveSafeConfig(folders, SafeOptions{}), SettingsFileError);
    EXPECT_EQ(user(files::SafeConfig), broken);
}

TEST_F(UserFiles, ListStyleAndSizeRules)
{
    // Either flag raises styles 0 and 1 to 2, while style 3 is kept even with both flags set.
    // Without a flag the style stays as it is.
    EXPECT_EQ(EffectiveLVStyle(0, false, true), 2);
    EXPECT_EQ(EffectiveLVStyle(1, true, false), 2);
    EXPECT_EQ(EffectiveLVStyle(3, true, true), 3);
    EXPECT_EQ(EffectiveLVStyle(1, false, false), 1);
}

TEST_F(UserFiles, GroupsKeepOnlyFriendsAndTheOwnNameOnlyInEnterpriseMode)
{
    GroupOptions groups;
    groups.ShowGroup = true;
    // One member for each rule: "bob" is a plain friend, "gone" fails the predicate, and "Alice"
    // is the own name in another case. The predicate accepts "Alice", so only the own-name rule
    // can remove her.
    groups.GroupOrder = {{"同事", {"bob", "gone", "Alice"}}, {"朋友", {"carol"}}};
    const auto isFriend = [](const QString &n) { return n != "gone"; };
    SaveGroupConfig(folders, groups, isFriend, "alice", false);
    GroupOptions back = LoadGroupConfig(folders);
    ASSERT_EQ(back.GroupOrder.size(), 2u);
    EXPECT_EQ(back.GroupOrder[0].Name, "同事");
    EXPECT_EQ(back.GroupOrder[0].Members, QStringList({"bob"}));
    EXPECT_EQ(back.GroupOrder[1].Members, QStringList({"carol"}));
    // Saves the original groups again, not the filtered ones read back, so the own name is still
    // there to be kept. It keeps its spelling "Alice" although the login is "alice".
    SaveGroupConfig(folders, groups, isFriend, "alice", true);
    EXPECT_EQ(LoadGroupConfig(folders).GroupOrder[0].Members, QStringList({"bob", "Alice"}));
}

TEST_F(UserFiles, ReceiveFoldersThatAreGoneFallBackToTheUserFolder)
{
    writeUser(files::ReceiveFileConfig,
              QByteArray(seed(files::ReceiveFileConfig))
                  .replace("<RecvFileDir Value=\"\"", "<RecvFileDir Value=\"/nonexistent/x\""));
    const ReceiveFileOptions o = LoadReceiveFileConfig(folders);
    // The fallback path ends in a slash, and the load creates the directory, as the next check
    // requires.
    EXPECT_EQ(o.RecvFileDir, folders.User("我接收到的文件") + "/");
    EXPECT_TRUE(QFileInfo(o.RecvFileDir).isDir());
    EXPECT_TRUE(QFileInfo(o.CacheDir).isDir());
    EXPECT_EQ(o.CacheDirMaxSize, 1024);
    EXPECT_EQ(o.CacheFileDays, 30);

    writeUser(files::ReceiveFileConfig, QByteArray(seed(files::ReceiveFileConfig))
                                            .replace("<UseCacheDir Value=\"True\"", "<UseCacheDir Value=\"False\"")
                                            .replace("<CacheDir Value=\"\"", "<CacheDir Value=\"/gone\""));
    // With the cache folder switched off, its path is returned as stored, without a check that it
    // exists and without a fallback.
    EXPECT_EQ(LoadReceiveFileConfig(folders).CacheDir, "/gone");
}

TEST_F(UserFiles, SoundFilesUnderTheSoundFolderBecomeAbsolute)
{
    // The leading "Sound\" is matched in any case and the backslashes become slashes, but the
    // spelling of the folder is kept. A path that is already absolute passes through unchanged.
    EXPECT_EQ(AbsoluteSoundFile("Sound\\Online.wav", "/opt/z"), "/opt/z/Sound/Online.wav");
    EXPECT_EQ(AbsoluteSoundFile("sOUND\\a.wav", "/opt/z"), "/opt/z/sOUND/a.wav");
    EXPECT_EQ(AbsoluteSoundFile("/home/u/a.wav", "/opt/z"), "/home/u/a.wav");
    const HintAndSoundOptions o = LoadHintAndSoundConfig(folders, "/opt/z");
    EXPECT_EQ(o.MessageSoundFile, "/opt/z/Sound/Message.wav");
}

TEST_F(UserFiles, SafetyLevelsDecideWhichOffersAreAccepted)
{
    // Level 0 refuses even a text file, level 1 refuses only by extension, ignoring case, and
    // level 2 accepts programs too.
    EXPECT_FALSE(AcceptsOfferedFile(0, "a.txt"));
    EXPECT_FALSE(AcceptsOfferedFile(1, "setup.Exe"));
    EXPECT_FALSE(AcceptsOfferedFile(1, "x.COM"));
    EXPECT_TRUE(AcceptsOfferedFile(1, "a.txt"));
    EXPECT_TRUE(AcceptsOfferedFile(2, "setup.exe"));
}

TEST_F(UserFiles, SystemMessageCountsRestartEveryDay)
{
    const QDate today(2026, 12, 17);
    writeUser(files::SystemMessagesCounter, "<?xml version=\"1.0\"?>\r\n<C Date=\"2026-12-16\">\r\n"
                                            "\t<SystemMessage ID=\"5\" Counter=\"3\"/>\r\n</C>\r\n");
    EXPECT_EQ(GetSystemMessageCounter(folders, 5, today), 0);
    // Reading with a newer date also removes the old entries from the file. The space after the
    // name limits the match to an entry's tag with attributes, not a longer name with the same
    // beginning.
    EXPECT_FALSE(user(files::SystemMessagesCounter).contains("SystemMessage "));
    IncSystemMessageCounter(folders, 5, today);
    IncSystemMessageCounter(folders, 5, today);
    IncSystemMessageCounter(folders, 7, today);
    // Two increments give 2, not 5: yesterday's 3 is gone. ID 7 is counted separately.
    EXPECT_EQ(GetSystemMessageCounter(folders, 5, today), 2);
    EXPECT_EQ(GetSystemMessageCounter(folders, 7, today), 1);
    EXPECT_EQ(GetSystemMessageCounter(folders, 5, today.addDays(1)), 0);

    // A date written with "-" is read too.
    writeUser(files::SystemMessagesCounter, "<C Date=\"2026-12-17\"><SystemMessage ID=\"1\" Counter=\"4\"/></C>");
    EXPECT_EQ(GetSystemMessageCounter(folders, 1, today), 4);
    // A broken counter answers 0 and is kept aside.
    writeUser(files::SystemMessagesCounter, "<C");
    EXPECT_EQ(GetSystemMessageCounter(folders, 1, today), 0);
    EXPECT_TRUE(QFileInfo::exists(folders.User(files::SystemMessagesCounter) + ".broken"));
}

TEST_F(UserFiles, MachineFilesComeFromTheInstalledCopies)
{
    const GroupServerOptions g = LoadGroupServerConfig(folders);
    EXPECT_EQ(g.GroupServerAddress, "127.0.0.1");
    EXPECT_EQ(g.GroupServerPort, 8080);
    EXPECT_EQ(g.GroupServerImagePort, 8081);
    EXPECT_EQ(g.GroupShareServerPort, 8082);
    SaveAutoUpdateConfig(folders, true);
    // Saving writes the copy in the machine folder; the installed one serves as the source and
    // must keep its value.
    EXPECT_TRUE(zamtest::readFile(folders.Machine(files::AutoUpdateConfig)).contains("<AutoUpdate Value=\"True\"/>"));
    EXPECT_EQ(seed(files::AutoUpdateConfig).contains("True"), false) << "the installed copy stays";
}

TEST_F(UserFiles, GroupServiceAddressesComeFromTheWritableCopyFirst)
{
    const QString own = folders.Machine(files::GroupServerConfig);
    struct Case
    {
        const char *what;
        QByteArray copy; // empty: no writable copy
        int port, imagePort;
    };
    const Case cases[] = {
        {"own copy", "<GroupServerConfig><GroupServer Address=\"127.0.0.2\" Port=\"41000\" ImagePort=\"41001\"/>"
                     "<GroupShareServer Address=\"127.0.0.2\" Port=\"41002\"/></GroupServerConfig>",
         41000, 41001},
        {"no copy", {}, 8080, 8081},
        {"broken copy", "<GroupServerConfig><GroupServer Address=\"x\"", 8080, 8081},
        {"copy without ports", "<GroupServerConfig><GroupServer Address=\"x\"/></GroupServerConfig>", 8080, 8081},
    };
    for (const Case &c : cases) {
        // Removes the copy left by the previous case, so that "no copy" really starts without one.
        QFile::remove(own);
        if (!c.copy.isEmpty())
            ASSERT_TRUE(zamtest::writeFile(own, c.copy));
        const GroupServerOptions g = LoadGroupServerConfig(folders);
        EXPECT_EQ(g.GroupServerPort, c.port) << c.what;
        EXPECT_EQ(g.GroupServerImagePort, c.imagePort) << c.what;
        // Port 8080 marks the cases answered by the installed copy. The last two copies carry the
        // address "x", which must not appear: an incomplete copy is dropped as a whole, never
        // mixed with installed values.
        EXPECT_EQ(g.GroupServerAddress, c.port == 8080 ? "127.0.0.1" : "127.0.0.2") << c.what;
        // In the "no copy" case both sides are empty, which shows that the load did not create the
        // file either.
        EXPECT_EQ(zamtest::readFile(own), c.copy) << c.what << ": the copy is read, never rewritten";
    }
}

TEST_F(UserFiles, MissingSmsBoundsAreAddedWithMinusOne)
{
    ASSERT_TRUE(zamtest::writeFile(folders.Machine(files::DefaultConfig),
                                   withoutLine(seed(files::DefaultConfig), "<SMSFormWidth")));
    const DefaultOptions o = LoadDefaultConfig(folders);
    // The value -1 stands for a size not yet chosen; CleanUpBounds later replaces it with a real
    // one.
    EXPECT_EQ(o.SMSForm.Width, -1);
    EXPECT_TRUE(zamtest::readFile(folders.Machine(files::DefaultConfig)).contains("<SMSFormWidth Value=\"-1\"/>"));
}

TEST(WindowBounds, CleanUpOnTheWorkArea)
{
    // The odd height makes rounding visible: 560.8 becomes 561. The two directions differ for a
    // window out of reach: 1100 is pulled back to 1000 - 250 = 750, while a top of 800 goes to 0
    // and not to 701 - 500 = 201.
    const QSize area(1000, 701);
    struct Case
    {
        FormBounds in;
        FormBounds out;
    } cases[] = {
        {{10, 10, 0, 0}, {10, 10, 258, 561}},        // 701 * 0.8 = 560.8
        {{-300, -900, 200, 500}, {0, 0, 200, 500}},  // off the left and top edges
        {{1100, 20, 250, 500}, {750, 20, 250, 500}}, // beyond the right edge
        {{10, 800, 250, 500}, {10, 0, 250, 500}},    // below the bottom
    };
    for (const Case &c : cases) {
        DefaultOptions o;
        o.MainForm = c.in;
        CleanUpBounds(o, area, 4, 4);
        EXPECT_EQ(o.MainForm.Left, c.out.Left);
        EXPECT_EQ(o.MainForm.Top, c.out.Top);
        EXPECT_EQ(o.MainForm.Width, c.out.Width);
        EXPECT_EQ(o.MainForm.Height, c.out.Height);
    }
    DefaultOptions o;
    o.SMSForm = {-1, -1, -1, -1};
    // Without a size the stored position is discarded as well and the window is centred: left
    // (1000 - 600) / 2 = 200, top (715 - 429) / 2 = 143.
    o.TalkingForm = {-5, 2000, 0, 0};
    CleanUpBounds(o, QSize(1000, 715), 0, 0); // 715 * 0.8 = 572, 715 * 0.6 = 429
    EXPECT_EQ(o.MainForm.Height, 572);
    EXPECT_EQ(o.TalkingForm.Height, 429);
    EXPECT_EQ(o.TalkingForm.Width, 600);
    EXPECT_EQ(o.TalkingForm.Left, 200);
    EXPECT_EQ(o.TalkingForm.Top, 143);
    EXPECT_EQ(o.SMSForm.Width, 460);
    EXPECT_EQ(o.SMSForm.Height, 410);
    EXPECT_EQ(o.SMSForm.Left, 270);
    // (715 - 410) / 2 is 152.5, and the half pixel is cut off.
    EXPECT_EQ(o.SMSForm.Top, 152);
}

TEST(WindowBounds, DockingAtTheScreenEdges)
{
    // The window frame of 4 may hang over the edge, so a left of -4, or a right end of 754 + 250 =
    // 1004, counts as touching. Docking at the sides stretches the window to 700 + 2 * 4 = 708
    // from top -4; docking at the top leaves the geometry alone.
    const QSize area(1000, 700);
    struct Case
    {
        QRect window;
        int side;
        QRect out;
    } cases[] = {
        {QRect(-4, 100, 250, 400), 1, QRect(-4, -4, 250, 708)},
        {QRect(754, 100, 250, 400), 3, QRect(754, -4, 250, 708)},
        {QRect(300, -4, 250, 400), 2, QRect(300, -4, 250, 400)},
        {QRect(300, 100, 250, 400), 0, QRect(300, 100, 250, 400)},
    };
    for (const Case &c : cases) {
        const DockDecision d = CheckScreenEdgeDock(c.window, area, 4, 4);
        EXPECT_EQ(d.DockSide, c.side);
        EXPECT_EQ(d.Geometry, c.out);
    }
}

// The login's history store: opened in the login's folder for that login, seeded when missing, one at a time; a login
// without a folder gets none and every reader sees none.
TEST_F(UserFiles, TheLoginsHistoryStoreOpensPerLoginInTheLoginsFolder)
{
    // The callback maps a login to its folder; an empty answer means that the login has none.
    TLoginHistory history(
        [this](const QString &login) { return login == "nobody" ? QString() : tmp.path() + "/Users/" + login + "/"; });
    // Before the first Open there is no store, so callers have to expect a null pointer.
    EXPECT_EQ(history.Store(), nullptr);
    EXPECT_TRUE(history.FileName().isEmpty());

    ASSERT_TRUE(history.Open("alice"));
    ASSERT_NE(history.Store(), nullptr);
    EXPECT_EQ(history.FileName(), tmp.path() + "/Users/alice/MessageHistory.DAT");
    EXPECT_EQ(history.Store()->UserID(), "alice");
    history.Store()->AddMessage("-1", "bob", "alice", QDateTime::currentDateTime(), QString(), "hi", false);
    EXPECT_TRUE(history.RecentContacts().contains("bob"));

    // Opens the next login without closing the first; Open replaces the store itself, so Store()
    // has to be asked again afterwards.
    ASSERT_TRUE(history.Open("carol"));
    EXPECT_EQ(history.FileName(), tmp.path() + "/Users/carol/MessageHistory.DAT");
    EXPECT_FALSE(history.RecentContacts().contains("bob")) << "carol's store holds nothing of alice's";

    EXPECT_FALSE(history.Open("nobody"));
    EXPECT_EQ(history.Store(), nullptr) << "the last login's store is closed all the same";
    EXPECT_TRUE(history.RecentContacts().isEmpty());
    // The callback would give a path for an empty login, "/Users//" under the temporary folder, so
    // the refusal comes from Open itself.
    EXPECT_FALSE(history.Open(QString()));
}

// The SMS windows' frame is a machine-wide option: the store keeps it and writes it where the next start reads it.
TEST_F(UserFiles, TheOptionsStoreWritesTheSMSWindowsFrameToTheMachineFile)
{
    TOptionsStore options(folders);
    // Loads the defaults first, so the store starts from the file's values and the machine file
    // exists before the frame is saved.
    options.Defaults = LoadDefaultConfig(folders);
    options.SetSMSFormBounds(QRect(10, 20, 300, 400));
    // A fresh load without an explicit save in between shows that SetSMSFormBounds writes to disk
    // at once.
    const DefaultOptions read = LoadDefaultConfig(folders);
    EXPECT_EQ(read.SMSForm.Left, 10);
    EXPECT_EQ(read.SMSForm.Top, 20);
    EXPECT_EQ(read.SMSForm.Width, 300);
    EXPECT_EQ(read.SMSForm.Height, 400);
    EXPECT_TRUE(options.UserFolders().UserFolder.isEmpty()) << "no login's folder before the first login";
}
