/*
 * Decides which popup menu entries are shown, enabled or renamed, and carries these decisions over
 * to Qt menus. Each menu goes through three steps: a Build function creates the actions once, a
 * Compute function derives a plain state from the page and selection without touching widgets, and
 * an Apply function copies that state onto the actions. Applying again before each popup keeps a
 * menu in step with the selection. HasVisibleEntries gives a useful answer only after the state
 * has been applied.
 */
#include "app/contacts/MainMenus.h"

#include "app/contacts/ViewKeys.h"
#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QMenu>

#include <algorithm>

namespace zam::app {

namespace {

// Copies enabled into visible, so unavailable entries vanish instead of turning grey. It has to
// run after the enabled flags are set; a flag changed later leaves the visibility alone, which is
// how an entry can be shown greyed.
void hideDisabled(std::initializer_list<MenuEntryState *> entries)
{
    for (MenuEntryState *e : entries)
        e->visible = e->enabled;
}

} // namespace

// Starts with all entries off and switches on what the page allows. The latest-contacts page and
// the two organisation pages return early with few entries; what follows the early returns applies
// to the friends page, the only one that fills the "move to" submenu.
UserItemMenuState ComputeUserItemMenu(const UserItemMenuInput &in)
{
    UserItemMenuState s;
    // The personal-space entry is never offered from this menu.
    s.goSpace = {false, false};
    if (in.pageKey == ViewKeys::Latests) {
        // These entries act on a single contact, so with 0 or 2 selected rows they are all hidden.
        const bool one = in.latestSelected == 1;
        s.sendMessage.enabled = s.seeInformation.enabled = s.showHistory.enabled = one;
        s.manageGroup = {false, false};
        s.showGroupEntry.visible = false;
        hideDisabled({&s.sendMessage, &s.seeInformation, &s.showHistory, &s.changeRemark, &s.delFriend, &s.removeUser,
                      &s.group});
        return s;
    }
    s.manageGroup.visible = false;
    s.showGroupEntry.visible = false;
    if (in.pageKey == ViewKeys::MyContacters || in.pageKey == ViewKeys::MoreUser) {
        // Deleting, removing and moving stay disabled on these pages, and are therefore hidden
        // below even when somebody is selected.
        if (in.employeeSelected)
            s.sendMessage.enabled = s.seeInformation.enabled = s.showHistory.enabled = s.changeRemark.enabled = true;
        hideDisabled({&s.sendMessage, &s.seeInformation, &s.showHistory, &s.changeRemark, &s.delFriend, &s.removeUser,
                      &s.group});
        return s;
    }
    // The friends page.
    s.manageGroup = {true, true};
    s.showGroupEntry = {true, true};
    // Without a selected employee only the two entries about the groups themselves remain, and
    // groupRebuilt stays false, so the submenu keeps its old content.
    if (!in.employeeSelected) {
        hideDisabled({&s.sendMessage, &s.seeInformation, &s.showHistory, &s.changeRemark, &s.delFriend, &s.removeUser,
                      &s.group});
        return s;
    }
    // Deleting is offered only for a friend in the root group; in a custom group the entry is
    // hidden and removal from the group is offered instead.
    s.delFriend.enabled = in.employeeInRootGroup;
    s.sendMessage.enabled = s.seeInformation.enabled = s.showHistory.enabled = s.changeRemark.enabled = true;
    s.removeUser.enabled = true;
    // An active filter hides the submenu entry, since hideDisabled copies this flag just below.
    s.group.enabled = !in.filterActive;
    hideDisabled(
        {&s.sendMessage, &s.seeInformation, &s.showHistory, &s.changeRemark, &s.delFriend, &s.removeUser, &s.group});
    // A friend of the root group has no group to leave: the entry stays, greyed.
    if (in.employeeInRootGroup)
        s.removeUser.enabled = false;
    s.groupRebuilt = true;
    // Taken before group.enabled is overwritten below: the items follow the filter, while the
    // submenu entry will follow whether there are items.
    s.groupItemsEnabled = s.group.enabled;
    if (in.showGroup) {
        // The friend's present group is no target. With groups A, B, C and a friend in B the items
        // are A, C and "-".
        for (const QString &g : in.groups)
            if (g != in.employeeGroup)
                s.groupItems << g;
        s.groupItems << QStringLiteral("-");
    }
    // With showGroup off there are no items, so the submenu entry is greyed; its visibility was
    // settled above and does not change.
    s.group.enabled = !s.groupItems.isEmpty();
    return s;
}

// With no row selected everything is off, with one row the single-team entries are on, and with
// two or more only the combined quit-or-disband entry is.
TeamListMenuState ComputeTeamListMenu(int selected, bool creatorIsMe)
{
    TeamListMenuState s;
    const bool one = selected == 1;
    s.sendMessage = s.seeInformation = s.history = s.quit = s.disband = s.sms = one;
    s.quitOrDisbandSelected = selected > 1;
    // The creator can disband the team and the others can quit it, so exactly one of the two is
    // on. The caption is set only here and stays empty otherwise.
    if (one) {
        s.disband = creatorIsMe;
        s.quit = !creatorIsMe;
        s.informationCaption =
            creatorIsMe ? QStringLiteral("修改群组详细资料(&D)...") : QStringLiteral("查看群组详细资料(&D)...");
    }
    return s;
}

AddrBookMenuState ComputeAddrBookMenu(bool groupSelected, bool contactSelected, bool cutPending)
{
    AddrBookMenuState s;
    s.updateGroup = s.delGroup = s.importGroupUser = groupSelected;
    s.delGroupUser = s.updateGroupUser = s.setRemark = contactSelected;
    s.cut = groupSelected || contactSelected;
    // Paste depends on a pending cut alone, whatever is selected.
    s.paste = cutPending;
    return s;
}

// Creates the entries in display order and gives them object names by which they can be found. The
// actions and the submenu belong to the menu, so the returned pointers are valid only while it
// lives.
UserItemMenuActions BuildUserItemMenu(QMenu &menu)
{
    UserItemMenuActions a;
    auto add = [&](const char *name, const QString &caption) {
        QAction *action = menu.addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    a.sendMessage = add("miSendMessage", QStringLiteral("开始对话(&S)..."));
    a.seeInformation = add("miSeeUserInformation", QStringLiteral("查看资料(&T)..."));
    a.showHistory = add("miShowHistory", QStringLiteral("查看消息历史记录(&H)..."));
    a.changeRemark = add("miChangeRemark", QStringLiteral("修改备注名称(&M)..."));
    a.goSpace = add("miGoSpace", QStringLiteral("查看个人空间(&P)..."));
    menu.addSeparator();
    a.delFriend = add("miDelFriend", QStringLiteral("删除好友(&D)"));
    a.removeUser = add("miRemoveUser", QStringLiteral("从组中移除(&E)"));
    a.group = menu.addMenu(QStringLiteral("移动到(&M)..."));
    a.group->setObjectName(QStringLiteral("miGroup"));
    a.showGroup = add("menuItemShowGroup", QStringLiteral("显示自定义分组(&G)"));
    a.showGroup->setCheckable(true);
    a.manageGroup = add("miManageGroup", QStringLiteral("管理组(&M)..."));
    return a;
}

// Carries over both flags of each entry, and rebuilds the submenu only when the state says so.
void ApplyUserItemMenu(const UserItemMenuActions &a, const UserItemMenuState &s)
{
    auto apply = [](QAction *action, const MenuEntryState &e) {
        action->setEnabled(e.enabled);
        action->setVisible(e.visible);
    };
    apply(a.sendMessage, s.sendMessage);
    apply(a.seeInformation, s.seeInformation);
    apply(a.showHistory, s.showHistory);
    apply(a.changeRemark, s.changeRemark);
    apply(a.goSpace, s.goSpace);
    apply(a.delFriend, s.delFriend);
    apply(a.removeUser, s.removeUser);
    apply(a.showGroup, s.showGroupEntry);
    apply(a.manageGroup, s.manageGroup);
    if (s.groupRebuilt) {
        a.group->setTitle(QStringLiteral("移动至组(&M)..."));
        // Clearing drops the items of the previous popup, which would otherwise pile up; pointers
        // to those actions must not be kept.
        a.group->clear();
        for (const QString &g : s.groupItems) {
            // The "-" item stands for a separator and not for a group.
            if (g == QLatin1String("-")) {
                a.group->addSeparator();
                continue;
            }
            a.group->addAction(g)->setEnabled(s.groupItemsEnabled);
        }
    }
    // A submenu's entry in its parent menu is its menuAction, so the flags go there and not on the
    // QMenu.
    apply(a.group->menuAction(), s.group);
}

namespace {

QAction *addNamed(QMenu &menu, const char *name, const QString &caption)
{
    QAction *action = menu.addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TeamListMenuActions BuildTeamListMenu(QMenu &menu)
{
    TeamListMenuActions a;
    a.sendMessage = addNamed(menu, "actSendTeamMessage", QStringLiteral("开始群组对话(&S)..."));
    a.seeInformation = addNamed(menu, "actSeeTeamInformation", QStringLiteral("查看群组详细资料(&D)..."));
    a.history = addNamed(menu, "actShowTeamHistory", QStringLiteral("查看群组消息历史记录(&H)..."));
    a.sms = addNamed(menu, "miSendTeamSMS", QStringLiteral("群发短信"));
    menu.addSeparator();
    a.quit = addNamed(menu, "actQuitTeam", QStringLiteral("退出该群组(&X)"));
    a.disband = addNamed(menu, "actDisbandTeam", QStringLiteral("解散该群组(&R)"));
    a.quitOrDisbandSelected = addNamed(menu, "actQuitOrDisbandTeams", QStringLiteral("退出 / 解散选中的群组(&Q)"));
    return a;
}

// Shows or hides entries but leaves their enabled flags alone.
void ApplyTeamListMenu(const TeamListMenuActions &a, const TeamListMenuState &s)
{
    a.sendMessage->setVisible(s.sendMessage);
    a.seeInformation->setVisible(s.seeInformation);
    a.history->setVisible(s.history);
    a.sms->setVisible(s.sms);
    a.quit->setVisible(s.quit);
    a.disband->setVisible(s.disband);
    a.quitOrDisbandSelected->setVisible(s.quitOrDisbandSelected);
    // An empty caption means the previous text stays.
    if (!s.informationCaption.isEmpty())
        a.seeInformation->setText(s.informationCaption);
}

AddrBookMenuActions BuildAddrBookMenu(QMenu &menu)
{
    // The captions are those of the dialogs and boxes each entry opens.
    AddrBookMenuActions a;
    a.addGroup = addNamed(menu, "miAddGroup", QStringLiteral("新建组(&N)..."));
    a.updateGroup = addNamed(menu, "miUpdateGroup", QStringLiteral("修改组(&U)..."));
    a.delGroup = addNamed(menu, "miDelGroup", QStringLiteral("删除组(&D)"));
    menu.addSeparator();
    a.importGroupUser = addNamed(menu, "miImportGroupUser", QStringLiteral("导入联系人(&I)..."));
    a.exportGroupUser = addNamed(menu, "miExportGroupUser", QStringLiteral("导出联系人(&E)..."));
    a.addGroupUser = addNamed(menu, "miAddGroupUser", QStringLiteral("新增联系人(&A)..."));
    a.updateGroupUser = addNamed(menu, "miUpdateGroupUser", QStringLiteral("查看/编辑联系人(&V)..."));
    a.delGroupUser = addNamed(menu, "miDelGroupUser", QStringLiteral("删除联系人(&R)"));
    a.cut = addNamed(menu, "miCut", QStringLiteral("剪切(&X)"));
    a.paste = addNamed(menu, "miPaste", QStringLiteral("粘贴(&P)"));
    a.setRemark = addNamed(menu, "miSetRemark", QStringLiteral("修改备注名称(&M)..."));
    return a;
}

// Greys entries instead of hiding them, unlike the team menu. Adding a group, adding a contact and
// exporting do not depend on the state and are left as built.
void ApplyAddrBookMenu(const AddrBookMenuActions &a, const AddrBookMenuState &s)
{
    a.updateGroup->setEnabled(s.updateGroup);
    a.delGroup->setEnabled(s.delGroup);
    a.importGroupUser->setEnabled(s.importGroupUser);
    a.delGroupUser->setEnabled(s.delGroupUser);
    a.updateGroupUser->setEnabled(s.updateGroupUser);
    a.setRemark->setEnabled(s.setRemark);
    a.cut->setEnabled(s.cut);
    a.paste->setEnabled(s.paste);
}

// Separators do not count, but greyed entries do. The visibility read here is the action's own
// flag, so the answer is right before the menu is on screen.
bool HasVisibleEntries(const QMenu &menu)
{
    const auto actions = menu.actions();
    return std::any_of(actions.begin(), actions.end(), [](QAction *a) { return a->isVisible() && !a->isSeparator(); });
}

void ApplyPopupMenuStyle(QMenu &menu, unsigned formColor, unsigned uiColor)
{
    const QColor back = TColorToQColor(TColor(formColor));
    // The selection fill and its frame are fixed base colours passed through ColorizeColor with
    // the UI colour; the form colour is used as it is.
    const QColor selected = TColorToQColor(ColorizeColor(TColor(0x00F7E6D6), TColor(uiColor)));
    const QColor frame = TColorToQColor(ColorizeColor(TColor(0x00C08040), TColor(uiColor)));
    menu.setStyleSheet(QStringLiteral("QMenu { background: %1; } QMenu::item:selected { background: %2; border: 1px "
                                      "solid %3; color: black; } QMenu::item:disabled { color: gray; }")
                           .arg(back.name(), selected.name(), frame.name()));
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    menu.setFont(font);
}

} // namespace zam::app
