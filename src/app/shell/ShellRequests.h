#pragma once

// What other processes may ask of the running program: the requests that reach the hidden form (add a face, look up
// a caption, the team-page file requests, open a chat) and the three automation operations. The logic lives here,
// apart from D-Bus, so it is tested directly; ShellBus puts it on the session bus.
//
// Safe forms: a file named by a request must be a regular picture file of bounded size; the caption key written to
// UserCache.ini is sanitised; values for a team page travel JSON-encoded; while the main window is locked nothing
// opens a chat, a dialog or the contacts.

#include <QString>

#include <optional>

class QWidget;

namespace zam::app {

class IShellClient;
class IShellServices;
class IChatWindows;

// The main window as the requests need it.
class IMainWindowOps
{
public:
    virtual ~IMainWindowOps() = default;
    virtual void ActivateMainForm() = 0;
    virtual QWidget *Window() = 0;
    virtual bool Locked() const = 0;
};

// How the requests speak to the user: message boxes and the file chooser of the team-page offer.
class IRequestUi
{
public:
    virtual ~IRequestUi() = default;
    virtual void Message(QWidget *owner, const QString &title, const QString &text) = 0;
    // An existing file chosen by the user; empty when cancelled.
    virtual QString ChooseFile(QWidget *owner) = 0;
};

inline constexpr qint64 kMaxRequestPictureBytes = 8 * 1024 * 1024;

// A picture file another process may hand us: a regular file (links followed to one), readable, not larger than the
// bound, whose content is an image format Qt reads.
bool IsAcceptablePictureFile(const QString &path);
// A login name as a key of UserCache.ini: no line breaks, control characters, "=", "[" or "]", trimmed, bounded.
QString SanitizeCacheKey(const QString &payload);

class ShellRequests
{
public:
    ShellRequests(IShellClient &client, IShellServices &shell, IChatWindows &chats, IMainWindowOps &mainWindow,
                  IRequestUi &ui, QString userCachePath);

    // Request 0 and the automation's AddFace: false when nothing was done (file refused, not logged in, locked).
    bool AddFaceFromFile(const QString &fileName, bool reportNotLoggedIn);
    // Request 1: writes the caption (or an empty value) into UserCache.ini.
    void CacheUserCaption(const QString &payload);
    // Request 2: offers a chosen file to the team page.
    void OfferFileToTeam(const QString &payload);
    // Request 3: stops the newest team-page mission of that request text.
    void StopTeamUpload(const QString &payload);
    // Request 4: opens a chat window with the user.
    void OpenChat(const QString &payload);
    // Request 5: "request text\nfile path".
    void StartTeamUpload(const QString &payload);

    // Automation: nothing on success, else the error text.
    std::optional<QString> AutomationOpenTalkingForm(const QString &loginName);
    std::optional<QString> AutomationAddFace(const QString &fileName);
    void AutomationActiveMainForm();

    static QString NotLoggedInText() { return QStringLiteral("您还未登录,请先登录至服务器!"); }
    static QString SelfChatText() { return QStringLiteral("对不起，不可以和自己对话!"); }
    static QString LockedText() { return QStringLiteral("主界面已锁定，请先解锁"); }

private:
    struct TeamRequest
    {
        QString teamId;
        QString loginName;
    };
    static TeamRequest parseTeamRequest(const QString &line);
    bool isOwnName(const QString &name) const;

    IShellClient &m_client;
    IShellServices &m_shell;
    IChatWindows &m_chats;
    IMainWindowOps &m_main;
    IRequestUi &m_ui;
    QString m_userCachePath;
};

} // namespace zam::app
