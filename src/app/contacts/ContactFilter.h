#pragma once

#include "app/contacts/ContactsClient.h"

#include <QHash>
#include <QString>

#include <vector>

namespace zam::app {

// The hint both search boxes show while empty.
QString FilterHintText();

// The keyword as it is compared: letters a-z upper-cased, everything else (Chinese included) as typed.
QString FilterKeyword(const QString &typed);

// The filter rule for one user: the keyword occurs in the upper-cased caption, login name and signature (joined with
// single spaces), or in the pinyin initials of the login name, of the caption or of the signature. Comparing UTF-16
// text never matches half a Chinese character.
bool FilterMatches(const QString &caption, const QString &loginName, const QString &watchword, const QString &keyword);

// The texts of the rule, worked out once per user: one keystroke over a large organisation is then one substring
// search per user. Kept up to date by the pages when a user changes.
class ContactFilterIndex
{
public:
    void Clear();
    // Every user of the client's user list, in its order.
    void Rebuild(const IContactsClient &client);
    // One user's texts again (added at the end when new).
    void Update(const ContactUser &user);
    int Count() const { return int(m_entries.size()); }

    // keyword: FilterKeyword of the typed text.
    bool Matches(const QString &loginName, const QString &keyword) const;
    // The matching users in list order, the own login left out.
    QStringList Match(const QString &keyword, const QString &ownLogin) const;

private:
    struct Entry
    {
        QString login;
        QString text; // joined texts, a line feed, the three initials separated by line feeds
    };
    static QString TextOf(const QString &caption, const QString &login, const QString &watchword);
    std::vector<Entry> m_entries;
    QHash<QString, int> m_position; // case-folded login -> entry
};

} // namespace zam::app
