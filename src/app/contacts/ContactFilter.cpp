/*
 * Finds users by a typed keyword, as a plain substring search over prepared text. The keyword goes
 * through FilterKeyword once; FilterMatches then applies the rule to loose strings, while the
 * index holds one prepared text per user and answers from that. m_entries keeps the list order,
 * and m_position leads from a case-folded login to its place there; entries are never removed
 * singly, so the stored places stay valid until Clear.
 */
#include "app/contacts/ContactFilter.h"

#include "base/TextUtils.h"

namespace zam::app {

QString FilterHintText()
{
    return QStringLiteral("查找联系人...");
}

QString FilterKeyword(const QString &typed)
{
    QString k = typed.trimmed();
    for (QChar &c : k)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return k;
}

namespace {

QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

} // namespace

QString ContactFilterIndex::TextOf(const QString &caption, const QString &login, const QString &watchword)
{
    // The line feeds keep a keyword from matching across two texts: a typed keyword never holds one.
    return upperAscii(caption + QLatin1Char(' ') + login + QLatin1Char(' ') + watchword) + QLatin1Char('\n') +
           GetPinyinInitials(login) + QLatin1Char('\n') + GetPinyinInitials(caption) + QLatin1Char('\n') +
           GetPinyinInitials(watchword);
}

bool FilterMatches(const QString &caption, const QString &loginName, const QString &watchword, const QString &keyword)
{
    if (keyword.isEmpty())
        return false;
    // One joined text, so a keyword with a space inside can span two fields: caption "Li" and
    // login "bob" give "LI BOB ", in which "I B" is found.
    const QString joined = upperAscii(caption + QLatin1Char(' ') + loginName + QLatin1Char(' ') + watchword);
    if (joined.contains(keyword))
        return true;
    for (const QString *text : {&loginName, &caption, &watchword})
        if (GetPinyinInitials(*text).contains(keyword))
            return true;
    return false;
}

void ContactFilterIndex::Clear()
{
    m_entries.clear();
    m_position.clear();
}

void ContactFilterIndex::Rebuild(const IContactsClient &client)
{
    // Update only overwrites or appends, so without this, users gone from the client would stay
    // findable.
    Clear();
    const QStringList logins = client.UserLogins();
    m_entries.reserve(size_t(logins.size()));
    m_position.reserve(logins.size());
    ContactUser user;
    for (const QString &login : logins)
        if (client.FindUser(login, user))
            Update(user);
}

void ContactFilterIndex::Update(const ContactUser &user)
{
    // Folded, so "Bob" and "BOB" share one entry.
    const QString key = user.LoginName.toCaseFolded();
    const QString text = TextOf(user.Caption, user.LoginName, user.Watchword);
    const auto it = m_position.constFind(key);
    if (it != m_position.constEnd()) {
        m_entries[size_t(*it)].text = text;
        return;
    }
    // The size before the push is the index the new entry gets, so the two lines must keep this
    // order.
    m_position.insert(key, int(m_entries.size()));
    m_entries.push_back({user.LoginName, text});
}

bool ContactFilterIndex::Matches(const QString &loginName, const QString &keyword) const
{
    const auto it = m_position.constFind(loginName.toCaseFolded());
    return !keyword.isEmpty() && it != m_position.constEnd() && m_entries[size_t(*it)].text.contains(keyword);
}

QStringList ContactFilterIndex::Match(const QString &keyword, const QString &ownLogin) const
{
    QStringList out;
    if (keyword.isEmpty())
        return out;
    for (const Entry &e : m_entries)
        if (e.text.contains(keyword) && e.login.compare(ownLogin, Qt::CaseInsensitive) != 0)
            out << e.login;
    return out;
}

} // namespace zam::app
