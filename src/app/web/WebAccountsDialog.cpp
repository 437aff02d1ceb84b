/*
 * Two dialogs manage the login accounts of one web panel: a list, and an editor for a single
 * entry. The list form works on its own copy of the accounts. Add and modify run an editor through
 * RunEditor; if it is accepted and the login name is free, its fields go into that copy, which is
 * marked as changed. The editor starts with the client's own name and password as its result and
 * replaces them with the custom fields only after OK has passed its checks.
 */
#include "app/web/WebAccountsDialog.h"

#include "app/services/UserNotices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zam::app::web {

QString OwnAccountLoginName(const QString &clientLoginName)
{
    // Strips up to the first "+", then up to the first "-" of what remains: "12+ab-jo" gives
    // "ab-jo" and then "jo". The order matters, because a "-" before the "+" is already gone when
    // the second search runs.
    QString name = clientLoginName;
    int at = name.indexOf(QLatin1Char('+'));
    if (at >= 0)
        name = name.mid(at + 1);
    at = name.indexOf(QLatin1Char('-'));
    if (at >= 0)
        name = name.mid(at + 1);
    return name;
}

// ---- the editor ----

TAddWebTabForm::TAddWebTabForm(const QString &clientLoginName, const QString &clientPassword, IUserNotices &notices,
                               bool addMode, QWidget *parent)
    : QDialog(parent)
    , AcountLoginName(OwnAccountLoginName(clientLoginName))
    , AcountPassword(clientPassword)
    , AddMode(addMode)
    , m_notices(notices)
{
    setWindowTitle(addMode ? QStringLiteral("添加登录设置") : QStringLiteral("修改登录设置"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(408, 288);
    auto *layout = new QVBoxLayout(this);

    auto *group1 = new QGroupBox(QStringLiteral(" 标题说明 "), this);
    auto *g1 = new QGridLayout(group1);
    edTitle = new QLineEdit(group1);
    // The limit also cuts text set from code, so an automatic title with a very long name ends at
    // 50 characters.
    edTitle->setMaxLength(50);
    edExplain = new QLineEdit(group1);
    edExplain->setMaxLength(50);
    g1->addWidget(new QLabel(QStringLiteral("登录标题"), group1), 0, 0);
    g1->addWidget(edTitle, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("备注说明"), group1), 1, 0);
    g1->addWidget(edExplain, 1, 1);
    layout->addWidget(group1);

    auto *group2 = new QGroupBox(QStringLiteral(" 账号密码 "), this);
    auto *g2 = new QGridLayout(group2);
    rbUserIMUserAndPassword = new QRadioButton(QStringLiteral("使用当前的用户账号和密码"), group2);
    rbUserIMUserAndCustomPassword = new QRadioButton(QStringLiteral("使用当前的用户账号,但使用自定义的密码"), group2);
    rbUseCustomUserAndPassword = new QRadioButton(QStringLiteral("使用自定义的账号和密码"), group2);
    rbUserIMUserAndPassword->setChecked(true);
    lblCustomUserName = new QLabel(QStringLiteral("自定账号"), group2);
    edCustomUserName = new QLineEdit(group2);
    edCustomUserName->setMaxLength(50);
    lblCustomPassword = new QLabel(QStringLiteral("自定密码"), group2);
    edCustomPassword = new QLineEdit(group2);
    edCustomPassword->setMaxLength(50);
    edCustomPassword->setEchoMode(QLineEdit::Password);
    g2->addWidget(rbUserIMUserAndPassword, 0, 0, 1, 2);
    g2->addWidget(rbUserIMUserAndCustomPassword, 1, 0, 1, 2);
    g2->addWidget(rbUseCustomUserAndPassword, 2, 0, 1, 2);
    g2->addWidget(lblCustomUserName, 3, 0);
    g2->addWidget(edCustomUserName, 3, 1);
    g2->addWidget(lblCustomPassword, 4, 0);
    g2->addWidget(edCustomPassword, 4, 1);
    layout->addWidget(group2);
    // Matches the radio button checked above. From here on the enabled state of the custom fields
    // tells defaultTitle, LoadAccount and btOKClick which fields count. isEnabled is also false
    // under a disabled parent, so disabling the group box would change the result of OK.
    for (QWidget *w : {static_cast<QWidget *>(lblCustomUserName), static_cast<QWidget *>(edCustomUserName),
                       static_cast<QWidget *>(lblCustomPassword), static_cast<QWidget *>(edCustomPassword)})
        w->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("确定"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    btOK->setDefault(true);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // clicked is not emitted by setChecked, so code that picks a button must call radioClick
    // itself, as LoadAccount does.
    for (QRadioButton *rb : {rbUserIMUserAndPassword, rbUserIMUserAndCustomPassword, rbUseCustomUserAndPassword})
        connect(rb, &QRadioButton::clicked, this, &TAddWebTabForm::radioClick);
    // textChanged also fires for setText from code, so any change of the custom name overwrites
    // the title.
    connect(edCustomUserName, &QLineEdit::textChanged, this,
            [this](const QString &text) { edTitle->setText(QStringLiteral("以 %1 帐号登录").arg(text.trimmed())); });
    // Fires on Return or when the field loses focus, and refills a title that was left blank.
    connect(edTitle, &QLineEdit::editingFinished, this, [this] {
        if (edTitle->text().trimmed().isEmpty())
            edTitle->setText(defaultTitle());
    });
    connect(btOK, &QPushButton::clicked, this, &TAddWebTabForm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // When modifying, the title comes from LoadAccount instead.
    if (AddMode)
        edTitle->setText(QStringLiteral("以 %1 帐号登录").arg(AcountLoginName));
}

QString TAddWebTabForm::defaultTitle() const
{
    return QStringLiteral("以 %1 帐号登录")
        .arg(edCustomUserName->isEnabled() ? edCustomUserName->text().trimmed() : AcountLoginName);
}

void TAddWebTabForm::radioClick()
{
    // The first button opens no custom field, the second the password only, the third both. Each
    // click also resets the title, even one typed by hand.
    const bool customName = rbUseCustomUserAndPassword->isChecked();
    const bool customPassword = !rbUserIMUserAndPassword->isChecked();
    lblCustomUserName->setEnabled(customName);
    edCustomUserName->setEnabled(customName);
    lblCustomPassword->setEnabled(customPassword);
    edCustomPassword->setEnabled(customPassword);
    edTitle->setText(defaultTitle());
}

void TAddWebTabForm::LoadAccount(const TWebTabAcount &account)
{
    // An account holds no record of which radio button was used, so the choice is worked out by
    // comparison with the client's own name and password. For the client "jo", an account "JO"
    // with the same password gives the first button, with another password the second, and an
    // account "ann" the third whatever its password. Call this before OK, while both members still
    // hold the client's values.
    const bool sameName = account.LoginName.compare(AcountLoginName, Qt::CaseInsensitive) == 0;
    const bool samePassword = account.Password == AcountPassword;
    QRadioButton *choice = sameName ? (samePassword ? rbUserIMUserAndPassword : rbUserIMUserAndCustomPassword)
                                    : rbUseCustomUserAndPassword;
    choice->setChecked(true);
    // Enables the fields that the next two conditions test.
    radioClick();
    if (edCustomUserName->isEnabled())
        edCustomUserName->setText(account.LoginName);
    if (edCustomPassword->isEnabled())
        edCustomPassword->setText(account.Password);
    // Must come after the steps above, since radioClick and the change of the custom name both
    // overwrite the title.
    edTitle->setText(account.AccountName);
    edExplain->setText(account.Extra);
}

void TAddWebTabForm::btOKClick()
{
    const QString title = QStringLiteral("提示");
    // Fields that are switched off are not checked. A failed check leaves the dialog open with the
    // result members untouched.
    if (edCustomUserName->isEnabled() && edCustomUserName->text().trimmed().isEmpty()) {
        m_notices.Information(title, QStringLiteral("请输入自定账号！"));
        return;
    }
    if (edCustomPassword->isEnabled() && edCustomPassword->text().trimmed().isEmpty()) {
        m_notices.Information(title, QStringLiteral("请输入自定密码！"));
        return;
    }
    if (edTitle->text().trimmed().isEmpty()) {
        m_notices.Information(title, QStringLiteral("请输入标题！"));
        return;
    }
    // A field that is off leaves its member as it was, which on a new editor is the client's own
    // value. Custom values lose blanks at both ends.
    if (edCustomUserName->isEnabled())
        AcountLoginName = edCustomUserName->text().trimmed();
    if (edCustomPassword->isEnabled())
        AcountPassword = edCustomPassword->text().trimmed();
    accept();
}

// ---- the list ----

TWebTabAcountsForm::TWebTabAcountsForm(const TWebPanel &panel, const QString &clientLoginName,
                                       const QString &clientPassword, IUserNotices &notices, QWidget *parent)
    : QDialog(parent)
    , m_panel(panel)
    , m_login(clientLoginName)
    , m_password(clientPassword)
    , m_notices(notices)
    , m_accounts(panel.Accounts)
{
    setWindowTitle(QStringLiteral("单点登录账号配置"));
    setMinimumSize(573, 380);
    auto *layout = new QVBoxLayout(this);
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels(
        {QStringLiteral("用户名"), QStringLiteral("密码"), QStringLiteral("标题"), QStringLiteral("备注")});
    ListView1->setColumnWidth(0, 98);
    ListView1->setColumnWidth(1, 88);
    ListView1->setColumnWidth(2, 158);
    ListView1->setColumnWidth(3, 168);
    layout->addWidget(ListView1);
    auto *row = new QHBoxLayout;
    btAdd = new QPushButton(QStringLiteral("添加账号"), this);
    btDel = new QPushButton(QStringLiteral("删除账号"), this);
    btModify = new QPushButton(QStringLiteral("修改账号"), this);
    cbShowPWD = new QCheckBox(QStringLiteral("显示密码明码"), this);
    btOK = new QPushButton(QStringLiteral("确定"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    btOK->setDefault(true);
    btDel->setEnabled(false);
    btModify->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btDel), static_cast<QWidget *>(btModify),
                       static_cast<QWidget *>(cbShowPWD)})
        row->addWidget(w);
    row->addStretch();
    row->addWidget(btOK);
    row->addWidget(btCancel);
    layout->addLayout(row);

    // The default shows the editor modally. It is a replaceable function, so the add and modify
    // steps can run with something other than exec; it must answer true only for an accepted
    // editor.
    RunEditor = [](TAddWebTabForm &editor) { return editor.exec() == QDialog::Accepted; };
    connect(btAdd, &QPushButton::clicked, this, &TWebTabAcountsForm::btAddClick);
    connect(btModify, &QPushButton::clicked, this, &TWebTabAcountsForm::btModifyClick);
    connect(btDel, &QPushButton::clicked, this, &TWebTabAcountsForm::btDelClick);
    connect(cbShowPWD, &QCheckBox::toggled, this, &TWebTabAcountsForm::refreshRows);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TWebTabAcountsForm::selectionChanged);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Needs the list, both row buttons and the password check box to exist already.
    refreshRows();
}

void TWebTabAcountsForm::refreshRows()
{
    // Read before clear, which loses the selection. Rows are added in the order of m_accounts, so
    // a row number is also the index into it; sorting the list widget would break that.
    const int selected = selectedRow();
    ListView1->clear();
    for (const TWebTabAcount &a : m_accounts) {
        // The stars match the password's length, one for each character.
        const QString password = cbShowPWD->isChecked() ? a.Password : QString(a.Password.size(), QLatin1Char('*'));
        new QTreeWidgetItem(ListView1, {a.LoginName, password, a.AccountName, a.Extra});
    }
    if (selected >= 0 && selected < ListView1->topLevelItemCount())
        ListView1->setCurrentItem(ListView1->topLevelItem(selected));
    // Called directly so that the delete and modify buttons are right even when no row was
    // selected again.
    selectionChanged();
}

int TWebTabAcountsForm::selectedRow() const
{
    const QList<QTreeWidgetItem *> items = ListView1->selectedItems();
    // Answers -1 when nothing is selected, which callers test before using it as an index.
    return items.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(items.first());
}

void TWebTabAcountsForm::selectionChanged()
{
    const bool any = selectedRow() >= 0;
    btDel->setEnabled(any);
    btModify->setEnabled(any);
}

bool TWebTabAcountsForm::nameTaken(const QString &loginName, int exceptRow) const
{
    // exceptRow lets an entry keep its own name while it is modified; -1 excludes no row. With
    // "jo" and "ann" in the list, row 0 may become "JO" but not "Ann".
    for (int i = 0; i < int(m_accounts.size()); ++i)
        if (i != exceptRow && m_accounts[size_t(i)].LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TWebTabAcountsForm::btAddClick()
{
    // The editor runs a nested event loop in which this form can be destroyed. The guard then
    // turns null, and no member may be touched after that.
    QPointer<TWebTabAcountsForm> self(this);
    auto *editor = new TAddWebTabForm(m_login, m_password, m_notices, true, this);
    // Centres the editor: on a 1920 by 1080 screen at the origin, one of 408 by 288 goes to (959,
    // 539) minus (203, 143), that is (756, 396).
    if (const QScreen *screen = editor->screen())
        editor->move(screen->geometry().center() - editor->rect().center());
    const bool ok = RunEditor(*editor);
    if (!self)
        return;
    if (ok) {
        // The editor is already closed here, so a taken name means the entry is dropped and has to
        // be typed again.
        if (nameTaken(editor->AcountLoginName, -1)) {
            m_notices.Information(QStringLiteral("提示"), QStringLiteral("已存在一个名为 ") + editor->AcountLoginName +
                                                              QStringLiteral(" 的登录帐号！"));
        } else if (self) {
            // The panel's ID is stored as a number: " 12 " becomes 12, and text that is no number
            // becomes 0.
            m_accounts.push_back(TWebTabAcount{m_panel.ID.trimmed().toInt(), editor->edTitle->text().trimmed(),
                                               editor->AcountLoginName, editor->AcountPassword,
                                               editor->edExplain->text().trimmed()});
            m_changed = true;
            refreshRows();
        }
    }
    // The editor is a child of this form and is deleted with it, so deleting it after the form has
    // gone would free it twice.
    if (self)
        delete editor;
}

void TWebTabAcountsForm::btModifyClick()
{
    // The row is fixed before the editor opens. While the modal editor runs the user cannot change
    // the list, so the index still fits when the result is written back.
    const int row = selectedRow();
    if (row < 0)
        return;
    QPointer<TWebTabAcountsForm> self(this);
    auto *editor = new TAddWebTabForm(m_login, m_password, m_notices, false, this);
    editor->LoadAccount(m_accounts[size_t(row)]);
    const bool ok = RunEditor(*editor);
    if (!self)
        return;
    if (ok) {
        // Leaves out the entry's own row, so changing just its password or title is not refused as
        // a duplicate.
        if (nameTaken(editor->AcountLoginName, row)) {
            m_notices.Information(QStringLiteral("提示"), QStringLiteral("已存在一个名为 ") + editor->AcountLoginName +
                                                              QStringLiteral(" 的登录帐号！"));
        } else if (self) {
            // Replaces the whole entry in place, so its position in the list stays the same.
            m_accounts[size_t(row)] =
                TWebTabAcount{m_panel.ID.trimmed().toInt(), editor->edTitle->text().trimmed(), editor->AcountLoginName,
                              editor->AcountPassword, editor->edExplain->text().trimmed()};
            m_changed = true;
            refreshRows();
        }
    }
    if (self)
        delete editor;
}

void TWebTabAcountsForm::btDelClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_accounts.erase(m_accounts.begin() + row);
    m_changed = true;
    // Without this, refreshRows would select the entry that moved up into the deleted place, and a
    // second click on delete would remove that one too.
    ListView1->clearSelection();
    refreshRows();
}

} // namespace zam::app::web
