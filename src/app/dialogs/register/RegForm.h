#pragma once

// The new-user registration dialog ("新用户注册"): connects the client for registration, shows the check code the
// server sends, checks the values, registers, and on success may log the new user in. The program routes the
// client's three registration events to OnRegisterCodeImage, OnRegResult and OnRegFailed while the dialog exists.

#include "controls/skin/ZamtrelSkinForm.h"

#include <QTimer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zam::app {

class IRegistrationClient;
class IRegistrationServices;
class IUserNotices;

class TRegForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    TRegForm(IRegistrationClient &client, IRegistrationServices &services, IUserNotices &notices,
             QWidget *parent = nullptr);
    ~TRegForm() override;

    void ChangeSkinColor(TColor Color) override;

    // The client's events.
    void OnRegisterCodeImage();
    void OnRegResult(const QString &loginName, int result, const QString &text);
    void OnRegFailed(const QString &errorText);

    // How the dialog ended: true with OK (registered). Set before finished() is emitted.
    bool Accepted() const { return m_accepted; }
    int PageIndex() const;

    QStackedWidget *pgPages = nullptr;
    QGroupBox *GroupBoxReg = nullptr;
    QLineEdit *edLoginName = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *edConfirmPassword = nullptr;
    QLineEdit *edDisplayName = nullptr;
    QLineEdit *edWatchword = nullptr;
    QComboBox *cbSex = nullptr;
    QLineEdit *edRegisterCode = nullptr;
    QLabel *imgRegisterCode = nullptr;
    QCheckBox *cbLogin = nullptr;
    QCheckBox *cbSavePassword = nullptr;
    QCheckBox *cbAutoLogin = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btCancel2 = nullptr;

signals:
    // The dialog ended (OK or Cancel); it frees itself afterwards.
    void finished(bool accepted);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void btOKClick();
    void btCancelClick();
    void cbLoginClick();
    void cbSavePasswordClick();
    void setSending(bool sending);
    void end(bool accepted);

    IRegistrationClient &m_client;
    IRegistrationServices &m_services;
    IUserNotices &m_notices;
    QTimer Timer1;
    QWidget *m_panel = nullptr;
    bool m_accepted = false;
    bool m_ended = false;
};

} // namespace zam::app
