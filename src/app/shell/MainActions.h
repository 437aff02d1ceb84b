#pragma once

// The main window's commands: the entries of its main menu and of the tray menu. Each is a QAction named as the
// window names it everywhere (actOptions, actChangePass...), opening one window of the program, the receive folder,
// the audio/video settings program or the product's web site. What an entry opens comes through MainActionHooks; a
// hook left empty is a window this program does not have, and its entry stays disabled. Which entries are enabled
// follows the login (ILoginClient): most need a login, the options and the registration only need no login or
// registration to be running. The dialogs keep their own once-only rule: a second command while one is open does
// not make another.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;

namespace zam::app {

class ILoginClient;
class IUserNotices;

struct MainActionHooks
{
    // The options dialog on a page (0 personal, 6 connection, 11 automatic reply while offline).
    std::function<void(int page)> showOptions;
    std::function<void()> showChangePassword;
    std::function<void()> showCreateTeam;
    std::function<void()> showCustomFacesManager;
    std::function<void()> showRegistration;
    std::function<void()> showFindUsers;
    std::function<void()> showMessagesManager;
    std::function<void()> showQRCode;
    std::function<void()> showAbout;
    // The desktop: a folder in the file manager, a program by absolute path with its arguments (false when it did
    // not start), an address in the default browser.
    std::function<void(const QString &folder)> openFolder;
    std::function<bool(const QString &program, const QStringList &arguments)> startProgram;
    std::function<void(const QUrl &url)> openUrl;
    // Read at each command: the receive-file folder, the main window's language name ("简体中文"), whether the
    // server works in enterprise mode (no registration there).
    std::function<QString()> receiveFolder;
    std::function<QString()> languageName;
    std::function<bool()> enterpriseMode;
    // While the main window is locked a command only brings the window (its lock panel) forward: the tray menu
    // opens no window of the locked user's.
    std::function<bool()> locked;
    std::function<void()> showMainForm;
    // The folder of the programs (the audio/video settings program lies there, its language files below it).
    QString programFolder;
    // The product's web site, opened by the help command (a deployment setting).
    QString webSite;
};

// The product's web site from VekConfig.ini (section "ApplicationInfo", key "WebSite"); empty when none is set.
QString ReadWebSite(const QString &vekConfigPath);
// The address the help command opens: only a complete http or https address; an empty URL otherwise.
QUrl HelpAddress(const QString &webSite);
// The audio/video settings program and its one argument, the language file of the main window's language.
struct ProgramCall
{
    QString program;
    QStringList arguments;
};
ProgramCall SovikCall(const QString &programFolder, const QString &languageName);

// What decides the entries' states.
struct MainActionState
{
    bool loggingIn = false;
    bool registering = false;
    bool loggedIn = false;
    bool connected = false;
    bool enterpriseMode = false;
};

class TMainActions : public QObject
{
    Q_OBJECT
public:
    TMainActions(ILoginClient &login, IUserNotices &notices, MainActionHooks hooks, QObject *parent = nullptr);
    ~TMainActions() override;

    // The action of that name; none when there is no such command.
    QAction *Action(const QString &name) const;
    // The names of the main menu's and the tray menu's entries in order; "-" is a separator.
    static const QStringList &MainMenuEntries();
    static const QStringList &TrayMenuEntries();
    // Fills the main menu, which is emptied first, with the entries and the given further actions at the end (the
    // window's quit); puts the tray entries into the tray menu before the given action (its quit).
    void FillMainMenu(QMenu &menu, const QList<QAction *> &tail = {});
    void FillTrayMenu(QMenu &menu, QAction *before);

    // Enables and shows the entries for a state of the login (called at every change of the login).
    void ApplyState(const MainActionState &state);
    void Refresh();

private:
    QAction *add(const QString &name, std::function<void()> run, bool available);
    void openReceiveFolder();
    void startSovik();
    void openHelp();

    ILoginClient &m_login;
    IUserNotices &m_notices;
    MainActionHooks m_hooks;
    int m_listener = 0;
    std::map<QString, QAction *> m_actions;
    // Entries with no window behind them stay disabled whatever the login does.
    std::map<QString, bool> m_available;
};

} // namespace zam::app
