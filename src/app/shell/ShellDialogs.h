#pragma once

// The dialogs the main window opens and commands: the options dialog and the SMS windows and, while locked, every
// dialog together. The assembly gives the dialogs behind them; NoShellDialogs stands in for those not built yet;
// tests use FakeDialogs of tests/shell/ShellFakes.h.

namespace zam::app {

class IShellDialogs
{
public:
    virtual ~IShellDialogs() = default;
    // The options dialog, modal, opened on a page (0 personal, 2 hints and sounds, 6 connection, 10 web panels,
    // 11 offline automatic reply).
    virtual void ShowOptions(int startPage) = 0;
    virtual void CloseAllSMSForms() = 0;
    virtual void EnableSMSForms(bool enabled) = 0;
    // The main window's colour of the look (a VCL colour) for the open SMS windows.
    virtual void ChangeColorOfSMSForms(int colour) = 0;
    // Hides or shows the history manager, search and SMS windows together (the lock of the main window).
    virtual void SetDialogsVisible(bool visible) = 0;
    // The change-password window, the about box and the QR code window, each modal and once.
    virtual void ShowChangePassword() {}
    virtual void ShowAbout() {}
    virtual void ShowQRCode() {}
    // The registration dialog of the login panel, modal; the client's registration ends when it is not confirmed.
    virtual void ShowRegistration() {}
};

// Opens and commands nothing.
class NoShellDialogs : public IShellDialogs
{
public:
    void ShowOptions(int) override {}
    void CloseAllSMSForms() override {}
    void EnableSMSForms(bool) override {}
    void ChangeColorOfSMSForms(int) override {}
    void SetDialogsVisible(bool) override {}
};

} // namespace zam::app
