#include "base/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace zam {

namespace {
// Opening a converter is dear (it loads an ICU table); converters keep state and are not thread safe, so each thread
// keeps one of each and resets it before use.
QStringEncoder &encoder()
{
    thread_local QStringEncoder enc("GBK");
    Q_ASSERT(enc.isValid());
    enc.resetState();
    return enc;
}

QStringDecoder &decoder()
{
    thread_local QStringDecoder dec("GBK");
    Q_ASSERT(dec.isValid());
    dec.resetState();
    return dec;
}
} // namespace

// GBK keeps the seven-bit characters as they are; most names, fonts and many texts are only those, and they need no
// converter.
QByteArray gbkEncode(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    return encoder().encode(text);
}

QString gbkDecode(const QByteArray &bytes)
{
    return gbkDecode(bytes.constData(), bytes.size());
}

QString gbkDecode(const char *data, qsizetype size)
{
    if (std::all_of(data, data + size, [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(data, size);
    return decoder().decode(QByteArrayView(data, size));
}

void gbkDecodeInto(QString &out, const char *data, qsizetype size)
{
    if (std::all_of(data, data + size, [](char c) { return uchar(c) < 0x80; })) {
        out.resize(size);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char16_t(uchar(data[i]));
        return;
    }
    QStringDecoder &dec = decoder();
    out.resize(dec.requiredSpace(size));
    QChar *const begin = out.data();
    QChar *const end = dec.appendToBuffer(begin, QByteArrayView(data, size));
    out.resize(end - begin);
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
    QStringEncoder &enc = encoder();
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
