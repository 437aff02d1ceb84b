#pragma once

#include <QString>

#include "base/RegistryStore.h"

// Registry values of the tool programs over the project's registry store (string values), and the machine id that
// the tool reports carry.
namespace zam::tools {

// The value's text trimmed; empty when the key or value is missing.
QString ReadRegistryValue(registry::Root root, const QString &key, const QString &valueName);
bool WriteRegistryValue(registry::Root root, const QString &key, const QString &valueName, const QString &value);

// Eight upper-case hexadecimal digits of the number's lowest 32 bits ("000000FF" for 255).
QString NumberToHex8(quint64 number);

// A new GUID text of 36 characters: upper-case hexadecimal digits in groups 8-4-4-4-12, no braces.
QString NewGuidText();

// The machine id under HKEY_LOCAL_MACHINE "SOFTWARE\Halvern" "GUID": read, or made and stored when missing. A value
// that exists is returned as it stands.
QString GetMachineId();

} // namespace zam::tools
