#pragma once

#include "app/chat/UnreadBoxModel.h"
#include "controls/skin/ZamtrelSkinForm.h"

#include <QRect>
#include <QTimer>

#include <functional>

class QToolButton;
class QVBoxLayout;

// The unread box: a small stay-on-top window beside the tray listing the unread queue, one button per entry with the
// count of its messages, and "查看全部". Rebuilt whenever the queue changes; an empty queue hides it.
namespace zam::app {

class TNotReadMessageBoxForm : public TZamtrelSkinForm
{
    Q_OBJECT
public:
    struct Hooks
    {
        TUnreadNames Names;
        // Opens the entry of that key (its window shows the messages).
        std::function<void(const QString &key)> OpenEntry;
        // "查看全部" goes on while this holds (the client is connected).
        std::function<bool()> Connected;
    };

    TNotReadMessageBoxForm(const NotReadList &queue, Hooks hooks, QWidget *parent = nullptr);

    void RebuildButtons();
    const QList<QToolButton *> &EntryButtons() const { return m_buttons; }
    QToolButton &ShowAllButton() const { return *m_showAll; }
    // Opens every entry, at most ShowAllLimit of them.
    void ShowAll();
    // Places the box above the bottom-right corner of the screen's work area and shows it.
    void Popup();
    // Shows the box beside the tray icon the pointer is on: centred on at.x() above the bottom of the work area, and
    // kept open while the pointer stays in the box or in a strip 40 pixels wide from the box to the icon.
    void PopupAt(const QPoint &at);

    // Screen area besides the box itself where the pointer keeps the box open.
    QRect KeepOpenRect() const { return m_keepOpen; }
    void SetKeepOpenRect(const QRect &rect) { m_keepOpen = rect; }
    // Watches the pointer every 100 ms while the box is up.
    QTimer &LeaveTimer() { return m_leaveTimer; }
    // The watch: the box hides once the pointer is neither in the keep-open area nor on the box.
    void CheckPointer(const QPoint &globalPos);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void freeButtons();

    const NotReadList &m_queue;
    Hooks m_hooks;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<QToolButton *> m_buttons;
    QToolButton *m_showAll = nullptr;
    QRect m_keepOpen;
    QTimer m_leaveTimer;
};

} // namespace zam::app
