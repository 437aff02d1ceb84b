#pragma once

#include <QColor>
#include <QJsonArray>
#include <QString>
#include <QUrl>

// Escaping for every place a text can go in the HTML we write into the chat view. Everything a peer sends (message
// text, font name, login, file names) passes through one of these on its way into the page; nothing from outside is
// ever pasted into markup, a style, a URL or a script as it is.
namespace zam::app::html {

// Element content: markup characters become entities, line breaks become <br>, runs of blanks stay visible, other
// control characters are dropped.
QString Text(const QString &text);
// The value of a double-quoted attribute.
QString Attr(const QString &text);
// A web address from a message: the URL when it is http or https with a host, otherwise an invalid URL.
QUrl SafeWebUrl(const QString &text);
// A URL as the value of an href or src attribute (fully percent-encoded, then escaped for the attribute).
QString UrlAttr(const QUrl &url);
// A local file or a path relative to the page's base as a src attribute value.
QString FileSrcAttr(const QString &path);
// Our own command link ("zamtrel:" + command) as an attribute value.
QString CommandAttr(const QString &command);
// A CSS string literal in double quotes (for url(...) and font families); put it into a style attribute with Attr.
QString CssString(const QString &text);
// A font name as a CSS font-family value: only letters, digits, blanks and "-_." stay; an empty result gives the
// default chat font.
QString CssFamily(const QString &fontName);
// "#RRGGBB".
QString CssColor(const QColor &color);
// A JavaScript string literal (double-quoted) that cannot end a script element or a line.
QString ScriptString(const QString &text);
// The same for an array of values: a JSON literal to hand to a script of our own.
QString ScriptArguments(const QJsonArray &args);

// Text with http and https addresses made into links; everything else as Text().
QString TextWithLinks(const QString &text);
// Text() or TextWithLinks() by the option.
QString MessageText(const QString &text, bool allowUrl);

} // namespace zam::app::html
