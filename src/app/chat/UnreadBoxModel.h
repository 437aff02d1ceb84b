#pragma once

#include "app/services/NotReadList.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the unread box shows for the unread queue: one button per entry in queue order (system messages get none),
// each "<name> (<count>条)" with the icon of its kind, and the panel height for those buttons and "查看全部".
namespace zam::app {

struct TUnreadButton
{
    int EntryIndex = 0;
    QString Caption;
    QString Icon; // relative to the program's asset folder
};

struct TUnreadNames
{
    // The caption of a user, trimmed; nothing when the client does not know the user.
    std::function<std::optional<QString>(const QString &login)> UserCaption;
    // The name of a team; nothing when it is not in the team list.
    std::function<std::optional<QString>(const QString &teamId)> TeamName;
};

QList<TUnreadButton> UnreadButtons(const NotReadList &queue, const TUnreadNames &names);
int UnreadPanelHeight(int buttonCount);

inline const QString UnreadBoxCaption = QStringLiteral("未读消息");
inline const QString ShowAllCaption = QStringLiteral("查看全部");
inline constexpr int ShowAllLimit = 300;

} // namespace zam::app
