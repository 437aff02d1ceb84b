#pragma once

#include <QString>

// One INI file of a tool program, read and written value by value. Each read loads the file as it is now and each
// write saves it at once (through a temporary file), so several objects, and other programs, may point at one file.
// Reading follows the tool programs' rule: trimmed, cut to 2047 bytes, and a missing or empty value or "Unknown" gives
// the caller's default.
namespace zam::tools {

class ProfileIni
{
public:
    ProfileIni() = default;
    explicit ProfileIni(const QString &path)
        : m_path(path)
    {
    }
    void setFilePath(const QString &vData) { m_path = vData; }
    QString filePath() const { return m_path; }

    QString ReadValue(const QString &Section, const QString &Entry, const QString &DefaultValue = {}) const;
    // Any non-zero number or True is true; the default when missing, empty or "Unknown".
    bool ReadBool(const QString &Section, const QString &Entry, bool DefaultValue = false) const;
    // A whole number; the default when missing or not a number.
    qint64 ReadNumber(const QString &Section, const QString &Entry, qint64 DefaultValue = 0) const;

    // True when written; the file and its folder are made when missing. Truth values are written "1" and "0".
    bool WriteValue(const QString &Section, const QString &Entry, const QString &Value) const;
    bool WriteValue(const QString &Section, const QString &Entry, qint64 Value) const;
    bool WriteBool(const QString &Section, const QString &Entry, bool Value) const;

private:
    QString m_path;
};

} // namespace zam::tools
