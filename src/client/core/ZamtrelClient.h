#pragma once

// The protocol client. The class itself holds only the server link, the login state and what every part shares; the
// parts of the client (login and reconnection, registration and server lists, users, peer-link boxes, chat messages,
// housekeeping...) keep their state and frame handlers in files and objects of their own and plug in like this:
//
//   - a part derives from TZamtrelClientPart and is owned by the client (a member such as `Users` or `Boxes`);
//     its constructor registers its frame handlers: `client.Commands().Register(cmd::X, [this](auto &p) {...})`;
//   - `client.AddPart(this)` (done by TZamtrelClientPart's constructor) puts it into the connection scope: on a lost
//     link every part first gets StopConnectionThreads() (threads whose synchronised steps touch connection objects
//     end before anything is freed), then FreeConnection() (free the boxes, messages, users... of the connection).
//     Both run on the main thread: a thread that may be waiting for the main thread must be released (its own
//     SyncGate) before it is joined;
//   - `Logout` gives every part LoggingOut() before the link closes;
//   - frames go out through SendFrame(), which scrambles them under the link's send lock in the order they leave;
//   - request methods that need the server start with CheckLogined(), which raises "必须先登录".
//
// All handlers and events run on the main thread; worker threads hand over through runOnMainThreadBlocking with the
// client's Gate(), which is released before the client goes away.

#include "client/core/PartHost.h"
#include "client/core/TransmitterRegistry.h"
#include "client/core/UserRef.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/BotEncrypty.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/UserContext.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zam {
class TBlockingTCPClient;
class TBlockingTCPClientRecvThread;
class TBlockingTCPServer;
class TRecvThread;
class SyncGate;
namespace settings {
class TZamtrelClientSettings;
}
} // namespace zam

class TZamtrelClient;
class TZamtrelLogin;
class TZamtrelRegistration;
class TZamtrelChatPart;
class TPeerFrameRegistry;
class THousekeeping;

// A login-state flag: anyone reads it (any thread), only the client's transition function writes it.
class TLoginFlag
{
public:
    operator bool() const { return m_value.load(); }
    TLoginFlag() = default;
    TLoginFlag(const TLoginFlag &) = delete;
    TLoginFlag &operator=(const TLoginFlag &) = delete;

private:
    friend class TZamtrelClient;
    std::atomic<bool> m_value{false};
};

// One part of the protocol client with connection-scoped state.
class TZamtrelClientPart
{
public:
    explicit TZamtrelClientPart(TZamtrelClient &client);
    virtual ~TZamtrelClientPart();
    TZamtrelClientPart(const TZamtrelClientPart &) = delete;
    TZamtrelClientPart &operator=(const TZamtrelClientPart &) = delete;

    // Link lost, first round: end the threads of the connection (wait for them).
    virtual void StopConnectionThreads() {}
    // Link lost, second round: free everything that belongs to the connection.
    virtual void FreeConnection() {}
    // Logout, before the link closes: end the calls and transmitters the part runs.
    virtual void LoggingOut() {}
    // The client is being destroyed: end and join any thread of the part (the gate is already released).
    virtual void ClientDestroying() {}

protected:
    TZamtrelClient &client;
};

class TZamtrelClient : public QObject, public TZamtrelClientEvents, public IZamtrelPartHost
{
    Q_OBJECT

public:
    // The version the client announces at login (hex 00EF0001).
    static constexpr uint32_t DefaultInternalVersion = 15663105;
    // Per server, and the wait for a login to finish on a connected link.
    static constexpr uint32_t ConnectTimeout = 30000;

    // Reads the configuration (up to 30 attempts a second apart; raises "读取配置信息失败" when all fail).
    explicit TZamtrelClient(QObject *parent = nullptr);
    // Settings given by the caller (tests); loadConfig false skips reading the configuration files.
    TZamtrelClient(std::unique_ptr<zam::settings::TZamtrelClientSettings> settings, bool loadConfig,
                   QObject *parent = nullptr);
    ~TZamtrelClient() override;

    uint32_t InternalVersion = DefaultInternalVersion;
    static QString CopyRight();

    // --- shared plumbing ----------------------------------------------------------------------------------------
    zam::settings::TZamtrelClientSettings &Settings() { return *m_settings; }
    zam::TBlockingTCPClient &ServerLink() { return *m_serverLink; }
    zam::CommandIndex &Commands() { return m_commands; }
    // Peer-link frames per box and code, for the transmitters.
    TPeerFrameRegistry &PeerFrames() override;
    // The once-a-second upkeep; parts add their periodic steps (AddStep).
    THousekeeping &Housekeeping();
    // The one owner of the transmitters, by id; emptied when the connection goes and at logout.
    TTransmitterRegistry &Transmitters() override { return m_transmitters; }
    // Users by login name, for whatever holds one across connections (TUserRef).
    const IUserLookup &Users() const override;

    // --- the parts' host (IZamtrelPartHost) -------------------------------------------------------------------
    TZamtrelPtoPBox *FindBox(uint32_t boxId) override;
    void SendServerFrame(const QByteArray &frame) override { SendFrame(frame); }
    zam::Registration AddHousekeepingStep(const QString &name, int periodSeconds, std::function<void()> step) override;
    TZamtrelClientEvents &Events() override { return *this; }
    QObject *EventSender() override { return this; }
    QString OwnLogin() const override { return OwnLoginName; }
    bool Online() const override { return LoggedIn && Connected(); }
    const zam::SyncGate &Gate() const { return *m_gate; }
    // The peer-link listeners opened after the login, keyed by their port as decimal text.
    const std::map<QString, std::unique_ptr<zam::TBlockingTCPServer>> &ListenServers() const;
    // Scrambles and sends one frame on the server link (any thread). Raises TSocketException when not connected.
    void SendFrame(const zam::MessageFrameWriter &frame);
    void SendFrame(const QByteArray &frame);
    // Raises "必须先登录" unless logged in and connected.
    void CheckLogined() const;
    void AddPart(TZamtrelClientPart *part);
    void RemovePart(TZamtrelClientPart *part);

    // --- connection and login state -----------------------------------------------------------------------------
    bool Connected() const;
    bool Logined() const { return LoggedIn; }
    // Read-only for everyone but the login and registration parts, which change them through the client's one
    // transition function on the main thread; the connect and reconnect threads poll them.
    TLoginFlag LoggingIn;
    TLoginFlag Registering;
    TLoginFlag LoggedIn;
    bool FirstLogin = true;
    uint8_t ServerWorkMode = 0; // 1: enterprise mode
    // Login name as typed, and as the server spells it.
    QString LoginName;
    QString OwnLoginName;
    // The folders of this client's login, made at each login (before the first one: those of the typed name).
    const TUserContext &UserContext() const { return *UserContextPtr(); }
    std::shared_ptr<const TUserContext> UserContextPtr() const override;
    QString ServerHost() const;
    int ServerPort() const;

    // --- operations (login and connection) ----------------------------------------------------------------------
    void Login(const QString &ALoginName, const QString &APassword, int ALoginState, const QString &ALeaveMessage,
               bool ARememberPassword = false, bool AKeepSavedPassword = false, bool APasswordIsDigest = false);
    void AutoLogin();
    void Reconnect();
    void CancelLogin();
    void CancelReconnect();
    void Logout();
    bool Reconnecting() const;

    // --- operations (registration, server lists, web addresses) -------------------------------------------------
    void StartRegistration();
    void RegisterUser(const QString &ALoginName, const QString &APassword, const QString &ADisplayName,
                      const QString &AWatchword, const QString &ARegisterCode, uint8_t ASex);
    void CancelRegistration();
    void SendGetServerList();
    void RequestServerList();
    void SendGetWebUrl();
    void SendAddTeamUsers(const QString &TeamCaption, const QString &TextA, const QString &TextB,
                          const QStringList &LoginNames, bool FlagB, uint8_t FlagA);

    TZamtrelLogin &LoginPart() { return *m_login; }
    TZamtrelRegistration &Registration() { return *m_registration; }
    // Users, peer-link boxes, chat messages and housekeeping.
    TZamtrelChatPart &ChatPart() { return *m_chat; }

    // Fire helpers for the parts (the client is the Sender).
    using TZamtrelClientEvents::fire;
    using TZamtrelClientEvents::fireOnRegFailed;
    using TZamtrelClientEvents::fireOnRegResult;
    using TZamtrelClientEvents::fireOnRemovedUser;

private:
    friend class TZamtrelLogin;
    friend class TZamtrelRegistration;
    void init(bool loadConfig);
    // The server link's handlers.
    void ServerLinkConnect(zam::TBlockingTCPClient *Sender);
    void ServerLinkDisconnect(zam::TBlockingTCPClient *Sender);
    // Cuts the received bytes into frames and dispatches them (main thread).
    void ServerLinkReceive(zam::TBlockingTCPClient *Sender, zam::TBlockingTCPClientRecvThread *RecvThread, int Count);
    void ServerLinkSended(zam::TBlockingTCPClient *Sender, int Count);
    // Scrambles a frame inside the link's send lock, so frames are scrambled in the order they leave.
    void ServerLinkBeforeSend(zam::TBlockingTCPClient *Sender, char *Buffer, int Count);
    // Link lost: every part stops its threads, then frees the connection's objects.
    void teardownConnection();
    // A peer-link listener opened after a login hands its connections to the peer links; transmitters take their
    // frames from the peer-link frame table, never from the listener.
    void bindPeerListener(zam::TBlockingTCPServer &listener);
    // The one place the login-state flags change (main thread); each change is logged.
    enum class LoginFlag { LoggingIn, Registering, LoggedIn };
    void setLoginFlag(LoginFlag which, bool value);
    // A login succeeded: the folders of that login become the client's and its stores'.
    void setUserContext(const QString &loginName);

    std::unique_ptr<zam::SyncGate> m_gate;
    std::unique_ptr<zam::settings::TZamtrelClientSettings> m_settings;
    zam::CommandIndex m_commands;
    std::unique_ptr<zam::CommandDispatcher> m_dispatcher;
    std::unique_ptr<zam::TBlockingTCPClient> m_serverLink;
    std::mutex m_scramblerMutex;
    std::unique_ptr<zam::TBotEncrypty> m_scrambler;
    std::vector<TZamtrelClientPart *> m_parts;
    TTransmitterRegistry m_transmitters;
    std::shared_ptr<const TUserContext> m_userContext; // main thread
    std::unique_ptr<TZamtrelLogin> m_login;
    std::unique_ptr<TZamtrelRegistration> m_registration;
    std::unique_ptr<TZamtrelChatPart> m_chat;
};
