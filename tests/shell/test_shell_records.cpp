// Hot-key texts, the face lists and web panels, and the main window's shared records.
#include "SettingsFixture.h"

#include "app/chat/FaceRequests.h"
#include "app/services/MainRecords.h"
#include "app/services/NotReadList.h"
#include "app/settings/FaceSettings.h"
#include "app/settings/HotKeySettings.h"
#include "app/settings/UserSettingsFile.h"
#include "app/settings/WindowSettings.h"
#include "app/shell/StartupArgs.h"

#include "base/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTranslator>

#include <map>

using namespace zam::app;

// The key is the upper-cased letter behind the last plus sign, and the modifiers are read from the
// start of the text on their own. So WIN+K still yields K but with no modifier flag, "CTRL+"
// yields neither key nor modifier, and the padded text in the last row keeps its Z while its
// leading blank costs it both modifiers.
TEST(HotKeyTexts, LetterAndModifiers)
{
    struct Case
    {
        const char *text;
        char16_t key;
        int modifiers;
    } cases[] = {
        {"CTRL+ALT+X", u'X', ModCtrl | ModAlt},
        {"ctrl+alt+s", u'S', ModCtrl | ModAlt},
        {"CTRL+Q", u'Q', ModCtrl},
        {"Alt+b", u'B', ModAlt},
        {"SHIFT+F", u'F', ModShift},
        {"WIN+K", u'K', 0},
        {"CTRL+", 0, 0},
        {" CTRL+ALT+z ", u'Z', 0}, // the modifiers are read from the untrimmed text
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HotKeyVirtualKey(QString::fromLatin1(c.text)), c.key) << c.text;
        EXPECT_EQ(HotKeyModifierFlags(QString::fromLatin1(c.text)), c.modifiers) << c.text;
    }
    // A text without a plus sign is not a usable hot key, so it is replaced by the default passed
    // in: the same F9 turns into X or S depending on that argument. ALT+M has a plus sign and is
    // kept, although it differs from the default.
    EXPECT_EQ(NormalizeHotKeyText("F9", kDefaultReadMessageHotKey), "CTRL+ALT+X");
    EXPECT_EQ(NormalizeHotKeyText("F9", kDefaultCopyScreenHotKey), "CTRL+ALT+S");
    EXPECT_EQ(NormalizeHotKeyText("ALT+M", kDefaultCopyScreenHotKey), "ALT+M");
}

namespace {

// Stands in for the system's key registration. Each call is recorded even when it is refused, so a
// test can tell "asked and denied" from "did not ask".
struct FakeGrabber : IHotKeyGrabber
{
    bool Grab(int id, int modifiers, char16_t key) override
    {
        grabs.push_back({id, modifiers, key});
        return !taken;
    }
    void Release(int id) override { releases.push_back(id); }
    struct G
    {
        int id;
        int modifiers;
        char16_t key;
    };
    std::vector<G> grabs;
    std::vector<int> releases;
    // Set to true, this plays another program that already holds the key: Grab then returns false.
    bool taken = false;
};

} // namespace

// Follows one slot through a first registration, a repeat of the same text, and a change that the
// system refuses. The return value says whether the text counted as changed, not whether the key
// was obtained.
TEST(HotKeyTexts, RegisteringChangesGrabsAndSavesOnlyWhenTheTextChanges)
{
    FakeGrabber grabber;
    QStringList alerts;
    int saves = 0;
    {
        // The slot calls back into the grabber, so the grabber is declared outside this block and
        // outlives it. Its lists can then still be read once the slot is gone.
        HotKeySlot slot(7, kDefaultReadMessageHotKey, grabber);
        const auto alert = [&](const QString &t) { alerts << t; };
        const auto save = [&] { ++saves; };
        EXPECT_TRUE(slot.Register("CTRL+ALT+X", alert, save));
        ASSERT_EQ(grabber.grabs.size(), 1u);
        EXPECT_EQ(grabber.grabs[0].key, u'X');
        // 3 is ModCtrl and ModAlt combined, the flags of the default text CTRL+ALT+X.
        EXPECT_EQ(grabber.grabs[0].modifiers, 3);
        EXPECT_FALSE(slot.Register("CTRL+ALT+X", alert, save)); // same text: nothing
        EXPECT_EQ(saves, 1);
        grabber.taken = true;
        // F9 becomes CTRL+ALT+X, the very text the slot already holds, and still counts as a
        // change: the comparison sees the text as it was passed in. The slot therefore releases 7,
        // asks again, is refused because of the flag set above, alerts, and saves a second time.
        EXPECT_TRUE(slot.Register("F9", alert, save)); // no "+": the default stands in
        EXPECT_EQ(slot.Text(), "CTRL+ALT+X");
        EXPECT_EQ(grabber.releases, std::vector<int>({7}));
        EXPECT_EQ(alerts, QStringList({"热键 CTRL+ALT+X 已被其它程序注册！"}));
        EXPECT_EQ(slot.Id(), 7) << "the number stays set although the key is taken";
        EXPECT_EQ(saves, 2);
    }
    EXPECT_EQ(grabber.releases.back(), 7) << "released with the window";
}

class FaceFiles : public SettingsFixture
{
};

// For a user without a face file, Load fills the list with the two default faces and writes the
// user's file with an empty Faces element. The font comes from the settings, not from the
// "fallback" argument.
TEST_F(FaceFiles, ANewUserSeesTheDefaultFacesAndNoCustomOnes)
{
    InputConfigFile input;
    input.Load(folders, "/opt/z", folders.User("MyFaces"), "fallback");
    EXPECT_EQ(input.DefaultFaceCount, 2);
    ASSERT_EQ(input.FaceList.size(), 2u);
    EXPECT_EQ(input.FaceList[0]->ShortCut, "/wx");
    EXPECT_EQ(input.FaceList[0]->Category, "默认表情");
    EXPECT_EQ(input.FaceList[0]->FileName, "/opt/z/Faces/0.gif");
    EXPECT_EQ(input.InputFont, "\"宋体\", 9, [], [clBlack]");
    EXPECT_EQ(input.FaceCategories, QStringList({"未分组表情"}));
    EXPECT_TRUE(user(files::InputConfig).contains("<Faces/>"));
}

TEST_F(FaceFiles, CategoriesAndUncategorisedFaces)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<InputConfig>\r\n\t<Font>x</Font>\r\n";
    // The first face has no Category and the second names C, which FaceCategory does not list.
    // Load has to make room for both: the uncategorised group goes to the front and C to the end,
    // giving four categories from "A,,B".
    writeUser(files::InputConfig,
              head + "\t<FaceCategory>A,,B</FaceCategory>\r\n\t<Faces>\r\n"
                     "\t\t<Face ShortCut=\"s\" Name=\"n\" MD5Code=\"abc\">../../etc/a.gif</Face>\r\n"
                     "\t\t<Face ShortCut=\"t\" Name=\"m\" MD5Code=\"def\" Category=\"C\">b.gif</Face>\r\n"
                     "\t</Faces>\r\n</InputConfig>\r\n");
    InputConfigFile input;
    input.Load(folders, "/opt/z", "/home/u/MyFaces", "fallback");
    EXPECT_EQ(input.FaceCategories, QStringList({"未分组表情", "A", "B", "C"}));
    ASSERT_EQ(input.FaceList.size(), 4u);
    // The two default faces take places 0 and 1, so the user's own faces start at 2.
    EXPECT_EQ(input.FaceList[2]->Category, "未分组表情");
    EXPECT_EQ(input.FaceList[2]->FileName, "/home/u/MyFaces/a.gif") << "a face file stays inside the face folder";
    EXPECT_EQ(input.InputFont, "x");

    writeUser(files::InputConfig, head + "\t<FaceCategory>A,,B,</FaceCategory>\r\n\t<Faces/>\r\n</InputConfig>\r\n");
    input.Load(folders, "/opt/z", "/home/u/MyFaces", "fallback");
    // Loading again into the same object replaces the earlier categories. With no faces in the
    // file, neither the uncategorised group nor C is added. The empty piece between A and B is
    // dropped, while the one after the last comma stays as an empty name.
    EXPECT_EQ(input.FaceCategories, QStringList({"A", "B", ""}));
}

// Faces are written category by category in the order of FaceCategories, not in the order they
// were added. So k2 of the uncategorised group comes before k1 of B, and k3 is lost because its
// category was taken off the list before saving. Two default faces plus these two make the four
// read back.
TEST_F(FaceFiles, SavingWritesFacesByCategoryAndDropsRemovedCategories)
{
    InputConfigFile input;
    input.Load(folders, "/opt/z", "/home/u/MyFaces", "fallback");
    input.AddCustomFace(std::make_unique<TFace>("/home/u/MyFaces/1.gif", "k1", "one", "m1", "B"));
    input.AddCustomFace(std::make_unique<TFace>("/home/u/MyFaces/2.gif", "k2", "two", "m2", "未分组表情"));
    input.AddCustomFace(std::make_unique<TFace>("/home/u/MyFaces/3.gif", "k3", "three", "m3", "Gone"));
    input.FaceCategories.removeAll("Gone");
    input.SaveCustomFaces(folders);
    InputConfigFile back;
    back.Load(folders, "/opt/z", "/home/u/MyFaces", "fallback");
    EXPECT_EQ(back.FaceCategories, QStringList({"未分组表情", "B"}));
    ASSERT_EQ(back.FaceList.size(), 4u);
    EXPECT_EQ(back.FaceList[2]->MD5Code, "m2");
    EXPECT_EQ(back.FaceList[3]->MD5Code, "m1");
    // Only the bare file name is stored. Load puts the face folder in front again, so the folder
    // may differ between two starts.
    EXPECT_TRUE(
        user(files::InputConfig)
            .contains("<Face ShortCut=\"k2\" Name=\"two\" MD5Code=\"m2\" Category=\"未分组表情\">2.gif</Face>"));

    back.InputFont = "\"黑体\", 12, [Bold], [clRed]";
    back.SaveInputFont(folders);
    InputConfigFile again;
    again.Load(folders, "/opt/z", "/home/u/MyFaces", "fallback");
    EXPECT_EQ(again.InputFont, back.InputFont);
}

// The user's name takes part in the enciphering, so the same name is needed for saving and
// loading. The URL carries quotes and a question mark to show that such characters survive the
// round trip.
TEST_F(FaceFiles, WebPanelsAreEncipheredForTheirUser)
{
    TWebPanel p;
    p.MustShow = true;
    p.ID = "7";
    p.Name = "门户";
    p.URL = "http://127.0.0.1/a?b=\"c\"";
    p.NavigateType = 2;
    p.CustomPassword = "secret";
    SaveWebPanels(folders, {p}, "alice");
    const QByteArray bytes = user(files::WebPanels);
    EXPECT_FALSE(bytes.contains("secret"));
    EXPECT_FALSE(bytes.contains("127.0.0.1"));
    const std::vector<TWebPanel> back = LoadWebPanels(folders, "alice");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].MustShow);
    EXPECT_EQ(back[0].Name, p.Name);
    EXPECT_EQ(back[0].URL, p.URL);
    EXPECT_EQ(back[0].NavigateType, 2);
    EXPECT_EQ(back[0].CustomPassword, "secret");
    // A wrong name does not make the load fail: one panel still comes back, only with different
    // values. A caller cannot recognise the wrong user by the number of panels.
    const std::vector<TWebPanel> other = LoadWebPanels(folders, "bob");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].CustomPassword, "secret");
}

TEST_F(FaceFiles, AMissingWebPanelsFileStartsEmptyAndABrokenPanelEndsTheReading)
{
    EXPECT_TRUE(LoadWebPanels(folders, "alice").empty());
    EXPECT_TRUE(user(files::WebPanels).contains("<WebPanels"));
    TWebPanel a;
    a.ID = "1";
    SaveWebPanels(folders, {a, a}, "alice");
    QByteArray bytes = user(files::WebPanels);
    // The last "Name=" in the file belongs to the second panel. Misspelling it with the same
    // five-byte length breaks that panel alone, and the first, read before it, is kept.
    const qsizetype second = bytes.lastIndexOf("Name=");
    bytes.replace(second, 5, "Nome=");
    writeUser(files::WebPanels, bytes);
    EXPECT_EQ(LoadWebPanels(folders, "alice").size(), 1u);
}

// Unread messages of all kinds share one key space, and the prefix alone decides the kind. A bare
// prefix with nothing behind it already counts, and a key without a known prefix is taken as a
// user's.
TEST(MainRecords, UnreadKeyPrefixes)
{
    for (const QString &p : {TeamMessageKeyPrefix(), SystemMessageKeyPrefix(), SMSMessageKeyPrefix()})
        EXPECT_EQ(p.size(), 49);
    EXPECT_TRUE(TeamMessageKeyPrefix().endsWith("_TeamMessage_"));
    EXPECT_EQ(ClassifyNotReadKey(TeamMessageKeyPrefix() + "12"), NotReadKeyKind::Team);
    EXPECT_EQ(ClassifyNotReadKey(SMSMessageKeyPrefix()), NotReadKeyKind::SMS);
    EXPECT_EQ(ClassifyNotReadKey(SystemMessageKeyPrefix() + "3"), NotReadKeyKind::SystemMessage);
    EXPECT_EQ(ClassifyNotReadKey(TeamMessageKeyPrefix().toLower() + "1"), NotReadKeyKind::User) << "case counts";
    EXPECT_EQ(ClassifyNotReadKey("bob"), NotReadKeyKind::User);
    EXPECT_EQ(FlashTrayIconFile(SMSMessageKeyPrefix() + "x", ""), "Images\\Small\\SMS.ico");
    // A user's picture is used only if its file exists; otherwise the default icon stands in.
    EXPECT_EQ(FlashTrayIconFile("bob", "/nonexistent.gif"), "Images\\Small\\DefaultIcon.ico");
}

// The chain runs from the innermost branch up to the top one, and the path is written the other
// way round. The top branch is left out unless it is the only one: a, b, c, top gives c/b/a.
TEST(MainRecords, BranchPaths)
{
    struct Case
    {
        QStringList chain;
        QString path;
    } cases[] = {
        {{}, ""},
        {{"总部"}, "总部"},
        {{"研发部", "总部"}, "研发部"},
        {{"一组", "研发部", "总部"}, "研发部/一组"},
        {{"a", "b", "c", "top"}, "c/b/a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BranchPathOf(c.chain), c.path);
}

TEST(MainRecords, NetworkDiskMissionsKeepTheirIdLists)
{
    NDMissionRegistry registry;
    // A mission enters its ID in the registry when it is built and takes it out when it is
    // destroyed, so the registry must outlive its missions. The upload ID is the arguments run
    // together: 1, 42 and /tmp/a.txt make 142/tmp/a.txt.
    registry.LiveUploads.push_back(std::make_unique<TUploadMission>(registry, 1, 42, "/tmp/a.txt"));
    EXPECT_EQ(registry.LiveUploads[0]->ID, "142/tmp/a.txt");
    EXPECT_EQ(registry.UploadMissionIDs.count("142/tmp/a.txt"), 1u);
    registry.LiveDownloads.push_back(std::make_unique<TDownloadMission>(registry, 1, "/tmp", 5, "/tmp/b"));
    registry.LiveDownloads.push_back(std::make_unique<TDownloadMission>(registry, 1, "/tmp", 6, "/tmp/c"));
    EXPECT_NE(registry.LiveDownloads[0]->ID, registry.LiveDownloads[1]->ID) << "ids are unique";
    EXPECT_EQ(registry.DownloadMissionIDs.size(), 2u);
    registry.LiveDownloads.pop_back();
    EXPECT_EQ(registry.DownloadMissionIDs.size(), 1u);
    registry.SavedUploadQueues.emplace_back();
    registry.SavedUploadQueues.back().push_back(std::make_unique<TUploadMission>(registry, 0, 1, "/x"));
    // Frees the live missions and the saved queues together, so the ID lists end up empty too.
    registry.FreeAllNDMissions();
    EXPECT_TRUE(registry.UploadMissionIDs.empty());
    EXPECT_TRUE(registry.DownloadMissionIDs.empty());
    EXPECT_TRUE(registry.SavedUploadQueues.empty());
}

// The switch needs exactly one leading sign out of -, / and \, in any letter case and at any place
// after the program's name. The first argument is skipped, so "-OSBOOT" standing alone does not
// count.
TEST(StartUp, SwitchesTitleAndIdentity)
{
    struct Case
    {
        QStringList args;
        bool osBoot;
    } cases[] = {
        {{"Zamtrel", "-OSBOOT"}, true},      {{"Zamtrel", "/osboot"}, true},   {{"Zamtrel", "\\OsBoot"}, true},
        {{"Zamtrel", "OSBOOT"}, false},      {{"Zamtrel", "--OSBOOT"}, false}, {{"-OSBOOT"}, false},
        {{"Zamtrel", "x", "-osBOOT"}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HasOSBootSwitch(c.args), c.osBoot) << c.args.join(' ').toStdString();

    QTemporaryDir tmp;
    // A missing file and a file without the ApplicationInfo section both give the built-in title.
    EXPECT_EQ(ReadApplicationTitle(tmp.filePath("VekConfig.ini")), "Ostravo");
    zamtest::writeFile(tmp.filePath("VekConfig.ini"), "[Other]\r\nTitle=x\r\n");
    EXPECT_EQ(ReadApplicationTitle(tmp.filePath("VekConfig.ini")), "Ostravo");
    zamtest::writeFile(tmp.filePath("VekConfig.ini"), "[ApplicationInfo]\r\nTitle=\xd6\xda\xc8\xf0\r\n"); // GBK
    EXPECT_EQ(ReadApplicationTitle(tmp.filePath("VekConfig.ini")), "众瑞");

    // The seed beside the program names the product, as the configuration wizard would write it.
    const QString shipped = zamtest::sourceDir() + "/assets/VekConfig.ini";
    ASSERT_TRUE(QFileInfo::exists(shipped));
    zam::IniFile seed(shipped);
    EXPECT_EQ(seed.readString("ApplicationInfo", "Title", QString()), "Ostravo");

    // Everything up to the first dash is cut off, so a-b-c leaves b-c; a name without a dash stays
    // whole.
    EXPECT_EQ(LoginIdentity("corp-alice"), "alice");
    EXPECT_EQ(LoginIdentity("a-b-c"), "b-c");
    EXPECT_EQ(LoginIdentity("alice"), "alice");
}

TEST(MainRecords, UnreadQueueKeepsFirstArrivalOrderAndTheTrayBlinksWithTheNewestKey)
{
    NotReadList queue;
    TrayFlasher flasher;
    EXPECT_TRUE(flasher.Tick(queue, true, {}).stop) << "nothing unread";

    const QString sms = SMSMessageKeyPrefix() + "bob";
    queue.Add(sms, std::make_shared<TNotReadSMSMessage>(TNotReadSMSMessage{"13800000000", "hi", 46000.5}));
    queue.Add("carol", std::make_shared<QString>("one"));
    // The second SMS joins the entries already waiting under its key and does not move that key to
    // the end, which is why carol remains the last key.
    queue.Add(sms, std::make_shared<TNotReadSMSMessage>());
    EXPECT_EQ(queue.Keys(), QStringList({sms, "carol"}));
    EXPECT_EQ(queue.EntryCount(sms), 2);
    EXPECT_EQ(queue.LastKey(), "carol") << "a key joins its list where it stands";

    // The newest key's picture and an empty frame alternate.
    EXPECT_EQ(flasher.Tick(queue, true, {}).picture, "");
    EXPECT_EQ(flasher.Tick(queue, true, {}).picture, "Images\\Small\\DefaultIcon.ico");
    EXPECT_EQ(flasher.Tick(queue, true, {}).picture, "");
    EXPECT_TRUE(flasher.Tick(queue, false, {}).stop) << "not logged in";

    const auto entries = queue.Take(sms);
    ASSERT_EQ(entries.size(), 2u);
    // The queue holds different types side by side, here SMS records and a QString, so the reader
    // must cast according to the key. Take hands the entries over in order of arrival and removes
    // the key.
    EXPECT_EQ(static_cast<TNotReadSMSMessage *>(entries[0].get())->Content, "hi");
    EXPECT_EQ(queue.Keys(), QStringList({"carol"}));
    EXPECT_TRUE(queue.Take("nobody").empty());
}

// The code is compared without regard to letter case against the user's own faces and the received
// ones. The find callback is asked only when neither has it, and its answer counts only if that
// file exists, so a single code ends up in the looked list.
TEST(MainRecords, FaceRequestsFindTheFaceByItsCodeOnly)
{
    InputConfigFile faces;
    faces.FaceList.push_back(std::make_unique<TFace>("/f/own.gif", "s", "n", "0123456789abcdef0123456789abcdef", "A"));
    std::vector<TFace> received{TFace("/r/got.gif", "", "", "ffffffffffffffffffffffffffffffff", "")};
    QStringList looked;
    const auto find = [&](const QString &md5) {
        looked << md5;
        return QString("/nonexistent/" + md5 + ".gif");
    };
    EXPECT_EQ(FindRequestedFaceFile(faces, received, "0123456789ABCDEF0123456789ABCDEF", find), "/f/own.gif");
    EXPECT_EQ(FindRequestedFaceFile(faces, received, "ffffffffffffffffffffffffffffffff", find), "/r/got.gif");
    EXPECT_EQ(FindRequestedFaceFile(faces, received, "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", find), std::nullopt)
        << "a file that does not exist is not sent";
    EXPECT_EQ(FindRequestedFaceFile(faces, received, "../../../../etc/passwd", find), std::nullopt);
    EXPECT_EQ(looked, QStringList({"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"})) << "a code that is not one is never looked up";
}

TEST(MainRecords, FileTypePicturesAreMadeOnceInTheUserFolder)
{
    QTemporaryDir tmp;
    const QString icon = GetFileExtIconFile("报告.docx", tmp.path());
    EXPECT_EQ(icon, tmp.filePath("docx.BMP"));
    EXPECT_EQ(QImage(icon).size(), QSize(16, 16));
    EXPECT_EQ(GetFileExtIconFile("x/../../evil.a/b", tmp.path()), tmp.filePath(".BMP")) << "no extension: one picture";
    // The extension becomes part of a file name, so the backslash is taken out of it: t\x turns
    // into tx.
    EXPECT_EQ(GetFileExtIconFile("a.t\\x", tmp.path()), tmp.filePath("tx.BMP"));
}

TEST(StartUp, QtsOwnTextsSpeakChinese)
{
    // Must run before the translator is installed, as it shows that the text is plain English
    // without it.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QObject owner;
    QTranslator *translator = InstallQtTranslations(&owner);
    ASSERT_NE(translator, nullptr) << "Qt's zh_CN translations are installed by scripts/setup";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    // A translator works for the whole application, so it is removed here to leave later tests in
    // the same process with the untranslated texts.
    QCoreApplication::removeTranslator(translator);
}
