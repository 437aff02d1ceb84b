#pragma once

// The group manager: the user's own friend groups in a list that can be added to, renamed, deleted and reordered;
// the main window takes the list over only on OK.

#include "app/settings/WindowSettings.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QPushButton;

namespace zam::app {

class IUserNotices;

// The list the dialog edits. Names are compared without regard to case; the reserved names are the captions of the
// main window's fixed categories.
class GroupListEdit
{
public:
    GroupListEdit(std::vector<FriendGroup> groups, QStringList reserved);
    const std::vector<FriendGroup> &Groups() const { return m_groups; }
    // False when the name is reserved or taken (blank names are ignored by the callers).
    bool Add(const QString &name);
    bool Rename(int index, const QString &name);
    void Delete(int index);
    void Move(int index, int delta);

private:
    bool taken(const QString &name, int except) const;
    std::vector<FriendGroup> m_groups;
    QStringList m_reserved;
};

class TGroupManagerForm : public QDialog
{
    Q_OBJECT
public:
    using AskText = std::function<std::optional<QString>(const QString &caption, const QString &prompt,
                                                         const QString &defaultText, int maxLength)>;
    TGroupManagerForm(std::vector<FriendGroup> groups, QStringList reserved, IUserNotices &notices, AskText ask,
                      QWidget *parent = nullptr);
    const std::vector<FriendGroup> &Groups() const { return m_edit.Groups(); }

    void btAddClick();
    void btRenameClick();
    void btDelClick();
    void btUpClick();
    void btDownClick();
    QListWidget *ListBox() const { return m_list; }
    QPushButton *Button(const char *name) const;

private:
    void fill(int select);
    void updateButtons();
    void changed();

    GroupListEdit m_edit;
    IUserNotices &m_notices;
    AskText m_ask;
    QListWidget *m_list = nullptr;
    QPushButton *m_add = nullptr, *m_del = nullptr, *m_rename = nullptr, *m_up = nullptr, *m_down = nullptr,
                *m_ok = nullptr, *m_cancel = nullptr;
};

// Shows the manager modally; the edited list on OK, nothing otherwise. A hook lets tests work the dialog.
std::optional<std::vector<FriendGroup>> ExecuteGroupManager(std::vector<FriendGroup> groups, QStringList reserved,
                                                            IUserNotices &notices, TGroupManagerForm::AskText ask,
                                                            QWidget *parent);
void SetGroupManagerHookForTest(std::function<void(TGroupManagerForm &)> hook);

} // namespace zam::app
