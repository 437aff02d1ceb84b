#include "app/services/NotReadList.h"

#include "app/services/MainRecords.h"

namespace zam::app {

const NotReadList::Slot *NotReadList::find(const QString &key) const
{
    for (const Slot &s : m_keys) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

void NotReadList::Add(const QString &key, std::shared_ptr<void> entry)
{
    if (auto *slot = const_cast<Slot *>(find(key))) {
        slot->entries.push_back(std::move(entry));
        return;
    }
    m_keys.push_back({key, {}});
    m_keys.back().entries.push_back(std::move(entry));
}

QStringList NotReadList::Keys() const
{
    QStringList keys;
    for (const Slot &s : m_keys)
        keys << s.key;
    return keys;
}

QString NotReadList::LastKey() const
{
    return m_keys.empty() ? QString() : m_keys.back().key;
}

int NotReadList::EntryCount(const QString &key) const
{
    const Slot *s = find(key);
    return s ? int(s->entries.size()) : 0;
}

std::vector<std::shared_ptr<void>> NotReadList::Take(const QString &key)
{
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (it->key == key) {
            std::vector<std::shared_ptr<void>> entries = std::move(it->entries);
            m_keys.erase(it);
            return entries;
        }
    }
    return {};
}

TrayFlashFrame TrayFlasher::Tick(const NotReadList &queue, bool loggedInAndConnected, const QString &headImageOfLastKey)
{
    TrayFlashFrame frame;
    if (queue.IsEmpty() || !loggedInAndConnected) {
        frame.stop = true;
        m_frame = 0;
        return frame;
    }
    if (m_frame == 1)
        frame.picture = FlashTrayIconFile(queue.LastKey(), headImageOfLastKey);
    m_frame = 1 - m_frame;
    return frame;
}

} // namespace zam::app
