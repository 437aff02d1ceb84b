#pragma once

#include <QString>
#include <QStringList>

// Where the parts of one installation lie. `cmake --install` (and so the package) puts them below a prefix of the
// product's own (for example /opt/zamtrel):
//
//   <prefix>/bin/                  the programs (Zamtrel, Online, Drevik, Tolmar, Sovik) and the tools' own settings
//                                  (Online.ini, Drevik.ini, Config.ini) and the update engine's download folder
//   <prefix>/lib/libPellocart.so   the cache reader library
//   <prefix>/share/zamtrel/        the assets: skins, pictures, language files, XML settings seeds, VekConfig.ini
//   <prefix>/share/dbus-1/services/org.zamtrel.Zamtrel.service   the bus activation file
//
// The main program finds its assets at <bin>/../share/zamtrel (else <bin>/assets); the tools agree through this
// class. Names the tools read from their configuration are written the Windows way, relative to one installation
// folder; resolve() maps them onto the parts: a name without folder goes to the programs (the library to lib, a name
// the assets already hold or VekConfig.ini to the assets), a name with a folder to the assets. Where there is no
// separate asset folder (a folder laid out flat, as the tests' scratch installations) everything stays in the program
// folder.
namespace zam::tools {

class InstallLayout
{
public:
    // The layout around a program folder (the folder of the running tool, ending in "/").
    static InstallLayout ofProgramFolder(const QString &programFolder);

    QString programFolder() const { return m_programs; } // ends in "/"
    QString assetFolder() const { return m_assets; }     // ends in "/"; the program folder when laid out flat
    bool split() const { return m_assets != m_programs; }
    // The prefix holding bin/, lib/ and share/ when split (ends in "/"), else empty.
    QString prefix() const { return m_prefix; }
    QString libraryFile() const; // empty when not split
    QString busFile() const;     // empty when not split

    // The real path of a Windows-style name of the installation, or empty (reason set) when it escapes its part
    // (ResolveInstallPath rules: no "..", no absolute path, no link on the way).
    QString resolve(const QString &relative, QString *reason = nullptr) const;

    static QString libraryName() { return QStringLiteral("libPellocart.so"); }
    static QString busFileName() { return QStringLiteral("org.zamtrel.Zamtrel.service"); }

private:
    QString m_programs, m_assets, m_prefix;
};

} // namespace zam::tools
