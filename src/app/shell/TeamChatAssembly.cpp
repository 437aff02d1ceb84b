/*
 * Connects team chat windows with the group service, the main window and the dialogs for joining a
 * team. Lines and pictures go out through the team sender, while incoming lines, join requests and
 * the end of a team arrive as callbacks and are passed on to the chat windows, notices and request
 * forms. The constructor hooks the assembly into the chat windows and the main form, and the
 * destructor takes those hooks out again. WirePeopleWindows is a separate step; until it has run,
 * join requests appear as notices only. Picture transfers depend on ensurePictures, which is
 * called ahead of them.
 */
#include "app/shell/TeamChatAssembly.h"

#include "app/chat/ChatWindows.h"
#include "app/chat/TalkingForm.h"
#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/AddFriendRequestForm.h"
#include "app/dialogs/people/PeopleClientAdapter.h"
#include "app/shell/MainForm.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/TeamsAssembly.h"
#include "app/teams/TeamBar.h"
#include "app/teams/TeamRules.h"
#include "client/group/Group.h"
#include "client/group/GroupSender.h"
#include "client/settings/ClientFolders.h"
#include "controls/web/WebBrowserWithUI.h"
#include "gfx/FontText.h"

#include <QAction>
#include <QTimer>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// The team bar of one chat window, with the window as the bar's host. The bar goes before the host part it uses.
class TTeamWindowBar : public QWidget, public teams::ITeamBarHost
{
public:
    TTeamWindowBar(const teams::TeamsEnv &env, teams::TTeamOptionsWindows *options, TTalkingForm &form)
        : QWidget(&form)
        , m_form(&form)
    {
        setObjectName(QStringLiteral("TeamWindowBar"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        m_bar = new teams::TTeamBar(env, *this, options, form.TeamID(), this);
        v->addWidget(m_bar);
    }
    // The inner bar holds a reference to this object as its host, so it goes while the host is
    // still whole. Left to QWidget's own child clean-up, it would outlive the host part.
    ~TTeamWindowBar() override { delete m_bar; }

    teams::TTeamBar &Bar() { return *m_bar; }
    QList<QAction *> Commands() const
    {
        return {m_bar->actAddUser,     m_bar->actSeeTeamOptions,  m_bar->actQuitTeam,
                m_bar->actDisbandTeam, m_bar->actTeamNetWorkDisk, m_bar->actSendSMS};
    }

    // The form pointer clears itself when the window is destroyed, so the host methods test it and
    // fall back to an empty caption, a zero count or doing nothing.
    QString WindowCaption() const override { return m_form ? m_form->windowTitle() : QString(); }
    int MissionCount() const override { return m_form ? m_form->FileMissions().OpenCount() : 0; }
    void TeamEnded() override
    {
        if (m_form)
            m_form->EndTeam();
    }
    void ShowOptionsMenu(const QPoint &) override { qCInfo(lcShell) << "team window: no options menu here"; }
    void OpenTeamShare(const QString &url) override
    {
        if (!m_form)
            return;
        // The side panel widens for the page, the window to 800.
        if (QWidget *side = parentWidget())
            side->setFixedWidth(450);
        m_form->resize(800, m_form->height());
        // The browser is kept for later pages. The pointer clears itself if the browser is
        // destroyed elsewhere, and the next call then creates a new one and hands it to the bar.
        if (!m_share) {
            m_share = new TWebBrowserWithUI;
            m_bar->SetShareBrowser(m_share);
        }
        if (!m_share->Navigate(QUrl(url)))
            qCInfo(lcShell) << "team share page refused:" << url;
    }
    void CloseTeamShare() override
    {
        if (!m_form)
            return;
        if (QWidget *side = parentWidget())
            side->setFixedWidth(200);
        // A maximised window must return to its normal state first, so that the width of 580
        // applies to it.
        m_form->showNormal();
        m_form->resize(580, m_form->height());
    }

private:
    QPointer<TTalkingForm> m_form;
    teams::TTeamBar *m_bar = nullptr;
    QPointer<TWebBrowserWithUI> m_share;
};

} // namespace

TeamChatAssembly::TeamChatAssembly(TeamsAssembly &teams, TChatWindows &chats, TMainForm &mainForm)
    : m_teams(teams)
    , m_chats(chats)
    , m_mainForm(mainForm)
{
    chats.SetTeamTools(this);
    mainForm.WebGroupLines = this;
    // The team page listens here too: both are told.
    m_prevChanged = mainForm.OnWebGroupChanged;
    // The earlier handler is saved and called first, then the chat window refreshes. Since the
    // destructor puts the saved handler back, anything chained on top of this one later has to be
    // undone before the assembly goes.
    mainForm.OnWebGroupChanged = [this](const QString &teamId) {
        if (m_prevChanged)
            m_prevChanged(teamId);
        m_chats.RefreshTeamWindow(teamId);
    };
}

TeamChatAssembly::~TeamChatAssembly()
{
    // These hooks capture the assembly and the join forms, so they are cleared here; the adapter
    // must therefore still exist at this point.
    if (m_people) {
        m_people->sendWebGroupApply = nullptr;
        m_people->sendWebGroupApplyReply = nullptr;
        m_teams.SetPeopleHooks({});
    }
    m_chats.SetTeamTools(nullptr);
    m_mainForm.WebGroupLines = nullptr;
    m_mainForm.OnWebGroupChanged = m_prevChanged;
    // The bars use the team windows' services, which go with the assembly before the chat windows.
    for (const QPointer<QWidget> &bar : m_bars)
        delete bar.data();
}

// The three window objects are held by pointer or reference, not owned, and must stay alive as
// long as the hooks are set. Both request hooks report failure by throwing, so their callers need
// to catch std::runtime_error and show its text.
void TeamChatAssembly::WirePeopleWindows(PeopleClientAdapter &people, TAddFriendForms &joinForms,
                                         TAddFriendRequestForms &requests,
                                         std::function<std::optional<QStringList>(QWidget *owner)> chooseUsers,
                                         std::function<bool()> canSendGroupSMS)
{
    m_people = &people;
    m_requests = &requests;
    // The windows say a request went out: without a connection it must not look as if it did.
    const auto requireService = [this] {
        // The session's client is looked up at each call, because it can be absent or closed at
        // one time and open at another.
        const TGroup *group = m_mainForm.GroupSession().Client();
        if (!group || !group->IsOpen())
            throw std::runtime_error("群组服务尚未连接，请稍后再试。");
    };
    people.sendWebGroupApply = [this, requireService](const QString &teamId, const QString &note) {
        requireService();
        // A team already in the own list is refused with the text the window shows.
        const QString refused = m_teams.Sender().SendWebGroupApply(teamId, note);
        if (!refused.isEmpty())
            throw std::runtime_error(refused.toStdString());
    };
    people.sendWebGroupApplyReply = [this, requireService](const QString &teamId, const QString &login, int result,
                                                           const QString &reason) {
        requireService();
        // The sender takes the reason before the result, the reverse of the hook's own order.
        m_teams.Sender().SendWebGroupApplyReply(teamId, login, reason, result);
    };
    m_teams.SetPeopleHooks(
        {[&joinForms](const QString &teamId, const QString &teamName) { joinForms.ShowJoinTeamForm(teamId, teamName); },
         std::move(chooseUsers), std::move(canSendGroupSMS)});
}

void TeamChatAssembly::WebGroupApplyReceived(const QString &GroupID, const QString &UserID, const QString &Message)
{
    // No team name is at hand here, so its place stays empty: user "bob" and team "g7" give "bob
    // 请求加入群组 <g7>。".
    m_mainForm.AddNoticeItem(1, QStringLiteral("%1 请求加入群组 %2<%3>。").arg(UserID, QString(), GroupID));
    if (m_requests)
        m_requests->ShowJoinTeamRequest(GroupID, QString(), UserID, Message);
}

void TeamChatAssembly::WebGroupEnded(const QString &GroupID, bool Disbanded)
{
    // Only a team the page lists is told about: events for unknown ids change nothing.
    teams::TTeamListView *list = m_teams.List();
    const TZamtrelTeamNew *team = m_teams.Env().client.FindTeam(GroupID);
    if (!list || !team || list->Model().RowOf(GroupID) < 0)
        return;
    QString text;
    if (Disbanded) {
        const QString own = m_teams.Env().client.OwnLogin();
        const auto creator = m_teams.Env().client.FindUser(team->Creator);
        // An unknown creator gives an empty name rather than stopping the notice.
        text = teams::DisbandText(*team, own, creator ? creator->caption : QString());
    } else {
        text = teams::QuitText(*team);
    }
    // The text was built while the team record still existed; the alert, the notice and the
    // closing of open join requests follow at once, only the window refresh waits.
    m_mainForm.ShowNotifyAlert(text);
    m_mainForm.AddNoticeItem(1, text);
    if (m_requests)
        m_requests->CloseJoinTeamRequestForms(GroupID);
    // The group client drops the team after this call: its window then shows it is no longer there.
    QTimer::singleShot(0, &m_mainForm, [alive = std::weak_ptr<int>(m_alive), this, GroupID] {
        // The main form is the timer's context, so the call is dropped if the form goes first. The
        // weak pointer covers the other case, in which the assembly is gone but the form is not.
        if (!alive.expired())
            m_chats.RefreshTeamWindow(GroupID);
    });
}

// Turns a font text into the four strings sent with a line, in fixed order: family, point size,
// colour, style.
QStringList TeamChatAssembly::LineStyle(const QString &fontText)
{
    // These are the starting values that StringToFont then works on.
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    TColor color = 0; // black
    StringToFont(fontText, font, color, true);
    // QFont reports a point size of -1 when its size was set in pixels; 9 is sent then.
    return {font.family(), QString::number(font.pointSize() > 0 ? font.pointSize() : 9), ColorToString(color),
            FontStyleToString(font)};
}

// Sets up the picture service on first use and again whenever address, port or folder differ from
// the last set-up. It is cheap to call before every transfer, as an unchanged key returns at once.
void TeamChatAssembly::ensurePictures()
{
    const GroupServerOptions &g = m_mainForm.GroupServer();
    const QString folder = TZamtrelClientFolders::GetReceivedFacesPath();
    const QString key =
        g.GroupServerAddress + QLatin1Char(':') + QString::number(g.GroupServerImagePort) + QLatin1Char('|') + folder;
    // With an empty address or a port of 0 or less nothing is changed, so a service set earlier
    // stays in place.
    if (key == m_pictureService || g.GroupServerAddress.isEmpty() || g.GroupServerImagePort <= 0)
        return;
    m_pictureService = key;
    m_teams.Sender().SetPictureService(g.GroupServerAddress, g.GroupServerImagePort, folder);
}

// Returns nothing on success and otherwise the text to show the user. Refused pictures are only
// logged and still count as success, because the line itself has gone out.
std::optional<QString> TeamChatAssembly::SendTeamLine(const QString &teamId, const QString &fontText,
                                                      const QString &text, const QStringList &pictureFiles)
{
    ensurePictures();
    // A line must not go without the pictures its text names: the members would wait for them for ever.
    if (!pictureFiles.isEmpty() && !m_teams.Sender().Pictures())
        return QStringLiteral("消息未能发送：群组服务未设置图片端口，不能发送图片");
    const TWebGroupSender::SayResult result =
        m_teams.Sender().SendWebGroupSay(teamId, text, LineStyle(fontText), pictureFiles);
    if (!result.sent)
        return QStringLiteral("消息未能发送：未连接到群组服务");
    // The chat windows checked every picture before: one refused here changed meanwhile; the line went all the same.
    if (!result.refused.isEmpty())
        qCWarning(lcShell) << "team line went without pictures:" << result.refused;
    qCInfo(lcShell) << "team line sent to" << teamId << "with" << pictureFiles.size() << "pictures";
    return std::nullopt;
}

// Each window gets one bar, created at the first call. Later calls refresh that bar and place it
// again with an empty command list, as its commands were handed over the first time.
void TeamChatAssembly::ShowTeamBar(TTalkingForm &form)
{
    if (auto *bar = dynamic_cast<TTeamWindowBar *>(form.TeamBar())) {
        bar->Bar().Refresh();
        form.PlaceTeamBar(bar, {});
        return;
    }
    auto *bar = new TTeamWindowBar(m_teams.Env(), &m_teams.Dialogs().OptionsWindows(), form);
    // The list does not keep bars alive: the entry of a bar destroyed with its window turns null,
    // and deleting null in the destructor does nothing.
    m_bars.append(bar);
    form.PlaceTeamBar(bar, bar->Commands());
}

// True means that the team was known and the request was passed to the sender, not that the server
// has agreed. Disbanding names only the team, leaving also names the own login.
bool TeamChatAssembly::LeaveTeam(const QString &teamId, bool disband)
{
    teams::TeamsEnv env = m_teams.Env();
    if (!env.client.FindTeam(teamId))
        return false;
    if (disband)
        env.sender.SendWebGroupRemove(teamId);
    else
        env.sender.SendWebGroupLeave(teamId, env.client.OwnLogin());
    return true;
}

void TeamChatAssembly::ShowWebGroupMessage(const QString &GroupID, const QDateTime &Time, const QString &Sender,
                                           const QString &Text, const QString &Style)
{
    m_chats.ShowWebGroupLine(GroupID, Time, Sender, Text, Style);
}

void TeamChatAssembly::DownloadWebGroupFile(const QString &FileID, const QString &LocalName)
{
    ensurePictures();
    std::weak_ptr<int> alive = m_alive;
    m_teams.Sender().DownloadWebGroupFile(
        FileID, LocalName, [this, alive, FileID](bool ok, const QString &path, const QString &error) {
            // The answer can come after the assembly is gone; the weak pointer is tested before
            // any member is used.
            if (alive.expired())
                return;
            if (!ok) {
                qCInfo(lcShell) << "group picture" << FileID << "not fetched:" << error;
                return;
            }
            qCInfo(lcShell) << "group picture" << FileID << "arrived for" << m_chats.WaitingFaces().Replace(path)
                            << "placeholders";
        });
}

void TeamChatAssembly::UploadWebGroupFile(const QString &GroupID, const QString &FileName, const QString &Hash,
                                          const TTempFileList &Pending)
{
    ensurePictures();
    // This callback captures only the hash and touches no member, so it needs no such test.
    m_teams.Sender().UploadWebGroupFile(
        GroupID, FileName, Hash, Pending, [Hash](bool ok, const QString &, const QString &error) {
            qCInfo(lcShell) << "group picture" << Hash << (ok ? "uploaded" : "not uploaded:") << error;
        });
}

} // namespace zam::app
