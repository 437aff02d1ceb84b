#pragma once

#include <QDomDocument>
#include <QString>

#include <utility>
#include <vector>

namespace zam::settings {

// One XML settings file: one child element of the root per setting, its value in attributes or text. The document is
// rewritten as a whole through a temporary file and a rename. Elements and attributes the program does not know stay
// as they are, and the file keeps its declared encoding, its line ends, its indentation and the order of attributes,
// so that files shared with the installation tools keep their form.
class SettingsXmlFile
{
public:
    SettingsXmlFile() = default;

    // Reads and parses path; false (with errorString) when the file is missing or not well-formed.
    bool load(const QString &path);
    // Parses a document held in memory (a template), remembering path as the file to save to.
    bool loadFromText(const QByteArray &bytes, const QString &path);
    // Writes the document to path (or the loaded path) through QSaveFile; clears a read-only flag first. The file is
    // the user's alone (0600; new folders on the way 0700): settings hold a proxy password and login names.
    bool save(const QString &path = QString());

    // Moves an unreadable file aside (path + ".unreadable-<time>") so that it can be made again; returns the new name,
    // empty when it could not be moved.
    static QString setAside(const QString &path);

    const QString &path() const { return m_path; }
    // Saving goes here from now on (a writable copy of a read-only seed).
    void setPath(const QString &path) { m_path = path; }
    const QString &errorString() const { return m_error; }
    QDomDocument &document() { return m_doc; }
    QDomElement root() const { return m_doc.documentElement(); }

    // The first child element of the root with that name; null when missing.
    QDomElement element(const QString &name) const;
    // The same, creating it at the end of the root when missing.
    QDomElement ensureElement(const QString &name);

    // Attribute access that records the order in which new attributes appear.
    void setAttribute(QDomElement element, const QString &name, const QString &value);
    // Replaces the text content of an element.
    static void setText(QDomElement element, const QString &text);

    // Serialises the document in the file's own form (used by save; public for callers that compare bytes).
    QByteArray serialize() const;

private:
    void captureForm(const QByteArray &bytes, bool gbk);
    QStringList attributeOrder(const QDomElement &e) const;

    QDomDocument m_doc;
    QString m_path;
    QString m_error;
    QString m_encoding; // as declared; empty when the file has no declaration
    bool m_hasDeclaration = false;
    QString m_standalone;
    QByteArray m_newline = "\r\n";
    QString m_indent = QStringLiteral("\t");
    bool m_finalNewline = true;
    bool m_utf8Bom = false;
    // Attribute order per element, in document order; QDom itself keeps attributes in a hash.
    std::vector<std::pair<QDomElement, QStringList>> m_order;
};

// Creates a folder and the missing folders above it for the user alone (0700).
bool makePrivatePath(const QString &folder);

// "True"/"False" as the settings files write Booleans; reading accepts any letter case and "1"/"0".
QString boolText(bool value);
bool parseBool(const QString &text, bool *ok = nullptr);
// A decimal integer attribute; ok false when missing or not a number.
int parseInt(const QString &text, bool *ok = nullptr);

} // namespace zam::settings
