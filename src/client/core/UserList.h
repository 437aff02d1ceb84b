#pragma once

#include "client/core/ZamtrelUser.h"

#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// A list of users keyed by login name, owning its users. Names are looked up without regard to letter case through a
// hash, so an organisation of tens of thousands of users is searched in constant time; the order of addition is kept
// for the views.
class TZamtrelUserList
{
public:
    int Count() const { return int(m_items.size()); }
    TZamtrelUser *At(int index) const { return m_items[size_t(index)].get(); }
    TZamtrelUser *Find(const QString &loginName) const;
    bool Contains(const QString &loginName) const { return Find(loginName) != nullptr; }
    // Adds the user; a user of the same name already there is freed and replaced.
    TZamtrelUser *Add(std::unique_ptr<TZamtrelUser> user);
    // Adds the user unless one of the same name is there: the user in the list afterwards, and whether it is the one
    // given (else the caller keeps it). One look-up, for lists filled tens of thousands at a time.
    std::pair<TZamtrelUser *, bool> AddIfAbsent(std::unique_ptr<TZamtrelUser> &user);
    // Makes room for count users in all, so a long list is added without growing step by step.
    void Reserve(int count);
    // Removes the user of that name and hands it over; nil when there is none.
    std::unique_ptr<TZamtrelUser> Take(const QString &loginName);
    // Frees and removes the user of that name; false when there is none.
    bool Remove(const QString &loginName);
    void Clear();

    static QString KeyOf(const QString &loginName) { return loginName.toCaseFolded(); }

private:
    // Takes the user out of the order of addition (not out of the index).
    std::unique_ptr<TZamtrelUser> eraseItem(TZamtrelUser *raw);

    std::vector<std::unique_ptr<TZamtrelUser>> m_items;
    QHash<QString, TZamtrelUser *> m_index;
};
