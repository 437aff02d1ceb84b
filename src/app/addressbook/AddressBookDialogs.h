#pragma once

// The group and contact dialogs of the address book, and the prompts the program gives the page.

#include "app/addressbook/AddressBookServices.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zam::app {

class IUserNotices;

// Asks for a new group: its name and the group it goes under.
class TAddGroupForm : public QDialog
{
    Q_OBJECT
public:
    TAddGroupForm(IUserNotices &notices, QWidget *parent = nullptr);
    void Setup(const QString &caption, const QString &defaultPath, const QStringList &paths);
    // Parent path + "\n" + trimmed name after OK, "" otherwise.
    QString Result() const;
    void btOKClick();

    QLineEdit *EditName = nullptr;
    QComboBox *cmbBranch = nullptr;
    QPushButton *btOK = nullptr, *btCancel = nullptr;

private:
    IUserNotices &m_notices;
    QStringList m_paths;
};

// One contact: name, mobile, group, telephone, e-mail, remark, remark name. Mobile and telephone take digits only.
class TAddrBookUserForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddrBookUserForm(QWidget *parent = nullptr);
    void Setup(const QString &caption, const AbContact &contact, const QStringList &paths, bool groupFixed);
    void Read(AbContact &contact, QString &groupPath) const;

    QLineEdit *EditName = nullptr, *EditMobile = nullptr, *editTel = nullptr, *editEmail = nullptr,
              *EditRemarkName = nullptr;
    QPlainTextEdit *memoRemark = nullptr;
    QComboBox *cmbBranch = nullptr;
    QPushButton *btOK = nullptr, *btCancel = nullptr;
};

class DialogAddressBookPrompts : public IAddressBookPrompts
{
public:
    explicit DialogAddressBookPrompts(IUserNotices &notices, QWidget *parent = nullptr)
        : m_notices(notices)
        , m_parent(parent)
    {
    }
    bool InputBox(const QString &caption, const QString &prompt, QString &value, int maxLength) override;
    QString AddGroupDialog(const QString &caption, const QString &defaultPath, const QStringList &paths) override;
    bool ContactDialog(const QString &caption, AbContact &contact, QString &groupPath, const QStringList &paths,
                       bool groupFixed) override;
    QString SaveFileName(const QString &title, const QString &defaultName, const QString &filter) override;

private:
    IUserNotices &m_notices;
    QWidget *m_parent;
};

} // namespace zam::app
