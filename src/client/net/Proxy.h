#pragma once

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <cstdint>
#include <functional>

namespace zam {

enum TProxyType { ptNone = 0, ptSocks5 = 1, ptHttp = 2 };

// The proxy settings each socket owns. Setters fire OnChange only when the value really changes.
class TProxy
{
public:
    TProxyType ProxyType() const { return m_type; }
    const QString &Address() const { return m_address; }
    int Port() const { return m_port; }
    const QString &Username() const { return m_username; }
    const QString &Password() const { return m_password; }
    const QString &Domain() const { return m_domain; }

    void SetProxyType(TProxyType value);
    void SetAddress(const QString &value);
    // Raises TSocketException "端口号必须为0-65535之间的数值" for a changed value outside 0..65535.
    void SetPort(int value);
    void SetUsername(const QString &value);
    void SetPassword(const QString &value);
    void SetDomain(const QString &value);

    // Copies the six values without firing OnChange.
    void Assign(const TProxy &source);

    std::function<void(TProxy *Sender)> OnChange;

private:
    void changed();

    TProxyType m_type = ptNone;
    QString m_address;
    int m_port = 0;
    QString m_username;
    QString m_password;
    QString m_domain;
};

// The request kinds of the SOCKS5 connector.
enum TSocksCommand { scConnect = 0, scUdpAssociate = 1, scBind = 2 };

// The text of a SOCKS5 reply code.
QString SocksReplyText(int rep);

// Opens a SOCKS5 tunnel (RFC 1928, user and password per RFC 1929) and returns the connected socket, which then
// belongs to the caller. BoundAddress receives the proxy's bound address (the UDP relay for an association).
int ConnectViaSocks5(const QString &Host, uint16_t Port, const QString &ProxyAddress, uint16_t ProxyPort,
                     const QString &Username, const QString &Password, TSocksCommand Command,
                     sockaddr_in &BoundAddress);

// Opens an HTTP CONNECT tunnel with Basic or NTLM authentication and returns the connected socket. Bytes the proxy
// sent after the header of its 200 reply (the start of the tunnelled stream) go to pending.
int ConnectViaHttpProxy(const QString &Host, uint16_t Port, const QString &ProxyAddress, uint16_t ProxyPort,
                        const QString &Username, const QString &Password, const QString &Domain,
                        QByteArray *pending = nullptr);

// A fresh TCP connection to the proxy (its address is dotted text, never looked up); raises the connectors' texts.
int openProxySocket(const QString &proxyAddress, uint16_t proxyPort);

// The port-range text shared by every port setter of the socket layer.
QString portRangeText();

} // namespace zam
