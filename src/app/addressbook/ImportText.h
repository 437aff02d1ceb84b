#pragma once

#include <QByteArray>
#include <QString>

namespace zam::app {

// The text of a contact file: a byte-order mark decides (UTF-8, UTF-16 little or big endian); without one, bytes
// that are valid UTF-8 are read as UTF-8 and anything else as GBK, the code page such files were written in.
QString DecodeContactFileText(const QByteArray &bytes);

// Reads a whole file, refusing one larger than maxBytes (contact files are small; a huge one is a mistake).
bool ReadContactFile(const QString &fileName, QByteArray &bytes, QString &error, qint64 maxBytes = 32 * 1024 * 1024);

} // namespace zam::app
