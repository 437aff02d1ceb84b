/*
 * Maps a box id and frame code to one handler and runs it on the thread that delivers the frame.
 * The table mutex covers only lookups and edits, while a lock in the entry is held during the
 * handler's call. Dropping a token first takes the entry out of the table, then waits on that
 * second lock.
 */
#include "client/core/PeerFrameRegistry.h"

#include "base/Logging.h"
#include "base/MainThread.h"

struct TPeerFrameRegistry::Entry
{
    Handler handler;
    // Held while the handler runs; recursive, so a handler may drop its own token.
    std::recursive_mutex running;
    bool removed = false;
};

struct TPeerFrameRegistry::Table
{
    mutable std::mutex mutex;
    std::map<std::pair<uint32_t, uint8_t>, std::shared_ptr<Entry>> entries;
};

TPeerFrameRegistry::TPeerFrameRegistry()
    : m_table(std::make_shared<Table>())
{
}

TPeerFrameRegistry::~TPeerFrameRegistry() = default;

zam::Registration TPeerFrameRegistry::Register(uint32_t boxId, uint8_t code, Handler handler)
{
    if (!handler)
        throw std::invalid_argument("empty peer-link frame handler");
    auto entry = std::make_shared<Entry>();
    entry->handler = std::move(handler);
    const auto key = std::make_pair(boxId, code);
    {
        std::lock_guard lock(m_table->mutex);
        if (m_table->entries.count(key))
            throw zam::DuplicateRegistration(
                QStringLiteral("peer-link frame %1 of box %2 has a handler already").arg(code).arg(boxId));
        m_table->entries[key] = entry;
    }
    // Weak references let a token outlive the registry: with the table gone, there is nothing to
    // erase.
    return zam::Registration([table = std::weak_ptr<Table>(m_table), key, weak = std::weak_ptr<Entry>(entry)] {
        if (auto t = table.lock()) {
            std::lock_guard lock(t->mutex);
            auto it = t->entries.find(key);
            if (it != t->entries.end() && it->second == weak.lock())
                t->entries.erase(it);
        }
        // Waits for a running call, then marks the entry for a Deliver that had fetched it but not
        // yet locked it.
        if (auto e = weak.lock()) {
            std::lock_guard wait(e->running);
            e->removed = true;
        }
    });
}

bool TPeerFrameRegistry::Deliver(uint32_t boxId, uint8_t code, const QByteArray &payload) const
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(m_table->mutex);
        auto it = m_table->entries.find({boxId, code});
        if (it == m_table->entries.end())
            return false;
        // The shared copy keeps the handler alive after the table lock is released, so a handler
        // may itself use the registry.
        entry = it->second;
    }
    std::lock_guard running(entry->running);
    if (entry->removed)
        return false;
    zam::runGuarded("peer-link frame handler", [&] { entry->handler(boxId, code, payload); });
    return true;
}

bool TPeerFrameRegistry::Has(uint32_t boxId, uint8_t code) const
{
    std::lock_guard lock(m_table->mutex);
    return m_table->entries.count({boxId, code}) > 0;
}
