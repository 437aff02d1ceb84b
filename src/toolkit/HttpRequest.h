#pragma once

#include <QByteArray>
#include <QString>

// One HTTP request of the tool programs, waited for on the calling thread (events are served meanwhile). https
// servers are checked against the system's certificates; plain http stays possible, it is the reports' protocol.
namespace zam::tools {

inline constexpr char kToolUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// The answer's text, or "404" on any failure: no connection, an error status (400 or more), an empty answer, or no
// answer within timeoutMs. An empty body sends a request without one.
QString HttpRequest(const QString &method, const QString &url, const QString &body = {}, int timeoutMs = 30000);

// The answer's bytes as text: bytes below 128 are ASCII, a byte of 128 or more joins the next byte into one GBK
// character; a lead byte at the end gives the empty text.
QString BytesToText(const QByteArray &bytes);

} // namespace zam::tools
