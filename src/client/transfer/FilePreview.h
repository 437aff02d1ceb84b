#pragma once

#include <QByteArray>
#include <QString>

class IZamtrelPartHost;

// The small picture that goes with a chat file offer of a picture: a JPEG of at most 32 x 32 pixels in the login's
// "FileExtImages" folder, named by the file's key, on both sides.
namespace zam::transfer {

inline constexpr int PreviewSize = 32;

// Sender: makes the preview of a .jpg, .jpeg, .gif or .bmp file (any case); its path, or empty when there is none
// or it could not be made (the offer then goes without).
QString MakePreview(IZamtrelPartHost &host, const QString &fileName, const QString &fileKey);
// Receiver: keeps the preview of an offer when it is a small picture, made anew as the picture shown (at most 32 x 32);
// its path, or empty.
QString StorePreview(IZamtrelPartHost &host, const QString &fileKey, const QByteArray &jpeg);

} // namespace zam::transfer
