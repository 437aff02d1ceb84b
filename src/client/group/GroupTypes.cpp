/*
 * Looks up and edits groups and their members by linear search over vectors of owned objects.
 * Pointers handed out stay valid while the lists grow, because only the owning pointers move, but
 * they end when the entry is removed. Manager ids are kept apart from the members, as text with
 * one id per line.
 */
#include "client/group/GroupTypes.h"

#include <algorithm>

TZamtrelTeamItem *TZamtrelTeamNew::FindMember(const QString &entryId) const
{
    for (const auto &m : m_members) {
        if (m->ID == entryId)
            return m.get();
    }
    return nullptr;
}

// A null or duplicate item is refused, and a duplicate is destroyed on return because the method
// has taken ownership.
bool TZamtrelTeamNew::AddMember(std::unique_ptr<TZamtrelTeamItem> item)
{
    if (!item || FindMember(item->ID))
        return false;
    m_members.push_back(std::move(item));
    return true;
}

int TZamtrelTeamNew::RemoveMemberByLogin(const QString &loginName)
{
    const auto before = m_members.size();
    std::erase_if(m_members, [&](const auto &m) { return m->UserID.compare(loginName, Qt::CaseInsensitive) == 0; });
    return int(before - m_members.size());
}

QStringList TZamtrelTeamNew::ManagerList() const
{
    return Managers.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TZamtrelTeamNew::AppendManager(const QString &id)
{
    Managers += id + QLatin1Char('\n');
}

void TZamtrelTeamNew::RemoveManager(const QString &id)
{
    QStringList lines = Managers.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Whole lines are compared: removing 12 from "12\n123\n" leaves "123\n", with AppendManager
    // putting the line feed back.
    lines.removeAll(id);
    Managers.clear();
    for (const QString &line : std::as_const(lines)) {
        if (!line.isEmpty())
            AppendManager(line);
    }
}

TZamtrelTeamNew *TTeamList::Find(const QString &id) const
{
    for (const auto &t : m_items) {
        if (t->ID == id)
            return t.get();
    }
    return nullptr;
}

TZamtrelTeamNew *TTeamList::Add(const QString &id)
{
    if (TZamtrelTeamNew *t = Find(id))
        return t;
    auto team = std::make_unique<TZamtrelTeamNew>();
    team->ID = id;
    m_items.push_back(std::move(team));
    return m_items.back().get();
}

bool TTeamList::Remove(const QString &id)
{
    // Destroys the group together with its members, so pointers to it from Find or Add end here.
    return std::erase_if(m_items, [&](const auto &t) { return t->ID == id; }) > 0;
}
