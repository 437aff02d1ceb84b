#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The open chat windows in creation order, and the rules for opening and finding them. A contact window is found by
// its login ignoring case, a team window by its team id exactly; finding checks the client a window belongs to,
// opening does not. Only one opening runs at a time: a request that comes in while a window is being made (its page
// loading, a message handled meanwhile) gets no window and must treat that as "none open".
namespace zam::app {

// What the list needs of a chat window.
class ITalkingWindow
{
public:
    virtual ~ITalkingWindow() = default;
    virtual bool IsTeam() const = 0;
    virtual QString TeamID() const = 0;
    virtual QString LoginName() const = 0;
    // The account the window was opened under.
    virtual QString OwnerLoginName() const = 0;
    // The client the window talks through (compared by identity only).
    virtual const void *Client() const = 0;
    virtual QRect Frame() const = 0;
    // Moves the new window, shows it (minimised unless activated) and brings it forward when activated.
    virtual void Place(const QPoint &topLeft, bool cascaded, bool activate) = 0;
    virtual void BringToFront() = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

struct TOpenRequest
{
    bool Team = false;
    QString Id; // login name or team id
    const void *Client = nullptr;
};

// Where a new window goes: 20 pixels right and down of the previous one, back to 0,0 when that leaves the screen.
// No previous window: not cascaded (nullopt-like: cascaded false).
QPoint CascadePosition(const QRect &previous, const QSize &size, const QSize &screen);

class TTalkingFormList
{
public:
    using Factory = std::function<std::unique_ptr<ITalkingWindow>(const TOpenRequest &request)>;

    struct Hooks
    {
        Factory Create;
        // The main client; used when a request names none.
        const void *MainClient = nullptr;
        // The own login of a client, to tell windows of another account.
        std::function<QString(const void *client)> OwnLoginOf;
        // Asked before opening a contact the client does not know, so its information arrives meanwhile.
        std::function<bool(const QString &login)> IsKnownUser;
        std::function<void(const QString &login)> QueryUser;
        QSize Screen{1920, 1080};
        // How a window the list drops (all closed, another account's window) is freed; at once when unset. A window
        // may be inside its own question box then, so the program's windows are hidden and freed later.
        std::function<void(std::unique_ptr<ITalkingWindow> window)> Release;
    };

    explicit TTalkingFormList(Hooks hooks);
    ~TTalkingFormList();

    ITalkingWindow *ShowTalkingForm(const QString &loginName, bool activate, const void *client = nullptr);
    ITalkingWindow *ShowTeamTalkingForm(const QString &teamId, bool activate, const void *client = nullptr);
    ITalkingWindow *FindTalkingForm(const QString &loginName, const void *client = nullptr) const;
    ITalkingWindow *FindTeamTalkingForm(const QString &teamId, const void *client = nullptr) const;
    bool IsOpening() const { return m_opening; }
    int Count() const { return int(m_windows.size()); }
    ITalkingWindow *At(int i) const { return m_windows.at(i).get(); }

    // Frees the window (the window's close leads here).
    void Remove(ITalkingWindow *window);
    void CloseAll();
    // Newest first; windows of another account are freed on the way.
    void SetEnabled(bool enabled);
    bool BelongsToAnotherAccount(const ITalkingWindow &window) const;

private:
    ITalkingWindow *open(const TOpenRequest &request, bool activate);
    void release(std::unique_ptr<ITalkingWindow> window);

    Hooks m_hooks;
    std::vector<std::unique_ptr<ITalkingWindow>> m_windows;
    bool m_opening = false;
};

} // namespace zam::app
