/*
 * Carries a path from a click or a drop to one of the hooks in m_s, and reacts when a transfer has
 * ended. Drop turns its paths into steps and hands the file steps to SendFile, which picks the
 * route and, for an offline file, asks offlineAllowed first. SendFileCommand goes straight to the
 * online hook instead. A hook that is not set makes its step do nothing or fall back to a default.
 * MissionReceived fills m_written, and the two link methods open nothing that it does not approve.
 */
#include "app/chat/files/FileSender.h"

#include "app/chat/files/ConfirmDialogs.h"
#include "app/chat/files/VirusScanner.h"
#include "app/services/UserNotices.h"

#include <QFileInfo>

namespace zam::app::files {

namespace {
const QString SendErrorTitle = QStringLiteral("发送文件时出错");
}

TFileSender::TFileSender(TFileSenderServices services)
    : m_s(std::move(services))
{
}

// The question comes before the size check, and both are skipped when the limit is 0 or less. A
// "no" from the user returns false without a notice, while a file that is too large is explained.
bool TFileSender::offlineAllowed(const QString &path)
{
    const int limit = m_s.OfflineLimit ? m_s.OfflineLimit() : 0;
    if (limit <= 0)
        return true;
    if (m_s.ConfirmOffline && m_s.ConfirmOffline()) {
        bool dontAsk = false;
        bool ok = false;
        if (m_s.AskOffline) {
            ok = m_s.AskOffline(dontAsk);
        } else {
            TConfirmSendOfflineFileDialog dialog(m_s.Window);
            ok = dialog.exec() == QDialog::Accepted;
            dontAsk = dialog.DontAskAgain();
        }
        // The box counts whatever button closed the question.
        if (dontAsk && m_s.SetConfirmOffline)
            m_s.SetConfirmOffline(false);
        if (!ok)
            return false;
    }
    // The limit is widened before the multiplication, since 2048 * 1048576 no longer fits a 32-bit
    // int. A file of exactly the limit passes: with a limit of 10, 10485760 bytes go and 10485761
    // are refused.
    if (QFileInfo(path).size() > int64_t(limit) * 1048576) {
        if (m_s.Notices)
            m_s.Notices->Information(SendErrorTitle, QStringLiteral("发送文件大小不允许超过 %1M ！").arg(limit));
        return false;
    }
    return true;
}

void TFileSender::SendFile(const QString &path)
{
    // Read once, so that both calls of ChooseRoute below judge the same connection and contact
    // state.
    const RouteInput in = m_s.Route ? m_s.Route() : RouteInput{};
    const QFileInfo info(path);
    switch (ChooseRoute(in)) {
    case FileRoute::None:
        return;
    case FileRoute::Team:
        if (info.isDir()) {
            if (m_s.Notices)
                m_s.Notices->Information(QStringLiteral("提示"), FolderToTeamText);
        } else if (info.isFile() && m_s.SendTeam) {
            m_s.SendTeam(info.absoluteFilePath());
        }
        return;
    case FileRoute::Offline:
    case FileRoute::Online:
        // A folder never goes to a file route: it has its own dialog.
        if (info.isDir()) {
            if (m_s.ShowSendFolder)
                m_s.ShowSendFolder(info.absoluteFilePath());
            return;
        }
        // A path that is gone or is no regular file ends here in silence, before the offline
        // question could be asked about it.
        if (!info.isFile())
            return;
        if (ChooseRoute(in) == FileRoute::Online) {
            if (m_s.SendOnline)
                m_s.SendOnline(info.absoluteFilePath());
        } else if (offlineAllowed(path) && m_s.SendOffline) {
            m_s.SendOffline(info.absoluteFilePath());
        }
        return;
    }
}

void TFileSender::SendFileCommand()
{
    const RouteInput in = m_s.Route ? m_s.Route() : RouteInput{};
    if (!in.connected || !in.loggedIn || !m_s.ChooseFile)
        return;
    const QString file = m_s.ChooseFile();
    if (!file.isEmpty() && QFileInfo(file).isFile() && m_s.SendOnline)
        m_s.SendOnline(QFileInfo(file).absoluteFilePath());
}

void TFileSender::SendFolderCommand()
{
    if (m_s.ShowSendFolder)
        m_s.ShowSendFolder(QString());
}

void TFileSender::Drop(const QStringList &paths, DropPlace place)
{
    // This reading only shapes the plan; SendFile reads the route again for its own file, so a
    // change between two steps is noticed.
    const RouteInput in = m_s.Route ? m_s.Route() : RouteInput{};
    const bool online = in.connected && in.loggedIn;
    for (const DropStep &step : PlanDrop(paths, place, in.isTeam, online, m_s.ProgramFolder)) {
        switch (step.kind) {
        case DropStep::SendFile:
            SendFile(step.path);
            break;
        case DropStep::SendFolder:
            if (m_s.ShowSendFolder)
                m_s.ShowSendFolder(step.path);
            break;
        case DropStep::FolderRefused:
            if (m_s.Notices)
                m_s.Notices->Information(QStringLiteral("提示"), FolderToTeamText);
            break;
        }
    }
}

void TFileSender::MissionSent(const QString &sourceFile, int64_t size)
{
    if (!m_s.Procedure)
        return;
    m_s.Procedure(QStringLiteral("Inc_Log_SendFilesLength"), QString::number(size));
    m_s.Procedure(QStringLiteral("Inc_FileExt_Log_Counter_Sender"), ExtensionCounterArgument(sourceFile, size));
}

void TFileSender::MissionReceived(const QString &savedFile, int64_t size)
{
    // Noted first and whatever hooks are set, because OpenFileLink and OpenFolderLink ask this
    // list later.
    m_written.Add(savedFile);
    if (m_s.Procedure) {
        m_s.Procedure(QStringLiteral("Inc_Log_RecvFilesLength"), QString::number(size));
        m_s.Procedure(QStringLiteral("Inc_FileExt_Log_Counter_Recver"), ExtensionCounterArgument(savedFile, size));
    }
    StartVirusScan(m_s.ScanVirus && m_s.ScanVirus(), m_s.ScanVirusProgram ? m_s.ScanVirusProgram() : QString(),
                   savedFile);
}

bool TFileSender::OpenFileLink(const QString &path)
{
    if (!m_written.MayOpenFile(path) || !m_s.Open)
        return false;
    m_s.Open(path);
    return true;
}

bool TFileSender::OpenFolderLink(const QString &path)
{
    const QString folder = m_written.FolderToOpen(path);
    if (folder.isEmpty() || !m_s.Open)
        return false;
    m_s.Open(folder);
    return true;
}

QString PartialFolder(bool dontCacheBigFiles, double bigFileMB, int64_t size, const QString &targetFile,
                      const QString &cacheFolder)
{
    // Compared in megabytes and strictly: with bigFileMB at 100, a file of 104857600 bytes is
    // exactly 100.0 and stays in the cache folder, while 157286400 bytes (150.0) go beside the
    // target.
    if (dontCacheBigFiles && double(size) / 1048576.0 > bigFileMB)
        return QFileInfo(targetFile).absolutePath();
    return cacheFolder;
}

} // namespace zam::app::files
