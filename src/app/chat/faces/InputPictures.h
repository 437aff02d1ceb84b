#pragma once

// Every picture that enters the chat input (picture button, paste, drop, screen capture) passes here first: a
// built-in face's own file is recognised as that face; any other picture must decode and, as it will be sent, stay
// within the size a face may have; it then gets a copy in the received-faces folder named by the MD5 of the copy's
// bytes, which is the name the peers ask for. A refused picture is never inserted and the user is told why.

#include "app/services/UserNotices.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zam {
class TZamtrelRichEdit;
}

namespace zam::app::faces {

struct TInputPicture
{
    enum Kind { BuiltIn, Copy, Refused };
    Kind kind = Refused;
    int BuiltInIndex = -1; // BuiltIn: index into the built-in faces
    QString FileName;      // BuiltIn: the face's file; Copy: the copy in the received-faces folder
    QString MD5Code;       // Copy: lowercase MD5 text of the copy
    QString Refusal;       // Refused: the text to show
};

inline const QString PictureUnreadableText = QStringLiteral("无法识别的图片文件，图片未插入。");
inline const QString PictureTooLargeText = QStringLiteral("图片文件大小超过500KB，图片未插入。");

// GIF, PNG and JPEG pictures keep their bytes (a GIF keeps its frames); anything else a codec reads (BMP, ...) is
// turned into a JPEG of quality 90. The kind is read from the content, not from the name.
TInputPicture PrepareInputPicture(const QString &fileName, const QStringList &builtInFaceFiles,
                                  const QString &receivedFacesFolder, qint64 maxBytes);

// Shows the refusal of a refused picture ("提示"); true when the picture may be inserted.
bool AcceptInputPicture(const TInputPicture &picture, IUserNotices &notices);

// Face numbers of the input: built-in faces by their index, other pictures from 10000 on.
inline constexpr int CustomFaceIndexBase = 10000;

// The whole way of a picture file into the chat input: prepared, refused with a message, or inserted at the caret.
// registerCopy files a copy in the program's list of run-time pictures (name and shortcut empty, the MD5 as key) and
// gives its index in that list; the picture goes in as that index + 10000. True when a picture went in.
bool InsertPictureFile(TZamtrelRichEdit &input, const QString &fileName, const QStringList &builtInFaceFiles,
                       const QString &receivedFacesFolder, IUserNotices &notices,
                       const std::function<int(const TInputPicture &copy)> &registerCopy, qint64 maxBytes = 524288);

} // namespace zam::app::faces
