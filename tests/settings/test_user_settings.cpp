/*
 * Tests the settings kept for the logged-in user and the choice of devices. The current login is
 * static state of TZamtrelClientFolders and decides which user folder the paths lead to, so a test
 * switches users by setting it before it asks for a path or loads. Most checks change something
 * through one settings object and then read the file, or load it with a new object, to show that
 * the change reached the disk.
 */
#include "SettingsFixture.h"

#include "client/settings/SettingsXml.h"

using namespace zam::settings;

class UserSettingsTest : public SettingsFixture
{
};

TEST_F(UserSettingsTest, UserFoldersAreMadeUnderTheDataFolder)
{
    struct Case
    {
        // The folder is the directory name expected under Users. For "../../etc" the leading dot
        // and each slash become underscores and the other dots stay, which gives one harmless
        // name, "_._.._etc"; an empty login still needs a name and gets "_".
        QString login, folder;
    } cases[] = {
        {"alice", "alice"},
        {"corp+alice", "alice"},    // the domain prefix does not split a user's files
        {"a+b+c", "b+c"},           // only the first prefix goes
        {"../../etc", "_._.._etc"}, // never a path
        {"", "_"},
    };
    for (const Case &c : cases) {
        TZamtrelClientFolders::SetCurrentLoginName(c.login);
        const QString user = data + "/Users/" + c.folder + "/";
        EXPECT_EQ(TZamtrelClientFolders::GetUserPath(), user) << c.login.toStdString();
    }
    TZamtrelClientFolders::SetCurrentLoginName("corp+alice");
    const QString user = data + "/Users/alice/";
    // The getters run here, while "corp+alice" is the login, so the paths also show the prefix
    // being dropped.
    const std::pair<QString, QString> subfolders[] = {
        {TZamtrelClientFolders::GetDownloadFilesPath(), user + "DownloadFiles/"},
        {TZamtrelClientFolders::GetFileExtImagesPath(), user + "FileExtImages/"},
        {TZamtrelClientFolders::GetReceivedFacesPath(), user + "ReceivedFaces/"},
        {TZamtrelClientFolders::GetMyFacesPath(), user + "MyFaces/"},
        {TZamtrelClientFolders::GetCacheFacesPath(), user + "MyFaces/CacheFaces/"},
        {TZamtrelClientFolders::GetHeadImagesPath(), user + "HeadImages/"},
        {TZamtrelClientFolders::GetUserInformationsPath(), user + "UserInformations/"},
    };
    for (const auto &[got, want] : subfolders) {
        EXPECT_EQ(got, want);
        // Nothing else in this test makes these folders, so asking for the path has to create
        // them.
        EXPECT_TRUE(QDir(got).exists()) << got.toStdString();
    }
    // A folder made on a case-insensitive desktop is found again whatever the login's letter case.
    TZamtrelClientFolders::SetCurrentLoginName("ALICE");
    // This relies on the alice folder made above: it must be found and reused instead of an ALICE
    // folder beside it.
    EXPECT_EQ(TZamtrelClientFolders::GetUserPath(), user);
}

TEST_F(UserSettingsTest, PersonalConfigIsSeededAndWrittenThrough)
{
    const QString file = data + "/Users/alice/PersonalConfig.XML";
    auto s = makeSettings();
    s->LoadPersonalConfig();
    // The first load puts an exact copy of the seed in place, and the four values checked next
    // come from it.
    EXPECT_EQ(zamtest::readFile(file), seed("PersonalConfig.XML"));
    EXPECT_TRUE(s->AutoLeave());
    EXPECT_EQ(s->AutoLeaveInterval(), 10);
    EXPECT_TRUE(s->ShareCamera());
    EXPECT_TRUE(s->ShowRemark());

    int mediaUpdates = 0;
    // The seed has the camera shared, so the first of the two equal calls below is a change and
    // the second is not; one notice is expected.
    s->OnShareCameraChanged = [&] { ++mediaUpdates; };
    s->SetShowRemark(false);
    s->SetAutoBusy(true);
    s->SetAutoLeaveInterval(25);
    s->SetShareCamera(false);
    s->SetShareCamera(false);
    EXPECT_EQ(mediaUpdates, 1);

    // No save was called, so the values a new object finds were written by the setters themselves.
    auto again = makeSettings();
    again->LoadPersonalConfig();
    EXPECT_FALSE(again->ShowRemark());
    EXPECT_TRUE(again->AutoBusy());
    EXPECT_EQ(again->AutoLeaveInterval(), 25);
    EXPECT_FALSE(again->ShareCamera());
    // Another login has its own file.
    TZamtrelClientFolders::SetCurrentLoginName("bob");
    auto bob = makeSettings();
    bob->LoadPersonalConfig();
    // Alice turned this off, so True shows that bob started from the seed and not from her file.
    EXPECT_TRUE(bob->ShowRemark());
}

TEST_F(UserSettingsTest, PersonalConfigMissingElements)
{
    const QString file = data + "/Users/alice/PersonalConfig.XML";
    struct Case
    {
        const char *name;
        QByteArray text;
        bool autoLeave, showRemark;
    } cases[] = {
        {"no ShowRemark: added as True", "<P><AutoLeave Value=\"True\" Interval=\"5\"/><Extra A=\"1\"/></P>", true,
         true},
        {"interval 0 switches automatic away off",
         "<P><AutoLeave Value=\"True\" Interval=\"0\"/>"
         "<ShowRemark Value=\"False\"/></P>",
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zamtest::writeFile(file, c.text));
        auto s = makeSettings();
        s->LoadPersonalConfig();
        EXPECT_EQ(s->AutoLeave(), c.autoLeave);
        EXPECT_EQ(s->ShowRemark(), c.showRemark);
        SettingsXmlFile f;
        ASSERT_TRUE(f.load(file));
        EXPECT_EQ(f.root().tagName(), "P");
        // In the first row the element was not in the file, so the load itself must have written
        // it. The root name P shows that the file was completed, not replaced by the seed.
        EXPECT_EQ(f.element("ShowRemark").attribute("Value"), zam::settings::boolText(c.showRemark));
    }
    // The writer sets its five values and leaves the rest alone.
    ASSERT_TRUE(zamtest::writeFile(file, "<P><Extra A=\"1\"/></P>"));
    // The setter is called without a load before it, and it must still take in the existing file
    // or Extra would be lost.
    auto s = makeSettings();
    s->SetAutoBusy(true);
    SettingsXmlFile f;
    ASSERT_TRUE(f.load(file));
    EXPECT_EQ(f.element("Extra").attribute("A"), "1");
    EXPECT_EQ(f.element("AutoBusy").attribute("Value"), "True");
    // Only AutoBusy was set, yet AutoLeave is written along with it, Interval included.
    EXPECT_TRUE(f.element("AutoLeave").hasAttribute("Interval"));
}

TEST_F(UserSettingsTest, StrangersFile)
{
    auto s = makeSettings();
    EXPECT_TRUE(s->LoadStrangerNames().isEmpty());
    // The list must come back in this order, with the prefix of "corp+x" kept, unlike in folder
    // names.
    const QStringList names{"zoe", QString::fromUtf8("王五"), "corp+x"};
    s->SaveStrangerNames(names);
    const QByteArray text = zamtest::readFile(data + "/Users/alice/Strangers.XML");
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>\r\n<Strangers>\r\n\t<StrangerMember>zoe</StrangerMember>"))
        << text.constData();
    EXPECT_EQ(s->LoadStrangerNames(), names);
    // Saving an empty list replaces the old names instead of leaving them in the file.
    s->SaveStrangerNames({});
    EXPECT_TRUE(s->LoadStrangerNames().isEmpty());
}

TEST_F(UserSettingsTest, DeviceChoice)
{
    struct Case
    {
        QByteArray text;
        // The expected indices show the fallback to 0: for "-1", for a missing element and for a
        // file that is not XML.
        int video, mic, speaker;
    } cases[] = {
        {seed("Soviks.XML"), 0, 0, 0},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Soviks>\r\n\t<VideoDevice DeviceID=\"2\"/>\r\n"
         "\t<MicDevice DeviceID=\"-1\"/>\r\n\t<SpeakerDevice DeviceID=\"1\"/>\r\n</Soviks>\r\n",
         2, 0, 1},
        {"<Soviks><MicDevice DeviceID=\"3\"/></Soviks>", 0, 3, 0},
        {"not xml", 0, 0, 0},
    };
    // One object serves all the rows, so a load must also reset: video is 2 after the second row
    // and has to be 0 after the third.
    auto s = makeSettings();
    for (const Case &c : cases) {
        ASSERT_TRUE(zamtest::writeFile(assets + "/XML/Soviks.XML", c.text));
        s->LoadDeviceSettings();
        EXPECT_EQ(s->VideoDeviceIndex(), c.video) << c.text.constData();
        EXPECT_EQ(s->MicDeviceIndex(), c.mic) << c.text.constData();
        EXPECT_EQ(s->SpeakerDeviceIndex(), c.speaker) << c.text.constData();
    }
}
