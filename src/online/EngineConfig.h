#pragma once

#include <QDateTime>
#include <QString>

#include "toolkit/ProfileIni.h"

// The engine's command line and the settings of its INI ("Online.ini" beside the program, section "Main").
namespace zam::online {

struct CommandLine
{
    // Double quotes removed, trimmed, upper case: what the event report sends.
    QString cleaned;
    bool startHidden = false; // "/C"
    bool stayHidden = false;  // "/H"
    bool forceUpdate = false; // "/F"
    bool quietMode = false;   // "/Q"
    int skinNumber = 0;       // "/S" and a digit; 0, 1 or 2

    // A switch counts wherever its two characters occur.
    static CommandLine parse(const QString &arguments);
};

struct EngineConfig
{
    QString Title;
    QString Server;
    QString Port;
    QString PubPath;     // "/" separated, ends in "/"
    QString HomePath;    // "/" separated, ends in "/"
    QString HomePathIni; // as written in the INI (reported as UDP)
    QString SavePath;    // "/" separated relative folder, ends in "/"
    QString IniFile;
    QString SupFile;
    int UpCount = 0;
    QString SnapshotText;
    QDateTime Snapshot;
    bool Crash = false;
    bool Delay = false;
    // The second server tried when the configured one fails (host[:port], or a URL base with its scheme); none by
    // default, and then nothing ever goes anywhere but the configured server.
    QString FBack;
    QString ProductId;

    // The program's title: "Title", or "在线更新".
    QString programTitle() const;

    // Reads the main section; writes "Snapshot" with now when it is empty.
    static EngineConfig load(const tools::ProfileIni &ini, const QDateTime &now);
};

} // namespace zam::online
