#pragma once

// The rules of the options pages that need no window: default proxy ports, the mobile-number check, clearing the
// cache folder, the business-trip change test, the head-picture conversion and the hit test of the message-routing
// list.

#include "app/dialogs/options/OptionsValues.h"
#include "app/services/HeadImageJpeg.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zam::app::options {

// The page titles in page order (row = page index).
QStringList OptionsPageTitles();
inline constexpr int OptionsPageCount = 13;

// The port a proxy type puts into the port box: SOCKS5 1080, HTTP 808, none: nothing.
std::optional<int> DefaultProxyPort(int proxyType);

// A mobile number the Apply lets through: blank after trimming, or exactly 11 characters.
bool MobileNumberAcceptable(const QString &text);

// Deletes every file of the folder whose name ends with ".DATA" or ".RSUM" (any letter case: the partial-transfer
// files of received files); other files and subfolders stay. Returns how many were deleted.
int ClearCacheFolder(const QString &folder);

// Whether page 11 must be saved: the check box, the list (as one text) or the selected text differs, case counting.
bool AutoResponseChanged(const AutoResponseValues &stored, const QStringList &texts, bool active,
                         const QString &selectedText);

using zam::app::MakeHeadImageJpeg;

// The column of the message-routing list a click at x falls on: among the columns after the first, the first whose
// middle lies within 8 pixels of x; -1 for none.
int SysMsgColumnAt(int x, const QList<int> &columnWidths);

// The default hot keys the radio buttons of page 8 stand for.
inline const QString DefaultReadMessageHotKey = QStringLiteral("CTRL+ALT+X");
inline const QString DefaultCopyScreenHotKey = QStringLiteral("CTRL+ALT+S");
// A stored hot key is the default when it equals the default text after trimming and upper-casing.
bool IsDefaultHotKey(const QString &stored, const QString &defaultText);

} // namespace zam::app::options
