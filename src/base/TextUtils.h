#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Small text routines shared by the protocol client, the main window, the chat window and the dialogs.
namespace zam {

// Every piece of s between single-character separators, in order. The last piece is always added: an empty text
// gives one empty item and a separator at the end an empty last item.
QStringList SplitString(const QString &s, QChar separator);

// Two items: the text before the first separator and the text after it; without a separator the first item is
// empty and the second is all of s.
QStringList SplitAtFirst(const QString &s, QChar separator);

// The text after the first separator; all of s when there is none.
QString TextAfterSeparator(const QString &s, QChar separator);

// True when s is exactly 11 characters long (no other check).
bool IsMobileNumber(const QString &s);

// Capital initials of the pinyin of GBK Chinese characters. The GBK bytes are read in pairs from the first byte, so
// single-byte characters shift the pairing and add nothing.
QString GetPinyinInitials(const QString &s);

// Standard Base64 (with "=" padding, no line breaks) of the text's GBK bytes.
QString Base64EncodeStr(const QString &s);

// "<index>.gif" of the first weather word of the icon table that occurs in the text; empty when none does.
QString WeatherTextToIconFile(const QString &weatherText);

// The text as HTML: "&", "<", ">", both quote marks, line breaks and blanks are escaped. With linkify, http, https
// and ftp addresses become links that open in a new window.
QString TextToHtml(const QString &text, bool linkify);

// Escapes text for use inside HTML element content or a quoted attribute.
QString HtmlEscape(const QString &text);

// The Windows HTML clipboard text (version 0.9) around a fragment; offsets count GBK bytes.
QByteArray BuildClipboardHtml(const QString &fragment);
QByteArray BuildClipboardHtml(const QByteArray &fragmentBytes);

// Hot-key texts such as "CTRL+ALT+X": virtual key 16, 17, 18 and 65-90 as "Shift", "Ctrl", "Alt" and "A"-"Z".
QString VirtualKeyToText(int key);

// Modifier flags of a hot-key text (alt 1, control 2, shift 4) from its part before "+letter"; 0 when unknown.
enum HotKeyModifier { HotKeyAlt = 1, HotKeyControl = 2, HotKeyShift = 4 };
int HotKeyModifierFlags(const QString &hotKeyText);

} // namespace zam
