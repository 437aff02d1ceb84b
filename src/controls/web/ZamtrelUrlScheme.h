#pragma once

#include <QString>
#include <QUrl>

// Our own command links ("zamtrel:<command>") in the pages we write ourselves: a click on one reaches the view's
// OnCommand; it never loads anything, and outside pages cannot use it.
namespace zam {

inline constexpr const char *ZamtrelScheme = "zamtrel";

// Registers the scheme with the web engine. Call once in main before the QApplication is made.
void RegisterZamtrelUrlScheme();

// A command link: "zamtrel:" + the command, percent-encoded.
QUrl ZamtrelCommandUrl(const QString &command);
bool IsZamtrelCommandUrl(const QUrl &url);
// The command of a command link (decoded); empty for any other URL.
QString ZamtrelCommand(const QUrl &url);

} // namespace zam
