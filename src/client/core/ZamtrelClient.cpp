/*
 * Holds the server link, the command table and the login state, and joins the client's parts to
 * them. Received bytes go from the link to the dispatcher, which calls the handlers the parts
 * registered; outgoing frames pass through SendFrame and are scrambled just before they leave. The
 * end of a link is handed to the login part on the main thread, and teardownConnection takes the
 * connection down in two rounds over the parts. Login, registration and chat operations are passed
 * on to the part that keeps their state, so init must have built the parts before any of them is
 * called.
 */
#include "client/core/ZamtrelClient.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/core/PtoPBox.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/core/ZamtrelUser.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/net/SocketException.h"
#include "client/settings/ClientSettings.h"

#include <algorithm>

using namespace zam;
using zam::settings::TZamtrelClientSettings;

TZamtrelClientPart::TZamtrelClientPart(TZamtrelClient &owner)
    : client(owner)
{
    // Only the pointer is stored: the derived part is not constructed yet, so none of its
    // overrides can be called from here.
    client.AddPart(this);
}

TZamtrelClientPart::~TZamtrelClientPart()
{
    // The derived part is already gone, so it must leave the list before another round calls it.
    // m_parts is declared before the members that own parts and therefore outlives them, also when
    // init throws.
    client.RemovePart(this);
}

TZamtrelClient::TZamtrelClient(QObject *parent)
    : TZamtrelClient(std::make_unique<TZamtrelClientSettings>(), true, parent)
{
}

TZamtrelClient::TZamtrelClient(std::unique_ptr<TZamtrelClientSettings> settings, bool loadConfig, QObject *parent)
    : QObject(parent)
    , TZamtrelClientEvents(this)
    , m_gate(std::make_unique<SyncGate>())
    , m_settings(std::move(settings))
{
    init(loadConfig);
}

void TZamtrelClient::init(bool loadConfig)
{
    m_dispatcher = std::make_unique<CommandDispatcher>(m_commands);
    m_dispatcher->OnHandlerFailed = [](uint8_t code) { qCWarning(lcClient) << "frame" << code << "could not be read"; };
    m_serverLink = std::make_unique<TBlockingTCPClient>();
    m_serverLink->SetSynchronizeEvents(true);
    // Every frame of the server link is handled on the main thread: it is read there too.
    m_serverLink->SetReadOnMainThread(true);
    // Small frames (a chat message's acknowledgement) leave at once instead of waiting for the server to acknowledge
    // an earlier one: Nagle's wait behind a delayed ACK costs up to 40 ms.
    m_serverLink->SetNoDelay(true);
    m_serverLink->OnConnect = [this](TBlockingTCPClient *sender) { ServerLinkConnect(sender); };
    m_serverLink->OnDisconnect = [this](TBlockingTCPClient *sender) { ServerLinkDisconnect(sender); };
    m_serverLink->OnReceive = [this](TBlockingTCPClient *sender, TBlockingTCPClientRecvThread *thread, int count) {
        ServerLinkReceive(sender, thread, count);
    };
    m_serverLink->OnSended = [this](TBlockingTCPClient *sender, int count) { ServerLinkSended(sender, count); };
    m_serverLink->OnBeforeSend = [this](TBlockingTCPClient *sender, char *buffer, int count) {
        ServerLinkBeforeSend(sender, buffer, count);
    };

    // The settings get a function instead of a value, so they see the link's host as it is when
    // they ask.
    m_settings->CurrentServerHost = [this] { return m_serverLink->Host(); };

    // The order matters: the chat part works through LoginPart() and Registration(), which
    // dereference the two pointers set first. The destructor resets them in reverse.
    m_login = std::make_unique<TZamtrelLogin>(*this);
    m_registration = std::make_unique<TZamtrelRegistration>(*this);
    m_chat = std::make_unique<TZamtrelChatPart>(*this);
    // The parts hear of a user going offline before the core frees that user's boxes.
    m_chat->Core.Users.OnUserOffline = [this, freeBoxes = m_chat->Core.Users.OnUserOffline](TZamtrelUser *user) {
        // The loop runs over a copy of the map, because a watcher may release its own registration
        // while it is called, and that erases from m_offlineWatchers.
        const QString name = user->LoginName;
        for (const auto &entry : std::map<int, std::function<void(const QString &)>>(m_offlineWatchers))
            zam::runGuarded("a user went offline", [&] { entry.second(name); });
        if (freeBoxes)
            freeBoxes(user);
    };
    m_registration->DetectMediaDevices();

    if (loadConfig) {
        // The thirtieth failure throws without another pause, so a configuration that stays
        // unreadable costs 29 pauses of a second besides the reads. The exception leaves the
        // constructor, so the client's own destructor does not run and only its members are
        // destroyed.
        for (int attempt = 1;; ++attempt) {
            try {
                m_settings->LoadClientConfig();
                break;
            } catch (const std::exception &e) {
                qCWarning(lcClient) << "reading the configuration failed:" << e.what();
                if (attempt >= 30)
                    throw Exception(QStringLiteral("读取配置信息失败"));
                tickClock().sleep(1000);
            }
        }
    }
    // The link uses the proxy of the settings; a change made on the link's proxy is saved.
    TProxy &proxy = m_serverLink->Proxy();
    const auto &saved = m_settings->Proxy();
    TProxy copy;
    // Keeps the cast within the known types: a saved 7 becomes 2, and -1 becomes 0.
    copy.SetProxyType(TProxyType(std::clamp(saved.Type, 0, 2)));
    copy.SetAddress(saved.Address);
    // A port outside the range, such as 70000, is skipped and the copy keeps the port it was
    // constructed with.
    if (saved.Port >= 0 && saved.Port <= 65535)
        copy.SetPort(saved.Port);
    copy.SetUsername(saved.UserName);
    copy.SetPassword(saved.Password);
    copy.SetDomain(saved.Domain);
    proxy.Assign(copy);
    // Set only after the Assign above, so that loading the saved values does not write them
    // straight back.
    proxy.OnChange = [this](TProxy *p) {
        settings::ProxySettings values;
        values.Type = int(p->ProxyType());
        values.Address = p->Address();
        values.Port = p->Port();
        values.UserName = p->Username();
        values.Password = p->Password();
        values.Domain = p->Domain();
        // A failed save is only logged: the link goes on with the new proxy, and whoever changed
        // it sees no exception.
        try {
            m_settings->SetProxy(values);
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "saving the proxy settings failed:" << e.what();
        }
    };
}

TZamtrelClient::~TZamtrelClient()
{
    // No worker may call into a client that is going away: end every synchronised wait, then join the threads.
    m_gate->release();
    m_transmitters.Clear();
    for (TZamtrelClientPart *part : std::vector<TZamtrelClientPart *>(m_parts))
        part->ClientDestroying();
    // Both handlers go before Disconnect; otherwise closing the link here would start the
    // link-lost handling on parts that are about to be destroyed.
    m_serverLink->OnDisconnect = nullptr;
    m_serverLink->OnConnect = nullptr;
    m_serverLink->Disconnect();
    // Adopted parts go first, newest first: they hold the users and links of the parts below.
    while (!m_adoptedParts.empty())
        m_adoptedParts.pop_back();
    // The parts are destroyed in this body and not left to the members' own destruction:
    // m_offlineWatchers is declared after them and would go first, while a token held by a part
    // still erases from it.
    m_chat.reset();
    m_registration.reset();
    m_login.reset();
}

QString TZamtrelClient::CopyRight()
{
    return QStringLiteral("Zamtrel 即时通讯客户端组件 版权所有");
}

TZamtrelClientPart *TZamtrelClient::AdoptPart(std::unique_ptr<TZamtrelClientPart> part)
{
    // Only ownership is taken here: the part entered m_parts in its base constructor. The returned
    // pointer stays owned by the client.
    m_adoptedParts.push_back(std::move(part));
    return m_adoptedParts.back().get();
}

void TZamtrelClient::AddPart(TZamtrelClientPart *part)
{
    m_parts.push_back(part);
}

void TZamtrelClient::RemovePart(TZamtrelClientPart *part)
{
    std::erase(m_parts, part);
}

const std::map<QString, std::unique_ptr<TBlockingTCPServer>> &TZamtrelClient::ListenServers() const
{
    return m_login->ListenServers();
}

bool TZamtrelClient::Connected() const
{
    // An error while asking the link counts as not connected, so Online() and CheckLogined() get a
    // plain answer.
    try {
        return m_serverLink && m_serverLink->Connected();
    } catch (...) {
        return false;
    }
}

QString TZamtrelClient::ServerHost() const
{
    return m_serverLink->Host();
}

int TZamtrelClient::ServerPort() const
{
    return m_serverLink->Port();
}

void TZamtrelClient::CheckLogined() const
{
    // The flag alone is not enough: a disconnect noticed on another thread is handled later on the
    // main thread, and until then LoggedIn can still be set on a dead link.
    if (!LoggedIn || !Connected())
        throw Exception(QStringLiteral("必须先登录"));
}

void TZamtrelClient::SendFrame(const MessageFrameWriter &frame)
{
    SendFrame(frame.frame());
}

void TZamtrelClient::SendFrame(const QByteArray &frame)
{
    if (!m_serverLink->Connected())
        throw TSocketException(QStringLiteral("连接已断开"));
    m_serverLink->Send(frame);
}

void TZamtrelClient::ServerLinkReceive(TBlockingTCPClient *Sender, TBlockingTCPClientRecvThread *RecvThread, int)
{
    // After a wrong length the start of the next frame is unknown, so reading cannot go on and the
    // link is closed.
    if (m_dispatcher->Dispatch(*RecvThread) == CommandDispatcher::Status::Malformed) {
        qCWarning(lcClient) << "malformed frame length from" << Sender->Host() << "; link closed";
        Sender->Disconnect();
    }
}

void TZamtrelClient::ServerLinkSended(TBlockingTCPClient *, int)
{
}

void TZamtrelClient::ServerLinkBeforeSend(TBlockingTCPClient *, char *buffer, int count)
{
    // Runs inside the link's send lock, so frames are scrambled in the order they leave.
    std::lock_guard lock(m_scramblerMutex);
    // The lock is needed because connecting and teardown replace the scrambler while a writer
    // thread may be using it. Data shorter than a frame header, or sent while there is no
    // scrambler, passes unchanged.
    if (m_scrambler && count >= FrameHeaderSize)
        m_scrambler->TransformFrame(buffer, count);
}

void TZamtrelClient::ServerLinkConnect(TBlockingTCPClient *)
{
    {
        // Each connection starts with a new scrambler, in place before the login part can send its
        // first frame. The inner block releases the mutex before LinkConnected, because a send
        // that scrambles on this same thread would lock it again.
        std::lock_guard lock(m_scramblerMutex);
        m_scrambler = std::make_unique<TBotEncrypty>();
    }
    m_login->LinkConnected();
}

void TZamtrelClient::ServerLinkDisconnect(TBlockingTCPClient *)
{
    // The link-lost handling touches everything of the connection: it runs on the main thread only.
    if (isMainThread())
        m_login->LinkLost();
    else
        runOnMainThread([this] { m_login->LinkLost(); }, this);
}

TPeerFrameRegistry &TZamtrelClient::PeerFrames()
{
    return m_chat->Core.PeerLinks.Frames;
}

void TZamtrelClient::setLoginFlag(LoginFlag which, bool value)
{
    // Indexed by the LoginFlag value, so the names must stay in the order of the enum.
    static const char *const names[] = {"logging in", "registering", "logged in"};
    TLoginFlag &flag = which == LoginFlag::LoggingIn     ? LoggingIn
                       : which == LoginFlag::Registering ? Registering
                                                         : LoggedIn;
    // exchange returns the old value, so clearing a flag that is already clear logs nothing.
    if (flag.m_value.exchange(value) != value)
        qCDebug(lcClient) << names[int(which)] << (value ? "set" : "cleared");
}

std::shared_ptr<const TUserContext> TZamtrelClient::UserContextPtr() const
{
    return m_userContext ? m_userContext : std::make_shared<const TUserContext>(LoginName);
}

void TZamtrelClient::setUserContext(const QString &loginName)
{
    // The context is replaced, not changed: whoever still holds the earlier pointer keeps the
    // folders of the earlier login. The settings share the new object.
    m_userContext = std::make_shared<const TUserContext>(loginName);
    m_settings->SetUserContext(m_userContext);
}

const IUserLookup &TZamtrelClient::Users() const
{
    return m_chat->Core.Users;
}

TZamtrelPtoPBox *TZamtrelClient::FindBox(uint32_t boxId)
{
    return m_chat->Core.Boxes.FindById(boxId);
}

uint32_t TZamtrelClient::OpenPeerBox(const QString &loginName)
{
    // In these calls by id, 0 stands for no box; here it is the answer when offline, for an empty
    // name, and when Create gives none.
    if (!Online() || loginName.isEmpty())
        return 0;
    TZamtrelPtoPBox *box = TZamtrelPtoPBox::Create(loginName, m_chat.get(), true, false);
    return box ? box->BoxID : 0;
}

uint32_t TZamtrelClient::FindPeerBox(const QString &loginName, uint32_t remoteBoxId)
{
    if (remoteBoxId == 0)
        return 0;
    TZamtrelPtoPBox *box = m_chat->Core.Boxes.FindByPeer(loginName, remoteBoxId, false);
    return box ? box->BoxID : 0;
}

void TZamtrelClient::FreePeerBox(uint32_t boxId)
{
    // An id that finds no box is ignored, so a caller need not know whether the box already went
    // with the connection. A box with AttachToUser set is left alone.
    if (TZamtrelPtoPBox *box = FindBox(boxId); box && !box->AttachToUser)
        m_chat->Core.Boxes.Free(box);
}

zam::Registration TZamtrelClient::WatchUserOffline(std::function<void(const QString &)> watcher)
{
    // Keys count up from 1 and are not handed out again, so an old token cannot remove a later
    // watcher. The map is sorted by key, so watchers are called in the order they registered.
    const int key = ++m_nextOfflineWatcher;
    m_offlineWatchers.emplace(key, std::move(watcher));
    // The token refers to this client and must be released while the client still exists.
    return zam::Registration([this, key] { m_offlineWatchers.erase(key); });
}

zam::Registration TZamtrelClient::AddHousekeepingStep(const QString &name, int periodSeconds,
                                                      std::function<void()> step)
{
    return m_chat->Core.Housekeeping.AddStep(name, periodSeconds, std::move(step));
}

THousekeeping &TZamtrelClient::Housekeeping()
{
    return m_chat->Core.Housekeeping;
}

void TZamtrelClient::bindPeerListener(TBlockingTCPServer &listener)
{
    m_chat->Core.PeerLinks.BindListener(listener);
}

void TZamtrelClient::teardownConnection()
{
    {
        std::lock_guard lock(m_scramblerMutex);
        m_scrambler.reset();
    }
    // Every part ends its threads before any part frees objects, since a thread of one part may
    // use what another owns. Each call has its own try, so one failing part does not keep the
    // others from being stopped. The list is copied so that a part joining or leaving meanwhile
    // does not upset the loop.
    for (TZamtrelClientPart *part : std::vector<TZamtrelClientPart *>(m_parts)) {
        try {
            part->StopConnectionThreads();
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "stopping a connection thread failed:" << e.what();
        }
    }
    // The transmitters go before the boxes and users they refer to.
    m_transmitters.Clear();
    // Parts are called in the order they registered, so the chat part, built in init, comes before
    // the adopted ones: their FreeConnection may find users and boxes already gone. In the
    // destructor the adopted parts go first.
    for (TZamtrelClientPart *part : std::vector<TZamtrelClientPart *>(m_parts)) {
        try {
            part->FreeConnection();
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "freeing the connection failed:" << e.what();
        }
    }
}

// --- operations handed to the parts ---------------------------------------------------------------------------------

void TZamtrelClient::Login(const QString &ALoginName, const QString &APassword, int ALoginState,
                           const QString &ALeaveMessage, bool ARememberPassword, bool AKeepSavedPassword,
                           bool APasswordIsDigest)
{
    m_login->Login(ALoginName, APassword, ALoginState, ALeaveMessage, ARememberPassword, AKeepSavedPassword,
                   APasswordIsDigest);
}

void TZamtrelClient::AutoLogin()
{
    m_login->AutoLogin();
}
void TZamtrelClient::Reconnect()
{
    m_login->Reconnect();
}
void TZamtrelClient::CancelLogin()
{
    m_login->CancelLogin();
}
void TZamtrelClient::CancelReconnect()
{
    m_login->CancelReconnect();
}
void TZamtrelClient::Logout()
{
    m_login->Logout();
}
bool TZamtrelClient::Reconnecting() const
{
    return m_login->Reconnecting();
}

void TZamtrelClient::StartRegistration()
{
    m_registration->StartRegistration();
}

void TZamtrelClient::RegisterUser(const QString &ALoginName, const QString &APassword, const QString &ADisplayName,
                                  const QString &AWatchword, const QString &ARegisterCode, uint8_t ASex)
{
    m_registration->RegisterUser(ALoginName, APassword, ADisplayName, AWatchword, ARegisterCode, ASex);
}

void TZamtrelClient::CancelRegistration()
{
    m_registration->CancelRegistration();
}
void TZamtrelClient::SendGetServerList()
{
    m_registration->SendGetServerList();
}
void TZamtrelClient::RequestServerList()
{
    m_registration->RequestServerList();
}
void TZamtrelClient::SendGetWebUrl()
{
    m_registration->SendGetWebUrl();
}

void TZamtrelClient::SendAddTeamUsers(const QString &TeamCaption, const QString &TextA, const QString &TextB,
                                      const QStringList &LoginNames, bool FlagB, uint8_t FlagA)
{
    m_registration->SendAddTeamUsers(TeamCaption, TextA, TextB, LoginNames, FlagB, FlagA);
}

void TZamtrelClient::AddTeamUsers(const QString &TeamCaption, const QString &TextA, const QString &TextB,
                                  const QStringList &LoginNames, bool FlagB, uint8_t FlagA)
{
    // The login check is made only here; SendAddTeamUsers passes the request on without it.
    CheckLogined();
    SendAddTeamUsers(TeamCaption, TextA, TextB, LoginNames, FlagB, FlagA);
}
