/*
 * Checks how message text becomes HTML with inline face pictures, for the chat view and for the
 * history viewer, and how a face's picture file is found on disk. Faces() supplies the lookups
 * without touching the disk, and the conversion turns tagged text into HTML from them. ScanTags
 * and VisibleText then take that HTML apart, so the tests compare picture sources and readable
 * text rather than exact markup. Only the last test creates real files.
 */
#include "HtmlScan.h"

#include "app/chat/ChatFaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app;
using zam::test::ScanTags;
using zam::test::VisibleText;

namespace {

// The three ids differ in who can resolve them: Known only the face list, Received only the
// received faces, Missing neither. All are 32 hex digits, so each forms a valid tag.
const QString Known = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString Received = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString Missing = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

QString Tag(const QString &md5)
{
    return QStringLiteral("[IMG:%1]").arg(md5);
}

TFaceSource Faces()
{
    TFaceSource faces;
    faces.FaceListFile = [](const QString &md5) {
        return md5 == Known ? QStringLiteral("/faces/custom.gif") : QString();
    };
    faces.ReceivedFaceFile = [](const QString &md5) {
        return md5 == Received ? QStringLiteral("/recv/") + md5 + QStringLiteral(".png") : QString();
    };
    // "/wx" is a prefix of "/wxx" and is listed first, so a matcher that simply took the first
    // entry that fits would get "/wxx" wrong.
    faces.DefaultFaces = {{QStringLiteral("/wx"), QStringLiteral("/faces/smile.gif")},
                          {QStringLiteral("/wxx"), QStringLiteral("/faces/laugh.gif")},
                          {QStringLiteral("<3"), QStringLiteral("/faces/heart.gif")},
                          {QStringLiteral("amp"), QStringLiteral("/faces/amp.gif")}};
    return faces;
}

// Keeps one entry per img in document order, even when its src is empty, so the list also checks
// the number of pictures.
QStringList Sources(const QString &html)
{
    QStringList out;
    for (const auto &tag : ScanTags(html))
        if (tag.Name == QLatin1String("img"))
            out << tag.Attributes.value("src");
    return out;
}

// Counts up before returning, so the first id is "face1". Callers pass it through std::ref,
// because a copy would keep a counter of its own and could repeat ids across calls.
struct Ids
{
    int next = 0;
    QString operator()() { return QStringLiteral("face%1").arg(++next); }
};

} // namespace

TEST(ChatFaces, TagsAreExactlyThirtyTwoHexDigitsInBrackets)
{
    struct Case
    {
        QString text;
        // Empty where no tag is expected; Qt compares a null QString equal to an empty one, so
        // either result passes.
        QString md5;
    } cases[] = {
        {Tag(Known), Known},
        {Tag(Known.toUpper()), Known.toUpper()},
        {"[IMG:" + Known + "x]", ""},                      // 38th character is not "]"
        {"[IMG:" + Known.left(31) + "]", ""},              // too short
        {"[IMG:../../../../../../../etc/passwd0000]", ""}, // 32 characters, but not an MD5
        {"[img:" + Known + "]", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FaceTagAt(c.text, 0), c.md5) << c.text.toStdString();
}

TEST(ChatFaces, ChatViewPicturesPlaceholdersAndRequests)
{
    Ids ids;
    // Missing appears twice to tell placeholders, one per occurrence, from requests, one per
    // picture.
    const QString text = QStringLiteral("a%1b%2c%3d%4e%5")
                             .arg(Tag(Known), Tag(Received), Tag(Missing), Tag(Missing), QStringLiteral("[IMG:short]"));
    QStringList waitingAsked;
    const auto out = MessageTextToChatHtml(
        text, false, true, Faces(),
        [&](const QString &md5) {
            waitingAsked << md5;
            return false;
        },
        std::ref(ids));
    EXPECT_EQ(Sources(out.Html), (QStringList{"file:///faces/custom.gif", "file:///recv/" + Received + ".png",
                                              "Images/progress.gif", "Images/progress.gif"}));
    // Two placeholders with their own ids, one request.
    ASSERT_EQ(out.Placeholders.size(), 2);
    EXPECT_NE(out.Placeholders[0].ElementId, out.Placeholders[1].ElementId);
    EXPECT_EQ(out.Requests, QStringList{Missing});
    // The malformed tag stays as plain text, while the four pictures add nothing to it.
    EXPECT_EQ(VisibleText(out.Html), QStringLiteral("abcde[IMG:short]"));

    // A picture somebody already waits for is not asked for again.
    const auto again = MessageTextToChatHtml(
        Tag(Missing), false, true, Faces(), [](const QString &) { return true; }, std::ref(ids));
    EXPECT_TRUE(again.Requests.isEmpty());
    // The message still needs its own placeholder, though the request is already under way.
    EXPECT_EQ(again.Placeholders.size(), 1);
}

TEST(ChatFaces, QuotedTextAsksForNothing)
{
    Ids ids;
    const auto out = MessageTextToChatHtml(Tag(Missing) + Tag(Known), false, false, Faces(), {}, std::ref(ids));
    EXPECT_TRUE(out.Requests.isEmpty());
    EXPECT_TRUE(out.Placeholders.isEmpty());
    // Only received faces are looked at; the face list is not.
    EXPECT_EQ(Sources(out.Html), (QStringList{"", ""}));
}

TEST(ChatFaces, DefaultFacesMatchTextNeverMarkup)
{
    Ids ids;
    // "amp" must not match inside "&amp;", and "<3" is matched in the text before escaping.
    const auto out = MessageTextToChatHtml(QStringLiteral("a&b <3 /wxx/wx"), false, true, Faces(), {}, std::ref(ids));
    // "/wxx/wx" must give laugh, then smile: matching "/wx" first would give smile, a stray "x",
    // and smile again.
    EXPECT_EQ(Sources(out.Html),
              (QStringList{"file:///faces/heart.gif", "file:///faces/laugh.gif", "file:///faces/smile.gif"}));
    // The two spaces are those on either side of the heart.
    EXPECT_EQ(VisibleText(out.Html), QStringLiteral("a&b  "));
    for (const auto &tag : ScanTags(out.Html))
        EXPECT_FALSE(tag.Broken);
}

TEST(ChatFaces, HistoryViewerBothWays)
{
    const QString text = Tag(Known) + QStringLiteral(" /wx ") + Tag(Missing) + QStringLiteral("<b>");
    const QString shown = MessageTextToHistoryHtml(text, true, Faces());
    // A face that no lookup resolves keeps its bare id as the picture source here, instead of the
    // chat view's progress picture.
    EXPECT_EQ(Sources(shown), (QStringList{"file:///faces/custom.gif", "file:///faces/smile.gif", Missing}));
    EXPECT_EQ(VisibleText(shown), QStringLiteral("  <b>"));
    const QString hidden = MessageTextToHistoryHtml(text, false, Faces());
    EXPECT_TRUE(Sources(hidden).isEmpty());
    // With pictures off, tags turn into a fixed word and "/wx" stays as typed.
    EXPECT_EQ(VisibleText(hidden), QStringLiteral("【图片】 /wx 【图片】<b>"));
}

TEST(ChatFaces, FindFaceFilePrefersPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files stay empty, so only their names can decide the result.
    for (const QString &name : {Known + ".txt", Known + ".png", Received + ".GIF", Missing + ".exe"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FindFaceFile(dir.path(), Known), dir.filePath(Known + ".png"));
    EXPECT_EQ(FindFaceFile(dir.path(), Received), dir.filePath(Received + ".GIF"));
    EXPECT_EQ(FindFaceFile(dir.path(), Missing), QString());
    // The id must not act as a wildcard, which would match any file in the folder.
    EXPECT_EQ(FindFaceFile(dir.path(), QStringLiteral("*")), QString());
    // "../" plus 29 digits is 32 characters, so a check of the length alone would let it through.
    EXPECT_EQ(FindFaceFile(dir.path(), QStringLiteral("../") + Known.left(29)), QString());
}
