#pragma once

// Small look-ups of the main window that other parts call: the notice lines, the branch path of a user and the name
// of the current server.

#include "app/services/MainRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace zam {
class TZamtrelContacterTreeView;
}

namespace zam::app {

// One line of the notice list (LVSystemMessage).
struct NoticeItem
{
    QString id;
    QString text;
    QString picture; // relative to the program's assets
    QString time;    // the locale's time format
};

class NoticeItems
{
public:
    // Kind 1: a plain line under a fresh tick-count id; kind 2: the title of a system message under its id.
    const NoticeItem &AddNoticeItem(int kind, const QString &text, int systemMessageId = 0);
    const QList<NoticeItem> &Items() const { return m_items; }
    bool Contains(const QString &id) const;
    void Clear() { m_items.clear(); }

private:
    QList<NoticeItem> m_items;
};

// The departments above a user in an organisation tree, as BranchPathOf gives them; empty when the user is not in
// the tree. A loop in the parent chain ends the walk.
QString GetUserBranchPath(const zam::TZamtrelContacterTreeView &tree, const QString &loginName);

// The name of the server: empty unless both the chosen and the logged-in server are in the list; the chosen one's
// name while the page of more users is selected, else the logged-in one's. Addresses compare ignoring case.
QString GetCurrentServerName(const QList<TServerInfo> &servers, const QString &chosenAddress,
                             const QString &loggedInAddress, bool moreUsersPageSelected);

} // namespace zam::app
