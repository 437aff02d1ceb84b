#include "client/core/UserList.h"

#include <algorithm>

TZamtrelUser *TZamtrelUserList::Find(const QString &loginName) const
{
    return m_index.value(KeyOf(loginName), nullptr);
}

TZamtrelUser *TZamtrelUserList::Add(std::unique_ptr<TZamtrelUser> user)
{
    // The key is folded once: an organisation adds tens of thousands of users in a row.
    QString key = KeyOf(user->LoginName);
    TZamtrelUser *raw = user.get();
    const auto it = m_index.find(key);
    if (it != m_index.end()) {
        eraseItem(it.value());
        it.value() = raw;
    } else {
        m_index.insert(std::move(key), raw);
    }
    m_items.push_back(std::move(user));
    return raw;
}

std::pair<TZamtrelUser *, bool> TZamtrelUserList::AddIfAbsent(std::unique_ptr<TZamtrelUser> &user)
{
    // operator[] finds the slot or makes an empty one in the same probe.
    TZamtrelUser *&slot = m_index[KeyOf(user->LoginName)];
    if (slot)
        return {slot, false};
    slot = user.get();
    m_items.push_back(std::move(user));
    return {slot, true};
}

void TZamtrelUserList::Reserve(int count)
{
    if (count <= 0)
        return;
    m_items.reserve(size_t(count));
    // QHash rehashes on every reserve, even to the size it has.
    if (m_index.capacity() < count)
        m_index.reserve(count);
}

std::unique_ptr<TZamtrelUser> TZamtrelUserList::eraseItem(TZamtrelUser *raw)
{
    std::unique_ptr<TZamtrelUser> taken;
    // Removal is rare (a friend deleted, a stranger promoted); the walk from the end finds recent additions first.
    for (auto i = m_items.rbegin(); i != m_items.rend(); ++i) {
        if (i->get() == raw) {
            taken = std::move(*i);
            m_items.erase(std::next(i).base());
            break;
        }
    }
    return taken;
}

std::unique_ptr<TZamtrelUser> TZamtrelUserList::Take(const QString &loginName)
{
    const auto it = m_index.find(KeyOf(loginName));
    if (it == m_index.end())
        return nullptr;
    TZamtrelUser *raw = it.value();
    m_index.erase(it);
    return eraseItem(raw);
}

bool TZamtrelUserList::Remove(const QString &loginName)
{
    return Take(loginName) != nullptr;
}

void TZamtrelUserList::Clear()
{
    m_index.clear();
    m_items.clear();
}
