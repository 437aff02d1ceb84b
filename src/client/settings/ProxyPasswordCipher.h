#pragma once

#include <QString>

namespace zam::settings {

// The proxy password in ClientConfig.XML: the hex text of the shared DES routine under the proxy-password key.
// Decrypting raises zam::Exception when the text is not such a hex text.
QString ProxyPasswordEncrypt(const QString &plain, const QString &key);
QString ProxyPasswordDecrypt(const QString &hex, const QString &key);

} // namespace zam::settings
