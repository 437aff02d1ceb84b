/*
 * Runs the registration dialog and serves its requests for downloads, web pages and a login
 * refresh. ShowRegistration keeps a fixed order: create the form, route the client's events to it,
 * wait in a local event loop, cut the routes, drop the form, cancel unless it was accepted, and
 * refresh. The caller is held until then, while the program's other events go on being handled.
 */
#include "app/shell/RegistrationAssembly.h"

#include "app/dialogs/register/RegForm.h"
#include "app/services/ClientEvents.h"
#include "app/shell/ShellLogging.h"
#include "app/update/AutoUpdateForm.h"
#include "base/Registration.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace zam::app {

// Uses the home folder when the system names no download folder. The callback opens the folder
// that holds the file, not the file: for /downloads/setup.bin it opens /downloads.
void ShowAutoUpdateDownload(const QString &url, IUserNotices &notices)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    TAutoUpdateForm::ShowAutoUpdateForm(url, folder, notices, [](const QString &file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    });
}

RegistrationAssembly::RegistrationAssembly(TZamtrelClient &client, TClientEvents &events, IUserNotices &notices,
                                           std::function<void()> refreshLoginState, std::function<QWidget *()> owner)
    : m_events(events)
    , m_notices(notices)
    , m_client(client)
    , m_refresh(std::move(refreshLoginState))
    , m_owner(std::move(owner))
{
}

TRegForm *RegistrationAssembly::Form() const
{
    return m_form;
}

void RegistrationAssembly::ShowRegistration()
{
    // The local loop below still delivers events, so a second call can arrive while the first one
    // waits; it only brings the open form forward.
    if (m_form) {
        m_form->raise();
        m_form->activateWindow();
        return;
    }
    QPointer<TRegForm> form = new TRegForm(m_client, *this, m_notices, m_owner ? m_owner() : nullptr);
    form->setWindowFlag(Qt::Window);
    m_form = form;
    zam::Registrations routed;
    routed += m_events.Listen(&TZamtrelClientEvents::OnGettedRegisterCodeImage, form,
                              [form](QObject *) { form->OnRegisterCodeImage(); });
    routed += m_events.Listen(&TZamtrelClientEvents::OnRegResult, form,
                              [form](QObject *, const QString &login, TZamtrelRegResultType result,
                                     const QString &text) { form->OnRegResult(login, int(result), text); });
    routed += m_events.Listen(&TZamtrelClientEvents::OnRegFailed, form, [form](QObject *, const std::exception &e) {
        form->OnRegFailed(QString::fromUtf8(e.what()));
    });
    // ended covers a form that finishes before the loop starts: quit has no effect on a loop that
    // is not running, and exec would then wait for a signal already sent.
    bool accepted = false;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(form, &TRegForm::finished, &loop, [&](bool ok) {
        accepted = ok;
        ended = true;
        loop.quit();
    });
    // A form deleted along with its owner may never send finished; this ends the wait, and
    // accepted stays false.
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    qCInfo(lcShell) << "registration dialog opened";
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
    if (TestHook)
        TestHook(*form);
    else if (form && !ended)
        loop.exec(QEventLoop::DialogExec);
    // Cut before the close, so that no late client event is handed to a form on its way out.
    routed.clear();
    if (form) {
        form->close();
        form->deleteLater();
    }
    m_form = nullptr;
    if (!accepted) {
        // A failed cancel is only logged, so that the refresh below still runs.
        try {
            m_client.CancelRegistration();
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "registration not cancelled:" << e.what();
        }
    }
    qCInfo(lcShell) << "registration dialog ended" << (accepted ? "with OK" : "without OK");
    if (m_refresh)
        m_refresh();
}

void RegistrationAssembly::ShowAutoUpdate(const QString &url)
{
    ShowAutoUpdateDownload(url, m_notices);
}

void RegistrationAssembly::OpenWebPage(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void RegistrationAssembly::RefreshLoginState()
{
    if (m_refresh)
        m_refresh();
}

} // namespace zam::app
