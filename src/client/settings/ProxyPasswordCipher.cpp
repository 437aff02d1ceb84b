#include "client/settings/ProxyPasswordCipher.h"

#include "base/Exception.h"

#include <QRegularExpression>

#if __has_include("base/Digests.h")
#include "base/Digests.h"
#define ZAM_HAVE_DIGESTS 1
#endif

namespace zam::settings {

QString ProxyPasswordEncrypt(const QString &plain, const QString &key)
{
#ifdef ZAM_HAVE_DIGESTS
    return EncryptStrHex(plain, key);
#else
    Q_UNUSED(plain);
    Q_UNUSED(key);
    throw zam::Exception(QStringLiteral("proxy password cipher not built"));
#endif
}

QString ProxyPasswordDecrypt(const QString &hex, const QString &key)
{
    static const QRegularExpression hexText(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hexText.match(hex).hasMatch())
        throw zam::Exception(QStringLiteral("ProxyServer/Password is not a hexadecimal text"));
#ifdef ZAM_HAVE_DIGESTS
    return DecryptStrHex(hex, key);
#else
    Q_UNUSED(key);
    throw zam::Exception(QStringLiteral("proxy password cipher not built"));
#endif
}

} // namespace zam::settings
