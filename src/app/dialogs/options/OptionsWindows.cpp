/*
 * Opens the options, password, about and QR code dialogs, at most one of each kind at a time. Each
 * Show method first looks at its own member pointer: if that dialog is open it is raised,
 * otherwise a new one is built, recorded in the member, run and deleted. ReloadOptions and
 * OnChangePasswordResult reach an open dialog through the same pointers, and do nothing when it is
 * closed.
 */
#include "app/dialogs/options/OptionsWindows.h"

#include "base/Logging.h"
#include "controls/util/DesktopUtils.h"

namespace zam::app::options {

namespace {

// The window is shown by the caller's loop or a test's hook, and freed afterwards whatever happened inside.
template <typename Form> void runAndFree(QPointer<Form> &slot, Form *form, const std::function<void(Form &)> &hook)
{
    // Set before the window runs, so that calls arriving while it is open find it instead of
    // building a second one.
    slot = form;
    if (hook)
        hook(*form);
    else
        form->ShowModal();
    // The QPointer turns null if the form was destroyed while it ran, which prevents a second
    // delete.
    if (slot)
        delete slot.data();
    slot = nullptr;
}

} // namespace

TOptionsWindows::TOptionsWindows(Deps deps)
    : m_deps(std::move(deps))
{
    // Filled in here because ShowOptions hands these hooks to each form it builds.
    if (!m_deps.Hooks.PlaySound)
        m_deps.Hooks.PlaySound = [](const QString &file) { zam::PlaySoundFile(file); };
}

TOptionsWindows::~TOptionsWindows()
{
    delete m_options.data();
    delete m_changePass.data();
    delete m_about.data();
    delete m_qrCode.data();
}

void TOptionsWindows::ShowOptions(int startPage)
{
    if (m_options) {
        m_options->raise();
        m_options->activateWindow();
        return;
    }
    const OptionsLook look = m_deps.Look ? m_deps.Look() : OptionsLook{};
    // Reached only when a new dialog is built, so merely raising an open one does not run
    // BeforeShow again without its AfterClose.
    if (m_deps.Hooks.BeforeShow)
        m_deps.Hooks.BeforeShow();
    auto *form = new TOptionsForm(m_deps.Store, m_deps.Notices, m_deps.Hooks, look, owner());
    form->SetStartPage(startPage);
    form->LoadSettings();
    runAndFree<TOptionsForm>(m_options, form, OptionsTestHook);
    // The form is already deleted when this hook runs.
    if (m_deps.Hooks.AfterClose)
        m_deps.Hooks.AfterClose();
}

void TOptionsWindows::ReloadOptions(bool headImageChanged)
{
    if (!m_options)
        return;
    if (headImageChanged)
        m_options->ShowHeadImage();
    m_options->LoadSettings();
    qCInfo(lcApp) << "options dialog reloaded";
}

void TOptionsWindows::ShowChangePassword()
{
    if (m_changePass) {
        m_changePass->raise();
        return;
    }
    const OptionsLook look = m_deps.Look ? m_deps.Look() : OptionsLook{};
    auto *form = new TChangePassForm(m_deps.Password, m_deps.Notices, MakeTicker ? MakeTicker() : nullptr, owner());
    form->ApplyLook(look.SkinName, look.UIMainColor, look.LanguageFile);
    runAndFree<TChangePassForm>(m_changePass, form, ChangePassTestHook);
}

void TOptionsWindows::OnChangePasswordResult(bool success, const QString &text)
{
    if (m_changePass)
        m_changePass->ChangePasswordResult(success, text);
}

void TOptionsWindows::ShowAbout()
{
    if (m_about) {
        m_about->raise();
        return;
    }
    const OptionsLook look = m_deps.Look ? m_deps.Look() : OptionsLook{};
    AboutTexts texts = m_deps.About ? m_deps.About() : AboutTexts{};
    // RunningProgramVersion is only the fallback; a version supplied by the About callback wins.
    if (texts.Version.isEmpty())
        texts.Version = RunningProgramVersion();
    auto *form = new TAboutForm(texts, owner());
    form->ApplyLook(look.SkinName, look.UIMainColor, look.LanguageFile);
    runAndFree<TAboutForm>(m_about, form, AboutTestHook);
}

void TOptionsWindows::ShowQRCode()
{
    if (m_qrCode) {
        m_qrCode->raise();
        return;
    }
    auto *form = new TQRCodeForm(m_deps.QRCodeText ? m_deps.QRCodeText() : QString(), owner());
    // The same sequence as runAndFree, written out because this form is run with exec instead of
    // ShowModal.
    m_qrCode = form;
    if (QRCodeTestHook)
        QRCodeTestHook(*form);
    else
        form->exec();
    delete m_qrCode.data();
    m_qrCode = nullptr;
}

} // namespace zam::app::options
