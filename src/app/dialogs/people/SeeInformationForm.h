#pragma once

// The window of one user's information: head picture, names, organisation and phones as the client knows them, the
// relation to the own user, and the own private remarks about that user, which it lets the user change.

#include "app/dialogs/people/PeopleServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zam::app {

class IUserNotices;

class TSeeInformationForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &login, const QString &displayName)> showAddFriend;
        // The input box: caption, prompt, default, maximum length, digits only; nullopt when cancelled.
        std::function<std::optional<QString>(const QString &, const QString &, const QString &, int, bool)> askText;
        // The picture file the own user chooses for the head picture; empty when cancelled.
        std::function<QString(QWidget *owner)> chooseHeadPicture;
    };

    TSeeInformationForm(IUserInformationClient &client, IUserNotices &notices, Hooks hooks, QWidget *parent = nullptr);

    QString LoginName;
    bool HasUser = false;
    UserRelation Relation = UserRelation::Stranger;

    void LoadUser(const QString &loginName);
    void FillUserInfo(const UserInformation *user);
    void ChangeSkinColor(TColor Color) override;

    QLabel *lblLoginName = nullptr, *ImgUserType = nullptr, *ImgHeadImage = nullptr;
    QLineEdit *edLoginName = nullptr, *edTrueName = nullptr, *edSex = nullptr, *edCompany = nullptr,
              *edBranch = nullptr, *edDuty = nullptr, *edMobile = nullptr, *edTel = nullptr, *edShortMobile = nullptr,
              *edEmail = nullptr, *edOfficeID = nullptr, *edAddress = nullptr, *edRemark = nullptr,
              *edRemarkTel = nullptr, *edRemarkMobile = nullptr;
    QPlainTextEdit *mmWatchword = nullptr;
    QToolButton *spbModiRemark = nullptr, *spbModiRemarkTel = nullptr, *spbModiRemarkMobile = nullptr;
    QPushButton *btOK = nullptr, *btAddAsFirend = nullptr;
    // The own user's: edit and save the own information, change the head picture.
    QPushButton *btEditInfo = nullptr, *btChangeHead = nullptr;
    bool Editing() const { return m_editing; }
    // Switches the own fields to editing; the second call saves what differs and leaves editing.
    void EditOrSaveOwnInformation();
    // Checks the chosen file as a picture, scales it and starts the upload; false with a notice when it cannot.
    bool ChangeHeadPicture(const QString &file);

private:
    void setEditing(bool on);
    void changeRemark(int which);
    void fitText(QLineEdit *edit, const QString &text);

    IUserInformationClient &m_client;
    IUserNotices &m_notices;
    Hooks m_hooks;
    UserInformation m_user;
    QWidget *m_panel = nullptr;
    bool m_editing = false;
};

// Shortens a text with "..." until it fits the width (texts under 4 characters are kept).
QString FitTextWithEllipsis(const QString &text, const QFontMetrics &metrics, int width);
// The picture of a relation (16 x 16, drawn here) and its hint.
QString RelationHint(UserRelation relation);

class TSeeInformationForms
{
public:
    TSeeInformationForms(IUserInformationClient &client, IUserNotices &notices, TSeeInformationForm::Hooks hooks);
    ~TSeeInformationForms();

    TSeeInformationForm *ShowUserInformation(const QString &loginName);
    // New information of a user arrived: the open window of that user shows it.
    void RefreshSeeInformationForm(const QString &loginName);
    void CloseAllSeeInformationForms();
    void ChangeColorOfSeeInformationForms(TColor color);
    QList<TSeeInformationForm *> Forms() const;

private:
    IUserInformationClient &m_client;
    IUserNotices &m_notices;
    TSeeInformationForm::Hooks m_hooks;
    QList<QPointer<TSeeInformationForm>> m_forms;
};

} // namespace zam::app
