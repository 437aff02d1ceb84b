#pragma once

// The window that sends a friend request, or a request to join a team, with a note; and the list of such windows.

#include "app/dialogs/people/OpenForms.h"
#include "app/dialogs/people/PeopleServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QList>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;

namespace zam::app {

class IUserNotices;

class TAddFriendForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    static constexpr int MaxNoteLength = 200;

    TAddFriendForm(IPeopleClient &client, IUserNotices &notices, std::function<void(const QString &)> showUser,
                   QWidget *parent = nullptr);

    bool IsJoinTeam = false;
    QString TeamID, TeamName, UserID, DisplayName;

    void UpdateDisplay();
    void ChangeSkinColor(TColor Color) override;

    QLabel *lbInformation = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *mmTag = nullptr;
    QPushButton *btSeeDetail = nullptr, *btOK = nullptr, *btCancel = nullptr;

private:
    void btOKClick();
    void btSeeDetailClick();

    IPeopleClient &m_client;
    IUserNotices &m_notices;
    std::function<void(const QString &)> m_showUser;
    QWidget *m_panel = nullptr;
};

// The open send windows, in creation order.
class TAddFriendForms
{
public:
    TAddFriendForms(IPeopleClient &client, IUserNotices &notices, std::function<void(const QString &)> showUser);
    ~TAddFriendForms();

    TAddFriendForm *ShowAddFriendForm(const QString &loginName, const QString &displayName);
    TAddFriendForm *ShowJoinTeamForm(const QString &teamId, const QString &teamName);
    void ChangeColorOfAddFriendForms(TColor color);
    void SetSkinOfAddFriendForms(const QString &skinName);
    void CloseAll();
    QList<TAddFriendForm *> Forms() const { return m_open.Forms(); }

private:
    TAddFriendForm *create();

    IPeopleClient &m_client;
    IUserNotices &m_notices;
    std::function<void(const QString &)> m_showUser;
    TOpenForms<TAddFriendForm> m_open;
};

// Keeps a plain-text box within a number of characters as the user types or pastes.
void LimitPlainTextLength(QPlainTextEdit *edit, int maxLength);

} // namespace zam::app
