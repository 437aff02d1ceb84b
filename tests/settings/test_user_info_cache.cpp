/*
 * Tests the cached information about contacts: the basic fields, the extended fields and the
 * personal space times. A test saves under a contact's login, inspects the stored XML or INI text,
 * and then loads into a structure, often one with values set beforehand to show what the loader
 * leaves alone. The enciphered texts use the MD5 hex of the contact's login as key, so a file can
 * only be read back under the login it was saved for.
 */
#include "SettingsFixture.h"

#include "base/Digests.h"
#include "base/HexCipher.h"
#include "client/settings/SettingsXml.h"
#include "client/settings/UserInfoCache.h"

using namespace zam::settings;

namespace {
// Sets just the two names; the other fields keep the defaults of the structure.
zam::settings::TUserInfoCacheFields named(const QString &login, const QString &display)
{
    zam::settings::TUserInfoCacheFields f;
    f.LoginName = login;
    f.DisplayName = display;
    return f;
}
} // namespace

class UserInfoCacheTest : public SettingsFixture
{
protected:
    // The expected folder is alice's while the tests cache other logins: the contact is told apart
    // by file name or key inside one user's folder.
    QString infoFolder() const { return data + "/Users/alice/UserInformations/"; }
};

TEST_F(UserInfoCacheTest, BasicInformationIsEncipheredAndReadBack)
{
    // The prefix and the Chinese characters matter: the whole login, "corp+" included, goes into
    // the hash for both file name and key.
    const QString login = QString::fromUtf8("corp+王五");
    // The values go in by position, so a change to the member order of the structure would
    // silently put texts into the wrong fields.
    TUserInfoCacheFields in{login,   QString::fromUtf8("小王"),          "remark", "010-1", "139",
                            "motto", "0123456789abcdef0123456789abcdef", 1};
    ASSERT_TRUE(SaveUserInfoCache(login, in));
    const QString path = infoFolder() + zam::StringToMD5Hex(login) + ".XML";
    EXPECT_EQ(UserInfoCacheFile(login), path);

    SettingsXmlFile f;
    ASSERT_TRUE(f.load(path));
    EXPECT_EQ(f.root().tagName(), "UserInformation");
    // This element marks the enciphered form. A file without it is read as plain text, as the
    // older form in the next test shows.
    EXPECT_FALSE(f.element("EncryStrHex").isNull());
    const QString key = zam::StringToMD5Hex(login);
    EXPECT_EQ(f.element("DisplayName").text(), zam::EncryptStrHex(in.DisplayName, key));
    // The image hash and file type are stored in plain text, unlike the display name above.
    EXPECT_EQ(f.element("HeadImageHashValue").text(), in.HeadImageHashValue);
    EXPECT_EQ(f.element("HeadImageFileType").text(), "1");
    // Walking the siblings pins the order of the elements, with the marker last.
    QStringList order;
    for (QDomElement e = f.root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, (QStringList{"LoginName", "DisplayName", "Remark", "RemarkTel", "RemarkMobile", "Watchword",
                                  "HeadImageHashValue", "HeadImageFileType", "EncryStrHex"}));

    TUserInfoCacheFields out;
    ASSERT_TRUE(LoadUserInfoCache(login, out));
    EXPECT_EQ(out.LoginName, in.LoginName);
    EXPECT_EQ(out.DisplayName, in.DisplayName);
    EXPECT_EQ(out.Remark, in.Remark);
    EXPECT_EQ(out.RemarkTel, in.RemarkTel);
    EXPECT_EQ(out.RemarkMobile, in.RemarkMobile);
    EXPECT_EQ(out.Watchword, in.Watchword);
    EXPECT_EQ(out.HeadImageHashValue, in.HeadImageHashValue);
    EXPECT_EQ(out.HeadImageFileType, 1);
}

TEST_F(UserInfoCacheTest, OlderPlainFilesAndDamagedFields)
{
    const QString path = UserInfoCacheFile("bob");
    struct Case
    {
        const char *name;
        QByteArray text;
        // The texts expected after loading into a structure whose DisplayName was "keep". In the
        // second row "zz" is not a valid cipher text, so "keep" survives while the Remark beside
        // it is still read.
        QString displayName, remark;
        // The second row stores 999 and expects 255, so a number that is too large is limited to
        // the top of a byte.
        int fileType;
    } cases[] = {
        {"older plain form",
         "<UserInformation><DisplayName>Bob</DisplayName><Remark>r</Remark>"
         "<HeadImageFileType>2</HeadImageFileType></UserInformation>",
         "Bob", "r", 2},
        {"a field that does not decipher is skipped",
         "<UserInformation><EncryStrHex/><DisplayName>zz</DisplayName><Remark>" +
             zam::EncryptStrHex("r2", zam::StringToMD5Hex("bob")).toLatin1() +
             "</Remark><HeadImageFileType>999</HeadImageFileType></UserInformation>",
         "keep", "r2", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zamtest::writeFile(path, c.text));
        TUserInfoCacheFields out;
        out.DisplayName = "keep";
        ASSERT_TRUE(LoadUserInfoCache("bob", out));
        EXPECT_EQ(out.DisplayName, c.displayName);
        EXPECT_EQ(out.Remark, c.remark);
        EXPECT_EQ(out.HeadImageFileType, c.fileType);
    }
    // With no file for the login the loader returns false and must not clear the caller's fields.
    TUserInfoCacheFields untouched;
    untouched.DisplayName = "keep";
    EXPECT_FALSE(LoadUserInfoCache("nobody", untouched));
    EXPECT_EQ(untouched.DisplayName, "keep");
    // A damaged file is started again by the writer.
    ASSERT_TRUE(zamtest::writeFile(path, "<UserInformation><Disp"));
    // The file now ends in the middle of a tag, so the save cannot build on it; the load that
    // follows shows the result is well formed again.
    ASSERT_TRUE(SaveUserInfoCache("bob", named("bob", "Bobby")));
    TUserInfoCacheFields out;
    ASSERT_TRUE(LoadUserInfoCache("bob", out));
    EXPECT_EQ(out.DisplayName, "Bobby");
}

TEST_F(UserInfoCacheTest, ExtendedInformation)
{
    TUserExInfoCacheFields in;
    in.TrueName = QString::fromUtf8("张三");
    in.Company = "ACME";
    in.Province = "GD";
    in.Tel = "tel";
    in.Mobile = "mob";
    in.Email = "e@x";
    in.ShortMobile = "6601";
    in.OfficeID = "A-3";
    in.Secret = 1;
    in.Version = 42;
    in.Sex = 0;
    ASSERT_TRUE(SaveUserExInfoCache("carol", in));
    SettingsXmlFile f;
    ASSERT_TRUE(f.load(UserExInfoCacheFile("carol")));
    EXPECT_EQ(f.root().tagName(), "UserExInformation");
    EXPECT_EQ(f.root().firstChildElement().tagName(), "TrueName");
    const QString key = zam::StringToMD5Hex("carol");
    EXPECT_EQ(f.element("Tel").text(), zam::EncryptStrHex("tel", key));
    // The number is enciphered as its decimal text "1", whereas Version and Sex below are plain.
    EXPECT_EQ(f.element("Secret").text(), zam::EncryptStrHex("1", key));
    EXPECT_EQ(f.element("Version").text(), "42");
    EXPECT_EQ(f.element("Sex").text(), "0");

    TUserExInfoCacheFields out;
    // Set before the load so that either the cached "tel" or an empty text would show up as an
    // overwrite.
    out.Tel = "from friend list";
    ASSERT_TRUE(LoadUserExInfoCache("carol", out));
    EXPECT_EQ(out.TrueName, in.TrueName);
    EXPECT_EQ(out.Company, "ACME");
    EXPECT_EQ(out.Province, "GD");
    EXPECT_EQ(out.ShortMobile, "6601");
    EXPECT_EQ(out.OfficeID, "A-3");
    EXPECT_EQ(out.Secret, 1);
    EXPECT_EQ(out.Version, 42u);
    EXPECT_EQ(out.Sex, 0);
    EXPECT_EQ(out.Tel, "from friend list"); // not read back
    // Mobile was saved as "mob", so an empty field shows that the loader passes over it as it does
    // over Tel.
    EXPECT_TRUE(out.Mobile.isEmpty());

    // A file of the older form without Sex, Province, ShortMobile and OfficeID leaves those fields alone.
    ASSERT_TRUE(zamtest::writeFile(UserExInfoCacheFile("dave"),
                                   "<UserExInformation><TrueName>" +
                                       zam::EncryptStrHex("D", zam::StringToMD5Hex("dave")).toLatin1() +
                                       "</TrueName><Secret>0</Secret><Version>3</Version></UserExInformation>"));
    TUserExInfoCacheFields older;
    older.Sex = 1;
    older.Province = "keep";
    ASSERT_TRUE(LoadUserExInfoCache("dave", older));
    EXPECT_EQ(older.TrueName, "D");
    EXPECT_EQ(older.Version, 3u);
    EXPECT_EQ(older.Sex, 1);
    EXPECT_EQ(older.Province, "keep");
    // The reader completes such a file with the four empty elements.
    SettingsXmlFile completed;
    // Nothing was saved for dave through the cache functions, so the elements found here were
    // added by the load above.
    ASSERT_TRUE(completed.load(UserExInfoCacheFile("dave")));
    for (const char *name : {"Sex", "Province", "ShortMobile", "OfficeID"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(completed.element(name).isNull());
        EXPECT_TRUE(completed.element(name).text().isEmpty());
    }
    // An empty cached text is no value: what the field holds stays.
    TUserExInfoCacheFields again;
    // Company is absent from dave's file and Province is now an empty element, so one load covers
    // both ways of having no value.
    again.Company = "known";
    again.Province = "known too";
    ASSERT_TRUE(LoadUserExInfoCache("dave", again));
    EXPECT_EQ(again.Company, "known");
    EXPECT_EQ(again.Province, "known too");
    EXPECT_EQ(again.TrueName, "D");
}

TEST_F(UserInfoCacheTest, PersonalSpaceSeenTimes)
{
    // No time has been stored yet, and 2.0 is the answer for that case.
    EXPECT_EQ(LoadSNSSeenTime("ann"), 2.0);
    // The fraction is 37/64, which a double holds exactly, so comparing for equality is sound.
    // Written with only six significant digits it would come back as 46001.6 and fail.
    ASSERT_TRUE(SaveSNSSeenTime("ann", 46001.578125));
    ASSERT_TRUE(SaveSNSSeenTime(QString::fromUtf8("王五"), 45000.5));
    EXPECT_EQ(LoadSNSSeenTime("ann"), 46001.578125);
    EXPECT_EQ(LoadSNSSeenTime(QString::fromUtf8("王五")), 45000.5);
    // The file exists by now, but a login without an entry still gets the default.
    EXPECT_EQ(LoadSNSSeenTime("bob"), 2.0);
    const QByteArray ini = zamtest::readFile(infoFolder() + "SNSUpdateTime.ini");
    EXPECT_TRUE(ini.contains("[SNSUpdateTime]")) << ini.constData();
    // The key is the login itself, not its hash as in the names of the basic information files.
    EXPECT_TRUE(ini.contains("ann=46001.578125")) << ini.constData();
}
