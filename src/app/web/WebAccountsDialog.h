#pragma once

// The web-tab login accounts: the list of one tab's accounts ("单点登录账号配置") and the editor of one account
// ("添加登录设置" / "修改登录设置").

#include "app/services/MainRecords.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zam::app {
class IUserNotices;
}

namespace zam::app::web {

// The own login as an account uses it: without everything up to the first "+", then up to the first "-".
QString OwnAccountLoginName(const QString &clientLoginName);

class TAddWebTabForm : public QDialog
{
    Q_OBJECT

public:
    TAddWebTabForm(const QString &clientLoginName, const QString &clientPassword, IUserNotices &notices, bool addMode,
                   QWidget *parent = nullptr);

    // Modify: the choice and fields from an account.
    void LoadAccount(const TWebTabAcount &account);

    QString AcountLoginName;
    QString AcountPassword;
    bool AddMode = true;

    QLineEdit *edTitle = nullptr;
    QLineEdit *edExplain = nullptr;
    QRadioButton *rbUserIMUserAndPassword = nullptr;
    QRadioButton *rbUserIMUserAndCustomPassword = nullptr;
    QRadioButton *rbUseCustomUserAndPassword = nullptr;
    QLabel *lblCustomUserName = nullptr;
    QLineEdit *edCustomUserName = nullptr;
    QLabel *lblCustomPassword = nullptr;
    QLineEdit *edCustomPassword = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

    void btOKClick();

private:
    QString defaultTitle() const;
    void radioClick();

    IUserNotices &m_notices;
};

class TWebTabAcountsForm : public QDialog
{
    Q_OBJECT

public:
    TWebTabAcountsForm(const TWebPanel &panel, const QString &clientLoginName, const QString &clientPassword,
                       IUserNotices &notices, QWidget *parent = nullptr);

    // The accounts in row order, and whether the list changed.
    const std::vector<TWebTabAcount> &Accounts() const { return m_accounts; }
    bool Changed() const { return m_changed; }

    // Runs the editor; true on OK. Tests replace it to fill the editor without a user.
    std::function<bool(TAddWebTabForm &)> RunEditor;

    void btAddClick();
    void btModifyClick();
    void btDelClick();

    QTreeWidget *ListView1 = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btDel = nullptr;
    QPushButton *btModify = nullptr;
    QCheckBox *cbShowPWD = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;

private:
    void refreshRows();
    void selectionChanged();
    int selectedRow() const;
    bool nameTaken(const QString &loginName, int exceptRow) const;

    TWebPanel m_panel;
    QString m_login;
    QString m_password;
    IUserNotices &m_notices;
    std::vector<TWebTabAcount> m_accounts;
    bool m_changed = false;
};

} // namespace zam::app::web
