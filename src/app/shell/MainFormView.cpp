// The main window's view options: the view menu, what its entries change, and where each option is written.
#include "app/contacts/ContactPages.h"
#include "app/shell/MainForm.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/ViewStyleMenu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

// Lays out one row of buttons: message history, find users and custom faces at the left, the view
// button at the right end. The first three are made only when m_env supplies their callback, so a
// window without one shows no dead button.
void TMainForm::buildViewMenu(QVBoxLayout *layout)
{
    m_viewMenu = new TViewStyleMenu(this);
    ApplyPopupMenuStyle(*m_viewMenu, 0x00FFFFFF, 0x00C08040);
    // The menu reports an action by name and new check state; ViewMenuTriggered does the work.
    m_viewMenu->OnTriggered = [this](const QString &action, bool checked) { ViewMenuTriggered(action, checked); };
    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    auto *button = new QToolButton(m_workArea);
    button->setObjectName(QStringLiteral("spbContacterViewStyle"));
    button->setText(QStringLiteral("显示方式(&V)"));
    button->setToolTip(QStringLiteral("更改联系人的显示方式"));
    button->setAutoRaise(true);
    // The checks are refreshed before the menu opens, because the remark and enterprise settings
    // are read from the client and can change without passing through this menu.
    connect(button, &QToolButton::clicked, this, [this, button] {
        UpdateViewMenuChecks();
        m_viewMenu->PopupBelow(button);
        qCInfo(lcShell) << "view menu shown";
    });
    if (m_env.openMessagesManager) {
        auto *history = new QToolButton(m_workArea);
        history->setObjectName(QStringLiteral("spbHistroyMessage"));
        history->setText(QStringLiteral("消息管理器(&H)"));
        history->setAutoRaise(true);
        connect(history, &QToolButton::clicked, this, [this] { m_env.openMessagesManager(); });
        row->addWidget(history);
    }
    if (m_env.findUsers) {
        auto *find = new QToolButton(m_workArea);
        auto *action = new QAction(QStringLiteral("查找/添加好友(&S)..."), find);
        action->setObjectName(QStringLiteral("actFindUsers"));
        action->setIconText(QStringLiteral("查找/添加好友(&S)")); // shown by the button, so Alt+S presses it
        connect(action, &QAction::triggered, this, [this] { m_env.findUsers(); });
        find->setDefaultAction(action);
        find->setAutoRaise(true);
        row->addWidget(find);
    }
    if (m_env.customFacesManager) {
        auto *faces = new QToolButton(m_workArea);
        auto *action = new QAction(QStringLiteral("表情管理(&E)..."), faces);
        action->setObjectName(QStringLiteral("actCustomFacesManager"));
        // The button shows the icon text: set with its mnemonic, Alt+E presses it.
        action->setIconText(QStringLiteral("表情管理(&E)"));
        connect(action, &QAction::triggered, this, [this] { m_env.customFacesManager(); });
        faces->setDefaultAction(action);
        faces->setAutoRaise(true);
        row->addWidget(faces);
    }
    // The stretch takes the spare width and so pushes the view button to the right.
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    UpdateViewMenuChecks();
}

// Collects the state from three holders: m_style for pictures, captions and tree, m_groups for
// grouping, and the client for remarks and enterprise mode. Without a menu it does nothing, so it
// may be called before buildViewMenu.
void TMainForm::UpdateViewMenuChecks()
{
    if (!m_viewMenu)
        return;
    ViewMenuState s;
    s.lvStyle = m_style.LVStyle;
    s.captionStyle = m_style.LVCaptionStyle;
    s.showTree = m_style.ShowTree;
    s.showGroup = m_groups.ShowGroup;
    s.showRemark = m_env.client.ShowRemark();
    s.enterpriseMode = m_env.client.EnterpriseMode();
    m_viewMenu->ShowState(s);
}

// The pages receive m_groups and not the argument, so m_groups must already hold the new choice
// when this runs. Pages that already have the value are not rebuilt.
void TMainForm::applyShowGroup(bool value)
{
    // The store has kept and written the choice (before the first login only kept, as there is no user file yet).
    if (m_contacts && m_contacts->Groups().ShowGroup != value) {
        m_contacts->SetGroups(m_groups);
        m_contacts->RebuildContacterViews();
    }
    UpdateViewMenuChecks();
}

// Dispatches on the action's name. Every branch ends in UpdateViewMenuChecks, which brings the
// menu back in line with the stored state even when nothing was changed.
void TMainForm::ViewMenuTriggered(const QString &action, bool checked)
{
    // The position in the list is the value stored in LVStyle: actShowSmallHeadImage stands at
    // index 2, so choosing it stores 2. Reordering the list would change the meaning of saved
    // options.
    static const QStringList pictures{QStringLiteral("actShowBigHeadImage"), QStringLiteral("actShowMiddleHeadImage"),
                                      QStringLiteral("actShowSmallHeadImage"),
                                      QStringLiteral("actShowNormalHeadImage")};
    // Works the same way for LVCaptionStyle: actShowLoginName gives 1.
    static const QStringList captions{QStringLiteral("actShowDisplayName"), QStringLiteral("actShowLoginName"),
                                      QStringLiteral("actShowAllName")};
    // Without contact pages the choice is still kept and saved; there is just no view to restyle.
    const auto applyToViews = [this] {
        if (m_contacts)
            m_contacts->ApplyViewStyle(m_style.LVStyle, m_style.LVCaptionStyle);
    };
    // indexOf gives -1 for a name outside the list, which lets the chain go on to the next test.
    if (const int p = int(pictures.indexOf(action)); p >= 0) {
        m_style.LVStyle = p;
        applyToViews();
        m_options.SaveStyle();
    } else if (const int c = int(captions.indexOf(action)); c >= 0) {
        m_style.LVCaptionStyle = c;
        applyToViews();
        m_options.SaveStyle();
    } else if (action == QLatin1String("actShowTree")) {
        m_style.ShowTree = checked;
        // The tree shows small pictures at most; "no pictures" stays.
        if (checked && m_style.LVStyle != 3) {
            // A style of 0 or 1 becomes 2 here and is saved that way; turning the tree off later
            // does not bring the former size back.
            m_style.LVStyle = 2;
            applyToViews();
        }
        // Saved after both fields are settled, so one write holds the tree choice together with
        // the picture size it forced.
        m_options.SaveStyle();
        if (m_contacts)
            m_contacts->RebuildContacterViews();
    } else if (action == QLatin1String("actShowGroup")) {
        // Only the store is told here; bringing the contact pages in line is the work of
        // applyShowGroup.
        m_options.SetShowGroup(checked);
    } else if (action == QLatin1String("actShowRemark")) {
        // The client holds this option, not m_style, so SaveStyle is not called; the views are
        // restyled to pick up the other captions.
        m_env.client.SetShowRemark(checked);
        applyToViews();
    } else if (action == QLatin1String("actGroupManager")) {
        if (m_contacts)
            m_contacts->ManageGroups();
    }
    // actShowStrangers and actShowBlacklists change nothing: no view of this window depends on their options.
    UpdateViewMenuChecks();
}

} // namespace zam::app
