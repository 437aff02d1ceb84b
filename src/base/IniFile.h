#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An INI file as the Windows profile routines read it, kept byte for byte where it is not changed: sections and keys
// are found without regard to letter case (the first occurrence wins), a value is trimmed and loses one pair of
// surrounding quotes, and comments, blank lines and anything unknown stay where they were. Text on disk is GBK (or
// UTF-8 when the file starts with a UTF-8 byte-order mark, which is kept); the line ending of the file is kept.
// Saving writes a temporary file and renames it over the old one. Not thread safe: one owner at a time.
namespace zam {

class IniFile
{
public:
    IniFile() = default;
    // Loads the file when it exists; a missing file is an empty INI that save() creates.
    explicit IniFile(const QString &fileName);

    bool load(const QString &fileName);
    void loadFromData(const QByteArray &data);
    QByteArray toData() const;
    // Writes to fileName() (or the given path) through a temporary file; false when it cannot be written.
    bool save() const;
    bool saveAs(const QString &fileName);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    bool isModified() const { return m_modified; }

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    // Keys and values of a section in file order.
    QList<QPair<QString, QString>> sectionValues(const QString &section) const;
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;
    // The tool programs' reading rule: the value trimmed and cut to 2047 GBK bytes (never inside a character); a
    // missing or empty value, or the text "Unknown", gives the default.
    QString readProfileString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // The tool programs' truth values: any non-zero number or the word True (any case) is true; a missing, empty or
    // "Unknown" value gives the default, any other text false.
    bool readProfileBool(const QString &section, const QString &key, bool defaultValue = false) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Adds an empty section when there is none of that name.
    void addSection(const QString &section);

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    enum class Kind { Other, Section, Value };
    struct Line
    {
        Kind kind = Kind::Other;
        QByteArray raw; // without the line ending
        QString name;   // section name or key
        QString value;  // value of a key line, as read
    };

    QByteArray encode(const QString &text) const;
    QString decode(const QByteArray &bytes) const;
    Line parse(const QByteArray &raw) const;
    qsizetype findSection(const QString &section) const;
    // End (exclusive) of the section that starts at line index start.
    qsizetype sectionEnd(qsizetype start) const;
    qsizetype findKey(qsizetype sectionStart, const QString &key) const;

    QString m_fileName;
    QList<Line> m_lines;
    QByteArray m_eol = "\n";
    bool m_utf8 = false;
    bool m_endsWithEol = true;
    bool m_modified = false;
};

} // namespace zam
