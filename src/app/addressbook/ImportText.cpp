/*
 * Loads a contact file as raw bytes and, as a separate step, turns such bytes into text. Keeping
 * the two apart lets a caller hand the bytes to a binary reader instead.
 */
#include "app/addressbook/ImportText.h"

#include "base/Gbk.h"

#include <QFile>
#include <QStringDecoder>

namespace zam::app {

QString DecodeContactFileText(const QByteArray &bytes)
{
    // The mark is cut off, or it would stick to the first line's text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder's call decodes only on conversion to QString; with auto, hasError would be asked
    // too early.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return gbkDecode(bytes);
}

bool ReadContactFile(const QString &fileName, QByteArray &bytes, QString &error, qint64 maxBytes)
{
    QFile f(fileName);
    if (!f.exists()) {
        error = QStringLiteral("文件不存在：%1").arg(fileName);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法打开文件：%1").arg(fileName);
        return false;
    }
    // Checked before readAll, so an oversized file is never loaded; exactly maxBytes is still
    // accepted.
    if (f.size() > maxBytes) {
        error = QStringLiteral("文件太大：%1").arg(fileName);
        return false;
    }
    bytes = f.readAll();
    return true;
}

} // namespace zam::app
