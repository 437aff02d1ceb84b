// The chat window's commands that need no window: the saved conversation (name, escaping, encoding, a complete file),
// the per-contact colour and background files, the colour menu's entries, the pickers' placement and the shake rules.
#include "app/chat/ChatCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// Decodes with the program's own encoding constant, so the round trips below follow it if it
// changes; the tests with literal bytes and the charset tag pin it down.
QString decode(const QByteArray &bytes)
{
    QStringDecoder d(ConversationEncoding);
    return d.decode(bytes);
}

// A missing file and an empty one both give an empty array, so compare the result with content
// that is not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The date is written year first with two-digit month and day, and the extension follows the html
// flag. Both kinds of slash become an underscore, and an empty caption still gives a usable name
// that starts with the underscore before the date.
TEST(ConversationFile, ProposedNameIsCaptionDateAndExtension)
{
    struct Case
    {
        QString caption;
        bool html;
        QString expected;
    } cases[] = {
        {"与 张三 对话中", true, "与 张三 对话中_2024-03-05.Html"},
        {"与 张三 对话中", false, "与 张三 对话中_2024-03-05.txt"},
        // A caption never names a folder.
        {"a/b\\c", false, "a_b_c_2024-03-05.txt"},
        {"", true, "_2024-03-05.Html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConversationFileName(c.caption, QDate(2024, 3, 5), c.html), c.expected) << c.caption.toStdString();
}

// The two inputs are treated differently: the body is already markup and must come through byte
// for byte, while the caption is plain text and has to be escaped. Escaping the body as well would
// turn "&lt;" into "&amp;lt;", and the saved page would show entities instead of the typed text.
TEST(ConversationFile, HtmlKeepsTheViewsMarkupAsItIsAndEscapesTheTitleOnce)
{
    struct Case
    {
        QString caption;
        QString body;
        QString title; // as it must stand in the file
    } cases[] = {
        // The view serialised "<b>" typed by a user as entities: they stay entities, never "&amp;lt;".
        {"与 张三 对话中", "<div>&lt;b&gt;粗&lt;/b&gt; &amp;amp; 😀</div>", "与 张三 对话中"},
        {"A&B <x>", "<span style=\"color:#FF0000\">你好</span>", "A&amp;B &lt;x&gt;"},
        {"\"q\"", "", "&quot;q&quot;"},
    };
    for (const Case &c : cases) {
        // The page is decoded from its bytes first, so the charset it declares is checked against
        // text that was really stored that way.
        const QString page = decode(ConversationHtmlFile(c.caption, c.body, QUrl::fromLocalFile("/opt/z/assets/")));
        EXPECT_TRUE(page.contains("<body>" + c.body + "</body>")) << page.toStdString();
        EXPECT_TRUE(page.contains("<title>" + c.title + "</title>")) << page.toStdString();
        EXPECT_FALSE(page.contains("&amp;lt;")) << "escaped twice: " << page.toStdString();
        EXPECT_TRUE(page.contains("<meta charset=\"gb18030\">"));
        EXPECT_TRUE(page.contains("<base href=\"file:///opt/z/assets/\">"));
        EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
        EXPECT_TRUE(page.trimmed().endsWith("</html>"));
    }
}

// A lone CR, a lone LF and a CR LF pair each become one CR LF. A pair must not be doubled, and
// "a\rb\n\n" ends with two line ends, so blank lines survive.
TEST(ConversationFile, TextIsGbkCompatibleWithCrLfAndLosesNoCharacter)
{
    struct Case
    {
        QString text;
        QByteArray expected;
    } cases[] = {
        {"abc", "abc"},
        // GBK bytes for GBK characters: "你好" is C4 E3 BA C3.
        {"你好", "\xC4\xE3\xBA\xC3"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb\n\n", "a\r\nb\r\n\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConversationTextFile(c.text), c.expected) << c.text.toStdString();
    // Characters GBK lacks come back as they were.
    const QString rare = QStringLiteral("表情 😀 𠀀 € ä");
    // Checked by round trip rather than by bytes: a character replaced by a question mark would
    // not compare equal.
    EXPECT_EQ(decode(ConversationTextFile(rare)), rare);
}

// The old file holds 5000 bytes and the new one 5, so any rest of the old content would show. The
// second half uses a folder that does not exist: the write has to report an error naming the file.
TEST(ConversationFile, WrittenWholeOverAnOldFileAndRefusedWhereItCannotBe)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chat.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    // The result is an optional error text, so false means that the write succeeded.
    EXPECT_FALSE(WriteWholeFile(path, "short"));
    EXPECT_EQ(readAll(path), "short");
    // No partial file stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"chat.txt"});
    const auto error = WriteWholeFile(dir.filePath("no/such/folder/chat.txt"), "x");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains("chat.txt"));
}

// The file name picks the kind of setting and the key picks the contact or team, with U or T in
// front, so a user and a team with the same id do not overwrite each other. Reads give an empty
// optional where nothing is stored; writes give an empty one on success.
TEST(ChatSettings, ColourAndBackgroundAreKeptPerContactAndTeam)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_FALSE(ReadChatSetting(folder, WindowColorsFile, ChatSettingKey(false, "zhangsan"), WindowColorAttribute));
    // The first read seeds the file from the program's copy.
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + WindowColorsFile));
    EXPECT_FALSE(
        WriteChatSetting(folder, WindowColorsFile, ChatSettingKey(false, "zhangsan"), WindowColorAttribute, "255"));
    EXPECT_FALSE(
        WriteChatSetting(folder, WindowColorsFile, ChatSettingKey(true, "1001"), WindowColorAttribute, "16711680"));
    // The second write for the same contact must replace the value in its element, not add an
    // element; the count of one further down checks that.
    EXPECT_FALSE(
        WriteChatSetting(folder, WindowColorsFile, ChatSettingKey(false, "zhangsan"), WindowColorAttribute, "65280"));
    EXPECT_EQ(ReadChatSetting(folder, WindowColorsFile, "Uzhangsan", WindowColorAttribute), "65280");
    EXPECT_EQ(ReadChatSetting(folder, WindowColorsFile, "T1001", WindowColorAttribute), "16711680");
    // A contact never written has no value even though the file now holds others.
    EXPECT_FALSE(ReadChatSetting(folder, WindowColorsFile, "Ulisi", WindowColorAttribute));
    const QString file = QString::fromUtf8(readAll(folder + "/" + WindowColorsFile));
    EXPECT_EQ(file.count("<Uzhangsan"), 1) << file.toStdString();
    EXPECT_TRUE(file.contains("<WindowColors>")) << "the shipped document element stays";

    // A background path with markup characters is stored and read back as it was.
    const QString picture = "/home/u/我的 <图片> & \"背景\".jpg";
    // The angle brackets, ampersand and quotes in the path would break the file if they were not
    // escaped when stored.
    EXPECT_FALSE(WriteChatSetting(folder, BackgroundImagesFile, "Uzhangsan", BackgroundImageAttribute, picture));
    EXPECT_EQ(ReadChatSetting(folder, BackgroundImagesFile, "Uzhangsan", BackgroundImageAttribute), picture);
    // No user folder (not logged in): nothing is read and nothing written.
    EXPECT_FALSE(ReadChatSetting({}, BackgroundImagesFile, "Uzhangsan", BackgroundImageAttribute));
    // True here means that an error came back: with an empty folder there is no place to write to.
    EXPECT_TRUE(WriteChatSetting({}, BackgroundImagesFile, "Uzhangsan", BackgroundImageAttribute, picture));
}

// The key serves as an element name, so characters not allowed there are written as _xHHHH_ with
// their hexadecimal code: "+" is 002B and "@" is 0040. Letters such as Chinese ones stay as they
// are. The leading U or T also lets an id that starts with a digit, such as 42, become a valid
// name.
TEST(ChatSettings, EveryLoginHasAnElementTheFileReadsBack)
{
    struct Case
    {
        bool team;
        QString id;
        QString key;
    } cases[] = {
        {false, "zhangsan", "Uzhangsan"},
        {false, "org-li.si_2", "Uorg-li.si_2"},
        {true, "42", "T42"},
        {false, "a+b@c", "Ua_x002B_b_x0040_c"},
        {false, "张三", "U张三"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        EXPECT_EQ(ChatSettingKey(c.team, c.id), c.key);
        EXPECT_FALSE(WriteChatSetting(dir.path(), WindowColorsFile, c.key, WindowColorAttribute, "7"));
        EXPECT_EQ(ReadChatSetting(dir.path(), WindowColorsFile, c.key, WindowColorAttribute), "7")
            << c.id.toStdString();
    }
}

// The file breaks off inside an attribute, so it cannot be parsed. Reading must give no value, and
// writing must replace the content instead of failing, or the contact could never store a setting
// again.
TEST(ChatSettings, ABrokenFileIsStartedAgainWhenWritten)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(WindowColorsFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<WindowColors><Ua WindowColor=");
    }
    EXPECT_FALSE(ReadChatSetting(dir.path(), WindowColorsFile, "Ua", WindowColorAttribute));
    EXPECT_FALSE(WriteChatSetting(dir.path(), WindowColorsFile, "Ua", WindowColorAttribute, "1"));
    EXPECT_EQ(ReadChatSetting(dir.path(), WindowColorsFile, "Ua", WindowColorAttribute), "1");
}

// White entries are left out, but Index keeps the position in the list passed in: positions 0 and
// 2 are white, so the three entries carry 1, 3 and 4. Numbering them anew would make a chosen
// entry point at the wrong colour.
TEST(ColourMenu, CustomColoursInOrderWithoutWhiteAndTheCurrentOneTicked)
{
    const auto entries = ColourMenuEntries({0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x00FF00, 0xFF0000}, 0x00FF00);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].Index, 1);
    EXPECT_EQ(entries[0].Color, 0x0000FFu);
    EXPECT_FALSE(entries[0].Current);
    EXPECT_EQ(entries[1].Index, 3);
    EXPECT_TRUE(entries[1].Current);
    EXPECT_EQ(entries[2].Index, 4);
    // With white alone nothing is left, and the menu gets no entries.
    EXPECT_TRUE(ColourMenuEntries({0xFFFFFF, 0xFFFFFF}, 0).isEmpty());
}

// The picker is centred by adding half the button's width and taking off half its own: 500 + 12 -
// 127 = 385. Above the button, y is 600 - 198 - 20 = 382. At x = 10 the sum is -105 and becomes 1;
// at x = 1010 it is 895, which would end at 1149, so 1024 - 254 - 1 = 769 is used. For y = 150 the
// place above would be -68, so the picker goes to 150 itself.
TEST(PickerPlacement, CentredUnderTheButtonAndKeptOnTheScreen)
{
    const QSize button(24, 20), picker(254, 198);
    struct Case
    {
        QPoint p;
        QPoint expected;
    } cases[] = {
        // Room above: above the button, centred on it.
        {{500, 600}, {500 + 12 - 127, 600 - 198 - 20}},
        // Near the left edge: x = 1.
        {{10, 600}, {1, 382}},
        // Near the right edge: ends 1 pixel inside the screen.
        {{1010, 600}, {1024 - 254 - 1, 382}},
        // No room above: below the button.
        {{500, 150}, {385, 150}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickerPosition(c.p, button, picker, 1024), c.expected) << c.p.x() << "," << c.p.y();
}

// Times are in milliseconds, and a last time of 0 stands for no shake yet. The limit is inclusive:
// 149999 after the last one is refused, 150000 is allowed. States 0 and 5 both count as offline,
// state 3 does not, and an empty state means that there is no such contact.
TEST(Shake, OneEvery150SecondsAndNoneToOfflineOrHiddenContacts)
{
    struct Case
    {
        qint64 now, last;
        std::optional<int> state;
        TShakeRefusal expected;
    } cases[] = {
        // The first shake goes, however soon after the program started.
        {1000, 0, 1, TShakeRefusal::None},
        {1000 + 149999, 1000, 1, TShakeRefusal::TooOften},
        {1000 + 150000, 1000, 1, TShakeRefusal::None},
        {5000, 0, 0, TShakeRefusal::Offline},
        {5000, 0, 5, TShakeRefusal::Offline},
        {5000, 0, 3, TShakeRefusal::None},
        {5000, 0, std::nullopt, TShakeRefusal::NoContact},
        // Too often is told before anything else.
        {2000, 1000, 0, TShakeRefusal::TooOften},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckShake(c.now, c.last, c.state), c.expected) << c.now << " " << c.last;
}

// The peer's name is plain text set into markup, so its angle brackets must appear as entities,
// while the span around the sentence stays a tag. The second argument picks the wording for a sent
// or a received shake.
TEST(Shake, NoticeNamesThePeerEscapedOnceAndTheTrembleEndsWhereItStarted)
{
    const QString sent = ShakeNoticeHtml("张<b>三</b>", true, "/a/Images/Info.gif", false);
    EXPECT_TRUE(sent.contains("<span>您给 张&lt;b&gt;三&lt;/b&gt; 发送了一个闪屏震动。</span>")) << sent.toStdString();
    const QString received = ShakeNoticeHtml("李四", false, "/a/Images/Info.gif", false);
    EXPECT_TRUE(received.contains("<span>李四 给您 发送了一个闪屏震动。</span>")) << received.toStdString();
    EXPECT_TRUE(received.contains("Info.gif")) << received.toStdString();
    // The offsets swing from side to side and shrink by one each time. The closing 0 matters:
    // without it the last offset would be -1, and the window would stay a pixel off.
    EXPECT_EQ(ShakeOffsets(), (QList<int>{12, -11, 10, -9, 8, -7, 6, -5, 4, -3, 2, -1, 0}));
}
