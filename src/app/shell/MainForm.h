#pragma once

// The main window. It is created once by the hidden form, hidden and shown many times, and destroyed only when the
// program ends. Its creation runs as a list of named steps, each guarded: a step that fails is logged and the next one
// runs, so the window always opens. Closing it only hides it; the program ends through actQuit (the user, with a
// question while chats are open) or QuitApplication (another process, without a question).
//
// The window reaches the client, the chat windows and the dialogs only through the interfaces in ShellServices.h,
// ChatServices.h and ShellDialogs.h; the options, the unread queue and the login's history store are the shared
// state it is handed (SharedState.h), not its own.

#include "app/contacts/ContactActions.h"
#include "app/contacts/ContactDialogs.h"
#include "app/dialogs/people/ShellLookups.h"
#include "app/services/MainRecords.h"
#include "app/services/ShellServices.h"
#include "app/settings/FaceSettings.h"
#include "app/settings/HotKeySettings.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/SettingsFolders.h"
#include "app/settings/WindowSettings.h"
#include "app/shell/GroupSession.h"
#include "app/shell/LoginServices.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellRequests.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;
namespace zam {
class TZamtrelDBHistory;
}
class TDownFile;
class IWebGroupDialogs;
class QLineEdit;
class QPushButton;
class QToolButton;
class QStackedWidget;
class QTabWidget;
class QSystemTrayIcon;
class QTimer;
class IWebGroupMainForm;
class IWebGroupLines;

namespace zam::app::alerts {
class AlertsArea;
class TNotifyAlertForm;
} // namespace zam::app::alerts

namespace zam::app {

class IChatWindows;
class IShellDialogs;
class TLoginPanel;
class ContactPages;
class IContactsClient;
class IOwnStateClient;
class TOwnStateBar;
class TLockPanel;
class TTrayIcon;
class TColourMenu;
class TSingleSignOn;
class TStateMenu;
class TEdgeDocker;
class TWebGroupMainForm;
class TViewStyleMenu;

class TMainForm : public TZamtrelSkinForm, public IMainWindowOps
{
    Q_OBJECT
public:
    struct Environment
    {
        IShellClient &client;
        IChatWindows &chats;
        IShellDialogs &dialogs;
        IUserNotices &notices;
        // The options, the unread queue and the login's history store.
        TSharedState &state;
        QString programFolder;
        QString title;
        QStringList arguments;
        // Waiting in the quit sequences; tests pass a clock of their own.
        std::function<void(int ms)> sleep;
        // Starts a program by absolute path with an argument list; false when it cannot start.
        std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
        // Global hot keys; none: the keys are kept in the file but not grabbed.
        IHotKeyGrabber *hotKeys = nullptr;
        // The login side of the client; none: a window that never logs in.
        ILoginClient *login = nullptr;
        // The own user's state, its changes and the unlock comparison; none: no state menu, no unlock.
        IOwnStateClient *ownState = nullptr;
        // Single sign-on start: true when another running instance of that login took over (it was brought forward).
        std::function<bool(const QString &loginName)> handOver;
        // The login server the single sign-on asks (host, port).
        std::function<std::pair<QString, int>()> loginServer;
        // A text asked from the user (input box); nothing when cancelled.
        std::function<std::optional<QString>(const QString &caption, const QString &prompt, int maxLength,
                                             bool password)>
            askText;
        // The contacts and organisation of the client; none: the work area shows no contact pages.
        IContactsClient *contacts = nullptr;
        // The dialogs the contact rows open; none: they open nothing.
        IContactDialogs *contactDialogs = nullptr;
        // What the contact rows reach beyond the client: calls, web pages, the history.
        ContactActions::Hooks contactHooks;
        // The message-history manager; none: no history button.
        std::function<void()> openMessagesManager;
        // The one user-search window, made or brought to the front; none: no find-users action.
        std::function<void()> findUsers;
        // Pages of the work area beside the contacts, each a tab (the network disk): made once with the tab as
        // parent, and told each time its tab comes to the front.
        struct WorkAreaPage
        {
            QString objectName;
            QString caption;
            std::function<QWidget *(QWidget *parent)> make;
            std::function<void()> shown;
        };
        std::vector<WorkAreaPage> workAreaPages = {};
        // The own faces: the manager (none: no manager command), the screen capture of the copy-screen hot key, and
        // who follows the window's skin colour.
        std::function<void()> customFacesManager;
        std::function<void()> copyScreen;
        std::function<void(TColor)> skinColourChanged;
        // The built-in update check, where no update engine is installed; none: nothing is checked.
        std::function<void()> checkForUpdate;
    };

    explicit TMainForm(Environment env, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The creation steps in the order they ran, and those that failed.
    const QStringList &CreationSteps() const { return m_steps; }
    const QStringList &FailedSteps() const { return m_failedSteps; }
    // A step to fail on purpose (tests of the guard).
    static void SetFailingStepForTest(const QString &name);

    QTimer *Timer(const QString &name) const;
    QStringList TimerNames() const;

    void actOpenMainForm();
    void actClose();
    void actQuit();
    void QuitApplication();
    bool UserHiddenMainForm() const { return m_userHidden; }
    // Set by the hidden form: ends the program once the window has been closed for good.
    std::function<void()> OnTerminate;

    // Options of the machine-wide file, as loaded and cleaned up (the shared store's).
    DefaultOptions &Defaults() { return m_defaults; }
    const GroupServerOptions &GroupServer() const { return m_groupServer; }
    QString ActOpenMainFormCaption() const { return m_openCaption; }
    void SetLocked(bool locked) { m_locked = locked; }

    // When the friend list arrives: the user's files in their fixed order, each moved aside and reseeded once when
    // broken; then the group file is written back and the loaded colour applied. Returns the files that stayed
    // unreadable (the login goes on without them).
    QStringList LoadUserSettings(const QString &userFolder);
    const GroupOptions &Groups() const { return m_groups; }
    const HintAndSoundOptions &HintAndSound() const { return m_hints; }
    const QStringList &OfflineAutoResponses() const { return m_offlineReplies; }
    const HotKeySlot &ReadMessageHotKey() const { return *m_readMessageKey; }
    const HotKeySlot &CopyScreenHotKey() const { return *m_copyScreenKey; }
    // The options dialog's hot keys: both registered again (a key another program holds is told) and written.
    void RegisterHotKeys(const HotKeyTexts &texts);

    // The view menu (spbContacterViewStyle): its entries change, apply and save the view options; its check marks
    // follow them.
    TViewStyleMenu *ViewMenu() const { return m_viewMenu; }
    void ViewMenuTriggered(const QString &action, bool checked);
    void UpdateViewMenuChecks();

    // The unread queue; the tray blinks while it is not empty.
    NotReadList &NotRead() { return m_notRead; }
    void StartTrayFlashing();
    // The first unread message of a contact: the contact's rows flash their head picture (when the user wants it)
    // until nothing of the contact is unread.
    void FlashUnreadSender(const QString &login);

    // The login panel while nobody is logged in; the work area while logged in and connected.
    TLoginPanel *LoginPanel() const { return m_loginPanel; }
    bool WorkAreaShown() const;
    ContactPages *Contacts() const { return m_contacts; }
    // The tabs of the work area (pgcMainWorkArea); none when no page beside the contacts was given.
    QTabWidget *WorkAreaTabs() const { return m_workTabs; }
    // Refreshes the login panel and every login-dependent control from the client's state.
    void RefreshLoginState();
    // The own name and state in the work area and the tray hint (after login and when the own user's data arrive).
    void ShowOwnState();
    // The logout command: asks first while chat windows are open.
    void actLogout();

    // The own state: the state commands, "其它...", and the state menu the tray and the work area open.
    void ChangeState(int state, const QString &text);
    void actOtherState();
    TStateMenu *StateMenu() const;
    TOwnStateBar *OwnStateBar() const { return m_ownStateBar; }
    // The lock: only the lock panel shows until the exact password is typed.
    void btn_lockClick();
    void btn_unlockClick();
    TLockPanel *LockPanel() const { return m_lockPanel; }
    // The tray icon and what its clicks open.
    TTrayIcon *TrayIcon() const { return m_trayIcon; }
    TEdgeDocker *EdgeDocker() const { return m_docker; }
    void OpenUnreadEntry(int index);
    // Opens an unread entry of an SMS or a system message; false when it cannot (the window comes forward then).
    std::function<bool(const QString &key)> OpenOtherUnreadEntry;
    // Colour and skin (ppColors): the choice is applied, then saved.
    TColourMenu *ColourMenu() const { return m_colourMenu; }
    void ColorItemClick(TColor colour);
    void SkinItemClick(const QString &skin);
    void ChangeSkinColor(TColor colour) override;
    // The language texts, then the ten view captions; the views registered under the old captions are re-keyed
    // through OnViewCaptionsChanged (RekeyView in ViewCaptions.h).
    void ApplyLanguage(const QString &languageFile) override;
    const QStringList &ViewCaptions() const { return m_viewCaptions; }
    std::function<void(const QStringList &oldCaptions, const QStringList &newCaptions)> OnViewCaptionsChanged;
    // The group service client of the login (the shared state's); unsubscribed and freed at logout and quit.
    TGroupSession &GroupSession() { return m_group; }
    void SendWebGroupUnsubscribe();
    void SendWebGroupSubscribe();
    // The notice list (LVSystemMessage).
    NoticeItems &Notices() { return m_noticeItems; }
    void AddNoticeItem(int kind, const QString &text, int systemMessageId = 0);
    // Slide-in alerts are made only once the friend list of a login has been processed.
    bool AlertsEnabled() const { return m_alertsEnabled; }
    void SetAlertsEnabled(bool enabled);
    // A slide-in alert with one line of text, owned by this window; none while alerts are off.
    alerts::TNotifyAlertForm *ShowNotifyAlert(const QString &text);
    // The alerts area of the program (slide-in alerts, notices, system messages); none: alerts of this window only.
    void SetAlertsArea(alerts::AlertsArea *area);
    // A bar placed at the top of the window's client area, above the login panel and the work area.
    void PlaceTopBar(QWidget *bar);
    // A bar placed in the work area above its bottom row (the advertisement strip).
    void PlaceWorkAreaBar(QWidget *bar);
    // A contact came online or went offline and the user's options ask for an alert.
    std::function<void(const QString &login, bool online)> OnOnlineAlert;
    // The window's skin or colour changed.
    std::function<void()> OnLookChanged;
    // The work area closed: the login ended.
    std::function<void()> OnLoggedOut;
    // The answer to the own request to join a team: a notice line and an alert. Bound to the protocol client's event;
    // the group client calls it through WebGroupMainForm.
    void ZamtrelClientJoinTeamResponse(QObject *Sender, const QString &ATeamID, const QString &ALoginName,
                                       const QString &ATag, bool AAcceptted);
    // This window as the group client sees it.
    IWebGroupMainForm &WebGroupMainForm();
    // The team windows of the login, given to every group client this window makes (so the service's answers reach
    // the create-team wizard and the team search); none: those answers are dropped.
    void SetGroupDialogs(IWebGroupDialogs *dialogs) { m_groupDialogs = dialogs; }
    // The group client's team events for the team page: one team changed, one left or dissolved, and all of them
    // about to be sent again (at each subscribe).
    std::function<void(const QString &teamId)> OnWebGroupChanged;
    std::function<void(const QString &teamId)> OnWebGroupGone;
    std::function<void()> OnWebGroupsCleared;
    // The team chat side of the group events (lines, pictures up and down); none: they are logged only.
    IWebGroupLines *WebGroupLines = nullptr;
    // The history store of the login (open from a successful login on); null while none is open.
    zam::TZamtrelDBHistory *DBHistory() const;

    // A grabbed hot key was pressed (1 read message, 2 screen capture); ignored while locked.
    void HotKeyPressed(int id);

    // IMainWindowOps
    void ActivateMainForm() override { actOpenMainForm(); }
    QWidget *Window() override { return this; }
    bool Locked() const override { return m_locked; }

    // The shared options as the window applies them.
    const StyleOptions &Style() const { return m_style; }
    const SafeOptions &Safety() const { return m_safe; }
    const ReceiveFileOptions &ReceiveFile() const { return m_receive; }
    QString MainSkinName() const { return SkinName(); }
    TColor UIMainColor() const { return TColor(m_defaults.UIMainColor); }
    InputConfigFile &Faces() { return m_faces; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void runCreationSteps();
    void step(const QString &name, const std::function<void()> &body);
    void createTimers();
    void buildLoginPanel();
    void buildWorkArea();
    // The main menu of the work area: settings, password, about.
    QToolButton *buildMainMenuButton();
    void loginResult(TZamtrelLoginResultType result, const QString &text);

    void loadDefaultConfig();
    void storeGeometry();
    void closeChatWindowsAndWait();
    void finalClose();

    Environment m_env;
    QStringList m_steps;
    QStringList m_failedSteps;
    std::map<QString, QTimer *> m_timers;
    // The shared store's records, by the names the window has always used.
    TOptionsStore &m_options;
    DefaultOptions &m_defaults;
    StyleOptions &m_style;
    SafeOptions &m_safe;
    ReceiveFileOptions &m_receive;
    GroupServerOptions &m_groupServer;
    InputConfigFile &m_faces;
    GroupOptions &m_groups;
    HintAndSoundOptions &m_hints;
    QStringList &m_offlineReplies;
    std::unique_ptr<IHotKeyGrabber> m_noHotKeys;
    std::unique_ptr<HotKeySlot> m_readMessageKey;
    std::unique_ptr<HotKeySlot> m_copyScreenKey;
    NDMissionRegistry m_missions;
    void flashTrayIcon();

    NotReadList &m_notRead;
    TrayFlasher m_flasher;
    QString m_openCaption;
    int m_dockSide = 0;
    bool m_userHidden = false;
    bool m_locked = false;
    bool m_quitting = false;
    bool m_startUpdateCheckDone = false;
    int m_loginState = 1;
    QLabel *m_logo = nullptr;
    std::unique_ptr<ILoginClient> m_noLogin;
    NoContactDialogs m_noContactDialogs;
    ILoginClient *m_login = nullptr;
    int m_loginListener = 0;
    QStackedWidget *m_pages = nullptr;
    TLoginPanel *m_loginPanel = nullptr;
    QWidget *m_workArea = nullptr;
    QTabWidget *m_workTabs = nullptr;
    ContactPages *m_contacts = nullptr;
    TOwnStateBar *m_ownStateBar = nullptr;
    TLockPanel *m_lockPanel = nullptr;
    TTrayIcon *m_trayIcon = nullptr;
    TColourMenu *m_colourMenu = nullptr;
    TSingleSignOn *m_sso = nullptr;
    // The login's group service client, the shared state's.
    TGroupSession &m_group;
    NoticeItems m_noticeItems;
    QStringList m_viewCaptions;
    std::unique_ptr<TDownFile> m_downFile;
    void singleSignOnAtStart(const QString &ticket);
    void createTrayIcon();
    void createDownFile();
    void buildOwnStateBar(QVBoxLayout *layout);
    void buildLockPanel();
    void hookLoginButton();
    void loginSucceeded();
    // A new group service client for this login in place of the old one, connecting to the configured service.
    void startGroupClient();
    void reconnectGroupTick();
    void createEdgeDocker();
    void applicationStateChanged(Qt::ApplicationState state);
    void loginResultCommonSteps(TZamtrelLoginResultType result);
    int m_loginFrame = 0;
    TEdgeDocker *m_docker = nullptr;
    bool m_alertsEnabled = false;
    alerts::AlertsArea *m_alertsArea = nullptr;
    std::unique_ptr<TWebGroupMainForm> m_webGroup;
    IWebGroupDialogs *m_groupDialogs = nullptr;
    TViewStyleMenu *m_viewMenu = nullptr;
    void buildViewMenu(QVBoxLayout *layout);
    void applyShowGroup(bool value);
    void saveColours();
    std::optional<QString> askText(const QString &caption, const QString &prompt, int maxLength, bool password);
};

} // namespace zam::app
