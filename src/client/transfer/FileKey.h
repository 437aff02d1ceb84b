#pragma once

#include <QByteArray>
#include <QString>

// The key of an offered file: the MD5 of its full path, its size in decimal and its last-write time as text. The
// same unchanged file gets the same key, so a receiver finds its partial files again; a touched or resized file gets
// a new one and starts afresh.
namespace zam::transfer {

// The 16 digest bytes; empty when the file cannot be read.
QByteArray FileKeyDigest(const QString &fullPath);
QString FileKeyText(const QByteArray &digest);

} // namespace zam::transfer
