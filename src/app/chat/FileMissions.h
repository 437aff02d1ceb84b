#pragma once

#include "app/chat/files/WrittenFiles.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSendFileRequestInfo;
class TZamtrelTransferParts;
class TZamtrelFolderTransmitter;

// The file and folder transfers of one chat window, as its chat view shows them: a panel per file with its status
// line, bar and links, notice lines at the ends, and the window's answers to offers. The transfers themselves are the
// client's (TZamtrelTransferParts); a mission holds its transmitter by id and drops every callback before it goes,
// so nothing reports to a mission or window that is gone.
namespace zam::app {

class TChatView;
class TChatLinkDispatcher;

// What the missions need of the window around them; the dialogs are hooks so tests answer them.
struct TFileMissionHooks
{
    // The window's client's transfers; nil while there are none (nothing is sent then).
    std::function<TZamtrelTransferParts *()> Transfers;
    // Connected and logged in.
    std::function<bool()> Online;
    // The contact's caption for the texts.
    std::function<QString()> PeerName;
    // Where accepted files go; empty or missing: the save dialog asks.
    std::function<QString()> DownloadFolder;
    // The save dialog preset with a name; empty: cancelled.
    std::function<QString(const QString &suggested)> ChooseSaveFile;
    // A question with OK and Cancel ("提示").
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &title, const QString &text)> Inform;
    // The window asks for attention (flash and sound) when it is not in front.
    std::function<void()> Attention;
    // A row of the message history for a finished transfer.
    std::function<void(const QString &text)> Record;
    // Opens a file or folder through the desktop.
    std::function<void(const QString &path)> Open;
    // A question before a program is opened ("警告", OK and Cancel); without it programs are not opened.
    std::function<bool(const QString &text)> ConfirmProgram;
    // A transfer completed: the file sent or saved and its size (counters on the server, the virus scan).
    std::function<void(bool receiving, const QString &file, int64_t size)> Completed;
};

// A file a click would run rather than show: programs, launchers and scripts by their name (".exe", ".desktop",
// ".jar", ".sh", ".py", ".AppImage", ".run" and the like, in any case), and any file marked executable.
bool IsProgramFile(const QString &path);
inline const QString OpenProgramQuestion =
    QStringLiteral("直接打开可执行文件可能会有感染病毒的风险，确实要打开此文件吗？");

class TFileMissions : public QObject
{
public:
    TFileMissions(TChatView &view, QString loginName, TFileMissionHooks hooks);
    ~TFileMissions() override;

    // The panels' links and the end notices' links.
    void AddLinks(TChatLinkDispatcher &links);
    void SetLoginName(const QString &loginName) { m_login = loginName; }

    // Offers a file or a folder to the contact; false (with a box "发送文件时出错") when it could not be offered.
    bool SendFile(const QString &path);
    bool SendFolder(const QString &folder);
    // An offer of the contact: a waiting panel (refused at once by the safety level).
    void Offered(const std::shared_ptr<TSendFileRequestInfo> &offer, int safeLevel = 2);
    // The contact withdrew an offer.
    void Withdrawn(uint32_t offerId);
    // The contact turned an offer into an offline file: the panel says so and ends (the file comes as an offline file).
    void SwitchedToOffline(uint32_t offerId);
    // A folder offer of the contact: a line with the folder's name (when the offer's list gives it) and accept and
    // refuse links.
    void FolderOffered(uint32_t folderId, uint32_t itemCount, const QString &folderName = {});
    void FolderWithdrawn(uint32_t folderId);

    // The panel links, by mission id.
    void Accept(const QString &id);
    void SaveAs(const QString &id);
    void Decline(const QString &id);
    void Cancel(const QString &id);
    void Stop(const QString &id);
    // The window closes: waiting offers are withdrawn or refused, running transfers stopped, newest first.
    void CancelAll();

    int Count() const { return int(m_missions.size()) + int(m_folders.size()); }
    // Transfers and offers that have not ended.
    int OpenCount() const;
    // The newest mission's id (tests and the end-to-end run click its links).
    QString LastId() const;
    // A file another mission of the window wrote (an offline file): its notice links may open it. The links open
    // nothing else: a link that came into the view some other way never starts or shows anything on this disk.
    void NoteWritten(const QString &path) { m_written.Add(path); }

private:
    struct Mission;
    struct FolderMission;
    Mission *find(const QString &id) const;
    Mission *findByTransmitter(uint32_t transmitterId) const;
    QString newId();
    Mission &add(bool receiving, const QString &fileName, int64_t size);
    void bind(Mission &m);
    void detach(Mission &m);
    void remove(Mission *m);
    void accept(Mission &m, const QString &target);
    void setStatus(const Mission &m, const QString &text);
    void setLinks(const Mission &m, const QString &html);
    void setBar(const Mission &m, int percent);
    void closePicture(const Mission &m);
    void showStarted(Mission &m);
    void showRefused(Mission &m);
    void showInterrupted(Mission &m, bool byMe);
    void completed(Mission &m);
    void failed(Mission &m, const QString &message);
    void bindFolder(FolderMission &f);
    void folderNotice(const QString &text, bool failed);
    void removeFolder(FolderMission *f, const QString &mark);
    void endFolder(FolderMission &f, const QString &mark);
    static QString folderAnswerId(const QString &id);
    static QString stopLinkHtml(const QString &id);
    TZamtrelFolderTransmitter *folderOf(const FolderMission &f) const;
    static QString folderStateId(const QString &id);
    QString peer() const;

    TChatView &m_view;
    QString m_login;
    TFileMissionHooks m_hooks;
    std::vector<std::unique_ptr<Mission>> m_missions;
    std::vector<std::unique_ptr<FolderMission>> m_folders;
    uint64_t m_nextId = 0;
    files::TWrittenFiles m_written;
};

} // namespace zam::app
