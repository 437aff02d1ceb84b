/*
 * Keeps transmitters in a map ordered by id and lends out raw pointers that stay good until Remove
 * or Clear. Both take the entry out of m_items before they call Stop, and free the object only
 * after Stop has run.
 */
#include "client/core/TransmitterRegistry.h"

#include "base/MainThread.h"

#include <QString>

TTransmitterRegistry::~TTransmitterRegistry()
{
    Clear();
}

ITransmitter *TTransmitterRegistry::Add(std::unique_ptr<ITransmitter> transmitter)
{
    const uint32_t id = transmitter->TransmitterID();
    if (m_items.count(id))
        throw zam::DuplicateRegistration(QStringLiteral("transmitter %1 is registered already").arg(id));
    // Fetched before the move below, which leaves transmitter null.
    ITransmitter *raw = transmitter.get();
    m_items.emplace(id, std::move(transmitter));
    return raw;
}

ITransmitter *TTransmitterRegistry::Find(uint32_t id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

bool TTransmitterRegistry::Remove(uint32_t id)
{
    const auto it = m_items.find(id);
    if (it == m_items.end())
        return false;
    // Out of the registry first: what Stop triggers finds the id gone.
    std::unique_ptr<ITransmitter> t = std::move(it->second);
    m_items.erase(it);
    zam::runGuarded("stopping a transmitter", [&] { t->Stop(); });
    return true;
}

void TTransmitterRegistry::Clear()
{
    std::map<uint32_t, std::unique_ptr<ITransmitter>> items;
    // After the swap m_items is empty, so while the Stop calls run Find gives null and Remove
    // gives false.
    items.swap(m_items);
    // Every thread ends before anything is freed: a transmitter's thread may still touch another one's box.
    for (auto &entry : items)
        zam::runGuarded("stopping a transmitter", [&] { entry.second->Stop(); });
    // Frees one at a time, lowest id first.
    while (!items.empty())
        items.erase(items.begin());
}

std::vector<uint32_t> TTransmitterRegistry::Ids() const
{
    std::vector<uint32_t> ids;
    for (const auto &[id, t] : m_items)
        ids.push_back(id);
    return ids;
}
