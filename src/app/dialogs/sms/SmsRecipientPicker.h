#pragma once

#include "app/dialogs/sms/SmsServices.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zam::app::sms {

// The modal picker of SMS recipients: the organisation, the city-wide directory (its departments fetched as they are
// opened, and its user search), the personal address book (its groups fetched as they are opened), the friends and
// the teams, each a tree with check boxes. People already chosen come ticked (by mobile number); OK gives the ticked
// people, each mobile number once.
class SmsRecipientPicker : public QDialog
{
    Q_OBJECT
public:
    SmsRecipientPicker(ISmsClient &client, const QList<SmsContact> &preselected, QWidget *parent = nullptr,
                       ISmsPickerSources *sources = nullptr);
    ~SmsRecipientPicker() override;

    QList<SmsContact> SelectedMobiles() const;
    enum TreeIndex { Organisation = 0, FriendsTree = 1, TeamsTree = 2, SearchTree = 3, AddrBookTree = 4, CityTree = 5 };
    QTreeWidget *Tree(int index) const { return m_trees.value(index); }
    QLineEdit *SearchLine() const { return m_search; }
    QTabWidget *Pages() const { return m_pages; }
    // "刷新列表": back from the search results to the city-wide tree.
    QToolButton *RefreshButton() const { return m_refresh; }
    // The city-wide tree's departments from the client's list (the timer after the first showing runs it).
    void LoadCityBranches();
    // A branch clicked or opened: its people are fetched unless they came already or are on the way.
    void BookBranchClicked(QTreeWidgetItem *branch);
    void CityBranchClicked(QTreeWidgetItem *branch);
    // City-wide departments waiting for the download that runs.
    QStringList PendingBranchRequests() const;

    // The window's default opener for SMSForm.
    static std::optional<QList<SmsContact>> Pick(ISmsClient &client, QWidget *parent, const QList<SmsContact> &current,
                                                 ISmsPickerSources *sources = nullptr);

    static const QString BookPlaceholder; // "正在下载联系人"
    static const QString CityPlaceholder; // "正在下载用户"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void search();
    void showSearchResults(const QList<SmsContact> &found);
    void showCityTree();
    QTreeWidgetItem *addContact(QTreeWidget *tree, QTreeWidgetItem *parent, const SmsContact &u, bool ticked);
    QTreeWidgetItem *addBranch(QTreeWidget *tree, const SmsBranch &b, bool loaded);
    void nestBranches(QTreeWidget *tree);
    void loadBookGroups();
    void bookContactsArrived();
    int listUnderBranches(QTreeWidget *tree, const QList<SmsContact> &people, QTreeWidgetItem *opened);
    void requestCityBranch(QTreeWidgetItem *branch);
    void cityUsersArrived();
    void branchTicked(QTreeWidgetItem *item);
    // The branch and its known sub-branches, depth first, each marked as loaded.
    QString collectBranchIds(QTreeWidget *tree, QTreeWidgetItem *branch);
    QTreeWidgetItem *placeholder(QTreeWidget *tree, const QString &name) const;

    ISmsClient &m_client;
    NullSmsPickerSources m_noSources;
    ISmsPickerSources &m_sources;
    QSet<QString> m_chosen; // preselected mobile numbers
    QTabWidget *m_pages = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_cityStack = nullptr;
    QList<QTreeWidget *> m_trees;
    QList<SmsContact> m_contacts;
    // Per tree: branch nodes by id, and the logins already listed.
    QHash<QTreeWidget *, QHash<QString, QTreeWidgetItem *>> m_branches;
    QHash<QTreeWidget *, QSet<QString>> m_listed;
    QList<QTreeWidgetItem *> m_pendingCity;
    QTimer m_loadCity;
    bool m_ticking = false;
    bool m_cityAsked = false;
};

} // namespace zam::app::sms
