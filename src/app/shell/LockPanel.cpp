/*
 * Judges an unlock answer and shows the lock screen. The panel itself neither asks for the
 * password nor lifts the lock: a click runs OnUnlock, and DecideUnlock judges an answer through
 * the comparison its caller supplies.
 */
#include "app/shell/LockPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zam::app {

// Three spaces keep the lock just as a cancel does, while " abc" is compared with its leading
// space. Without a comparison function no text unlocks, and the outcome is WrongPassword.
UnlockOutcome DecideUnlock(const std::optional<QString> &answer, const std::function<bool(const QString &)> &matches)
{
    if (!answer || answer->trimmed().isEmpty())
        return UnlockOutcome::StayLocked;
    // The answer goes to the comparison as typed: no trimming, no case folding.
    return matches && matches(*answer) ? UnlockOutcome::Unlocked : UnlockOutcome::WrongPassword;
}

TLockPanel::TLockPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlLocked"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 40, 20, 20);
    layout->setSpacing(12);
    layout->addStretch(1);
    m_head = new QLabel(this);
    m_head->setObjectName(QStringLiteral("img_lock_head"));
    m_head->setFixedSize(64, 64);
    m_head->setAlignment(Qt::AlignCenter);
    m_head->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_head, 0, Qt::AlignHCenter);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("btn_lock_DisplayName"));
    m_name->setAlignment(Qt::AlignCenter);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    layout->addWidget(m_name);
    auto *text = new QLabel(QStringLiteral("主界面已锁定"), this);
    text->setObjectName(QStringLiteral("txt_locked"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    m_unlock = new QPushButton(QStringLiteral("解锁(&U)"), this);
    m_unlock->setObjectName(QStringLiteral("btn_unlock"));
    // OnUnlock is looked up at the click, so it may be set after construction; while unset, the
    // button does nothing.
    connect(m_unlock, &QPushButton::clicked, this, [this] {
        if (OnUnlock)
            OnUnlock();
    });
    layout->addWidget(m_unlock, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

void TLockPanel::ShowOwner(const QString &displayName, const QString &stateCaption, const QPixmap &head)
{
    // arg() applies to the literal alone, so a display name containing %1 stays intact. "Ann" and
    // "Away" give "Ann(Away)".
    m_name->setText(displayName + QStringLiteral("(%1)").arg(stateCaption));
    // A null picture keeps the one shown before. The 60 pixels leave room for the frame inside the
    // fixed 64.
    if (!head.isNull())
        m_head->setPixmap(head.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString TLockPanel::OwnerText() const
{
    return m_name->text();
}

} // namespace zam::app
