#include "base/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zam {

QByteArray gbkEncode(const QString &text)
{
    // A fresh encoder per call: converters keep state and are not thread safe.
    QStringEncoder enc("GBK");
    Q_ASSERT(enc.isValid());
    return enc.encode(text);
}

QString gbkDecode(const QByteArray &bytes)
{
    return gbkDecode(bytes.constData(), bytes.size());
}

QString gbkDecode(const char *data, qsizetype size)
{
    QStringDecoder dec("GBK");
    Q_ASSERT(dec.isValid());
    return dec.decode(QByteArrayView(data, size));
}

qsizetype gbkLength(const QString &text)
{
    return gbkEncode(text).size();
}

QByteArray gbkCutBytes(const QByteArray &bytes, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (bytes.size() <= maxBytes)
        return bytes;
    // Walk character by character from the start: a trail byte can look like a lead byte, so only a forward scan
    // knows where characters begin.
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype width = isGbkLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return bytes.left(i);
}

QString gbkCut(const QString &text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    qsizetype bytes = 0;
    qsizetype i = 0;
    QStringEncoder enc("GBK");
    while (i < text.size()) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype n = QByteArray(enc.encode(QStringView(text).mid(i, width))).size();
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        i += width;
    }
    return text.left(i);
}

} // namespace zam
