#pragma once

// Importing picture files as the user's own faces: each picture is checked (it must decode and stay within 500KB),
// stored in the faces folder under the MD5 of its bytes with its two companions, and added to the face list. A
// picture that is there already, a shortcut that is taken, an oversize or unreadable file is counted and left out;
// the others of the same import are kept.

#include "app/chat/faces/FaceBook.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zam::app::faces {

using TNewFace = std::optional<TFaceEntry>;

// A face for the file (FileName still the source, MD5Code the source's MD5, Category trimmed or "未分组表情"), or
// none when the faces folder already holds MD5 + the file's extension.
TNewFace CreateFaceForFile(const QString &myFacesFolder, const QString &fileName, const QString &shortCut,
                           const QString &name, const QString &category);

struct TImportCounts
{
    int Conflicts = 0;
    int Existing = 0;
    int Oversize = 0;
    int Unreadable = 0;
    bool Any() const { return Conflicts || Existing || Oversize || Unreadable; }
};

// Stores every entry in order and adds it to the book (each face joins before the next is checked, so two new faces
// cannot share a shortcut). Refused entries are emptied. progress(number from 1, count) runs before each copy.
TImportCounts ImportNewFaces(TFaceBook &book, QList<TNewFace> &entries, const QString &myFacesFolder,
                             const std::function<void(int, int)> &progress = {});

// The one message that sums up what an import left out ("忽略表情提示"); empty when nothing was left out.
QString ImportSummary(const TImportCounts &counts);

// The name a file gives a face: its name without folder and extension; the shortcut is its first 8 characters.
QString FaceNameOfFile(const QString &fileName);
inline constexpr int MaxShortCutLength = 8;
inline constexpr int MaxFaceNameLength = 20;

} // namespace zam::app::faces
