#pragma once

// The window of a request that arrived: someone asks to become my friend, or to join one of my teams. It sends the
// answer, accepted or refused with a reason; and the list of such windows.

#include "app/dialogs/people/OpenForms.h"
#include "app/dialogs/people/PeopleServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zam::app {

class IUserNotices;

class TAddFriendRequestForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    static constexpr int MaxReasonLength = 200;

    TAddFriendRequestForm(IPeopleClient &client, IUserNotices &notices, std::function<void(const QString &)> showUser,
                          QWidget *parent = nullptr);

    bool IsJoinTeam = false;
    QString TeamID, TeamName, UserID, Note;

    void UpdateDisplay();
    void ChangeSkinColor(TColor Color) override;
    // The older note, a dashed line, the newer one: requests that meet in one window keep every note.
    void AppendNote(const QString &note);

    QLabel *lbInformation = nullptr;
    QPlainTextEdit *mmTag = nullptr;
    QRadioButton *rbAccept = nullptr, *rbRefuse = nullptr;
    QLineEdit *edRefuse = nullptr;
    QCheckBox *cbAddToFriendList = nullptr;
    QPushButton *btSeeDetail = nullptr, *btOK = nullptr, *btCancel = nullptr;

private:
    void rbAcceptClick();
    void btOKClick();
    bool canAddBack() const;

    IPeopleClient &m_client;
    IUserNotices &m_notices;
    std::function<void(const QString &)> m_showUser;
    QWidget *m_panel = nullptr;
};

class TAddFriendRequestForms
{
public:
    TAddFriendRequestForms(IPeopleClient &client, IUserNotices &notices, std::function<void(const QString &)> showUser);
    ~TAddFriendRequestForms();

    TAddFriendRequestForm *ShowAddFriendRequest(const QString &requester, const QString &note);
    TAddFriendRequestForm *ShowJoinTeamRequest(const QString &teamId, const QString &teamName, const QString &requester,
                                               const QString &note);
    // The team was disbanded or left: its request windows go, last first.
    void CloseJoinTeamRequestForms(const QString &teamId);
    void ChangeColorOfAddFriendRequestForms(TColor color);
    void SetSkinOfAddFriendRequestForms(const QString &skinName);
    void CloseAll();
    QList<TAddFriendRequestForm *> Forms() const { return m_open.Forms(); }

private:
    TAddFriendRequestForm *create();
    void present(TAddFriendRequestForm *form);

    IPeopleClient &m_client;
    IUserNotices &m_notices;
    std::function<void(const QString &)> m_showUser;
    TOpenForms<TAddFriendRequestForm> m_open;
};

} // namespace zam::app
