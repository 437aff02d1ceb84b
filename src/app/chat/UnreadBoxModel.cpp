#include "app/chat/UnreadBoxModel.h"

#include "app/services/MainRecords.h"

namespace zam::app {

namespace {
QString userText(const QString &login, const TUnreadNames &names)
{
    const std::optional<QString> caption = names.UserCaption ? names.UserCaption(login) : std::nullopt;
    if (!caption)
        return login;
    const QString trimmed = caption->trimmed();
    return trimmed.isEmpty() ? login : trimmed;
}
} // namespace

QList<TUnreadButton> UnreadButtons(const NotReadList &queue, const TUnreadNames &names)
{
    QList<TUnreadButton> buttons;
    const QStringList keys = queue.Keys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys[i];
        QString text;
        QString icon;
        if (key.startsWith(SystemMessageKeyPrefix())) {
            continue;
        } else if (key.startsWith(SMSMessageKeyPrefix())) {
            const QString who = key.mid(SMSMessageKeyPrefix().size());
            text = who.trimmed().isEmpty() ? QStringLiteral("手机短信") : userText(who.trimmed(), names);
            icon = QStringLiteral("Images/Small/SMS.ico");
        } else if (key.startsWith(TeamMessageKeyPrefix())) {
            const QString teamId = key.mid(TeamMessageKeyPrefix().size());
            const std::optional<QString> name = names.TeamName ? names.TeamName(teamId) : std::nullopt;
            text = QStringLiteral("群组：") + name.value_or(teamId);
            icon = QStringLiteral("Images/Small/Team.ico");
        } else {
            text = userText(key, names);
            icon = QStringLiteral("Images/Small/DefaultIcon.ico");
        }
        buttons.append({i, QStringLiteral("%1 (%2条)").arg(text).arg(queue.EntryCount(key)), icon});
    }
    return buttons;
}

int UnreadPanelHeight(int buttonCount)
{
    return (buttonCount + 1) * 24 + 2;
}

} // namespace zam::app
