#pragma once

// A file that a team's web page asked the program to upload: sent to the messaging server for that team, with its
// progress and end told to the page's scripts, and announced to the team once it has arrived.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TResponsionPart;
class TFileTransmitter;

namespace zam::app::disk {

// What the mission needs of the team window and the client.
class ITeamUploadHost
{
public:
    virtual ~ITeamUploadHost() = default;
    // Runs a script in the team's file page; false when the page cannot run it.
    virtual bool RunPageScript(const QString &script) = 0;
    // False when the server refused or the client is not logged in.
    virtual bool SendTeamMessage(const QString &teamId, const QString &text) = 0;
    virtual bool LoggedIn() const = 0;
    virtual void ExecuteDBProcedure(const QString &name, const QString &argument) = 0;
};

// The upload itself: the file to the server with the team as target.
class ITeamUploadTransport
{
public:
    virtual ~ITeamUploadTransport() = default;
    // Throws std::exception with the reason when the file cannot be offered.
    virtual void Start(const QString &fileName, const QString &teamId) = 0;
    virtual bool Running() const = 0;
    virtual qint64 FileSize() const = 0;
    virtual uint32_t PeerId() const = 0;
    // Stops and frees the transfer.
    virtual void Stop() = 0;

    std::function<void(qint64 position)> OnProgress;
    std::function<void()> OnCompleted;
    std::function<void(const QString &reason)> OnFailed;
};

// The transport over the client's server streams.
class ServerStreamTeamUpload : public ITeamUploadTransport
{
public:
    explicit ServerStreamTeamUpload(TResponsionPart &streams);
    ~ServerStreamTeamUpload() override;
    void Start(const QString &fileName, const QString &teamId) override;
    bool Running() const override { return transmitter() != nullptr; }
    qint64 FileSize() const override;
    uint32_t PeerId() const override;
    void Stop() override;

private:
    // Looked up by id each time: the streams free an idle or disconnected transfer on their own.
    TFileTransmitter *transmitter() const;

    TResponsionPart &m_streams;
    uint32_t m_id = 0;
};

class TeamUploadMission : public QObject
{
public:
    TeamUploadMission(ITeamUploadHost &host, std::unique_ptr<ITeamUploadTransport> transport,
                      const QString &fileName, const QString &teamId, const QString &requestText);
    ~TeamUploadMission() override;

    // Sends the file request; false (and the page told the upload stopped) when the file cannot be sent.
    bool Start();
    // The page's stop, the window's close of its team page, the cancel links: the page and the server are told.
    void Stop();

    void TransferProgress(qint64 position);
    void TransferCompleted();

    // A text for a JavaScript string literal: backslashes doubled, quotes and control characters escaped.
    static QString ScriptText(const QString &text);
    static QString ProgressScript(const QString &requestText, const QString &fileName, qint64 fileSize,
                                  qint64 position, const QString &speed, const QString &remaining);
    static QString EndScript(const QString &requestText, int code);

    const QString Id;
    const QString FileName;
    const QString TeamId;
    const QString RequestText;
    qint64 FileSize = 0;
    bool Stopped() const { return m_stopped; }

    // Completed; the mission frees itself afterwards.
    std::function<void(TeamUploadMission *)> OnFinished;
    // A clock in milliseconds (tests set their own).
    std::function<qint64()> Now;

private:
    qint64 now() const;

    ITeamUploadHost &m_host;
    std::unique_ptr<ITeamUploadTransport> m_transport;
    qint64 m_startMs = 0;
    bool m_stopped = false;
    bool m_finished = false;
};

} // namespace zam::app::disk
