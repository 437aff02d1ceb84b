/*
 * Wraps one XML settings file: opening loads it, the readers and writers work on the document in
 * memory, and Save puts it on disk. Values are attributes of elements found by key, and a missing
 * element or unreadable value throws SettingsFileError with the path in its text. Plain writes
 * stay in memory until Save, while the OrAdd readers save at once when they add an element.
 * LoadWithReseed builds on these exceptions to replace a broken file.
 */
#include "app/settings/UserSettingsFile.h"

#include "app/settings/SettingsLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zam::app {

namespace {

// QFile::copy carries the permissions over, so a copy of a read-only seed would be read-only too
// and a later Save could fail.
void makeWritable(const QString &path)
{
    const QFile::Permissions p = QFile::permissions(path);
    if (!(p & QFile::WriteOwner))
        QFile::setPermissions(path, p | QFile::WriteOwner | QFile::ReadOwner);
}

} // namespace

UserSettingsFile::UserSettingsFile(const QString &path, const QString &seedPath)
    : m_path(path)
{
    // The seed is used only when the file does not exist; an existing but broken file is left
    // alone and fails in the load below.
    if (!QFileInfo::exists(path) && !seedPath.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFile::copy(seedPath, path))
            throw SettingsFileError(QStringLiteral("cannot copy the seed %1 to %2").arg(seedPath, path));
    }
    if (QFileInfo::exists(path))
        makeWritable(path);
    if (!m_xml.load(path))
        throw SettingsFileError(QStringLiteral("%1: %2").arg(path, m_xml.errorString()));
}

UserSettingsFile UserSettingsFile::OpenOrCreate(const QString &path, const QByteArray &newDocument)
{
    if (QFileInfo::exists(path))
        return UserSettingsFile(path);
    // The new document exists only in memory, under the path it will have; no file appears until
    // Save is called.
    UserSettingsFile file;
    file.m_path = path;
    if (!file.m_xml.loadFromText(newDocument, path))
        throw SettingsFileError(QStringLiteral("%1: %2").arg(path, file.m_xml.errorString()));
    return file;
}

QDomElement UserSettingsFile::Element(const QString &key) const
{
    const QDomElement e = m_xml.element(key);
    if (e.isNull())
        throw SettingsFileError(QStringLiteral("%1: no element %2").arg(m_path, key));
    return e;
}

QString UserSettingsFile::attributeOf(const QString &key, const QString &attribute) const
{
    const QDomElement e = Element(key);
    // An attribute that is there but empty passes and gives an empty text; only an absent one
    // throws.
    if (!e.hasAttribute(attribute))
        throw SettingsFileError(QStringLiteral("%1: %2 has no attribute %3").arg(m_path, key, attribute));
    return e.attribute(attribute);
}

// Accepts "True" and "False" in any letter case, or a whole number where nonzero is true: " -1 "
// gives true and "0" false. For other text such as "yes", *ok becomes false and so does the
// result. The ok pointer must not be null.
bool ParseSettingsBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const long long n = t.toLongLong(ok);
    return *ok && n != 0;
}

bool UserSettingsFile::ReadBool(const QString &key, const QString &attribute) const
{
    bool ok = false;
    const bool v = ParseSettingsBool(attributeOf(key, attribute), &ok);
    if (!ok)
        throw SettingsFileError(QStringLiteral("%1: %2 is not a Boolean").arg(m_path, key));
    return v;
}

int UserSettingsFile::ReadInt(const QString &key, const QString &attribute) const
{
    bool ok = false;
    // toInt takes the whole text or fails: " 42 " gives 42, while "4x", an empty text and a number
    // too large for int throw.
    const int v = attributeOf(key, attribute).trimmed().toInt(&ok);
    if (!ok)
        throw SettingsFileError(QStringLiteral("%1: %2 is not a number").arg(m_path, key));
    return v;
}

QString UserSettingsFile::ReadText(const QString &key, const QString &attribute) const
{
    return attributeOf(key, attribute);
}

bool UserSettingsFile::ReadBoolOrAdd(const QString &key, bool defaultValue)
{
    // Only a missing element gets the default. One that is present with a malformed value still
    // throws in ReadBool below.
    if (!Has(key)) {
        m_xml.setAttribute(m_xml.ensureElement(key), QStringLiteral("Value"), settings::boolText(defaultValue));
        Save();
    }
    return ReadBool(key);
}

int UserSettingsFile::ReadIntOrAdd(const QString &key, int defaultValue)
{
    if (!Has(key)) {
        m_xml.setAttribute(m_xml.ensureElement(key), QStringLiteral("Value"), QString::number(defaultValue));
        Save();
    }
    return ReadInt(key);
}

void UserSettingsFile::set(const QString &key, const QString &attribute, const QString &value)
{
    // Element throws on an unknown key, so a write cannot add an element; a misspelled key shows
    // up as an error.
    m_xml.setAttribute(Element(key), attribute, value);
}

void UserSettingsFile::WriteBool(const QString &key, bool value, const QString &attribute)
{
    set(key, attribute, settings::boolText(value));
}

void UserSettingsFile::WriteInt(const QString &key, int value, const QString &attribute)
{
    set(key, attribute, QString::number(value));
}

void UserSettingsFile::WriteText(const QString &key, const QString &value, const QString &attribute)
{
    set(key, attribute, value);
}

void UserSettingsFile::Save()
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!m_xml.save(m_path))
        throw SettingsFileError(QStringLiteral("%1: %2").arg(m_path, m_xml.errorString()));
}

// Runs the loader and, if it throws, moves the file aside and runs it once more. The loader has to
// open the file itself with its seed, as the freed path is what makes the constructor copy the
// seed again. It must also bear a second run after stopping halfway. A false result means that
// both runs failed.
bool LoadWithReseed(const QString &path, const std::function<void()> &loader)
{
    try {
        loader();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "settings file broken, starting again from its seed:" << e.what();
    }
    // Kept aside rather than deleted: the user's values in it can still be recovered.
    const QString aside = path + QStringLiteral(".broken");
    // The older kept copy is removed because rename does not overwrite. If the rename fails, the
    // file is deleted, since the second run would otherwise meet the same broken file.
    if (QFileInfo::exists(path)) {
        QFile::remove(aside);
        if (!QFile::rename(path, aside))
            QFile::remove(path);
    }
    try {
        loader();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "settings file still unreadable after reseeding:" << e.what();
        return false;
    }
}

} // namespace zam::app
