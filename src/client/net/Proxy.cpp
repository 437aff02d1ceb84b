/*
 * Stores proxy settings and reports changes through an optional callback. Each setter compares,
 * stores and then calls changed(), so a handler already reads the new value, and setting that same
 * value again inside it does not recurse.
 */
#include "client/net/Proxy.h"

#include "client/net/SocketException.h"

namespace zam {

QString portRangeText()
{
    return QStringLiteral("端口号必须为0-65535之间的数值");
}

void TProxy::changed()
{
    if (OnChange)
        OnChange(this);
}

void TProxy::SetProxyType(TProxyType value)
{
    if (value == m_type)
        return;
    m_type = value;
    changed();
}

void TProxy::SetAddress(const QString &value)
{
    if (value == m_address)
        return;
    m_address = value;
    changed();
}

void TProxy::SetPort(int value)
{
    if (value == m_port)
        return;
    // Tested before the store, so a refused port leaves the old one and fires nothing: 65535
    // passes, 65536 raises.
    if (value < 0 || value > 65535)
        throw TSocketException(portRangeText());
    m_port = value;
    changed();
}

void TProxy::SetUsername(const QString &value)
{
    if (value == m_username)
        return;
    m_username = value;
    changed();
}

void TProxy::SetPassword(const QString &value)
{
    if (value == m_password)
        return;
    m_password = value;
    changed();
}

void TProxy::SetDomain(const QString &value)
{
    if (value == m_domain)
        return;
    m_domain = value;
    changed();
}

void TProxy::Assign(const TProxy &source)
{
    // The target keeps its own OnChange handler.
    m_type = source.m_type;
    m_address = source.m_address;
    m_port = source.m_port;
    m_username = source.m_username;
    m_password = source.m_password;
    m_domain = source.m_domain;
}

} // namespace zam
