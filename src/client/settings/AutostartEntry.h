#pragma once

#include <QString>

namespace zam::settings {

// Starting the program when the user logs in: an XDG autostart entry ("<title>.desktop" in the autostart folder)
// that runs the program with "-OSBOOT", so that it knows it was started with the session.
class AutostartEntry
{
public:
    // folder empty: $XDG_CONFIG_HOME/autostart; programPath empty: the running program.
    explicit AutostartEntry(QString title, QString programPath = QString(), QString folder = QString());

    static QString defaultFolder();
    QString filePath() const;

    // Writes the entry (true) or removes it (false); false when the file cannot be written or removed.
    bool apply(bool enabled);
    bool exists() const;

    // The Exec line's value: the program quoted as the desktop-entry rules want it, then " -OSBOOT".
    QString execLine() const;

private:
    QString m_title;
    QString m_program;
    QString m_folder;
};

} // namespace zam::settings
