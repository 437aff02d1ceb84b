#pragma once

// The view menu of the main window (ppContacterViewStyle, dropped by spbContacterViewStyle): how contacts are
// labelled and pictured, groups, remarks and the tree. Its check marks show the current options; a triggered entry
// is reported by the action's name, the main window changes and saves the option and shows the marks again.

#include <QMenu>

#include <functional>

namespace zam::app {

struct ViewMenuState
{
    int lvStyle = 2;      // 0 big, 1 middle, 2 small, 3 no head pictures
    int captionStyle = 0; // 0 display name, 1 login name, 2 both
    bool showTree = true;
    bool showGroup = false;
    bool showRemark = false;
    bool enterpriseMode = false;
};

class TViewStyleMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TViewStyleMenu(QWidget *parent = nullptr);

    // An entry by its action name (actShowBigHeadImage, actShowGroup, ...); null for an unknown name.
    QAction *Action(const QString &name) const;
    // The check marks and the entries shown for these options.
    void ShowState(const ViewMenuState &state);
    // Opens one pixel below the lower left corner of the button.
    void PopupBelow(QWidget *button);

    std::function<void(const QString &name, bool checked)> OnTriggered;

private:
    QAction *add(QMenu &menu, const char *name, const QString &caption, bool checkable);
};

} // namespace zam::app
