#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace zam {

// A read-only view of a language INI file (GBK text, as the Windows INI routines read it): sections and keys
// found without regard to letter case, the first occurrence wins, values trimmed and one pair of surrounding
// quotes removed, lines starting with ";" ignored. A missing or unreadable file reads as empty, so every read
// returns its default.
class LanguageIni
{
public:
    LanguageIni() = default;
    explicit LanguageIni(const QString &fileName);
    static LanguageIni fromBytes(const QByteArray &bytes);

    bool isEmpty() const { return m_sections.isEmpty(); }
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default for anything else.
    int ReadInteger(const QString &section, const QString &key, int def) const;

private:
    struct Section
    {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    void parse(const QByteArray &bytes);
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};

} // namespace zam
