/*
 * Adds and finds notice lines, and answers two look-ups from data passed in: a user's branch path
 * and the current server's name.
 */
#include "app/dialogs/people/ShellLookups.h"

#include "controls/contacts/ContacterTreeNodes.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QLocale>
#include <QSet>

namespace zam::app {

// Any kind other than 2 is treated as a plain line. The returned reference points into the list,
// so it is only good until the next add or Clear.
const NoticeItem &NoticeItems::AddNoticeItem(int kind, const QString &text, int systemMessageId)
{
    NoticeItem item;
    if (kind == 2) {
        item.id = QString::number(systemMessageId);
        item.picture = QStringLiteral("Images/SysMsg/SystemMessage.bmp");
    } else {
        // The new id is checked against the lines already listed, so two lines added within the
        // same tick do not share one.
        item.id = UniqueTickId([this](const QString &id) { return Contains(id); });
        item.picture = QStringLiteral("Images/SysMsg/SimpleMessage.bmp");
    }
    item.text = text;
    item.time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    m_items.append(item);
    return m_items.last();
}

bool NoticeItems::Contains(const QString &id) const
{
    for (const NoticeItem &i : m_items)
        if (i.id == id)
            return true;
    return false;
}

QString GetUserBranchPath(const TZamtrelContacterTreeView &tree, const QString &loginName)
{
    const TZamtrelEmployee *employee = tree.FindEmployee(loginName);
    if (!employee)
        return {};
    QStringList chain;
    QSet<const TZamtrelBranch *> seen;
    // Collects captions from the user's own branch upwards; the set of visited branches stops the
    // walk if a parent chain leads back to itself.
    for (const TZamtrelBranch *b = employee->ParentBranch; b && !seen.contains(b); b = b->ParentBranch) {
        seen.insert(b);
        chain << b->Caption();
    }
    return BranchPathOf(chain);
}

QString GetCurrentServerName(const QList<TServerInfo> &servers, const QString &chosenAddress,
                             const QString &loggedInAddress, bool moreUsersPageSelected)
{
    const TServerInfo *chosen = nullptr;
    const TServerInfo *loggedIn = nullptr;
    for (const TServerInfo &s : servers) {
        if (!chosen && s.Address.compare(chosenAddress, Qt::CaseInsensitive) == 0)
            chosen = &s;
        if (!loggedIn && s.Address.compare(loggedInAddress, Qt::CaseInsensitive) == 0)
            loggedIn = &s;
    }
    // With only one of the two found the result is empty, even if that one's name would have been
    // returned.
    if (!chosen || !loggedIn)
        return {};
    return moreUsersPageSelected ? chosen->Name : loggedIn->Name;
}

} // namespace zam::app
