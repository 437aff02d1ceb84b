// The message-history manager's widgets: the tool bar, the sender tree, the message list and its page bar, the
// message box below, and their connections.
#include "app/dialogs/history/MessagesManagerForm.h"
#include "app/dialogs/history/MessagesManagerItems.h"

#include "app/dialogs/history/HistoryRows.h"
#include "app/dialogs/history/HistoryWorker.h"
#include "app/services/ShellServices.h"
#include "base/Logging.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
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
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace zam::app {

using namespace historyui;

// Builds the window once, in visual order: the bar on top, then a splitter with the sender tree on
// the left and, on the right, the message list above the message box. Each widget gets a parent or
// joins a layout, so Qt deletes it with the form. Handlers are connected while later members such
// as m_view do not exist yet. That works because the lambdas read the members when they run, so
// nothing here may set off a handler before the build is complete.
void TMessagesManagerForm::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *bar = new QHBoxLayout;
    // Appends each new button to the bar, so the order of the calls is the order on screen. The
    // button is returned so that the caller can connect it or keep it in a member.
    const auto button = [this, bar](const char *name, const QString &text, const QString &hint = {}) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    // The old rows and the old message go first, so nothing from the earlier tree stays on screen
    // while the senders are read again.
    connect(button("btRefresh", QStringLiteral("刷新")), &QToolButton::clicked, this, [this] {
        clearContents();
        m_view->clear();
        BuildSenderTree();
    });
    m_btDel = button("btDel", QStringLiteral("删除"));
    // Disabled until some rows may be deleted. The list's context menu copies this state each time
    // it opens, so code that switches the button governs both ways of deleting.
    m_btDel->setEnabled(false);
    connect(m_btDel, &QToolButton::clicked, this, &TMessagesManagerForm::DeleteSelectedRows);
    connect(button("btExport", QStringLiteral("导出"), QStringLiteral("将全部消息记录导出到文件")),
            &QToolButton::clicked, this, &TMessagesManagerForm::Export);
    connect(button("btImport", QStringLiteral("导入"), QStringLiteral("从导出的文件导入消息记录")),
            &QToolButton::clicked, this, &TMessagesManagerForm::Import);
    m_btBackup = button("SpeedButton1", QStringLiteral("备份"), QStringLiteral("将消息记录备份至服务器"));
    connect(m_btBackup, &QToolButton::clicked, this, &TMessagesManagerForm::Backup);
    m_btRestore = button("SpeedButton2", QStringLiteral("恢复"), QStringLiteral("将服务器上的备份恢复至本地"));
    connect(m_btRestore, &QToolButton::clicked, this, &TMessagesManagerForm::Restore);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("范围:"), this));
    m_cbSearchRange = new QComboBox(this);
    m_cbSearchRange->setObjectName(QStringLiteral("cbSearchRange"));
    m_cbSearchRange->setMaxVisibleItems(32);
    m_cbSearchRange->setMinimumWidth(120);
    // The width follows a fixed count of ten characters and not the longest entry, so a long name
    // in the range list cannot stretch the whole bar.
    m_cbSearchRange->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbSearchRange->setMinimumContentsLength(10);
    bar->addWidget(m_cbSearchRange);
    auto *keywordLabel = new QLabel(QStringLiteral("关键字(&K):"), this);
    bar->addWidget(keywordLabel);
    m_edKeyword = new QLineEdit(this);
    m_edKeyword->setObjectName(QStringLiteral("edKeyword"));
    m_edKeyword->setMinimumWidth(120);
    // The buddy is what makes Alt+K, from the "&K" in the caption, move the focus to the keyword
    // field. A label without one ignores its mnemonic.
    keywordLabel->setBuddy(m_edKeyword);
    connect(m_edKeyword, &QLineEdit::returnPressed, this, &TMessagesManagerForm::Search);
    bar->addWidget(m_edKeyword);
    m_ckDate = new QCheckBox(QStringLiteral("日期:"), this);
    m_ckDate->setObjectName(QStringLiteral("ckDate"));
    bar->addWidget(m_ckDate);
    // The proposed range is the last month up to today. addMonths() stays within the target month:
    // on 31 March it gives the last day of February.
    m_dtFrom = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    m_dtFrom->setObjectName(QStringLiteral("dtFrom"));
    m_dtFrom->setCalendarPopup(true);
    m_dtTo = new QDateEdit(QDate::currentDate(), this);
    m_dtTo->setObjectName(QStringLiteral("dtTo"));
    m_dtTo->setCalendarPopup(true);
    // toggled() fires only on a change, so the state that matches the unchecked box has to be set
    // by hand. Otherwise both dates could be edited until the first click on the box.
    m_dtFrom->setEnabled(false);
    m_dtTo->setEnabled(false);
    connect(m_ckDate, &QCheckBox::toggled, m_dtFrom, &QWidget::setEnabled);
    connect(m_ckDate, &QCheckBox::toggled, m_dtTo, &QWidget::setEnabled);
    bar->addWidget(m_dtFrom);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(m_dtTo);
    // Made here and not beside the other buttons because button() appends to the bar, and this one
    // belongs after the date fields.
    m_btSearch = button("btSearch", QStringLiteral("查找"));
    connect(m_btSearch, &QToolButton::clicked, this, &TMessagesManagerForm::Search);
    bar->addStretch(1);
    layout->addLayout(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    m_tvSenders = new QTreeWidget(split);
    m_tvSenders->setObjectName(QStringLiteral("tvSenders"));
    m_tvSenders->setHeaderHidden(true);
    m_tvSenders->setContextMenuPolicy(Qt::CustomContextMenu);
    // Fires for a change by mouse, by keyboard or from code, so setCurrentItem() in the context
    // menu handler below also runs nodeChanged().
    connect(m_tvSenders, &QTreeWidget::currentItemChanged, this, [this] { nodeChanged(); });
    m_ppTreeNode = new QMenu(this);
    m_ppTreeNode->setObjectName(QStringLiteral("ppTreeNode"));
    QAction *delAll = m_ppTreeNode->addAction(QStringLiteral("删除所有消息记录(&D)"));
    delAll->setObjectName(QStringLiteral("miDelMessageHistory"));
    // A click beside the nodes opens nothing. Otherwise the node under the mouse becomes current
    // first, so the tree marks the sender the menu refers to. Only the user, team and
    // system-message kinds go on to the menu; the other nodes are merely selected. Dismissing the
    // menu yields null, which never equals delAll, so nothing is deleted then.
    connect(m_tvSenders, &QWidget::customContextMenuRequested, this, [this, delAll](const QPoint &at) {
        QTreeWidgetItem *node = m_tvSenders->itemAt(at);
        if (!node)
            return;
        m_tvSenders->setCurrentItem(node);
        const int kind = node->data(0, KindRole).toInt();
        if (kind != skUser && kind != skTeam && kind != skSystemMessages)
            return;
        if (m_ppTreeNode->exec(m_tvSenders->viewport()->mapToGlobal(at)) == delAll)
            DeleteNodeHistory(node);
    });

    auto *right = new QSplitter(Qt::Vertical, split);
    right->setObjectName(QStringLiteral("Splitter2"));
    auto *listPanel = new QWidget(right);
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_lvContents = new QTreeWidget(listPanel);
    m_lvContents->setObjectName(QStringLiteral("lvContents"));
    m_lvContents->setRootIsDecorated(false);
    // Lets Ctrl and Shift pick several rows, which DeleteSelectedRows() can then take in one go.
    m_lvContents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvContents->setHeaderLabels(
        {QStringLiteral("发信人"), QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("内容")});
    // The first three columns take 138 + 78 + 88 = 304 pixels at the start; the content column,
    // being the last section, stretches over whatever is left.
    m_lvContents->setColumnWidth(0, 138);
    m_lvContents->setColumnWidth(1, 78);
    m_lvContents->setColumnWidth(2, 88);
    m_lvContents->header()->setStretchLastSection(true);
    m_lvContents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lvContents, &QTreeWidget::itemSelectionChanged, this, &TMessagesManagerForm::ShowListItem);
    auto *ppListView = new QMenu(this);
    ppListView->setObjectName(QStringLiteral("ppListView"));
    QAction *delSelected = ppListView->addAction(QStringLiteral("删除选中的记录(&D)"));
    connect(delSelected, &QAction::triggered, this, &TMessagesManagerForm::DeleteSelectedRows);
    // The position arrives in viewport coordinates, so the viewport and not the tree maps it to
    // the screen; the header's height would shift the menu otherwise. popup() returns at once, and
    // the deletion runs from the action's own triggered() connection.
    connect(m_lvContents, &QWidget::customContextMenuRequested, this,
            [this, ppListView, delSelected](const QPoint &at) {
                delSelected->setEnabled(m_btDel->isEnabled());
                ppListView->popup(m_lvContents->viewport()->mapToGlobal(at));
            });
    listLayout->addWidget(m_lvContents, 1);

    m_pnlPageSet = new QWidget(listPanel);
    m_pnlPageSet->setObjectName(QStringLiteral("pnlPageSet"));
    auto *pages = new QHBoxLayout(m_pnlPageSet);
    pages->setContentsMargins(2, 2, 2, 2);
    m_lblPages = new QLabel(QStringLiteral("0 条记录，第 0 页、共 0 页"), m_pnlPageSet);
    m_lblPages->setObjectName(QStringLiteral("lblPages"));
    pages->addWidget(m_lblPages);
    pages->addStretch(1);
    m_cbPageSize = new QComboBox(m_pnlPageSet);
    m_cbPageSize->setObjectName(QStringLiteral("cbPageSize"));
    m_cbPageSize->addItems({QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50")});
    pages->addWidget(m_cbPageSize);
    pages->addWidget(new QLabel(QStringLiteral("条/页"), m_pnlPageSet));
    // Connected after addItems() on purpose: filling the empty box moves its index from -1 to 0,
    // which would call reloadPage() in the middle of the build.
    connect(m_cbPageSize, &QComboBox::currentIndexChanged, this, [this] { reloadPage(); });
    // Takes a function and not a number because the target page depends on m_pageIndex at the time
    // of the click. The buttons start disabled, as no page is loaded yet.
    const auto pageButton = [this, pages](const char *name, const QString &text, std::function<int()> index) {
        auto *b = new QPushButton(text, m_pnlPageSet);
        b->setObjectName(QLatin1String(name));
        b->setEnabled(false);
        pages->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, index] {
            m_pageIndex = index();
            reloadPage();
        });
        return b;
    };
    m_btFirst = pageButton("btFirst", QStringLiteral("首页"), [] { return 1; });
    // Pages count from 1. With page 3 on screen this asks for page 2 and the next button for page
    // 4. Neither checks a bound here, so the enabled state of the buttons has to keep the index in
    // range.
    m_btPrev = pageButton("btPrev", QStringLiteral("上页"), [this] { return m_pageIndex - 1; });
    m_btNext = pageButton("btNext", QStringLiteral("下页"), [this] { return m_pageIndex + 1; });
    // A page number far past the end stands for the last page, so the button needs no page count.
    m_btLast = pageButton("btLast", QStringLiteral("尾页"), [] { return LastPage; });
    listLayout->addWidget(m_pnlPageSet);

    auto *content = new QWidget(right);
    content->setObjectName(QStringLiteral("pnlContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *headers = new QHBoxLayout;
    m_lblDate = new QLabel(QStringLiteral("日期:"), content);
    m_lblDate->setObjectName(QStringLiteral("lblDate"));
    m_lblTime = new QLabel(QStringLiteral("时间:"), content);
    m_lblTime->setObjectName(QStringLiteral("lblTime"));
    m_lblSender = new QLabel(QStringLiteral("发信人:"), content);
    m_lblSender->setObjectName(QStringLiteral("lblSender"));
    headers->addWidget(m_lblDate);
    headers->addSpacing(16);
    headers->addWidget(m_lblTime);
    headers->addSpacing(16);
    headers->addWidget(m_lblSender, 1);
    m_btSeeInfo = new QPushButton(QStringLiteral("查看详情"), content);
    m_btSeeInfo->setObjectName(QStringLiteral("btSeeInfo"));
    // Hidden until a message with details is shown. The button's tooltip carries the argument for
    // the details callback, so code that shows the button must set the tooltip too, and changing
    // that text changes what is opened.
    m_btSeeInfo->hide();
    connect(m_btSeeInfo, &QPushButton::clicked, this, [this] {
        // The callback is optional; without it a click does nothing.
        if (m_env.openSystemMessageDetails)
            m_env.openSystemMessageDetails(m_btSeeInfo->toolTip());
    });
    headers->addWidget(m_btSeeInfo);
    contentLayout->addLayout(headers);
    m_view = new QTextBrowser(content);
    m_view->setObjectName(QStringLiteral("WebBrowser"));
    // A click on a link must not make the browser load the target in place of the message.
    // anchorClicked() is still emitted for code that wants to handle it.
    m_view->setOpenLinks(false);
    contentLayout->addWidget(m_view, 1);

    // When the window grows, the list gains more height than the message box, and the sender tree
    // keeps its width while the right side takes the extra.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Starting widths only; the user can drag the handle afterwards.
    split->setSizes({209, 700});
    layout->addWidget(split, 1);
}

} // namespace zam::app
