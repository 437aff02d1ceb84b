#pragma once

// One offline file in a chat window: sent to the file node (resuming where the node's copy ends) or offered by the
// server and fetched over HTTP once the user accepts. The mission draws its panel into the chat view through the
// host and keeps it up to date; the chat window's link dispatcher calls Receive, ReceiveLater, Decline, Cancel and
// Resume by the panel's links.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class TDownFile;

namespace zam::upload {
class TFileStreamTransmitter;
}

namespace zam::app::disk {

// What the mission needs of its chat window and of the program.
class IOfflineMissionHost
{
public:
    virtual ~IOfflineMissionHost() = default;
    // The chat view.
    virtual void AppendHtml(const QString &html) = 0;
    virtual void SetInnerHtml(const QString &id, const QString &html) = 0;
    virtual void SetAttribute(const QString &id, const QString &name, const QString &value) = 0;
    virtual void SetStyle(const QString &id, const QString &property, const QString &value) = 0;
    virtual void FlashAndSound() = 0;
    // The window and its contact.
    virtual QString PeerName() const = 0;
    virtual QString ContactLoginName() const = 0;
    virtual bool IsTeamWindow() const = 0;
    virtual bool ContactHasMobile() const = 0;
    virtual QString NoticeColour() const { return "#585858"; }
    virtual bool AllowUrl() const { return false; }
    // The client.
    virtual bool LoggedIn() const = 0;
    virtual QString MyLoginName() const = 0;
    virtual QString MyCaption() const = 0;
    virtual int OfflineKeepDays() const = 0;
    // False when the client refused (not logged in).
    virtual bool ExecuteDBProcedure(const QString &name, const QString &argument) = 0;
    virtual void SendCustomMessage(const QString &receiver, const QString &second, const QString &content) = 0;
    virtual void SendNoticeMessage(const QString &receiver, const QString &text) = 0;
    // False when the history store refused.
    virtual bool AddHistory(const QString &text) = 0;
    virtual void ScanReceivedFile(const QString &) {}
    // Places.
    virtual QString ProgramFolder() const = 0;   // with its trailing separator
    virtual QString FileExtImagesPath() const = 0;
    // The configured file node: offers are fetched only from this host.
    virtual QString NodeHost() const = 0;
};

class OfflineFileMission : public QObject
{
public:
    // Sending: uploads fileName to the node at once. Receiving: draws the offer; nothing is fetched yet.
    static OfflineFileMission *CreateSending(IOfflineMissionHost &host, const QString &nodeHost, int nodePort,
                                             int blockSize, const QString &fileName, const QString &peerLoginName);
    static OfflineFileMission *CreateReceiving(IOfflineMissionHost &host, const QString &url,
                                               const QString &peerLoginName, const QDateTime &sendTime,
                                               qint64 fileSize);
    ~OfflineFileMission() override;

    // The accept link's target: the offer's name inside folder; empty when the name is not a plain file name.
    static QString DefaultTarget(const QString &folder, const QString &url);
    static QString NewId();

    const QString Id;
    const bool IsDownload;
    QString TargetFileName;
    const QString FileName;
    qint64 FileSize = 0;
    const QString PeerLoginName;
    const QDateTime SendTime;
    QString ImageId() const { return "Image_" + Id; }
    QString PercentId() const { return "Percent_" + Id; }
    QString ActionId() const { return "Action" + Id; }
    QString CompletedId() const { return "Completed_" + Id; }
    QString UndoneId() const { return "Undone_" + Id; }
    QString ShownName() const;
    QString StatusText() const { return m_status; }
    bool Downloading() const { return m_download != nullptr; }

    // Link commands.
    void Receive(const QString &targetFileName);
    void ReceiveLater();
    void Decline();
    void Cancel();
    // "继续发送": a new attempt from where the node's copy ends.
    void Resume();

    // Transfer events (also called by tests).
    void TransferProgress(qint64 position, qint64 startOffset);
    void TransferCompleted();

    // The mission has ended and will be freed (completed); the chat window drops it from its list.
    std::function<void(OfflineFileMission *)> OnFinished;

    // The panel's HTML as DrawPanel appends it.
    QString PanelHtml();

private:
    OfflineFileMission(IOfflineMissionHost &host, bool isDownload, const QString &fileName,
                       const QString &peerLoginName, const QDateTime &sendTime, qint64 fileSize);
    void drawPanel();
    void setStatus(const QString &html);
    void showConnecting();
    void showSending();
    void showPreparing();
    void showInterrupted(const QString &why = {});
    void releaseNotice();
    void downloadFailed(const QString &error);
    QString extension() const;

    IOfflineMissionHost &m_host;
    std::unique_ptr<zam::upload::TFileStreamTransmitter> m_transmitter;
    std::shared_ptr<TDownFile> m_download;
    qint64 m_startMs = 0;
    qint64 m_lastReportMs = 0;
    QString m_status;
    bool m_finished = false;
};

} // namespace zam::app::disk
