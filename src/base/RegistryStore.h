#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The registry's stand-in: a per-user INI file in the configuration folder. Each registry key is a section named
// after its root and path ("HKEY_CURRENT_USER\Software\..."), each string value a key of that section; names are
// matched without regard to letter case, as the registry does. Safe to call from any thread.
namespace zam::registry {

enum class Root { CurrentUser, LocalMachine };

// The store's file: <configRoot>/Registry.ini.
QString storeFileName();

bool keyExists(Root root, const QString &key);
// Creates an empty key when there is none; false when the store cannot be written.
bool createKey(Root root, const QString &key);
std::optional<QString> readString(Root root, const QString &key, const QString &valueName);
bool writeString(Root root, const QString &key, const QString &valueName, const QString &value);
bool deleteValue(Root root, const QString &key, const QString &valueName);
// Value names and data of a key in the order they were written.
QList<QPair<QString, QString>> values(Root root, const QString &key);

} // namespace zam::registry
