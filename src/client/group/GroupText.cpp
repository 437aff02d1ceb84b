/*
 * Converts group texts between their wire form and what the program shows, and filters values
 * received from the service. escapeText and restoreText are counterparts whose replacements must
 * run in opposite order; toHtml expects real line breaks, as restoreText yields them.
 */
#include "client/group/GroupText.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace zam::group {

namespace {
const QString wireBreak = QStringLiteral("\\r\\n");
const QString typedBreak = QStringLiteral("[\\r][\\n]");
} // namespace

QString restoreText(const QString &wire)
{
    QString text = wire;
    // Real breaks come first: the other way round, a typed \r\n just freed from its brackets would
    // turn into a line break too.
    text.replace(wireBreak, QStringLiteral("\r\n"));
    text.replace(typedBreak, wireBreak);
    return text;
}

QString escapeText(const QString &text)
{
    QString wire = text;
    // Typed sequences get their brackets before real breaks are converted; otherwise the freshly
    // written \r\n codes would be bracketed as well.
    wire.replace(wireBreak, typedBreak);
    wire.replace(QStringLiteral("\r\n"), wireBreak);
    wire.replace(QLatin1Char('\n'), wireBreak);
    return wire;
}

QString fontText(const QJsonArray &style)
{
    if (style.size() < 4)
        return {};
    for (const QJsonValue &v : style) {
        if (!v.isString())
            return {};
    }
    // Styles precede colour here, unlike on the wire: Arial, 9, red, bold becomes "Arial", 9,
    // [bold], [red].
    return QStringLiteral("\"%1\", %2, [%3]").arg(style[0].toString(), style[1].toString(), style[3].toString()) +
           QStringLiteral(", [%1]").arg(style[2].toString());
}

int64_t serverStampSeconds(double timestampMs)
{
    if (!std::isfinite(timestampMs))
        return 0;
    // Halves round away from zero: 1499 ms gives 1, 1500 ms gives 2.
    return std::llround(timestampMs / 1000.0);
}

QDateTime serverZoneTime(int64_t stampSeconds)
{
    // Every member reads a line's time in the service's zone, UTC+8, whatever the zone of the own machine: the same
    // line never shows two different times in one group.
    return QDateTime::fromSecsSinceEpoch(stampSeconds, QTimeZone(ServiceZoneOffset));
}

bool isHexHash(const QString &hash)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,128}$"));
    return hex.match(hash).hasMatch();
}

// Without a separator lastIndexOf gives -1, so mid starts at 0 and keeps the whole text.
// "a/b\c.png" yields "c.png", while "a/" leaves nothing and is rejected.
std::optional<QString> safePictureName(const QString &file)
{
    // Both separators count: the name comes from peers on any system.
    QString name = file.mid(file.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 200)
        return std::nullopt;
    for (const QChar c : std::as_const(name)) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char(':'))
            return std::nullopt;
    }
    return name;
}

QString toHtml(const QString &text)
{
    // Escaping comes first, or the inserted break tags would be escaped themselves.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

} // namespace zam::group
