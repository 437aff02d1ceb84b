#include "app/chat/UnreadBox.h"

#include "base/Paths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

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
}

void TNotReadMessageBoxForm::freeButtons()
{
    for (QToolButton *b : std::as_const(m_buttons))
        delete b;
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
