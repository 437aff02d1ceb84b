/*
 * Joins the team windows to the main window and to the group client of the current login. The
 * constructor builds the dialogs and the team page over one shared environment and then puts
 * callbacks into the main window and its contact pages. Group changes come in through those
 * callbacks and go on to the list's rows and the details windows. Requests of the team windows go
 * the other way, through the nested shell, to the hooks of the rest of the program. The destructor
 * takes the callbacks back before the objects they use are destroyed.
 */
#include "app/shell/TeamsAssembly.h"

#include "app/contacts/ContactPages.h"
#include "app/services/MyInputBox.h"
#include "app/shell/MainForm.h"
#include "app/shell/ShellLogging.h"

#include <QMenu>

namespace zam::app {

// Answers the team windows' requests with the hooks and the main window. Every hook is tested
// before use, because calling an empty std::function throws; a missing one gives a log line or a
// neutral answer instead.
class TeamsAssembly::Shell : public teams::ITeamsShell
{
public:
    // Keeps references to the hook structs, not copies. The people hooks are still empty at this
    // point, and SetPeopleHooks later assigns into the same object, so new hooks take effect
    // without a new shell. Both structs must outlive the shell.
    Shell(TMainForm &main, const Hooks &hooks, const PeopleHooks &people)
        : m_main(main)
        , m_hooks(hooks)
        , m_people(people)
    {
    }

    void ShowUserInformation(const QString &login) override { call(m_hooks.showUser, "user information", login); }
    void ShowAddFriend(QWidget *, const QString &login, const QString &displayName) override
    {
        if (m_hooks.showAddFriend)
            m_hooks.showAddFriend(login, displayName);
        else
            qCInfo(lcShell) << "no add-friend window for" << login;
    }
    void ShowJoinTeam(QWidget *, const QString &teamId, const QString &teamName) override
    {
        if (m_people.showJoinTeam)
            m_people.showJoinTeam(teamId, teamName);
        else
            qCInfo(lcShell) << "no join-team window for" << teamId;
    }
    void ShowTalkingForm(const QString &login) override { call(m_hooks.showTalk, "chat window", login); }
    void ShowTeamTalkingForm(const QString &teamId) override { call(m_hooks.showTeamTalk, "team chat window", teamId); }
    void ShowSMSForm(const QString &login) override { call(m_hooks.showSMS, "SMS window", login); }
    void ShowTeamSMSForm(const QString &teamId) override { call(m_hooks.showTeamSMS, "team SMS window", teamId); }
    // No hook counts as no right: the answer is then false.
    bool CanSendGroupSMS() const override { return m_people.canSendGroupSMS && m_people.canSendGroupSMS(); }
    std::optional<QStringList> ChooseUsers(QWidget *owner) override
    {
        if (m_people.chooseUsers)
            return m_people.chooseUsers(owner);
        qCInfo(lcShell) << "no user picker for the team windows";
        // An empty optional and not an empty list: without a picker no choice was made at all.
        return std::nullopt;
    }
    void ShowTeamHistory(const QString &teamId) override { call(m_hooks.showTeamHistory, "team history", teamId); }
    std::optional<QString> InputBox(QWidget *owner, const QString &caption, const QString &prompt,
                                    const QString &defaultText, int maxLength) override
    {
        return AskInputBox(caption, prompt, defaultText, maxLength, owner);
    }
    void CloseAllAlertForms() override { qCInfo(lcShell) << "team windows: no alerts to close"; }
    QString TeamShareServer() const override
    {
        const GroupServerOptions &g = m_main.GroupServer();
        // Both parts must be set: an empty address, or a port of 0 or less, gives an empty string.
        // Otherwise the two are joined, so address "share" with port 8080 gives "share:8080".
        if (g.GroupShareServerAddress.isEmpty() || g.GroupShareServerPort <= 0)
            return {};
        return g.GroupShareServerAddress + QLatin1Char(':') + QString::number(g.GroupShareServerPort);
    }
    QString OwnCaption() const override { return m_hooks.ownCaption ? m_hooks.ownCaption() : QString(); }
    QString MainSkinName() const override { return m_main.MainSkinName(); }
    int UIMainColor() const override { return int(m_main.UIMainColor()); }

private:
    // Serves the hooks that take a single login or team id; what is only the wording of the log
    // line when the hook is empty.
    static void call(const std::function<void(const QString &)> &hook, const char *what, const QString &id)
    {
        if (hook)
            hook(id);
        else
            qCInfo(lcShell) << "no" << what << "for" << id;
    }
    TMainForm &m_main;
    const Hooks &m_hooks;
    const PeopleHooks &m_people;
};

// Members are initialised in the order of their declaration in the class, and that order matters:
// m_hooks and m_sender must exist before the adapter, client and shell built on them. The lambdas
// fetch the group client when they are called, so a client replaced at a new login is picked up
// without rebuilding anything.
TeamsAssembly::TeamsAssembly(TMainForm &mainForm, IUserNotices &notices, Hooks hooks)
    : m_mainForm(mainForm)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
    , m_sender([&mainForm] { return mainForm.GroupSession().Client(); })
    , m_groupSide(m_sender, [&mainForm] { return mainForm.GroupSession().Client(); })
    , m_client([&mainForm] { return mainForm.GroupSession().Client(); },
               [this] { return m_hooks.ownLogin ? m_hooks.ownLogin() : QString(); },
               [this](const QString &login) {
                   return m_hooks.findUser ? m_hooks.findUser(login) : std::optional<teams::TeamUser>();
               })
    , m_shell(std::make_unique<Shell>(mainForm, m_hooks, m_people))
{
    // m_pickers goes in while its create function is still empty. CreatePicker looks at that
    // function at each call and returns null until SetUserPickers has run.
    const teams::TeamsEnv env{m_client, m_groupSide, *m_shell, notices, m_pickers};
    m_dialogs = std::make_unique<teams::TTeamDialogs>(env);
    mainForm.SetGroupDialogs(m_dialogs.get());

    // Without contact pages no list is made and m_list stays null, which is why the callbacks
    // below test it each time. As a QPointer it also becomes null if the list widget is deleted
    // elsewhere.
    if (ContactPages *pages = mainForm.Contacts()) {
        m_list = new teams::TTeamListView(env, &m_dialogs->OptionsWindows());
        m_list->setObjectName(QStringLiteral("TeamListView"));
        pages->SetTeamPage(m_list);
        pages->OnFindTeam = [this] { m_dialogs->ShowSearchTeam(); };
        pages->OnCreateTeam = [this] { m_dialogs->ShowCreateTeam(); };
    }
    mainForm.OnWebGroupChanged = [this](const QString &teamId) {
        if (m_list) {
            teams::TTeamListModel &model = m_list->Model();
            model.UpdateTeam(teamId);
            const int row = model.RowOf(teamId);
            // A negative row means the list does not hold this team, so there is no text to log.
            if (row >= 0)
                qCInfo(lcShell).noquote() << "team page row" << teamId << model.index(row).data().toString();
        }
        // Done with or without a team page, since details windows can be open on their own.
        m_dialogs->OptionsWindows().Refresh(teamId);
    };
    mainForm.OnWebGroupGone = [this](const QString &teamId) {
        if (m_list)
            m_list->Model().RemoveTeam(teamId);
        m_dialogs->OptionsWindows().Close(teamId);
    };
    mainForm.OnWebGroupsCleared = [this] {
        if (m_list)
            m_list->Model().Clear();
    };
    // The alerts area listens here too: both are told.
    m_prevLookChanged = mainForm.OnLookChanged;
    // The former handler was saved just above and is called first; assigning without saving it
    // would cut off the earlier listener.
    mainForm.OnLookChanged = [this] {
        if (m_prevLookChanged)
            m_prevLookChanged();
        m_dialogs->SetSkin(m_mainForm.MainSkinName());
        m_dialogs->ChangeColor(m_mainForm.UIMainColor());
    };
    m_prevLoggedOut = mainForm.OnLoggedOut;
    // After the earlier listener, closes the team windows and empties the list, so that no team of
    // the ended login stays on show.
    mainForm.OnLoggedOut = [this] {
        if (m_prevLoggedOut)
            m_prevLoggedOut();
        m_dialogs->CloseAll();
        if (m_list)
            m_list->Model().Clear();
    };
}

// Hands out the same client, adapter, shell and pickers that the dialogs use, so whatever is built
// with it shares their state. It must not be used after this assembly is gone.
teams::TeamsEnv TeamsAssembly::Env()
{
    return {m_client, m_groupSide, *m_shell, m_notices, m_pickers};
}

TeamsAssembly::~TeamsAssembly()
{
    // The group client holds the dialogs as its wizard and search windows: it goes before they do.
    m_mainForm.GroupSession().Free();
    // From here on the main window must not call into this object: the callbacks set in the
    // constructor capture this.
    m_mainForm.SetGroupDialogs(nullptr);
    m_mainForm.OnWebGroupChanged = nullptr;
    m_mainForm.OnWebGroupGone = nullptr;
    m_mainForm.OnWebGroupsCleared = nullptr;
    // Puts back the handlers found at construction. Whoever chained a handler on after this object
    // must therefore have taken it off before, or it is dropped here as well.
    m_mainForm.OnLookChanged = m_prevLookChanged;
    m_mainForm.OnLoggedOut = m_prevLoggedOut;
    if (ContactPages *pages = m_mainForm.Contacts()) {
        pages->OnFindTeam = nullptr;
        pages->OnCreateTeam = nullptr;
    }
    if (m_dialogs)
        m_dialogs->CloseAll();
    // The list was built on the shell and on the dialogs' details windows, so it goes now, before
    // the members are destroyed. If it is already gone, the QPointer gives null and the delete
    // does nothing.
    delete m_list.data();
}

} // namespace zam::app
