// Picture files becoming faces (the add dialog's import) and pictures entering the chat input.

#include "FaceTestKit.h"
#include "common/FakeUserNotices.h"

#include "app/chat/faces/FaceImport.h"
#include "app/chat/faces/FacePictures.h"
#include "app/chat/faces/InputPictures.h"
#include "controls/richedit/ZamtrelRichEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app::faces;
using zam::test::WritePicture;

namespace {

// A two-frame animated GIF of 1 x 1 pixels, written byte by byte (Qt reads GIF but does not write it).
QByteArray twoFrameGif()
{
    const QByteArray frame = QByteArray::fromHex("21f904040a000000"
                                                 "2c00000000010001000002024401"
                                                 "00");
    // The same frame goes in twice behind one shared beginning, and the final ";" is the GIF
    // trailer that ends the stream.
    return QByteArray::fromHex("47494638396101000100800000000000ffffff"
                               "21ff0b4e45545343415045322e300301000000") +
           frame + frame + QByteArray(";");
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    // Closing happens when f goes out of scope, so the bytes are flushed before the caller uses
    // the path. The parent folder must exist already.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A JPEG padded after its end marker to exactly `size` bytes: decoders stop at the marker, the size check does not.
QString jpegOfSize(const QString &path, qint64 size)
{
    WritePicture(path, 40, 40, Qt::darkGreen, "jpeg");
    QFile f(path);
    // Append keeps the encoded picture; WriteOnly alone would empty the file. The picture must be
    // smaller than size, since only the difference is filled with zeros.
    f.open(QIODevice::Append);
    f.write(QByteArray(size - f.size(), '\0'));
    return path;
}

// Gives each test its own temporary folder, deleted with its contents afterwards. Only src is made
// in advance; MyFaces is left for the import to create when it stores a picture.
class FaceImportTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString src(const QString &name) const { return dir.filePath(QStringLiteral("src/") + name); }
    QString myFaces() const { return dir.filePath(QStringLiteral("MyFaces/")); }
    void SetUp() override { QDir().mkpath(dir.filePath(QStringLiteral("src"))); }
};

} // namespace

TEST_F(FaceImportTest, ImportChecksAsATable)
{
    struct Case
    {
        const char *what;
        std::function<QString()> file; // made fresh for each case
        QString shortCut;
        // The order is conflicts, existing, oversize, unreadable; {} expects nothing to be left
        // out.
        TImportCounts counts;
        QString storedExtension; // empty: not stored
        bool preview;
    };
    // The limit itself is allowed and one byte more is not; both files hold the same picture, so
    // only their length decides. The shortcut "/:D" conflicts with the default face's "/:d",
    // because case is ignored, while one made of blanks counts as none.
    const Case cases[] = {
        {"a JPEG of exactly 500KB",
         [&] { return jpegOfSize(src("limit.jpg"), MaxFaceFileSize); },
         {},
         {},
         ".JPG",
         true},
        {"one byte more",
         [&] { return jpegOfSize(src("over.jpg"), MaxFaceFileSize + 1); },
         {},
         {0, 0, 1, 0},
         {},
         false},
        {"a bitmap is stored as a JPEG",
         [&] { return WritePicture(src("b.bmp"), 200, 100, Qt::red, "bmp"); },
         {},
         {},
         ".JPG",
         true},
        {"a GIF keeps its bytes and has no preview",
         [&] { return writeBytes(src("g.gif"), twoFrameGif()); },
         {},
         {},
         ".GIF",
         false},
        {"text named as a picture",
         [&] { return writeBytes(src("fake.jpg"), "not a picture"); },
         {},
         {0, 0, 0, 1},
         {},
         false},
        {"a shortcut that a default face has",
         [&] { return WritePicture(src("s.png"), 30, 30, Qt::blue, "png"); },
         QStringLiteral("/:D"),
         {1, 0, 0, 0},
         {},
         false},
        {"an empty shortcut never conflicts",
         [&] { return WritePicture(src("e.png"), 30, 30, Qt::cyan, "png"); },
         QStringLiteral("  "),
         {},
         ".PNG",
         true},
    };
    for (const Case &c : cases) {
        // All rows share one temporary folder, so whatever an earlier row stored has to go before
        // the folder is listed.
        QDir(myFaces()).removeRecursively();
        TFaceBook book;
        book.Faces = {TFaceEntry{{}, QStringLiteral("/:d"), QStringLiteral("/d/0.gif"), {}, {}}};
        book.DefaultFaceCount = 1;
        const QString file = c.file();
        QList<TNewFace> entries{CreateFaceForFile(myFaces(), file, c.shortCut, QStringLiteral("名字"), {})};
        // Even an oversize or unreadable file gets an entry at this point; the import is what
        // turns it down.
        ASSERT_TRUE(entries.first()) << c.what;
        const TImportCounts counts = ImportNewFaces(book, entries, myFaces());
        EXPECT_EQ(counts.Conflicts, c.counts.Conflicts) << c.what;
        EXPECT_EQ(counts.Existing, c.counts.Existing) << c.what;
        EXPECT_EQ(counts.Oversize, c.counts.Oversize) << c.what;
        EXPECT_EQ(counts.Unreadable, c.counts.Unreadable) << c.what;
        // A refused picture leaves no trace: its entry is emptied, the book keeps just the default
        // face, and the folder holds neither a picture nor companions.
        if (c.storedExtension.isEmpty()) {
            EXPECT_FALSE(entries.first()) << c.what;
            EXPECT_EQ(book.Faces.size(), 1) << c.what;
            EXPECT_TRUE(QDir(myFaces()).entryList(QDir::Files).isEmpty()) << c.what;
            continue;
        }
        ASSERT_TRUE(entries.first()) << c.what;
        ASSERT_EQ(book.Faces.size(), 2) << c.what;
        const TFaceEntry &face = book.Faces.last();
        // Named by the MD5 of the stored bytes, with its small companion of 19 x 19 beside it.
        EXPECT_EQ(face.FileName, QDir(myFaces()).filePath(face.MD5Code + c.storedExtension)) << c.what;
        EXPECT_EQ(FileMD5Hex(face.FileName), face.MD5Code) << c.what;
        // The entry was made with an empty category, which files the face as ungrouped and adds
        // that category to the book's empty list.
        EXPECT_EQ(face.Category, UngroupedCategoryName) << c.what;
        EXPECT_EQ(book.FaceCategories, QStringList{UngroupedCategoryName}) << c.what;
        EXPECT_EQ(QImageReader(SmallCompanionName(face.FileName)).size(), QSize(19, 19)) << c.what;
        EXPECT_EQ(QFileInfo::exists(PreviewCompanionName(face.FileName)), c.preview) << c.what;
        if (c.storedExtension == u".GIF") {
            EXPECT_EQ(ShownPreviewPicture(face.FileName), face.FileName);
        }
    }
}

TEST_F(FaceImportTest, TheSamePictureTwiceIsCountedAsExisting)
{
    const QString file = WritePicture(src("same.png"), 30, 30, Qt::yellow, "png");
    TFaceBook book;
    QList<TNewFace> first{CreateFaceForFile(myFaces(), file, {}, {}, QStringLiteral("工作"))};
    // CreateFaceForFile is not given the book, so it can recognise the repeat only by what this
    // import stored in MyFaces.
    ImportNewFaces(book, first, myFaces());
    // The add dialog with one file refuses it at once...
    EXPECT_FALSE(CreateFaceForFile(myFaces(), file, {}, {}, {}));
    // ...and an import of several counts it.
    QList<TNewFace> again{
        CreateFaceForFile(myFaces(), file, {}, {}, {}),
        CreateFaceForFile(myFaces(), WritePicture(src("other.png"), 30, 30, Qt::red, "png"), {}, {}, {})};
    // The repeated file arrives as an empty entry, and the import counts it as existing instead of
    // passing over it in silence.
    const TImportCounts counts = ImportNewFaces(book, again, myFaces());
    EXPECT_EQ(counts.Existing, 1);
    EXPECT_EQ(book.Faces.size(), 2);
    // Counts of zero add no line to the summary, and each line ends in "\r".
    EXPECT_EQ(ImportSummary(counts), QStringLiteral("1 个表情已存在\r"));
}

TEST_F(FaceImportTest, TwoNamesSharingTheirFirstEightCharactersConflict)
{
    // The book starts empty, so the conflict is between two entries of the same import.
    TFaceBook book;
    const QStringList files = {WritePicture(src("holiday01.png"), 30, 30, Qt::red, "png"),
                               WritePicture(src("holiday02.png"), 30, 30, Qt::green, "png")};
    QList<TNewFace> entries;
    // Both names, "holiday01" and "holiday02", cut to 8 characters give "holiday0".
    for (const QString &f : files)
        entries << CreateFaceForFile(myFaces(), f, FaceNameOfFile(f).left(MaxShortCutLength), FaceNameOfFile(f), {});
    const TImportCounts counts = ImportNewFaces(book, entries, myFaces());
    EXPECT_EQ(counts.Conflicts, 1);
    ASSERT_EQ(book.Faces.size(), 1);
    EXPECT_EQ(book.Faces.first().ShortCut, QStringLiteral("holiday0"));
    EXPECT_EQ(ImportSummary({1, 2, 3, 0}),
              QStringLiteral("1 个表情快捷方式冲突\r2 个表情已存在\r3 个图片文件尺寸超出限定大小\r"));
}

TEST_F(FaceImportTest, CompanionNamesReplaceTheExtensionText)
{
    // Only the path text is worked on; no such files exist. The old extension is dropped, so
    // abc.JPG and abc.GIF would share their companions.
    EXPECT_EQ(SmallCompanionName("/u/MyFaces/abc.JPG"), QStringLiteral("/u/MyFaces/abc_SmallBMP.BMP"));
    EXPECT_EQ(PreviewCompanionName("/u/MyFaces/abc.GIF"), QStringLiteral("/u/MyFaces/abc_PreviewBMP.BMP"));
}

// ---- pictures entering the chat input ------------------------------------------------------------------------------

TEST_F(FaceImportTest, InputPicturesAsATable)
{
    const QString received = dir.filePath(QStringLiteral("ReceivedFaces/"));
    const QString builtIn = WritePicture(src("Face01.png"), 24, 24, Qt::magenta, "png");
    const QString png = WritePicture(src("p.png"), 50, 50, Qt::blue, "png");
    const QString bmp = WritePicture(src("p.bmp"), 50, 50, Qt::red, "bmp");
    const QString gif = writeBytes(src("p.gif"), twoFrameGif());
    const QString jpg = WritePicture(src("p.jpg"), 50, 50, Qt::green, "jpeg");
    const QString garbage = writeBytes(src("x.png"), "<html>not a picture</html>");
    const QString huge = jpegOfSize(src("huge.jpg"), MaxFaceFileSize + 1);
    // The same path in capitals and with backslashes must still count as the built-in face. Where
    // file names are case-sensitive it names no file, so the match has to be made on the path
    // text, before anything is read.
    QString backslashed = builtIn.toUpper();
    backslashed.replace(u'/', u'\\');
    struct Case
    {
        const char *what;
        QString file;
        TInputPicture::Kind kind;
        QString extension;
        bool sameBytes;
    };
    const Case cases[] = {
        {"a built-in face's own file", backslashed, TInputPicture::BuiltIn, {}, false},
        {"a PNG keeps its bytes", png, TInputPicture::Copy, ".PNG", true},
        {"a GIF keeps its frames", gif, TInputPicture::Copy, ".GIF", true},
        {"a JPEG keeps its bytes", jpg, TInputPicture::Copy, ".JPG", true},
        {"a bitmap becomes a JPEG", bmp, TInputPicture::Copy, ".JPG", false},
        {"not a picture", garbage, TInputPicture::Refused, {}, false},
        {"too large to send", huge, TInputPicture::Refused, {}, false},
    };
    for (const Case &c : cases) {
        // The built-in face is second in the list behind a path that matches nothing, so the
        // expected index 1 shows that its position is reported.
        const TInputPicture p =
            PrepareInputPicture(c.file, {QStringLiteral("/none.gif"), builtIn}, received, MaxFaceFileSize);
        EXPECT_EQ(p.kind, c.kind) << c.what;
        zam::test::FakeUserNotices notices;
        EXPECT_EQ(AcceptInputPicture(p, notices), c.kind != TInputPicture::Refused) << c.what;
        if (c.kind == TInputPicture::BuiltIn) {
            EXPECT_EQ(p.BuiltInIndex, 1);
        }
        if (c.kind == TInputPicture::Refused) {
            EXPECT_EQ(notices.shown.size(), 1) << c.what;
            continue;
        }
        if (c.kind != TInputPicture::Copy)
            continue;
        // The name comes from the MD5 of the copy, not of the source, which matters for the
        // converted bitmap. 32 hexadecimal digits and the 4 characters of ".JPG" make the 36 that
        // the listing at the end expects.
        EXPECT_EQ(p.FileName, QDir(received).filePath(p.MD5Code + c.extension)) << c.what;
        EXPECT_EQ(FileMD5Hex(p.FileName), p.MD5Code) << c.what;
        EXPECT_EQ(FileMD5Hex(p.FileName) == FileMD5Hex(c.file), c.sameBytes) << c.what;
        EXPECT_EQ(ReadPicture(p.FileName).size(), ReadPicture(c.file).size()) << c.what;
    }
    EXPECT_EQ(PrepareInputPicture(garbage, {}, received, MaxFaceFileSize).Refusal, PictureUnreadableText);
    EXPECT_EQ(PrepareInputPicture(huge, {}, received, MaxFaceFileSize).Refusal, PictureTooLargeText);
    // Only the named copies stay: no passing files are left behind.
    for (const QString &name : QDir(received).entryList(QDir::Files))
        EXPECT_EQ(name.size(), 36) << name.toStdString();
}

TEST_F(FaceImportTest, TheSamePictureTwiceSharesOneCopy)
{
    const QString received = dir.filePath(QStringLiteral("ReceivedFaces/"));
    const QString jpg = WritePicture(src("twice.jpg"), 50, 50, Qt::green, "jpeg");
    const TInputPicture a = PrepareInputPicture(jpg, {}, received, MaxFaceFileSize);
    const TInputPicture b = PrepareInputPicture(jpg, {}, received, MaxFaceFileSize);
    EXPECT_EQ(a.FileName, b.FileName);
    // One file in the folder shows that the second call added neither another copy nor a leftover
    // file.
    EXPECT_EQ(QDir(received).entryList(QDir::Files).size(), 1);
}

TEST_F(FaceImportTest, PicturesGoIntoTheInputAsFacesOrNotAtAll)
{
    const QString received = dir.filePath(QStringLiteral("ReceivedFaces/"));
    const QString builtIn = WritePicture(src("smile.png"), 24, 24, Qt::yellow, "png");
    zam::TZamtrelRichEdit input;
    zam::test::FakeUserNotices notices;
    QList<TInputPicture> registered;
    // Plays the caller's list of custom faces: it keeps the copy and returns its position, 0 for
    // the first.
    auto registerCopy = [&](const TInputPicture &copy) {
        registered << copy;
        return int(registered.size()) - 1;
    };
    EXPECT_TRUE(InsertPictureFile(input, builtIn, {builtIn}, received, notices, registerCopy));
    EXPECT_TRUE(InsertPictureFile(input, WritePicture(src("a.bmp"), 40, 30, Qt::red, "bmp"), {builtIn}, received,
                                  notices, registerCopy));
    // The text begins with a GIF signature but cannot be decoded, so the signature alone is not
    // enough.
    EXPECT_FALSE(InsertPictureFile(input, writeBytes(src("b.gif"), "GIF89a broken"), {builtIn}, received, notices,
                                   registerCopy));
    EXPECT_FALSE(InsertPictureFile(input, jpegOfSize(src("c.jpg"), MaxFaceFileSize + 1), {builtIn}, received, notices,
                                   registerCopy));
    const std::vector<zam::TFaceInRichEdit> faces = input.GetFaces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].FaceIndex, 0);
    // The face index is CustomFaceIndexBase plus the position registerCopy returned, here 0, which
    // keeps copies apart from built-in faces, numbered by their place in the list.
    EXPECT_EQ(faces[1].FaceIndex, CustomFaceIndexBase);
    ASSERT_EQ(registered.size(), 1);
    EXPECT_TRUE(registered.first().FileName.endsWith(registered.first().MD5Code + ".JPG"));
    // Messages come in the order of the refusals; the two accepted pictures raised none.
    EXPECT_EQ(notices.shown, (QStringList{"提示: " + PictureUnreadableText, "提示: " + PictureTooLargeText}));
}
