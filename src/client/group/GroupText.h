#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QString>

#include <optional>

// Texts of the group service as they arrive and as they leave: line breaks, font text, times and picture names.
namespace zam::group {

// Line breaks travel as the literal four characters \r\n; a literal \r\n typed by the user travels as "[\r][\n]".
QString restoreText(const QString &wire);
QString escapeText(const QString &text);

// The font description text of a line from its "style" array: font name, size, colour and styles (in that order on
// the wire). Anything but four texts gives an empty style, so the line still shows in the default font.
QString fontText(const QJsonArray &style);

// The server's send time (milliseconds since the epoch, UTC) rounded to seconds, and the same instant as every
// member is shown it: in the service's zone (UTC+8, timestamp 0 is 1970-01-01 08:00:00), not the machine's.
inline constexpr int ServiceZoneOffset = 8 * 3600;
int64_t serverStampSeconds(double timestampMs);
QDateTime serverZoneTime(int64_t stampSeconds);

// A picture's hash names it on the service and locally; only hex digits are taken.
bool isHexHash(const QString &hash);
// The file name a picture is saved under: the base name of the service's "file" (no folders, no "." or ".."), or
// nullopt when nothing safe is left.
std::optional<QString> safePictureName(const QString &file);

// A plain text of the service (a line, a sender, a group name) made safe for the HTML of a chat view.
QString toHtml(const QString &text);

} // namespace zam::group
