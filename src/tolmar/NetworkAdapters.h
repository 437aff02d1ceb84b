#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The machine's network adapters with their addresses, for the wizard's choice of a server.
namespace zam::tolmar {

struct NetworkAdapter
{
    int index = 0;              // the system's interface index
    QString deviceId;           // "PCI\<slot>" for an adapter on the PCI bus, else the bus name or empty
    QStringList addresses;      // IPv4 and IPv6 texts
    bool loopback = false;      // the interface's loopback flag is set
    bool virtualDevice = false; // no hardware behind it (a bridge, tunnel, veth, ifb...): /sys lists it as virtual
};

class NetworkAdapters
{
public:
    virtual ~NetworkAdapters() = default;
    virtual QList<NetworkAdapter> adapters() = 0;
};

// The adapters of /sys/class/net (bus from each one's "device" link; loopback from its flags; virtual when it has no
// device or lies below /sys/devices/virtual), with the addresses the system gives them.
class SysNetworkAdapters final : public NetworkAdapters
{
public:
    explicit SysNetworkAdapters(const QString &root = QStringLiteral("/sys/class/net"))
        : m_root(root)
    {
    }
    QList<NetworkAdapter> adapters() override;

private:
    QString m_root;
};

// Test adapters.
class FixedNetworkAdapters final : public NetworkAdapters
{
public:
    QList<NetworkAdapter> list;
    QList<NetworkAdapter> adapters() override { return list; }
};

} // namespace zam::tolmar
