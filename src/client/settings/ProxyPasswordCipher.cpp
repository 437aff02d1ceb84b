/*
 * Passes the proxy password and its key, both unchanged, to the hex cipher routines of
 * base/HexCipher.h for each direction.
 */
#include "client/settings/ProxyPasswordCipher.h"

#include "base/HexCipher.h"

namespace zam::settings {

QString ProxyPasswordEncrypt(const QString &plain, const QString &key)
{
    return zam::EncryptStrHex(plain, key);
}

QString ProxyPasswordDecrypt(const QString &hex, const QString &key)
{
    return zam::DecryptStrHex(hex, key);
}

} // namespace zam::settings
