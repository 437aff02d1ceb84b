#pragma once

// Web content pasted into the chat input is reduced to plain text and picture addresses. Nothing of the page survives
// as markup: scripts and style sheets are dropped with their content, every tag (and with it every attribute, event
// handlers included) is removed, and pictures come back as addresses the caller may only look up on the local disk or
// in the browser cache. A picture marker is never made from text, so a page cannot smuggle a picture in as words.

#include <QList>
#include <QString>

namespace zam::app::faces {

struct TPastedPiece
{
    enum Kind { Text, Picture };
    Kind kind = Text;
    QString value; // the text, or the picture's address as written in the page
    friend bool operator==(const TPastedPiece &, const TPastedPiece &) = default;
};

struct TPastedHtml
{
    QString SourceURL;
    QList<TPastedPiece> Pieces;
    // The text with pictures left out, for tests and logs.
    QString PlainText() const;
};

// Reads clipboard HTML: either the Windows-style form with a "Version:" header (SourceURL, StartFragment and
// EndFragment counting bytes of the UTF-8 data) or a bare fragment as the X11 clipboard carries it (sourceUrl then
// comes from the caller, for example the clipboard's URL list). A header whose offsets are missing or out of range
// gives no pieces.
TPastedHtml ParseHtmlClipboard(const QByteArray &data, const QString &sourceUrl = {});

// The absolute address of a picture address found in a page whose address is sourceUrl: "http://" and "https://"
// stay; "/..." gets the page's scheme and host; anything else is taken relative to the page's folder. So a "file:///"
// picture stays local only in a page without an address or in a local page: a web page cannot point the paste at the
// user's files. Back slashes count as slashes.
QString ResolvePastedUrl(const QString &url, const QString &sourceUrl);

// True when the address names a picture file by its extension (".gif", ".jpg", ".bmp", ".png", ".jpeg").
bool HasPictureExtension(const QString &url);

// The local file of a "file:///" address (percent-decoded), or empty.
QString LocalFileOfUrl(const QString &url);

} // namespace zam::app::faces
