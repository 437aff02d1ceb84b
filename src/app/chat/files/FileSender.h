#pragma once

#include "app/chat/files/FileRules.h"
#include "app/chat/files/WrittenFiles.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace zam::app {
class IUserNotices;
}

// The chat window's file road in one object: "传文件", drops and pasted files end in SendFile, which picks the route
// and asks what the route needs asked (the offline question, the size limit); the ends of the online missions come
// back here for the server counters, the virus scan and the list of files the missions wrote. The routes themselves
// are the window's (the online mission panel, the offline file node, the team share, the folder dialog).
namespace zam::app::files {

struct TFileSenderServices
{
    // The route input of this moment: connection, login, team window, the contact and its state.
    std::function<RouteInput()> Route;
    // The routes.
    std::function<bool(const QString &path)> SendOnline;
    std::function<void(const QString &path)> SendOffline;
    std::function<void(const QString &path)> SendTeam;
    std::function<void(const QString &folder)> ShowSendFolder;
    // The file dialog of "传文件"; empty when cancelled.
    std::function<QString()> ChooseFile;
    // Largest offline file in MB (0 or less: no limit, no question).
    std::function<int()> OfflineLimit;
    // The "ask before an offline file" option and its saving.
    std::function<bool()> ConfirmOffline;
    std::function<void(bool)> SetConfirmOffline;
    // The offline question; the default shows the dialog. Returns OK and sets dontAskAgain from its box.
    std::function<bool(bool &dontAskAgain)> AskOffline;
    // A counter procedure on the server.
    std::function<void(const QString &procedure, const QString &argument)> Procedure;
    // The scanner of the options.
    std::function<bool()> ScanVirus;
    std::function<QString()> ScanVirusProgram;
    // The desktop: opens a file or folder.
    std::function<void(const QString &path)> Open;
    IUserNotices *Notices = nullptr;
    QWidget *Window = nullptr;
    // The program's folder: its pictures dragged out of the chat view are not sent again from a window drop.
    QString ProgramFolder;
};

class TFileSender
{
public:
    explicit TFileSender(TFileSenderServices services);

    // One file by its route; a folder goes to the folder dialog (contact) or is refused (team).
    void SendFile(const QString &path);
    // "传文件": the file dialog, then the online route (only while connected and logged in).
    void SendFileCommand();
    // "传文件夹": the folder dialog with no folder.
    void SendFolderCommand();
    // Dropped paths on the input box, the window or the chat view.
    void Drop(const QStringList &paths, DropPlace place);

    // The ends of an online mission: counters, the scan of a received file, and the file noted as written.
    void MissionSent(const QString &sourceFile, int64_t size);
    void MissionReceived(const QString &savedFile, int64_t size);
    // The end notices' links: only what a mission wrote opens.
    bool OpenFileLink(const QString &path);
    bool OpenFolderLink(const QString &path);
    const TWrittenFiles &Written() const { return m_written; }

private:
    bool offlineAllowed(const QString &path);

    TFileSenderServices m_s;
    TWrittenFiles m_written;
};

// Where the partial file of a received file is kept: beside the target when big files skip the cache and the file
// is larger than bigFileMB megabytes, else in the cache folder.
QString PartialFolder(bool dontCacheBigFiles, double bigFileMB, int64_t size, const QString &targetFile,
                      const QString &cacheFolder);

} // namespace zam::app::files
