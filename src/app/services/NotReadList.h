#pragma once

// The unread queue of the program, one for the main window and the chat windows alike: keys in order of first arrival
// (a peer's login name, or one of the 49-character prefixes of MainRecords.h with a team id, SMS sender or
// system-message id), each with the entries queued for it.
// Entries are owned, type-erased so the queue needs nothing of the message classes: the chat side stores
// TNotReadMessage, the team side TNotReadTeamMessage and so on, and reads them back with the type it stored.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zam::app {

class NotReadList
{
public:
    // Appends a new key at the end; an entry for a key already there joins that key's list where the key stands.
    void Add(const QString &key, std::shared_ptr<void> entry);
    bool IsEmpty() const { return m_keys.empty(); }
    int KeyCount() const { return int(m_keys.size()); }
    QStringList Keys() const;
    // The key added most recently (empty when none).
    QString LastKey() const;
    int EntryCount(const QString &key) const;
    // Removes the key and hands over its entries, oldest first.
    std::vector<std::shared_ptr<void>> Take(const QString &key);

private:
    struct Slot
    {
        QString key;
        std::vector<std::shared_ptr<void>> entries;
    };
    const Slot *find(const QString &key) const;
    std::vector<Slot> m_keys;
};

// The tray picture to show at a tick of the flashing timer: frame 0 is the empty picture, frame 1 the newest unread
// key's picture.
struct TrayFlashFrame
{
    bool stop = false; // stop the timer (nothing unread, or not logged in)
    QString picture;   // empty: the transparent frame
};

class TrayFlasher
{
public:
    TrayFlashFrame Tick(const NotReadList &queue, bool loggedInAndConnected, const QString &headImageOfLastKey);

private:
    int m_frame = 0;
};

} // namespace zam::app
