/*
 * Runs the paged user search in a window of two pages, one for the criteria and one for the rows
 * found. A click on search checks the keyword, and runSearch sends the criteria with the page
 * number m_page; the answer comes back through the callback given to ListenSearch and fills the
 * second page. Turning a page sends the same criteria again with another number. The server list
 * arrives on its own and fills the region box and m_serverIds in step, so that the box's index
 * finds the server id. TSearchForms keeps at most one such window and shows it again while it
 * lives.
 */
#include "app/dialogs/people/SearchForm.h"

#include "app/services/ShellServices.h"
#include "client/core/ZamtrelUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app {

QList<ServerRegion> ParseServerList(const QString &text, const QString &ownServerId)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Lines may end in CR LF; the split leaves the CR, which would otherwise show up in the names.
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    QList<ServerRegion> out;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString id = lines.at(i).trimmed();
        // A blank line is skipped only where an id is expected; after an id, even a blank line is
        // taken as the name.
        if (id.isEmpty()) {
            ++i;
            continue;
        }
        // An id on the last line has no name line and is dropped.
        if (i + 1 >= lines.size())
            break;
        ServerRegion r{id, lines.at(i + 1)};
        i += 2;
        if (id.compare(ownServerId.trimmed(), Qt::CaseInsensitive) == 0)
            r.name += QStringLiteral("（当前）");
        // Inserts before the first larger id, so equal ids keep their order of arrival. Ids
        // compare as text: "10" comes before "2".
        qsizetype at = out.size();
        for (qsizetype k = 0; k < out.size(); ++k)
            if (out.at(k).id > id) {
                at = k;
                break;
            }
        out.insert(at, r);
    }
    return out;
}

TSearchForm::TSearchForm(ISearchClient &client, IUserNotices &notices, Hooks hooks, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_client(client)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("SearchForm"));
    // Closing deletes the form; the QPointer in TSearchForms then turns null and the next call
    // makes a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("查找 / 添加好友"));
    SetSizeable(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setFixedSize(512, 348);
    outer->addWidget(panel);
    auto *pv = new QVBoxLayout(panel);
    PageControl = new QStackedWidget(panel);
    pv->addWidget(PageControl);

    auto *setup = new QWidget(PageControl);
    auto *sv = new QVBoxLayout(setup);
    auto *gbSearchType = new QGroupBox(QStringLiteral(" 查找方式 "), setup);
    auto *g = new QGridLayout(gbSearchType);
    g->addWidget(new QLabel(QStringLiteral("在此您可以按以下几种方式查询用户"), gbSearchType), 0, 0, 1, 3);
    rbByOnline = new QRadioButton(QStringLiteral("当前在线"), gbSearchType);
    rbByLoginName = new QRadioButton(QStringLiteral("按登录名查找"), gbSearchType);
    rbByDisplayName = new QRadioButton(QStringLiteral("按姓名查找"), gbSearchType);
    // Set before the toggled signals are connected, so updateKeywordControls does not run here;
    // the keyword controls start enabled, which suits this choice.
    rbByLoginName->setChecked(true);
    g->addWidget(rbByOnline, 1, 0);
    g->addWidget(rbByLoginName, 1, 1);
    g->addWidget(rbByDisplayName, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("区域:"), gbSearchType), 2, 0);
    cbCenterServers = new QComboBox(gbSearchType);
    g->addWidget(cbCenterServers, 2, 1, 1, 2);
    lbKeyword = new QLabel(QStringLiteral("关键字"), gbSearchType);
    edKeyword = new QLineEdit(gbSearchType);
    g->addWidget(lbKeyword, 3, 0);
    g->addWidget(edKeyword, 3, 1);
    cbExactSearch = new QCheckBox(QStringLiteral("精确匹配"), gbSearchType);
    cbExactSearch->setChecked(true);
    g->addWidget(cbExactSearch, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("性  别"), gbSearchType), 4, 0);
    cbSex = new QComboBox(gbSearchType);
    // runSearch sends the index as the sex, so the item order has to stay 0 male, 1 female, 2 any.
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("不限性别")});
    cbSex->setCurrentIndex(2);
    g->addWidget(cbSex, 4, 1);
    sv->addWidget(gbSearchType);
    sv->addStretch(1);
    auto *sb = new QHBoxLayout;
    btSearch = new QPushButton(QStringLiteral("查找"), setup);
    btSearch->setDefault(true);
    btClose = new QPushButton(QStringLiteral("关闭"), setup);
    sb->addStretch(1);
    sb->addWidget(btSearch);
    sb->addWidget(btClose);
    sv->addLayout(sb);
    PageControl->addWidget(setup);

    auto *result = new QWidget(PageControl);
    auto *rv = new QVBoxLayout(result);
    lbResultInfo = new QLabel(QStringLiteral("0 条记录，第 0 页、共 0 页"), result);
    rv->addWidget(lbResultInfo);
    lvSearchResult = new QTreeWidget(result);
    lvSearchResult->setRootIsDecorated(false);
    lvSearchResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSearchResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The button handlers read the login from column 0 and the name from column 1; moving a column
    // means changing them and SearchResult too.
    lvSearchResult->setHeaderLabels({QStringLiteral("登录名"), QStringLiteral("姓名"), QStringLiteral("单位/部门"),
                                     QStringLiteral("状态"), QStringLiteral("性别")});
    // Together 484 pixels, which leaves some room within the 512 of the panel.
    const int widths[] = {102, 88, 218, 38, 38};
    for (int c = 0; c < 5; ++c)
        lvSearchResult->setColumnWidth(c, widths[c]);
    rv->addWidget(lvSearchResult, 1);
    auto *rb = new QHBoxLayout;
    btPrev = new QPushButton(QStringLiteral("上一步"), result);
    btAddFriend = new QPushButton(QStringLiteral("添加为好友"), result);
    btSeeDetail = new QPushButton(QStringLiteral("查看资料"), result);
    btPrevPage = new QPushButton(QStringLiteral("上页"), result);
    btNextPage = new QPushButton(QStringLiteral("下页"), result);
    btClose2 = new QPushButton(QStringLiteral("关闭"), result);
    // Both need a selected row; selectionChanged turns them on.
    btAddFriend->setEnabled(false);
    btSeeDetail->setEnabled(false);
    for (QPushButton *b : {btPrev, btAddFriend, btSeeDetail, btPrevPage, btNextPage, btClose2})
        rb->addWidget(b);
    rv->addLayout(rb);
    PageControl->addWidget(result);

    connect(rbByOnline, &QRadioButton::toggled, this, &TSearchForm::updateKeywordControls);
    connect(rbByLoginName, &QRadioButton::toggled, this, &TSearchForm::updateKeywordControls);
    connect(rbByDisplayName, &QRadioButton::toggled, this, &TSearchForm::updateKeywordControls);
    connect(btSearch, &QPushButton::clicked, this, &TSearchForm::btSearchClick);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btClose2, &QPushButton::clicked, this, &QWidget::close);
    // Going back resets the page number, so the next search, perhaps with other criteria, starts
    // at page 1.
    connect(btPrev, &QPushButton::clicked, this, [this] {
        m_page = 1;
        PageControl->setCurrentIndex(0);
    });
    // The button is disabled until SearchResult sets it again, so a second click cannot skip a
    // page while the answer is pending. From page 2, a step of 1 asks for page 3.
    auto turn = [this](QPushButton *button, int step) {
        button->setEnabled(false);
        m_page += step;
        runSearch();
    };
    connect(btPrevPage, &QPushButton::clicked, this, [this, turn] { turn(btPrevPage, -1); });
    connect(btNextPage, &QPushButton::clicked, this, [this, turn] { turn(btNextPage, 1); });
    connect(lvSearchResult, &QTreeWidget::itemSelectionChanged, this, &TSearchForm::selectionChanged);
    // Goes through the button, so a double click and a button click share one handler.
    connect(lvSearchResult, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btSeeDetail->isEnabled())
            btSeeDetail->click();
    });
    connect(btAddFriend, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem *row = lvSearchResult->currentItem();
        if (!row)
            return;
        // Logins compare without case, so "ANN" is recognised as the own login "ann".
        if (row->text(0).compare(m_client.OwnLogin(), Qt::CaseInsensitive) == 0) {
            m_notices.Information(QStringLiteral("提示"), QStringLiteral("不能添加自己为好友"));
            return;
        }
        // Hooks are optional; without this one the click does nothing.
        if (m_hooks.showAddFriend)
            m_hooks.showAddFriend(row->text(0), row->text(1));
    });
    connect(btSeeDetail, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *row = lvSearchResult->currentItem(); row && m_hooks.showUserInformation)
            m_hooks.showUserInformation(row->text(0));
    });
    // Both callbacks capture this and stay registered for the window's whole life; the destructor
    // has to give them back.
    m_client.ListenSearch([this](int records, int pages, int page,
                                 const QList<SearchRow> &rows) { SearchResult(records, pages, page, rows); },
                          [this](const QString &text) { ServerListReceived(text); });
    adjustSize();
}

TSearchForm::~TSearchForm()
{
    // Empty functions replace the callbacks, so no later event reaches the deleted window.
    m_client.ListenSearch({}, {});
}

void TSearchForm::showEvent(QShowEvent *event)
{
    TZamtrelSkinForm::showEvent(event);
    if (m_askedServers)
        return;
    // Set before the attempt, so the list is asked for once per window, even if the request fails
    // or the window is shown again.
    m_askedServers = true;
    try {
        m_client.RequestServerList();
    } catch (const std::exception &) {
        // Not connected: the region box stays empty and the own server is searched.
    }
}

// Rebuilds the region box and m_serverIds together and selects the own server, replacing any
// region chosen before. The ids are kept apart because the box holds only names.
void TSearchForm::ServerListReceived(const QString &text)
{
    const QString own = m_client.OwnServerID();
    cbCenterServers->clear();
    m_serverIds.clear();
    int current = -1;
    for (const ServerRegion &r : ParseServerList(text, own)) {
        if (r.id.compare(own, Qt::CaseInsensitive) == 0)
            current = int(m_serverIds.size());
        m_serverIds << r.id;
        cbCenterServers->addItem(r.name);
    }
    // A combo box selects the first item added to it when empty. This call corrects that: with the
    // own server missing from the list, current is -1, nothing is selected, and runSearch falls
    // back to OwnServerID.
    cbCenterServers->setCurrentIndex(current);
}

void TSearchForm::updateKeywordControls()
{
    // Switching between two radio buttons signals twice, once for each; the state is read afresh,
    // so the last call leaves the right result.
    const bool byName = rbByLoginName->isChecked() || rbByDisplayName->isChecked();
    lbKeyword->setEnabled(byName);
    edKeyword->setEnabled(byName);
    cbExactSearch->setEnabled(byName);
}

void TSearchForm::btSearchClick()
{
    btAddFriend->setEnabled(false);
    btSeeDetail->setEnabled(false);
    // A search for users online now needs no keyword; the other two stop here when it is blank.
    if (!rbByOnline->isChecked() && edKeyword->text().trimmed().isEmpty()) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("请输入关键字"));
        return;
    }
    runSearch();
}

// Sends the search for page m_page with the criteria as they stand in the first page's controls.
// Login name " ann ", exact match and any sex on page 1 become type 1, "ann", the server id, 2, 1
// and fuzzy false.
void TSearchForm::runSearch()
{
    const int type = rbByLoginName->isChecked() ? 1 : rbByDisplayName->isChecked() ? 2 : 0;
    const QString keyword = type == 0 ? QString() : edKeyword->text().trimmed();
    const int index = cbCenterServers->currentIndex();
    // With no list received or no region selected the index is -1, and the own server is searched.
    const QString server = index >= 0 && index < m_serverIds.size() ? m_serverIds.at(index) : m_client.OwnServerID();
    // Turns null if the form is deleted during the call; after that no member may be touched.
    QPointer<TSearchForm> self(this);
    try {
        m_client.SearchUsers(type, keyword, server, cbSex->currentIndex(), m_page, !cbExactSearch->isChecked());
    } catch (const std::exception &e) {
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return;
    }
    if (!self)
        return;
    // Reached only when the request was sent, so a refused search leaves the shown page and its
    // rows as they were.
    lvSearchResult->clear();
    lbResultInfo->setText(QStringLiteral("查询中..."));
    PageControl->setCurrentIndex(1);
}

// Shows one page of answers and brings the second page to the front, even if the user had gone
// back to the criteria meanwhile.
void TSearchForm::SearchResult(int records, int pages, int page, const QList<SearchRow> &rows)
{
    // The page number of the answer replaces the own count, and later turns step from it.
    m_page = page;
    lbResultInfo->setText(QStringLiteral("%1 条记录，第 %2 页、共 %3 页").arg(records).arg(page).arg(pages));
    btAddFriend->setEnabled(false);
    btSeeDetail->setEnabled(false);
    // Page 2 of 3 enables both directions; page 1 of 1 or an empty result enables neither.
    btNextPage->setEnabled(pages > page);
    btPrevPage->setEnabled(page > 1);
    // Painting is held back while the rows are replaced and has to be turned on again after the
    // loop.
    lvSearchResult->setUpdatesEnabled(false);
    lvSearchResult->clear();
    const QString area = cbCenterServers->currentText();
    for (const SearchRow &r : rows) {
        // The login is what adding a friend and showing details work with, so a row without one is
        // left out.
        if (r.LoginName.trimmed().isEmpty())
            continue;
        auto *item = new QTreeWidgetItem(lvSearchResult);
        item->setText(0, r.LoginName);
        item->setText(1, r.DisplayName);
        // Description "Sales" in region "North" shows as "Sales <North>"; the region is the one
        // selected when the answer arrives.
        item->setText(2, r.Description + QStringLiteral(" <") + area + QStringLiteral(">"));
        // In C++ a negative number keeps its sign under %, so 5 is added and the remainder taken
        // again: -1 gives 4, 7 gives 2, and the index stays within 0 to 4.
        item->setText(3, LoginStateCaption(((r.LoginState % 5) + 5) % 5));
        item->setText(4, SexCaption(r.Sex));
    }
    lvSearchResult->setUpdatesEnabled(true);
    PageControl->setCurrentIndex(1);
}

void TSearchForm::selectionChanged()
{
    const bool selected = !lvSearchResult->selectedItems().isEmpty();
    btAddFriend->setEnabled(selected);
    btSeeDetail->setEnabled(selected);
}

TSearchForms::TSearchForms(ISearchClient &client, IUserNotices &notices, TSearchForm::Hooks hooks)
    : m_client(client)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
{
}

TSearchForms::~TSearchForms()
{
    // The form holds references to the client and the notices, so it does not outlive this object;
    // if it was closed before, the pointer is null and nothing happens.
    delete m_form.data();
}

TSearchForm *TSearchForms::ShowSearchForm()
{
    // Placed only when newly made: a window still open keeps its position and contents and just
    // comes to the front.
    if (!m_form) {
        m_form = new TSearchForm(m_client, m_notices, m_hooks);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_form->move(screen->availableGeometry().center() - m_form->rect().center());
    }
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
    return m_form.data();
}

} // namespace zam::app
