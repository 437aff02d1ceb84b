#pragma once

#include <QByteArray>
#include <QString>

// Texts on the wire, in files and in the database are GBK (code page 936). Length limits are counted in GBK bytes
// and a text is never cut inside a double-byte character.
namespace zam {

QByteArray gbkEncode(const QString &text);
QString gbkDecode(const QByteArray &bytes);
QString gbkDecode(const char *data, qsizetype size);
// The same text into out, reusing its storage: for frames decoded one after the other into one buffer.
void gbkDecodeInto(QString &out, const char *data, qsizetype size);

// Number of bytes the text takes in GBK.
qsizetype gbkLength(const QString &text);

// The longest prefix of the text whose GBK form has at most maxBytes bytes.
QString gbkCut(const QString &text, qsizetype maxBytes);

// The longest prefix of GBK bytes of at most maxBytes bytes that does not end inside a double-byte character.
QByteArray gbkCutBytes(const QByteArray &bytes, qsizetype maxBytes);

// True for a byte that starts a double-byte GBK character.
inline bool isGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

} // namespace zam
