/*
 * Asks the user the questions of a file transfer in small modal dialogs built on one shared base.
 * A clicked button ends the dialog with its own result code, exec() returns that code, and the
 * static ActionFor functions turn it into an action code. The Ask functions wrap these steps and
 * skip the dialog when the caller already holds "skip all". The offline question has no such
 * mapping: its caller reads the dialog result and the check box.
 */
#include "app/chat/files/ConfirmDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zam::app::files {

// Cuts the format at the marker and joins the pieces, so the inserted name is never scanned again:
// "a%sb" with the name "100%s" gives "a100%sb". A format without "%s" comes back unchanged,
// without the name.
QString FillName(const QString &format, const QString &name)
{
    const qsizetype at = format.indexOf(QStringLiteral("%s"));
    if (at < 0)
        return format;
    return format.left(at) + name + format.mid(at + 2);
}

TConfirmDialogBase::TConfirmDialogBase(QWidget *parent, const QString &caption)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setModal(true);
    // A layout constructed on the dialog becomes its top-level layout; the rows added to it below
    // are owned through it, and the widgets are children of the dialog.
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText); // a peer's file name is text, never markup
    Label1->setWordWrap(true);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    // The stretch of 1 gives spare width to the texts, so the icon column keeps its size.
    top->addLayout(texts, 1);
    outer->addLayout(top);
    m_buttons = new QHBoxLayout;
    // The stretch is the row's first item, so buttons appended later gather at the right.
    m_buttons->addStretch(1);
    outer->addLayout(m_buttons);
}

// Since done() both closes the dialog and sets what exec() returns, result must be a value the
// dialog's caller can tell apart. The button is returned so that the caller can make it the
// default.
QPushButton *TConfirmDialogBase::addButton(const QString &text, int result, const char *name)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    m_buttons->addWidget(b);
    return b;
}

// The answers start at 10, clear of QDialog's own Rejected (0) and Accepted (1), so closing the
// dialog cannot be mistaken for a button.
TConfirmReplaceFileDialog::TConfirmReplaceFileDialog(QWidget *parent, const QString &fileName)
    : TConfirmDialogBase(parent, QStringLiteral("确认替换文件"))
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label1->setText(FillName(QStringLiteral("此文件夹已包含一个名为“%s”的文件。"), fileName));
    Label2->setText(QStringLiteral("是否替换？"));
    addButton(QStringLiteral("是(&Y)"), Yes, "btOK")->setDefault(true);
    addButton(QStringLiteral("全部(&A)"), YesToAll, "btYesToAll");
    addButton(QStringLiteral("否(&N)"), No, "btNO");
    addButton(QStringLiteral("全否(&B)"), NoToAll, "btNoToALL");
    addButton(QStringLiteral("取消"), Cancel, "btCancel");
    resize(421, 118);
}

uint8_t TConfirmReplaceFileDialog::ActionFor(int answer)
{
    switch (answer) {
    case Yes:
        return ActionReplace;
    case YesToAll:
        return ActionReplaceAll;
    case No:
        return ActionSkip;
    case NoToAll:
        return ActionSkipAll;
    default:
        return ActionStop; // cancel and the close box
    }
}

TConfirmCannotLoadFileDialog::TConfirmCannotLoadFileDialog(QWidget *parent, const QString &path)
    : TConfirmDialogBase(parent, QStringLiteral("提示"))
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label1->setText(FillName(QStringLiteral("无法读取文件“%s”。"), path));
    Label2->setText(QStringLiteral("请先关闭此文件。"));
    addButton(QStringLiteral("重试(&R)"), Retry, "btOK")->setDefault(true);
    addButton(QStringLiteral("跳过(&N)"), Ignore, "btNO");
    addButton(QStringLiteral("全部跳过(&A)"), NoToAll, "btNoToALL");
    resize(421, 118);
}

// Closing the box gives QDialog::Rejected (0), which matches no answer, so a handed value of 2
// comes back as 2.
uint8_t TConfirmCannotLoadFileDialog::ActionFor(int answer, uint8_t handed)
{
    switch (answer) {
    case Retry:
        return ActionRetry;
    case Ignore:
        return ActionSkip;
    case NoToAll:
        return ActionSkipAll;
    default:
        return handed;
    }
}

TConfirmSendOfflineFileDialog::TConfirmSendOfflineFileDialog(QWidget *parent)
    : TConfirmDialogBase(parent, QStringLiteral("发送离线文件"))
{
    Label1->setText(QStringLiteral("对方不在线，是否发送离线文件？"));
    Label2->hide();
    CheckBox1 = new QCheckBox(QStringLiteral("以后不再提醒"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Index 0 is before the stretch, which puts the check box at the left edge and the buttons at
    // the right.
    m_buttons->insertWidget(0, CheckBox1);
    addButton(QStringLiteral("确定"), QDialog::Accepted, "btOK")->setDefault(true);
    addButton(QStringLiteral("取消"), QDialog::Rejected, "btCancel");
    resize(308, 108);
}

// Independent of the button pressed: a tick followed by cancel still reads true, so the caller
// weighs both.
bool TConfirmSendOfflineFileDialog::DontAskAgain() const
{
    return CheckBox1->isChecked();
}

uint8_t AskReplace(QWidget *parent, const QString &fileName, uint8_t handed)
{
    // Only "skip all" avoids the question; with any other handed value the dialog opens and its
    // answer alone decides.
    if (handed == ActionSkipAll)
        return handed;
    TConfirmReplaceFileDialog dialog(parent, fileName);
    return TConfirmReplaceFileDialog::ActionFor(dialog.exec());
}

uint8_t AskCannotLoad(QWidget *parent, const QString &path, uint8_t handed)
{
    if (handed == ActionSkipAll)
        return handed;
    TConfirmCannotLoadFileDialog dialog(parent, path);
    return TConfirmCannotLoadFileDialog::ActionFor(dialog.exec(), handed);
}

} // namespace zam::app::files
