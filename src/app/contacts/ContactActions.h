#pragma once

#include "app/contacts/ContactsClient.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace zam::app {

class IChatWindows;
class IContactDialogs;
class IUserNotices;
class TUserCardForm;

// What a double click or a click on a row's small buttons does, and the timing of the user card.
class ContactActions : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Waits until the chat window of a login has loaded its page (one round); a video call starts after it.
        std::function<bool(const QString &login)> chatReady;
        std::function<void(const QString &login)> startVideo;
        std::function<void(const QString &login)> showSMS;
        std::function<void(const QString &mobile)> showSMSToNumber;
        std::function<void(const QString &login, const QString &displayName)> showAddFriend;
        std::function<void(const QString &url)> openUrl;
        std::function<void(const QString &teamId)> showTeamChat;
        std::function<void(const QString &teamId)> showTeamSMS;
        // The web-mail compose page for an address; empty: no web-mail service.
        std::function<QString(const QString &email)> webMailUrl;
        // Waiting between rounds of a nested wait; tests pass their own.
        std::function<void(int ms)> sleep;
        // A contact's message history; none: the chat window, which opens with the recent history of the store.
        std::function<void(const QString &login)> showHistory;
        std::function<void(const QString &teamId)> showTeamHistory;
        // One line asked from the user with a default; nothing when cancelled. None: the program's input box.
        std::function<std::optional<QString>(const QString &caption, const QString &prompt, const QString &defaultText,
                                             int maxLength)>
            askText;
    };

    ContactActions(IContactsClient &client, IChatWindows &chats, IContactDialogs &dialogs, IUserNotices &notices,
                   QWidget *mainWindow, Hooks hooks = {});
    ~ContactActions() override;

    void OpenChat(const QString &login);
    void StartVideo(const QString &login);
    void AddFriend(const QString &login, const QString &displayName);
    void OpenEmail(const QString &login);
    void SeeInformation(const QString &login);
    void OpenPersonalSpace(const QString &login);
    void OpenSMS(const QString &login);
    void ShowHistory(const QString &login);
    // The remark through the input box; sent only when it changed. The own remark is refused.
    void ChangeRemark(const QString &login);
    // Asks first; a friend of a custom group is never deleted (it leaves its group instead). True when sent.
    bool DeleteFriend(const QString &login, bool inRootGroup);
    // Asks first; true when the user agreed.
    bool ConfirmRemoveFromGroup(const QString &groupName);
    // One line from the user through the hook or the program's input box; nothing when cancelled.
    std::optional<QString> AskText(const QString &caption, const QString &prompt, const QString &defaultText,
                                   int maxLength);

    // The views' handlers. addressBookPage: the address-book tab is the active page; teamsPage: the selected contacts
    // page is the teams page.
    void TreeItemDblClick(TZamtrelEmployee *item, bool addressBookPage);
    void TreeItemIconButtonClick(TZamtrelEmployee *item, TZamtrelContacterTreeNodeIconButtonType kind);
    void TreeItemIconButtonDblClick(TZamtrelEmployee *item, TZamtrelContacterTreeNodeIconButtonType kind,
                                    bool addressBookPage);
    void ListItemDblClick(TZamtrelContacterListItem *item, bool teamsPage);
    void ListItemIconButtonDblClick(TZamtrelContacterListItem *item, TZamtrelContacterListItemIconButtonType kind);

    // The card: shown 400 ms after the pointer rests on a head picture, hidden 800 ms after it left both the
    // picture and the card.
    void RequestUserCard(const QString &login, int screenY);
    void RequestHideUserCard();
    void HeadImageEntered(const QString &login, int screenY);
    // The card of a user at once, beside the pointer (where no information window exists).
    void ShowUserCard(const QString &login);
    QTimer &TimerForShowUserCard() { return *m_show; }
    QTimer &TimerForHideUserCard() { return *m_hide; }
    // The window that owns the pages keeps the card's two timers with its others: the card runs on those instead of
    // its own. Both must outlive this object or be destroyed with it.
    void UseTimers(QTimer &show, QTimer &hide);
    // How long a card asked for by a command stays without the pointer on it.
    QTimer &TimerForCardLinger() { return m_lingerTimer; }
    // The departments above a user in the organisation, for cards of users without a branch text.
    std::function<QString(const QString &login)> BranchPathOf;
    TUserCardForm *UserCard() const;
    QString UserCardLoginName() const { return m_cardLogin; }
    // A user's details changed: the card showing it is filled again.
    void UserChanged(const QString &login);

    // Called before a double click on a list acts: the filter panel closes, the more-user search box empties.
    std::function<void()> OnCloseSearches;

private:
    void showUserCardNow();
    void hideTimerFired();
    bool isOwn(const QString &login) const;

    IContactsClient &m_client;
    IChatWindows &m_chats;
    IContactDialogs &m_dialogs;
    IUserNotices &m_notices;
    QPointer<QWidget> m_main;
    Hooks m_hooks;
    QTimer m_showTimer, m_hideTimer, m_lingerTimer;
    QPointer<QTimer> m_show = &m_showTimer, m_hide = &m_hideTimer;
    QPointer<TUserCardForm> m_card;
    QString m_cardLogin;
    int m_cardTop = 0;
};

// The two refusals.
QString CannotTalkToSelfText();
QString CannotAddSelfText();
// What the user is told where this build has no window or service for a command.
QString NoSMSWindowText();
QString NoWebMailText();

} // namespace zam::app
