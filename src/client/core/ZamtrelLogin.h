#pragma once

#include "base/Registration.h"

#include "client/core/ZamtrelClient.h"

#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zam {
class TBlockingTCPServer;
}

// The connection, login and reconnection of the protocol client: the connect thread over the server list, the hello,
// the login frame and its result, the peer-link listeners, the link-lost handling and the reconnect thread.
class TZamtrelLogin : public TZamtrelClientPart
{
public:
    enum TConnectPurpose : uint8_t { cpLogin = 0, cpRegistration = 1 };

    explicit TZamtrelLogin(TZamtrelClient &client);
    ~TZamtrelLogin() override;

    // --- state of the running login -----------------------------------------------------------------------------
    QString Password; // plain, or already the digest to send
    bool AutoLoginAttempt = false;
    bool RememberPassword = false;
    bool KeepSavedPassword = false;
    bool PasswordIsDigest = false;
    bool IsReconnect = false;
    int LoginState = 1;
    QString LeaveMessage;
    int SentLoginState = 1;
    QString SentLeaveMessage;
    std::array<uint8_t, 8> HelloKey{};
    std::atomic<int> ConnectPurpose{cpLogin};

    // --- what the server said at login ----------------------------------------------------------------------------
    QString HeadImageUrl;
    QString ServerUrlText;
    QString NetDiskAddress;
    int NetDiskPort = 0;
    QString ServerID;
    QString DomainPrefix;
    uint32_t MaxSendFileSizeMB = 0;
    int OfflineFileKeepDays = 0;
    QString WebServerUrl;
    QString ServerText3;
    bool ShowMiniPage = false;
    bool ServerOption2 = false;
    QString MachineGuid;
    QString ServerText4;

    QString RedirectAddress() const;
    int RedirectPort() const;

    // --- operations -----------------------------------------------------------------------------------------------
    void Login(const QString &ALoginName, const QString &APassword, int ALoginState, const QString &ALeaveMessage,
               bool ARememberPassword, bool AKeepSavedPassword, bool APasswordIsDigest);
    void AutoLogin();
    void Reconnect();
    void CancelLogin();
    void CancelReconnect();
    void Logout();
    bool Reconnecting() const;
    // Aborts a login or registration in progress (the common part of CancelLogin and CancelRegistration).
    void AbortAttempt();
    // Starts a connect thread for the given purpose (the login start and the registration use it).
    void StartConnectThread(TConnectPurpose purpose);
    bool ConnectThreadRunning() const;

    const std::map<QString, std::unique_ptr<zam::TBlockingTCPServer>> &ListenServers() const { return m_listeners; }
    // Ports 80 and 443 that could not be opened stay off for the rest of the run.
    bool UsePort80() const;
    bool UsePort443() const;

    // The machine GUID file: "Pranto/UserData/guid.ini" under the data root, section "main", key "guid".
    static QString MachineGuidFile();

    // Called by the client's link handlers.
    void LinkConnected();
    void LinkLost();

    void FreeConnection() override;
    void ClientDestroying() override;

    // Frame builders.
    void SendLogin();
    void SendGetFriendList();

private:
    zam::Registrations m_frameHandlers;
    struct ConnectJob;
    struct ReconnectJob;

    void startLogin(bool autoLoginAttempt);
    void handleServerRedirect(const QByteArray &payload);
    void handleServerHello(const QByteArray &payload);
    void handleLoginResult(const QByteArray &payload);
    void handleDropped(const QByteArray &payload);
    void openListeners();
    bool openListener(int port, const QString &key);
    void closeListeners();
    void reportConnectFailure(const std::shared_ptr<ConnectJob> &job, const std::exception &error);
    void connectThreadEnded(const std::shared_ptr<ConnectJob> &job);
    void runConnect(std::shared_ptr<ConnectJob> job);
    void runReconnect(std::shared_ptr<ReconnectJob> job);
    void startReconnectThread();
    void terminateConnectThread();
    void terminateReconnectThread();
    // Joins the threads that have ended (or all of them, when the client goes away).
    void reapThreads(bool all);

    mutable std::mutex m_redirectMutex;
    QString m_redirectAddress;
    int m_redirectPort = 0;
    // The link's disconnect handling is off while a redirect switches servers.
    std::atomic<bool> m_switchingServer{false};

    mutable std::mutex m_jobMutex;
    std::shared_ptr<ConnectJob> m_connectJob;
    std::shared_ptr<ReconnectJob> m_reconnectJob;
    std::vector<std::shared_ptr<ConnectJob>> m_connectJobs;
    std::vector<std::shared_ptr<ReconnectJob>> m_reconnectJobs;

    std::map<QString, std::unique_ptr<zam::TBlockingTCPServer>> m_listeners;
    bool m_port80Off = false;
    bool m_port443Off = false;
};
