#pragma once

// What the shell uses of the chat windows: finding, opening and closing them, their look, and the few operations of
// a team window that other processes reach through the shell. The chat side implements IChatWindows; the shell holds
// it by reference, so either side is built and tested with a fake of the other.

#include "gfx/VclColors.h"

#include <QPoint>
#include <QString>

#include <memory>

class QWidget;

namespace zam::app {

struct TFace;

// One open team chat window, as far as the requests of other processes touch it.
class ITeamChatWindow
{
public:
    virtual ~ITeamChatWindow() = default;
    // The window to own dialogs opened for it.
    virtual QWidget *Widget() = 0;
    // Calls a function of the team page with arguments already JSON-encoded (never pasted as script text).
    virtual void CallTeamPageFunction(const QString &function, const QString &jsonArguments) = 0;
    // Stops the most recent web-page file mission whose request text equals requestText (ignoring case); false when
    // none matches.
    virtual bool StopWebFileMission(const QString &requestText) = 0;
    // Starts an upload mission of the team page; raises with a text for the user when it cannot start.
    virtual void StartWebUpload(const QString &requestText, const QString &teamId, const QString &fileName) = 0;
};

class IChatWindows
{
public:
    virtual ~IChatWindows() = default;
    // Opens or brings forward the chat window of that contact; false while another one is being created.
    virtual bool ShowTalkingForm(const QString &loginName, bool activate) = 0;
    virtual bool HasTalkingForm(const QString &loginName) const = 0;
    virtual ITeamChatWindow *FindTeamTalkingForm(const QString &teamId) = 0;
    virtual int TalkingFormCount() const = 0;
    virtual void CloseAllTalkingForms() = 0;
    virtual void SetTalkingFormsEnabled(bool enabled) = 0;
    virtual void SetTalkingFormsVisible(bool visible) = 0;
    virtual void SetSkinOfTalkingForms(const QString &skinName) = 0;
    virtual void ApplyUIColorToTalkingForms(TColor color) = 0;
    // The add-face dialog in its add mode for a picture file; the new face, or nothing when cancelled.
    virtual std::unique_ptr<TFace> ExecuteAddFaceDialog(QWidget *owner, const QString &fileName, const QString &name,
                                                        const QString &shortCut) = 0;
    // The unread box beside the tray icon at a screen point (the pointer rests on the icon), and the window of one
    // unread key (a contact's or a team's). None here: nothing happens.
    virtual void PopupUnreadBox(const QPoint &at) { (void)at; }
    virtual void OpenUnreadEntry(const QString &key) { (void)key; }
};

} // namespace zam::app
