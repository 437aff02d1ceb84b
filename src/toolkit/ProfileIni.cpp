/*
 * Reads and writes single values of one INI file, building a fresh IniFile inside each call so
 * that no content is kept between calls. ReadNumber and the typed writes go through the text
 * versions and so share their handling of an empty path: the default for a read, false for a
 * write.
 */
#include "toolkit/ProfileIni.h"

#include <QDir>
#include <QFileInfo>

#include "base/IniFile.h"

namespace zam::tools {

QString ProfileIni::ReadValue(const QString &Section, const QString &Entry, const QString &DefaultValue) const
{
    if (m_path.isEmpty())
        return DefaultValue;
    return IniFile(m_path).readProfileString(Section, Entry, DefaultValue);
}

bool ProfileIni::ReadBool(const QString &Section, const QString &Entry, bool DefaultValue) const
{
    if (m_path.isEmpty())
        return DefaultValue;
    return IniFile(m_path).readProfileBool(Section, Entry, DefaultValue);
}

qint64 ProfileIni::ReadNumber(const QString &Section, const QString &Entry, qint64 DefaultValue) const
{
    bool ok = false;
    // A missing entry arrives as empty text, which does not parse, so the default is returned, as
    // it is for "12abc". A stored "0" does parse and gives 0, whatever the default.
    const qint64 n = ReadValue(Section, Entry).toLongLong(&ok);
    return ok ? n : DefaultValue;
}

bool ProfileIni::WriteValue(const QString &Section, const QString &Entry, const QString &Value) const
{
    if (m_path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    IniFile ini(m_path);
    ini.writeString(Section, Entry, Value);
    return ini.save();
}

bool ProfileIni::WriteValue(const QString &Section, const QString &Entry, qint64 Value) const
{
    return WriteValue(Section, Entry, QString::number(Value));
}

bool ProfileIni::WriteBool(const QString &Section, const QString &Entry, bool Value) const
{
    return WriteValue(Section, Entry, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace zam::tools
