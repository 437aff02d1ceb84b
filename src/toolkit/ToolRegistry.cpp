#include "toolkit/ToolRegistry.h"

#include <QFileInfo>
#include <QUuid>

#include "base/IniFile.h"
#include "base/Logging.h"

namespace zam::tools {

QString ReadRegistryValue(registry::Root root, const QString &key, const QString &valueName)
{
    return registry::readString(root, key, valueName).value_or(QString()).trimmed();
}

bool WriteRegistryValue(registry::Root root, const QString &key, const QString &valueName, const QString &value)
{
    return registry::writeString(root, key, valueName, value);
}

namespace {
QString cleanKey(const QString &key)
{
    QString k = key;
    k.replace(u'/', u'\\');
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    while (k.endsWith(u'\\'))
        k.chop(1);
    return k;
}
} // namespace

bool DeleteRegistryKey(registry::Root root, const QString &key)
{
    const QString k = cleanKey(key);
    if (k.trimmed().isEmpty()) {
        qCWarning(lcTools) << "refused to delete a whole registry root";
        return false;
    }
    const QString section = (root == registry::Root::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER\\")
                                                                 : QStringLiteral("HKEY_LOCAL_MACHINE\\")) +
                            k;
    // The store keeps every key as a section named by its full path; the subkeys are the sections below it.
    IniFile ini(registry::storeFileName());
    bool changed = false;
    for (const QString &s : ini.sections()) {
        if (s.compare(section, Qt::CaseInsensitive) == 0 || s.startsWith(section + u'\\', Qt::CaseInsensitive)) {
            ini.eraseSection(s);
            changed = true;
        }
    }
    return !changed || ini.save();
}

bool DeleteRegistryValue(registry::Root root, const QString &key, const QString &valueName)
{
    if (cleanKey(key).trimmed().isEmpty())
        return false;
    return registry::deleteValue(root, key, valueName);
}

QString NumberToHex8(quint64 number)
{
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
