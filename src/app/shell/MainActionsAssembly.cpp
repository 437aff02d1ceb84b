/*
 * Connects the shell's commands to a live main window. The constructor completes the hooks it was
 * given, hands them to TMainActions, lets that fill the main menu and the tray menu, then attaches
 * a signature editor to the own-state bar and a session watch to the system bus. The callbacks
 * hold pointers or references to the form, client, protocol parts, shell adapter and notices, so
 * those objects must outlive whatever may still call them. Menus and labels are found by object
 * name; a missing one leaves out the piece that needs it.
 */
#include "app/shell/MainActionsAssembly.h"

#include "app/shell/MainForm.h"
#include "app/shell/OwnStateBar.h"
#include "app/shell/ShellClientAdapter.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/TrayIcon.h"
#include "base/Paths.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ZamtrelClient.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QToolButton>

namespace zam::app {

namespace {

// Looks at the menu's direct actions without descending into submenus; the first match wins and
// nullptr means no match.
QAction *actionNamed(const QMenu &menu, const QString &name)
{
    for (QAction *a : menu.actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

MainActionsAssembly::MainActionsAssembly(TMainForm &mainForm, TZamtrelClient &client, TZamtrelProtocolParts &parts,
                                         ShellClientAdapter &shell, IUserNotices &notices, MainActionHooks windows)
{
    TMainForm *form = &mainForm;
    ILoginClient &login = shell;
    // A hook the caller set among the fields assigned below is replaced; the others pass through
    // as given.
    MainActionHooks hooks = std::move(windows);
    hooks.openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    hooks.startProgram = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    hooks.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    hooks.receiveFolder = [form] { return form->ReceiveFile().RecvFileDir; };
    hooks.languageName = [form] { return form->Language(); };
    hooks.enterpriseMode = [&shell] { return shell.EnterpriseMode(); };
    hooks.locked = [form] { return form->Locked(); };
    hooks.showMainForm = [form] { form->actOpenMainForm(); };
    hooks.programFolder = QCoreApplication::applicationDirPath();
    hooks.webSite = ReadWebSite(paths::readablePath(QStringLiteral("VekConfig.ini")));
    // The hooks are moved away here, so their assignments have to come before this line.
    m_actions = std::make_unique<TMainActions>(login, notices, std::move(hooks));

    // The window's first main menu gives way to the full one, which ends with the tray's quit.
    QMenu *tray = form->TrayIcon() ? form->TrayIcon()->TrayMenu() : nullptr;
    // One quit action serves both menus. Without a tray icon or an action of that name, the main
    // menu is filled without it and the tray menu stays as it was.
    QAction *quit = tray ? actionNamed(*tray, QStringLiteral("actQuit")) : nullptr;
    if (auto *button = form->findChild<QToolButton *>(QStringLiteral("spbMainMenu")); button && button->menu())
        m_actions->FillMainMenu(*button->menu(), quit ? QList<QAction *>{quit} : QList<QAction *>{});
    if (tray && quit)
        m_actions->FillTrayMenu(*tray, quit);

    TOwnStateBar *bar = form->OwnStateBar();
    if (QLabel *caption = bar ? bar->findChild<QLabel *>(QStringLiteral("spbWatchword")) : nullptr) {
        TSignatureEditor::Hooks signature;
        signature.loggedIn = [&client] { return client.Logined() && client.Connected(); };
        signature.ownWatchword = [&shell] { return shell.OwnState().watchword; };
        signature.ownDisplayName = [&shell] { return shell.OwnState().displayName; };
        signature.send = [&parts, &notices](const QString &name, const QString &text) {
            // A failure is turned into a notice here, so a std::exception does not travel on into
            // the editor.
            try {
                parts.Friends().ChangeWatchword(name, text);
            } catch (const std::exception &e) {
                notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
            }
        };
        // The destructor here does not delete this pointer; it stays null when the bar or its
        // label is missing.
        m_signature = new TSignatureEditor(*bar, *caption, std::move(signature));
    }

    TSessionWatch::Hooks session;
    session.suspending = [form, &login] {
        if (!login.Flags().loggedIn)
            return;
        // No question here: the machine is going to sleep whatever the answer.
        login.Logout();
        form->SendWebGroupUnsubscribe();
        form->GroupSession().Free();
        qCInfo(lcShell) << "logged out for the sleep";
    };
    session.resumed = [&login] {
        // A login already up or under way is left alone, and without a saved password there is
        // nothing to log in with.
        const LoginFlags flags = login.Flags();
        if (flags.loggedIn || flags.loggingIn || !flags.hasSavedPassword)
            return;
        qCInfo(lcShell) << "logging in again after the resume";
        login.AutoLogin();
    };
    session.sessionEnding = [form] { form->QuitApplication(); };
    session.quitting = [&login] {
        if (login.Flags().loggedIn)
            login.Logout();
    };
    m_session = std::make_unique<TSessionWatch>(QDBusConnection::systemBus(), std::move(session));
}

MainActionsAssembly::~MainActionsAssembly() = default;

} // namespace zam::app
