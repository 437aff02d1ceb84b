// The chat input with face pictures: faces go in and come back with their numbers and places, text with face tags
// survives the trip, and the length limit counts GBK bytes without ever splitting a character.
#include "controls/richedit/ZamtrelRichEdit.h"
#include "controls_common/ControlsTestUtil.h"

#include "base/Exception.h"
#include "base/Gbk.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

using namespace zam;

namespace {

QString face(int n)
{
    return controlstest::assetsDir() + QStringLiteral("/Faces/%1.gif").arg(n);
}

// Group 1 captures the number between "[F" and "]". tagOf writes the same form, and the two must
// change together or the round trip breaks.
const QRegularExpression kTag(QStringLiteral("\\[F(\\d+)\\]"));
QString tagOf(int n)
{
    return QStringLiteral("[F%1]").arg(n);
}

// insertFromMimeData is protected in QTextEdit. Making it public here lets a test paste prepared
// data without touching the system clipboard.
struct TestEdit : TZamtrelRichEdit
{
    using TZamtrelRichEdit::insertFromMimeData;
};

class RichEditTest : public ::testing::Test
{
protected:
    TestEdit edit;
    // Inserts through a cursor in one piece, without key events. The edit's own cursor moves on
    // behind the text, so successive calls append.
    void type(const QString &text) { edit.textCursor().insertText(text); }
};

} // namespace

TEST_F(RichEditTest, FacesComeBackWithTheirNumbersInTextOrder)
{
    type("ab");
    edit.InsertFace(face(0), 0);
    type("cd");
    edit.InsertFace(face(5), 5);
    edit.moveCursor(QTextCursor::End);
    type("e");
    edit.InsertFace(face(0), 0);
    const auto faces = edit.GetFaces();
    ASSERT_EQ(faces.size(), 3u);
    // A face takes one character position. "ab" fills 0 and 1, the face 2, "cd" 3 and 4, the next
    // face 5, "e" 6 and the last face 7.
    EXPECT_EQ(faces[0], (TFaceInRichEdit{0, 2}));
    EXPECT_EQ(faces[1], (TFaceInRichEdit{5, 5}));
    EXPECT_EQ(faces[2], (TFaceInRichEdit{0, 7}));
}

TEST_F(RichEditTest, EmptyEditHasNoFacesAndNeighbouringEqualFacesStayApart)
{
    EXPECT_TRUE(edit.GetFaces().empty());
    // Qt may keep neighbouring characters of equal format in one fragment. Counting fragments
    // would then find one face here, so the result has to go by character.
    edit.InsertFace(face(3), 3);
    edit.InsertFace(face(3), 3);
    edit.InsertFace(face(3), 3);
    const auto faces = edit.GetFaces();
    ASSERT_EQ(faces.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(faces[i], (TFaceInRichEdit{3, i}));
}

TEST_F(RichEditTest, FaceReplacesTheSelection)
{
    type(QString::fromUtf8("你好世界"));
    QTextCursor c = edit.textCursor();
    c.setPosition(1);
    // Anchor 1 and position 3 select the two middle characters. The cursor is a copy, so without
    // setTextCursor the edit would have no selection and the face would replace nothing.
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    edit.InsertFace(face(1), 1);
    EXPECT_EQ(edit.TextWithFaceTags(tagOf), QString::fromUtf8("你[F1]界"));
    EXPECT_EQ(edit.GetFaces(), (std::vector<TFaceInRichEdit>{{1, 1}}));
}

TEST_F(RichEditTest, TextWithTagsRoundTrips)
{
    // Covers adjacent equal tags, a tag with no text around it, a line break at the very end, and
    // markup that must stay literal text and not be read as HTML.
    const QString cases[] = {
        QString::fromUtf8("你好[F0]世界[F5][F5]!"),
        QString::fromUtf8("[F7]"),
        QString::fromUtf8("两行\n第二行[F2]\n"),
        QString::fromUtf8("no faces <b>&amp;</b>"),
    };
    for (const QString &text : cases) {
        edit.clear();
        // An empty path from the callback means there is no picture for that number.
        edit.InsertTextWithFaceTags(text, kTag, [](int n) { return n < 8 ? face(n) : QString(); });
        EXPECT_EQ(edit.TextWithFaceTags(tagOf), text) << text.toStdString();
        EXPECT_EQ(int(edit.GetFaces().size()), int(text.count(kTag)));
    }
    // A face number without a picture stays as typed.
    edit.clear();
    edit.InsertTextWithFaceTags("a[F99]b", kTag, [](int n) { return n < 8 ? face(n) : QString(); });
    EXPECT_EQ(edit.toPlainText(), "a[F99]b");
    EXPECT_TRUE(edit.GetFaces().empty());
}

TEST_F(RichEditTest, UnreadablePictureRaisesAndLeavesTheText)
{
    type("keep");
    const QString bad = QDir::temp().filePath("zam-not-a-picture.gif");
    // The file starts with a GIF signature but holds no picture, so neither the extension nor the
    // first bytes are enough to accept it. The second path tests a missing file.
    zamtest::writeFile(bad, "GIF89a but not really");
    EXPECT_THROW(edit.InsertFace(bad, 2), Exception);
    EXPECT_THROW(edit.InsertFace("/nonexistent/face.gif", 2), Exception);
    EXPECT_EQ(edit.toPlainText(), "keep");
    EXPECT_TRUE(edit.GetFaces().empty());
}

TEST_F(RichEditTest, PictureNotInsertedAsFaceCountsWithIndexMinusOne)
{
    edit.InsertFace(face(4), 4);
    QTextImageFormat foreign;
    foreign.setName(face(2));
    // Inserted around InsertFace, so it carries no face number. It still appears in GetFaces, with
    // -1, but the tagged text leaves it out.
    edit.textCursor().insertImage(foreign);
    const auto faces = edit.GetFaces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[1].FaceIndex, -1);
    EXPECT_EQ(edit.TextWithFaceTags(tagOf), "[F4]");
}

TEST_F(RichEditTest, AnimatedFaceMoves)
{
    edit.InsertFace(face(1), 1);
    // The face is the first fragment of the first block, and the name in its format is the key of
    // the image resource in the document.
    const QTextImageFormat format = edit.document()->begin().begin().fragment().charFormat().toImageFormat();
    const QUrl url(format.name());
    const QImage first = edit.document()->resource(QTextDocument::ImageResource, url).value<QImage>();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(24, 24));
    // The animation replaces the resource under the same name, so the document text does not
    // change. The wait lasts up to three seconds for a frame that differs from the first.
    EXPECT_TRUE(zamtest::waitFor(
        [&] { return edit.document()->resource(QTextDocument::ImageResource, url).value<QImage>() != first; }, 3000));
}

TEST_F(RichEditTest, LengthLimitCountsGbkBytesAndCutsBetweenCharacters)
{
    struct Case
    {
        int limit;
        const char *typed;
        const char *kept;
    };
    // ASCII takes one byte and a Chinese character two. With limit 3 the first character uses 2,
    // the second would make 4, and the third byte stays unused. Limit 0 means no limit.
    const Case cases[] = {
        {5, "ab中文", "ab中"},                  // 2 + 2 fits, the next double-byte character would make 6
        {6, "ab中文", "ab中文"},                // exactly at the limit
        {3, "中文", "中"},       {1, "中", ""}, // never half a character
        {4, "a中b文", "a中b"},   {0, "没有限制 no limit", "没有限制 no limit"},
    };
    for (const Case &c : cases) {
        edit.clear();
        edit.SetMaxLength(c.limit);
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.toPlainText(), QString::fromUtf8(c.kept)) << c.limit << " " << c.typed;
        // Skipped for 0, where the text is rightly longer than the number.
        if (c.limit > 0) {
            EXPECT_LE(edit.TextLength(), c.limit);
        }
    }
}

TEST_F(RichEditTest, TypedKeysStopAtTheLimitAndFacesCountAsTheirTag)
{
    edit.SetMaxLength(5);
    // Real key events arrive one character at a time, so the limit is tested on every key and not
    // on one long insertion.
    QTest::keyClicks(&edit, QString::fromUtf8("abcdefg"));
    EXPECT_EQ(edit.toPlainText(), "abcde");
    EXPECT_EQ(edit.TextLength(), 5);

    edit.clear();
    // A face counts 38 bytes, so the limit is 41: room for one face and three ASCII characters.
    edit.SetMaxLength(TZamtrelRichEdit::DefaultFaceLength + 3);
    type("ab");
    edit.InsertFace(face(0), 0);
    EXPECT_EQ(edit.GetFaces().size(), 1u);
    type(QString::fromUtf8("中x"));
    // 2 + 38 = 40 used; "中" would make 42 of 41; nothing more fits.
    EXPECT_EQ(edit.TextWithFaceTags(tagOf), "ab[F0]");
    type("z");
    // The single byte of "z" fills the limit exactly: 2 + 38 + 1 = 41.
    EXPECT_EQ(edit.TextWithFaceTags(tagOf), "ab[F0]z");
    edit.InsertFace(face(1), 1); // a face that does not fit is not kept either
    EXPECT_EQ(edit.GetFaces().size(), 1u);
    EXPECT_EQ(edit.TextLength(), 41);
}

TEST_F(RichEditTest, PastedPicturesAreRefusedAndHtmlComesInAsText)
{
    QMimeData picture;
    // This data holds a picture and no text, so nothing is left to insert and the refusal is
    // reported by the flag.
    picture.setImageData(QImage(8, 8, QImage::Format_RGB32));
    edit.insertFromMimeData(&picture);
    EXPECT_TRUE(edit.PictureRefused());
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    QMimeData html;
    html.setHtml("<b>bold</b><img src=\"http://127.0.0.1:1/x.png\">");
    // The plain text part is what goes in, so neither the bold format nor the linked image reaches
    // the document. The flag describes the latest paste and is false again.
    html.setText("bold");
    edit.insertFromMimeData(&html);
    EXPECT_FALSE(edit.PictureRefused());
    EXPECT_EQ(edit.toPlainText(), "bold");
    EXPECT_TRUE(edit.GetFaces().empty());
}

TEST_F(RichEditTest, CopyRightIsAFixedNotice)
{
    EXPECT_FALSE(edit.CopyRight().isEmpty());
    // An unknown property name would give an empty string. Together with the check before it,
    // equality proves that the property exists and returns the notice.
    EXPECT_EQ(edit.property("CopyRight").toString(), edit.CopyRight());
}
