#pragma once

// The user picker: a tool window beside its owner in which users are ticked in the own organisation, in the
// directory of the organisation server (with a search) and among the members of one of the user's teams. The owner
// pre-fills and reads the selection and is told after every change; the picker lives as long as its owner.

#include "app/dialogs/people/SelUserSelection.h"
#include "controls/contacts/ContactSource.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace zam {
class TZamtrelBranch;
}

namespace zam::app {

struct PickerBranch
{
    QString id, caption, parentId;
    int online = 0, total = 0;
};

struct PickerUser
{
    QString login, branchId, caption, mobile, email;
    int state = 0;
};

struct PickerTeam
{
    QString id, name;
    QList<std::pair<QString, QString>> members; // login name, alias
};

class IUserPickerClient
{
public:
    virtual ~IUserPickerClient() = default;
    virtual QString OwnLogin() const = 0;
    virtual QList<PickerBranch> OrgBranches() const = 0;
    virtual QList<PickerUser> OrgUsers() const = 0;
    // The branches of the organisation server's directory.
    virtual QList<PickerBranch> MoreBranches() const = 0;
    virtual QList<PickerTeam> Teams() const = 0;
    virtual std::optional<PickerUser> User(const QString &login) const = 0;
    // Results come back through TSelUserForm::SearchUserResult. May raise "必须先登录".
    virtual void SendSearchUser(const QString &text) = 0;
    // The directory's sub-branches of a branch and the users of comma-separated branches; the answers come back
    // through TSelUserForm::CityUsersArrived. May raise "必须先登录".
    virtual void RequestMoreBranches(const QString &branchId) = 0;
    virtual void RequestMoreUsers(const QString &branchIds) = 0;
};

class TSelUserForm : public QWidget
{
    Q_OBJECT
public:
    TSelUserForm(IUserPickerClient &client, QWidget *owner = nullptr);
    ~TSelUserForm() override;

    QStringList &GetSelectedUsers() { return m_selection.GetSelectedUsers(); }
    std::function<void(TSelUserForm *)> OnSelectionChange;

    // The answer's first screenful of rows is built at once, the rest in batches on the event loop, so a key that
    // finds the whole organisation does not hold up the next one; ticks follow the selection as the rows come.
    void SearchUserResult(const QList<PickerUser> &users);
    // Users of the last search answer whose rows are still to be built.
    qsizetype SearchRowsToCome() const { return m_searchLeft; }
    // An answer of the directory: users of the requested branches and sub-branches of the clicked one.
    void CityUsersArrived(const QList<PickerUser> &users, const QList<PickerBranch> &subBranches);
    // A branch of a tree was clicked: an unloaded directory branch is downloaded (one at a time, the rest queued in
    // click order), otherwise its ticks are taken into the selection.
    void TreeBranchClick(zam::TZamtrelContacterTreeView &tree, zam::TZamtrelBranch &branch);
    QStringList PendingBranches() const { return m_pending; }
    // Shows the members of the team at this index of the team list.
    void ChangeTeam(int index);
    // Ticks of users pre-filled after creation.
    void RefreshTicks();

    QTabWidget *PageControl = nullptr;
    zam::TZamtrelContacterTreeView *UnitTree = nullptr, *CityTree = nullptr, *SearchTree = nullptr, *TeamTree = nullptr;
    QLineEdit *edtSearchMoreUser = nullptr, *edtSelectTeam = nullptr;
    QToolButton *btnSelectTeam = nullptr, *spbRefreshBranchUsers = nullptr;
    QMenu *ppTeamList = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    // The owner pre-fills the selection between making and showing the picker: the ticks follow it here.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Source;
    zam::TZamtrelContacterTreeView *makeTree(QWidget *parent);
    void fillUnitTree();
    void fillCityTree();
    void addUser(zam::TZamtrelContacterTreeView &tree, const PickerUser &u, const QString &branchId);
    void searchChanged();
    void fillSearchRows(qsizetype count);
    void showDirectory();
    void requestBranchUsers(const QString &branchId);
    void collectBranchIds(const QString &branchId, QStringList &ids);
    zam::TZamtrelBranch *addCityBranch(const PickerBranch &b);

    IUserPickerClient &m_client;
    std::unique_ptr<Source> m_source;
    TSelUserSelection m_selection;
    QStackedWidget *m_cityStack = nullptr;
    QList<PickerTeam> m_teams;
    QSet<QString> m_loaded; // branch ids, lower case, whose users are in their tree or on their way
    QStringList m_pending;  // directory branches clicked while a download runs
    QList<PickerUser> m_searchAnswer; // the last search answer, built from its end (the tree shows it reversed)
    qsizetype m_searchLeft = 0;       // answer users not yet built: [0, m_searchLeft)
    QTimer *m_searchFill = nullptr;
};

} // namespace zam::app
