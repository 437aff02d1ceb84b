// The main window's own state, lock, tray, colour and skin, single sign-on at start and the objects of a login
// (history store, download job, group service client).
#include "app/contacts/ContactPages.h"
#include "app/services/ChatServices.h"
#include "app/shell/EdgeDock.h"
#include "app/shell/LockPanel.h"
#include "app/shell/LoginPanel.h"
#include "app/shell/MainForm.h"
#include "app/shell/OwnStateBar.h"
#include "app/shell/ShellDialogs.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/SkinColour.h"
#include "app/shell/TrayIcon.h"
#include "app/shell/ViewCaptions.h"
#include "base/Paths.h"
#include "client/download/DownFile.h"
#include "client/group/Group.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/settings/ClientFolders.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMoveEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

void TMainForm::createTrayIcon()
{
    m_trayIcon = new TTrayIcon(Timer(QStringLiteral("TimerForCheckDblClick")), this);
    m_trayIcon->SetIcon(StateIcon(0));
    QMenu *menu = m_trayIcon->TrayMenu();
    QAction *open =
        menu->addAction(m_openCaption.isEmpty() ? m_env.title : m_openCaption, this, &TMainForm::actOpenMainForm);
    open->setObjectName(QStringLiteral("actOpenMainForm"));
    menu->addSeparator();
    QAction *quit = menu->addAction(QStringLiteral("退出(&X)"), this, &TMainForm::actQuit);
    quit->setObjectName(QStringLiteral("actQuit"));
    m_trayIcon->LoggedInAndConnected = [this] { return m_env.client.Logined() && m_env.client.Connected(); };
    m_trayIcon->UnreadFlashing = [this] {
        return !m_notRead.IsEmpty() && Timer(QStringLiteral("TimerForFlashTrayIcon"))->isActive();
    };
    m_trayIcon->PopupStateMenu = [this](const QPoint &at) {
        // While locked the tray opens the window (the lock panel) and nothing else.
        if (m_locked) {
            actOpenMainForm();
            return;
        }
        if (StateMenu())
            StateMenu()->popup(at);
    };
    m_trayIcon->PopupUnreadBox = [this](const QPoint &at) {
        if (m_locked) {
            actOpenMainForm();
            return;
        }
        // The unread box with a button per entry and "查看全部" (the chat side keeps it with the queue).
        m_env.chats.PopupUnreadBox(at);
    };
    m_trayIcon->OpenNewestUnread = [this] { OpenUnreadEntry(m_notRead.KeyCount() - 1); };
    m_trayIcon->Hide();

    // While a login runs the tray icon walks through the state pictures.
    connect(Timer(QStringLiteral("TimerForLogining")), &QTimer::timeout, this, [this] {
        m_loginFrame = m_loginFrame % 5 + 1;
        if (m_trayIcon && m_login->Flags().loggingIn)
            m_trayIcon->SetIcon(StateIcon(m_loginFrame));
    });
    // The group service dropped: a new client every ten seconds until one connects (it stops the timer then).
    connect(Timer(QStringLiteral("TimerForreconnectgroup")), &QTimer::timeout, this, &TMainForm::reconnectGroupTick);
    // A logout the server never confirmed ends on our side after ten seconds.
    connect(Timer(QStringLiteral("TimerForCheckLogoutTimeout")), &QTimer::timeout, this, [this] {
        Timer(QStringLiteral("TimerForCheckLogoutTimeout"))->stop();
        try {
            m_login->Logout();
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "logout after the time-out failed:" << e.what();
        }
        RefreshLoginState();
    });
}

void TMainForm::loginResultCommonSteps(TZamtrelLoginResultType result)
{
    const auto start = [this](const QString &name, const QStringList &arguments) {
        const QFileInfo program(m_env.programFolder + QLatin1Char('/') + name);
        if (!program.isExecutable())
            return false;
        // By absolute path with an argument list: nothing passes through a shell.
        if (!m_env.startProgram || !m_env.startProgram(program.absoluteFilePath(), arguments))
            qCWarning(lcShell) << name << "did not start";
        return true;
    };
    // The update engine runs at every second login result of a run (the first check ran at creation).
    if (!m_startUpdateCheckDone &&
        !start(QStringLiteral("Online"), {QStringLiteral("/S0"), QStringLiteral("/C"), QStringLiteral("/Q")})) {
        qCInfo(lcShell) << "no update engine beside the program; the built-in check runs";
        if (m_env.checkForUpdate)
            m_env.checkForUpdate();
    }
    m_startUpdateCheckDone = !m_startUpdateCheckDone;
    if (result == rtMustUpdate && !start(QStringLiteral("Update"), {}))
        qCWarning(lcShell) << "this version must be updated, and no updater lies beside the program";
}

void TMainForm::createEdgeDocker()
{
    if (!m_docker) {
        m_docker = new TEdgeDocker(*this, Timer(QStringLiteral("TimerForHideMainForm")),
                                   Timer(QStringLiteral("TimerForShowMainForm")), this);
        m_docker->AutoHide = [this] { return m_defaults.AutoHideMainForm; };
        m_docker->LoggingIn = [this] { return m_login->Flags().loggingIn; };
    }
    m_docker->SetDockSide(m_dockSide);
    // A member function: Qt keeps a unique connection only for those, and this runs at every re-creation.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TMainForm::applicationStateChanged,
            Qt::UniqueConnection);
}

void TMainForm::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && m_docker)
        m_docker->ApplicationDeactivated();
}

void TMainForm::moveEvent(QMoveEvent *event)
{
    TZamtrelSkinForm::moveEvent(event);
    if (m_docker && isVisible()) {
        m_docker->Moved();
        m_dockSide = m_docker->DockSide();
    }
}

void TMainForm::OpenUnreadEntry(int index)
{
    if (m_notRead.IsEmpty() || index < 0 || index >= m_notRead.KeyCount() || m_locked) {
        actOpenMainForm();
        return;
    }
    const QString key = m_notRead.Keys().at(index);
    const NotReadKeyKind kind = ClassifyNotReadKey(key);
    if (kind == NotReadKeyKind::User || kind == NotReadKeyKind::Team) {
        // The chat side opens the contact's or the team's window, which takes the entry and shows its messages.
        m_env.chats.OpenUnreadEntry(key);
        return;
    }
    // SMS and system messages open in windows that take their entries themselves; without them the main window comes
    // forward.
    if (OpenOtherUnreadEntry && OpenOtherUnreadEntry(key))
        return;
    qCInfo(lcShell) << "unread entry of another kind:" << key.mid(49);
    actOpenMainForm();
}

void TMainForm::createDownFile()
{
    m_downFile = std::make_unique<TDownFile>();
    m_downFile->SetOnComplete([](const QString &url, const QString &file, const QString &error, bool ok) {
        if (ok)
            qCInfo(lcShell) << "downloaded" << url << "to" << file;
        else
            qCWarning(lcShell) << "download of" << url << "failed:" << error;
    });
}

zam::TZamtrelDBHistory *TMainForm::DBHistory() const
{
    return m_env.state.History().Store();
}

void TMainForm::loginSucceeded()
{
    AddNoticeItem(1, QStringLiteral("登录至服务器"));
    // The login's history store, shared with the chat windows, the contacts and the history manager.
    m_env.state.History().Open(m_env.client.OwnLoginName());
    // An enterprise server starts without the own groups; the user's group file, read when the friend list
    // arrives, brings the saved choice back. Nothing is written here.
    if (m_env.client.EnterpriseMode()) {
        m_groups.ShowGroup = false;
        UpdateViewMenuChecks();
    }
    startGroupClient();
}

void TMainForm::startGroupClient()
{
    m_group.Free();
    if (m_groupServer.GroupServerAddress.isEmpty() || m_groupServer.GroupServerPort <= 0) {
        qCInfo(lcShell) << "no group service configured";
        return;
    }
    auto group = std::make_unique<TGroup>(WebGroupMainForm(), m_groupDialogs);
    group->Host = m_groupServer.GroupServerAddress;
    group->Port = m_groupServer.GroupServerPort;
    group->LoginName = m_env.client.OwnLoginName();
    // Also for the client of a reconnection: without it the groups the service lists again would stay bare ids,
    // with no name, creator or members.
    group->SetOnRequestGroupInfo([this](const QString &id) { WebGroupMainForm().RequestWebGroupInfo(id); });
    group->OnConnectFailed = [](const QString &error) { qCInfo(lcShell) << "group service not reached:" << error; };
    TGroup *connecting = group.get();
    m_group.Attach(std::move(group));
    connecting->Connect();
}

void TMainForm::reconnectGroupTick()
{
    if (!m_env.client.Logined() || !m_env.client.Connected())
        return;
    startGroupClient();
    SendWebGroupSubscribe();
}

void TMainForm::SendWebGroupSubscribe()
{
    // The service lists every team again after a subscribe; the page starts from nothing so none left stays.
    if (OnWebGroupsCleared)
        OnWebGroupsCleared();
    m_group.SendWebGroupSubscribe(m_env.client.OwnLoginName());
}

void TMainForm::AddNoticeItem(int kind, const QString &text, int systemMessageId)
{
    m_noticeItems.AddNoticeItem(kind, text, systemMessageId);
}

void TMainForm::SendWebGroupUnsubscribe()
{
    if (m_group.Exists())
        m_group.SendWebGroupUnsubscribe(m_env.client.OwnLoginName());
}

std::optional<QString> TMainForm::askText(const QString &caption, const QString &prompt, int maxLength, bool password)
{
    if (m_env.askText)
        return m_env.askText(caption, prompt, maxLength, password);
    QInputDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(maxLength);
    QPointer<TMainForm> self(this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (!self || !ok)
        return std::nullopt;
    return dialog.textValue();
}

void TMainForm::buildOwnStateBar(QVBoxLayout *layout)
{
    m_ownStateBar = new TOwnStateBar(m_workArea);
    layout->addWidget(m_ownStateBar);
    TStateMenu *menu = m_ownStateBar->StateMenu();
    menu->OnChangeState = [this](int state, const QString &text) { ChangeState(state, text); };
    menu->OnOtherState = [this] { actOtherState(); };
    menu->OnOffline = [this] { actLogout(); };
    menu->OnBusinessTrip = [this] { m_env.dialogs.ShowOptions(11); };
    menu->OnPersonalSettings = [this] { m_env.dialogs.ShowOptions(0); };
    m_ownStateBar->OnLock = [this] { btn_lockClick(); };
    // The own head picture shows the own card, as a contact's does.
    m_ownStateBar->OnHeadImageEnter = [this](int top) {
        if (m_contacts && m_env.client.Logined())
            m_contacts->Actions().HeadImageEntered(m_env.client.OwnLoginName(), top);
    };
    m_ownStateBar->OnHeadImageLeave = [this] {
        if (m_contacts)
            m_contacts->Actions().RequestHideUserCard();
    };

    m_colourMenu = new TColourMenu(this);
    m_colourMenu->CurrentColour = [this] { return TColor(m_defaults.UIMainColor); };
    m_colourMenu->CurrentSkin = [this] { return SkinName(); };
    m_colourMenu->OnColour = [this](TColor c) { ColorItemClick(c); };
    m_colourMenu->OnSkin = [this](const QString &skin) { SkinItemClick(skin); };
    m_colourMenu->OnMoreColours = [this] {
        const QColor start =
            TColorToQColor(m_defaults.UIMainColor == -1 ? kColourDialogStart : TColor(m_defaults.UIMainColor));
        QPointer<TMainForm> self(this);
        const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("颜色"));
        if (!self || !chosen.isValid())
            return;
        ColorItemClick(QColorToTColor(chosen));
    };
    auto *colours = new QToolButton(m_ownStateBar);
    colours->setObjectName(QStringLiteral("spbSelUIColor"));
    colours->setText(QStringLiteral("换肤"));
    colours->setAutoRaise(true);
    colours->setPopupMode(QToolButton::InstantPopup);
    colours->setMenu(m_colourMenu);
    m_ownStateBar->AddToolButton(colours);

    if (m_env.ownState)
        m_env.ownState->SetOwnStateListener([this] {
            if (WorkAreaShown() || m_locked)
                ShowOwnState();
        });
}

void TMainForm::hookLoginButton()
{
    m_loginPanel->OnLoginButton = [this] {
        // A login, a cancel or a logout from the button lets the group service of the last login go first.
        if (m_group.Exists()) {
            SendWebGroupUnsubscribe();
            m_group.Free();
        }
    };
}

void TMainForm::buildLockPanel()
{
    hookLoginButton();
    m_lockPanel = new TLockPanel(m_pages);
    m_lockPanel->OnUnlock = [this] { btn_unlockClick(); };
    m_pages->addWidget(m_lockPanel);
}

TStateMenu *TMainForm::StateMenu() const
{
    return m_ownStateBar ? m_ownStateBar->StateMenu() : nullptr;
}

void TMainForm::ShowOwnState()
{
    OwnStateInfo own;
    if (m_env.ownState)
        own = m_env.ownState->OwnState();
    if (own.displayName.isEmpty()) {
        const QString name = m_env.client.OwnLoginName();
        own.displayName = m_env.client.UserCaption(name).value_or(name);
        if (own.displayName.isEmpty())
            own.displayName = name;
    }
    if (!own.known && m_env.client.Logined()) {
        // Before the friend list the own user is not there yet: show the state the login asked for.
        own.state = m_loginPanel ? m_loginPanel->Values().state : 1;
        own.leaveMessage = m_loginPanel ? m_loginPanel->Values().leaveText : QString();
    }
    const QString caption = m_login->StateCaption(own.state);
    const QString text = OwnStateText(own.state, own.leaveMessage, caption);
    if (m_ownStateBar)
        m_ownStateBar->Show(own, caption);
    if (m_trayIcon) {
        // With unread messages the tray keeps flashing their picture.
        if (m_notRead.IsEmpty() && !TrayStateIconFile(own.state).isEmpty())
            m_trayIcon->SetIcon(StateIcon(own.state));
        m_trayIcon->SetToolTip(m_env.title + QStringLiteral(" - ") + text);
    }
    if (m_lockPanel) {
        m_lockPanel->ShowOwner(own.displayName, caption, OwnHeadPicture(own.headImage));
    }
}

void TMainForm::ChangeState(int state, const QString &text)
{
    if (!m_env.ownState)
        return;
    try {
        m_env.ownState->ChangeLoginState(state, text);
    } catch (const std::exception &e) {
        m_env.notices.Information(QStringLiteral("错误"), QString::fromUtf8(e.what()));
    }
}

void TMainForm::actOtherState()
{
    QPointer<TMainForm> self(this);
    const std::optional<QString> answer =
        askText(QStringLiteral("其它状态"), QStringLiteral("请输入离开状态说明文字"), 16, false);
    if (!self || !answer)
        return;
    if (const std::optional<QString> text = OtherStateAnswer(*answer))
        ChangeState(2, *text);
}

void TMainForm::btn_lockClick()
{
    if (m_locked)
        return;
    m_env.dialogs.SetDialogsVisible(false);
    m_locked = true;
    ShowOwnState();
    m_pages->setCurrentWidget(m_lockPanel);
    m_env.chats.SetTalkingFormsVisible(false);
    qCInfo(lcShell) << "main window locked";
}

void TMainForm::btn_unlockClick()
{
    actOpenMainForm();
    QPointer<TMainForm> self(this);
    const std::optional<QString> answer =
        askText(QStringLiteral("解锁"), QStringLiteral("请输入密码以解除锁定"), 32, true);
    if (!self)
        return;
    const UnlockOutcome outcome = DecideUnlock(
        answer, [this](const QString &typed) { return m_env.ownState && m_env.ownState->PasswordMatches(typed); });
    switch (outcome) {
    case UnlockOutcome::StayLocked:
        return;
    case UnlockOutcome::WrongPassword:
        m_env.notices.Information(QStringLiteral("提示"), kWrongUnlockPassword);
        return;
    case UnlockOutcome::Unlocked:
        break;
    }
    m_locked = false;
    m_env.chats.SetTalkingFormsVisible(true);
    m_env.dialogs.SetDialogsVisible(true);
    RefreshLoginState();
    qCInfo(lcShell) << "main window unlocked";
}

void TMainForm::saveColours()
{
    if (m_env.client.Logined() && m_env.client.Connected())
        m_options.SaveStyle();
    try {
        m_options.SaveDefaults();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "window settings not saved:" << e.what();
    }
}

void TMainForm::ColorItemClick(TColor colour)
{
    m_defaults.UIMainColor = int(colour);
    ChangeSkinColor(colour);
    saveColours();
}

void TMainForm::SkinItemClick(const QString &skin)
{
    const QString previous = SkinName();
    try {
        SetSkin(skin);
        m_env.chats.SetSkinOfTalkingForms(skin);
        m_defaults.SkinName = skin;
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "skin" << skin << "not loaded:" << e.what();
        QPointer<TMainForm> self(this);
        m_env.notices.Information(QStringLiteral("错误"), QStringLiteral("加载界面时出错！"));
        if (!self)
            return;
        try {
            SetSkin(previous);
        } catch (const std::exception &) {
        }
    }
    if (m_defaults.UIMainColor != -1)
        ChangeSkinColor(TColor(m_defaults.UIMainColor));
    else if (OnLookChanged) // without a colour of the look the other windows still take the new skin
        OnLookChanged();
    saveColours();
}

void TMainForm::ChangeSkinColor(TColor colour)
{
    TZamtrelSkinForm::ChangeSkinColor(colour);
    const QColor background = TColorToQColor(FormColor());
    for (QWidget *panel : {static_cast<QWidget *>(m_workArea), static_cast<QWidget *>(m_lockPanel),
                           static_cast<QWidget *>(m_loginPanel)}) {
        if (!panel)
            continue;
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, background);
        panel->setPalette(p);
        panel->setAutoFillBackground(true);
    }
    m_env.chats.ApplyUIColorToTalkingForms(colour);
    m_env.dialogs.ChangeColorOfSMSForms(int(colour));
    if (m_env.skinColourChanged)
        m_env.skinColourChanged(colour);
    if (OnLookChanged)
        OnLookChanged();
}

void TMainForm::ApplyLanguage(const QString &languageFile)
{
    TZamtrelSkinForm::ApplyLanguage(languageFile);
    const QStringList old = m_viewCaptions;
    m_viewCaptions = ReadViewCaptions(languageFile);
    if (OnViewCaptionsChanged && old != m_viewCaptions)
        OnViewCaptionsChanged(old, m_viewCaptions);
    RefreshLoginState();
}

void TMainForm::singleSignOnAtStart(const QString &ticket)
{
    const auto [host, port] = m_env.loginServer ? m_env.loginServer() : std::pair<QString, int>{};
    m_sso = new TSingleSignOn(this);
    const bool sent = m_sso->Start(host, port, ticket, [this](const SingleSignOnLogin &login) {
        // Another instance of this user takes over: it is brought forward and this program ends without a login.
        if (!login.loginName.isEmpty() && m_env.handOver && m_env.handOver(login.loginName)) {
            qCInfo(lcShell) << "single sign-on handed over to the running instance of" << login.loginName;
            m_quitting = true;
            if (OnTerminate)
                OnTerminate();
            return;
        }
        try {
            m_login->Login(login.loginName, login.password, m_loginPanel ? m_loginPanel->Values().state : 1,
                           m_loginPanel ? m_loginPanel->Values().leaveText : QString(),
                           m_loginPanel && m_loginPanel->Values().savePassword);
        } catch (const std::exception &e) {
            // An empty name or password is refused by the client; the login panel stays, without a message.
            qCInfo(lcShell) << "single sign-on login refused:" << e.what();
        }
        RefreshLoginState();
    });
    if (!sent)
        qCInfo(lcShell) << "single sign-on ticket could not be decoded; nothing sent";
}

} // namespace zam::app
