/*
 * Feeds INI text from memory and from temporary folders through the reader and writer, then does
 * the same with the registry store that keeps its values in an INI file under the configuration
 * root. Where layout matters, the output is compared byte for byte, so order, line ends and
 * encoding count as much as values. Saved or serialized text is then read by a second object, so
 * that a value held by the writer cannot hide a bad write. The registry test redirects the shared
 * configuration root to its own folder and puts the old one back at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Gbk.h"
#include "base/IniFile.h"
#include "base/Paths.h"
#include "base/RegistryStore.h"
#include "base/SystemInfo.h"
#include "common/TestUtil.h"

using namespace zam;

namespace {
QString utf8(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// The data repeats section [Main] as [main] with another LogUrl, so the test pins down that names
// match without regard to case and that the first value wins.
TEST(IniFile, ReadsGbkAsTheProfileRoutinesDo)
{
    QByteArray data = "; comment\r\n[Main]\r\nLogUrl = http://h/log.asp \r\nTitle=\"  quoted  \"\r\n"
                      "[TfrmLogin]\r\nbtLogin.Caption=";
    data += gbkEncode(utf8("登录")) + "\r\n\r\n[main]\r\nLogUrl=second\r\nnoequals\r\n";
    IniFile ini;
    ini.loadFromData(data);
    // Blanks around an unquoted value are dropped: the file has one before and one after the
    // address.
    EXPECT_EQ(ini.readString("MAIN", "logurl"), QString("http://h/log.asp"));
    // One pair of enclosing quotes is removed, but the blanks inside them are kept.
    EXPECT_EQ(ini.readString("Main", "Title"), QString("  quoted  "));
    EXPECT_EQ(ini.readString("TfrmLogin", "btLogin.Caption"), utf8("登录"));
    EXPECT_EQ(ini.readString("Main", "Missing", "def"), QString("def"));
    EXPECT_EQ(ini.readString("Nope", "LogUrl", "def"), QString("def"));
    EXPECT_EQ(ini.sections(), QStringList({"Main", "TfrmLogin"}));
    // The second [main] adds nothing here: its LogUrl is already listed, and a line without an
    // equals sign is not a key.
    EXPECT_EQ(ini.keys("main"), QStringList({"LogUrl", "Title"}));
    // Unchanged content is written back byte for byte.
    EXPECT_EQ(ini.toData(), data);
}

TEST(IniFile, WritesKeepOrderAndUnknownContent)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Online.ini";
    const QByteArray before = "# tool notes\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n";
    ASSERT_TRUE(zamtest::writeFile(path, before));
    IniFile ini(path);
    ini.writeString("a", "X", "10");       // existing key keeps its spelling and place
    ini.writeString("A", "z", utf8("新值")); // new key after the section's last key
    ini.writeInteger("C", "n", -5);        // new section at the end
    ini.writeBool("B", "flag", true);
    ASSERT_TRUE(ini.save());
    const QByteArray after = zamtest::readFile(path);
    // The new key z stands before the blank line that closes [A], not after it, and the new
    // section [C] gets a blank line of its own in front. A true flag is stored as 1.
    EXPECT_EQ(after, "# tool notes\r\n[A]\r\nx=10\r\nz=" + gbkEncode(utf8("新值")) +
                         "\r\n\r\n[B]\r\ny=2\r\nflag=1\r\n\r\n[C]\r\nn=-5\r\n");
    IniFile again(path);
    EXPECT_EQ(again.readString("A", "z"), utf8("新值"));
    EXPECT_EQ(again.readInteger("C", "N"), -5);
    EXPECT_TRUE(again.readBool("B", "flag"));
    EXPECT_EQ(again.readInteger("B", "y"), 2);
    EXPECT_EQ(again.readInteger("A", "missing", 7), 7);

    again.deleteKey("A", "x");
    again.eraseSection("b");
    EXPECT_FALSE(again.hasKey("A", "x"));
    EXPECT_FALSE(again.hasSection("B"));
    EXPECT_TRUE(again.hasKey("A", "z"));
    // Values cannot smuggle in lines or sections.
    again.writeString("A", "evil", "v\r\n[Injected]\r\nk=v");
    // As plain text, "k=x" would read back as key k with the value "x=v", and a key starting with
    // a bracket would read back as a section header, so neither may appear in the output.
    again.writeString("A", "k=x", "v");
    again.writeString("A", "[Injected2]", "v");
    again.writeString("Bad]\n[Injected3", "k", "v");
    IniFile reread;
    reread.loadFromData(again.toData());
    // C remains from the first round of writes, B was erased above, and none of the injected names
    // has become a section.
    EXPECT_EQ(reread.sections(), QStringList({"A", "C"}));
    // The value of evil held a line "k=v"; if its line breaks had been written as they are, a key
    // k would show up.
    EXPECT_EQ(reread.keys("A"), QStringList({"z", "evil"}));
}

TEST(IniFile, Utf8WithMarkAndLineEndings)
{
    // The three leading bytes mark the text as UTF-8. They decide how it is decoded, and the added
    // key must follow the same encoding and the bare line feeds already in use.
    const QByteArray data = "\xEF\xBB\xBF[S]\nk=" + utf8("中文").toUtf8() + "\n";
    IniFile ini;
    ini.loadFromData(data);
    EXPECT_EQ(ini.readString("S", "k"), utf8("中文"));
    ini.writeString("S", "j", utf8("值"));
    EXPECT_EQ(ini.toData(), "\xEF\xBB\xBF[S]\nk=" + utf8("中文").toUtf8() + "\nj=" + utf8("值").toUtf8() + "\n");

    // A file without a final line end keeps it that way.
    IniFile tail;
    tail.loadFromData("[S]\r\nk=v");
    EXPECT_EQ(tail.toData(), QByteArray("[S]\r\nk=v"));
}

TEST(IniFile, SaveReplacesAtomicallyAndMissingFileIsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/new.ini";
    IniFile ini(path);
    // Opening a path that does not exist is no error; it gives an object without sections, which
    // save() can then turn into a file.
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString("Main", "LogUrl", "http://x/");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(ReadLogUrl(path), QString("http://x/"));
    EXPECT_EQ(ReadLogUrl(dir.path() + "/none.ini"), QString());
    // Only the file itself is left in the folder (no temporary file behind).
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"new.ini"}));
    IniFile bad;
    // The target folder does not exist, so save() has to report the failure through its result.
    bad.setFileName(dir.path() + "/no/such/folder/x.ini");
    bad.writeString("a", "b", "c");
    EXPECT_FALSE(bad.save());
}

TEST(RegistryStore, ValuesPersistPerRootInOrder)
{
    QTemporaryDir dir;
    const QString oldRoot = paths::configRoot();
    paths::setConfigRoot(dir.path() + "/cfg");
    const QString key = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
    EXPECT_TRUE(LoadTypedURLs().isEmpty());
    ASSERT_TRUE(registry::writeString(registry::Root::CurrentUser, key, "url2", "http://b/"));
    // The extra backslashes at both ends still name the same key. url1 is written after url2 and
    // must be listed after it, which shows that values come in writing order and not sorted by
    // name.
    ASSERT_TRUE(registry::writeString(registry::Root::CurrentUser, "\\" + key + "\\", "url1", "http://a/"));
    EXPECT_EQ(LoadTypedURLs(), QStringList({"http://b/", "http://a/"}));

    EXPECT_EQ(ReadLocalMachineRegString("SOFTWARE\\Halvern", "Path"), QString());
    EXPECT_TRUE(registry::keyExists(registry::Root::LocalMachine, "software\\halvern")) << "opened keys are created";
    ASSERT_TRUE(registry::writeString(registry::Root::LocalMachine, "SOFTWARE\\Halvern", "Path", utf8("/opt/软件")));
    EXPECT_EQ(ReadLocalMachineRegString("software\\HALVERN", "path"), utf8("/opt/软件"));
    // The two roots are separate: a value under LocalMachine is not visible at the same path under
    // CurrentUser.
    EXPECT_FALSE(registry::readString(registry::Root::CurrentUser, "SOFTWARE\\Halvern", "Path").has_value());
    EXPECT_TRUE(registry::deleteValue(registry::Root::LocalMachine, "SOFTWARE\\Halvern", "Path"));
    EXPECT_EQ(ReadLocalMachineRegString("SOFTWARE\\Halvern", "Path"), QString());
    EXPECT_TRUE(QFile::exists(dir.path() + "/cfg/Registry.ini"));
    paths::setConfigRoot(oldRoot);
}
