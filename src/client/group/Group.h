#pragma once

// The group service client. Groups (teams and temporary multi-person talks) live on a separate service that speaks
// socket.io 0.9 over a WebSocket; TGroup is our end of it:
//
//   - the main window makes one TGroup per login (and per reconnection), sets Host, Port and LoginName, calls
//     Connect() and points SetOnRequestGroupInfo at its RequestWebGroupInfo;
//   - Connect() asks "GET /socket.io/1/" for a session id without blocking, then opens the WebSocket
//     "/socket.io/1/websocket/<id>"; the open and the close are reported to the main window (IWebGroupMainForm),
//     which subscribes on open and runs its reconnect timer (TGroupReconnectTimer) after a close or a failed start;
//   - every incoming "5:::" event is looked up by name in one table (GroupEvents.cpp) and changes TeamList, then
//     tells the main window or an open group dialog; what cannot be read is dropped with a debug line, never thrown;
//   - requests (say, create, search ...) are composed by the main window and the dialogs (GroupRequests.h) and go
//     out through SendText(); TGroup itself sends only heartbeats and RequestGroupInfo.
//
// Everything runs on the main thread: QWebSocket, QNetworkAccessManager and the timers deliver there.

#include "client/group/GroupServices.h"
#include "client/group/GroupTypes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

class TGroup : public QObject
{
    Q_OBJECT

public:
    using TRequestGroupInfoEvent = std::function<void(const QString &GroupID)>;

    explicit TGroup(IWebGroupMainForm &mainForm, IWebGroupDialogs *dialogs = nullptr, QObject *parent = nullptr);
    ~TGroup() override;
    TGroup(const TGroup &) = delete;
    TGroup &operator=(const TGroup &) = delete;

    QString Host;
    int Port = 0;
    // The own login name: member events that name it mean the own user.
    QString LoginName;

    // The 27 event names in the order of their handlers.
    static const QStringList &EventNames();

    TTeamList &GetTeamList() { return m_teamList; }
    const TTeamList &GetTeamList() const { return m_teamList; }

    // Pictures of sent lines waiting for the service's answer, by hash.
    void AddPendingUpload(const QString &hash, const TTempFileList &file);
    const std::map<QString, TTempFileList> &PendingUploads() const { return m_pendingUploads; }

    // Starts the handshake and the WebSocket; returns at once. A failure shows as OnConnectFailed and starts the main
    // window's reconnect timer.
    void Connect();
    // Closes the connection without reporting a close to the main window (the owner is going away).
    void Disconnect();
    bool IsOpen() const { return m_open; }

    // One text frame; dropped (with a debug line) while the connection is not open.
    void SendText(const QString &Text);
    void RequestGroupInfo(const QString &GroupID);
    void SetOnRequestGroupInfo(TRequestGroupInfoEvent event) { m_onRequestGroupInfo = std::move(event); }

    // Heartbeat period (30 s). The service's own heartbeat time-out from the handshake bounds how long the
    // connection may stay silent before we drop it and let the reconnect timer take over.
    void SetHeartbeatInterval(int ms);
    int HeartbeatInterval() const { return m_heartbeatTimer.interval(); }
    // Time allowed for the handshake request (10 s).
    void SetHandshakeTimeout(int ms) { m_handshakeTimeoutMs = ms; }

    // Why the last Connect failed (empty while none did).
    QString LastError() const { return m_lastError; }
    std::function<void(const QString &error)> OnConnectFailed;

    // Handles one incoming frame as if it came from the service (the socket's text messages come here).
    void SocketMessage(const QString &text);

private:
    using Handler = void (TGroup::*)(const QJsonObject &args);
    static const std::vector<Handler> &Handlers();

    void HandshakeFinished(QNetworkReply *reply);
    void ConnectFailed(const QString &error);
    void SocketOpen();
    void SocketClose();
    void HeartbeatTick();

    TZamtrelTeamNew *FindTeam(const QJsonObject &args, const char *key = "id") const;
    void RequestInfoOf(const QString &groupId);
    // The own user's login named in a member list ends the group for us.
    bool IsOwnLogin(const QString &login) const;
    enum class GroupEnd { Quitted, Disbanded };
    // Tells the main window, then drops the group from TeamList.
    void EndGroup(const QString &groupId, GroupEnd how);
    void RemoveMembers(const QString &groupId, const QJsonArray &logins, GroupEnd ownRemoval);
    void ApplyMemberAliases(const QJsonObject &args);
    void ApplyManagers(const QJsonObject &args, bool add);

    // The handlers of the event table, in its order (GroupEvents.cpp).
    void SubscribeResponse(const QJsonObject &args);
    void AddResponse(const QJsonObject &args);
    void RemoveResponse(const QJsonObject &args);
    void SayResponse(const QJsonObject &args);
    void SayBroadcast(const QJsonObject &args);
    void InfoResponse(const QJsonObject &args);
    void MemberAddResponse(const QJsonObject &args);
    void MemberRemoveResponse(const QJsonObject &args);
    void AddBroadcast(const QJsonObject &args);
    void RemoveBroadcast(const QJsonObject &args);
    void MemberAddBroadcast(const QJsonObject &args);
    void MemberRemoveBroadcast(const QJsonObject &args);
    void MemberLeaveResponse(const QJsonObject &args);
    void MemberLeaveBroadcast(const QJsonObject &args);
    void ManagerAddResponse(const QJsonObject &args);
    void ManagerAddBroadcast(const QJsonObject &args);
    void ManagerRemoveResponse(const QJsonObject &args);
    void UpdateResponse(const QJsonObject &args);
    void UpdateBroadcast(const QJsonObject &args);
    void ManagerRemoveBroadcast(const QJsonObject &args);
    void SearchResponse(const QJsonObject &args);
    void MemberApplyConfirm(const QJsonObject &args);
    void MemberApplyResponse(const QJsonObject &args);
    void FileBroadcast(const QJsonObject &args);
    void FileUploadResponse(const QJsonObject &args);
    void MemberUpdateResponse(const QJsonObject &args);
    void MemberUpdateBroadcast(const QJsonObject &args);

    void DownloadPicture(const QString &hash, const QString &file);

    IWebGroupMainForm &m_mainForm;
    IWebGroupDialogs *m_dialogs = nullptr;
    TTeamList m_teamList;
    std::map<QString, TTempFileList> m_pendingUploads;
    TRequestGroupInfoEvent m_onRequestGroupInfo;

    QNetworkAccessManager *m_http = nullptr;
    QPointer<QNetworkReply> m_handshake;
    QWebSocket *m_socket = nullptr;
    QTimer m_heartbeatTimer;
    QElapsedTimer m_lastReceived;
    int m_serverHeartbeatTimeoutMs = 0;
    int m_handshakeTimeoutMs = 10000;
    bool m_open = false;
    bool m_closeReported = false;
    QString m_lastError;
};
