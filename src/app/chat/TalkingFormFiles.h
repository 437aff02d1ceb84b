#pragma once

#include "app/chat/FileNodeConfig.h"
#include "app/chat/files/FileRules.h"
#include "app/chat/files/OfflineFileMission.h"
#include "app/chat/files/TeamUploadMission.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QToolButton;

// The chat window's whole road for files: "发送文件", "传文件夹", "离线文件", the team's "群文件", drops on the window,
// the folder dialogs, offline files through the file node with their panels, and the team upload. The online
// missions stay TFileMissions'; this object decides the route of each file (TFileSender) and runs the others.
namespace zam::app {

class IUserNotices;
class ITalkingFormHost;
class TChatView;
class TFileMissions;
class TTalkingForm;

namespace files {
class TFileSender;
}
namespace disk {
class ITeamUploadTransport;
class TeamUploadMission;
} // namespace disk

// What the file road needs of the program beyond the chat window's host: the options, the questions, the file node
// and the team upload over the client. The program gives one for all windows (the files assembly); without it a
// window sends files online only and has no offline files or team uploads.
struct TFileRoadOptions
{
    bool ConfirmSendOfflineFile = true;
    // Largest offline file in MB; 0 or less: no limit and no question.
    int OfflineLimitMB = 0;
    bool ScanVirus = false;
    QString ScanVirusProgram;
    int OfflineKeepDays = 7;
};

class ITalkingFormFiles
{
public:
    virtual ~ITalkingFormFiles() = default;
    virtual TFileRoadOptions Options() const = 0;
    virtual void SetConfirmSendOfflineFile(bool on) = 0;
    virtual IUserNotices &Notices() = 0;
    // The file node of offline files; nothing when its settings file is missing or broken.
    virtual std::optional<TFileNodeConfig> FileNode() const = 0;
    virtual void SendCustomMessage(const QString &receiver, const QString &second, const QString &content) = 0;
    // The transfer of a team upload over the client's server streams; nil when the client has none.
    virtual std::unique_ptr<disk::ITeamUploadTransport> TeamUpload() = 0;
    virtual void OpenChat(const QString &loginName) = 0;
};

// An offline mission's HTML made for our chat view: its command links ("NAccept_…", "about:blankPath://_…") become
// the view's command links, its Windows-style picture paths ("\Images\File.gif") the program's pictures.
QString OfflineHtmlForView(const QString &html);
// A picture path of an offline mission as an src value for our view.
QString OfflinePictureForView(const QString &src);

class TTalkingFormFiles : public QObject, private disk::IOfflineMissionHost
{
public:
    TTalkingFormFiles(TTalkingForm &form, ITalkingFormHost &host, TFileMissions &missions, TChatView &view);
    ~TTalkingFormFiles() override;

    // The tool buttons go to the road's commands.
    void Bind(QToolButton *sendFile, QToolButton *sendFolder, QToolButton *uploadFile, QToolButton *teamDisk);

    // "发送文件": the file dialog, then online. "传文件夹": the folder send dialog. "离线文件": the file dialog, the
    // question, then the file node. "群文件" of a team window: the file dialog, then the team upload.
    void SendFileCommand();
    void SendFolderCommand();
    void UploadCommand();
    void TeamUploadCommand();
    // Dropped paths on the chat view or the input box.
    void Drop(const QStringList &paths, files::DropPlace place);
    // The folder send dialog for this window's contact, with a folder listed when one is given.
    void ShowSendFolder(const QString &folder);
    // An offline file the server announced from this window's contact: its panel waits for the user's link.
    void OfflineOffered(const QString &url, qint64 size, const QDateTime &sendTime);
    // An online mission completed: the counters on the server, and the virus scan of a received file.
    void MissionCompleted(bool receiving, const QString &file, int64_t size);
    // The window closes: every offline and team mission goes.
    void CloseAll();

    files::TFileSender &Sender() { return *m_sender; }
    int OfflineCount() const { return int(m_offline.size()); }
    disk::OfflineFileMission *LastOffline() const;
    disk::TeamUploadMission *TeamUploadRunning() const { return m_teamUpload; }

    // The dialogs; tests answer them.
    std::function<QString()> ChooseOfflineFile;
    std::function<QString()> ChooseTeamFile;
    std::function<bool(const QString &file)> ConfirmOffline;
    // The question before a file goes offline ("发送离线文件"): OK, and its "以后不再提醒" box.
    std::function<bool(bool &dontAskAgain)> AskOffline;
    std::function<QString(const QString &suggested)> ChooseOfflineTarget;

private:
    // IOfflineMissionHost
    void AppendHtml(const QString &html) override;
    void SetInnerHtml(const QString &id, const QString &html) override;
    void SetAttribute(const QString &id, const QString &name, const QString &value) override;
    void SetStyle(const QString &id, const QString &property, const QString &value) override;
    void FlashAndSound() override;
    QString PeerName() const override;
    QString ContactLoginName() const override;
    bool IsTeamWindow() const override;
    bool ContactHasMobile() const override { return false; }
    bool LoggedIn() const override;
    QString MyLoginName() const override;
    QString MyCaption() const override;
    int OfflineKeepDays() const override;
    bool ExecuteDBProcedure(const QString &name, const QString &argument) override;
    void SendCustomMessage(const QString &receiver, const QString &second, const QString &content) override;
    void SendNoticeMessage(const QString &receiver, const QString &text) override;
    bool AddHistory(const QString &text) override;
    void ScanReceivedFile(const QString &file) override;
    QString ProgramFolder() const override { return {}; }
    QString FileExtImagesPath() const override;
    QString NodeHost() const override;

    ITalkingFormFiles *road() const;
    void buildSender();
    void addLinks();
    void sendOffline(const QString &path);
    void sendTeam(const QString &path);
    disk::OfflineFileMission *findOffline(const QString &id) const;
    void receiveOffline(const QString &id, bool saveAs);
    void dropOffline(disk::OfflineFileMission *mission);

    TTalkingForm &m_form;
    ITalkingFormHost &m_host;
    TFileMissions &m_missions;
    TChatView &m_view;
    std::unique_ptr<files::TFileSender> m_sender;
    std::vector<QPointer<disk::OfflineFileMission>> m_offline;
    QPointer<disk::TeamUploadMission> m_teamUpload;
};

} // namespace zam::app
