#pragma once

// The manager of the friend groups of the contact list: add, rename, delete and reorder groups in its own list;
// the main window's groups change only on "确定", when the caller takes Groups() over (each group keeps its members
// through a rename or a move).

#include <QDialog>
#include <QStringList>

#include <vector>

class QListWidget;
class QPushButton;

namespace zam::app {

class IUserNotices;
class IAddressBookPrompts;

struct FriendGroup
{
    QString Name;
    QStringList Members;
};

class TGroupManagerForm : public QDialog
{
    Q_OBJECT
public:
    // reservedNames: the captions of the main window's special categories, refused as group names.
    TGroupManagerForm(const std::vector<FriendGroup> &groups, const QStringList &reservedNames,
                      IAddressBookPrompts &prompts, IUserNotices &notices, QWidget *parent = nullptr);

    std::vector<FriendGroup> Groups() const { return m_groups; }

    void btAddClick();
    void btRenameClick();
    void btDelClick();
    void btUpClick();
    void btDownClick();
    void ListBoxClick();

    QListWidget *ListBox = nullptr;
    QPushButton *btAdd = nullptr, *btDel = nullptr, *btRename = nullptr, *btUp = nullptr, *btDown = nullptr,
                *btOK = nullptr, *btCancel = nullptr;

private:
    bool taken(const QString &name) const;
    void refill(int select);

    std::vector<FriendGroup> m_groups;
    QStringList m_reserved;
    IAddressBookPrompts &m_prompts;
    IUserNotices &m_notices;
};

} // namespace zam::app
