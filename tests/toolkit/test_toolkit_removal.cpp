// What an uninstall needs of the library: wiping and removing without following links, desktop entries, registry
// keys with their subkeys, unit removal, and XML files in the Chinese code page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Gbk.h"
#include "common/TestUtil.h"
#include "toolkit/DesktopEntries.h"
#include "toolkit/ProgramStop.h"
#include "toolkit/Services.h"
#include "toolkit/ToolPaths.h"
#include "toolkit/ToolRegistry.h"
#include "toolkit/ToolXml.h"

using namespace zam::tools;
using namespace zamtest;

// Checks the removal side of the toolkit: what has to disappear, and above all what beside it has
// to stay. Each deletion is paired with a neighbour that must survive, such as a link's target, a
// key with a similar name or the same key under another root. Files live in temporary folders,
// services in a list in memory, and the registry is led into a temporary folder through an
// environment variable that is put back at the end of its test.
TEST(Removal, WipeAndFolderRemovalNeverFollowLinks)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    writeFile(d + "/outside/target", "keep me");
    writeFile(d + "/inst/plain", "secret");
    writeFile(d + "/inst/sub/deep/file", "x");
    QFile::link(d + "/outside/target", d + "/inst/link");
    QFile::link(d + "/outside", d + "/inst/sub/folderlink");
    // Wiping a link must remove the link alone; overwriting through it would destroy the target's
    // content.
    WipeAndDeleteFile(d + "/inst/link");
    WipeAndDeleteFile(d + "/inst/plain");
    EXPECT_FALSE(QFileInfo(d + "/inst/link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(d + "/inst/plain"));
    EXPECT_EQ(readFile(d + "/outside/target"), "keep me");

    // The contents go but the folder itself stays. The link two levels down leads to the outside
    // folder, whose file must survive.
    RemoveFolderContents(d + "/inst");
    EXPECT_TRUE(QFileInfo(d + "/inst").isDir());
    // The Hidden and System filters make dot files and broken links count as leftovers too.
    EXPECT_TRUE(QDir(d + "/inst").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(readFile(d + "/outside/target"), "keep me");
}

TEST(Removal, DesktopEntryProgramAndPathsInside)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // The quotes hold a path with a blank together; what follows the program is dropped.
    writeFile(d + "/a.desktop", "[Desktop Entry]\nName=a\nExec=\"/opt/My App/run\" --x %U\n");
    // The first Exec belongs to another group and must be passed over, although it comes earlier.
    writeFile(d + "/b.desktop", "[Desktop Action new]\nExec=/elsewhere\n[Desktop Entry]\nExec=/opt/b/run %f\n");
    // A bare program name gives no path, so the result is empty.
    writeFile(d + "/c.desktop", "[Desktop Entry]\nExec=run-from-path\n");
    writeFile(d + "/d.desktop", "not an entry\nExec=/opt/d\n");
    EXPECT_EQ(DesktopEntryProgram(d + "/a.desktop"), QStringLiteral("/opt/My App/run"));
    EXPECT_EQ(DesktopEntryProgram(d + "/b.desktop"), QStringLiteral("/opt/b/run"));
    EXPECT_TRUE(DesktopEntryProgram(d + "/c.desktop").isEmpty());
    EXPECT_TRUE(DesktopEntryProgram(d + "/d.desktop").isEmpty());
    EXPECT_TRUE(DesktopEntryProgram(d + "/missing.desktop").isEmpty());

    writeFile(d + "/inst/prog", "p");
    // This link leads back to the parent folder, so inst/up/a.desktop is really the a.desktop
    // outside inst.
    QFile::link(d, d + "/inst/up");
    EXPECT_TRUE(IsPathInside(d + "/inst/", d + "/inst/prog"));
    // The path need not exist, and the folder may be given with or without its closing slash.
    EXPECT_TRUE(IsPathInside(d + "/inst", d + "/inst/not-yet"));
    EXPECT_FALSE(IsPathInside(d + "/inst/", d + "/inst"));
    EXPECT_FALSE(IsPathInside(d + "/inst/", d + "/inst/../a.desktop"));
    EXPECT_FALSE(IsPathInside(d + "/inst/", d + "/inst/up/a.desktop"));
    // "institute" begins with the text "inst" but is another folder, so comparing bare prefixes
    // would be wrong.
    EXPECT_FALSE(IsPathInside(d + "/inst/", d + "/institute/x"));
}

TEST(Removal, RegistryKeysGoWithTheirSubkeysAndAnEmptyKeyIsRefused)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("ZAM_CONFIG_DIR");
    // This must come before the first registry call, so that the keys are written to the temporary
    // folder.
    qputenv("ZAM_CONFIG_DIR", dir.path().toUtf8());
    using zam::registry::Root;
    WriteRegistryValue(Root::CurrentUser, "Software\\Zam", "A", "1");
    WriteRegistryValue(Root::CurrentUser, "Software\\Zam\\Sub", "B", "2");
    WriteRegistryValue(Root::CurrentUser, "Software\\ZamOther", "C", "3");
    WriteRegistryValue(Root::LocalMachine, "Software\\Zam", "D", "4");
    // An empty key, or a lone backslash, names no key below the root and is refused.
    EXPECT_FALSE(DeleteRegistryKey(Root::CurrentUser, QString()));
    EXPECT_FALSE(DeleteRegistryKey(Root::CurrentUser, "\\"));
    EXPECT_FALSE(DeleteRegistryValue(Root::CurrentUser, QString(), "A"));
    // Case does not matter. Software\ZamOther shares the beginning of the name but is no subkey,
    // so it must stay.
    EXPECT_TRUE(DeleteRegistryKey(Root::CurrentUser, "software\\zam"));
    EXPECT_FALSE(zam::registry::keyExists(Root::CurrentUser, "Software\\Zam"));
    EXPECT_FALSE(zam::registry::keyExists(Root::CurrentUser, "Software\\Zam\\Sub"));
    EXPECT_EQ(ReadRegistryValue(Root::CurrentUser, "Software\\ZamOther", "C"), "3");
    EXPECT_EQ(ReadRegistryValue(Root::LocalMachine, "Software\\Zam", "D"), "4");
    // Deleting a key that is not there counts as success.
    EXPECT_TRUE(DeleteRegistryKey(Root::CurrentUser, "Software\\Missing"));
    EXPECT_TRUE(DeleteRegistryValue(Root::LocalMachine, "Software\\Zam", "D"));
    EXPECT_TRUE(ReadRegistryValue(Root::LocalMachine, "Software\\Zam", "D").isEmpty());
    // A null value means the variable was not set before, so it is removed again. The checks above
    // are EXPECTs, which carry on after a failure, so this point is still reached.
    if (old.isNull())
        qunsetenv("ZAM_CONFIG_DIR");
    else
        qputenv("ZAM_CONFIG_DIR", old);
}

TEST(Removal, ServicesAreRemovedByName)
{
    MemoryServiceControl services;
    services.services.append({"a.service", "/opt/a", true});
    EXPECT_FALSE(services.removeService("b.service"));
    EXPECT_TRUE(services.removeService("a.service"));
    EXPECT_TRUE(services.services.isEmpty());
    // The failed request is in the log as well, in order.
    EXPECT_EQ(services.log, (QStringList{"remove b.service", "remove a.service"}));
}

TEST(Removal, XmlFilesInTheChineseCodePageAreWrittenAsDeclared)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/x/Products.xml";
    ASSERT_TRUE(CreateXmlFile(file, "gb2312", QStringLiteral("<Products><Name>企业版</Name></Products>")));
    const QByteArray bytes = readFile(file);
    // The raw bytes are checked, because reading back would also succeed if writer and reader
    // shared a wrong encoding.
    EXPECT_TRUE(bytes.contains(zam::gbkEncode(QStringLiteral("企业版"))));
    EXPECT_EQ(XmlNodeValue(file, true, false, 0, "Name", {}), QStringLiteral("企业版"));
}
