#include "client/core/UserList.h"

#include <algorithm>

TZamtrelUser *TZamtrelUserList::Find(const QString &loginName) const
{
    return m_index.value(KeyOf(loginName), nullptr);
}

TZamtrelUser *TZamtrelUserList::Add(std::unique_ptr<TZamtrelUser> user)
{
    Remove(user->LoginName);
    TZamtrelUser *raw = user.get();
    m_index.insert(KeyOf(raw->LoginName), raw);
    m_items.push_back(std::move(user));
    return raw;
}

std::unique_ptr<TZamtrelUser> TZamtrelUserList::Take(const QString &loginName)
{
    const auto it = m_index.find(KeyOf(loginName));
    if (it == m_index.end())
        return nullptr;
    TZamtrelUser *raw = it.value();
    m_index.erase(it);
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

bool TZamtrelUserList::Remove(const QString &loginName)
{
    return Take(loginName) != nullptr;
}

void TZamtrelUserList::Clear()
{
    m_index.clear();
    m_items.clear();
}
