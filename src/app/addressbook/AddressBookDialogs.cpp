/*
 * Builds the modal dialogs for a new group and for a contact, and offers them with an input box
 * and a save-file box through DialogAddressBookPrompts. A prompt creates its form on the stack,
 * calls Setup, runs exec and then takes the answer from the widgets, which still hold their text
 * after the window closes. Lengths are limited twice: setMaxLength counts characters during
 * typing, and gbkCut bounds the text as it is handed out.
 */
#include "app/addressbook/AddressBookDialogs.h"

#include "app/services/UserNotices.h"
#include "base/Gbk.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// Discards typed characters other than the digits (backspace, arrows and the like pass): the old phone numbers with
// dashes stay editable, which a validator would not allow.
class DigitKeysOnly : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows the key. Only key presses are examined, so a number set by the
    // program, dashes included, reaches the field unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Arrow keys carry no text and backspace carries an unprintable character, so both
            // pass. isDigit also accepts the digits of other scripts; the bound of 128 leaves just
            // 0 to 9.
            if (!text.isEmpty() && text[0].isPrint() &&
                !(text.size() == 1 && text[0].isDigit() && text[0] < QChar(128)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Creates both buttons as children of the dialog and hands them back through the references.
// Cancel is connected here, but OK is left to the caller, because one form checks its input first
// and the other accepts at once.
QHBoxLayout *buttonRow(QDialog *d, QPushButton *&ok, QPushButton *&cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ok = new QPushButton(QStringLiteral("确定"), d);
    // The default button is the one that Enter presses in a dialog.
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), d);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

TAddGroupForm::TAddGroupForm(IUserNotices &notices, QWidget *parent)
    : QDialog(parent)
    , m_notices(notices)
{
    setObjectName(QStringLiteral("AddGroupForm"));
    setFixedSize(289, 193);
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditName = new QLineEdit(this);
    EditName->setMaxLength(500);
    cmbBranch = new QComboBox(this);
    form->addRow(QStringLiteral("组名称"), EditName);
    form->addRow(QStringLiteral("添加到组"), cmbBranch);
    l->addLayout(form);
    l->addStretch(1);
    // buttonRow sets btOK and btCancel, so the connect below has to come after it.
    l->addLayout(buttonRow(this, btOK, btCancel));
    connect(btOK, &QPushButton::clicked, this, &TAddGroupForm::btOKClick);
}

void TAddGroupForm::Setup(const QString &caption, const QString &defaultPath, const QStringList &paths)
{
    setWindowTitle(caption);
    // Kept for the duplicate check in btOKClick.
    m_paths = paths;
    EditName->clear();
    cmbBranch->clear();
    cmbBranch->addItems(paths);
    // A default path missing from the list gives index -1, which leaves no group selected; OK then
    // closes the dialog as a cancel.
    cmbBranch->setCurrentIndex(int(paths.indexOf(defaultPath)));
}

void TAddGroupForm::btOKClick()
{
    QPointer<TAddGroupForm> self(this);
    const QString name = EditName->text().trimmed();
    // A blank name or a missing parent group counts as cancelling, without a message.
    if (name.isEmpty() || cmbBranch->currentIndex() < 0) {
        reject();
        return;
    }
    // Builds the path the new group would have and looks for it among the existing ones: parent
    // "A\" and name "B" give "A\B\". The comparison is case-sensitive.
    if (m_paths.contains(cmbBranch->currentText() + name + QLatin1Char('\\'))) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("已存在相同名称的组！"));
        return; // the window stays open for another name
    }
    if (self)
        accept();
}

QString TAddGroupForm::Result() const
{
    // 300 Chinese characters pass the edit's limit of 500 but take 600 bytes in GBK, so the cut is
    // still needed here.
    const QString name = gbkCut(EditName->text().trimmed(), 500);
    // result() is Accepted only after accept(), so text left in the field by a cancelled dialog is
    // not returned.
    if (result() != Accepted || name.isEmpty())
        return {};
    return cmbBranch->currentText() + QLatin1Char('\n') + name;
}

TAddrBookUserForm::TAddrBookUserForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AddrBookUserForm"));
    setFixedSize(428, 292);
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // One filter serves both number fields; the dialog is its parent and deletes it.
    auto *digits = new DigitKeysOnly(this);
    EditName = new QLineEdit(this);
    EditName->setMaxLength(200);
    EditMobile = new QLineEdit(this);
    EditMobile->setMaxLength(20);
    EditMobile->installEventFilter(digits);
    cmbBranch = new QComboBox(this);
    editTel = new QLineEdit(this);
    editTel->setMaxLength(20);
    editTel->installEventFilter(digits);
    editEmail = new QLineEdit(this);
    editEmail->setMaxLength(500);
    memoRemark = new QPlainTextEdit(this);
    memoRemark->setFixedHeight(48);
    EditRemarkName = new QLineEdit(this);
    EditRemarkName->setMaxLength(200);
    form->addRow(QStringLiteral("姓名"), EditName);
    form->addRow(QStringLiteral("手机"), EditMobile);
    form->addRow(QStringLiteral("组名称"), cmbBranch);
    form->addRow(QStringLiteral("电话"), editTel);
    form->addRow(QStringLiteral("电子邮箱"), editEmail);
    form->addRow(QStringLiteral("备注"), memoRemark);
    form->addRow(QStringLiteral("备注名称"), EditRemarkName);
    l->addLayout(form);
    l->addLayout(buttonRow(this, btOK, btCancel));
    // OK accepts without looking at the fields; ContactDialog turns down a blank name afterwards.
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    EditName->setFocus();
}

void TAddrBookUserForm::Setup(const QString &caption, const AbContact &c, const QStringList &paths, bool groupFixed)
{
    setWindowTitle(caption);
    EditName->setText(c.Name);
    EditRemarkName->setText(c.RemarkName);
    EditMobile->setText(c.Mobile);
    editTel->setText(c.Tel);
    editEmail->setText(c.Email);
    memoRemark->setPlainText(c.Remark);
    cmbBranch->clear();
    cmbBranch->addItems(paths);
    // The first path is preselected whatever c.GroupId says, so the order of paths decides which
    // group is shown.
    cmbBranch->setCurrentIndex(paths.isEmpty() ? -1 : 0);
    // A disabled box still has its current text, so Read returns the fixed group as well.
    cmbBranch->setEnabled(!groupFixed);
}

// Overwrites only the fields that have a widget here; Key and GroupId keep what the caller put in.
// The chosen group comes back as a path, which the caller has to match to a group.
void TAddrBookUserForm::Read(AbContact &c, QString &groupPath) const
{
    // The limits count GBK bytes, as the server stores them.
    c.Name = gbkCut(EditName->text(), 200);
    c.RemarkName = gbkCut(EditRemarkName->text(), 200);
    c.Mobile = gbkCut(EditMobile->text(), 20);
    c.Tel = gbkCut(editTel->text(), 20);
    c.Email = gbkCut(editEmail->text(), 500);
    // The remark is one line of the command's text: its line breaks become blanks.
    c.Remark = gbkCut(memoRemark->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(' ')), 500);
    groupPath = cmbBranch->currentText();
}

// value supplies the initial text and receives the answer. Cancelling leaves it unchanged, while
// OK on an empty field returns true with an empty value.
bool DialogAddressBookPrompts::InputBox(const QString &caption, const QString &prompt, QString &value, int maxLength)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = gbkCut(answer, maxLength);
    return ok;
}

QString DialogAddressBookPrompts::AddGroupDialog(const QString &caption, const QString &defaultPath,
                                                 const QStringList &paths)
{
    TAddGroupForm form(m_notices, m_parent);
    form.Setup(caption, defaultPath, paths);
    form.exec();
    // Result checks the outcome itself, so the return value of exec is not needed.
    return form.Result();
}

bool DialogAddressBookPrompts::ContactDialog(const QString &caption, AbContact &contact, QString &groupPath,
                                             const QStringList &paths, bool groupFixed)
{
    TAddrBookUserForm form(m_parent);
    form.Setup(caption, contact, paths, groupFixed);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Working on a copy leaves contact untouched if the name turns out blank, and carries over the
    // fields the form does not show.
    AbContact edited = contact;
    form.Read(edited, groupPath);
    // A name of nothing but blanks is handled like a cancelled dialog.
    if (edited.Name.trimmed().isEmpty())
        return false;
    contact = edited;
    return true;
}

QString DialogAddressBookPrompts::SaveFileName(const QString &title, const QString &defaultName, const QString &filter)
{
    // The dialog opens in the home directory with defaultName filled in; cancelling gives an empty
    // string.
    return QFileDialog::getSaveFileName(m_parent, title, QDir::home().filePath(defaultName), filter);
}

} // namespace zam::app
