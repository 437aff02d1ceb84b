/*
 * Shows the local message history in three linked panes: a tree of partners, a list of rows, and
 * the text of the chosen row. Selecting a node sets what is to be read and which page; request()
 * hands the read to a worker, and the answer refills the list and the page bar. m_loadSerial ties
 * a list answer to the latest load, so a page or search overtaken by a newer one is not shown.
 * Each list item carries its kind and an index into m_rows, which the detail view and deletion use
 * to find the message behind it. Deletion, export and import take the same worker route, after a
 * dialog that may outlive the form.
 */
#include "app/dialogs/history/MessagesManagerForm.h"
#include "app/dialogs/history/MessagesManagerItems.h"

#include "app/dialogs/history/HistoryBackupServer.h"
#include "app/dialogs/history/HistoryRows.h"
#include "app/dialogs/history/HistoryWorker.h"
#include "app/services/ShellServices.h"
#include "base/Logging.h"
#include "client/download/DownFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace zam::app {

using namespace historyui;

// buildUi() has to come before BuildSenderTree(): the widget pointers start as null, and building
// the tree uses the sender tree, the range box and the page bar at once.
TMessagesManagerForm::TMessagesManagerForm(HistoryManagerEnv env, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_env(std::move(env))
{
    setObjectName(QStringLiteral("MessagesManagerForm"));
    setWindowTitle(QStringLiteral("消息管理器"));
    setMinimumSize(700, 400);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    buildUi();
    BuildSenderTree();
}

TMessagesManagerForm::~TMessagesManagerForm()
{
    // A backup running from this window goes with it; its copy of the history is not left behind.
    if (!m_backupSnapshot.isEmpty()) {
        // The callbacks are taken off before StopUpload(), so that stopping cannot call back into
        // a form that is being destroyed.
        if (IHistoryBackupServer *server = backupServer()) {
            server->OnUploadProgress = nullptr;
            server->OnUploadCompleted = nullptr;
            server->OnUploadFailed = nullptr;
            server->StopUpload();
        }
        // The worker is destroyed before the file is removed, so a job on that file is not left to
        // a live worker object while the file goes.
        m_worker.reset();
        QFile::remove(m_backupSnapshot);
    }
    // The download goes before its target file, for the same reason. The second reset of the
    // worker does nothing when the backup branch has already released it.
    m_restoreJob.reset();
    if (!m_restoreFileName.isEmpty()) {
        m_worker.reset();
        QFile::remove(m_restoreFileName);
    }
}

// The history file name is asked for on each call, so a change of login is noticed at the next
// request. With no file the old worker is dropped and null comes back. The pointer belongs to
// m_worker and is good only until a later call replaces it, so callers should not keep it.
THistoryWorker *TMessagesManagerForm::worker()
{
    const QString file = m_env.historyFileName ? m_env.historyFileName() : QString();
    if (file.isEmpty()) {
        m_worker.reset();
        return nullptr;
    }
    // Another login's file: a new worker on it.
    if (!m_worker || m_worker->FileName() != file)
        m_worker = std::make_unique<THistoryWorker>(file, m_env.ownLoginName());
    return m_worker.get();
}

// Runs job with the store on the worker and then calls either done or failed. Jobs must carry what
// they need by value and leave the widgets alone. The template is defined in this source file, so
// another source file can use it only for a result type that is explicitly instantiated at the
// end, as int is.
template <typename R>
void TMessagesManagerForm::request(std::function<R(TZamtrelDBHistory &)> job, std::function<void(R)> done,
                                   std::function<void(const QString &)> failed)
{
    THistoryWorker *w = worker();
    // Without a worker the failure is reported before request() returns and m_pending is never
    // raised. Code placed after a request() call must therefore cope with its failed callback
    // having already run.
    if (!w) {
        if (failed)
            failed(QStringLiteral("没有打开的消息记录，请先登录。"));
        emit Answered();
        return;
    }
    ++m_pending;
    w->Run<R>(
        this, std::move(job),
        [this, done = std::move(done)](R result) {
            // The count drops before done() runs, so Busy() no longer includes this request while
            // its answer is being handled.
            --m_pending;
            done(std::move(result));
            // Answered comes after done(), which may have started another request, as the page
            // reload after a deletion does. Busy() can therefore still be true when the signal
            // arrives.
            emit Answered();
        },
        [this, failed = std::move(failed)](const QString &error) {
            --m_pending;
            qCWarning(lcHistory) << "history manager request failed:" << error;
            if (failed)
                failed(error);
            emit Answered();
        });
}

QString TMessagesManagerForm::displayText(const QString &login) const
{
    return historyrows::DisplayText(login, m_env.userCaption ? m_env.userCaption(login) : std::nullopt);
}

// The kind and the login stored here are what FindNode() and nodeChanged() read back; the visible
// text is only a caption. The parent owns the item.
QTreeWidgetItem *TMessagesManagerForm::addUserNode(QTreeWidgetItem *parent, const QString &login)
{
    auto *item = new QTreeWidgetItem(parent, {displayText(login)});
    item->setData(0, KindRole, int(skUser));
    item->setData(0, KeyRole, login);
    return item;
}

// Looks at top-level nodes only and compares the whole text, so callers pass the same constant the
// folder was created with.
QTreeWidgetItem *TMessagesManagerForm::RootNode(const QString &text) const
{
    for (int i = 0; i < m_tvSenders->topLevelItemCount(); ++i)
        if (m_tvSenders->topLevelItem(i)->text(0) == text)
            return m_tvSenders->topLevelItem(i);
    return nullptr;
}

// Walks the tree at every depth, because users may stand inside nested folders. The key counts
// only for users and teams, and is compared with case; for another kind the first node of that
// kind is returned.
QTreeWidgetItem *TMessagesManagerForm::FindNode(SenderNodeKind kind, const QString &key) const
{
    for (QTreeWidgetItemIterator it(m_tvSenders); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (node->data(0, KindRole).toInt() != kind)
            continue;
        if (kind != skUser && kind != skTeam)
            return node;
        if (node->data(0, KeyRole).toString() == key)
            return node;
    }
    return nullptr;
}

void TMessagesManagerForm::BuildSenderTree()
{
    // Clearing the tree must not run the selection handling for nodes that are being destroyed.
    // For the same reason the list of messages is not emptied by a rebuild; a caller that needs
    // that does it itself.
    const QSignalBlocker block(m_tvSenders);
    m_tvSenders->clear();
    m_cbSearchRange->clear();
    // This entry is added without data. Search() takes missing data as "the whole history", so the
    // entry has to stay at index 0, where other code returns to it.
    m_cbSearchRange->addItem(kAllRecords);
    const QString own = m_env.ownLoginName ? m_env.ownLoginName() : QString();
    QStringList placed;
    // Friends on top, then the contact groups and the organisation; a user stands in one place only.
    QTreeWidgetItem *friends = folder(m_tvSenders, kFriends, skFolder);
    // The group and organisation folders are filled before the friends folder, although that one
    // was created first. A friend whom they have put into placed is then skipped below, so a user
    // in a contact group does not appear a second time under friends.
    addGroupFolders(placed);
    addBranchFolders(placed);
    const QStringList users = m_env.friendLogins ? m_env.friendLogins() : QStringList();
    for (const QString &login : users) {
        if (login.compare(own, Qt::CaseInsensitive) == 0 || placed.contains(login, Qt::CaseInsensitive))
            continue;
        placed << login;
        addUserNode(friends, login);
    }
    friends->setExpanded(true);
    // The range box takes the friends from the full list, including those skipped above because
    // they stand in a group. findData() keeps out a login that already has an entry.
    for (const QString &login : users)
        if (m_cbSearchRange->findData(QStringList{QString::number(skUser), login}) < 0)
            m_cbSearchRange->addItem(displayText(login), QStringList{QString::number(skUser), login});
    folder(m_tvSenders, kOtherContacts, skFolder);
    QTreeWidgetItem *teams = folder(m_tvSenders, kTeams, skFolder);
    for (const HistoryTeam &t : m_env.teams ? m_env.teams() : QList<HistoryTeam>()) {
        // A team named "Ops" with ID 12 becomes "Ops<群号码:12>"; a team without a name shows its
        // bare ID. The same text goes into the range box, where nodeChanged() looks it up by text.
        const QString text = t.Name.isEmpty() ? t.ID : t.Name + QStringLiteral("<群号码:") + t.ID + QLatin1Char('>');
        auto *node = new QTreeWidgetItem(teams, {text});
        node->setData(0, KindRole, int(skTeam));
        node->setData(0, KeyRole, t.ID);
        m_cbSearchRange->addItem(text, QStringList{QString::number(skTeam), t.ID});
    }
    folder(m_tvSenders, kSMS, skSMS);
    folder(m_tvSenders, kSystemMessages, skSystemMessages);
    folder(m_tvSenders, kSearchResults, skSearchResults);
    m_cbSearchRange->setCurrentIndex(0);
    m_pnlPageSet->setVisible(true);

    // The partners found only in the history are read on the worker; the placed names go with the answer.
    m_peersLoaded = false;
    // Raising the serial also discards a page answer still on its way, which belonged to a node of
    // the tree just cleared.
    const quint64 serial = ++m_loadSerial;
    request<QStringList>([](TZamtrelDBHistory &s) { return s.GetChatPeers(); },
                         [this, serial, placed, own](QStringList peers) {
                             // Case is ignored here: with "u1" placed, a peer list of "U1" and
                             // "u2" leaves only "u2". The own login is left out as well.
                             QStringList fresh;
                             for (const QString &p : peers)
                                 if (p.compare(own, Qt::CaseInsensitive) != 0 &&
                                     !placed.contains(p, Qt::CaseInsensitive))
                                     fresh << p;
                             fillOtherContacts(fresh);
                             Q_UNUSED(serial);
                         });
}

void TMessagesManagerForm::fillOtherContacts(const QStringList &peers)
{
    QTreeWidgetItem *others = RootNode(kOtherContacts);
    if (!others)
        return;
    const QSignalBlocker block(m_tvSenders);
    for (const QString &login : peers) {
        // A login that occurs twice in the answer finds the node added for its first occurrence
        // and is skipped.
        if (FindNode(skUser, login))
            continue;
        QTreeWidgetItem *node = addUserNode(others, login);
        m_cbSearchRange->addItem(node->text(0), QStringList{QString::number(skUser), login});
    }
    // Set before the waiting choice is taken up: otherwise, with another request still pending,
    // SelectUserHistory() would put the same login back to wait.
    m_peersLoaded = true;
    if (!m_pendingUser.isEmpty()) {
        const QString user = std::exchange(m_pendingUser, QString());
        SelectUserHistory(user);
    }
}

// Tries the SMS marker, then an existing node, then waiting for the peers, and adds a node only as
// the last step. Adding earlier could create a node for a partner whom the peers answer is about
// to bring.
void TMessagesManagerForm::SelectUserHistory(const QString &userId)
{
    if (userId == QLatin1String("<SMS>")) {
        m_tvSenders->setCurrentItem(FindNode(skSMS, {}));
        return;
    }
    if (QTreeWidgetItem *node = FindNode(skUser, userId)) {
        m_tvSenders->setCurrentItem(node);
        return;
    }
    // The partners of the history are still being read: the choice waits for them.
    if (!m_peersLoaded && m_pending > 0) {
        // There is one waiting place, so a later choice replaces an earlier one.
        m_pendingUser = userId;
        return;
    }
    // A login the client does not know gets no node, and the present selection stays.
    if (!m_env.userCaption || !m_env.userCaption(userId))
        return;
    QTreeWidgetItem *others = RootNode(kOtherContacts);
    if (!others)
        return;
    QTreeWidgetItem *node = addUserNode(others, userId);
    m_tvSenders->setCurrentItem(node);
}

void TMessagesManagerForm::SelectTeamHistory(const QString &teamId)
{
    if (QTreeWidgetItem *node = FindNode(skTeam, teamId))
        m_tvSenders->setCurrentItem(node);
}

// Returns -1 when nothing is selected, which matches no SenderNodeKind, so switches on it fall to
// their default.
int TMessagesManagerForm::selectedKind() const
{
    QTreeWidgetItem *node = m_tvSenders->currentItem();
    return node ? node->data(0, KindRole).toInt() : -1;
}

// Turns the selected node into the parameters of a page load. The old rows go at once, so the list
// does not show one partner's messages under another's node while the worker reads.
void TMessagesManagerForm::nodeChanged()
{
    m_btSeeInfo->hide();
    clearContents();
    m_view->clear();
    QTreeWidgetItem *node = m_tvSenders->currentItem();
    if (!node)
        return;
    const int kind = node->data(0, KindRole).toInt();
    m_pageCount = 0;
    // A newly chosen node opens at its last page. LastPage is only a request: the answer brings
    // the real index, which replaces it in fillMessageList() or fillSystemMessageList().
    m_pageIndex = LastPage;
    switch (kind) {
    case skUser:
        qCInfo(lcHistory) << "history manager shows user" << node->data(0, KeyRole).toString();
        // The selector, peer and own login are kept in members so that reloadPage() can ask for
        // the same conversation again, for example after rows were deleted. A team puts its ID in
        // the selector's place and leaves both logins empty.
        m_pageSelector = QStringLiteral("-2");
        m_peerId = node->data(0, KeyRole).toString();
        m_selfId = m_env.ownLoginName();
        m_cbSearchRange->setCurrentIndex(m_cbSearchRange->findText(node->text(0)));
        reloadPage();
        break;
    case skTeam:
        qCInfo(lcHistory) << "history manager shows team" << node->data(0, KeyRole).toString();
        m_pageSelector = node->data(0, KeyRole).toString();
        m_peerId.clear();
        m_selfId.clear();
        m_cbSearchRange->setCurrentIndex(m_cbSearchRange->findText(node->text(0)));
        reloadPage();
        break;
    case skSystemMessages:
    case skSMS:
        reloadPage();
        break;
    default:
        // Folders and the search node have no pages: the range goes back to all records and the
        // page bar is hidden. Search() shows the bar again for its progress text.
        m_cbSearchRange->setCurrentIndex(0);
        m_pnlPageSet->setVisible(false);
        break;
    }
}

// Reads the page m_pageIndex of the selected node again. Folders and search results fall through
// to nothing, so a search is not repeated from here.
void TMessagesManagerForm::reloadPage()
{
    switch (selectedKind()) {
    case skUser:
    case skTeam:
        loadChatPage(m_pageSelector, m_peerId, m_selfId);
        break;
    case skSMS:
        loadChatPage(QStringLiteral("-3"), {}, {});
        break;
    case skSystemMessages:
        loadSystemMessagePage();
        break;
    default:
        break;
    }
}

void TMessagesManagerForm::loadChatPage(const QString &selector, const QString &peer, const QString &self)
{
    // The widgets and members are read here, on the window's side, and copied into the job; the
    // job itself must not touch them.
    const int size = m_cbPageSize->currentText().toInt();
    const int index = m_pageIndex;
    const int kind = selectedKind();
    // If node A's load takes serial 7 and node B's then takes 8, A's answer finds m_loadSerial at
    // 8 and is dropped, whatever order the answers arrive in.
    const quint64 serial = ++m_loadSerial;
    request<TMessagePage>(
        [=](TZamtrelDBHistory &s) { return s.SearchMessagePage(selector, peer, self, QDateTime(), 0, index, size); },
        [this, serial, kind](TMessagePage page) {
            if (serial == m_loadSerial)
                fillMessageList(page, kind);
        },
        [this](const QString &e) { showFailure(QStringLiteral("读取消息记录失败："), e); });
}

void TMessagesManagerForm::loadSystemMessagePage()
{
    const int size = m_cbPageSize->currentText().toInt();
    const int index = m_pageIndex;
    // Shares the counter with the chat pages and the search, so a load of one sort also overtakes
    // a load of another.
    const quint64 serial = ++m_loadSerial;
    request<TSystemMessagePage>([=](TZamtrelDBHistory &s) { return s.SearchSystemMessages(index, size, QDateTime()); },
                                [this, serial](TSystemMessagePage page) {
                                    if (serial == m_loadSerial)
                                        fillSystemMessageList(page);
                                },
                                [this](const QString &e) { showFailure(QStringLiteral("读取消息记录失败："), e); });
}

// Empties the list together with m_rows, since the items hold indexes into it and one must not
// outlive the other. It also drops the cached captions, own login and locale, so the next fill
// looks them up afresh. Call it before adding rows, not after.
void TMessagesManagerForm::clearContents()
{
    // The row shown below goes with the rows.
    m_lblDate->setText(QStringLiteral("日期:"));
    m_lblTime->setText(QStringLiteral("时间:"));
    m_lblSender->setText(QStringLiteral("发信人:"));
    m_view->clear();
    m_lvContents->clear();
    m_rows.clear();
    m_captions.clear();
    m_ownLogin = QString();
    m_locale = QLocale::system();
    m_btDel->setEnabled(false);
}

void TMessagesManagerForm::updatePageBar()
{
    m_lblPages->setText(
        QStringLiteral("%1 条记录，第 %2 页、共 %3 页").arg(m_recordCount).arg(m_pageIndex).arg(m_pageCount));
    // On page 3 of 3 only the backward buttons are enabled; on page 1 of 1 all four are off.
    m_btNext->setEnabled(m_pageIndex < m_pageCount);
    m_btLast->setEnabled(m_pageIndex < m_pageCount);
    m_btPrev->setEnabled(m_pageIndex >= 2);
    m_btFirst->setEnabled(m_pageIndex >= 2);
    m_pnlPageSet->setVisible(true);
    qCInfo(lcHistory).noquote() << "history page:" << m_lblPages->text();
}

void TMessagesManagerForm::logPlaces()
{
    // Where the list and its buttons stand on the screen, for the end-to-end runs.
    if (!lcHistory().isDebugEnabled())
        return;
    QStringList places;
    for (QWidget *w : std::initializer_list<QWidget *>{m_btFirst, m_btPrev, m_btNext, m_btLast, m_btDel, m_btSearch})
        places << QStringLiteral("%1 %2,%3")
                      .arg(w->objectName())
                      .arg(w->mapToGlobal(w->rect().center()).x())
                      .arg(w->mapToGlobal(w->rect().center()).y());
    // For an empty list this asks for item -1, which Qt answers with null, so no row is logged.
    if (QTreeWidgetItem *last = m_lvContents->topLevelItem(m_lvContents->topLevelItemCount() - 1)) {
        const QRect r = m_lvContents->visualItemRect(last);
        const QPoint at = m_lvContents->viewport()->mapToGlobal(r.center());
        places << QStringLiteral("lastRow %1,%2").arg(at.x()).arg(at.y());
    }
    qCDebug(lcHistory).noquote() << "history manager places:" << places.join(QStringLiteral("; "));
}

QTreeWidgetItem *TMessagesManagerForm::messageRow(const TMessageSearchResult &m, int kind, const RowTexts *texts)
{
    // A list asks for the same few users' captions over and over: each is looked up once per fill.
    const historyrows::CaptionOf caption = [this](const QString &login) -> std::optional<QString> {
        const auto it = m_captions.constFind(login);
        if (it != m_captions.constEnd())
            return *it;
        const std::optional<QString> found = m_env.userCaption ? m_env.userCaption(login) : std::nullopt;
        m_captions.insert(login, found);
        return found;
    };
    // Null means "not asked yet in this fill"; clearContents() puts the value back to null.
    if (m_ownLogin.isNull())
        m_ownLogin = m_env.ownLoginName ? m_env.ownLoginName() : QString();
    // A search hands in texts already written on the worker. The caption is still made here,
    // because it needs the environment's user lookup.
    auto *item = texts ? new QTreeWidgetItem(
                             QStringList{historyrows::RowCaption(m, caption), texts->at(0), texts->at(1), texts->at(2)})
                       : new QTreeWidgetItem(QStringList{historyrows::RowCaption(m, caption),
                                                         m_locale.toString(m.SendDateTime.date(), QLocale::ShortFormat),
                                                         m_locale.toString(m.SendDateTime.time(), QLocale::LongFormat),
                                                         historyrows::RowContent(m, m_ownLogin)});
    item->setData(0, KindRole, kind);
    // The index is taken before the append, so it is the position the row is about to get. m_rows
    // is not shortened when items are deleted: with rows 0 to 4, removing item 1 leaves item 3
    // still pointing at its own message.
    item->setData(0, RowRole, int(m_rows.size()));
    m_rows.append(Row{false, m, {}});
    return item;
}

void TMessagesManagerForm::fillMessageList(const TMessagePage &page, int kind)
{
    // The answer's index replaces the one asked for, which may have been LastPage.
    m_recordCount = page.RecordCount;
    m_pageCount = page.PageCount;
    m_pageIndex = page.PageIndex;
    updatePageBar();
    m_lvContents->setUpdatesEnabled(false);
    clearContents();
    // The rows go in as one batch: the view hears of one insertion, not of each row.
    QList<QTreeWidgetItem *> items;
    items.reserve(page.Items.size());
    for (const TMessageSearchResult &m : page.Items)
        items << messageRow(m, kind);
    m_lvContents->addTopLevelItems(items);
    m_lvContents->setUpdatesEnabled(true);
    m_lvContents->scrollToBottom();
    // Deferred to the event loop, so that the positions are measured after the view has handled
    // the new rows. The form is the timer's context, so nothing runs if it is gone by then.
    QTimer::singleShot(0, this, [this] { logPlaces(); });
}

// Fills the same list as the chat rows, with each Row marked as system so that display and
// deletion use the other record.
void TMessagesManagerForm::fillSystemMessageList(const TSystemMessagePage &page)
{
    m_recordCount = page.RecordCount;
    m_pageCount = page.PageCount;
    m_pageIndex = page.PageIndex;
    updatePageBar();
    m_lvContents->setUpdatesEnabled(false);
    clearContents();
    for (const TSystemMessageSearchResult &m : page.Items) {
        auto *item = new QTreeWidgetItem(m_lvContents, {QStringLiteral("系统管理员"), dateText(m.SendDateTime),
                                                        timeText(m.SendDateTime), historyrows::SystemRowContent(m)});
        item->setData(0, KindRole, int(skSystemMessages));
        item->setData(0, RowRole, int(m_rows.size()));
        m_rows.append(Row{true, {}, m});
    }
    m_lvContents->setUpdatesEnabled(true);
    m_lvContents->scrollToBottom();
}

void TMessagesManagerForm::ShowListItem()
{
    const QList<QTreeWidgetItem *> selected = m_lvContents->selectedItems();
    m_btDel->setEnabled(!selected.isEmpty());
    QTreeWidgetItem *item = m_lvContents->currentItem();
    // The current item can be unselected, for instance after a Ctrl-click on it; the pane below
    // then keeps what it shows.
    if (!item || !item->isSelected())
        return;
    m_lblDate->setText(QStringLiteral("日期: ") + item->text(1));
    m_lblTime->setText(QStringLiteral("时间: ") + item->text(2));
    m_lblSender->setText(QStringLiteral("发信人: ") + item->text(0));
    // Hidden first, because only a system message with a link shows it again; otherwise it would
    // stay from the row before.
    m_btSeeInfo->hide();
    m_view->clear();
    const int index = item->data(0, RowRole).toInt();
    if (index < 0 || index >= m_rows.size())
        return;
    const Row &row = m_rows.at(index);
    if (row.system) {
        const TSystemMessageSearchResult &s = row.systemMessage;
        // For type 0 the content is taken as HTML. For other types the title is plain text, so it
        // is escaped: "a<b" appears as written instead of being read as a tag.
        m_view->setHtml(s.MessageType == 0 ? s.Content : s.Title.toHtmlEscaped());
        if (!s.Url.trimmed().isEmpty()) {
            m_btSeeInfo->setToolTip(s.Url.trimmed());
            m_btSeeInfo->show();
        }
        return;
    }
    // A private message needs the login password to be read; the chat window asks for it.
    if (row.message.IsPrivateMessage) {
        m_view->setPlainText(historyrows::RowContent(row.message, m_env.ownLoginName()));
        return;
    }
    m_view->setHtml(historyrows::MessageBodyHtml(row.message));
}

void TMessagesManagerForm::Search()
{
    const QString keyword = m_edKeyword->text().trimmed();
    const bool byDate = m_ckDate->isChecked();
    // A date range alone is enough for a search; only an empty keyword with the date box off is
    // refused.
    if (keyword.isEmpty() && !byDate) {
        m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("请输入关键字"));
        return;
    }
    QString teamId = QStringLiteral("-1");
    QString userA;
    QString userB;
    bool all = true;
    // The data is a pair of kind and ID. The entry for all records has none, so "all" stays true
    // for it.
    const QStringList range = m_cbSearchRange->currentData().toStringList();
    if (range.size() == 2) {
        all = false;
        if (range.at(0).toInt() == skUser) {
            userA = range.at(1);
            userB = m_env.ownLoginName();
        } else {
            teamId = range.at(1);
        }
    }
    // The end is the start of the day after the chosen one and is exclusive. From 1 to 3 March
    // means 1 March 00:00 up to, but not including, 4 March 00:00, so a message at 23:59 on the
    // 3rd is kept.
    const QDateTime from = byDate ? m_dtFrom->date().startOfDay() : QDateTime();
    const QDateTime to = byDate ? m_dtTo->date().addDays(1).startOfDay() : QDateTime();
    const quint64 serial = ++m_loadSerial;
    const QString own = m_env.ownLoginName ? m_env.ownLoginName() : QString();
    THistoryWorker *w = worker();
    // The flag lets a long search end between two slices instead of running through all IDs;
    // without a worker there is no job to stop.
    const std::atomic<bool> *stopping = w ? &w->Stopping() : nullptr;
    request<SearchAnswer>(
        [=](TZamtrelDBHistory &s) {
            // A search of the whole history goes slice by slice of IDs, so the main window's store can add a message
            // between two slices. A conversation's or team's rows come from their index in one short read: sliced,
            // SQLite would walk the ID range instead.
            QList<TMessageSearchResult> rows;
            if (!all)
                rows = s.SearchMessages(teamId, userA, userB, all, keyword);
            // Read once, so messages that arrive with higher IDs during the search are not
            // included. For one conversation or team it is 0 and the loop does not run. With a
            // slice of 100 and a highest ID of 250, the ranges are 1-100, 101-200 and 201-250.
            const qint64 maxId = all ? s.GetMaxMessageID() : 0;
            for (qint64 first = 1; first <= maxId; first += SearchSlice) {
                if (stopping && *stopping)
                    break;
                rows += s.SearchMessages(teamId, userA, userB, all, keyword, first,
                                         std::min(maxId, first + SearchSlice - 1));
            }
            // The dates are applied to the rows found, not in the query, so this must come before
            // the rows to list are counted off.
            if (from.isValid())
                rows.removeIf(
                    [&](const TMessageSearchResult &m) { return m.SendDateTime < from || m.SendDateTime >= to; });
            // The rows' texts are written here too: the window then only puts them in.
            SearchAnswer answer;
            const QLocale locale = QLocale::system();
            const QString timeFormat = locale.timeFormat(QLocale::LongFormat);
            // Rows of one day share their date's text.
            qint64 day = std::numeric_limits<qint64>::min();
            QString dayText;
            // Only the last MaxSearchRows rows get texts, while all rows go back so that the total
            // can be shown. showSearchResults() must work out the same start.
            for (qsizetype i = std::max<qsizetype>(0, rows.size() - MaxSearchRows); i < rows.size(); ++i) {
                const TMessageSearchResult &m = rows.at(i);
                const QDate date = m.SendDateTime.date();
                if (date.toJulianDay() != day) {
                    day = date.toJulianDay();
                    dayText = locale.toString(date, QLocale::ShortFormat);
                }
                answer.texts.append(
                    {dayText, locale.toString(m.SendDateTime.time(), timeFormat), historyrows::RowContent(m, own)});
            }
            answer.rows = std::move(rows);
            return answer;
        },
        [this, serial](SearchAnswer answer) {
            // Done before the serial is compared: a search that was overtaken has to give the
            // button back too.
            m_btSearch->setEnabled(true);
            qCInfo(lcHistory) << "history search found" << answer.rows.size();
            if (serial == m_loadSerial)
                showSearchResults(answer);
        },
        [this](const QString &e) {
            m_btSearch->setEnabled(true);
            m_pnlPageSet->setVisible(false);
            showFailure(QStringLiteral("查找消息记录失败："), e);
        });
    // The search rows replace the list while the worker searches; the answer fills them.
    m_tvSenders->setCurrentItem(RootNode(kSearchResults));
    // With no history open the request has already failed by now. If nothing else is pending the
    // button stays usable and no progress text appears.
    m_btSearch->setEnabled(!Busy());
    if (Busy()) {
        m_lblPages->setText(QStringLiteral("正在查找，请稍候..."));
        m_pnlPageSet->setVisible(true);
    }
}

void TMessagesManagerForm::showSearchResults(const SearchAnswer &answer)
{
    const QList<TMessageSearchResult> &rows = answer.rows;
    m_lvContents->setUpdatesEnabled(false);
    clearContents();
    // If the limit were 500 and 620 rows were found, first is 120, and row 120 takes texts entry
    // 0.
    const qsizetype first = std::max<qsizetype>(0, rows.size() - MaxSearchRows);
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size() - first);
    for (qsizetype i = first; i < rows.size(); ++i) {
        const TMessageSearchResult &m = rows.at(i);
        bool isNumber = false;
        const int team = m.TeamID.toInt(&isNumber);
        // A team ID that is a number below 1 marks a message between users: "-2" gives skUser,
        // while "15" or a non-numeric ID gives skTeam.
        items << messageRow(m, isNumber && team < 1 ? skUser : skTeam, &answer.texts.at(i - first));
    }
    m_lvContents->addTopLevelItems(items);
    m_lvContents->setUpdatesEnabled(true);
    m_lvContents->scrollToBottom();
    // A shortened result uses the page bar only for its message, so the page buttons are switched
    // off; updatePageBar() sets them again at the next page load.
    if (first > 0) {
        m_lblPages->setText(QStringLiteral("找到 %1 条记录，只列出最新的 %2 条").arg(rows.size()).arg(MaxSearchRows));
        for (QPushButton *b : {m_btFirst, m_btPrev, m_btNext, m_btLast})
            b->setEnabled(false);
    } else {
        m_pnlPageSet->setVisible(false);
    }
}

void TMessagesManagerForm::DeleteSelectedRows()
{
    if (m_lvContents->selectedItems().isEmpty())
        return;
    // The question may run its own event loop, in which the form can be destroyed. self is
    // therefore tested before any member is used again, and the selection is read only afterwards.
    QPointer<TMessagesManagerForm> self(this);
    const bool ok = m_env.notices.Confirm(QStringLiteral("确认删除"), QStringLiteral("确定要删除选中的消息记录吗？"));
    if (!self || !ok)
        return;
    // Chat and system messages are deleted by different calls, so their IDs are kept apart.
    QList<qint64> messages;
    QList<qint64> systemMessages;
    QSet<int> rowIndexes;
    for (QTreeWidgetItem *item : m_lvContents->selectedItems()) {
        rowIndexes.insert(item->data(0, RowRole).toInt());
        const Row &row = m_rows.at(item->data(0, RowRole).toInt());
        if (row.system)
            systemMessages << row.systemMessage.ID;
        else
            messages << row.message.ID;
    }
    const bool searchRows = selectedKind() == skSearchResults;
    request<int>(
        [messages, systemMessages](TZamtrelDBHistory &s) {
            // All or nothing: a failure half way leaves every row in place.
            s.RunInTransaction([&] {
                for (qint64 id : messages)
                    s.DeleteMessage(id);
                for (qint64 id : systemMessages)
                    s.DeleteSystemMessage(id);
            });
            return int(messages.size() + systemMessages.size());
        },
        [this, searchRows, rowIndexes](int deleted) {
            qCInfo(lcHistory) << "history deleted" << deleted;
            // A page is read again, since its counts and remaining rows change. Search results
            // have no page to reload, so their items are removed in place, from the bottom up
            // because each removal shifts the items after it.
            if (!searchRows) {
                reloadPage();
                return;
            }
            // The rows that were deleted, wherever the selection is now.
            for (int i = m_lvContents->topLevelItemCount() - 1; i >= 0; --i)
                if (rowIndexes.contains(m_lvContents->topLevelItem(i)->data(0, RowRole).toInt()))
                    delete m_lvContents->topLevelItem(i);
            m_btDel->setEnabled(!m_lvContents->selectedItems().isEmpty());
        },
        [this](const QString &e) { showFailure(QStringLiteral("删除消息记录失败："), e); });
}

// Only users, teams and the system messages can be cleared this way; for folders, SMS and search
// results nothing is asked.
void TMessagesManagerForm::DeleteNodeHistory(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const int kind = node->data(0, KindRole).toInt();
    if (kind != skUser && kind != skTeam && kind != skSystemMessages)
        return;
    QPointer<TMessagesManagerForm> self(this);
    const bool ok = m_env.notices.Confirm(QStringLiteral("确认删除"), QStringLiteral("确定要删除这些消息记录吗？"));
    if (!self || !ok)
        return;
    const QString key = node->data(0, KeyRole).toString();
    // The parent is tested first so that a top-level node, which has none, cannot equal a missing
    // folder.
    const bool underOthers = node->parent() && node->parent() == RootNode(kOtherContacts);
    request<int>(
        [kind, key](TZamtrelDBHistory &s) {
            if (kind == skUser)
                s.DeleteUserHistory(key);
            else if (kind == skTeam)
                s.DeleteTeamHistory(key);
            else
                s.DeleteAllSystemMessages();
            return 0;
        },
        [this, kind, key, underOthers](int) {
            // The node is looked up again by kind and key: the tree may have been rebuilt while
            // the worker was deleting, and the old pointer would then be dangling.
            QTreeWidgetItem *current = FindNode(SenderNodeKind(kind), key);
            if (underOthers && current) {
                const int row = m_cbSearchRange->findData(QStringList{QString::number(skUser), key});
                // Index 0 is the entry for all records and -1 means not found; neither may be
                // removed.
                if (row > 0)
                    m_cbSearchRange->removeItem(row);
                delete current; // the selection moves on and loads the next node
                return;
            }
            // A partner outside that folder keeps the node. The list is emptied and read again
            // only if that node is the one shown.
            if (current && current == m_tvSenders->currentItem())
                nodeChanged();
        },
        [this](const QString &e) { showFailure(QStringLiteral("删除消息记录失败："), e); });
}

// A chooser from the environment replaces the file dialog; its second argument is true here for
// saving and false in Import(). An empty name means the user cancelled, and self guards against
// the form going away meanwhile.
void TMessagesManagerForm::Export()
{
    QPointer<TMessagesManagerForm> self(this);
    const QString caption = QStringLiteral("导出消息记录");
    const QString file = m_env.chooseFile
                             ? m_env.chooseFile(caption, true)
                             : QFileDialog::getSaveFileName(this, caption, QStringLiteral("MessageHistory-export.DAT"),
                                                            QStringLiteral("消息记录文件 (*.DAT *.dat)"));
    if (!self || file.isEmpty())
        return;
    request<int>(
        [file](TZamtrelDBHistory &s) {
            // The file name is copied into the job. The 0 returned only gives request<int> a
            // result to pass on.
            s.ExportTo(file);
            return 0;
        },
        [this, file](int) {
            m_env.notices.Information(QStringLiteral("提示"), QStringLiteral("消息记录已导出至“%1”。").arg(file));
        },
        [this](const QString &e) { showFailure(QStringLiteral("导出消息记录失败："), e); });
}

void TMessagesManagerForm::Import()
{
    QPointer<TMessagesManagerForm> self(this);
    const QString caption = QStringLiteral("导入消息记录");
    const QString file = m_env.chooseFile ? m_env.chooseFile(caption, false)
                                          : QFileDialog::getOpenFileName(this, caption, QString(),
                                                                         QStringLiteral("消息记录文件 (*.DAT *.dat)"));
    if (!self || file.isEmpty())
        return;
    request<int>([file](TZamtrelDBHistory &s) { return s.ImportFrom(file); },
                 [this](int added) {
                     m_env.notices.Information(QStringLiteral("提示"),
                                               QStringLiteral("导入完成，新增 %1 条消息记录。").arg(added));
                     // New partners may have come with the file.
                     clearContents();
                     m_view->clear();
                     // The rebuild blocks the tree's signals, so nodeChanged() does not run for
                     // the lost selection; that is why the list and the view are emptied just
                     // before.
                     BuildSenderTree();
                 },
                 [this](const QString &e) { showFailure(QStringLiteral("导入消息记录失败："), e); });
}

void TMessagesManagerForm::showFailure(const QString &prefix, const QString &error)
{
    m_env.notices.Information(QStringLiteral("错误"), prefix + error);
}

// The backup's file uses it too.
template void TMessagesManagerForm::request<int>(std::function<int(TZamtrelDBHistory &)>, std::function<void(int)>,
                                                 std::function<void(const QString &)>);

} // namespace zam::app
