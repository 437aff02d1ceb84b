#include "app/chat/UnreadBox.h"

#include "base/Paths.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zam::app {

TNotReadMessageBoxForm::TNotReadMessageBoxForm(const NotReadList &queue, Hooks hooks, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_queue(queue)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("NotReadMessageBoxForm"));
    setWindowTitle(UnreadBoxCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::Tool);
    setMinimumWidth(188);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setMinimumWidth(188);
    outer->addWidget(m_panel);
    m_layout = new QVBoxLayout(m_panel);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    m_showAll = new QToolButton(m_panel);
    m_showAll->setObjectName(QStringLiteral("btShowAll"));
    m_showAll->setText(ShowAllCaption);
    m_showAll->setFixedSize(71, 22);
    m_layout->addStretch(1);
    m_layout->addWidget(m_showAll, 0, Qt::AlignRight);
    connect(m_showAll, &QToolButton::clicked, this, &TNotReadMessageBoxForm::ShowAll);
    m_leaveTimer.setInterval(100);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] { CheckPointer(QCursor::pos()); });
}

void TNotReadMessageBoxForm::hideEvent(QHideEvent *event)
{
    m_leaveTimer.stop();
    TZamtrelSkinForm::hideEvent(event);
}

void TNotReadMessageBoxForm::CheckPointer(const QPoint &globalPos)
{
    // QRect::contains counts the left and top edges in and the right and bottom ones out, as the pointer test wants.
    const QRect own(frameGeometry().topLeft(), frameGeometry().size());
    if (m_keepOpen.contains(globalPos) || own.contains(globalPos))
        return;
    m_leaveTimer.stop();
    if (isVisible())
        hide();
}

void TNotReadMessageBoxForm::PopupAt(const QPoint &at)
{
    Popup();
    if (!isVisible())
        return;
    if (!at.isNull())
        move(at.x() - width() / 2, y());
    // From the top of the box to the icon, 20 pixels either side of where the pointer came from: moving up from the
    // icon into the box keeps it open, moving away hides it.
    const QRect box = frameGeometry();
    const int top = std::min(box.top(), at.y() - 20);
    const int bottom = std::max(box.top() + box.height(), at.y() + 20);
    m_keepOpen = QRect(at.x() - 20, top, 40, bottom - top);
    m_leaveTimer.start();
}

void TNotReadMessageBoxForm::freeButtons()
{
    // The buttons are rebuilt from a button's own click (its entry opened and left the queue): each leaves the box at
    // once and is freed after the click has been handled.
    for (QToolButton *b : std::as_const(m_buttons)) {
        m_layout->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
}

void TNotReadMessageBoxForm::RebuildButtons()
{
    freeButtons();
    if (m_queue.IsEmpty()) {
        hide();
        return;
    }
    const QStringList keys = m_queue.Keys();
    const QList<TUnreadButton> buttons = UnreadButtons(m_queue, m_hooks.Names);
    int row = 0;
    for (const TUnreadButton &entry : buttons) {
        auto *b = new QToolButton(m_panel);
        b->setText(entry.Caption);
        b->setIcon(QIcon(paths::assetPath(entry.Icon)));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFixedHeight(22);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QString key = keys.value(entry.EntryIndex);
        connect(b, &QToolButton::clicked, this, [this, key] {
            if (m_hooks.OpenEntry)
                m_hooks.OpenEntry(key);
        });
        m_layout->insertWidget(row++, b);
        m_buttons << b;
    }
    m_panel->setFixedHeight(UnreadPanelHeight(int(m_buttons.size())));
    adjustSize();
}

void TNotReadMessageBoxForm::ShowAll()
{
    hide();
    for (int i = 0; i < ShowAllLimit && !m_queue.IsEmpty(); ++i) {
        if (m_hooks.Connected && !m_hooks.Connected())
            break;
        const QString key = m_queue.Keys().constFirst();
        const int before = m_queue.KeyCount();
        if (m_hooks.OpenEntry)
            m_hooks.OpenEntry(key);
        // An entry that could not be opened stays; stop rather than loop on it.
        if (m_queue.KeyCount() >= before)
            break;
    }
}

void TNotReadMessageBoxForm::Popup()
{
    RebuildButtons();
    if (m_queue.IsEmpty())
        return;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 4, area.bottom() - height() - 4);
    }
    show();
    raise();
}

} // namespace zam::app
