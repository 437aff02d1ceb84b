#pragma once

// What the shell uses of the dialogs of contacts, teams, history, SMS and options. The dialogs side implements
// IDialogs; the shell holds it by reference so each side is tested with a fake of the other.

#include <QString>

namespace zam::app {

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // The options dialog, modal, opened on a page (0 personal, 2 hints and sounds, 6 connection, 10 web panels,
    // 11 offline automatic reply).
    virtual void ShowOptions(int startPage) = 0;
    virtual void ShowUserInformation(const QString &loginName) = 0;
    virtual void CloseAllSMSForms() = 0;
    virtual void EnableSMSForms(bool enabled) = 0;
    // The main window's colour of the look (a VCL colour) for the open SMS windows.
    virtual void ChangeColorOfSMSForms(int colour) { (void)colour; }
    // Hides or shows the history manager, search and SMS windows together (the lock of the main window).
    virtual void SetDialogsVisible(bool visible) = 0;
    // A friend request that arrived, with its note: the window that answers it.
    virtual void ShowAddFriendRequest(const QString &loginName, const QString &note)
    {
        (void)loginName;
        (void)note;
    }
};

} // namespace zam::app
