/*
 * Builds one QAction per command from a static table and wires each to a hook or to a small
 * handler of its own. The constructor adds the actions first, then listens to the login client,
 * whose events lead through Refresh to ApplyState, where the enabled states are set. A triggered
 * action first asks whether the window is locked and then runs its command. Both menus are filled
 * with these same QAction objects, so one change of state shows in both.
 */
#include "app/shell/MainActions.h"

#include "app/services/UserNotices.h"
#include "app/shell/LoginServices.h"
#include "app/shell/ShellLogging.h"
#include "base/IniFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace zam::app {

namespace {

// When an entry may run.
enum class Needs {
    // The login does not matter here, but the entry still needs its hook to be enabled.
    Nothing,
    // Neither a login nor a registration running (the options and the registration).
    NoLoginRunning,
    // Logged in and connected, no login or registration running.
    Login,
};

// One row per command. The name links the row to the add call in the constructor and to the menu
// lists, so a new command needs the same spelling in all of them.
struct Entry
{
    const char *name;
    const char *caption;
    Needs needs;
};

// Captions with distinct letters within each menu: a letter shared by two entries would only move between them.
const Entry kEntries[] = {
    {"actPersonalSet", "个人设置(&P)...", Needs::Login},
    {"actChangePass", "修改密码(&W)...", Needs::Login},
    {"actOfflieAutoResponse", "离线自动回复(&R)...", Needs::Login},
    {"actConnectSet", "网络设置(&N)...", Needs::NoLoginRunning},
    {"actFindUsers", "查找/添加好友(&S)...", Needs::Login},
    {"actCreateTeam", "创建群(&T)...", Needs::Login},
    {"actMsgManager", "消息管理器(&M)...", Needs::Login},
    {"actCustomFacesManager", "表情管理(&E)...", Needs::Login},
    {"actOpenRecvFileDir", "打开接收文件夹(&F)", Needs::Login},
    {"actSovik", "音视频设置(&V)...", Needs::Login},
    {"actOptions", "选项(&O)...", Needs::NoLoginRunning},
    {"actShowQRCode", "二维码(&Q)...", Needs::Nothing},
    {"actReg", "注册新用户(&G)...", Needs::NoLoginRunning},
    {"actHelp", "帮助(&H)", Needs::Nothing},
    {"actAbout", "关于(&A)...", Needs::Nothing},
};

const QString kNoticeTitle = QStringLiteral("提示");

} // namespace

// A missing file and a missing key both give an empty string, which HelpAddress turns into an
// empty URL.
QString ReadWebSite(const QString &vekConfigPath)
{
    if (!QFileInfo::exists(vekConfigPath))
        return {};
    zam::IniFile ini(vekConfigPath);
    return ini.readString(QStringLiteral("ApplicationInfo"), QStringLiteral("WebSite")).trimmed();
}

QUrl HelpAddress(const QString &webSite)
{
    // Only a web address goes to the browser: a file, a script or a program named here is never opened.
    const QUrl url(webSite.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}

// For the folder "/opt/app" and the language "English" this gives "/opt/app/Sovik" with the one
// argument "/opt/app/Languages/English.ini". It builds paths without looking at the disk;
// startSovik checks the program.
ProgramCall SovikCall(const QString &programFolder, const QString &languageName)
{
    const QDir folder(programFolder);
    return {folder.filePath(QStringLiteral("Sovik")),
            {folder.filePath(QStringLiteral("Languages/") + languageName + QStringLiteral(".ini"))}};
}

TMainActions::TMainActions(ILoginClient &login, IUserNotices &notices, MainActionHooks hooks, QObject *parent)
    : QObject(parent)
    , m_login(login)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
{
    // Refers to the member, since the hooks parameter has already been moved from.
    const MainActionHooks &h = m_hooks;
    const auto options = [this](int page) { return [this, page] { m_hooks.showOptions(page); }; };
    // The inner lambda holds a reference to the hook, not a copy. It must therefore be given a
    // member of m_hooks, which lives as long as this object; a temporary would be left dangling.
    const auto call = [](const std::function<void()> &hook) { return [&hook] { hook(); }; };
    add(QStringLiteral("actPersonalSet"), options(0), bool(h.showOptions));
    add(QStringLiteral("actChangePass"), call(m_hooks.showChangePassword), bool(h.showChangePassword));
    add(QStringLiteral("actOfflieAutoResponse"), options(11), bool(h.showOptions));
    add(QStringLiteral("actConnectSet"), options(6), bool(h.showOptions));
    add(QStringLiteral("actFindUsers"), call(m_hooks.showFindUsers), bool(h.showFindUsers));
    add(QStringLiteral("actCreateTeam"), call(m_hooks.showCreateTeam), bool(h.showCreateTeam));
    add(QStringLiteral("actMsgManager"), call(m_hooks.showMessagesManager), bool(h.showMessagesManager));
    add(QStringLiteral("actCustomFacesManager"), call(m_hooks.showCustomFacesManager), bool(h.showCustomFacesManager));
    // Needs both hooks, because openReceiveFolder calls both without testing them.
    add(
        QStringLiteral("actOpenRecvFileDir"), [this] { openReceiveFolder(); }, h.openFolder && h.receiveFolder);
    // The language hook is not required, as startSovik falls back to a fixed name when it is
    // empty.
    add(
        QStringLiteral("actSovik"), [this] { startSovik(); }, bool(h.startProgram));
    // Without a start page: the dialog opens on its default page (the first).
    add(QStringLiteral("actOptions"), options(0), bool(h.showOptions));
    add(QStringLiteral("actShowQRCode"), call(m_hooks.showQRCode), bool(h.showQRCode));
    add(QStringLiteral("actReg"), call(m_hooks.showRegistration), bool(h.showRegistration));
    add(
        QStringLiteral("actHelp"), [this] { openHelp(); }, bool(h.openUrl));
    add(QStringLiteral("actAbout"), call(m_hooks.showAbout), bool(h.showAbout));

    // Registered after all the add calls: Refresh ends in ApplyState, which uses the action of
    // every table row and would meet a null pointer for one not yet added.
    LoginListener listener;
    listener.stateChanged = [this] { Refresh(); };
    listener.result = [this](TZamtrelLoginResultType, const QString &) { Refresh(); };
    listener.failed = [this](const QString &) { Refresh(); };
    listener.disconnected = [this] { Refresh(); };
    m_listener = m_login.AddListener(std::move(listener));
    // Sets the first enabled states without waiting for a login event.
    Refresh();
}

TMainActions::~TMainActions()
{
    // The handlers capture this, so they must be gone before the object is. The login client has
    // to outlive this object for the same reason.
    m_login.RemoveListener(m_listener);
}

// The name must be in kEntries, because the row found is used without a check. The availability is
// fixed here; a hook cannot become available later.
QAction *TMainActions::add(const QString &name, std::function<void()> run, bool available)
{
    const auto entry = std::find_if(std::begin(kEntries), std::end(kEntries),
                                    [&](const Entry &e) { return name == QLatin1String(e.name); });
    auto *action = new QAction(QString::fromUtf8(entry->caption), this);
    action->setObjectName(name);
    // The lock is asked at the moment of the trigger, not reflected in the enabled state, so
    // locking and unlocking need no Refresh.
    connect(action, &QAction::triggered, this, [this, name, run = std::move(run)] {
        if (m_hooks.locked && m_hooks.locked()) {
            qCInfo(lcShell).noquote() << "main command" << name << "refused while locked";
            if (m_hooks.showMainForm)
                m_hooks.showMainForm();
            return;
        }
        qCInfo(lcShell).noquote() << "main command" << name;
        run();
    });
    m_actions[name] = action;
    m_available[name] = available;
    return action;
}

QAction *TMainActions::Action(const QString &name) const
{
    // Uses find because operator[] would insert an empty entry for an unknown name, and is not
    // allowed in a const method.
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

const QStringList &TMainActions::MainMenuEntries()
{
    // Each name other than "-" must have been added in the constructor, since FillMainMenu passes
    // the result of Action on without a null check.
    static const QStringList entries{
        QStringLiteral("actPersonalSet"),
        QStringLiteral("actChangePass"),
        QStringLiteral("actOfflieAutoResponse"),
        QStringLiteral("actConnectSet"),
        QStringLiteral("-"),
        QStringLiteral("actFindUsers"),
        QStringLiteral("actCreateTeam"),
        QStringLiteral("actMsgManager"),
        QStringLiteral("actCustomFacesManager"),
        QStringLiteral("actOpenRecvFileDir"),
        QStringLiteral("actSovik"),
        QStringLiteral("-"),
        QStringLiteral("actOptions"),
        QStringLiteral("actShowQRCode"),
        QStringLiteral("actReg"),
        QStringLiteral("-"),
        QStringLiteral("actHelp"),
        QStringLiteral("actAbout"),
    };
    return entries;
}

const QStringList &TMainActions::TrayMenuEntries()
{
    // The last separator divides these entries from the action they are inserted before.
    static const QStringList entries{
        QStringLiteral("actPersonalSet"),
        QStringLiteral("actConnectSet"),
        QStringLiteral("actOptions"),
        QStringLiteral("-"),
        QStringLiteral("actMsgManager"),
        QStringLiteral("actOpenRecvFileDir"),
        QStringLiteral("-"),
        QStringLiteral("actHelp"),
        QStringLiteral("actAbout"),
        QStringLiteral("-"),
    };
    return entries;
}

void TMainActions::FillMainMenu(QMenu &menu, const QList<QAction *> &tail)
{
    // Clearing does not delete the command actions, as they belong to this object and not to the
    // menu, so the menu can be filled again.
    menu.clear();
    for (const QString &name : MainMenuEntries()) {
        if (name == QLatin1String("-"))
            menu.addSeparator();
        else
            menu.addAction(Action(name));
    }
    if (!tail.isEmpty()) {
        menu.addSeparator();
        menu.addActions(tail);
    }
}

void TMainActions::FillTrayMenu(QMenu &menu, QAction *before)
{
    // Each item goes directly above the given action and so below the ones inserted before it,
    // which keeps the list order. Unlike the main menu, this one is not emptied first, so what it
    // already holds stays.
    for (const QString &name : TrayMenuEntries()) {
        if (name == QLatin1String("-"))
            menu.insertSeparator(before);
        else
            menu.insertAction(before, Action(name));
    }
}

void TMainActions::Refresh()
{
    const LoginFlags flags = m_login.Flags();
    MainActionState state;
    state.loggingIn = flags.loggingIn;
    state.registering = flags.registering;
    state.loggedIn = flags.loggedIn;
    state.connected = flags.connected;
    // Without the hook the server counts as not being in enterprise mode, and the registration
    // entry stays visible.
    state.enterpriseMode = m_hooks.enterpriseMode && m_hooks.enterpriseMode();
    ApplyState(state);
}

void TMainActions::ApplyState(const MainActionState &state)
{
    const bool noLoginRunning = !state.loggingIn && !state.registering;
    // Being logged in and connected is not enough while a registration runs: loggedIn is then
    // false, and so is noLoginRunning, which leaves just the entries that need nothing.
    const bool loggedIn = noLoginRunning && state.loggedIn && state.connected;
    for (const Entry &e : kEntries) {
        const QString name = QLatin1String(e.name);
        const bool allowed = e.needs == Needs::Nothing          ? true
                             : e.needs == Needs::NoLoginRunning ? noLoginRunning
                                                                : loggedIn;
        // Both conditions must hold, so a login never enables an entry whose hook is empty.
        m_actions[name]->setEnabled(allowed && m_available[name]);
    }
    // An enterprise server registers nobody.
    m_actions[QStringLiteral("actReg")]->setVisible(!state.enterpriseMode);
}

void TMainActions::openReceiveFolder()
{
    // Read at each command, so a folder changed in the options applies at once.
    const QString folder = m_hooks.receiveFolder();
    if (folder.isEmpty()) {
        m_notices.Information(kNoticeTitle, QStringLiteral("还没有设置接收文件的文件夹，请在“选项”中设置。"));
        return;
    }
    // The folder files are received into: made when nothing has been received yet, so it opens all the same.
    if (!QDir().mkpath(folder)) {
        m_notices.Information(kNoticeTitle, QStringLiteral("无法打开接收文件夹：") + folder);
        return;
    }
    // A relative folder is resolved against the working directory, so the hook gets a full path.
    m_hooks.openFolder(QDir(folder).absolutePath());
}

void TMainActions::startSovik()
{
    const ProgramCall call =
        SovikCall(m_hooks.programFolder, m_hooks.languageName ? m_hooks.languageName() : QStringLiteral("简体中文"));
    // Also false when the file does not exist, so a missing program and one without execute
    // permission give the same message.
    if (!QFileInfo(call.program).isExecutable()) {
        m_notices.Information(kNoticeTitle, QStringLiteral("您还没有安装音视频设置程序！"));
        return;
    }
    // By absolute path with an argument list: nothing of it passes through a shell.
    if (!m_hooks.startProgram(call.program, call.arguments))
        m_notices.Information(kNoticeTitle, QStringLiteral("音视频设置程序无法启动。"));
}

void TMainActions::openHelp()
{
    // An empty URL stands for no address set as well as for one HelpAddress refused, and both lead
    // to the same notice.
    const QUrl url = HelpAddress(m_hooks.webSite);
    if (url.isEmpty()) {
        m_notices.Information(
            kNoticeTitle, QStringLiteral("没有设置产品网站的地址（VekConfig.ini 中 ApplicationInfo 的 WebSite）。"));
        return;
    }
    qCInfo(lcShell).noquote() << "help page opened:" << url.toString();
    m_hooks.openUrl(url);
}

} // namespace zam::app
