/*
 * Turns a clipboard into files to send, inserted text and pictures, or a refusal that leaves the
 * paste to the chat input. ReadClipboard copies the Qt data into plain facts, DecidePaste picks
 * one action from them, and TChatPaste carries it out through IPasteTarget. Web content arrives as
 * pieces from ParseHtmlClipboard, and its picture addresses are resolved to local files before
 * insertion. A bare bitmap travels through a passing file, because the target takes pictures by
 * file name.
 */
#include "app/chat/faces/ChatPaste.h"

#include "app/chat/faces/BrowserCache.h"
#include "app/chat/faces/FacePictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace zam::app::faces {

TClipboardFacts ReadClipboard(const QMimeData *data)
{
    TClipboardFacts facts;
    // Without data the facts stay at their defaults, which DecidePaste answers with Own.
    if (!data)
        return facts;
    if (data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                facts.Files << url.toLocalFile();
    if (data->hasFormat(QStringLiteral("text/html"))) {
        facts.HasHtml = true;
        facts.Html = data->data(QStringLiteral("text/html"));
    }
    // Firefox names the page in a private format: the address, a line end and the title (UTF-16).
    for (const QString &format : {QStringLiteral("text/x-moz-url-priv"), QStringLiteral("text/x-moz-url")}) {
        if (!data->hasFormat(format))
            continue;
        const QByteArray raw = data->data(format);
        // UTF-16 is recognised by an even size and a zero byte: "http" is stored as eight bytes,
        // four of them zero. Data without a zero byte is read as UTF-8.
        QString url = raw.size() % 2 == 0 && raw.contains('\0')
                          ? QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2)
                          : QString::fromUtf8(raw);
        url = url.section(u'\n', 0, 0).trimmed();
        if (url.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) ||
            url.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            facts.SourceURL = url;
            break;
        }
    }
    if (data->hasImage()) {
        facts.Image = qvariant_cast<QImage>(data->imageData());
        // A format that is announced but yields no picture counts as no picture, so later steps
        // can rely on Image when HasImage is set.
        facts.HasImage = !facts.Image.isNull();
    }
    if (data->hasText())
        facts.Text = data->text();
    return facts;
}

bool CanPaste(const QMimeData *data)
{
    return data && (data->hasHtml() || data->hasUrls() || data->hasImage() || !data->text().isEmpty());
}

bool LooksLikeTable(const QString &text)
{
    const auto tabs = text.count(u'\t');
    // Line ends of the Linux clipboard are bare line feeds.
    const auto returns = std::max(text.count(u'\r'), text.count(u'\n'));
    // Two rows of two cells, "a\tb\r\nc\td", have 2 tabs and 1 line end and pass. Three lines with
    // one tab among them have 2 line ends and fail.
    return !text.isEmpty() && tabs > 0 && tabs >= returns;
}

PasteAction DecidePaste(const TClipboardFacts &facts, bool allowHtml)
{
    // The order of the tests is the priority. Files that come with a picture are not sent as
    // files; the later tests decide.
    if (!facts.Files.isEmpty() && !facts.HasImage)
        return PasteAction::Files;
    const bool table = LooksLikeTable(facts.Text);
    // A spreadsheet range that offers both HTML and a picture skips this branch and is pasted as
    // its picture below.
    if (facts.HasHtml && !(table && facts.HasImage))
        return PasteAction::Html;
    if (table && facts.HasImage)
        return PasteAction::TablePicture;
    if (facts.HasImage && facts.Text.trimmed().isEmpty())
        return PasteAction::Picture;
    Q_UNUSED(allowHtml);
    return PasteAction::Own;
}

TChatPaste::TChatPaste(IPasteTarget &target, TBrowserCacheLookup *cache, QString receivedFacesFolder)
    : m_target(target)
    , m_cache(cache)
    , m_receivedFaces(std::move(receivedFacesFolder))
{
}

bool TChatPaste::PasteFromClipboard(const QMimeData *data, bool allowHtml)
{
    return Paste(ReadClipboard(data), allowHtml);
}

bool TChatPaste::Paste(const TClipboardFacts &facts, bool allowHtml)
{
    switch (DecidePaste(facts, allowHtml)) {
    case PasteAction::Files:
        // True without sending anything: in a team the paste ends here and the input's own paste
        // does not run either.
        if (m_target.IsTeam())
            return true;
        for (int i = 0; i < facts.Files.size() && i < MaxPastedFiles; ++i) {
            if (QFileInfo(facts.Files[i]).isDir())
                m_target.SendFolder(facts.Files[i]);
            else
                m_target.SendFile(facts.Files[i]);
        }
        return true;
    case PasteAction::Html: {
        const bool inserted = InsertPastedHtml(ParseHtmlClipboard(facts.Html, facts.SourceURL));
        if (inserted || !facts.HasImage)
            return true;
        // No picture of the page was found here, but the clipboard carries the picture itself.
        if (facts.Text.trimmed().isEmpty())
            insertBitmap(facts.Image);
        return true;
    }
    case PasteAction::TablePicture:
    case PasteAction::Picture:
        return insertBitmap(facts.Image);
    case PasteAction::Own:
        break;
    }
    return false;
}

bool TChatPaste::insertBitmap(const QImage &image)
{
    if (image.isNull())
        return false;
    QDir().mkpath(m_receivedFaces);
    const QString file =
        QDir(m_receivedFaces).filePath(QStringLiteral("SC%1.TEMP.BMP").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!WriteBmp(image, file))
        return false;
    m_target.InsertPictureFile(file);
    // The input keeps its own copy named by content; the passing file goes at once.
    QFile::remove(file);
    return true;
}

QString TChatPaste::FindPastedPicture(const QString &resolvedUrl)
{
    if (!HasPictureExtension(resolvedUrl))
        return {};
    const QString local = LocalFileOfUrl(resolvedUrl);
    // A local address is settled here: when its file is missing the result is empty and the cache
    // is not asked.
    if (!local.isEmpty())
        return QFileInfo(local).isFile() ? local : QString();
    if (m_cache && (resolvedUrl.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                    resolvedUrl.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)))
        return m_cache->FindCachedPicture(resolvedUrl);
    return {};
}

// Pieces go in one by one in page order, so text and pictures keep their places. Text does not
// count towards the result, which lets Paste fall back to the clipboard's own picture.
bool TChatPaste::InsertPastedHtml(const TPastedHtml &html)
{
    bool inserted = false;
    for (const TPastedPiece &piece : html.Pieces) {
        if (piece.kind == TPastedPiece::Text) {
            m_target.InsertText(piece.value);
            continue;
        }
        const QString file = FindPastedPicture(ResolvePastedUrl(piece.value, html.SourceURL));
        // A picture that is neither local nor cached is left out; the text around it still goes in.
        if (!file.isEmpty() && m_target.InsertPictureFile(file))
            inserted = true;
    }
    return inserted;
}

} // namespace zam::app::faces
