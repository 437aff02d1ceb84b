#pragma once

#include <QString>

namespace zam::app {

// Converts a chosen head picture to the 96 x 96 JPEG (quality 80) that is uploaded: the file is read as a picture by
// its content, whatever its name says, scaled without keeping the aspect and written to a new file "TMP<ticks>.JPG"
// of the temporary folder, whose name is returned. Raises zam::Exception with a text for the user when the picture
// cannot be read or written.
QString MakeHeadImageJpeg(const QString &source);

} // namespace zam::app
