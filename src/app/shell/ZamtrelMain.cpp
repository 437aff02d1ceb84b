#include "app/addressbook/AddressBookClientAdapter.h"
#include "app/addressbook/AddressBookDialogs.h"
#include "app/addressbook/AddressBookPage.h"
#include "app/chat/ChatWindows.h"
#include "app/chat/TalkingForm.h"
#include "app/chat/faces/CopyScreenForm.h"
#include "app/chat/faces/CustomFacesManagerForm.h"
#include "app/chat/faces/FaceArea.h"
#include "app/chat/faces/FaceDialogs.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClientAdapter.h"
#include "app/dialogs/history/HistoryBackupServer.h"
#include "app/dialogs/history/HistoryManagerWindows.h"
#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/AddFriendRequestForm.h"
#include "app/dialogs/people/PeopleClientAdapter.h"
#include "app/dialogs/people/SearchForm.h"
#include "app/dialogs/people/SeeInformationForm.h"
#include "app/dialogs/people/SelUserForm.h"
#include "app/dialogs/sms/SmsClientAdapter.h"
#include "app/dialogs/sms/SmsWindows.h"
#include "app/disk/DiskClientAdapter.h"
#include "app/disk/DiskPageServices.h"
#include "app/disk/NetWorkDiskPage.h"
#include "app/services/ClientEvents.h"
#include "app/shell/AddressBookAssembly.h"
#include "app/shell/AlertsAssembly.h"
#include "app/shell/ChatAdvertisementAssembly.h"
#include "app/shell/ChatCommandsAssembly.h"
#include "app/shell/HistoryAssembly.h"
#include "app/shell/ChatFaceTools.h"
#include "app/shell/FilesAssembly.h"
#include "app/shell/MainActionsAssembly.h"
#include "app/shell/MainFormClientEvents.h"
#include "app/shell/MediaAssembly.h"
#include "app/shell/OptionsAssembly.h"
#include "app/shell/OptionsWebTabs.h"
#include "app/shell/PeoplePickerAssembly.h"
#include "app/shell/QtUserNotices.h"
#include "app/shell/RegistrationAssembly.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellApplication.h"
#include "app/shell/ShellBus.h"
#include "app/shell/ShellClientAdapter.h"
#include "app/shell/ShellDialogs.h"
#include "app/shell/ShellFaceStore.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/ShellMedia.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/SmsAssembly.h"
#include "app/shell/StartupArgs.h"
#include "app/shell/TeamChatAssembly.h"
#include "app/shell/TeamsAssembly.h"
#include "app/shell/TrueHiddenMainForm.h"
#include "app/shell/UpdateAssembly.h"
#include "app/shell/WebAssembly.h"
#include "app/shell/X11HotKeys.h"
#include "base/Paths.h"
#include "client/assembly/HeadImageStreams.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/disk/NetWorkDiskClient.h"
#include "client/disk/NetWorkDiskDownloader.h"
#include "client/disk/NetWorkDiskUpload.h"
#include "client/group/Group.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/ClientSettings.h"
#include "client/transfer/DiskUpload.h"
#include "client/transfer/TransferParts.h"
#include "codepage/CodePageTable.h"
#include "gfx/VclColors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zam::app {

namespace {

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// SIGTERM and SIGINT end the program like the quit message of another process: chats closed, logged out. They are
// blocked before any thread starts, so every thread inherits the mask and the signals wait for the descriptor.
void quitOnTerminate(TMainForm *form)
{
    const sigset_t set = terminationSignals();
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0)
        return;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, form);
    QObject::connect(notifier, &QSocketNotifier::activated, form, [form, fd] {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == sizeof info) {
        }
        form->QuitApplication();
    });
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

// The disk client's own events reach the network-disk page while it lives.
void wireDiskPage(zam::disk::TZamtrelNetWorkDiskClient &disk, QPointer<zam::app::disk::NetWorkDiskPage> page)
{
    using namespace zam::disk;
    using zam::app::disk::DiskClientAdapter;
    disk.OnConnectStateChanged = [page](TZamtrelNetWorkDiskClient *) {
        if (page)
            page->OnConnectStateChanged();
    };
    disk.OnLoginResult = [page](TZamtrelNetWorkDiskClient *, uint8_t r) {
        if (page)
            page->OnLoginResult(r);
    };
    disk.OnLoginFailed = [page](TZamtrelNetWorkDiskClient *, const QString &e) {
        if (page)
            page->OnLoginFailed(e);
    };
    disk.OnDirectoryListReady = [page](TZamtrelNetWorkDiskClient *c) {
        if (!page)
            return;
        page->OnDirectoryListReady();
        qCInfo(lcShell) << "network disk listed:" << (c->CurrentDirectory() ? c->CurrentDirectory()->Name : QString());
    };
    disk.OnNewDirResult = [page](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *d) {
        if (page && d)
            page->OnNewDirResult(DiskClientAdapter::Info(d));
    };
    disk.OnRenamedDir = [page](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskDirectory *d) {
        if (!page || !d)
            return;
        zam::app::disk::DiskEntry e;
        e.isDir = true;
        e.id = d->Id;
        e.name = d->Name;
        page->OnRenamed(e, d->ParentId);
    };
    disk.OnRenamedFile = [page](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskFile *f) {
        if (page && f)
            page->OnRenamed(DiskClientAdapter::Entry(f), f->Directory ? f->Directory->Id : 0);
    };
    disk.OnDeleteResult = [page](TZamtrelNetWorkDiskClient *, const QString &keys) {
        if (page)
            page->OnDeleteResult(keys);
    };
    disk.OnUploadedFile = [page](TZamtrelNetWorkDiskClient *, TZamtrelNetWorkDiskFile *f, const QString &id) {
        if (page && f)
            page->OnUploadedFile(DiskClientAdapter::Entry(f), f->Directory ? f->Directory->Id : 0, id);
    };
    disk.OnUploadFileAborted = [page](TZamtrelNetWorkDiskClient *, const QString &id) {
        if (page)
            page->OnUploadFileAborted(id);
    };
    disk.OnUploadingFile = [page](TZamtrelNetWorkDiskClient *, INetWorkDiskUpload *u, qint64 pos) {
        if (page && u)
            page->OnUploadingFile(u->MissionID(), u->FileName(), pos, u->FileSize());
    };
    disk.OnGettedUsedSpaceSize = [page](TZamtrelNetWorkDiskClient *) {
        if (page)
            page->OnGettedUsedSpaceSize();
    };
    disk.OnNoSpace = [page](TZamtrelNetWorkDiskClient *) {
        if (page)
            page->OnNoSpace();
    };
    auto finished = [page](TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *d) {
        if (page && d)
            page->OnDownloadFileFinished(d->FileId, d->Completed(), d->ErrorText());
    };
    disk.OnDownloadFileCompleted = finished;
    disk.OnDownloadFileAborted = finished;
    disk.OnDownloadFileTransmitting = [page](TZamtrelNetWorkDiskClient *, TZamtrelNWDFileDownloader *d) {
        if (page && d)
            page->OnDownloadFileTransmitting(d->FileName, d->TransmittedSize(), d->TotalSize());
    };
}

} // namespace

int ZamtrelMain(int argc, char **argv)
{
    const sigset_t blocked = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // Before Qt copies the arguments: the single-sign-on ticket leaves the command line other users can read.
    const std::optional<QString> ssoTicket = TakeSingleSignOnTicket(argc, argv);
    ShellApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zamtrel"));
    QApplication::setOrganizationName(QStringLiteral("Zamtrel"));
    // Closing the main window only hides it; the program ends through its quit sequences.
    QApplication::setQuitOnLastWindowClosed(false);

    InstallQtTranslations(&app);
    // The wizard writes the title into the writable copy; the shipped one stands until then.
    const QString title = ReadApplicationTitle(paths::readablePath(QStringLiteral("VekConfig.ini")));
    QApplication::setApplicationDisplayName(title);

    QStringList args = QApplication::arguments();
    // The ticket goes on in memory only, where the single-sign-on step looks for it.
    if (ssoTicket && args.size() > 2 && args.at(1) == kSingleSignOnSwitch)
        args[2] = *ssoTicket;
    if (HasOSBootSwitch(args)) {
        // Started with the desktop session: give it five seconds to settle.
        for (int i = 0; i < 100; ++i) {
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
    }
    InitCodePageTables();

    std::unique_ptr<TZamtrelClient> client;
    try {
        client = std::make_unique<TZamtrelClient>();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("错误"),
                              QStringLiteral("抱歉！程序启动时发生错误：") + QString::fromUtf8(e.what()) +
                                  QStringLiteral(" 程序将立即终止。"));
        return 1;
    }
    // The one holder of the client's events: every window listens here, never on the client itself.
    TClientEvents clientEvents(*client);
    // The organisation, user information, contacts and message parts of the client.
    TZamtrelProtocolParts &protocolParts = TZamtrelProtocolParts::Attach(*client);
    TZamtrelTransferParts &transferParts = TZamtrelTransferParts::Attach(*client);
    WireHeadImageStreams(*client, protocolParts.Info(), transferParts.Streams());
    // Voice, video and remote assistance beside the client (freed before it).
    TShellMedia media(*client);
    if (const auto server = ParseServerSwitch(args)) {
        client->Settings().SetLoginServerAddress(server->host);
        client->Settings().SetLoginServerPort(server->port);
    }
    ShellClientAdapter shellClient(*client, clientEvents);
    // The options, the unread queue and the login's history store, before every window that reads them.
    TSharedState state(SettingsFolders::Installed());
    TChatWindows chats(*client, state, clientEvents);
    // Voice, video and remote assistance in the chat windows (gone before the windows and the media calls).
    TMediaAssembly mediaAssembly(media, chats, clientEvents);
    ContactsClientAdapter contactsClient(*client, clientEvents);
    // The dialogs the main window and the contact rows open: the SMS and people windows stand behind them; the
    // options dialog is not built yet.
    struct AppDialogs : NoShellDialogs, IContactDialogs
    {
        std::function<void(const QString &)> showCard;
        std::function<void(const QString &, const QString &)> answerFriendRequest;
        sms::SmsWindows *sms = nullptr;
        // The options area, the registration dialog (set once the main window stands).
        options::TOptionsWindows *options = nullptr;
        std::function<void()> showRegistration;
        void ShowOptions(int page) override
        {
            qCInfo(lcShell) << "options dialog opened on page" << page;
            if (options)
                options->ShowOptions(page);
        }
        void ShowChangePassword() override
        {
            qCInfo(lcShell) << "change-password window opened";
            if (options)
                options->ShowChangePassword();
        }
        void ShowAbout() override
        {
            qCInfo(lcShell) << "about box opened";
            if (options)
                options->ShowAbout();
        }
        void ShowQRCode() override
        {
            if (options)
                options->ShowQRCode();
        }
        void ShowRegistration() override
        {
            if (showRegistration)
                showRegistration();
        }
        // IShellDialogs
        void CloseAllSMSForms() override { sms->CloseAllSMSForms(); }
        void EnableSMSForms(bool on) override { sms->EnableSMSForms(on); }
        void ChangeColorOfSMSForms(int colour) override { sms->ChangeColorOfSMSForms(colour); }
        std::function<void(bool)> historyVisible; // the lock hides the history manager
        void SetDialogsVisible(bool on) override { if (historyVisible) historyVisible(on); }
        // IContactDialogs
        void ShowUserInformation(const QString &login) override
        {
            if (showCard)
                showCard(login);
        }
        void ShowAddFriendRequest(const QString &login, const QString &note) override
        {
            if (answerFriendRequest)
                answerFriendRequest(login, note);
        }
    } dialogs;
    QtUserNotices notices;
    // SMS windows over the client; the picker's and the team window's teams come from the login's group service.
    const auto groupTeams = [&state] { return state.Teams(); };
    // Team windows find their team in the group list of the login's group client, while there is one.
    chats.SetTeamSource(groupTeams);
    sms::SmsClientAdapter smsClient(*client, clientEvents, [groupTeams] {
        const TTeamList *teams = groupTeams();
        return teams ? sms::SmsClientAdapter::TeamsOf(*teams) : QList<sms::SmsTeam>{};
    });
    sms::SmsHistoryAdapter smsHistory([&state] { return state.History().Store(); });
    sms::SmsWindows smsWindows(smsClient, notices, &smsHistory);
    smsClient.Attach(smsWindows);
    dialogs.sms = &smsWindows;
    // SMS windows open where the last one closed, send with the chat windows' key and take the main window's colour.
    TOptionsStore &options = state.Options();
    smsWindows.Hooks.StoredBounds = [&options] {
        const FormBounds &b = options.Defaults.SMSForm;
        return QRect(b.Left, b.Top, b.Width, b.Height);
    };
    smsWindows.Hooks.StoreBounds = [&options](const QRect &r) { options.SetSMSFormBounds(r); };
    smsWindows.Hooks.CtrlEnterSends = [&options] { return options.Style.CtrlEnterSendMessage; };
    smsWindows.Hooks.SetCtrlEnterSends = [&options](bool on) { options.SetCtrlEnterSendMessage(on); };
    smsWindows.Hooks.UIColor = [&options] { return options.Defaults.UIMainColor; };
    // The chat window's SMS link: the contact's window when a number is known, else the free-number window.
    chats.OpenSMS = [&smsWindows, &smsClient](const QString &login) {
        const auto user = smsClient.User(login);
        smsWindows.ShowSMSForm(user && !user->Mobile.isEmpty() ? login : QString());
    };
    X11HotKeyGrabber hotKeys;
    // The friend-request windows, sent and received.
    PeopleClientAdapter peopleClient(*client, clientEvents);
    auto showUser = [&dialogs](const QString &login) { dialogs.ShowUserInformation(login); };
    TAddFriendForms addFriendForms(peopleClient, notices, showUser);
    TAddFriendRequestForms addFriendRequestForms(peopleClient, notices, showUser);
    TSeeInformationForms seeInformationForms(
        peopleClient, notices,
        {[&addFriendForms](const QString &l, const QString &n) { addFriendForms.ShowAddFriendForm(l, n); }, {}});
    peopleClient.OnUserChanged = [&seeInformationForms](const QString &l) {
        seeInformationForms.RefreshSeeInformationForm(l);
    };
    TSearchForms searchForms(
        peopleClient, notices,
        {[&addFriendForms](const QString &l, const QString &n) { addFriendForms.ShowAddFriendForm(l, n); }, showUser});

    // The built-in update check and the report of the update engine's result (once a login's server list came).
    TTrueHiddenMainForm *hiddenForm = nullptr;
    // The people picker beside the team windows, for invitations and imports, over the directory the main window shows.
    PeoplePickerAssembly peoplePickers(*client, clientEvents, groupTeams, [&hiddenForm] {
        ContactPages *pages = hiddenForm ? hiddenForm->MainForm()->Contacts() : nullptr;
        return pages ? pages->MoreUser().Server() : QString();
    });
    UpdateAssembly updates(
        *client, clientEvents, QCoreApplication::applicationDirPath(),
        [&shellClient, &hiddenForm]() -> UpdateAssembly::ReportTexts {
            const OwnStateInfo own = shellClient.OwnState();
            ContactPages *pages = hiddenForm ? hiddenForm->MainForm()->Contacts() : nullptr;
            return {shellClient.OwnLoginName(), own.displayName, pages ? pages->MoreUser().Server() : QString()};
        });

    TMainForm::Environment env{shellClient,   chats,    dialogs,
                               notices,       state,    QCoreApplication::applicationDirPath(),
                               title,         args,     [](int ms) { QThread::msleep(ulong(ms)); },
                               startDetached, &hotKeys, &shellClient,
                               &shellClient};
    env.contacts = &contactsClient;
    env.contactDialogs = &dialogs;
    contactsClient.RecentContactsProvider = [&state] { return state.History().RecentContacts(); };
    // A video call from a contact row: the chat window is open by then; the request goes through the media calls.
    env.contactHooks.startVideo = [&mediaAssembly, &notices](const QString &login) {
        try {
            mediaAssembly.RequestVideo(login);
        } catch (const std::exception &e) {
            notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        }
    };
    env.contactHooks.showSMS = [&smsWindows](const QString &login) { smsWindows.ShowSMSForm(login); };
    env.contactHooks.showSMSToNumber = [&smsWindows](const QString &mobile) {
        smsWindows.ShowSMSForm({})->SetMobiles(mobile);
    };
    // A team's chat window opens like its unread entry does (with what is waiting of it).
    const auto showTeamChat = [&chats](const QString &teamId) {
        chats.OpenUnreadEntry(TeamMessageKeyPrefix() + teamId);
    };
    env.contactHooks.showTeamChat = showTeamChat;
    env.contactHooks.showTeamSMS = [&smsWindows, groupTeams](const QString &teamId) {
        const TTeamList *teams = groupTeams();
        if (const auto team = teams ? sms::SmsClientAdapter::TeamOf(*teams, teamId) : std::nullopt)
            smsWindows.ShowTeamSMSForm(*team);
    };
    env.contactHooks.showAddFriend = [&addFriendForms](const QString &login, const QString &name) {
        addFriendForms.ShowAddFriendForm(login, name);
    };
    env.contactHooks.openUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    env.contactHooks.sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    ServerHistoryBackup historyBackup(*client); // outlives the manager, whose backup it runs
    // The message-history manager reads the login's history file and the login's friends and teams.
    THistoryManagerWindows history(HistoryManagerEnv{notices,
                                                     [&contactsClient] { return contactsClient.OwnLoginName(); },
                                                     [&state] { return state.History().FileName(); },
                                                     [&contactsClient] { return contactsClient.UserLogins(); },
                                                     [&contactsClient](const QString &login) -> std::optional<QString> {
                                                         ContactUser u;
                                                         return contactsClient.FindUser(login, u)
                                                                    ? std::optional<QString>(u.Caption)
                                                                    : std::nullopt;
                                                     },
                                                     [&state] {
                                                         QList<HistoryTeam> teams;
                                                         if (const TTeamList *list = state.Teams())
                                                             for (const auto &t : list->Items())
                                                                 teams.append({t->ID, t->Name});
                                                         return teams;
                                                     },
                                                     {}});
    WireHistoryManager(history.Env(), *client, contactsClient, state.Options(), historyBackup);
    dialogs.historyVisible = [&history](bool on) { history.SetVisible(on); };
    env.contactHooks.showHistory = [&history](const QString &login) { history.ShowUserHistory(login); };
    env.contactHooks.showTeamHistory = [&history](const QString &teamId) { history.ShowTeamHistory(teamId); };
    smsWindows.Hooks.ShowHistory = [&history](const QString &id) { history.ShowUserHistory(id); };
    env.openMessagesManager = [&history] { history.OpenMessagesManager(); };
    env.findUsers = [&searchForms] { searchForms.ShowSearchForm(); };
    // The address book: a tab of the work area before the disk; only its page asks for the book's contacts.
    AddressBookClientAdapter addressBookClient(*client);
    std::unique_ptr<DialogAddressBookPrompts> addressBookPrompts;
    QPointer<AddressBookPage> addressBook;
    env.workAreaPages.push_back({QStringLiteral("tsAddrBook"),
                                 QStringLiteral("通讯录"),
                                 [&](QWidget *parent) -> QWidget * {
                                     addressBookPrompts =
                                         std::make_unique<DialogAddressBookPrompts>(notices, parent->window());
                                     addressBook =
                                         new AddressBookPage(addressBookClient, *addressBookPrompts, notices, parent);
                                     addressBook->PickOrganisationUsers = [&contactsClient, &peoplePickers, parent] {
                                         return peoplePickers.PickKnownUsers(contactsClient, parent->window());
                                     };
                                     return AddressBookSheet(addressBook, parent);
                                 },
                                 {}});
    // The own faces: one area over the login's face list, made when the list is loaded; the main window's manager
    // command and hot key, and the chat windows' face, picture, paste and capture, go through it.
    ShellFaceStore faceStore(state);
    std::unique_ptr<faces::TFaceArea> faceArea;
    QString faceAreaFolder;
    TChatFaceTools chatFaces([&faceArea] { return faceArea.get(); }, chats, notices,
                             [] { return TZamtrelClientFolders::GetReceivedFacesPath(); });
    FilesAssembly chatFiles(*client, state.Options(), notices,
                            [&chats](const QString &login) { chats.ShowTalkingForm(login, true); });
    chats.SetFileRoad(&chatFiles);
    env.customFacesManager = [&faceArea] {
        if (faceArea && faceArea->ShowManager())
            qCInfo(lcShell) << "faces manager shown";
    };
    // The copy-screen hot key captures for the active chat window (into its input box); without one, to the clipboard.
    env.copyScreen = [&chatFaces] {
        if (auto *form = qobject_cast<TTalkingForm *>(QApplication::activeWindow()))
            chatFaces.Capture(*form);
        else
            faces::ShowCopyScreenForm({});
    };
    env.skinColourChanged = [&faceArea](TColor colour) {
        if (faceArea)
            faceArea->SetUIColor(colour);
    };
    // The network disk: a tab of the work area over its own client; the messaging login names its server, and the
    // disk logs in with the messaging login's name and password through the messaging link's proxy.
    zam::disk::TZamtrelNetWorkDiskClient diskClient;
    zam::transfer::UseStreamUploads(diskClient);
    disk::DiskClientAdapter diskRemote(diskClient);
    struct DiskServices : disk::IDiskPageServices
    {
        TZamtrelClient &client;
        disk::DiskClientAdapter &remote;
        DiskServices(TZamtrelClient &c, disk::DiskClientAdapter &r)
            : client(c)
            , remote(r)
        {
        }
        bool MessagingConnected() const override { return client.Logined() && client.Connected(); }
        int DiskServerPort() const override { return client.LoginPart().NetDiskPort; }
        void PrepareConnect() override
        {
            TProxy proxy;
            proxy.Assign(client.ServerLink().Proxy());
            remote.SetServer(client.LoginPart().NetDiskAddress, client.LoginPart().NetDiskPort, proxy);
        }
        QString LoginName() const override { return client.LoginName; }
        QString Password() const override { return client.LoginPart().Password; }
    } diskServices(*client, diskRemote);
    std::unique_ptr<disk::QtDiskAsks> diskAsks;
    QPointer<disk::NetWorkDiskPage> diskPage;
    env.workAreaPages.push_back({QStringLiteral("tsNetWorkDisk"), QStringLiteral("网络硬盘"),
                                 [&](QWidget *parent) -> QWidget * {
                                     diskAsks = std::make_unique<disk::QtDiskAsks>(parent->window());
                                     diskPage = new disk::NetWorkDiskPage(diskRemote, *diskAsks, notices, diskServices,
                                                                          parent);
                                     wireDiskPage(diskClient, diskPage);
                                     return diskPage;
                                 },
                                 [&diskPage] {
                                     qCInfo(lcShell) << "network disk page shown";
                                     if (diskPage)
                                         diskPage->PageShown();
                                 }});
    // The web side of the main window: the multi-web pane as a page of the work area, the web panels after it.
    WebAssembly webArea(*client, protocolParts, clientEvents, state, contactsClient, notices,
                        QCoreApplication::applicationDirPath(),
                        {[&hiddenForm]() -> TMainForm * { return hiddenForm ? hiddenForm->MainForm() : nullptr; },
                         [&dialogs](int page) { dialogs.ShowOptions(page); }});
    env.workAreaPages.push_back(webArea.PanePage());
    // A start for a user who already runs in another instance hands over to it: that one comes forward, this ends.
    env.handOver = [](const QString &loginName) {
        return ShellBus::HandOverToRunningInstance(QDBusConnection::sessionBus(), loginName);
    };
    env.checkForUpdate = [&updates] { updates.CheckForUpdate(); };
    env.loginServer = [&client] {
        return std::pair<QString, int>(client->Settings().LoginServerAddress(), client->Settings().LoginServerPort());
    };
    const QString loginSwitch = LoginSwitch(args);
    if (!loginSwitch.isEmpty() && env.handOver(loginSwitch)) {
        qCInfo(lcShell) << "handed over to the running instance of" << loginSwitch;
        return 0;
    }
    TTrueHiddenMainForm hidden(env, notices, QDBusConnection::sessionBus(),
                               paths::dataPath(QStringLiteral("UserCache.ini")));
    hiddenForm = &hidden;
    const auto moreUsersShown = [&hidden] {
        const ContactPages *c = hidden.MainForm()->Contacts();
        return c && c->GetSelectedPageKey().compare(ViewKeys::MoreUser, Qt::CaseInsensitive) == 0;
    };
    peopleClient.ConnectShellLookups(
        {[&hidden, moreUsersShown]() -> const TZamtrelContacterTreeView * {
             ContactPages *c = hidden.MainForm()->Contacts();
             return !c                 ? nullptr
                    : moreUsersShown() ? c->MoreUser().Tree()
                                       : c->ContacterTreeViews().Find(ViewKeys::MyContacters);
         },
         moreUsersShown,
         [&hidden] {
             return hidden.MainForm()->Contacts() ? hidden.MainForm()->Contacts()->MoreUser().Server() : QString();
         }});
    try {
        hidden.Show();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("错误"),
                              QStringLiteral("抱歉！程序启动时发生错误：") + QString::fromUtf8(e.what()) +
                                  QStringLiteral(" 程序将立即终止。"));
        return 1;
    }
    zam::Registration mainFormEvents = BindMainFormClientEvents(clientEvents, *hidden.MainForm());
    // The options dialog and its small windows, owned by the main window.
    OptionsAssembly optionsArea(*client, protocolParts, state.Options(), notices, clientEvents, *hidden.MainForm(),
                                title);
    dialogs.options = &optionsArea.Windows();
    ConnectOptionsWebTabs(optionsArea.Store(), webArea.Area().Panels(), webArea.Services(), notices);
    // The registration dialog of the login panel.
    RegistrationAssembly registration(
        *client, clientEvents, notices, [&hidden] { hidden.MainForm()->RefreshLoginState(); },
        [&hidden]() -> QWidget * { return hidden.MainForm(); });
    dialogs.showRegistration = [&registration] { registration.ShowRegistration(); };
    // Slide-in alerts, system messages, notices and portal counters, placed in the main window.
    AlertsAssembly alertsArea(*client, clientEvents, state, chats, *hidden.MainForm(),
                              {[&optionsArea] { return optionsArea.Windows().OptionsForm() != nullptr; },
                               [&dialogs](int page) { dialogs.ShowOptions(page); },
                               [&webArea](const QUrl &url) { webArea.OpenInPane(url); }});
    webArea.Place(*hidden.MainForm());
    // Received SMS wait as unread first; the SMS windows take them from the queue.
    alertsArea.UseSmsWindows(&smsWindows);
    smsClient.ReceivedToWindows = false;
    // The team page, the create-team wizard, the team search and the details windows, over the login's group client.
    TeamsAssembly teamsArea(
        *hidden.MainForm(), notices,
        {showUser, [&addFriendForms](const QString &l, const QString &n) { addFriendForms.ShowAddFriendForm(l, n); },
         [&chats](const QString &login) { chats.ShowTalkingForm(login, true); }, showTeamChat,
         [&smsWindows](const QString &login) { smsWindows.ShowSMSForm(login); }, env.contactHooks.showTeamSMS,
         [&history](const QString &teamId) { history.ShowTeamHistory(teamId); },
         [&contactsClient](const QString &login) -> std::optional<teams::TeamUser> {
             ContactUser u;
             if (!contactsClient.FindUser(login, u))
                 return std::nullopt;
             return teams::TeamUser{u.LoginName, u.Caption, u.Watchword, u.LoginState, !u.Mobile.isEmpty()};
         },
         [&contactsClient] { return contactsClient.OwnLoginName(); },
         [&shellClient] { return shellClient.OwnState().displayName; }});
    // The SMS picker's address book and directory, the SMS windows' skin and stay-on-top option.
    SmsAssembly smsArea(smsWindows, *hidden.MainForm(), state.Options(), *client, addressBookClient, contactsClient,
                        clientEvents);
    teamsArea.SetUserPickers([&peoplePickers](QWidget *owner) { return peoplePickers.CreateTeamPicker(owner); });
    // The main menu's and the tray menu's commands, the signature editor, sleep and the end of the session.
    MainActionsAssembly mainActions(
        *hidden.MainForm(), *client, protocolParts, shellClient, notices,
        {[&dialogs](int page) { dialogs.ShowOptions(page); }, [&dialogs] { dialogs.ShowChangePassword(); },
         [&teamsArea] { teamsArea.Dialogs().ShowCreateTeam(); }, env.customFacesManager,
         [&registration] { registration.ShowRegistration(); }, [&searchForms] { searchForms.ShowSearchForm(); },
         [&history] { history.OpenMessagesManager(); }, [&dialogs] { dialogs.ShowQRCode(); },
         [&dialogs] { dialogs.ShowAbout(); }});
    FollowFindUsersCommand(*mainActions.Actions().Action(QStringLiteral("actFindUsers")), *hidden.MainForm());
    // What the chat windows queue as unread flashes the tray and the contact's rows of the main window.
    QObject::connect(&chats, &TChatWindows::UnreadQueued, hidden.MainForm(), &TMainForm::StartTrayFlashing);
    QObject::connect(&chats, &TChatWindows::FirstUnreadFrom, hidden.MainForm(), &TMainForm::FlashUnreadSender);
    // Team chat windows send and receive through the group service and carry the team bar.
    TeamChatAssembly teamChats(teamsArea, chats, *hidden.MainForm());
    teamChats.WirePeopleWindows(
        peopleClient, addFriendForms, addFriendRequestForms,
        [&peoplePickers](QWidget *owner) { return peoplePickers.ChooseUsers(owner); },
        [&smsClient] {
            const sms::SmsAllowance rights = smsClient.Allowance();
            return rights.CanSendSMS && rights.CanSendGroupSMS;
        });
    dialogs.answerFriendRequest = [&addFriendRequestForms](const QString &login, const QString &note) {
        addFriendRequestForms.ShowAddFriendRequest(login, note);
    };
    dialogs.showCard = [&seeInformationForms](const QString &login) { seeInformationForms.ShowUserInformation(login); };
    ChatCommandsAssembly chatCommands(
        *client, options,
        ChatCommandHooks(history, dialogs, env.customFacesManager, options, showUser,
                         [&teamsArea](const QString &teamId) { teamsArea.Dialogs().OptionsWindows().Show(teamId); }));
    chats.SetCommands(&chatCommands);
    chatCommands.SetOwnStateMenu([&hidden] { return hidden.MainForm()->StateMenu(); });
    chatCommands.SetHideMainWindow([&hidden] { hidden.MainForm()->close(); });
    ChatAdvertisementAssembly chatAds(protocolParts, webArea.Services(), [&chatCommands] {
        return int(chatCommands.UIMainColor()) == -1 ? QColor() : TColorToQColor(chatCommands.UIMainColor());
    });
    chats.SetAdvertisements(&chatAds);
    chatCommands.SetAddFace([&faceArea](const QString &file, const QString &name, const QString &shortCut) {
        return faceArea && faceArea->ShowAddFace(file, name, shortCut);
    });
    LoginListener identity;
    identity.result = [&hidden, &client](TZamtrelLoginResultType result, const QString &) {
        if (result == rtLoginOK || result == rtCanUpdate)
            hidden.LoginSucceeded(client->LoginName);
    };
    const int identityKey = shellClient.AddListener(std::move(identity));
    if (!loginSwitch.isEmpty() && !client->Logined() && !client->LoggingIn) {
        const QString password = qEnvironmentVariable("ZAMTREL_PASSWORD");
        try {
            client->Login(loginSwitch, password, 1, QString());
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "login at start refused:" << e.what();
        }
    }
    // The user's settings files are read when the friend list of a login is complete.
    zam::Registration settingsLoader =
        clientEvents.Listen(&TZamtrelClientEvents::OnGettedFriendList, hidden.MainForm(), [&hidden](QObject *) {
            hidden.MainForm()->LoadUserSettings(TZamtrelClientFolders::GetUserPath());
            hidden.MainForm()->SetAlertsEnabled(true);
            if (hidden.MainForm()->WorkAreaShown())
                hidden.MainForm()->ShowOwnState();
        });
    // The faces area follows the login's face list: made for the login's folders, told when the list is read again.
    zam::Registration facesLoader = clientEvents.Listen(
        &TZamtrelClientEvents::OnGettedFriendList, hidden.MainForm(),
        [&hidden, &faceArea, &faceAreaFolder, &faceStore, &notices, &chats, &chatFaces](QObject *) {
            const QString myFaces = TZamtrelClientFolders::GetMyFacesPath();
            if (faceArea && faceAreaFolder == myFaces) {
                faceArea->FacesReloaded();
                return;
            }
            TMainForm *main = hidden.MainForm();
            faceAreaFolder = myFaces;
            faceArea = std::make_unique<faces::TFaceArea>(
                faceStore, notices, faces::TFaceFolders{myFaces, TZamtrelClientFolders::GetReceivedFacesPath()},
                [main](const QString &caption, const QString &prompt, const QString &preset,
                       int maxLength) -> std::optional<QString> {
                    QInputDialog box(main);
                    box.setWindowTitle(caption);
                    box.setLabelText(prompt);
                    box.setTextValue(preset);
                    if (auto *edit = box.findChild<QLineEdit *>())
                        edit->setMaxLength(maxLength);
                    if (box.exec() != QDialog::Accepted)
                        return std::nullopt;
                    return box.textValue();
                },
                [main] {
                    return faces::TFaceWindowLook{main->MainSkinName().remove(QStringLiteral("MainForm")),
                                                  main->UIMainColor()};
                });
            chats.SetFaceTools(&chatFaces);
        });
    // The address book hears its answers; each login's book is asked for once the friend list is in.
    std::vector<zam::Registration> addressBookEvents;
    addressBookEvents.push_back(clientEvents.Listen(&TZamtrelClientEvents::OnGettedAddrBookGroups, hidden.MainForm(),
                                                    [&addressBook](QObject *) {
                                                        if (!addressBook)
                                                            return;
                                                        addressBook->AddrBookGroupsReceived();
                                                        qCInfo(lcShell) << "address book groups received";
                                                    }));
    addressBookEvents.push_back(
        clientEvents.Listen(&TZamtrelClientEvents::OnGettedAddrBookUsers, hidden.MainForm(), [&addressBook](QObject *) {
            if (addressBook)
                addressBook->AddrBookUsersReceived();
        }));
    addressBookEvents.push_back(
        clientEvents.Listen(&TZamtrelClientEvents::OnManageAddrBookResult, hidden.MainForm(),
                            [&addressBook](QObject *, int modal, int command, uint32_t ret, uint32_t messageId) {
                                if (addressBook)
                                    addressBook->AddrBookManageResult(modal, command, ret, messageId);
                            }));
    addressBookEvents.push_back(
        clientEvents.Listen(&TZamtrelClientEvents::OnGettedFriendList, hidden.MainForm(), [&addressBook](QObject *) {
            if (addressBook)
                addressBook->Start();
        }));
    // A logout ends the disk's login too.
    zam::Registration diskLogout = clientEvents.Listen(
        &TZamtrelClientEvents::OnLoginStateChanged, hidden.MainForm(), [&client, &diskRemote](QObject *) {
            if (!client->Logined() && (diskRemote.Connected() || diskRemote.Connecting()))
                diskRemote.Disconnect();
        });
    // Listening after the settings loader above (listeners hear an event in the order they came): the contact pages
    // are built once the user's groups are read.
    contactsClient.Attach();
    peopleClient.Attach();
    quitOnTerminate(hidden.MainForm());
    const int rc = app.exec();
    history.CloseAll();
    dialogs.options = nullptr;
    dialogs.showRegistration = nullptr;
    smsWindows.Hooks.ShowHistory = nullptr;
    dialogs.historyVisible = nullptr;
    shellClient.RemoveListener(identityKey);
    dialogs.showCard = nullptr;
    peopleClient.Detach();
    dialogs.answerFriendRequest = nullptr;
    chats.SetTeamSource(nullptr);
    mainFormEvents.reset();
    settingsLoader.reset();
    diskLogout.reset();
    facesLoader.reset();
    chats.SetFaceTools(nullptr);
    chats.SetCommands(nullptr);
    chats.SetAdvertisements(nullptr);
    chats.SetFileRoad(nullptr);
    faceArea.reset();
    addressBookEvents.clear();
    wireDiskPage(diskClient, nullptr);
    diskClient.Disconnect();
    return rc;
}

} // namespace zam::app
