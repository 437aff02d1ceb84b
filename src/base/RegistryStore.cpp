/*
 * Keeps registry-like keys and string values in one INI file. Each operation takes the same mutex,
 * builds a new IniFile on the store's file and works on the section that sectionName() derives
 * from root and key. Operations that change something save before they let go of the mutex, so two
 * threads cannot overwrite each other's update.
 */
#include "base/RegistryStore.h"

#include <QDir>
#include <QMutex>

#include "base/IniFile.h"
#include "base/Paths.h"

namespace zam::registry {

namespace {
// A function-local static is built at first use, so the store also works from static initialisers.
// The mutex is not recursive: the public functions below must not call one another while holding
// it.
QMutex &storeMutex()
{
    static QMutex m;
    return m;
}

// Brings the spellings of a key to one section name: "/Software/Foo/" under CurrentUser gives
// "HKEY_CURRENT_USER\Software\Foo". An empty key means the root's own section.
QString sectionName(Root root, const QString &key)
{
    QString k = key;
    k.replace(u'/', u'\\');
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    while (k.endsWith(u'\\'))
        k.chop(1);
    const QString prefix =
        root == Root::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
    return k.isEmpty() ? prefix : prefix + u'\\' + k;
}

// The configuration folder may not exist before the first write. A failed mkpath() is not reported
// here; the result is that of save().
bool saveStore(IniFile &ini)
{
    QDir().mkpath(QFileInfo(ini.fileName()).absolutePath());
    return ini.save();
}
} // namespace

QString storeFileName()
{
    return paths::configRoot() + QStringLiteral("/Registry.ini");
}

bool keyExists(Root root, const QString &key)
{
    QMutexLocker lock(&storeMutex());
    return IniFile(storeFileName()).hasSection(sectionName(root, key));
}

bool createKey(Root root, const QString &key)
{
    QMutexLocker lock(&storeMutex());
    IniFile ini(storeFileName());
    const QString section = sectionName(root, key);
    if (ini.hasSection(section))
        return true;
    ini.addSection(section);
    return saveStore(ini);
}

// nullopt means the value is absent, which keeps it apart from a value stored as empty text.
std::optional<QString> readString(Root root, const QString &key, const QString &valueName)
{
    QMutexLocker lock(&storeMutex());
    IniFile ini(storeFileName());
    const QString section = sectionName(root, key);
    if (!ini.hasKey(section, valueName))
        return std::nullopt;
    return ini.readString(section, valueName);
}

bool writeString(Root root, const QString &key, const QString &valueName, const QString &value)
{
    QMutexLocker lock(&storeMutex());
    IniFile ini(storeFileName());
    ini.writeString(sectionName(root, key), valueName, value);
    return saveStore(ini);
}

bool deleteValue(Root root, const QString &key, const QString &valueName)
{
    QMutexLocker lock(&storeMutex());
    IniFile ini(storeFileName());
    const QString section = sectionName(root, key);
    // A value that is already absent counts as deleted, and the file is not rewritten.
    if (!ini.hasKey(section, valueName))
        return true;
    ini.deleteKey(section, valueName);
    return saveStore(ini);
}

QList<QPair<QString, QString>> values(Root root, const QString &key)
{
    QMutexLocker lock(&storeMutex());
    return IniFile(storeFileName()).sectionValues(sectionName(root, key));
}

} // namespace zam::registry
