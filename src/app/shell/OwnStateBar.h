#pragma once

// The own user at the top of the work area: head picture, name with the state, the state menu, the signature and the
// lock button. The state menu (ppChangeStates) is also what a click on the tray icon opens while logged in.

#include "app/shell/OwnState.h"

#include <QIcon>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <map>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zam::app {

// The own head picture: the cached file when it loads, else the default head.
QPixmap OwnHeadPicture(const QString &file);

// A picture of a state: the asset file when it is there, else a drawn dot in the state's colour.
QIcon StateIcon(int state, bool big = false);

class TStateMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TStateMenu(QWidget *parent = nullptr);
    QAction *Action(const QString &name) const;
    // Moves the check mark (UpdateStateMenuChecks).
    void UpdateChecks(bool ownUserKnown, int state, const QString &leaveMessage);
    void SetCommandsEnabled(bool enabled);

    // A state command: the state and its text; "其它..." asks first.
    std::function<void(int state, const QString &text)> OnChangeState;
    std::function<void()> OnOtherState;
    std::function<void()> OnOffline;
    // The business-trip texts (automatic replies while away) and the personal settings, both in the options dialog.
    std::function<void()> OnBusinessTrip;
    std::function<void()> OnPersonalSettings;

private:
    std::map<QString, QAction *> m_actions;
};

class TOwnStateBar : public QWidget
{
    Q_OBJECT
public:
    explicit TOwnStateBar(QWidget *parent = nullptr);

    // ShowOwnState: the name with the state text, the pictures, the signature and the menu's check mark.
    void Show(const OwnStateInfo &own, const QString &stateCaption);
    TStateMenu *StateMenu() const { return m_menu; }
    QString NameHint() const;
    QString WatchwordText() const;

    // A further button of the bar's tool row (the colour and skin menu).
    void AddToolButton(QToolButton *button);

    std::function<void()> OnLock;
    // The pointer entered the own head picture (with the screen height of its top) or left it: the user card.
    std::function<void(int screenTop)> OnHeadImageEnter;
    std::function<void()> OnHeadImageLeave;
    QLabel *HeadImage() const { return m_head; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_head = nullptr;
    QLabel *m_stateIcon = nullptr;
    QToolButton *m_name = nullptr;
    QToolButton *m_stateButton = nullptr;
    QLabel *m_watchword = nullptr;
    QToolButton *m_lock = nullptr;
    TStateMenu *m_menu = nullptr;
    QHBoxLayout *m_tools = nullptr;
};

} // namespace zam::app
