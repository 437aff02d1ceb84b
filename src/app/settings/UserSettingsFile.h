#pragma once

// The main window's settings files: one XML document per topic, one element per key under the root, the value in the
// attribute `Value` (Booleans "True"/"False", numbers as signed decimal text). A per-user file that does not exist yet
// starts as a copy of the seed of the same name shipped in the assets' XML folder.
//
// Reading a file that is broken (not well-formed, a key missing, a value that does not convert) raises
// SettingsFileError; LoadWithReseed then moves the file aside as "<name>.broken" (so the user's values can still be
// recovered by hand) and reads a fresh seed copy. Files are written through the landed settings-XML writer, which
// keeps the document's own form, so a file read and saved without a change stays the same byte for byte.

#include "client/settings/SettingsXml.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace zam::app {

class SettingsFileError : public std::runtime_error
{
public:
    explicit SettingsFileError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

class UserSettingsFile
{
public:
    // Opens path; when it is missing and seedPath is given, the seed is copied there first. Clears a read-only flag.
    // Raises SettingsFileError when the file cannot be read or parsed.
    UserSettingsFile(const QString &path, const QString &seedPath = QString());
    // A document made from text when the file is missing (for files that have no seed).
    static UserSettingsFile OpenOrCreate(const QString &path, const QByteArray &newDocument);

    const QString &Path() const { return m_path; }
    settings::SettingsXmlFile &Xml() { return m_xml; }
    QDomElement Root() const { return m_xml.root(); }

    bool Has(const QString &key) const { return !m_xml.element(key).isNull(); }
    // The key's element; raises when it is missing.
    QDomElement Element(const QString &key) const;

    // Scalar values of the attribute `Value` (or another attribute); each raises when missing or not convertible.
    bool ReadBool(const QString &key, const QString &attribute = QStringLiteral("Value")) const;
    int ReadInt(const QString &key, const QString &attribute = QStringLiteral("Value")) const;
    QString ReadText(const QString &key, const QString &attribute = QStringLiteral("Value")) const;
    // A key with a default: a missing element is added with the default and the file saved at once.
    bool ReadBoolOrAdd(const QString &key, bool defaultValue);
    int ReadIntOrAdd(const QString &key, int defaultValue);

    // Writes into the existing element; raises when it is missing (savers never invent scalar keys).
    void WriteBool(const QString &key, bool value, const QString &attribute = QStringLiteral("Value"));
    void WriteInt(const QString &key, int value, const QString &attribute = QStringLiteral("Value"));
    void WriteText(const QString &key, const QString &value, const QString &attribute = QStringLiteral("Value"));

    // Raises when the document cannot be written.
    void Save();

private:
    UserSettingsFile() = default;
    QString attributeOf(const QString &key, const QString &attribute) const;
    void set(const QString &key, const QString &attribute, const QString &value);

    QString m_path;
    settings::SettingsXmlFile m_xml;
};

// Booleans as the files write them and as they are read back: "True"/"False" in any letter case, or a number
// (0 false, anything else true); anything else is refused.
bool ParseSettingsBool(const QString &text, bool *ok);

// Runs a loader; when it raises, the file is moved aside as "<path>.broken" (an older one replaced) and the loader
// runs once more from a fresh seed copy. A second failure is logged and reported by false: a login never stops at a
// settings file.
bool LoadWithReseed(const QString &path, const std::function<void()> &loader);

} // namespace zam::app
