// Pages 10 "政务系统登陆设置 ", 11 "出差设置" and 12 "消息管理": the web tabs and their login accounts, the
// business-trip reply, and where each kind of system message is delivered.

#include "app/dialogs/options/OptionsForm.h"

#include "app/dialogs/options/OptionsRules.h"
#include "app/services/UserNotices.h"
#include "controls/buttons/ZamtrelButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::options {

namespace {

// The switches of the routing list: a check picture at the middle of columns 2 and 3.
class SysMsgSwitchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Columns 0 and 1 are ordinary text. For the others the state comes from Qt::UserRole, which
    // drawSysMsgRow fills, and a cell without that data is drawn as off.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() < 2) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (index.data(Qt::UserRole).toBool() ? QStyle::State_On : QStyle::State_Off);
        // Centres a 14 pixel square. In a cell 80 wide starting at x 240, the centre is 279 and
        // the box starts at 272. With a top of 20 and a height of 24, it starts at y 25.
        box.rect = QRect(option.rect.center().x() - 7, option.rect.top() + (option.rect.height() - 14) / 2, 14, 14);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }
};

// Returns a null pixmap for an empty path or an unreadable picture, which fillWebTabRow turns into
// an empty icon. Proportions are kept and small pictures are enlarged: 64 by 32 becomes 32 by 16,
// and 16 by 16 becomes 32 by 32.
QPixmap webTabIcon(const QString &file)
{
    if (file.isEmpty())
        return {};
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    return QPixmap::fromImage(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Either marker alone is enough, so text such as user=[%name%] matches, and so does text holding
// just one of the two. ModifyWebTab uses this to decide whether a tab has any login data to fill
// in.
bool hasLoginPlaceholder(const QString &text)
{
    return text.contains(QLatin1String("[%")) || text.contains(QLatin1String("%]"));
}

} // namespace

// Builds the list and its buttons. Throughout this page a row's position in lvWebTabs is also its
// index in m_webTabs, so each handler that moves or removes a row has to change both.
void TOptionsForm::buildWebTabsPage()
{
    QWidget *page = addPage(QStringLiteral("tsWebPanelsSet"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGroupBox(QStringLiteral(" 政务系统登陆设置 "), page);
    g->setObjectName(QStringLiteral("GroupBox24"));
    auto *gl = new QVBoxLayout(g);
    lvWebTabs = new QTreeWidget(g);
    lvWebTabs->setObjectName(QStringLiteral("lvWebTabs"));
    lvWebTabs->setRootIsDecorated(false);
    lvWebTabs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvWebTabs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvWebTabs->setIconSize(QSize(32, 32));
    lvWebTabs->setHeaderLabels({QStringLiteral("图标"), QStringLiteral("名称"), QStringLiteral("登录账号"),
                                QStringLiteral("类型"), QStringLiteral("状态")});
    const int widths[] = {68, 108, 60, 38, 38};
    for (int c = 0; c < 5; ++c)
        lvWebTabs->setColumnWidth(c, widths[c]);
    gl->addWidget(lvWebTabs, 1);
    lblWebTabSM = new QLabel(g);
    lblWebTabSM->setObjectName(QStringLiteral("lblWebTabSM"));
    // Plain text keeps a description that contains angle brackets from being rendered as rich
    // text.
    lblWebTabSM->setTextFormat(Qt::PlainText);
    lblWebTabSM->setWordWrap(true);
    lblWebTabSM->hide();
    gl->addWidget(lblWebTabSM);
    auto *hb = new QHBoxLayout;
    // Takes the member pointer by reference, so one call creates the button, stores it in the form
    // and adds it to the layout. The order of the calls is therefore the order on screen.
    auto button = [&](TZamtrelButton *&b, const char *name, const char *caption) {
        b = new TZamtrelButton(QString::fromUtf8(caption), g);
        b->setObjectName(QString::fromLatin1(name));
        hb->addWidget(b);
    };
    button(btUpWeb, "btUpWeb", "上移");
    button(btDownWeb, "btDownWeb", "下移");
    button(btRemoveWeb, "btRemoveWeb", "移除");
    button(btAddWeb, "btAddWeb", "添加...");
    hb->addStretch(1);
    button(btModifyWeb, "btModifyWeb", "登录设置...");
    button(btShowOrHideWebTab, "btShowOrHideWebTab", "启用");
    // Hidden but still created: UpdateWebTabButtons sets the state of the up, down and remove
    // buttons without testing the pointers.
    for (auto *b : {btUpWeb, btDownWeb, btRemoveWeb, btAddWeb})
        b->hide();
    gl->addLayout(hb);
    v->addWidget(g);

    connect(lvWebTabs, &QTreeWidget::itemSelectionChanged, this, &TOptionsForm::UpdateWebTabButtons);
    connect(btShowOrHideWebTab, &QPushButton::clicked, this, &TOptionsForm::ShowOrHideWebTab);
    connect(btModifyWeb, &QPushButton::clicked, this, &TOptionsForm::ModifyWebTab);
    connect(btUpWeb, &QPushButton::clicked, this, [this] { MoveWebTab(-1); });
    connect(btDownWeb, &QPushButton::clicked, this, [this] { MoveWebTab(1); });
    connect(btRemoveWeb, &QPushButton::clicked, this, &TOptionsForm::RemoveWebTab);
    // Must come after all the buttons exist. With no row selected yet, it disables the
    // selection-dependent ones and hides the description.
    UpdateWebTabButtons();
}

// Rewrites every column of one row from its tab, so it serves both for filling a new row and for
// refreshing one after a switch.
void TOptionsForm::fillWebTabRow(QTreeWidgetItem *item, const WebTab &tab)
{
    const QPixmap icon = webTabIcon(tab.Image);
    item->setIcon(0, icon.isNull() ? QIcon() : QIcon(icon));
    item->setText(1, tab.Name);
    // The default wording needs both the login name and the password to be the messenger's own. If
    // either one differs, the row shows the modified wording.
    item->setText(2, tab.UserIMLoginName && tab.UserIMPassword ? QStringLiteral("默认") : QStringLiteral("修改"));
    item->setText(3, tab.MustShow ? QStringLiteral("固定") : QStringLiteral("自选"));
    // MustShow outranks Show: a fixed tab reads as enabled even when its Show flag is false. The
    // check state set from this value is what UpdateWebTabButtons later reads to choose the button
    // caption.
    const bool shown = tab.MustShow || tab.Show;
    item->setText(4, shown ? QStringLiteral("启用") : QStringLiteral("停用"));
    item->setCheckState(4, shown ? Qt::Checked : Qt::Unchecked);
    // Fixed tabs are drawn in blue.
    const QBrush colour = tab.MustShow ? QBrush(Qt::blue) : QBrush(Qt::black);
    for (int c = 0; c < 5; ++c)
        item->setForeground(c, colour);
}

// Both the rows and m_webTabs are emptied first, online or not, so that the two never describe
// different lists. Offline, the page stays empty.
void TOptionsForm::LoadWebTabsPage()
{
    const bool isOnline = online();
    applyOnlineRule(m_pages[10], isOnline);
    lvWebTabs->clear();
    m_webTabs.clear();
    if (isOnline) {
        m_webTabs = m_store.LoadWebTabs();
        for (const WebTab &tab : m_webTabs)
            fillWebTabRow(new QTreeWidgetItem(lvWebTabs), tab);
    }
    // Called directly because filling the list selects nothing, so the selection signal cannot be
    // relied on to refresh the buttons.
    UpdateWebTabButtons();
}

// Derives every button state from the selected row, with -1 standing for no selection. Among five
// rows, row 0 cannot move up and row 4 cannot move down.
void TOptionsForm::UpdateWebTabButtons()
{
    const QTreeWidgetItem *current = lvWebTabs->selectedItems().value(0);
    const int row = current ? lvWebTabs->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(current)) : -1;
    const bool selected = row >= 0;
    btRemoveWeb->setEnabled(selected);
    btModifyWeb->setEnabled(selected);
    btUpWeb->setEnabled(row >= 1);
    btDownWeb->setEnabled(row >= 0 && row < lvWebTabs->topLevelItemCount() - 1);
    // The order of the test matters: with no selection row is -1, and converting that to size_t
    // would index far outside m_webTabs.
    btShowOrHideWebTab->setEnabled(selected && !m_webTabs[size_t(row)].MustShow);
    if (selected) {
        // The caption names what a click will do, not the present state, so an enabled tab offers
        // to disable it.
        btShowOrHideWebTab->setText(current->checkState(4) == Qt::Checked ? QStringLiteral("停用")
                                                                          : QStringLiteral("启用"));
        lblWebTabSM->setText(m_webTabs[size_t(row)].Description);
    }
    lblWebTabSM->setVisible(selected);
}

void TOptionsForm::ShowOrHideWebTab()
{
    QTreeWidgetItem *item = lvWebTabs->selectedItems().value(0);
    if (!item)
        return;
    const int row = lvWebTabs->indexOfTopLevelItem(item);
    // A reference, so that the switch below changes the entry that SaveWebTabsPage will write.
    WebTab &tab = m_webTabs[size_t(row)];
    if (tab.MustShow)
        return;
    tab.Show = !tab.Show;
    fillWebTabRow(item, tab);
    SetsChanged();
    // SaveWebTabsPage looks only at this flag, so a handler that called SetsChanged without
    // setting it would have its change left out of the save.
    m_webPanelsChanged = true;
    // The selection has not changed, so no signal fires, and the button caption has to be
    // refreshed by hand.
    UpdateWebTabButtons();
}

// Lets the user edit the login accounts of the selected tab through a hook. m_accountsOpen turns
// away a second call made while the first dialog is still running.
void TOptionsForm::ModifyWebTab()
{
    QTreeWidgetItem *item = lvWebTabs->selectedItems().value(0);
    if (m_accountsOpen || !item)
        return;
    const int row = lvWebTabs->indexOfTopLevelItem(item);
    // A copy, because m_webTabs can be reloaded while the dialog is open and a reference would
    // then dangle. The copied ID is compared afterwards to make sure the row still holds the same
    // tab.
    const WebTab tab = m_webTabs[size_t(row)];
    // Both the address and the posted fields are checked, as a marker in either one means that
    // login data is used.
    if (!hasLoginPlaceholder(tab.URL) && !hasLoginPlaceholder(tab.PostFields)) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("这个标签无需设置登录信息！"));
        return;
    }
    if (!m_hooks.EditWebTabAccounts)
        return;
    QPointer<TOptionsForm> self(this);
    m_accountsOpen = true;
    const auto accounts = m_hooks.EditWebTabAccounts(this, tab);
    m_accountsOpen = false;
    // The dialog ran its own loop: the options dialog or its rows may have been rebuilt meanwhile.
    if (!self || !accounts || row >= int(m_webTabs.size()) || m_webTabs[size_t(row)].ID != tab.ID)
        return;
    // Only the accounts are written back, so the entry's other fields, such as Show, keep the
    // values they have now.
    m_webTabs[size_t(row)].Accounts = *accounts;
    SetsChanged();
    m_webPanelsChanged = true;
}

// delta is -1 or 1 here, and that matters: swapping two entries matches taking a row out and
// reinserting it only for neighbours. For A B C moved by 2 from row 0, the swap gives C B A but
// the list would show B C A.
void TOptionsForm::MoveWebTab(int delta)
{
    QTreeWidgetItem *item = lvWebTabs->selectedItems().value(0);
    if (!item)
        return;
    const int row = lvWebTabs->indexOfTopLevelItem(item);
    const int to = row + delta;
    // Rejects a move past either end before anything is changed.
    if (to < 0 || to >= lvWebTabs->topLevelItemCount())
        return;
    std::swap(m_webTabs[size_t(row)], m_webTabs[size_t(to)]);
    QTreeWidgetItem *taken = lvWebTabs->takeTopLevelItem(row);
    lvWebTabs->insertTopLevelItem(to, taken);
    // The selection is put back on the moved row, so repeated clicks keep moving the same tab.
    lvWebTabs->clearSelection();
    taken->setSelected(true);
    SetsChanged();
    m_webPanelsChanged = true;
    UpdateWebTabButtons();
}

void TOptionsForm::RemoveWebTab()
{
    QTreeWidgetItem *item = lvWebTabs->selectedItems().value(0);
    if (!item)
        return;
    const int row = lvWebTabs->indexOfTopLevelItem(item);
    // The entry and its row both go, which keeps the indexes matched: after row 1 of three is
    // removed, the former row 2 is row 1 in both. Deleting a QTreeWidgetItem also detaches it from
    // its tree.
    m_webTabs.erase(m_webTabs.begin() + row);
    delete item;
    SetsChanged();
    m_webPanelsChanged = true;
    UpdateWebTabButtons();
}

// The whole list is written, so a new order and removed tabs reach the store together with edited
// ones.
void TOptionsForm::SaveWebTabsPage()
{
    // Independent of the online state: a change recorded earlier in this dialog is saved.
    if (m_webPanelsChanged)
        m_store.SaveWebTabs(m_webTabs);
}

void TOptionsForm::buildAutoResponsePage()
{
    QWidget *page = addPage(QStringLiteral("TabSheet4"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGroupBox(QStringLiteral(" 出差设置"), page);
    g->setObjectName(QStringLiteral("GroupBox25"));
    auto *gl = new QVBoxLayout(g);
    cbAutoResponse = new QCheckBox(QStringLiteral("我正处于出差状态"), g);
    cbAutoResponse->setObjectName(QStringLiteral("cbAutoResponse"));
    gl->addWidget(cbAutoResponse);
    gl->addWidget(new QLabel(QStringLiteral("出差状态说明文字:"), g));
    auto *h = new QHBoxLayout;
    cbbAutoResponseText = new QListWidget(g);
    cbbAutoResponseText->setObjectName(QStringLiteral("cbbAutoResponseText"));
    h->addWidget(cbbAutoResponseText, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [&](TZamtrelButton *&b, const char *name, const char *caption) {
        b = new TZamtrelButton(QString::fromUtf8(caption), g);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(btAddAutoResponse, "btAddAutoResponse", "添加");
    button(btModiAutoResponse, "btModiAutoResponse", "修改");
    button(btDelAutoResponse, "btDelAutoResponse", "删除");
    buttons->addStretch(1);
    h->addLayout(buttons);
    gl->addLayout(h, 1);
    v->addWidget(g, 1);

    // clicked fires for the user but not for setChecked, so loading the page does not run the
    // handler. The flag lets autoResponseBoxClick switch this reaction off while it asks for a
    // text.
    connect(cbAutoResponse, &QCheckBox::clicked, this, [this] {
        if (m_autoResponseHandlerAttached)
            autoResponseBoxClick();
    });
    connect(cbbAutoResponseText, &QListWidget::itemClicked, this, &TOptionsForm::autoResponseListClick);
    connect(btAddAutoResponse, &QPushButton::clicked, this, &TOptionsForm::AddAutoResponse);
    connect(btModiAutoResponse, &QPushButton::clicked, this, &TOptionsForm::ModifyAutoResponse);
    connect(btDelAutoResponse, &QPushButton::clicked, this, &TOptionsForm::DeleteAutoResponse);
    // Changing and deleting need a selected text, and there is none yet.
    btModiAutoResponse->setEnabled(false);
    btDelAutoResponse->setEnabled(false);
}

// Makes sure a text goes with the box: if none is current, the first one is selected, and if the
// list is empty, the user is asked for one.
void TOptionsForm::autoResponseBoxClick()
{
    cbbAutoResponseText->setEnabled(cbAutoResponse->isChecked());
    if (cbbAutoResponseText->currentRow() < 0) {
        if (cbbAutoResponseText->count() > 0) {
            cbbAutoResponseText->setCurrentRow(0);
        } else {
            // AddAutoResponse ends by calling autoResponseListClick, which would call this method
            // again. With the flag off that step is skipped, and the rest of this method finishes
            // the work.
            m_autoResponseHandlerAttached = false;
            QPointer<TOptionsForm> self(this);
            AddAutoResponse();
            if (!self)
                return;
            // Still no current row means that the question was cancelled or answered with blanks,
            // so there is no text to go with the tick.
            if (cbbAutoResponseText->currentRow() < 0)
                cbAutoResponse->setChecked(false);
            m_autoResponseHandlerAttached = true;
        }
    }
    // The edit buttons follow the selection here too, so a text added from the box can be changed at once.
    const bool selected = cbbAutoResponseText->currentRow() >= 0;
    btDelAutoResponse->setEnabled(selected);
    btModiAutoResponse->setEnabled(selected);
    SetsChanged();
}

// Ties the box to the selection: choosing a text also ticks it. Adding and deleting a text end
// here as well, so the box follows those changes too.
void TOptionsForm::autoResponseListClick()
{
    const bool selected = cbbAutoResponseText->currentRow() >= 0;
    // Setting the box runs its click handler, as a click would.
    cbAutoResponse->setChecked(selected);
    // Called explicitly because setChecked does not emit clicked, the signal to which the box
    // handler is connected.
    if (m_autoResponseHandlerAttached)
        autoResponseBoxClick();
    btDelAutoResponse->setEnabled(selected);
    btModiAutoResponse->setEnabled(selected);
    SetsChanged();
}

// Adds a text or, if the list already has it, selects the existing entry. Without an input hook it
// does nothing.
void TOptionsForm::AddAutoResponse()
{
    if (!m_hooks.InputBox)
        return;
    QPointer<TOptionsForm> self(this);
    const auto answer =
        m_hooks.InputBox(this, QStringLiteral("添加"), QStringLiteral("请输入出差状态说明文字"), QString(), 256);
    if (!self)
        return;
    // A cancelled dialog yields no value and is treated like a blank answer: the list stays as it
    // is.
    const QString text = answer.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        // The match is exact and case-sensitive, so Away and away can stand side by side, while a
        // second Away only selects the first. The answer was trimmed beforehand, so outer spaces
        // do not make a duplicate.
        const auto found = cbbAutoResponseText->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found.isEmpty()) {
            cbbAutoResponseText->addItem(text);
            cbbAutoResponseText->setCurrentRow(cbbAutoResponseText->count() - 1);
        } else {
            cbbAutoResponseText->setCurrentItem(found.first());
        }
        // The flag is off when autoResponseBoxClick made this call, and that method then updates
        // the box and buttons itself.
        if (m_autoResponseHandlerAttached)
            autoResponseListClick();
    }
}

void TOptionsForm::ModifyAutoResponse()
{
    QListWidgetItem *item = cbbAutoResponseText->currentItem();
    if (!item || !m_hooks.InputBox)
        return;
    QPointer<TOptionsForm> self(this);
    const QString before = item->text();
    const auto answer =
        m_hooks.InputBox(this, QStringLiteral("修改"), QStringLiteral("请输入出差状态说明文字"), before, 256);
    if (!self)
        return;
    // A cancel falls back to the old text, and a blank answer is ignored below, so this dialog
    // cannot empty an entry.
    const QString text = answer.value_or(before).trimmed();
    // The list may have changed while the dialog was open. The pointer is only compared, not
    // followed, until it is known to be the current item still.
    if (!text.isEmpty() && cbbAutoResponseText->currentItem() == item)
        item->setText(text);
    SetsChanged();
}

void TOptionsForm::DeleteAutoResponse()
{
    const int row = cbbAutoResponseText->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership to the caller, so the item has to be deleted here.
    delete cbbAutoResponseText->takeItem(row);
    const int count = cbbAutoResponseText->count();
    // The selection stays at the same position where possible. Of four texts, deleting row 1
    // selects the text that followed it, now row 1, while deleting row 3 selects row 2. An emptied
    // list gets -1.
    if (count > 0)
        cbbAutoResponseText->setCurrentRow(row < count ? row : count - 1);
    else
        cbbAutoResponseText->setCurrentRow(-1);
    autoResponseListClick();
}

void TOptionsForm::LoadAutoResponsePage()
{
    const bool isOnline = online();
    cbAutoResponse->setEnabled(isOnline);
    cbbAutoResponseText->setEnabled(isOnline);
    // Being online enables only the add button here. The other two depend on a selection and are
    // set at the end, once the texts are loaded.
    for (auto *b : {btAddAutoResponse, btModiAutoResponse, btDelAutoResponse})
        b->setEnabled(isOnline && b == btAddAutoResponse);
    if (!isOnline)
        return;
    const AutoResponseValues a = m_store.LoadAutoResponse();
    cbbAutoResponseText->clear();
    cbbAutoResponseText->addItems(a.Texts);
    const QString active = a.ActiveText.trimmed();
    if (!active.isEmpty()) {
        auto found = cbbAutoResponseText->findItems(active, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found.isEmpty()) {
            cbbAutoResponseText->addItem(active);
            // Searched again after the append, so found holds the new item and the call to first
            // below has something to return.
            found = cbbAutoResponseText->findItems(active, Qt::MatchExactly | Qt::MatchCaseSensitive);
        }
        cbbAutoResponseText->setCurrentItem(found.first());
    }
    // setChecked does not emit clicked, so loading neither runs autoResponseBoxClick nor asks for
    // a text when the list is empty. The list's enabled state therefore has to be set on the next
    // line.
    cbAutoResponse->setChecked(a.Active);
    cbbAutoResponseText->setEnabled(cbAutoResponse->isChecked());
    const bool selected = cbbAutoResponseText->currentRow() >= 0;
    btDelAutoResponse->setEnabled(selected);
    btModiAutoResponse->setEnabled(selected);
}

// Reads the store afresh and sends only if AutoResponseChanged reports a difference. The current
// text goes along even when the box is clear, and it is empty when no row is current.
void TOptionsForm::SaveAutoResponsePage()
{
    if (!online())
        return;
    QStringList texts;
    for (int i = 0; i < cbbAutoResponseText->count(); ++i)
        texts << cbbAutoResponseText->item(i)->text();
    const QListWidgetItem *current = cbbAutoResponseText->currentItem();
    const QString text = current ? current->text().trimmed() : QString();
    if (AutoResponseChanged(m_store.LoadAutoResponse(), texts, cbAutoResponse->isChecked(), text))
        m_store.SaveAutoResponse(texts, cbAutoResponse->isChecked(), text);
}

// Builds the routing list. Its switches are painted pictures and not real check boxes, so clicks
// arrive through the event filter and are handled in SysMsgClick.
void TOptionsForm::buildSysMsgPage()
{
    QWidget *page = addPage(QStringLiteral("TabSheet6"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGroupBox(QStringLiteral("消息管理"), page);
    g->setObjectName(QStringLiteral("GroupBox26"));
    auto *gl = new QVBoxLayout(g);
    lvSysMsgInterface = new QTreeWidget(g);
    lvSysMsgInterface->setObjectName(QStringLiteral("lvSysMsgInterface"));
    lvSysMsgInterface->setRootIsDecorated(false);
    lvSysMsgInterface->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSysMsgInterface->setSelectionMode(QAbstractItemView::NoSelection);
    lvSysMsgInterface->setHeaderLabels({QStringLiteral("消息名称"), QStringLiteral("描述"),
                                        QStringLiteral("发送到客户端"), QStringLiteral("发送到手机")});
    lvSysMsgInterface->setColumnWidth(0, 80);
    lvSysMsgInterface->setColumnWidth(1, 160);
    lvSysMsgInterface->setColumnWidth(2, 80);
    lvSysMsgInterface->setColumnWidth(3, 80);
    // setItemDelegate does not take ownership, so the list is also made the delegate's parent and
    // deletes it in the end.
    lvSysMsgInterface->setItemDelegate(new SysMsgSwitchDelegate(lvSysMsgInterface));
    // Mouse presses on the rows go to the viewport and not to the list widget itself, so the
    // filter must sit there. eventFilter compares with the same object.
    lvSysMsgInterface->viewport()->installEventFilter(this);
    gl->addWidget(lvSysMsgInterface);
    v->addWidget(g, 1);
}

// Copies an entry's two switches into the cells that the delegate paints. The row must already
// exist both in the list and in m_sysMsgs.
void TOptionsForm::drawSysMsgRow(int row)
{
    QTreeWidgetItem *item = lvSysMsgInterface->topLevelItem(row);
    const SysMsgInterface &entry = m_sysMsgs[size_t(row)];
    item->setData(2, Qt::UserRole, entry.SendToClient);
    item->setData(3, Qt::UserRole, entry.SendToMobile);
}

void TOptionsForm::LoadSysMsgInterfacePage()
{
    lvSysMsgInterface->clear();
    m_sysMsgs.clear();
    for (const SysMsgInterface &entry : m_store.LoadSysMsgInterfaces()) {
        // Hidden entries are left out of both the list and m_sysMsgs, so row numbers and indexes
        // agree: with A, a hidden B and C, C is row 1 in both. They are therefore not sent back on
        // saving either.
        if (entry.Hidden)
            continue;
        // Stored before the row is drawn, because drawSysMsgRow reads the entry back from
        // m_sysMsgs by its index.
        m_sysMsgs.push_back(entry);
        auto *item = new QTreeWidgetItem(lvSysMsgInterface);
        item->setText(0, entry.Caption);
        item->setText(1, entry.Description);
        drawSysMsgRow(int(m_sysMsgs.size()) - 1);
    }
}

void TOptionsForm::SysMsgClick(const QPoint &viewportPos)
{
    QTreeWidgetItem *item = lvSysMsgInterface->itemAt(viewportPos);
    const int row = item ? lvSysMsgInterface->indexOfTopLevelItem(item) : -1;
    // Read at each click, so columns that the user has resized are still hit correctly.
    QList<int> widths;
    for (int c = 0; c < lvSysMsgInterface->columnCount(); ++c)
        widths << lvSysMsgInterface->columnWidth(c);
    // The header offset turns the viewport position into one that ignores horizontal scrolling.
    // With the starting widths and the list scrolled by 60, a click at 200 becomes 260, inside
    // column 2, which covers 240 to 319.
    const int column = SysMsgColumnAt(viewportPos.x() + lvSysMsgInterface->header()->offset(), widths);
    if (row < 0 || (column != 2 && column != 3))
        return;
    // The entry itself is switched, and drawSysMsgRow then copies it to the cells, so the picture
    // always follows the data.
    SysMsgInterface &entry = m_sysMsgs[size_t(row)];
    if (column == 2)
        entry.SendToClient = !entry.SendToClient;
    else
        entry.SendToMobile = !entry.SendToMobile;
    drawSysMsgRow(row);
    SetsChanged();
}

// Sends each listed entry with its own call, changed or not, and without testing the online state.
void TOptionsForm::SaveSysMsgInterfacePage()
{
    for (const SysMsgInterface &entry : m_sysMsgs)
        m_store.SendContactOptions(entry);
}

} // namespace zam::app::options
