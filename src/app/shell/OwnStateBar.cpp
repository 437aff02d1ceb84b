/*
 * Builds the own user's bar with its state menu and keeps both in step with the login. New data
 * enters through TOwnStateBar::Show, which passes an OwnStateInfo through the rules of OwnState.h,
 * fills the widgets and finally moves the menu's check mark. Input leaves through std::function
 * members that are tested when the click or pointer move happens, so an owner may set them after
 * construction or leave them empty. A menu click only calls its hook; the bar shows a new state
 * when Show is called again.
 */
#include "app/shell/OwnStateBar.h"
#include "app/shell/SignatureEditor.h"

#include <QEvent>

#include "base/Paths.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

// Both an empty file name and a name whose file is not there lead to the painted dot. The
// existence test is needed because a QIcon built from a missing path reports no error and simply
// shows nothing.
QIcon StateIcon(int state, bool big)
{
    const QString relative = big ? BigStateIconFile(state) : TrayStateIconFile(state);
    if (!relative.isEmpty()) {
        const QString file = paths::assetPath(relative);
        if (QFileInfo::exists(file))
            return QIcon(file);
    }
    // No picture installed for the state: a dot in the colour the contact views use for it.
    static const QColor colours[] = {QColor(0x9e, 0x9e, 0x9e), QColor(0x2e, 0xb8, 0x4b), QColor(0xf0, 0xa0, 0x20),
                                     QColor(0xd9, 0x3a, 0x2f), QColor(0x8e, 0x2d, 0xc5), QColor(0x60, 0x7d, 0x8b)};
    const int size = big ? 24 : 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The clamp keeps the index inside the six colours: -1 takes the first, 9 the last.
    const QColor c = colours[std::clamp(state, 0, 5)];
    p.setPen(QPen(c.darker(140), 1));
    // State 5 is a white disc with a coloured rim, so it differs from the filled dots in more than
    // colour.
    p.setBrush(state == 5 ? QBrush(Qt::white) : QBrush(c));
    p.drawEllipse(QRectF(2.5, 2.5, size - 5, size - 5));
    // These states get two clock hands scaled to the dot: at size 16 a pen 2 wide draws from (8,
    // 4.8) to the centre (8, 8), then on to (10.88, 9.92).
    if (state == 2 || state == 3 || state == 4) {
        p.setPen(QPen(Qt::white, size / 8.0));
        p.drawLine(QPointF(size / 2.0, size * 0.3), QPointF(size / 2.0, size / 2.0));
        p.drawLine(QPointF(size / 2.0, size / 2.0), QPointF(size * 0.68, size * 0.62));
    }
    return QIcon(pixmap);
}

// Tries the sources in order until one loads; a file that is gone or unreadable leaves the pixmap
// null and so leads to the next. The plain square at the end means that callers can scale the
// result without a null test.
QPixmap OwnHeadPicture(const QString &file)
{
    QPixmap head;
    if (!file.isEmpty())
        head.load(file);
    for (const char *fallback : {"Images/Small/DefaultHeadImage_48.bmp", "ContactViews/HeadBig.png"}) {
        if (!head.isNull())
            break;
        head.load(paths::assetPath(QLatin1String(fallback)));
    }
    if (head.isNull()) {
        head = QPixmap(48, 48);
        head.fill(QColor(0xd6, 0xe4, 0xf2));
    }
    return head;
}

TStateMenu::TStateMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("ppChangeStates"));
    // Adds a checkable command and enters it in m_actions, the map that Action, UpdateChecks and
    // SetCommandsEnabled work on. A command added without this helper has to be entered by hand,
    // as the two plain ones below are.
    auto add = [this](const char *name, const QString &caption, int state) {
        QAction *a = addAction(StateIcon(state), caption);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        a->setData(state);
        m_actions[QLatin1String(name)] = a;
        return a;
    };
    for (const StateCommand &c : StateCommands()) {
        QAction *a = add(c.name, c.caption, c.state);
        // Copies for the handler, so that it does not depend on the loop variable. The caption is
        // sent as the text of the state.
        const int state = c.state;
        const QString caption = c.caption;
        connect(a, &QAction::triggered, this, [this, state, caption] {
            if (OnChangeState)
                OnChangeState(state, caption);
        });
    }
    // The 2 only picks the icon and the action's data; the handler passes no state and leaves the
    // question to OnOtherState.
    QAction *other = add(kOtherStateAction, QStringLiteral("其它..."), 2);
    connect(other, &QAction::triggered, this, [this] {
        if (OnOtherState)
            OnOtherState();
    });
    // Meal, meeting and telephone stay in the menu for the check mark of a state set elsewhere, but are not offered.
    for (const char *name : {"actRepast", "actMeeting", "actPhone"})
        Action(QLatin1String(name))->setVisible(false);
    addSeparator();
    QAction *trip = addAction(QStringLiteral("出差(&L)..."));
    trip->setObjectName(QStringLiteral("actOfflieAutoResponse"));
    m_actions[trip->objectName()] = trip;
    connect(trip, &QAction::triggered, this, [this] {
        if (OnBusinessTrip)
            OnBusinessTrip();
    });
    addSeparator();
    QAction *personal = addAction(QStringLiteral("个人设置(&P)..."));
    personal->setObjectName(QStringLiteral("actPersonalSet"));
    m_actions[personal->objectName()] = personal;
    connect(personal, &QAction::triggered, this, [this] {
        if (OnPersonalSettings)
            OnPersonalSettings();
    });
    // Going offline is the logout command of the window; the menu keeps the entry hidden for its check mark.
    QAction *offline = add(kOfflineAction, QStringLiteral("离线"), 0);
    offline->setVisible(false);
    connect(offline, &QAction::triggered, this, [this] {
        if (OnOffline)
            OnOffline();
    });
}

// Null for an unknown name. The constructor uses the result untested, so the three names it hides
// must stay among StateCommands().
QAction *TStateMenu::Action(const QString &name) const
{
    const auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

// Sets each action and not just the new one, because a click on a checkable action flips its mark
// by itself; this pass restores the marks from the real state. setChecked does not emit triggered,
// so no state command is run from here.
void TStateMenu::UpdateChecks(bool ownUserKnown, int state, const QString &leaveMessage)
{
    const QString checked = CheckedStateAction(ownUserKnown, state, leaveMessage);
    for (const auto &[name, action] : m_actions)
        action->setChecked(name == checked);
}

// Sees the label's events because the constructor installed the bar as filter on m_head. The enter
// hook gets the label's top edge in screen coordinates, not the pointer's position.
bool TOwnStateBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_head) {
        if (event->type() == QEvent::Enter && OnHeadImageEnter)
            OnHeadImageEnter(m_head->mapToGlobal(QPoint(0, 0)).y());
        else if (event->type() == QEvent::Leave && OnHeadImageLeave)
            OnHeadImageLeave();
    }
    return QWidget::eventFilter(watched, event);
}

void TStateMenu::SetCommandsEnabled(bool enabled)
{
    for (const auto &[name, action] : m_actions)
        action->setEnabled(enabled);
}

TOwnStateBar::TOwnStateBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlTop"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 4);
    outer->setSpacing(4);
    auto *row = new QHBoxLayout;
    m_head = new QLabel(this);
    m_head->setObjectName(QStringLiteral("imgHeadImage"));
    m_head->setFixedSize(48, 48);
    m_head->setFrameShape(QFrame::StyledPanel);
    m_head->installEventFilter(this);
    row->addWidget(m_head, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_stateIcon = new QLabel(this);
    m_stateIcon->setObjectName(QStringLiteral("imgBigState"));
    m_stateIcon->setFixedSize(24, 24);
    nameRow->addWidget(m_stateIcon);
    m_name = new QToolButton(this);
    m_name->setObjectName(QStringLiteral("spbDisplayName"));
    m_name->setAutoRaise(true);
    m_name->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont bold = m_name->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_name->setFont(bold);
    nameRow->addWidget(m_name);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // Parented to the bar, because QToolButton::setMenu does not take ownership of the menu.
    m_menu = new TStateMenu(this);
    m_stateButton = new QToolButton(this);
    m_stateButton->setObjectName(QStringLiteral("spbMyState"));
    m_stateButton->setAutoRaise(true);
    m_stateButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_stateButton->setPopupMode(QToolButton::InstantPopup);
    m_stateButton->setMenu(m_menu);
    column->addWidget(m_stateButton, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    outer->addLayout(row);

    m_watchword = new QLabel(this);
    m_watchword->setObjectName(QStringLiteral("spbWatchword"));
    outer->addWidget(m_watchword);

    m_tools = new QHBoxLayout;
    m_tools->setSpacing(2);
    m_lock = new QToolButton(this);
    m_lock->setObjectName(QStringLiteral("btn_lock"));
    m_lock->setText(QStringLiteral("锁定"));
    m_lock->setToolTip(QStringLiteral("锁定主界面"));
    m_lock->setAutoRaise(true);
    connect(m_lock, &QToolButton::clicked, this, [this] {
        if (OnLock)
            OnLock();
    });
    // The stretch comes first, so the lock button and whatever AddToolButton appends after it stay
    // at the right edge.
    m_tools->addStretch(1);
    m_tools->addWidget(m_lock);
    outer->addLayout(m_tools);
}

// Adding the button to the bar's layout also makes the bar its parent, which then frees it.
void TOwnStateBar::AddToolButton(QToolButton *button)
{
    m_tools->addWidget(button);
}

void TOwnStateBar::Show(const OwnStateInfo &own, const QString &stateCaption)
{
    const QString text = OwnStateText(own.state, own.leaveMessage, stateCaption);
    m_name->setText(own.displayName);
    m_name->setToolTip(own.displayName + QStringLiteral("（") + text + QStringLiteral("）"));
    m_stateButton->setText(text);
    m_stateButton->setIcon(StateIcon(own.state));
    m_stateIcon->setPixmap(StateIcon(own.state, true).pixmap(24, 24));
    const QPixmap head = OwnHeadPicture(own.headImage);
    m_head->setPixmap(head.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The text may take the bar's width less 86, but at least 120: a bar 300 wide gives 214, one
    // 180 wide gives 120 instead of 94.
    const QString watchword = WatchwordCaption(own.watchword);
    // Fitted to the bar; the full text is the hint only when it was cut (the signature editor refits it on resizes).
    const FittedCaption fitted =
        FitWatchwordCaption(watchword, m_watchword->fontMetrics(), std::max(120, width() - 86));
    m_watchword->setText(fitted.caption);
    m_watchword->setToolTip(fitted.hintShown ? watchword : QString());
    // Keeps the uncut text on the label, whose visible text may be shortened; WatchwordText reads
    // it back from here.
    m_watchword->setProperty("watchword", watchword);
    m_menu->UpdateChecks(own.known, own.state, own.leaveMessage);
}

QString TOwnStateBar::NameHint() const
{
    return m_name->toolTip();
}

QString TOwnStateBar::WatchwordText() const
{
    return m_watchword->property("watchword").toString();
}

} // namespace zam::app
