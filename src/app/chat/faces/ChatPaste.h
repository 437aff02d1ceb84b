#pragma once

// What a paste into the chat input becomes. The chat input calls TChatPaste::PasteFromClipboard before its own paste:
// copied files are offered for sending, web content becomes text and pictures (pictures only from local files or the
// browser cache, never fetched), a copied table with its picture pastes the picture, and a bare picture becomes a
// picture file. False means the input's own paste should run (plain text).

#include "app/chat/faces/PasteHtml.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;

namespace zam::app::faces {

class TBrowserCacheLookup;

// What the chat input offers the paste.
class IPasteTarget
{
public:
    virtual ~IPasteTarget() = default;
    virtual bool IsTeam() const = 0;
    virtual void SendFile(const QString &fileName) = 0;
    virtual void SendFolder(const QString &folder) = 0;
    // The picture goes through PrepareInputPicture (InputPictures.h); false when it was refused.
    virtual bool InsertPictureFile(const QString &fileName) = 0;
    virtual void InsertText(const QString &text) = 0;
};

// The clipboard as the paste sees it.
struct TClipboardFacts
{
    QStringList Files; // local files and folders
    bool HasHtml = false;
    QByteArray Html;
    QString SourceURL; // the page's address when the clipboard says it
    bool HasImage = false;
    QImage Image;
    QString Text;
};
TClipboardFacts ReadClipboard(const QMimeData *data);

// The paste command is offered when the clipboard holds web content, files, a picture or non-empty text.
bool CanPaste(const QMimeData *data);

enum class PasteAction { Files, Html, TablePicture, Picture, Own };
// Table: text with tabs, at least as many tabs as line ends (a range of spreadsheet cells).
bool LooksLikeTable(const QString &text);
// The first step a paste takes; Html may fall through to Picture when no picture of the page could be found.
PasteAction DecidePaste(const TClipboardFacts &facts, bool allowHtml);

inline constexpr int MaxPastedFiles = 22;

class TChatPaste
{
public:
    // cache may be null (no browser cache); receivedFacesFolder holds the passing picture files of pasted bitmaps.
    TChatPaste(IPasteTarget &target, TBrowserCacheLookup *cache, QString receivedFacesFolder);

    bool PasteFromClipboard(const QMimeData *data, bool allowHtml);
    bool Paste(const TClipboardFacts &facts, bool allowHtml);

    // Inserts the reduced web content; true when at least one picture went in.
    bool InsertPastedHtml(const TPastedHtml &html);
    // The local file for a picture address of a pasted page: a "file:///" file that exists, or the browser cache's
    // copy; empty otherwise. Never the network.
    QString FindPastedPicture(const QString &resolvedUrl);

private:
    bool insertBitmap(const QImage &image);

    IPasteTarget &m_target;
    TBrowserCacheLookup *m_cache;
    QString m_receivedFaces;
};

} // namespace zam::app::faces
