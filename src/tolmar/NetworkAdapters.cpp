#include "tolmar/NetworkAdapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

#include <algorithm>

namespace zam::tolmar {

QList<NetworkAdapter> SysNetworkAdapters::adapters()
{
    QList<NetworkAdapter> out;
    const QDir dir(m_root);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString base = dir.filePath(name);
        QFile ifindex(base + QStringLiteral("/ifindex"));
        if (!ifindex.open(QIODevice::ReadOnly))
            continue;
        NetworkAdapter a;
        a.index = ifindex.readAll().trimmed().toInt();
        const QString device = QFileInfo(base + QStringLiteral("/device")).canonicalFilePath();
        const QString bus = QFileInfo(base + QStringLiteral("/device/subsystem")).canonicalFilePath();
        if (!device.isEmpty() && !bus.isEmpty()) {
            const QString busName = QFileInfo(bus).fileName().toUpper();
            a.deviceId = busName + u'\\' + QFileInfo(device).fileName().toUpper();
        }
        const QNetworkInterface iface = QNetworkInterface::interfaceFromIndex(a.index);
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            QHostAddress ip = e.ip();
            ip.setScopeId({});
            a.addresses.append(ip.toString());
        }
        out.append(a);
    }
    std::sort(out.begin(), out.end(),
              [](const NetworkAdapter &x, const NetworkAdapter &y) { return x.index < y.index; });
    return out;
}

} // namespace zam::tolmar
