/*
 * Builds the adapter list from the sysfs entries below m_root and asks Qt for each one's addresses
 * by interface index. Links are resolved to real paths, whose last parts name the bus and device.
 */
#include "tolmar/NetworkAdapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

#include <algorithm>

#include <net/if.h>

namespace zam::tolmar {

QList<NetworkAdapter> SysNetworkAdapters::adapters()
{
    QList<NetworkAdapter> out;
    const QDir dir(m_root);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString base = dir.filePath(name);
        QFile ifindex(base + QStringLiteral("/ifindex"));
        // Entries without a readable ifindex are not interfaces, such as the bonding_masters file,
        // and are skipped.
        if (!ifindex.open(QIODevice::ReadOnly))
            continue;
        NetworkAdapter a;
        a.index = ifindex.readAll().trimmed().toInt();
        QFile flags(base + QStringLiteral("/flags"));
        if (flags.open(QIODevice::ReadOnly)) {
            bool ok = false;
            // Base 0 lets the prefix choose the base: "0x9" reads as 9, which contains the
            // loopback bit 8.
            const uint value = QString::fromLatin1(flags.readAll().trimmed()).toUInt(&ok, 0);
            a.loopback = ok && (value & IFF_LOOPBACK);
        }
        const QString device = QFileInfo(base + QStringLiteral("/device")).canonicalFilePath();
        a.virtualDevice =
            device.isEmpty() || QFileInfo(base).canonicalFilePath().contains(QLatin1String("/devices/virtual/"));
        const QString bus = QFileInfo(base + QStringLiteral("/device/subsystem")).canonicalFilePath();
        if (!device.isEmpty() && !bus.isEmpty()) {
            const QString busName = QFileInfo(bus).fileName().toUpper();
            a.deviceId = busName + u'\\' + QFileInfo(device).fileName().toUpper();
        }
        const QNetworkInterface iface = QNetworkInterface::interfaceFromIndex(a.index);
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            QHostAddress ip = e.ip();
            // Drops the zone, so that "fe80::1%eth0" is listed as "fe80::1".
            ip.setScopeId({});
            a.addresses.append(ip.toString());
        }
        out.append(a);
    }
    // The directory listing is by name, where "eth10" precedes "eth2"; callers get index order
    // instead.
    std::sort(out.begin(), out.end(),
              [](const NetworkAdapter &x, const NetworkAdapter &y) { return x.index < y.index; });
    return out;
}

} // namespace zam::tolmar
