#pragma once

// Fakes of the client, chat windows, dialogs, main window and user interface the shell talks to.

#include "app/services/ChatServices.h"
#include "app/services/LoginHistory.h"
#include "app/services/NotReadList.h"
#include "app/services/ShellServices.h"
#include "app/settings/FaceSettings.h"
#include "app/settings/NoticeSettings.h"
#include "app/settings/WindowSettings.h"
#include "app/shell/ShellDialogs.h"
#include "app/shell/ShellRequests.h"
#include "common/FakeUserNotices.h"

#include <QStringList>
#include <QWidget>

#include <map>

namespace shelltest {

using namespace zam::app;

// Starts disconnected and logged out; the flags are independent, so a test can also build states
// in between.
struct FakeClient : IShellClient
{
    bool Connected() const override { return connected; }
    bool Logined() const override { return loggedIn; }
    // All three flags are needed, so a client that is logged in but does not yet know its own user
    // is not ready.
    bool ReadyForChats() const override { return connected && loggedIn && ownUserKnown; }
    QString OwnLoginName() const override { return own; }
    // No entry gives nullopt, which differs from an entry with an empty caption.
    std::optional<QString> UserCaption(const QString &loginName) override
    {
        const auto it = captions.find(loginName);
        if (it == captions.end())
            return std::nullopt;
        return it->second;
    }
    // Only notes the request. A test that wants an answer to arrive adds the caption itself.
    void RequestStrangerInfo(const QString &loginName) override { strangerRequests << loginName; }
    bool IsFriend(const QString &) const override { return true; }
    bool EnterpriseMode() const override { return false; }
    // Leaves ownUserKnown as it is; ReadyForChats still turns false because the other two flags
    // are cleared.
    void Logout() override
    {
        ++logouts;
        connected = false;
        loggedIn = false;
    }
    bool CanAutoLogin() const override { return autoLogin; }
    // Counts the attempt without logging in, so the state stays the same until the test calls
    // logIn().
    void AutoLogin() override { ++autoLogins; }

    bool ShowRemark() const override { return showRemark; }
    void SetShowRemark(bool on) override { showRemark = on; }
    void logIn() { connected = loggedIn = ownUserKnown = true; }

    bool showRemark = false;
    bool connected = false;
    bool loggedIn = false;
    bool ownUserKnown = false;
    bool autoLogin = false;
    QString own = QStringLiteral("alice");
    std::map<QString, QString> captions;
    QStringList strangerRequests;
    int logouts = 0;
    int autoLogins = 0;
};

struct FakeTeamWindow : ITeamChatWindow
{
    // The widget is a member, so the caller must not delete it, and the pointer ends with the
    // fake.
    QWidget *Widget() override { return &widget; }
    void CallTeamPageFunction(const QString &function, const QString &json) override
    {
        calls << function + QLatin1Char(' ') + json;
    }
    bool StopWebFileMission(const QString &requestText) override
    {
        stops << requestText;
        return true;
    }
    void StartWebUpload(const QString &requestText, const QString &teamId, const QString &fileName) override
    {
        // Thrown before anything is recorded, so a failed upload leaves the list unchanged.
        if (failUpload)
            throw std::runtime_error("磁盘已满");
        uploads << requestText + QLatin1Char('|') + teamId + QLatin1Char('|') + fileName;
    }
    QWidget widget;
    QStringList calls;
    QStringList stops;
    QStringList uploads;
    bool failUpload = false;
};

struct FakeChats : IChatWindows
{
    // Appends on every call, so opening the same contact twice shows as two entries. The count of
    // windows is not raised; a test sets it separately.
    bool ShowTalkingForm(const QString &loginName, bool) override
    {
        opened << loginName;
        return true;
    }
    bool HasTalkingForm(const QString &loginName) const override { return opened.contains(loginName); }
    // The map does not own the windows; the test has to keep them alive as long as the shell may
    // look them up.
    ITeamChatWindow *FindTeamTalkingForm(const QString &teamId) override
    {
        const auto it = teams.find(teamId);
        return it == teams.end() ? nullptr : it->second;
    }
    int TalkingFormCount() const override { return count; }
    // The unread box and unread entries: a contact's entry opens the contact's window as the real side does.
    void PopupUnreadBox(const QPoint &at) override { unreadBoxes << at; }
    // The key "bob" lands in both lists, while a key such as "_x" is only recorded as an unread
    // entry.
    void OpenUnreadEntry(const QString &key) override
    {
        unreadOpened << key;
        if (!key.startsWith(QLatin1Char('_')))
            opened << key;
    }
    QList<QPoint> unreadBoxes;
    QStringList unreadOpened;
    // The call is counted even when closing is refused. The opened list is not emptied, so
    // HasTalkingForm still answers true for a login after its window is closed.
    void CloseAllTalkingForms() override
    {
        ++closeAllCalls;
        if (!refuseToClose)
            count = 0;
    }
    void SetTalkingFormsEnabled(bool) override {}
    void SetTalkingFormsVisible(bool visible) override { talkingFormsVisible = visible; }
    void SetSkinOfTalkingForms(const QString &) override {}
    void ApplyUIColorToTalkingForms(zam::TColor) override {}
    // The caller owns the face, and null stands for a cancelled dialog; the call is recorded in
    // both cases. Mind the order: the record has name before shortcut, the TFace constructor takes
    // the shortcut first.
    std::unique_ptr<TFace> ExecuteAddFaceDialog(QWidget *, const QString &fileName, const QString &name,
                                                const QString &shortCut) override
    {
        faceDialogs << fileName + QLatin1Char('|') + name + QLatin1Char('|') + shortCut;
        if (cancelFaceDialog)
            return nullptr;
        return std::make_unique<TFace>(fileName, shortCut, name, QStringLiteral("0123456789abcdef0123456789abcdef"),
                                       QStringLiteral("未分组表情"));
    }

    QStringList opened;
    std::map<QString, ITeamChatWindow *> teams;
    int count = 0;
    int closeAllCalls = 0;
    bool refuseToClose = false;
    bool talkingFormsVisible = true;
    QStringList faceDialogs;
    bool cancelFaceDialog = false;
};

struct FakeDialogs : IShellDialogs
{
    void ShowOptions(int) override {}
    void CloseAllSMSForms() override {}
    void EnableSMSForms(bool on) override { smsFormsEnabled = on; }
    void ChangeColorOfSMSForms(int colour) override { smsFormsColour = colour; }
    // Stays empty until the call comes, so a test can tell no call from a call with colour 0.
    std::optional<int> smsFormsColour;
    void SetDialogsVisible(bool visible) override { dialogsVisible = visible; }
    bool dialogsVisible = true;
    std::optional<bool> smsFormsEnabled;
};

// The message boxes of the requests join the user notices' record: every box shown is in `shown`.
struct FakeUi : IRequestUi, zam::test::FakeUserNotices
{
    void Message(QWidget *, const QString &title, const QString &text) override { shown << title + ": " + text; }
    // Answers with an empty name unless the test has set chosenFile.
    QString ChooseFile(QWidget *) override { return chosenFile; }
    QString chosenFile;
};

// One object serves both interfaces, so the main window and the services share the same state. The
// options are returned by reference to members: a change made by a test is seen at the next read,
// and the fake must outlive whatever holds such a reference.
struct FakeMain : IMainWindowOps, IShellServices
{
    void ActivateMainForm() override { ++activations; }
    QWidget *Window() override { return &widget; }
    bool Locked() const override { return locked; }
    const StyleOptions &Style() const override { return style; }
    const SafeOptions &Safety() const override { return safe; }
    const ReceiveFileOptions &ReceiveFile() const override { return receive; }
    const HintAndSoundOptions &HintAndSound() const override { return hints; }
    InputConfigFile &Faces() override { return faces; }
    // Counts the request only; the faces stay in memory.
    void SaveCustomFaces() override { ++faceSaves; }
    // Empty until a test or the shell sets a frame, which stands for bounds not yet remembered.
    std::optional<QRect> TalkingFormBounds() const override { return talkingFormBounds; }
    void SetTalkingFormBounds(const QRect &frame) override { talkingFormBounds = frame; }
    NotReadList &NotRead() override { return notRead; }
    TLoginHistory &History() override { return history; }

    QWidget widget;
    int activations = 0;
    bool locked = false;
    StyleOptions style;
    SafeOptions safe;
    ReceiveFileOptions receive;
    HintAndSoundOptions hints;
    InputConfigFile faces;
    int faceSaves = 0;
    std::optional<QRect> talkingFormBounds;
    NotReadList notRead;
    TLoginHistory history;
};

} // namespace shelltest
