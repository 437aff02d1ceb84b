#include "app/services/MyInputBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace zam::app {

namespace {
std::function<void(TMyInputBoxForm &)> g_hook;
}

InputBoxKind InputBoxKindOf(const QString &caption)
{
    if (caption == QStringLiteral("输入密码") || caption == QStringLiteral("解锁"))
        return InputBoxKind::Password;
    if (caption == QStringLiteral("修改备注手机号码") || caption == QStringLiteral("修改备注电话号码"))
        return InputBoxKind::Phone;
    return InputBoxKind::Text;
}

TMyInputBoxForm::TMyInputBoxForm(const QString &caption, const QString &prompt, const QString &defaultText,
                                 int maxLength, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TMyInputBoxForm"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(13, 12, 13, 10);
    m_hint = new QLabel(prompt, this);
    m_hint->setObjectName(QStringLiteral("lbHint"));
    m_hint->setFixedWidth(252);
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditInput"));
    m_edit->setFixedWidth(263);
    const InputBoxKind kind = InputBoxKindOf(caption);
    if (kind == InputBoxKind::Password)
        m_edit->setEchoMode(QLineEdit::Password);
    else if (kind == InputBoxKind::Phone)
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), m_edit));
    m_edit->setMaxLength(std::max(0, maxLength));
    m_edit->setText(defaultText);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(289, 100)));
    m_edit->setFocus();
}

void SetInputBoxHookForTest(std::function<void(TMyInputBoxForm &)> hook)
{
    g_hook = std::move(hook);
}

std::optional<QString> AskInputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                                   int maxLength, QWidget *parent)
{
    // The modal loop serves other events: the box is checked before it is read.
    QPointer<TMyInputBoxForm> box = new TMyInputBoxForm(caption, prompt, defaultText, maxLength, parent);
    int result = QDialog::Rejected;
    if (g_hook) {
        g_hook(*box);
        result = box ? box->result() : QDialog::Rejected;
    } else {
        result = box->exec();
    }
    std::optional<QString> value;
    if (box && result == QDialog::Accepted)
        value = box->EditInput()->text();
    delete box.data();
    return value;
}

QString ShowInputBox(const QString &caption, const QString &prompt, const QString &defaultText, int maxLength,
                     QWidget *parent)
{
    return AskInputBox(caption, prompt, defaultText, maxLength, parent).value_or(defaultText);
}

TProcessingForm::TProcessingForm(QWidget *owner, const QString &text)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TProcessingForm"));
    setFixedSize(252, 60);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new QLabel(text, this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAlignment(Qt::AlignCenter);
    m_panel->setFrameShape(QFrame::Panel);
    m_panel->setFrameShadow(QFrame::Raised);
    m_panel->setAutoFillBackground(true);
    layout->addWidget(m_panel);
    if (owner) {
        const QRect r = owner->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

QString TProcessingForm::Text() const
{
    return m_panel->text();
}

void TProcessingForm::SetText(const QString &text)
{
    m_panel->setText(text);
}

} // namespace zam::app
