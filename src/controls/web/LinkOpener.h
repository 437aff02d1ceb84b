#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Where links leave the program for the desktop's browser or mail program. Only http, https and mailto leave;
// anything else (file:, javascript:, the desktop's own handlers) is refused, so a text shown in a view can never
// start a program.
namespace zam {

// The URL a link opens, or an invalid URL when it may not be opened. A mailto address is percent-encoded, so its
// text cannot add headers or recipients of its own.
QUrl SafeLinkUrl(const QUrl &url);
// "mailto:" + the address, percent-encoded; invalid for an empty address.
QUrl MailtoUrl(const QString &address);
// A web address as users type it: without a scheme "http://" is put in front.
QUrl WebAddressUrl(const QString &address);

// Opens the link with the desktop when SafeLinkUrl allows it; false when refused or the desktop failed.
bool OpenLink(const QUrl &url);

// Tests replace the desktop; the function receives the URL that would be opened. Pass {} to restore.
void SetLinkOpenerForTesting(std::function<bool(const QUrl &)> opener);

} // namespace zam
