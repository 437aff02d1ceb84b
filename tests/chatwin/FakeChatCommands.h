/*
 * Answers the chat window's command calls from plain fields that a test sets, and records what the
 * window asked for. Requests of several kinds share the one list calls, told apart by a prefix, so
 * their order can be checked too. The copy-screen option is stored where its getter reads it, so a
 * change made by the window is seen by the window.
 */
#pragma once

#include "app/chat/TalkingFormCommands.h"

#include <QMenu>
#include <QStringList>

#include <stdexcept>

// The program's side of the chat window's commands, recorded: options set, windows asked for, shakes sent.
struct FakeChatCommands : zam::app::ITalkingFormCommands
{
    zam::TColor mainColor = 0xC08040;
    QString userFolder;
    QString inputFont;
    // Empty until the window sets them, so a test can tell an option never set from one set to
    // false.
    std::optional<bool> ctrlEnter, alwaysOnTop;
    bool copyScreenHide = false;
    QStringList calls;
    QStringList shakes;
    bool loggedIn = true;
    std::optional<zam::TUserCardInfo> card;
    QMenu *stateMenu = nullptr;

    zam::TColor UIMainColor() const override { return mainColor; }
    QString UserFolder() const override { return userFolder; }
    void SetInputFont(const QString &fontText) override { inputFont = fontText; }
    void SetCtrlEnterSends(bool on) override { ctrlEnter = on; }
    void SetAlwaysOnTop(bool on) override { alwaysOnTop = on; }
    bool CopyScreenHideForm() const override { return copyScreenHide; }
    void SetCopyScreenHideForm(bool on) override { copyScreenHide = on; }
    // The + binds tighter than the <<, so one joined entry is added: team 42 gives "history:T42",
    // user lisi "history:Ulisi".
    void ShowHistory(bool team, const QString &id) override { calls << (team ? "history:T" : "history:U") + id; }
    void RunMainCommand(zam::app::TMainCommand command) override
    {
        calls << QStringLiteral("main:%1").arg(int(command));
    }
    void ShowUserInformation(const QString &login) override { calls << "user:" + login; }
    void ShowTeamOptions(const QString &teamId) override { calls << "team:" + teamId; }
    std::optional<zam::TUserCardInfo> UserCard(const QString &) const override { return card; }
    bool RequestMissingUserInformation(const QString &) override { return true; }
    QMenu *OwnStateMenu() override { return stateMenu; }
    void HideMainWindowForCapture() override { calls << "hide-main"; }
    bool AddPictureToFaces(const QString &file, const QString &name, const QString &shortCut) override
    {
        calls << "face:" + file + "|" + name + "|" + shortCut;
        return true;
    }
    void SendShake(const QString &login) override
    {
        // Thrown before the login is recorded, so a refused shake leaves the list unchanged.
        if (!loggedIn)
            throw std::runtime_error("必须先登录");
        shakes << login;
    }
};
