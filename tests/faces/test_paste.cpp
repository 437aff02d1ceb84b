// What a paste into the chat input becomes: web content reduced to text and picture addresses, the addresses
// resolved and looked up only on the disk and in the browser cache (through the real libPellocart.so), files offered
// for sending, bitmaps turned into picture files.

#include "FaceTestKit.h"
#include "cachereader/IndexFileBuilder.h"

#include "app/chat/faces/BrowserCache.h"
#include "app/chat/faces/ChatPaste.h"
#include "app/chat/faces/PasteHtml.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace zam::app::faces;

namespace {

using Pieces = QList<TPastedPiece>;
TPastedPiece T(const QString &text)
{
    return {TPastedPiece::Text, text};
}
TPastedPiece P(const QString &url)
{
    return {TPastedPiece::Picture, url};
}

// The Windows-style clipboard form around a fragment, with true byte offsets.
QByteArray withHeader(const QByteArray &fragment, const QByteArray &source)
{
    // %1 and %2 stand in for the two fragment offsets, which can't be known until the header's own
    // length is. StartHTML and EndHTML stay at zero, so only the fragment offsets are true. The
    // source must not contain either mark, because it would be replaced as well.
    const QByteArray head = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\nStartFragment:%1\r\n"
                            "EndFragment:%2\r\nSourceURL:" +
                            source + "\r\n<html><body><!--StartFragment-->";
    const QByteArray probe = head;
    QByteArray filled = probe;
    // Ten digits take the place of each two-character mark, so this trial header is exactly as
    // long as the final one.
    filled.replace("%1", "0000000000").replace("%2", "0000000000");
    // The trial header ends right behind the StartFragment comment, so its size is the offset of
    // the fragment's first byte.
    const qint64 start = filled.size();
    const qint64 end = start + fragment.size();
    QByteArray out = head;
    // Padding to ten digits keeps the length measured above; a shorter number would shift the
    // fragment and make both offsets wrong.
    out.replace("%1", QByteArray::number(start).rightJustified(10, '0'));
    out.replace("%2", QByteArray::number(end).rightJustified(10, '0'));
    return out + fragment + "<!--EndFragment--></body></html>";
}

// Stands in for the chat window and writes each request down as a prefixed string. All kinds share
// one list, so a test can compare the order of text, pictures and files as well as their content.
struct RecordingTarget : IPasteTarget
{
    bool team = false;
    QStringList calls;
    // Full paths of the pictures that were on the disk at the moment of the insert call. A check
    // made after the paste would come too late for a file that is removed again.
    QStringList existedAtInsert;
    bool IsTeam() const override { return team; }
    void SendFile(const QString &f) override { calls << "file:" + f; }
    void SendFolder(const QString &f) override { calls << "folder:" + f; }
    bool InsertPictureFile(const QString &f) override
    {
        // Only the file name is kept, since the directory is a temporary one that differs from run
        // to run.
        calls << "picture:" + QFileInfo(f).fileName();
        if (QFileInfo::exists(f))
            existedAtInsert << f;
        return true;
    }
    void InsertText(const QString &t) override { calls << "text:" + t; }
};

} // namespace

TEST(PasteHtml, ReductionOfNormalAndHostileFragments)
{
    struct Case
    {
        const char *what;
        QByteArray html;
        Pieces pieces;
    };
    // Some rows need a closer look. "&amp;lt;" must end as "&lt;" and not as "<", which a second
    // decoding would give. 1114112 is 0x110000, one above the highest Unicode code point, so it is
    // dropped like the control characters. The no-break space literal is split before "b" because
    // b is a hex digit and would otherwise be read as part of the \xA0 escape.
    const Case cases[] = {
        {"paragraph with a line break", "<p>Hello<br>World</p>", {T("Hello\nWorld")}},
        {"letter case is the user's", "<P>MixedCase <B>Bold</B></P>", {T("MixedCase Bold")}},
        {"source line ends are no breaks", "<div>one\r\ntwo</div><div>three</div>", {T("onetwo\nthree")}},
        {"entities decoded once",
         "a &amp;lt; b &lt;c&gt; &quot;q&quot;&nbsp;&#65;&#x42;",
         {T("a &lt; b <c> \"q\" AB")}},
        {"a picture between words",
         "<p>see <img src=\"pics/a.png\" alt=x> here</p>",
         {T("see "), P("pics/a.png"), T(" here")}},
        {"single-quoted and bare sources", "<img src='x.gif'><IMG SRC=y.jpg>", {P("x.gif"), P("y.jpg")}},
        {"script goes with its content", "<p>hi<script>alert('x')</script></p>", {T("hi")}},
        {"script with attributes and case", "a<SCRIPT type=\"text/javascript\">evil()</SCRIPT >b", {T("ab")}},
        {"style sheet content never shows", "<style>p{color:red}</style><p>text</p>", {T("text")}},
        {"event attributes go with the tag", "<p onclick=\"steal()\" onmouseover='x'>safe</p>", {T("safe")}},
        {"a picture keeps only its address", "<img src=\"a.png\" onerror=\"alert(1)\" onload=x>", {P("a.png")}},
        {"an unclosed script swallows the rest", "ok<script>while(1){}", {T("ok")}},
        {"a comment hides its text", "a<!-- <img src=\"h.png\"> secret -->b", {T("ab")}},
        {"iframe and object content", "<iframe src=\"http://e/\">x</iframe><object data=y>z</object>w", {T("w")}},
        {"a written marker stays text", "[img]file:///etc/passwd.png[/img]", {T("[img]file:///etc/passwd.png[/img]")}},
        {"an encoded tag stays text", "&lt;img src=&quot;a.png&quot;&gt;", {T("<img src=\"a.png\">")}},
        {"control characters by number are dropped", "a&#0;&#7;&#1114112;b", {T("ab")}},
        {"no-break spaces become spaces",
         "a\xC2\xA0"
         "b",
         {T("a b")}},
        {"trailing breaks are cut", "<p>end</p><p></p><br>", {T("end")}},
        {"an image without a source", "<img alt=\"x\">z", {T("z")}},
        {"nothing at all", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseHtmlClipboard(c.html).Pieces, c.pieces) << c.what;
    // The same markup as UTF-16 with its byte-order mark, either way round.
    const QString markup = QStringLiteral("<p>你好<img src=\"a.png\"></p>");
    // Each 16-bit unit is written as two bytes behind the mark, low byte first in one array and
    // high byte first in the other. "<" (0x003C) becomes 3C 00 or 00 3C, so the data is full of
    // zero bytes and can't be handled as a zero-terminated string.
    QByteArray little("\xFF\xFE", 2), big("\xFE\xFF", 2);
    for (QChar ch : markup) {
        little.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        big.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
    }
    EXPECT_EQ(ParseHtmlClipboard(little).Pieces, (Pieces{T("你好"), P("a.png")}));
    EXPECT_EQ(ParseHtmlClipboard(big).Pieces, (Pieces{T("你好"), P("a.png")}));
}

TEST(PasteHtml, TheWindowsFormIsReadByItsByteOffsets)
{
    // The two Chinese characters take three bytes each in UTF-8. An end offset counted in
    // characters would fall four bytes short and cut into the closing tag.
    const QByteArray fragment = "<p>你好<img src=\"/img/a.gif\"></p>";
    const TPastedHtml html = ParseHtmlClipboard(withHeader(fragment, "http://www.example.com/news/today.html"));
    EXPECT_EQ(html.SourceURL, QStringLiteral("http://www.example.com/news/today.html"));
    EXPECT_EQ(html.Pieces, (Pieces{T("你好"), P("/img/a.gif")}));
    // Offsets that point outside the data give nothing rather than a crash or stray bytes.
    QByteArray broken = withHeader(fragment, "http://e/");
    // "EndFragment:" is 12 characters long, so this overwrites exactly the ten digits behind it
    // and the rest of the header keeps its place. The value lies far behind the data and also
    // exceeds 32 bits.
    broken.replace(broken.indexOf("EndFragment:") + 12, 10, "9999999999");
    EXPECT_TRUE(ParseHtmlClipboard(broken).Pieces.isEmpty());
    QByteArray missing = withHeader(fragment, "http://e/");
    // The changed key has the same length, so everything else stays where the offsets say. The
    // colon keeps the replacement away from the StartFragment comment in the markup. A header
    // without its start key must give no pieces, not a reading of the whole data.
    missing.replace("StartFragment:", "StartFragmenX:");
    EXPECT_TRUE(ParseHtmlClipboard(missing).Pieces.isEmpty());
}

TEST(PasteHtml, PictureAddressesResolveAgainstThePage)
{
    struct Case
    {
        QString url, source, resolved;
    };
    // Relative addresses replace the last part of the page's path, and a leading slash starts
    // again at the host. The scheme is recognised in either letter case and kept as written, while
    // backslashes turn into slashes. Under an http page a file: address counts as a relative one,
    // so the result is a harmlessly odd http address instead of a local path.
    const Case cases[] = {
        {"pics/a.png", "http://h.example/dir/page.html", "http://h.example/dir/pics/a.png"},
        {"/img/a.png", "http://h.example/dir/page.html", "http://h.example/img/a.png"},
        {"/img/a.png", "https://h.example", "https://h.example/img/a.png"},
        {"HTTPS://x.example/b.gif", "http://h.example/", "HTTPS://x.example/b.gif"},
        {"pics\\a.png", "http://h.example\\dir\\p.html", "http://h.example/dir/pics/a.png"},
        // A web page cannot point the paste at the user's files.
        {"file:///home/u/secret.png", "http://h.example/dir/p.html", "http://h.example/dir/file:///home/u/secret.png"},
        // A page without an address (the usual case on this desktop) and a local page may.
        {"file:///home/u/pic.png", "", "file:///home/u/pic.png"},
        {"pic.png", "file:///home/u/page.html", "file:///home/u/pic.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolvePastedUrl(c.url, c.source), c.resolved) << c.url.toStdString();
    // The extension is compared without regard to case and must end the address, so a query behind
    // ".png" makes the answer false.
    EXPECT_TRUE(HasPictureExtension("http://e/a.JPEG"));
    EXPECT_FALSE(HasPictureExtension("http://e/a.png?x=1"));
    EXPECT_FALSE(HasPictureExtension("http://e/a.svg"));
}

TEST(PasteDecision, WhatTheClipboardHoldsDecidesTheStep)
{
    struct Case
    {
        const char *what;
        TClipboardFacts facts;
        PasteAction action;
    };
    TClipboardFacts files;
    files.Files = {"/a", "/b"};
    TClipboardFacts filesAndImage = files;
    filesAndImage.HasImage = true;
    TClipboardFacts html;
    html.HasHtml = true;
    html.Text = "x";
    TClipboardFacts table = html;
    // Tabs and line ends in the text, together with HTML and an image, are what sets this case
    // apart from plain web content.
    table.Text = "a\tb\tc\n1\t2\t3\n";
    table.HasImage = true;
    TClipboardFacts image;
    image.HasImage = true;
    TClipboardFacts imageWithText = image;
    imageWithText.Text = "caption";
    TClipboardFacts text;
    text.Text = "just words";
    // The rows fix which content wins when the clipboard holds several kinds: an image beats the
    // files it came with, while text without HTML beats an image and leaves the paste to the
    // input.
    const Case cases[] = {
        {"files", files, PasteAction::Files},
        {"files with their picture", filesAndImage, PasteAction::Picture},
        {"web content", html, PasteAction::Html},
        {"a table with its picture", table, PasteAction::TablePicture},
        {"a bare picture", image, PasteAction::Picture},
        {"a picture with text is the input's own", imageWithText, PasteAction::Own},
        {"plain text", text, PasteAction::Own},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecidePaste(c.facts, true), c.action) << c.what;
}

// The framework builds a new fixture for each test, so every test starts with an empty directory
// and an empty call list.
class ChatPasteTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordingTarget target;
    // No test creates this directory beforehand.
    QString received() const { return dir.filePath("ReceivedFaces/"); }
};

TEST_F(ChatPasteTest, CopiedFilesAreOfferedForSendingUpToTwentyTwo)
{
    // Only the folder is really created. The text files below exist as addresses alone and are
    // still offered as files.
    QDir().mkpath(dir.filePath("folder"));
    QList<QUrl> urls{QUrl::fromLocalFile(dir.filePath("folder"))};
    for (int i = 0; i < 25; ++i)
        urls << QUrl::fromLocalFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
    QMimeData data;
    data.setUrls(urls);
    TChatPaste paste(target, nullptr, received());
    EXPECT_TRUE(paste.PasteFromClipboard(&data, true));
    // Of the 26 addresses the first 22 are kept: the folder and f0 to f20. The check has to stop
    // the test on failure, because first() and last() need a list that isn't empty.
    ASSERT_EQ(target.calls.size(), MaxPastedFiles);
    EXPECT_EQ(target.calls.first(), "folder:" + dir.filePath("folder"));
    EXPECT_EQ(target.calls.last(), "file:" + dir.filePath("f20.txt"));
    // In a team window nothing happens.
    target.calls.clear();
    target.team = true;
    // The result is still true: the paste counts as handled, although nothing is sent.
    EXPECT_TRUE(paste.PasteFromClipboard(&data, true));
    EXPECT_TRUE(target.calls.isEmpty());
}

TEST_F(ChatPasteTest, ABareBitmapPassesThroughAFileThatIsGoneAfterwards)
{
    QMimeData data;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    data.setImageData(image);
    TChatPaste paste(target, nullptr, received());
    EXPECT_TRUE(paste.PasteFromClipboard(&data, true));
    ASSERT_EQ(target.calls.size(), 1);
    EXPECT_TRUE(target.calls.first().startsWith("picture:SC")) << target.calls.first().toStdString();
    EXPECT_TRUE(target.calls.first().endsWith(".TEMP.BMP"));
    // This gives the next check its meaning. An empty or absent directory alone would also fit a
    // paste that never wrote a file.
    EXPECT_EQ(target.existedAtInsert.size(), 1);
    EXPECT_TRUE(QDir(received()).entryList(QDir::Files).isEmpty());
}

TEST_F(ChatPasteTest, PlainTextIsLeftToTheInput)
{
    QMimeData data;
    data.setText("words");
    TChatPaste paste(target, nullptr, received());
    // False tells the caller that the input has to do the paste itself. It doesn't mean that there
    // is nothing to paste, as CanPaste shows for the same data.
    EXPECT_FALSE(paste.PasteFromClipboard(&data, true));
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_TRUE(CanPaste(&data));
    QMimeData empty;
    EXPECT_FALSE(CanPaste(&empty));
    // Setting an empty text must not make the data count as pasteable.
    empty.setText(QString());
    EXPECT_FALSE(CanPaste(&empty));
}

TEST_F(ChatPasteTest, WebPicturesComeFromTheDiskOrTheCacheAndNeverFromTheNetwork)
{
    // A local server stands where the page's host would be: the paste must never ask it for anything.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });
    // The port is picked by the system, so the address can only be built once the server listens.
    const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());

    // The browser cache: an index file naming the cached copy of one picture.
    const QString root = dir.filePath("cache");
    const QString cached = host + "/img/cached.png";
    QDir().mkpath(root + "/Low/Content.IE5/AB12CD34");
    {
        // The inner block closes the file at its end, which puts the index on the disk before the
        // lookup reads it.
        QFile index(TBrowserCacheLookup::IndexFile(root));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // The record holds the picture's address and its stored name, each ended by a zero byte.
        // The stored name loses its first two characters and gains the first letter of the
        // address's file name: "HDcached[1].png" becomes "cached[1].png" and then
        // "ccached[1].png", the file written below.
        index.write(IndexFileBuilder({"AB12CD34"})
                        .hash()
                        .url(cached.toUtf8() + QByteArray(1, '\0') + "HDcached[1].png" + QByteArray(1, '\0'), 0, 2)
                        .bytes());
    }
    const QString cachedFile =
        zam::test::WritePicture(root + "/Low/Content.IE5/AB12CD34/ccached[1].png", 10, 10, Qt::blue, "png");
    const QString local = zam::test::WritePicture(dir.filePath("local.png"), 10, 10, Qt::green, "png");

    TBrowserCacheLookup cache(QStringLiteral(PELLOCART_LIBRARY), root);
    // Without this check a library that failed to load would look like a picture that isn't
    // cached.
    ASSERT_TRUE(cache.Available());
    EXPECT_EQ(cache.FindCachedPicture(cached), QFileInfo(cachedFile).canonicalFilePath());
    TChatPaste paste(target, &cache, received());

    QMimeData data;
    // The markup carries no page address, so its file: picture may be used. The three pictures
    // cover a file on the disk, a cached copy and one found in neither place.
    const QString html = "<p>a<img src=\"" + QUrl::fromLocalFile(local).toString() + "\">b<img src=\"" + cached +
                         "\">c<img src=\"" + host + "/img/uncached.png\" onerror=\"x()\">d</p><script>e</script>";
    data.setHtml(html);
    EXPECT_TRUE(paste.PasteFromClipboard(&data, true));
    // The picture that was not found leaves no trace, yet the words around it stay two separate
    // insertions, "c" and "d".
    EXPECT_EQ(target.calls,
              (QStringList{"text:a", "picture:local.png", "text:b", "picture:ccached[1].png", "text:c", "text:d"}));
    // The server reports connections through the event loop, so without this call the counter
    // would stay at zero even if the paste had connected.
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
}

TEST(BrowserCache, AnswersThatWouldLeaveTheCacheAreDropped)
{
    const QString root = QStringLiteral("/c");
    const QString url = QStringLiteral("http://e/pic.png");
    // An answer has the folder on its first line, an address on the second and stored names after
    // that. "F?OLD" loses its question mark, and "xxic.png" becomes "ic.png" and then "pic.png"
    // with the p of the requested address.
    EXPECT_EQ(TBrowserCacheLookup::CandidateFiles(root, url, "F?OLD\nhttp://e/pic.png\nxxic.png\nyyic2.png"),
              (QStringList{"/c/Low/Content.IE5/FOLD/pic.png", "/c/Low/Content.IE5/FOLD/pic2.png"}));
    EXPECT_TRUE(TBrowserCacheLookup::CandidateFiles(root, url, "..\nu\nxxa.png").isEmpty());
    EXPECT_TRUE(TBrowserCacheLookup::CandidateFiles(root, url, "a/b\nu\nxxa.png").isEmpty());
    // A stored name with path separators is dropped by itself and the names after it still count.
    // A bad folder, as in the two checks above, discards the whole answer.
    EXPECT_EQ(TBrowserCacheLookup::CandidateFiles(root, url, "F\nu\nxx/../../x.png\nxxic.png"),
              QStringList{"/c/Low/Content.IE5/F/pic.png"});
    EXPECT_TRUE(TBrowserCacheLookup::CandidateFiles(root, url, "").isEmpty());
    EXPECT_TRUE(TBrowserCacheLookup::CandidateFiles(QString(), url, "F\nu\nxxa.png").isEmpty());
    // No library, no cache: nothing found, nothing raised.
    TBrowserCacheLookup missing(QStringLiteral("/nonexistent/libPellocart.so"), QStringLiteral("/nonexistent"));
    EXPECT_TRUE(missing.FindCachedPicture(url).isEmpty());
}
