/*
 * Prepares report text by replacement passes over copies, leaving the caller's text alone. A
 * message value goes through ReportMessageText before it joins a pair; the whole body is then
 * masked and last encoded. Encoding first would not work, since MaskReportWords would turn the "%"
 * of each escape into "[20]".
 */
#include "toolkit/ToolReport.h"

#include <QStringList>

#include "base/Gbk.h"

namespace zam::tools {

namespace {
// A word's position is the number it is masked with ("truncate" gives "[0]", ";" gives "[32]"), so
// inserting or moving a word renumbers those after it.
const char *const kMaskedWords[] = {
    "truncate", "declare", "update", "delete", "select", "insert", "format", "master", "count", "char", "copy",
    "exec",     "mid",     "chr",    "and",    "cmd",    "dir",    "xp_",    "sp_",    "--",    "%",    "*",
    "'",        "$",       "+",      ")",      "(",      ">",      "<",      "\\",     "^",     ":",    ";"};
} // namespace

QString MaskReportWords(const QString &text)
{
    QString out = text;
    int index = 0;
    for (const char *word : kMaskedWords)
        out.replace(QLatin1String(word), u'[' + QString::number(index++) + u']', Qt::CaseInsensitive);
    return out;
}

QString UrlEncodeReportText(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'=' ||
            c == u'&') {
            out += ch;
            continue;
        }
        const QByteArray bytes = c < 128 ? QByteArray(1, static_cast<char>(c)) : gbkEncode(QString(ch));
        for (const char b : bytes)
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString ReportMessageText(const QString &text)
{
    QString out = text;
    out.replace(u'?', QChar(0xFF1F));
    out.replace(u'&', QChar(0xFE60));
    return out;
}

} // namespace zam::tools
