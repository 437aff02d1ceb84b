// Settings files that a user's own data could break, and who may read them.
#include "SettingsFixture.h"

#include "base/Exception.h"
#include "client/settings/SettingsXml.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

using namespace zam::settings;

namespace {

QByteArray gbk(const QString &text)
{
    QStringEncoder e("GBK");
    return e.encode(text);
}

QFile::Permissions ownerOnly(bool folder)
{
    return folder ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner;
}

QFile::Permissions modeOf(const QString &path)
{
    // Qt reports the owner's rights twice (as user and as owner); the mode bits are the owner, group, other ones.
    const QFile::Permissions all = QFile::permissions(path);
    return all & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                  QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace

// A file declared gb2312 holds whatever code page 936 holds, and what the program writes into it stays readable.
TEST(SettingsXmlHardening, Gb2312FilesAreReadAsGbkAndSurviveNamesOutsideGb2312)
{
    QTemporaryDir dir;
    const QString name = QString::fromUtf8("張三");
    const QString path = dir.filePath("Users.XML");
    for (const char *declared : {"gb2312", "GB2312", "GBK"}) {
        SCOPED_TRACE(declared);
        ASSERT_TRUE(zamtest::writeFile(path, "<?xml version=\"1.0\" encoding=\"" + QByteArray(declared) +
                                                 "\"?>\r\n<Root>\r\n\t<LoginName Value=\"" + gbk(name) +
                                                 "\"/>\r\n</Root>\r\n"));
        SettingsXmlFile f;
        ASSERT_TRUE(f.load(path)) << f.errorString().toStdString();
        EXPECT_EQ(f.element("LoginName").attribute("Value"), name);
    }
    // Written once by the program, read again: the round trip that used to make the file unreadable.
    ASSERT_TRUE(zamtest::writeFile(path, "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Root>\r\n\t<LoginName "
                                         "Value=\"\"/>\r\n</Root>\r\n"));
    SettingsXmlFile f;
    ASSERT_TRUE(f.load(path));
    const QString value = name + QString::fromUtf8(" <&\"> 李四\t\x01\x1f end");
    f.setAttribute(f.element("LoginName"), "Value", value);
    SettingsXmlFile::setText(f.ensureElement("Note"), QString::fromUtf8("a\x02]]>b") + QChar(0xD800));
    ASSERT_TRUE(f.save());
    EXPECT_TRUE(zamtest::readFile(path).contains(gbk(name))) << "written in the file's own code page";
    SettingsXmlFile again;
    ASSERT_TRUE(again.load(path)) << again.errorString().toStdString();
    EXPECT_EQ(again.element("LoginName").attribute("Value"), name + QString::fromUtf8(" <&\"> 李四\t end"));
    EXPECT_EQ(again.element("Note").text(), "a]]>b");
}

class SettingsHardening : public SettingsFixture
{
};

// A settings file that cannot be read any more is put aside and made again; the client still starts.
TEST_F(SettingsHardening, UnreadableFilesAreSetAsideAndReseeded)
{
    auto s = makeSettings();
    QStringList resets;
    s->OnSettingsFileReset = [&](const QString &path, const QString &aside) {
        resets << QFileInfo(path).fileName();
        EXPECT_TRUE(QFile::exists(aside)) << aside.toStdString();
    };
    s->SetMainListenPort(9100);
    ASSERT_TRUE(QFile::exists(clientFile()));
    const QByteArray broken = "<?xml version=\"1.0\" encoding=\"gb2312\"?><ClientConfig><LoginName Value=\"\xff\xff";
    ASSERT_TRUE(zamtest::writeFile(clientFile(), broken));
    ASSERT_NO_THROW(s->LoadClientConfig());
    EXPECT_EQ(s->MainListenPort(), 8000); // the seed's value
    EXPECT_EQ(resets, QStringList{"ClientConfig.XML"});
    const QStringList aside = QDir(data + "/XML").entryList({"ClientConfig.XML.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(zamtest::readFile(data + "/XML/" + aside[0]), broken) << "kept for the user to look at";
    // The next write makes a good copy again.
    s->SetMainListenPort(9200);
    auto fresh = makeSettings();
    fresh->LoadClientConfig();
    EXPECT_EQ(fresh->MainListenPort(), 9200);

    // The personal file of the user and the strangers' file likewise.
    ASSERT_TRUE(zamtest::writeFile(zam::settings::TZamtrelClientSettings::PersonalConfigFile(), "<Personal"));
    ASSERT_TRUE(zamtest::writeFile(zam::settings::TZamtrelClientSettings::StrangersFile(), "\x01"));
    EXPECT_NO_THROW(s->LoadPersonalConfig());
    EXPECT_TRUE(s->LoadStrangerNames().isEmpty());
    s->SaveStrangerNames({"bob"});
    EXPECT_EQ(s->LoadStrangerNames(), QStringList{"bob"});
    EXPECT_EQ(resets, (QStringList{"ClientConfig.XML", "PersonalConfig.XML", "Strangers.XML"}));
}

// The proxy password and the login names are the user's business alone.
TEST_F(SettingsHardening, SettingsFilesAndFoldersAreTheUsersAlone)
{
    auto s = makeSettings();
    zam::settings::ProxySettings proxy;
    proxy.Type = 1;
    proxy.Address = "127.0.0.1";
    proxy.Port = 1080;
    proxy.Password = "secret";
    s->SetProxy(proxy);
    s->SetAutoLeave(!s->AutoLeave());
    s->SaveStrangerNames({"bob"});
    for (const QString &file : {clientFile(), serverFile(), zam::settings::TZamtrelClientSettings::PersonalConfigFile(),
                                zam::settings::TZamtrelClientSettings::StrangersFile()}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(modeOf(file), ownerOnly(false));
    }
    for (const QString &folder :
         {data + "/XML", TZamtrelClientFolders::GetUserPath(), TZamtrelClientFolders::GetHeadImagesPath()}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(QDir::cleanPath(folder)), ownerOnly(true));
    }
}
