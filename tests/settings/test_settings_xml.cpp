/*
 * Checks the settings XML reader and writer against real bytes on disk. The usual path is to load
 * a file or a text, perhaps change one element or attribute, save, and then compare the bytes or
 * load them again with a fresh object, so that nothing held in memory can hide a fault in the
 * file. The rest covers input that must be refused and the text forms of booleans and numbers.
 * Files go into a temporary folder made by the test that uses them.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "client/settings/SettingsXml.h"
#include "common/TestUtil.h"

using zam::settings::SettingsXmlFile;

// The seeds are written in the form the writer produces, so a file read and saved unchanged stays byte for byte.
TEST(SettingsXml, ShippedSeedsSurviveReadAndWriteUnchanged)
{
    // The folder starts empty, so what is read back under a seed's name can only come from save().
    QTemporaryDir dir;
    for (const char *name : {"ClientConfig.XML", "ServerConfig.XML", "PersonalConfig.XML", "Soviks.XML"}) {
        SCOPED_TRACE(name);
        const QByteArray seed = zamtest::readFile(zamtest::sourceDir() + "/assets/XML/" + name);
        // An empty seed would make the comparison at the end compare nothing with nothing.
        ASSERT_FALSE(seed.isEmpty());
        SettingsXmlFile f;
        // The text comes from the source tree, but the path given here is the one save() writes
        // to, so the shipped asset stays untouched.
        ASSERT_TRUE(f.loadFromText(seed, dir.filePath(name)));
        ASSERT_TRUE(f.save());
        EXPECT_EQ(zamtest::readFile(dir.filePath(name)), seed);
    }
}

// Files made by other tools keep their form: declared encoding, line ends, indentation, attribute order, comments
// and elements this program does not know.
TEST(SettingsXml, ForeignFileKeepsItsFormWhenOneValueChanges)
{
    const QByteArray gbkName = QByteArray("\xd5\xc5\xc8\xfd"); // 张三 in GBK
    // Line feeds, two-space indentation and attributes out of alphabetical order are chosen
    // because a writer with a fixed style would change them.
    const QByteArray original = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
                                "<Settings Version=\"2\">\n"
                                "  <!-- written by the installer -->\n"
                                "  <Zeta Value=\"1\" Alpha=\"2\" Mid=\"3\"/>\n"
                                "  <Name>" +
                                gbkName +
                                "</Name>\n"
                                "  <Unknown><Deep Value=\"x\"/></Unknown>\n"
                                "</Settings>\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("s.xml");
    ASSERT_TRUE(zamtest::writeFile(path, original));
    SettingsXmlFile f;
    ASSERT_TRUE(f.load(path));
    EXPECT_EQ(f.element("Name").text(), QString::fromUtf8("张三"));
    // Alpha stands between two other attributes, so removing and appending it would show as a
    // changed order. New does not exist yet and must land at the end, with all three special
    // characters escaped.
    f.setAttribute(f.element("Zeta"), "Alpha", "20");
    f.setAttribute(f.element("Zeta"), "New", "&<\"");
    // A character outside the declared code page must not turn into "?".
    SettingsXmlFile::setText(f.element("Name"), QString::fromUtf8("张三😀"));
    ASSERT_TRUE(f.save());

    // Besides the edits, only the layout of Unknown differs: its child moves to a line of its own,
    // indented by the file's own two spaces. The emoji is U+1F600, which is 128512 in decimal,
    // hence the character reference.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
                                "<Settings Version=\"2\">\n"
                                "  <!-- written by the installer -->\n"
                                "  <Zeta Value=\"1\" Alpha=\"20\" Mid=\"3\" New=\"&amp;&lt;&quot;\"/>\n"
                                "  <Name>" +
                                gbkName +
                                "&#128512;</Name>\n"
                                "  <Unknown>\n"
                                "    <Deep Value=\"x\"/>\n"
                                "  </Unknown>\n"
                                "</Settings>\n";
    EXPECT_EQ(zamtest::readFile(path), expected);

    // A second object shows that the reference and the escapes turn back into the original
    // characters.
    SettingsXmlFile again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.element("Name").text(), QString::fromUtf8("张三😀"));
    EXPECT_EQ(again.element("Zeta").attribute("New"), "&<\"");
    EXPECT_EQ(again.root().tagName(), "Settings");
}

TEST(SettingsXml, BrokenOrMissingFilesAreReportedNotParsed)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        // The rows break XML in different ways: a text cut off inside an attribute value, no root
        // element at all, and two roots where only one may stand.
        QByteArray bytes;
    } cases[] = {
        {"truncated", "<?xml version=\"1.0\"?>\r\n<ClientConfig>\r\n\t<AutoLogin Value=\"Tr"},
        {"empty", ""},
        {"two roots", "<a/><b/>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(zamtest::writeFile(path, c.bytes));
        SettingsXmlFile f;
        EXPECT_FALSE(f.load(path));
        EXPECT_FALSE(f.errorString().isEmpty());
    }
    SettingsXmlFile f;
    EXPECT_FALSE(f.load(dir.filePath("absent.xml")));
}

TEST(SettingsXml, BooleanAndNumberTexts)
{
    using zam::settings::parseBool;
    using zam::settings::parseInt;
    // The ok flag tells a real false from an unreadable text: "0" gives value false with ok true,
    // "yes" gives false for both.
    struct Case
    {
        const char *text;
        bool ok;
        bool value;
    } cases[] = {{"True", true, true}, {"false", true, false}, {"TRUE", true, true}, {"-1", true, true},
                 {"0", true, false},   {"", false, false},     {"yes", false, false}};
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(parseBool(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(zam::settings::boolText(true), "True");
    EXPECT_EQ(zam::settings::boolText(false), "False");
    // Starting from true means "12x" has to clear the flag; the call after it has to set it again,
    // with the spaces around 8000 ignored.
    bool ok = true;
    parseInt("12x", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parseInt(" 8000 ", &ok), 8000);
    EXPECT_TRUE(ok);
}

// Unicode files: a UTF-8 byte-order mark stays; UTF-16 files become UTF-8 files that say so.
TEST(SettingsXml, UnicodeFilesStayReadable)
{
    QTemporaryDir dir;
    // The placeholder takes the encoding name, so the declaration agrees with the bytes each row
    // is encoded to.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<R>\r\n\t<A Value=\"\u4E2D\"/>\r\n</R>\r\n");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // The expected beginning stops at the element name because the attributes are checked
        // after the second load.
        QByteArray start;
    } cases[] = {
        {"utf-8 with mark", "\xEF\xBB\xBF" + text.arg("utf-8").toUtf8(),
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<R>\r\n\t<A"},
        {"utf-16",
         QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text.arg("UTF-16")),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R>\r\n\t<A"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(zamtest::writeFile(path, c.bytes));
        SettingsXmlFile f;
        ASSERT_TRUE(f.load(path));
        // The edit makes save() write changed content, so the encoding rules are tested on a
        // modified file.
        f.setAttribute(f.element("A"), "B", "1");
        ASSERT_TRUE(f.save());
        const QByteArray written = zamtest::readFile(path);
        EXPECT_TRUE(written.startsWith(c.start)) << written.constData();
        SettingsXmlFile again;
        ASSERT_TRUE(again.load(path)) << again.errorString().toStdString();
        EXPECT_EQ(again.element("A").attribute("Value"), QString(QChar(0x4E2D)));
        EXPECT_EQ(again.element("A").attribute("B"), "1");
    }
}
