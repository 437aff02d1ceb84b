#pragma once

// The protocol client. The class itself holds only the server link, the login state and what every part shares; the
// parts of the client (login and reconnection, registration and server lists, users, peer-link boxes, chat messages,
// housekeeping...) keep their state and frame handlers in files and objects of their own. How a new part plugs in:
//
//   - Targets: one library per area under src/client (zam_client_net, _settings, _core, _history, _download; a new
//     area gets its own folder and target in src/client/CMakeLists.txt). It links what it includes, never upwards.
//   - Host: a new part takes an IZamtrelPartHost (PartHost.h), not the client: users by login name (TUserRef),
//     boxes by id, SendServerFrame, the tables below, the transmitter registry, the login's TUserContext (its
//     folders; never a process-wide one) and the events. Long-lived things hold keys (login name, box id,
//     transmitter id) and look the object up each time; users and boxes go with the connection.
//   - Registries hand back a zam::Registration token; the registration lasts as long as the token (keep tokens
//     in a zam::Registrations member, declared last), and a second registration of a slot raises
//     DuplicateRegistration:  Commands().Register(code, handler) for server frames (main thread);
//     PeerFrames().Register(boxId, code, handler) for a box's direct-link frames (receive thread of a
//     transmitter's box, main thread of a chat box); AddHousekeepingStep(name, seconds, step) (main thread).
//   - Transmitters are owned by Transmitters() (by id): a lost link or a logout stops them all, then frees them.
//   - Connection scope (TZamtrelClientPart): StopConnectionThreads(), then FreeConnection() on a lost link;
//     LoggingOut() before a logout. All on the main thread.
//
// Threads: protocol handling and events run on the main thread, first in, first out per link. Receive threads post
// copies of what they read (never a blocking round trip) and wait only under back-pressure; a nested event loop
// (a modal dialog in a handler) never re-enters a link. Sends queue and return; each connection's writer thread
// writes in order and ends the connection when the peer reads nothing for the send time-out. Work handed to the
// main thread goes through runOnMainThread with a context: the receiver's QObject or its owner's SyncGate (the one
// "still alive" token). runOnMainThreadBlocking is for the connect and reconnect steps (and the housekeeping
// pacing) only. Events are fired with fireEvent: main thread only, one holder per event, and the one place that
// catches and logs what a handler throws; in the program the one holder of every event is the app layer's event
// bridge (app/services/ClientEvents.h), where any number of windows listen.
//
// Request methods that need the server start with CheckLogined(), which raises "必须先登录". The login flags are
// read-only outside the client; the login and registration parts change them through setLoginFlag.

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

// A value of the login state anyone reads (main thread) and only the client's login and registration parts write,
// through the client's assign().
template <typename T> class TReadOnly
{
public:
    TReadOnly() = default;
    explicit TReadOnly(T value)
        : m_value(std::move(value))
    {
    }
    TReadOnly(const TReadOnly &) = delete;
    TReadOnly &operator=(const TReadOnly &) = delete;
    operator const T &() const { return m_value; }
    const T &get() const { return m_value; }
    template <typename U> friend bool operator==(const TReadOnly &a, const U &b) { return a.m_value == b; }

private:
    friend class TZamtrelClient;
    T m_value{};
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
    uint32_t OpenPeerBox(const QString &loginName) override;
    uint32_t FindPeerBox(const QString &loginName, uint32_t remoteBoxId) override;
    void FreePeerBox(uint32_t boxId) override;
    zam::Registration WatchUserOffline(std::function<void(const QString &loginName)> watcher) override;
    const zam::SyncGate &Gate() const { return *m_gate; }
    // The peer-link listeners opened after the login, keyed by their port as decimal text.
    const std::map<QString, std::unique_ptr<zam::TBlockingTCPServer>> &ListenServers() const;
    // Scrambles and sends one frame on the server link (any thread). Raises TSocketException when not connected.
    void SendFrame(const zam::MessageFrameWriter &frame);
    void SendFrame(const QByteArray &frame);
    // Raises "必须先登录" unless logged in and connected.
    void CheckLogined() const;
    // Parts of areas above the core (organisation, user information, contacts, messages...) are made by whoever
    // assembles the client and handed over here: the client frees them first when it goes.
    TZamtrelClientPart *AdoptPart(std::unique_ptr<TZamtrelClientPart> part);
    // The adopted part of that type, or nil.
    template <typename T> T *FindPart() const
    {
        for (const auto &part : m_adoptedParts)
            if (T *found = dynamic_cast<T *>(part.get()))
                return found;
        return nullptr;
    }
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
    TReadOnly<bool> FirstLogin{true};
    TReadOnly<uint8_t> ServerWorkMode{0}; // 1: enterprise mode
    // Login name as typed, and as the server spells it.
    TReadOnly<QString> LoginName;
    TReadOnly<QString> OwnLoginName;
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
    // The same request for callers: raises "必须先登录" unless logged in and connected.
    void AddTeamUsers(const QString &TeamCaption, const QString &TextA, const QString &TextB,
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
    friend class TZamtrelChatPart;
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
    template <typename T, typename V> static void assign(TReadOnly<T> &field, V &&value)
    {
        field.m_value = std::forward<V>(value);
    }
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
    std::vector<std::unique_ptr<TZamtrelClientPart>> m_adoptedParts;
    std::map<int, std::function<void(const QString &)>> m_offlineWatchers; // main thread
    int m_nextOfflineWatcher = 0;
};
