/*
 * Runs the main window from construction to exit. The constructor makes the named timers, then
 * goes through a fixed list of creation steps, each shielded so that a failure costs its own part
 * and not the window. From then on a login listener drives the window: state changes and login
 * results end in RefreshLoginState, which derives the visible page, menus, chat state and tray
 * icon from the login flags. Closing merely hides the window until finalClose, reached from
 * actQuit and QuitApplication, sets m_quitting.
 */
#include "app/shell/MainForm.h"
#include "app/shell/WebGroupMainForm.h"

#include "app/contacts/ContactPages.h"
#include "app/services/ChatServices.h"
#include "app/settings/UserSettingsFile.h"
#include "app/shell/EdgeDock.h"
#include "app/shell/LockPanel.h"
#include "app/shell/LoginPanel.h"
#include "app/shell/NoLoginClient.h"
#include "app/shell/OwnStateBar.h"
#include "app/shell/ShellDialogs.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/SkinColour.h"
#include "app/shell/TrayIcon.h"
#include "base/Paths.h"
#include "client/download/DownFile.h"
#include "client/group/Group.h"
#include "client/history/ZamtrelDBHistory.h"
#include "controls/util/DesktopUtils.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// Shared by the whole process, so it can be set before a window exists; step() compares it with
// the name of the step about to run.
QString g_failingStep;

// The thirteen timers of the window, all stopped at creation; the parts that run them start them. The window shows
// no pop-up system messages or notice bar yet, so TimerForShowSystemMessage and TimerForShowSystemNotices stay idle.
const std::pair<const char *, int> kTimers[] = {
    {"TimerForCheckDblClick", 1000},
    {"TimerForFlashTrayIcon", 300},
    {"TimerForShowSystemMessage", 200},
    {"TimerForCheckLogoutTimeout", 10000},
    {"TimerForLogining", 350},
    {"TimerForHideMainForm", 100},
    {"TimerForShowMainForm", 5000},
    {"TimerForGetBranchOnlineStates", 300000},
    {"TimerForGetBranchUsersOnlineStates", 10000},
    {"TimerForShowSystemNotices", 5000},
    {"TimerForHideUserCard", 800},
    {"TimerForShowUserCard", 400},
    {"TimerForreconnectgroup", 10000},
};

QString assetFile(const QString &relative)
{
    return paths::assetPath(relative);
}

} // namespace

// Has to be called before the window is constructed, because the steps run inside the constructor.
// The match is exact: "login panel" makes that step throw before buildLoginPanel is entered, and
// the later steps still run.
void TMainForm::SetFailingStepForTest(const QString &name)
{
    g_failingStep = name;
}

// The initialisers read m_env and not env, which has been moved from by then. Members are
// initialised in the order of their declaration, so m_env must be declared before m_options, and
// m_options before the members taken from it.
TMainForm::TMainForm(Environment env, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_env(std::move(env))
    , m_options(m_env.state.Options())
    , m_defaults(m_options.Defaults)
    , m_style(m_options.Style)
    , m_safe(m_options.Safe)
    , m_receive(m_options.ReceiveFile)
    , m_groupServer(m_options.GroupServer)
    , m_faces(m_options.Faces)
    , m_groups(m_options.Groups)
    , m_hints(m_options.HintAndSound)
    , m_offlineReplies(m_options.OfflineAutoResponses)
    , m_notRead(m_env.state.NotRead())
    , m_group(m_env.state.GroupSession())
{
    // A close must not delete the window: it normally just hides, and finalClose still uses
    // members after close() returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The choice to show the own groups may come from any window; the views and the menu follow it here.
    connect(&m_options, &TOptionsStore::ShowGroupChanged, this, &TMainForm::applyShowGroup);
    // m_login is used without null checks, so a client owned by the window stands in when the
    // environment brings none.
    if (!m_env.login) {
        m_noLogin = std::make_unique<NoLoginClient>();
        m_env.login = m_noLogin.get();
    }
    m_login = m_env.login;
    // The timers come before the steps, since buildLoginPanel, buildWorkArea and the login
    // callbacks dereference what Timer() returns without a test.
    createTimers();
    runCreationSteps();
}

TMainForm::~TMainForm()
{
    // Removed first, so that events raised by the logout below no longer reach this window's
    // callbacks.
    m_login->RemoveListener(m_loginListener);
    // Destruction after the loop: log out when still connected; the missions and lists go with their owners.
    try {
        // An exception that left a destructor would terminate the program, so a failing logout
        // ends as a warning.
        if (m_env.client.Connected())
            m_env.client.Logout();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "logout at the end failed:" << e.what();
    }
    // The group client answers to this window's group handlers: it goes with the window.
    m_group.Free();
}

void TMainForm::createTimers()
{
    // The window owns the timers as their parent, and m_timers finds them by name. setInterval
    // does not start anything; a later start() without argument uses the stored value, such as 300
    // ms for the tray flash.
    for (const auto &[name, interval] : kTimers) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        m_timers[QLatin1String(name)] = t;
    }
    connect(Timer(QStringLiteral("TimerForFlashTrayIcon")), &QTimer::timeout, this, &TMainForm::flashTrayIcon);
}

// Starting a running QTimer begins its interval anew, so a call 200 ms into the 300 ms wait puts
// the next frame 300 ms off again. The flashing ends in flashTrayIcon or in the logged-out branch
// of RefreshLoginState.
void TMainForm::StartTrayFlashing()
{
    Timer(QStringLiteral("TimerForFlashTrayIcon"))->start();
}

void TMainForm::FlashUnreadSender(const QString &login)
{
    if (m_contacts && m_hints.FlashImageOnGetMessage)
        m_contacts->FlashUnreadSender(login);
}

// Handles one tick of the flash timer. m_flasher is given the unread list, whether the client is
// logged in and connected, and the head picture; its frame then means stop, a blank icon or a
// picture. Without contacts, unread keys or a matching contact, the head picture stays empty.
void TMainForm::flashTrayIcon()
{
    // The newest unread key that is a contact shows the contact's head picture.
    QString head;
    ContactUser user;
    if (m_env.contacts && !m_notRead.IsEmpty() && m_env.contacts->FindUser(m_notRead.LastKey(), user))
        head = user.HeadImageFile;
    const TrayFlashFrame frame = m_flasher.Tick(m_notRead, m_env.client.Logined() && m_env.client.Connected(), head);
    // Comes before the stop test, so the contacts get the current unread keys on the last tick
    // too.
    if (m_contacts)
        m_contacts->StopUnreadFlashesBut(m_notRead.Keys());
    if (frame.stop) {
        Timer(QStringLiteral("TimerForFlashTrayIcon"))->stop();
        // Back to the picture of the own state (or the offline one).
        if (WorkAreaShown())
            ShowOwnState();
        else if (m_trayIcon)
            m_trayIcon->SetIcon(StateIcon(0));
        return;
    }
    if (!m_trayIcon)
        return;
    // A frame without a picture is the blank phase of the blinking, drawn as a transparent 16 by
    // 16 icon.
    if (frame.picture.isEmpty()) {
        QPixmap empty(16, 16);
        empty.fill(Qt::transparent);
        m_trayIcon->SetIcon(QIcon(empty));
        return;
    }
    // An absolute path is used as it is, a relative one is looked up among the assets. A file that
    // cannot be loaded gives a null pixmap, and the icon of state 1 takes its place.
    const QString file = QFileInfo(frame.picture).isAbsolute() ? frame.picture : assetFile(frame.picture);
    const QPixmap picture(file);
    m_trayIcon->SetIcon(picture.isNull()
                            ? StateIcon(1)
                            : QIcon(picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

// An unknown name gives nullptr, and the callers here use the result at once. Names must match
// kTimers letter for letter, including the odd case of TimerForreconnectgroup.
QTimer *TMainForm::Timer(const QString &name) const
{
    const auto it = m_timers.find(name);
    return it == m_timers.end() ? nullptr : it->second;
}

QStringList TMainForm::TimerNames() const
{
    QStringList names;
    for (const auto &[name, interval] : kTimers)
        names << QLatin1String(name);
    return names;
}

// The name is recorded before the body runs, so a failed step stands in both m_steps and
// m_failedSteps. An exception not derived from std::exception still leaves the constructor.
void TMainForm::step(const QString &name, const std::function<void()> &body)
{
    m_steps << name;
    try {
        if (name == g_failingStep)
            throw SettingsFileError(QStringLiteral("failing on purpose"));
        body();
    } catch (const std::exception &e) {
        // A step that fails leaves the window without what it makes; the window still opens.
        m_failedSteps << name;
        qCWarning(lcShell) << "main window creation step" << name << "failed:" << e.what();
    }
}

// The order matters. The tray icon exists before its first entry is captioned, the logo before the
// login page takes it into its layout, the machine settings before the skin colour is read from
// them, and the login panel with its listener before a login starts. Later steps test m_trayIcon,
// m_logo and m_loginPanel, because a failed step leaves them null.
void TMainForm::runCreationSteps()
{
    step(QStringLiteral("tray icon"), [this] { createTrayIcon(); });
    step(QStringLiteral("loading animation"), [] {
        // The animated picture is shown by the branch views while they load; here only its presence is checked.
        if (!QFileInfo::exists(assetFile(QStringLiteral("Images/Logining.gif"))))
            qCDebug(lcShell) << "no loading animation";
    });
    step(QStringLiteral("logo"), [this] {
        m_logo = new QLabel(this);
        const QString logo = assetFile(QStringLiteral("Images/Logo.gif"));
        if (QFileInfo::exists(logo))
            m_logo->setPixmap(QPixmap(logo));
    });
    step(QStringLiteral("group service configuration"),
         [this] { m_groupServer = LoadGroupServerConfig(m_options.Folders()); });
    step(QStringLiteral("download job"), [this] { createDownFile(); });
    step(QStringLiteral("update check"), [this] {
        const QString online = m_env.programFolder + QStringLiteral("/Online");
        if (QFileInfo(online).isExecutable()) {
            // By absolute path with an argument list: nothing of it passes through a shell.
            if (!m_env.startProgram ||
                !m_env.startProgram(QFileInfo(online).absoluteFilePath(), {QStringLiteral("/S0"), QStringLiteral("/C"),
                                                                           QStringLiteral("/Q"), QStringLiteral("/O")}))
                qCWarning(lcShell) << "the update engine did not start";
        } else {
            qCInfo(lcShell) << "no update engine beside the program; the built-in check runs";
            if (m_env.checkForUpdate)
                m_env.checkForUpdate();
        }
        // Set on both branches, even when the engine did not start: it records that the check was
        // attempted, not how it ended.
        m_startUpdateCheckDone = true;
    });
    step(QStringLiteral("initial state"), [this] {
        m_dockSide = 0;
        setWindowTitle(m_env.title);
        SetCustomCaption(m_env.title);
        m_openCaption = QStringLiteral("打开 ") + m_env.title + QStringLiteral(" 主界面(&O)");
        // The open command is found by position, so it has to be the first action of the tray menu
        // at this point.
        if (m_trayIcon && !m_trayIcon->TrayMenu()->actions().isEmpty())
            m_trayIcon->TrayMenu()->actions().first()->setText(m_openCaption);
        m_style.ShowTree = true;
    });
    step(QStringLiteral("machine settings"), [this] { loadDefaultConfig(); });
    step(QStringLiteral("lists"), [this] {
        m_notRead = NotReadList();
        m_missions.FreeAllNDMissions();
    });
    // The login's history store is the shared state's and opens with each login; before one there is none.
    step(QStringLiteral("history store"), [this] { m_env.state.History().Close(); });
    step(QStringLiteral("login defaults"), [this] { m_loginState = 1; });
    step(QStringLiteral("language"), [this] {
        const QString language = assetFile(QStringLiteral("Languages/简体中文.ini"));
        if (QFileInfo::exists(language))
            ApplyLanguage(language);
    });
    step(QStringLiteral("skin colour"), [this] {
        // -1 stands for no colour of one's own and leaves the skin as loaded.
        if (m_defaults.UIMainColor != -1)
            ChangeSkinColor(TColor(m_defaults.UIMainColor));
    });
    step(QStringLiteral("login panel"), [this] { buildLoginPanel(); });
    // Delivers waiting events before a login starts; handlers of this window can already run from
    // here.
    step(QStringLiteral("layout"), [] { QCoreApplication::processEvents(); });
    step(QStringLiteral("login at start"), [this] {
        const QStringList &args = m_env.arguments;
        // A single sign-on ticket takes precedence over a saved password. The return leaves just
        // this lambda, not runCreationSteps.
        if (const std::optional<QString> ticket = SingleSignOnTicket(args)) {
            singleSignOnAtStart(*ticket);
            return;
        }
        if (m_env.client.CanAutoLogin()) {
            // The panel is told before the attempt, and the catch below refreshes it from the
            // flags when the client refuses. With no panel the login is attempted all the same.
            if (m_loginPanel)
                m_loginPanel->StoredPasswordLoginStarted();
            try {
                m_env.client.AutoLogin();
            } catch (const std::exception &e) {
                // A saved login the client cannot use leaves the login panel to the user.
                qCWarning(lcShell) << "automatic login refused:" << e.what();
                if (m_loginPanel)
                    m_loginPanel->RefreshLoginState();
            }
        }
    });
}

void TMainForm::loadDefaultConfig()
{
    // Noted before SetSkin is tried, so that a skin that fails to load can be replaced by the one
    // in use before.
    const QString previousSkin = SkinName();
    m_defaults = LoadDefaultConfig(m_options.Folders());
    if (m_defaults.SkinName) {
        try {
            SetSkin(*m_defaults.SkinName);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "skin" << *m_defaults.SkinName << "not applied:" << e.what();
            if (!previousSkin.isEmpty())
                SetSkin(previousSkin);
        }
    }
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen an area of 1024 by 768 is assumed, so the bounds can still be worked out.
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    // The skin's frame is the window's border: half of it on each side counts as off-screen slack.
    const QMargins frame = contentsMargins();
    // Whole-number division rounds down: margins of 4 and 4 give a border of 4, margins of 3 and 4
    // give 3.
    const int borderX = (frame.left() + frame.right()) / 2;
    const int borderY = (frame.top() + frame.bottom()) / 2;
    // Has to run before the bounds are read: the geometry and the dock check below both work from
    // m_defaults.MainForm.
    CleanUpBounds(m_defaults, area, borderX, borderY);
    const FormBounds &b = m_defaults.MainForm;
    setGeometry(b.Left, b.Top, b.Width, b.Height);
    // Qt hides a visible window when its flags change, so this belongs in creation, before the
    // first show.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_defaults.AlwaysOnTop);
    const DockDecision dock = CheckScreenEdgeDock(QRect(b.Left, b.Top, b.Width, b.Height), area, borderX, borderY);
    m_dockSide = dock.DockSide;
    // A dock side of 0 means no screen edge applies, and the geometry set above stands.
    if (m_dockSide != 0)
        setGeometry(dock.Geometry);
    createEdgeDocker();
}

// Builds the page stack and registers the login listener. The login page is added first and the
// work area second, which gives them the indices 0 and 1 that the listener and RefreshLoginState
// use; changing the order of the addWidget calls would swap the pages. The listener goes in last
// because its callbacks use the pages, the panel and the timers.
void TMainForm::buildLoginPanel()
{
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pnlMiddleClient"));
    auto *logout = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(logout);
    layout->setContentsMargins(0, 16, 0, 0);
    if (m_logo)
        layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_loginPanel = new TLoginPanel(*m_login, m_env.notices, m_env.title, logout);
    m_loginPanel->OnNetworkConfig = [this] { m_env.dialogs.ShowOptions(6); };
    m_loginPanel->OnRegister = [this] { m_env.dialogs.ShowRegistration(); };
    m_loginPanel->SetRegisterOffered(!m_env.client.EnterpriseMode());
    layout->addWidget(m_loginPanel, 1);
    m_pages->addWidget(logout);
    buildWorkArea();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    LoginListener listener;
    listener.stateChanged = [this] {
        // The disconnected handler starts this timer; it stops here once the flags no longer say
        // logged in, or when a reconnect countdown begins.
        if (!m_login->Flags().loggedIn)
            Timer(QStringLiteral("TimerForCheckLogoutTimeout"))->stop();
        RefreshLoginState();
    };
    listener.result = [this](TZamtrelLoginResultType r, const QString &text) { loginResult(r, text); };
    listener.failed = [this](const QString &text) {
        Timer(QStringLiteral("TimerForLogining"))->stop();
        RefreshLoginState();
        m_loginPanel->LoginFailed(text);
    };
    // Switches the page itself and does not call RefreshLoginState, whose logged-out branch would
    // also clear the unread list and the notice items. The group client is kept here; the
    // reconnect countdown is what frees it.
    listener.disconnected = [this] {
        m_loginPanel->Disconnected();
        m_env.dialogs.EnableSMSForms(false);
        if (!m_locked)
            m_pages->setCurrentIndex(0);
        Timer(QStringLiteral("TimerForCheckLogoutTimeout"))->start();
        Timer(QStringLiteral("TimerForGetBranchOnlineStates"))->stop();
        // The store stays closed until the next login.
        m_env.state.History().Close();
    };
    listener.reconnectCountdown = [this](int seconds) {
        Timer(QStringLiteral("TimerForLogining"))->stop();
        Timer(QStringLiteral("TimerForCheckLogoutTimeout"))->stop();
        if (!m_locked)
            m_pages->setCurrentIndex(0);
        m_loginPanel->ReconnectCountdown(seconds);
        m_group.Free();
        if (m_trayIcon)
            m_trayIcon->SetIcon(StateIcon(0));
    };
    listener.dropped = [this](const QString &excuse) {
        // The box runs a nested loop; the window is checked before the group client goes.
        QPointer<TMainForm> self(this);
        m_env.notices.Information(QStringLiteral("你已被强制下线"), excuse);
        if (!self)
            return;
        SendWebGroupUnsubscribe();
        m_group.Free();
    };
    // The returned value is kept for the destructor, which needs it to remove the listener. The
    // refresh that follows brings the window in line with whatever state the login had before the
    // listener was there.
    m_loginListener = m_login->AddListener(std::move(listener));
    RefreshLoginState();
    qCInfo(lcShell) << "login panel ready";
    if (m_trayIcon)
        m_trayIcon->Show();
}

// Fills the second page from top to bottom: own state, view menu, contacts with or without tabs,
// then the row with the main menu and the logout button.
void TMainForm::buildWorkArea()
{
    m_workArea = new QWidget(m_pages);
    m_workArea->setObjectName(QStringLiteral("pnlWorkArea"));
    auto *layout = new QVBoxLayout(m_workArea);
    layout->setContentsMargins(0, 0, 0, 12);
    buildOwnStateBar(layout);
    buildViewMenu(layout);
    // With pages beside the contacts the work area is a row of tabs, the contacts first.
    QWidget *contactsParent = m_workArea;
    QVBoxLayout *contactsLayout = layout;
    if (!m_env.workAreaPages.empty()) {
        m_workTabs = new QTabWidget(m_workArea);
        m_workTabs->setObjectName(QStringLiteral("pgcMainWorkArea"));
        m_workTabs->setDocumentMode(true);
        contactsParent = new QWidget(m_workTabs);
        contactsParent->setObjectName(QStringLiteral("tsContacters"));
        contactsLayout = new QVBoxLayout(contactsParent);
        contactsLayout->setContentsMargins(0, 0, 0, 0);
        m_workTabs->addTab(contactsParent, QStringLiteral("联系人"));
        layout->addWidget(m_workTabs, 1);
    }
    if (m_env.contacts) {
        // The contact source is dereferenced under the test above; missing contact dialogs are
        // replaced by the window's own m_noContactDialogs.
        m_contacts = new ContactPages({*m_env.contacts, m_env.chats,
                                       m_env.contactDialogs ? *m_env.contactDialogs : m_noContactDialogs, m_env.notices,
                                       m_env.contactHooks},
                                      contactsParent);
        // The card over head pictures runs on the window's two card timers.
        m_contacts->Actions().UseTimers(*Timer(QStringLiteral("TimerForShowUserCard")),
                                        *Timer(QStringLiteral("TimerForHideUserCard")));
        // The groups and notice options are asked for at each use, so the view does not have to be
        // told when they change.
        m_contacts->GroupsProvider = [this] { return m_groups; };
        m_contacts->NoticeOptionsProvider = [this] { return m_hints; };
        m_contacts->PlaySound = [](const QString &file) { PlaySoundFile(file); };
        // The view just passes the choice to the options store; the store's ShowGroupChanged
        // signal, connected in the constructor, applies it.
        m_contacts->OnShowGroupToggled = [this](bool on) { m_options.SetShowGroup(on); };
        // A team row's record comes from the group service of the login.
        m_contacts->TeamCreatorOf = [this](const QString &teamId) {
            // The group client can be null, for instance after Free. No client or an unknown team
            // gives an empty creator.
            const TGroup *group = m_group.Client();
            const TZamtrelTeamNew *team = group ? group->GetTeamList().Find(teamId) : nullptr;
            return team ? team->Creator : QString();
        };
        m_contacts->SendWebGroupLeave = [this](const QString &teamId, const QString &userId) {
            m_group.SendWebGroupLeave(teamId, userId);
        };
        m_contacts->SendWebGroupRemove = [this](const QString &teamId) { m_group.SendWebGroupRemove(teamId); };
        m_contacts->OnGroupsChanged = [this](const GroupOptions &groups) {
            // The new groups take effect before they are saved, so a failed save costs the file
            // and not the change on screen.
            m_groups = groups;
            try {
                SaveGroupConfig(
                    m_options.UserFolders(), m_groups,
                    [this](const QString &login) { return m_env.client.IsFriend(login); }, m_env.client.OwnLoginName(),
                    m_env.client.EnterpriseMode());
            } catch (const std::exception &e) {
                qCWarning(lcShell) << "groups not saved:" << e.what();
            }
        };
        m_contacts->OnNoticeLine = [this](const QString &text) { AddNoticeItem(1, text); };
        m_contacts->OnAlert = [this](const QString &text) { ShowNotifyAlert(text); };
        // The inner test happens at the time of the alert, so a handler assigned to the window
        // after construction is still found.
        m_contacts->OnOnlineAlert = [this](const QString &login, bool online) {
            if (OnOnlineAlert)
                OnOnlineAlert(login, online);
        };
        contactsLayout->addWidget(m_contacts, 1);
    } else {
        contactsLayout->addStretch(1);
    }
    if (m_workTabs) {
        for (const Environment::WorkAreaPage &page : m_env.workAreaPages) {
            auto *sheet = new QWidget(m_workTabs);
            sheet->setObjectName(page.objectName);
            auto *sheetLayout = new QVBoxLayout(sheet);
            sheetLayout->setContentsMargins(0, 0, 0, 0);
            // A page without a maker, or whose maker returns null, still gets its tab. That keeps
            // the tabs in step with workAreaPages, which the index arithmetic below relies on.
            if (page.make)
                if (QWidget *content = page.make(sheet))
                    sheetLayout->addWidget(content);
            m_workTabs->addTab(sheet, page.caption);
        }
        // Connected after the tabs are added, so adding them does not report a page as shown. Tab
        // 0 holds the contacts, hence the shift by one: tab 2 is workAreaPages[1]. For tab 0 or
        // for no tab the subtraction wraps to a huge number, which the index >= 1 test rejects
        // first.
        connect(m_workTabs, &QTabWidget::currentChanged, this, [this](int index) {
            const size_t page = size_t(index - 1);
            if (index >= 1 && page < m_env.workAreaPages.size() && m_env.workAreaPages[page].shown)
                m_env.workAreaPages[page].shown();
        });
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(buildMainMenuButton());
    auto *logout = new QPushButton(QStringLiteral("注销(&L)"), m_workArea);
    logout->setObjectName(QStringLiteral("actLogout"));
    connect(logout, &QPushButton::clicked, this, &TMainForm::actLogout);
    bottom->addWidget(logout, 1);
    layout->addLayout(bottom);
    m_pages->addWidget(m_workArea);
    // Comes after the work area has been added, so whatever it adds to the stack cannot take index
    // 1.
    buildLockPanel();
}

QToolButton *TMainForm::buildMainMenuButton()
{
    auto *button = new QToolButton(m_workArea);
    // MainActionsAssembly searches for this object name and fills the menu of the button it finds.
    // Renaming the button would leave the window with the few entries made here.
    button->setObjectName(QStringLiteral("spbMainMenu"));
    button->setText(QStringLiteral("主菜单(&M)"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("ppMainMenu"));
    const auto add = [this, menu](const QString &name, const QString &caption, std::function<void()> run) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        // Passing this as the context ends the connection when the window is destroyed, so run is
        // not called with a dangling pointer.
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return action;
    };
    add(QStringLiteral("actChangePass"), QStringLiteral("修改密码(&W)..."), [this] { m_env.dialogs.ShowChangePassword(); });
    add(QStringLiteral("actConnectSet"), QStringLiteral("网络设置(&N)..."), [this] { m_env.dialogs.ShowOptions(6); });
    menu->addSeparator();
    add(QStringLiteral("actOptions"), QStringLiteral("选项(&O)..."), [this] { m_env.dialogs.ShowOptions(0); });
    add(QStringLiteral("actShowQRCode"), QStringLiteral("二维码(&Q)..."), [this] { m_env.dialogs.ShowQRCode(); });
    menu->addSeparator();
    add(QStringLiteral("actAbout"), QStringLiteral("关于(&A)..."), [this] { m_env.dialogs.ShowAbout(); });
    button->setMenu(menu);
    return button;
}

void TMainForm::RegisterHotKeys(const HotKeyTexts &texts)
{
    if (!m_readMessageKey)
        return;
    // Captured by value, so a later save writes to the folders of the user the keys were
    // registered for, even if another has logged in since.
    const SettingsFolders folders = m_options.UserFolders();
    const auto save = [this, folders] {
        // Both texts are written whichever key changed, because the configuration is saved as a
        // pair.
        SaveHotKeyConfig(folders, {m_readMessageKey->Text(), m_copyScreenKey->Text()});
    };
    const auto alert = [this](const QString &text) { m_env.notices.Information(QStringLiteral("提示"), text); };
    m_readMessageKey->Register(texts.ReadMessage, alert, save);
    m_copyScreenKey->Register(texts.CopyScreen, alert, save);
}

// Tells which page is in front, not whether a login is up; the two can differ while the window is
// locked. Before the pages exist the answer is false.
bool TMainForm::WorkAreaShown() const
{
    return m_pages && m_pages->currentWidget() == m_workArea;
}

// Works from the current flags alone, so it can be called at any time and repeatedly. It does
// nothing until the login panel exists, which also guards the uses of m_pages below.
void TMainForm::RefreshLoginState()
{
    if (!m_loginPanel)
        return;
    const LoginFlags flags = m_login->Flags();
    QTimer *logining = Timer(QStringLiteral("TimerForLogining"));
    if (flags.loggingIn)
        logining->start();
    else
        logining->stop();
    m_loginPanel->RefreshLoginState();
    // The server's work mode is known once it has been reached: an enterprise server registers nobody.
    m_loginPanel->SetRegisterOffered(!m_env.client.EnterpriseMode());
    const LoginPanelView view = ComputeLoginPanelView(flags);
    // Read before the page changes, so that the work area log line and OnLoggedOut mark a
    // transition and not each refresh. In an unlocked window, a logout seen on page 1 gives true
    // and calls OnLoggedOut; the next refresh finds page 0, gives false and skips it.
    const bool wasShown = WorkAreaShown();
    // While locked only the lock panel shows, whatever the login does behind it.
    if (!m_locked)
        m_pages->setCurrentIndex(view.workAreaShown ? 1 : 0);
    if (StateMenu())
        StateMenu()->SetCommandsEnabled(view.logoutEnabled);
    if (view.workAreaShown && !wasShown)
        qCInfo(lcShell) << "work area shown for" << m_env.client.OwnLoginName();
    m_env.dialogs.EnableSMSForms(view.workAreaShown);
    if (view.workAreaShown) {
        m_env.chats.SetTalkingFormsEnabled(true);
        ShowOwnState();
    } else {
        if (wasShown && OnLoggedOut)
            OnLoggedOut();
        m_env.chats.SetTalkingFormsEnabled(false);
        // The flashing, the unread list and the notice items belong to the login that ended. They
        // are cleared together, so the next user does not start with the previous one's messages.
        Timer(QStringLiteral("TimerForFlashTrayIcon"))->stop();
        m_notRead = NotReadList();
        m_noticeItems.Clear();
        if (m_trayIcon) {
            m_trayIcon->SetIcon(StateIcon(0));
            m_trayIcon->SetToolTip(m_env.title + QStringLiteral(" - 未登录"));
        }
        if (StateMenu())
            StateMenu()->UpdateChecks(false, 0, {});
    }
    if (m_trayIcon)
        m_trayIcon->Show();
}

// Takes the server's answer in a fixed order: steps common to all results, the work of a
// successful login, the panel's message, then the refresh that may bring up the work area.
void TMainForm::loginResult(TZamtrelLoginResultType result, const QString &text)
{
    Timer(QStringLiteral("TimerForLogining"))->stop();
    loginResultCommonSteps(result);
    // rtCanUpdate counts as a successful login too.
    if (result == rtLoginOK || result == rtCanUpdate)
        loginSucceeded();
    // The box of a refusal runs a nested loop; the window is checked before it is touched again.
    QPointer<TMainForm> self(this);
    m_loginPanel->LoginResult(result, text);
    if (!self)
        return;
    RefreshLoginState();
}

// Asks for confirmation only when chat windows are open; a refusal leaves them and the login
// untouched.
void TMainForm::actLogout()
{
    if (m_env.chats.TalkingFormCount() > 0) {
        // The window may be destroyed while the question is open, so the guard is tested before
        // another member is used.
        QPointer<TMainForm> self(this);
        const bool ok = m_env.notices.Confirm(QStringLiteral("提示"),
                                              QStringLiteral("确实要注销吗，此操作将会关闭所有的对话窗口！"));
        if (!self || !ok)
            return;
        m_env.chats.CloseAllTalkingForms();
    }
    m_env.dialogs.CloseAllSMSForms();
    // A logout that throws is logged and the group session is still wound up below.
    try {
        m_login->Logout();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "logout failed:" << e.what();
    }
    // Sent while the group client still exists; Free ends it.
    SendWebGroupUnsubscribe();
    m_group.Free();
}

// Undoes what closeEvent did, including the m_userHidden mark, and brings a docked window out from
// the screen edge. m_docker is null when the machine settings step ended early.
void TMainForm::actOpenMainForm()
{
    show();
    raise();
    activateWindow();
    m_userHidden = false;
    Timer(QStringLiteral("TimerForShowMainForm"))->stop();
    if (m_docker)
        m_docker->ShowFromScreenEdge();
}

void TMainForm::actClose()
{
    close();
}

void TMainForm::storeGeometry()
{
    // The size of a maximised window is not stored, so the last normal bounds remain for the next
    // start.
    if (isMaximized())
        return;
    // geometry() leaves out the window frame, as the setGeometry in loadDefaultConfig does, so
    // saving and restoring does not shift the window by the frame.
    const QRect g = geometry();
    m_defaults.MainForm = {g.left(), g.top(), g.width(), g.height()};
    try {
        m_options.SaveDefaults();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "window settings not saved:" << e.what();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Comes before the test, so the bounds are saved both on hiding and on the real close.
    storeGeometry();
    if (m_quitting) {
        event->accept();
        return;
    }
    // The close button only hides the window; the program stays in the tray.
    event->ignore();
    hide();
    m_userHidden = true;
}

// Hides the window, asks the chat windows to close and waits for them. The count is tested before
// each pass, so with none open there is no wait. A pass sleeps 100 ms, then handles events so that
// windows can finish closing: if the last one goes in the third pass, the wait was 300 ms. After
// 100 such passes one more sleep follows without events, 10.1 seconds in total. Without a sleep
// function the passes merely handle events.
void TMainForm::closeChatWindowsAndWait()
{
    if (isVisible())
        close();
    m_env.chats.CloseAllTalkingForms();
    // A chat window that refuses to close is waited for about ten seconds, then the program goes on regardless.
    for (int pass = 1; pass <= 101 && m_env.chats.TalkingFormCount() > 0; ++pass) {
        if (m_env.sleep)
            m_env.sleep(100);
        if (pass <= 100)
            QCoreApplication::processEvents();
    }
}

// Closes twice on purpose of the flag: the first close finds m_quitting false and hides the
// window, the second finds it true and is accepted. Qt sends a close event to a hidden widget as
// well. OnTerminate comes last, after the tray icon has gone.
void TMainForm::finalClose()
{
    if (isVisible())
        close();
    m_quitting = true;
    close();
    if (m_trayIcon)
        m_trayIcon->Hide();
    if (OnTerminate)
        OnTerminate();
}

// The user's way out. The question appears when the client is connected and chat windows are open;
// a refusal returns with nothing changed.
void TMainForm::actQuit()
{
    if (m_env.client.Connected() && m_env.chats.TalkingFormCount() > 0) {
        if (!m_env.notices.Confirm(QStringLiteral("提示"),
                                   QStringLiteral("确实要退出吗，此操作将会关闭所有的对话窗口！")))
            return;
        closeChatWindowsAndWait();
    }
    // Tested anew, because the wait above handles events and the connection may have dropped
    // meanwhile.
    if (m_env.client.Connected()) {
        // Taken before the logout, since the client may not know the name afterwards, and the
        // unsubscribe needs it.
        const QString own = m_env.client.OwnLoginName();
        m_env.client.Logout();
        m_group.SendWebGroupUnsubscribe(own);
    }
    m_group.Free();
    finalClose();
}

// Quits without a question, as the end of the desktop session requires. Open chat windows get the
// same limited wait as in actQuit; the group client is left for the destructor to free.
void TMainForm::QuitApplication()
{
    if (m_env.client.Connected() && m_env.chats.TalkingFormCount() > 0)
        closeChatWindowsAndWait();
    if (m_env.client.Connected())
        m_env.client.Logout();
    finalClose();
}

} // namespace zam::app
