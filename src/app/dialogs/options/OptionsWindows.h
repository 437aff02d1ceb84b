#pragma once

// The front door of the options area: the single-instance openers of the options dialog, the change-password window,
// the about box and the QR code window, and the handlers the main window and the client's events call while one of
// them is open.
//
// How it plugs in: the assembly makes one TOptionsWindows with an IOptionsStore over the client and the main
// window's option files, the user notices, the desktop hooks, the look of the main window and an IPasswordClient.
// Every entry that opens options calls ShowOptions(page) with the page of the table in ShowOptions. Each window is
// modal: the opener returns when it closes, and the window is freed then.

#include "app/dialogs/options/AboutForm.h"
#include "app/dialogs/options/ChangePassForm.h"
#include "app/dialogs/options/OptionsForm.h"
#include "app/dialogs/options/OptionsServices.h"

#include <QPointer>

#include <functional>

namespace zam::app {
class IUserNotices;
}

namespace zam::app::options {

class TOptionsWindows
{
public:
    struct Deps
    {
        IOptionsStore &Store;
        IUserNotices &Notices;
        IPasswordClient &Password;
        OptionsHooks Hooks;
        // Read at each opening: the main window's skin, colour and language may have changed.
        std::function<OptionsLook()> Look;
        std::function<AboutTexts()> About;
        // The organisation's QR code text (a web address, a contact card...).
        std::function<QString()> QRCodeText;
        // The owner of the dialogs (the main window); null for none.
        std::function<QWidget *()> Owner;
    };

    explicit TOptionsWindows(Deps deps);
    ~TOptionsWindows();

    // Opens the options dialog modally on a page (0..12) unless it is open already; returns when it closes. Pages:
    // main menu "选项" and "个人设置" 0, "网络设置" (also the login panel's network settings) 6, the business-trip
    // action 11, the web-panel button of the work-area pages 10, the settings button of the online/offline alert 2.
    void ShowOptions(int startPage);
    // The open dialog reloads every page (after the server confirmed the business-trip reply, after the own
    // information or head picture changed); nothing when none is open.
    void ReloadOptions(bool headImageChanged = false);
    TOptionsForm *OptionsForm() const { return m_options; }

    void ShowChangePassword();
    // The client's OnChangePasswordResult while the window is open.
    void OnChangePasswordResult(bool success, const QString &text);
    TChangePassForm *ChangePassForm() const { return m_changePass; }

    void ShowAbout();
    TAboutForm *AboutForm() const { return m_about; }
    void ShowQRCode();
    TQRCodeForm *QRCodeForm() const { return m_qrCode; }

    // Tests: run instead of the modal loop of each window (the window is freed after it returns).
    std::function<void(TOptionsForm &)> OptionsTestHook;
    std::function<void(TChangePassForm &)> ChangePassTestHook;
    std::function<void(TAboutForm &)> AboutTestHook;
    std::function<void(TQRCodeForm &)> QRCodeTestHook;
    // Tests: the one-second beat of the next password window.
    std::function<std::unique_ptr<ISecondTicker>()> MakeTicker;

private:
    QWidget *owner() const { return m_deps.Owner ? m_deps.Owner() : nullptr; }

    Deps m_deps;
    QPointer<TOptionsForm> m_options;
    QPointer<TChangePassForm> m_changePass;
    QPointer<TAboutForm> m_about;
    QPointer<TQRCodeForm> m_qrCode;
};

} // namespace zam::app::options
