#include "app/chat/ChatWindows.h"

#include "app/services/ClientEvents.h"
#include "app/services/WindowLifetime.h"

#include <QPointer>

#include "app/chat/ChatLogging.h"
#include "app/chat/ComposeRules.h"
#include "app/chat/FaceRequests.h"
#include "app/chat/MessageBlocks.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/UnreadBox.h"
#include "app/services/LoginHistory.h"
#include "app/services/MainRecords.h"
#include "app/services/MyInputBox.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/WindowSettings.h"
#include "base/Digests.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ChatMessages.h"
#include "client/core/PtoPBox.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/core/ZamtrelUser.h"
#include "client/group/GroupTypes.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/messages/NoticesPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/ClientFolders.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/FolderList.h"
#include "client/transfer/FolderTransferPart.h"
#include "client/transfer/PtoPFileTransmitter.h"
#include "client/transfer/TransferParts.h"
#include "controls/util/DesktopUtils.h"
#include "controls/web/SpareOwnPage.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace zam::app {

namespace {

// After the friend list, the spare chat page waits this long and then for the program to be idle.
constexpr int SpareChatPageDelayMs = 2000;

std::optional<TChatUserFacts> factsOf(const TZamtrelUser *user)
{
    if (!user)
        return std::nullopt;
    TChatUserFacts f;
    f.LoginName = user->LoginName;
    f.Caption = user->GetCaption();
    f.State = user->LoginState;
    f.LeaveMessage = user->LeaveMessage;
    f.Signature = user->Watchword;
    return f;
}

TTalkingForm *formOf(ITalkingWindow *w)
{
    return static_cast<TTalkingForm *>(w);
}

} // namespace

TChatWindows::TChatWindows(TZamtrelClient &client, IShellServices &shell, TClientEvents &events)
    : m_client(client)
    , m_shell(shell)
    , m_events(events)
{
    TTalkingFormList::Hooks hooks;
    hooks.Create = [this](const TOpenRequest &request) -> std::unique_ptr<ITalkingWindow> {
        return std::make_unique<TTalkingForm>(*this, request);
    };
    hooks.MainClient = &m_client;
    hooks.OwnLoginOf = [this](const void *c) { return OwnLoginName(c); };
    hooks.IsKnownUser = [this](const QString &login) {
        return m_client.ChatPart().Core.Users.FindExisting(login) != nullptr;
    };
    hooks.QueryUser = [this](const QString &login) {
        // The user's information arrives while the window opens and is shown when it comes.
        TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
        if (!parts || !m_client.Logined() || !m_client.Connected())
            return;
        try {
            parts->Friends().SendQueryUser(login);
        } catch (const std::exception &e) {
            qCInfo(lcChat) << "query for" << login << "not sent:" << e.what();
        }
    };
    if (QScreen *screen = QGuiApplication::primaryScreen())
        hooks.Screen = screen->availableGeometry().size();
    // A window leaves the screen at once and memory later: it may be inside its own question box (closing all
    // windows at a quit from the bus or a signal), which returns into it.
    hooks.Release = [this](std::unique_ptr<ITalkingWindow> window) {
        TTalkingForm *form = formOf(window.release());
        form->MarkReleased();
        form->hide();
        m_released.removeIf([](const QPointer<TTalkingForm> &freed) { return freed.isNull(); });
        m_released.append(form);
        FreeWhenIdle(form);
    };
    m_list = std::make_unique<TTalkingFormList>(std::move(hooks));
    MessageSound = [this] { playMessageSound(); };
    PasswordBox = [](QWidget *owner) {
        return AskInputBox(QStringLiteral("输入密码"), QStringLiteral("密码"), QString(), 50, owner);
    };
    bindClientEvents();

    // State and presence changes reach the contact lists; the chat windows look again every second.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(1000);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        for (int i = 0; i < m_list->Count(); ++i)
            formOf(m_list->At(i))->RefreshLayout();
    });
    m_refresh->start();
}

TChatWindows::~TChatWindows()
{
    // No event may reach a window while the windows go.
    m_tokens.clear();
    m_list->CloseAll();
    // Windows still waiting to be freed go now, while what they use on their way out is here.
    for (const QPointer<TTalkingForm> &form : std::as_const(m_released))
        delete form.data();
    m_released.clear();
    delete m_unreadBox;
}

void TChatWindows::bindClientEvents()
{
    // Once the login's friends are shown, a chat page is written aside while the program is idle: the first chat
    // window then finds the web engine's renderer started (see TSpareOwnPage).
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnGettedFriendList,
                                [](QObject *) { TSpareOwnPage::Keep(ChatPageHtml(), SpareChatPageDelayMs); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnReceivedMessage,
                                [this](QObject *, std::shared_ptr<TZamtrelMessage> m) {
                                    if (m)
                                        routePersonal(*m, false);
                                });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnSendedMessage, [this](QObject *, TZamtrelMessage *m) {
        if (m)
            routePersonal(*m, false);
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnSendMessageFailed,
                                [this](QObject *, std::shared_ptr<TZamtrelMessage> m) {
                                    if (m)
                                        routePersonal(*m, true);
                                });
    m_tokens +=
        m_events.Listen(&TZamtrelClientEvents::OnInputting, [this](QObject *, const QString &login, bool typing) {
            if (auto *w = m_list->FindTalkingForm(login, &m_client))
                formOf(w)->ShowInputting(typing);
        });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnSendedTeamMessage, [this](QObject *, TZamtrelTeamMessage *m) {
        if (m)
            routeTeam(*m, false);
    });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnSendTeamMessageFailed,
                                [this](QObject *, std::shared_ptr<TZamtrelTeamMessage> m) {
                                    if (m)
                                        routeTeam(*m, true);
                                });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnShakeWindow,
                                [this](QObject *, const QString &login) { shakeArrived(login); });
    m_tokens += m_events.Listen(&TZamtrelClientEvents::OnUserInformationReady, [this](QObject *, TZamtrelUser *user) {
        if (user)
            UpdateUserInTalkingForms(user->LoginName);
    });
    bindFaceEvents();
    bindTransferEvents();
}

void TChatWindows::bindTransferEvents()
{
    m_tokens += m_events.Listen(
        &TZamtrelClientEvents::OnGettedSendFileRequest, [this](QObject *, std::shared_ptr<TSendFileRequestInfo> offer) {
            if (!offer)
                return;
            if (offer->FileKind == 1) {
                acceptFacePicture(*offer);
                return;
            }
            if (TTalkingForm *form = formForOffer(offer->LoginName))
                form->FileMissions().Offered(offer, RecvFileSafeLevel());
            else if (TZamtrelTransferParts *parts = Transfers(&m_client))
                parts->Files().RefuseFile(*offer); // no window can show it: the sender hears no rather than nothing
        });
    m_tokens +=
        m_events.Listen(&TZamtrelClientEvents::OnCancelSendFile, [this](QObject *, const QString &login, uint32_t id) {
            if (TTalkingForm *form = FindForm(login))
                form->FileMissions().Withdrawn(id);
        });
    bindFileRoadEvents();
}

TTalkingForm *TChatWindows::formForOffer(const QString &login)
{
    if (TTalkingForm *form = FindForm(login))
        return form;
    ShowTalkingForm(login, activateForOffers());
    return FindForm(login);
}

QString OfferedFolderName(QIODevice *list)
{
    if (!list)
        return {};
    // The list starts with the top folder as "<name>"; only a plain name is shown.
    const QStringList lines = zam::transfer::FolderListLines(list->read(64 * 1024));
    if (lines.isEmpty())
        return {};
    const QString first = lines.first();
    if (!first.startsWith(QLatin1Char('<')) || !first.endsWith(QLatin1Char('>')))
        return {};
    return TZamtrelClientFolders::SafeBaseName(
        first.mid(1, first.size() - 2).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool ActivatesForOffer(bool automaticState, int ownState, const QString &ownLeaveMessage)
{
    return !(automaticState && ownState == 3 &&
             ownLeaveMessage.compare(QStringLiteral("忙碌"), Qt::CaseInsensitive) == 0);
}

bool TChatWindows::activateForOffers() const
{
    const auto &users = m_client.ChatPart().Core.Users;
    return ActivatesForOffer(users.AutoStateActive, users.CurrentLoginState(), users.CurrentLeaveMessage());
}

TNotReadMessageBoxForm &TChatWindows::UnreadBox()
{
    if (!m_unreadBox) {
        TNotReadMessageBoxForm::Hooks hooks;
        hooks.Names.UserCaption = [this](const QString &login) -> std::optional<QString> {
            const TZamtrelUser *u = m_client.ChatPart().Core.Users.FindExisting(login);
            if (!u)
                return std::nullopt;
            return u->GetCaption().trimmed();
        };
        hooks.Names.TeamName = [this](const QString &teamId) -> std::optional<QString> {
            const TZamtrelTeamNew *team = findTeam(teamId);
            if (!team)
                return std::nullopt;
            return team->Name;
        };
        hooks.OpenEntry = [this](const QString &key) { OpenUnreadEntry(key); };
        hooks.Connected = [this] { return m_client.Connected(); };
        m_unreadBox = new TNotReadMessageBoxForm(queue(), std::move(hooks));
    }
    return *m_unreadBox;
}

void TChatWindows::PopupUnreadBox(const QPoint &at)
{
    UnreadBox().PopupAt(at);
}

void TChatWindows::queueChanged()
{
    TNotReadMessageBoxForm &box = UnreadBox();
    // Without a tray there is no icon to rest the pointer on: the box comes up by itself.
    if (!queue().IsEmpty() && !QSystemTrayIcon::isSystemTrayAvailable())
        box.Popup();
    else
        box.RebuildButtons();
}

void TChatWindows::routePersonal(const TZamtrelMessage &message, bool failed)
{
    if (!m_personal) {
        TPersonalRouteHooks hooks;
        hooks.FindWindow = [this](const QString &peer, const void *client) -> IRoutedChatWindow * {
            ITalkingWindow *w = m_list->FindTalkingForm(peer, client);
            return w ? formOf(w) : nullptr;
        };
        hooks.Store = [this](const TZamtrelMessage &m) {
            return store(QStringLiteral("-1"), m.Sender, m.Receiver, fromDayCount(m.SendDateTime), m.FontText, m.Text,
                         m.IsPrivateMessage);
        };
        hooks.Notify = [this](IRoutedChatWindow &w) {
            QApplication::alert(static_cast<TTalkingForm &>(w).window());
            if (MessageSound)
                MessageSound();
        };
        hooks.StartItemFlash = [this](const QString &peer) { emit FirstUnreadFrom(peer); };
        hooks.Queued = [this] {
            emit UnreadQueued();
            qCInfo(lcChat) << "unread queued; tray flashing";
            if (MessageSound)
                MessageSound();
            queueChanged();
        };
        m_personal = std::make_unique<TPersonalRouter>(queue(), std::move(hooks));
    }
    m_personal->Route(message, failed, &m_client, m_client.OwnLoginName);
}

void TChatWindows::routeTeam(const TZamtrelTeamMessage &message, bool failed)
{
    if (!m_team) {
        TTeamRouteHooks hooks;
        hooks.FindWindow = [this](const QString &teamId) -> ITeamRoutedWindow * {
            ITalkingWindow *w = m_list->FindTeamTalkingForm(teamId, &m_client);
            return w ? formOf(w) : nullptr;
        };
        hooks.Store = [this](const TZamtrelTeamMessage &m) {
            store(m.TeamID, m.Sender, m_client.OwnLoginName, m.SendDateTime, m.FontText, m.Text, m.IsPrivateMessage);
        };
        hooks.Notify = [](ITeamRoutedWindow &w) { QApplication::alert(static_cast<TTalkingForm &>(w).window()); };
        hooks.FirstQueued = [](const QString &teamId) { qCInfo(lcChat) << "first unread message of team" << teamId; };
        hooks.Queued = [this] {
            emit UnreadQueued();
            queueChanged();
        };
        m_team = std::make_unique<TTeamRouter>(queue(), std::move(hooks));
    }
    m_team->Route(message, failed);
}

qint64 TChatWindows::store(const QString &teamId, const QString &sender, const QString &receiver, const QDateTime &time,
                           const QString &font, const QString &text, bool isPrivate)
{
    if (!Options().AutoSaveMessage)
        return 0;
    // The history failing never stops a message from being shown.
    try {
        if (zam::TZamtrelDBHistory *h = history())
            return h->AddMessage(teamId, sender, receiver, time, font, text, isPrivate);
    } catch (const std::exception &e) {
        qCWarning(lcChat) << "message not stored in the history:" << e.what();
    }
    return 0;
}

zam::TZamtrelDBHistory *TChatWindows::history()
{
    // The login's one store: every reader sees the same rows and the file is opened once.
    return m_shell.History().Store();
}

bool TChatWindows::ShowTalkingForm(const QString &loginName, bool activate)
{
    const int before = m_list->Count();
    ITalkingWindow *w = m_list->ShowTalkingForm(loginName, activate);
    if (!w)
        return false;
    if (m_list->Count() > before)
        formOf(w)->ShowPendingMessages();
    qCInfo(lcChat) << "chat window open for" << loginName;
    return true;
}

bool TChatWindows::HasTalkingForm(const QString &loginName) const
{
    return m_list->FindTalkingForm(loginName) != nullptr;
}

TTalkingForm *TChatWindows::FindForm(const QString &loginName) const
{
    ITalkingWindow *w = m_list->FindTalkingForm(loginName);
    return w ? formOf(w) : nullptr;
}

ITeamChatWindow *TChatWindows::FindTeamTalkingForm(const QString &teamId)
{
    ITalkingWindow *w = m_list->FindTeamTalkingForm(teamId);
    return w ? formOf(w) : nullptr;
}

void TChatWindows::OpenUnreadEntry(const QString &key)
{
    const NotReadKeyKind kind = ClassifyNotReadKey(key);
    if (kind != NotReadKeyKind::User && kind != NotReadKeyKind::Team) {
        qCInfo(lcChat) << "unread entry of another kind left to its window:" << key;
        return;
    }
    const bool team = kind == NotReadKeyKind::Team;
    const QString id = team ? key.mid(TeamMessageKeyPrefix().size()) : key;
    const int before = m_list->Count();
    ITalkingWindow *w = team ? m_list->ShowTeamTalkingForm(id, true) : m_list->ShowTalkingForm(id, true);
    if (!w)
        return;
    TTalkingForm *form = formOf(w);
    if (m_list->Count() > before) {
        form->ShowPendingMessages();
        return;
    }
    for (const TQueuedChat &item : TakeQueued(key)) {
        if (item.Team)
            form->ShowTeamMessage(*item.Team, item.Failed);
        else if (item.Personal)
            form->ShowPersonalMessage(*item.Personal, item.Failed);
    }
}

void TChatWindows::CloseAllTalkingForms()
{
    m_list->CloseAll();
}

void TChatWindows::SetTalkingFormsEnabled(bool enabled)
{
    m_list->SetEnabled(enabled);
}

void TChatWindows::SetTalkingFormsVisible(bool visible)
{
    for (int i = 0; i < m_list->Count(); ++i)
        formOf(m_list->At(i))->setVisible(visible);
}

void TChatWindows::SetSkinOfTalkingForms(const QString &skinName)
{
    QString name = skinName;
    name.remove(QStringLiteral("MainForm"), Qt::CaseInsensitive);
    for (int i = 0; i < m_list->Count(); ++i)
        formOf(m_list->At(i))->SetSkin(name);
}

void TChatWindows::ApplyUIColorToTalkingForms(TColor color)
{
    // A window with a colour of its own keeps it.
    for (int i = 0; i < m_list->Count(); ++i)
        formOf(m_list->At(i))->CommandsUi().MainColorChanged(color);
}

std::unique_ptr<TFace> TChatWindows::ExecuteAddFaceDialog(QWidget *, const QString &fileName, const QString &,
                                                          const QString &)
{
    qCInfo(lcChat) << "adding" << fileName << "as a face needs the face dialog, not part of this build";
    return nullptr;
}

qint64 TChatWindows::NowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

TChatOptions TChatWindows::Options() const
{
    TChatOptions o;
    o.AllowUrl = m_shell.Safety().AllowURL;
    o.AutoSaveMessage = m_shell.Safety().AutoSaveMessage;
    o.ShowHistoryInNewWindow = m_shell.Safety().ShowHistoryInNewWindow;
    o.CtrlEnterSends = m_shell.Style().CtrlEnterSendMessage;
    o.AlwaysOnTop = m_shell.Style().TalkingFormAlwaysOnTop;
    o.ShowGIF = m_shell.Style().ShowGIFInTalkingForm;
    o.InputFont = m_shell.Faces().InputFont;
    return o;
}

const TFaceSource &TChatWindows::Faces() const
{
    m_faceSource.DefaultFaces = StandardFaces();
    if (!m_faceSource.FaceListFile) {
        m_faceSource.FaceListFile = [this](const QString &md5) -> QString {
            for (const auto &face : m_shell.Faces().FaceList)
                if (face->MD5Code.compare(md5, Qt::CaseInsensitive) == 0)
                    return face->FileName;
            return {};
        };
        m_faceSource.ReceivedFaceFile = [](const QString &md5) {
            return FindFaceFile(TZamtrelClientFolders::GetUserPath() + QStringLiteral("ReceivedFaces"), md5);
        };
    }
    return m_faceSource;
}

QList<TDefaultFace> TChatWindows::StandardFaces() const
{
    QList<TDefaultFace> out;
    const InputConfigFile &faces = m_shell.Faces();
    for (int i = 0; i < faces.DefaultFaceCount && i < int(faces.FaceList.size()); ++i)
        out << TDefaultFace{faces.FaceList[size_t(i)]->ShortCut, faces.FaceList[size_t(i)]->FileName};
    return out;
}

int TChatWindows::FaceListDefaultCount()
{
    return m_shell.Faces().DefaultFaceCount;
}

int TChatWindows::AddPictureCopy(const QString &fileName, const QString &md5Code)
{
    m_pictureCopies.push_back(TInputFace{QStringLiteral("[IMG:") + md5Code + QStringLiteral("]"), fileName});
    return PictureCopyBase + int(m_pictureCopies.size()) - 1;
}

std::optional<TInputFace> TChatWindows::InputFace(int index) const
{
    if (index >= PictureCopyBase) {
        const size_t at = size_t(index - PictureCopyBase);
        return at < m_pictureCopies.size() ? std::optional<TInputFace>(m_pictureCopies[at]) : std::nullopt;
    }
    const InputConfigFile &faces = m_shell.Faces();
    const int at = index < 10000 ? index : faces.DefaultFaceCount + index - 10000;
    if (at < 0 || at >= int(faces.FaceList.size()) || (index < 10000 && index >= faces.DefaultFaceCount))
        return std::nullopt;
    const TFace &face = *faces.FaceList[size_t(at)];
    if (index < 10000)
        return TInputFace{face.ShortCut, face.FileName};
    return TInputFace{QStringLiteral("[IMG:") + face.MD5Code + QStringLiteral("]"), face.FileName};
}

QString TChatWindows::OwnLoginName(const void *) const
{
    return m_client.OwnLoginName;
}

std::optional<TChatUserFacts> TChatWindows::OwnUser(const void *) const
{
    if (!m_client.Logined())
        return std::nullopt;
    return factsOf(m_client.ChatPart().Core.Users.GetMyUser());
}

std::optional<TChatUserFacts> TChatWindows::User(const void *, const QString &login) const
{
    return factsOf(m_client.ChatPart().Core.Users.FindExisting(login));
}

bool TChatWindows::Blacklisted(const void *, const QString &login) const
{
    return m_client.ChatPart().Core.Users.Blacklist.Contains(login);
}

const TZamtrelTeamNew *TChatWindows::findTeam(const QString &teamId) const
{
    const TTeamList *teams = m_teams ? m_teams() : nullptr;
    return teams ? teams->Find(teamId) : nullptr;
}

std::optional<TChatTeamFacts> TChatWindows::Team(const QString &teamId) const
{
    const TZamtrelTeamNew *team = findTeam(teamId);
    if (!team)
        return std::nullopt;
    TChatTeamFacts f;
    f.ID = team->ID;
    f.Name = team->Name;
    f.Intro = team->Intro;
    f.Notice = team->Notice;
    f.IsTemp = team->IsMultiTalk;
    return f;
}

QString TChatWindows::MemberAlias(const QString &teamId, const QString &login) const
{
    if (const TZamtrelTeamNew *team = findTeam(teamId))
        for (const auto &member : team->Members())
            if (member->UserID.compare(login, Qt::CaseInsensitive) == 0)
                return member->Alias;
    return {};
}

QStringList TChatWindows::TeamMembers(const QString &teamId) const
{
    QStringList out;
    if (const TZamtrelTeamNew *team = findTeam(teamId))
        for (const auto &member : team->Members())
            out << member->UserID;
    return out;
}

std::optional<TClosingTeam> TChatWindows::ClosingTeam(const void *, const QString &teamId) const
{
    const TZamtrelTeamNew *team = findTeam(teamId);
    if (!team)
        return std::nullopt;
    return TClosingTeam{team->IsMultiTalk, team->Creator};
}

void TChatWindows::LeaveTeam(const void *, const QString &teamId, bool disband)
{
    // The program's teams live on the group service: that is where the user leaves or ends one.
    if (m_teamTools && m_teamTools->LeaveTeam(teamId, disband))
        return;
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    if (!parts)
        return;
    try {
        // The server ends a temporary team on 120 and takes one member out on 121, whatever the client's names for
        // the two commands say: the creator's close sends 120, a member's close 121.
        if (disband)
            parts->ServerRequests().QuitTeam(teamId);
        else
            parts->ServerRequests().DisbandTeam(teamId);
    } catch (const std::exception &e) {
        // Not logged in: nothing can go out, and the window closes all the same.
        qCInfo(lcChat) << "team request for" << teamId << "not sent:" << e.what();
    }
}

std::optional<QString> TChatWindows::SendChatMessage(const void *, const QString &login, bool signFor,
                                                     const QString &fontText, const QString &text)
{
    if (!m_client.Logined() || !m_client.Connected())
        return QStringLiteral("您还未登录,请先登录至服务器!");
    TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    if (!user)
        return QStringLiteral("消息未能发送：不认识用户 ") + login;
    try {
        TZamtrelPtoPBox *box = user->GetPtoPBox();
        if (!box)
            return QStringLiteral("消息未能发送：与对方的连接不可用");
        box->SendChatMessage(signFor, fontText, text);
    } catch (const std::exception &e) {
        return QStringLiteral("消息未能发送：") + QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

void TChatWindows::SendInputting(const void *, const QString &login, bool typing)
{
    if (!m_client.Logined() || !m_client.Connected())
        return;
    TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    try {
        if (TZamtrelPtoPBox *box = user ? user->GetPtoPBox() : nullptr)
            box->SendInputting(typing);
    } catch (const std::exception &e) {
        qCInfo(lcChat) << "typing notice not sent:" << e.what();
    }
}

QString TChatWindows::ConnectionModeText(const void *, const QString &login) const
{
    TZamtrelUser *user = m_client.ChatPart().Core.Users.FindExisting(login);
    TZamtrelPtoPBox *box = user ? user->GetPtoPBox() : nullptr;
    if (!box)
        return QStringLiteral("连接方式: 服务器中转");
    const QString peer = box->RemoteAddress + QLatin1Char(':') + QString::number(box->RemotePort);
    switch (box->LinkMode()) {
    case 1:
        return QStringLiteral("连接方式: TCP直连（") + peer + QStringLiteral(" -> 本机）");
    case 2:
        return QStringLiteral("连接方式: TCP直连（本机 -> ") + peer + QStringLiteral("）");
    case 3:
        return QStringLiteral("连接方式: UDP直连（") + peer + QStringLiteral("）");
    default:
        return QStringLiteral("连接方式: 服务器中转");
    }
}

TZamtrelTransferParts *TChatWindows::Transfers(const void *)
{
    return TZamtrelTransferParts::Of(m_client);
}

QString TChatWindows::DownloadFolder() const
{
    return m_shell.ReceiveFile().RecvFileDir;
}

int TChatWindows::RecvFileSafeLevel() const
{
    return m_shell.Safety().RecvFileSafeLevel;
}

void TChatWindows::RecordTransfer(const void *, const QString &login, const QString &text)
{
    // Written whatever the automatic saving says: a finished transfer is always in the history.
    try {
        if (zam::TZamtrelDBHistory *h = history())
            h->AddMessage(QStringLiteral("-1"), m_client.OwnLoginName, login, QDateTime::currentDateTime(), QString(),
                          text, false);
    } catch (const std::exception &e) {
        qCWarning(lcChat) << "transfer not stored in the history:" << e.what();
    }
}

QList<TMessageSearchResult> TChatWindows::RecentHistory(const QString &teamId, const QString &login,
                                                        const QString &ownLogin, int count)
{
    zam::TZamtrelDBHistory *h = history();
    if (!h)
        return {};
    return h->SearchMessagePage(teamId, login, ownLogin, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), count, 1, 20).Items;
}

QStringList TChatWindows::RecentContacts()
{
    return m_shell.History().RecentContacts();
}

int TChatWindows::QueuedCount(const QString &key) const
{
    return const_cast<TChatWindows *>(this)->queue().EntryCount(key);
}

std::vector<TQueuedChat> TChatWindows::TakeQueued(const QString &key)
{
    std::vector<TQueuedChat> out;
    const bool team = ClassifyNotReadKey(key) == NotReadKeyKind::Team;
    for (const std::shared_ptr<void> &entry : queue().Take(key)) {
        TQueuedChat item;
        if (team) {
            auto rec = std::static_pointer_cast<TNotReadTeamMessage>(entry);
            item.Team = std::make_shared<TZamtrelTeamMessage>(rec->Message);
            item.Failed = rec->Failed;
        } else {
            auto rec = std::static_pointer_cast<TNotReadMessage>(entry);
            item.Personal = std::make_shared<TZamtrelMessage>(rec->Message);
            item.Failed = rec->Failed;
        }
        out.push_back(std::move(item));
    }
    if (!out.empty())
        queueChanged();
    return out;
}

void TChatWindows::Inform(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox::information(owner, title, text);
}

bool TChatWindows::Confirm(QWidget *owner, const QString &title, const QString &text)
{
    return QMessageBox::question(owner, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void TChatWindows::Closing(TTalkingForm &form)
{
    // Freed after its close event has finished.
    ITalkingWindow *closing = &form;
    QTimer::singleShot(0, this, [this, closing] {
        for (int i = 0; i < m_list->Count(); ++i)
            if (m_list->At(i) == closing) {
                m_list->Remove(closing);
                return;
            }
    });
}

std::optional<QRect> TChatWindows::SavedWindowRect() const
{
    return m_shell.TalkingFormBounds();
}

void TChatWindows::SaveWindowRect(const QRect &frame)
{
    m_shell.SetTalkingFormBounds(frame);
}

} // namespace zam::app
