#pragma once

#include "app/chat/UnreadBoxModel.h"
#include "controls/skin/ZamtrelSkinForm.h"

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

private:
    void freeButtons();

    const NotReadList &m_queue;
    Hooks m_hooks;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<QToolButton *> m_buttons;
    QToolButton *m_showAll = nullptr;
};

} // namespace zam::app
