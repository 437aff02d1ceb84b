#pragma once

// The ten captions that key the contact views of the main window, read from the language file's section TMainForm.
// A language change gives new captions; every view registered under an old caption moves to the new one, so views
// are always found by their keys and never by what a translation happens to say.

#include <QString>
#include <QStringList>

namespace zam::app {

// LVSystemMessage, LVMyContacters, LVMoreUser, LVFriends, LVStrangers, LVBlacklists, LVLatests, LVTeams, LVSearch,
// LVAddrbook, in this order.
const QStringList &ViewCaptionNames();

// The ten captions of a language file (unescaped; empty when the file or the key is missing).
QStringList ReadViewCaptions(const QString &languageFile);

// The key a registered view gets after a language change: the new caption when the key equals one of the old ones
// (ignoring case), else the key itself.
QString RekeyView(const QString &key, const QStringList &oldCaptions, const QStringList &newCaptions);

} // namespace zam::app
