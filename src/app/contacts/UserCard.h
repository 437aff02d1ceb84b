#pragma once

#include "app/contacts/ContactsClient.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace zam {
class TZamtrelUserCard;
}

namespace zam::app {

// What the card says about a user, worked out from what the client knows.
struct UserCardFacts
{
    int relationIcon = 1; // 0 friend, 1 stranger, 2 blacklisted, 3 oneself
    QString relationHint;
    bool isFriendOrSelf = false;
    // Telephones and mail shown: friends, oneself and colleagues of the same server.
    bool fullDetails = false;
    bool showCamera = false;
    QString stateText;
    QString caption;
};

struct UserCardInput
{
    QString loginName;
    bool known = false;
    bool isOwn = false, isFriend = false, isBlacklisted = false;
    int state = 0;
    QString leaveMessage;
    bool hasCamera = false;
    // The client's domain prefix + "+" + the id of the server it is logged in to; a login name that starts with it
    // and a "-" belongs to a colleague of the same server.
    QString serverQualifier;
};

UserCardFacts ComputeUserCard(const UserCardInput &in);

// The picture of a relation (0 friend, 1 stranger, 2 blacklisted, 3 oneself), 16 x 16.
QPixmap RelationIcon(int relation);

// The card's top for a contact row at screen height y: 30 pixels above, not above the screen, not below the work
// area.
int UserCardTop(int y, int cardHeight, int workAreaHeight);
// Left of the main window when there is room, else right of it.
int UserCardLeft(int mainPanelLeft, int mainPanelWidth, int cardWidth);
// One step of the card's slide towards its target: 15 pixels, or the rest.
int NextCardTop(int current, int target);

// The user card: a small window beside the main window describing the contact under the pointer.
class TUserCardForm : public QWidget
{
    Q_OBJECT
public:
    TUserCardForm(IContactsClient &client, QWidget *mainWindow);
    ~TUserCardForm() override;

    void SetLoginName(const QString &loginName);
    QString LoginName() const { return m_login; }
    const UserCardFacts &Facts() const { return m_facts; }
    // Places and shows the card for a row at screen height y; a shown card slides there.
    void ShowAt(int y);
    int TargetTop() const { return m_targetTop; }
    QTimer &TimerForGoTop() { return m_goTop; }
    QTimer &TimerForClose() { return m_close; }
    // Called when the pointer has left the card.
    std::function<void()> OnLeave;
    // The departments above a user in the organisation tree, for a user whose branch text is blank.
    std::function<QString(const QString &login)> BranchPathOf;

protected:
    void leaveEvent(QEvent *) override;

private:
    void goTop();
    void closeTick();

    IContactsClient &m_client;
    QPointer<QWidget> m_main;
    QString m_login;
    UserCardFacts m_facts;
    int m_targetTop = 0;
    QTimer m_goTop, m_close;
    QLabel *m_head = nullptr, *m_relation = nullptr, *m_camera = nullptr, *m_title = nullptr;
    TZamtrelUserCard *m_card = nullptr;
};

} // namespace zam::app
