/*
 * Assembles the options windows from the client, the options store and the main window, passing
 * each service as a function so that the dialogs need not know the main window. The store adapter
 * is made before the windows because they keep a reference to it. Client events then flow back
 * into an open dialog as password results and reloads. The functions hold references to the
 * client, store and main window, all of which must outlive this object.
 */
#include "app/shell/OptionsAssembly.h"

#include "app/services/ClientEvents.h"
#include "app/services/MyInputBox.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/EdgeDock.h"
#include "app/shell/MainForm.h"
#include "app/shell/OwnStateBar.h"
#include "app/shell/ShellLogging.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/FriendsPart.h"
#include "base/Exception.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelUser.h"
#include "client/settings/ClientSettings.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace zam::app {

namespace {

// "声音文件(*.wav)|*.wav|所有文件(*.*)|*.*": the captions of each pair, as the file chooser takes them.
QString qtFilter(const QString &filter)
{
    // The parts alternate between caption and pattern, so every second one is taken: the example
    // above becomes "声音文件(*.wav);;所有文件(*.*)". Qt reads the pattern from the parentheses, so a
    // caption must contain its own.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList captions;
    for (int i = 0; i < parts.size(); i += 2)
        captions << parts.at(i);
    return captions.join(QStringLiteral(";;"));
}

} // namespace

// Checks the connection before passing a password change on. The call itself returns no outcome;
// that comes through OnChangePasswordResult, listened for below.
class OptionsAssembly::PasswordClient : public options::IPasswordClient
{
public:
    PasswordClient(TZamtrelClient &client, TZamtrelProtocolParts &parts)
        : m_client(client)
        , m_parts(parts)
    {
    }
    void ChangePassword(const QString &oldPassword, const QString &newPassword) override
    {
        // Both are required: a user can be logged in while the connection is down. Throwing here
        // keeps the request from being handed on at all.
        if (!m_client.Logined() || !m_client.Connected())
            throw zam::Exception(QStringLiteral("必须先登录"));
        m_parts.Friends().ChangePassword(oldPassword, newPassword);
    }

private:
    TZamtrelClient &m_client;
    TZamtrelProtocolParts &m_parts;
};

OptionsAssembly::OptionsAssembly(TZamtrelClient &client, TZamtrelProtocolParts &parts, TOptionsStore &store,
                                 IUserNotices &notices, TClientEvents &events, TMainForm &mainForm,
                                 const QString &title)
    : m_password(std::make_unique<PasswordClient>(client, parts))
{
    TMainForm *form = &mainForm;
    OptionsStoreAdapter::Hooks storeHooks;
    storeHooks.RegisterHotKeys = [form](const HotKeyTexts &texts) { form->RegisterHotKeys(texts); };
    // The braces fill HotKeyTexts by position, the message key first and the screen copy key
    // second.
    storeHooks.HotKeys = [form]() -> HotKeyTexts {
        return {form->ReadMessageHotKey().Text(), form->CopyScreenHotKey().Text()};
    };
    // Turned off, a main window hidden at a screen edge comes back; turned on, its next move docks it.
    storeHooks.SetAutoHideMainForm = [form](bool autoHide) {
        if (TEdgeDocker *docker = form->EdgeDocker(); docker && !autoHide)
            docker->ShowFromScreenEdge();
    };
    storeHooks.ToggleAlwaysOnTop = [form, &store] {
        // Qt hides a window when its flags change, so the visibility is noted before and restored
        // after; a window that was hidden stays hidden. The new value comes from the store, which
        // must therefore be updated before this hook is called.
        const bool visible = form->isVisible();
        form->setWindowFlag(Qt::WindowStaysOnTopHint, store.Defaults.AlwaysOnTop);
        if (visible)
            form->show();
    };
    // The hooks are moved into the adapter, so storeHooks must not be used after this.
    m_store = std::make_unique<OptionsStoreAdapter>(client, parts, store, std::move(storeHooks));

    options::OptionsHooks hooks;
    hooks.ChooseFile = [](QWidget *parent, const QString &caption, const QString &startFile, const QString &filter) {
        // A cancelled dialog gives an empty string, which is passed on as it is; the folder
        // chooser below does the same.
        return QFileDialog::getOpenFileName(parent, caption, startFile, qtFilter(filter));
    };
    hooks.ChooseFolder = [](QWidget *parent, const QString &caption, const QString &startFolder) {
        return QFileDialog::getExistingDirectory(parent, caption, startFolder);
    };
    // Adapts the argument order: the hook takes the parent first, AskInputBox takes it last.
    hooks.InputBox = [](QWidget *parent, const QString &caption, const QString &prompt, const QString &defaultText,
                        int maxLength) { return AskInputBox(caption, prompt, defaultText, maxLength, parent); };
    hooks.OpenFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    // Captures the plain pointer and not the member, so the adapter made above must not be
    // replaced while the windows exist.
    hooks.EditWebTabAccounts = [store = m_store.get()](QWidget *parent, const options::WebTab &tab) {
        return store->EditWebTabAccounts(parent, tab);
    };

    // Look, about texts, server address and parent window are given as functions and worked out at
    // each call, so a skin or address changed after this constructor is still picked up.
    m_windows = std::make_unique<options::TOptionsWindows>(options::TOptionsWindows::Deps{
        *m_store, notices, *m_password, std::move(hooks),
        [form, &store] {
            options::OptionsLook look;
            look.SkinName = form->MainSkinName();
            look.UIMainColor = int(form->UIMainColor());
            // A main window without a title leaves the default title of OptionsLook in place.
            look.ApplicationTitle = form->windowTitle().isEmpty() ? look.ApplicationTitle : form->windowTitle();
            look.ShowGIFInMailForm = store.Style.ShowGIFInMailForm;
            return look;
        },
        [title] {
            options::AboutTexts about;
            // Likewise an empty title keeps the default of AboutTexts.
            if (!title.isEmpty())
                about.Title = title;
            about.Version = options::RunningProgramVersion();
            return about;
        },
        [&client] { return client.Settings().LoginServerAddress(); },
        [form]() -> QWidget * { return form; }});

    // The listeners below hold this plain pointer, so they must end before m_windows is destroyed.
    options::TOptionsWindows *windows = m_windows.get();
    m_events += events.Listen(&TZamtrelClientEvents::OnChangePasswordResult,
                              [windows](QObject *, bool changed, const QString &text) {
                                  windows->OnChangePasswordResult(changed, text);
                              });
    // Brings both places that show the setting up to date: the check mark in the state menu and
    // the open dialog. The menu or its action may be absent, and the dialog is reloaded all the
    // same.
    m_events += events.Listen(&TZamtrelClientEvents::OnReceivedOfflineAutoResponseSet, form,
                              [windows, form](QObject *, bool enabled, const QString &) {
                                  if (TStateMenu *menu = form->StateMenu())
                                      if (QAction *trip = menu->Action(QStringLiteral("actOfflieAutoResponse"))) {
                                          // Made checkable first, as an action shows no check mark
                                          // otherwise.
                                          trip->setCheckable(true);
                                          trip->setChecked(enabled);
                                      }
                                  windows->ReloadOptions();
                              });
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedSysMsgInterfaces, form,
                              [](QObject *) { qCInfo(lcShell) << "system message kind received"; });
    // The open dialog shows the own user's newer information and head picture.
    const auto own = [&client](const TZamtrelUser *user) {
        return user && user->LoginName.compare(client.OwnLoginName, Qt::CaseInsensitive) == 0;
    };
    m_events += events.Listen(&TZamtrelClientEvents::OnUserExInformationReady, form,
                              [windows, own](QObject *, TZamtrelUser *user) {
                                  // News about other contacts arrives through the same event and
                                  // must not reload the dialog.
                                  if (own(user))
                                      windows->ReloadOptions(false);
                              });
    // Differs from the listener above in passing true, which marks a new head picture.
    m_events += events.Listen(&TZamtrelClientEvents::OnHeadImageReady, form,
                              [windows, own](QObject *, TZamtrelUser *user) {
                                  if (own(user))
                                      windows->ReloadOptions(true);
                              });
}

OptionsAssembly::~OptionsAssembly()
{
    // Runs before any member is destroyed, so no event can reach the windows while they are being
    // taken down, whatever the order of the members.
    m_events.clear();
}

} // namespace zam::app
