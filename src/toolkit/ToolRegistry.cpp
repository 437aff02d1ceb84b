/*
 * Reads string values trimmed, writes them as given, and keeps one machine id in the registry
 * store. GetMachineId ties the helpers together: it reads first, makes a GUID only on a miss, and
 * writes it back for later calls.
 */
#include "toolkit/ToolRegistry.h"

#include <QUuid>

namespace zam::tools {

QString ReadRegistryValue(registry::Root root, const QString &key, const QString &valueName)
{
    return registry::readString(root, key, valueName).value_or(QString()).trimmed();
}

bool WriteRegistryValue(registry::Root root, const QString &key, const QString &valueName, const QString &value)
{
    return registry::writeString(root, key, valueName, value);
}

QString NumberToHex8(quint64 number)
{
    // The mask drops the upper half, so 0x1234567890 gives "34567890" and not ten digits.
    return QStringLiteral("%1").arg(number & 0xFFFFFFFFull, 8, 16, QLatin1Char('0')).toUpper();
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString GetMachineId()
{
    const QString key = QStringLiteral("SOFTWARE\\Halvern");
    QString id = ReadRegistryValue(registry::Root::LocalMachine, key, QStringLiteral("GUID"));
    if (!id.isEmpty())
        return id;
    id = NewGuidText();
    if (id.isEmpty())
        id = QStringLiteral("00000000-0000-0000-0000-000000000000");
    WriteRegistryValue(registry::Root::LocalMachine, key, QStringLiteral("GUID"), id);
    return id;
}

} // namespace zam::tools
