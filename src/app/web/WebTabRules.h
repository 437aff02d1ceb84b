#pragma once

// Rules of the multi-web pane's tab strip and address box, apart from the widgets so they can be checked as tables.

#include <QString>

#include <functional>

namespace zam::app::web {

// The picture of an address: 2 for a local one ("file:" or a drive letter), 1 for "ftp:", else 0.
int AddressImageIndex(const QString &address);

// The text of a tab for a page title: shortened with "..." while wider than 138 pixels, padded with blanks to at least
// 88 pixels, then one blank. width measures a text in pixels.
QString FitTabTitle(const QString &title, const std::function<int(const QString &)> &width);

// Browser tags: the index of the web panel whose login is pending, or one of these.
inline constexpr int NoPendingLogin = -1;
inline constexpr int NewWindowTag = -3;

// Whether opening an address makes a new page (else the first page's browser is reused).
bool OpensNewPage(int tag, int pageCount);

// What closing a page (the close button, or a page's own window.close) does.
enum class CloseAction { ShowBlank, RemovePage };
CloseAction CloseActionFor(int pageCount);

// A typed address is put in front of the list once (letter case ignored), the list kept to at most max entries.
void RememberAddress(QStringList &list, const QString &address, int max = 30);

} // namespace zam::app::web
