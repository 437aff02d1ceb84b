/*
 * Builds the menu for the look of the contact list and keeps its marks in step with the stored
 * settings. Each action's object name is also its key: it is reported through OnTriggered when the
 * user chooses the entry, and ShowState finds the action by it. The menu changes no setting
 * itself; the owner handles the report and passes the state in through ShowState.
 */
#include "app/shell/ViewStyleMenu.h"

#include "app/shell/OwnState.h"

#include <QActionGroup>

namespace zam::app {

TViewStyleMenu::TViewStyleMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("ppContacterViewStyle"));
    QMenu *names = addMenu(QStringLiteral("显示名称(&C)"));
    names->setObjectName(QStringLiteral("miCaptionStyle"));
    // At most one mark per group; a stored value outside the range marks none.
    auto *nameGroup = new QActionGroup(this);
    nameGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {add(*names, "actShowDisplayName", QStringLiteral("姓名(&D)"), true),
                       add(*names, "actShowLoginName", QStringLiteral("登录名(&L)"), true),
                       add(*names, "actShowAllName", QStringLiteral("姓名<登录名>(&A)"), true)})
        nameGroup->addAction(a);
    QMenu *pictures = addMenu(QStringLiteral("头像大小(&I)"));
    pictures->setObjectName(QStringLiteral("miHeadImageStyle"));
    auto *pictureGroup = new QActionGroup(this);
    pictureGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {add(*pictures, "actShowBigHeadImage", QStringLiteral("大(&B)"), true),
                       add(*pictures, "actShowMiddleHeadImage", QStringLiteral("中(&M)"), true),
                       add(*pictures, "actShowSmallHeadImage", QStringLiteral("小(&S)"), true),
                       add(*pictures, "actShowNormalHeadImage", QStringLiteral("不显示自定义图片(&N)"), true)})
        pictureGroup->addAction(a);
    addSeparator();
    add(*this, "actShowStrangers", QStringLiteral("显示陌生人(&S)"), false);
    add(*this, "actShowBlacklists", QStringLiteral("显示黑名单(&B)"), false);
    addSeparator();
    add(*this, "actShowGroup", QStringLiteral("显示自定义分组(&G)"), true);
    add(*this, "actGroupManager", QStringLiteral("管理组(&M)..."), false);
    addSeparator();
    add(*this, "actShowRemark", QStringLiteral("优先显示备注名称(&N)"), true);
    add(*this, "actShowTree", QStringLiteral("以树型方式组织联系人(&T)"), true);
}

// Creates one entry under the given name. The name must be unique within the whole menu, submenus
// included, because Action searches by it.
QAction *TViewStyleMenu::add(QMenu &menu, const char *name, const QString &caption, bool checkable)
{
    QAction *a = menu.addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    const QString key = QLatin1String(name);
    // triggered comes from the user's choice and not from setChecked, so ShowState can set marks
    // without reporting them back. For an entry that is not checkable, checked is false.
    connect(a, &QAction::triggered, this, [this, key](bool checked) {
        if (OnTriggered)
            OnTriggered(key, checked);
    });
    return a;
}

QAction *TViewStyleMenu::Action(const QString &name) const
{
    // The search goes down into the submenus, whose actions are children of those submenus and not
    // of this menu. An unknown name gives null.
    return findChild<QAction *>(name);
}

void TViewStyleMenu::ShowState(const ViewMenuState &s)
{
    const QStringList checked = CheckedViewActions(s.lvStyle, s.captionStyle, s.showRemark);
    // Sets every one of these marks, on or off, so none is left from the state shown before. The
    // names must be spelled as in the constructor, since the result of Action is used without a
    // test for null.
    for (const char *name : {"actShowDisplayName", "actShowLoginName", "actShowAllName", "actShowBigHeadImage",
                             "actShowMiddleHeadImage", "actShowSmallHeadImage", "actShowNormalHeadImage",
                             "actShowRemark"}) {
        Action(QLatin1String(name))->setChecked(checked.contains(QLatin1String(name)));
    }
    Action(QStringLiteral("actShowGroup"))->setChecked(s.showGroup);
    Action(QStringLiteral("actShowTree"))->setChecked(s.showTree);
    // Big and middle pictures only without the tree; strangers, blacklists and the tree not on an enterprise server.
    Action(QStringLiteral("actShowBigHeadImage"))->setVisible(!s.enterpriseMode && !s.showTree);
    // For example, with the tree on and no enterprise server, big and middle are hidden while
    // small and the entry without custom pictures remain.
    Action(QStringLiteral("actShowMiddleHeadImage"))->setVisible(!s.enterpriseMode && !s.showTree);
    for (const char *name : {"actShowStrangers", "actShowBlacklists", "actShowTree"})
        Action(QLatin1String(name))->setVisible(!s.enterpriseMode);
}

void TViewStyleMenu::PopupBelow(QWidget *button)
{
    // Opens at the button's left edge, one pixel under it: a button 24 high gives the point (0,
    // 25) before the change to screen coordinates. popup returns at once, without waiting for a
    // choice.
    popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
}

} // namespace zam::app
