#pragma once

// The window that finds users on the server page by page and offers a friend request or the information of a
// found user.

#include "app/dialogs/people/PeopleServices.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace zam::app {

class IUserNotices;

// The regions of a server list (lines alternate id and name): ordered by id, the own one marked "（当前）".
struct ServerRegion
{
    QString id, name;
};
QList<ServerRegion> ParseServerList(const QString &text, const QString &ownServerId);

class TSearchForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &login, const QString &displayName)> showAddFriend;
        std::function<void(const QString &login)> showUserInformation;
    };

    TSearchForm(ISearchClient &client, IUserNotices &notices, Hooks hooks, QWidget *parent = nullptr);
    ~TSearchForm() override;

    void ServerListReceived(const QString &text);
    void SearchResult(int records, int pages, int page, const QList<SearchRow> &rows);
    int PageIndex() const { return m_page; }

    QStackedWidget *PageControl = nullptr;
    QRadioButton *rbByOnline = nullptr, *rbByLoginName = nullptr, *rbByDisplayName = nullptr;
    QComboBox *cbCenterServers = nullptr, *cbSex = nullptr;
    QLabel *lbKeyword = nullptr, *lbResultInfo = nullptr;
    QLineEdit *edKeyword = nullptr;
    QCheckBox *cbExactSearch = nullptr;
    QPushButton *btSearch = nullptr, *btClose = nullptr, *btPrev = nullptr, *btAddFriend = nullptr,
                *btSeeDetail = nullptr, *btPrevPage = nullptr, *btNextPage = nullptr, *btClose2 = nullptr;
    QTreeWidget *lvSearchResult = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateKeywordControls();
    void btSearchClick();
    void runSearch();
    void selectionChanged();

    ISearchClient &m_client;
    IUserNotices &m_notices;
    Hooks m_hooks;
    QStringList m_serverIds;
    int m_page = 1;
    bool m_askedServers = false;
};

// The one search window of the program: made when none is open, else brought to the front.
class TSearchForms
{
public:
    TSearchForms(ISearchClient &client, IUserNotices &notices, TSearchForm::Hooks hooks);
    ~TSearchForms();
    TSearchForm *ShowSearchForm();
    TSearchForm *Form() const { return m_form.data(); }

private:
    ISearchClient &m_client;
    IUserNotices &m_notices;
    TSearchForm::Hooks m_hooks;
    QPointer<TSearchForm> m_form;
};

} // namespace zam::app
