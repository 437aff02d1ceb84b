/*
 * Fixed tables and small rules that turn the own user's state number into menu actions, icon files
 * and texts. The functions keep no changing state; CheckedStateAction searches the StateCommands
 * table, the others stand alone. Numbers 0 to 5 have icons, but only 1 to 5 have a command.
 */
#include "app/shell/OwnState.h"

namespace zam::app {

// Built once on the first call; the returned reference stays valid afterwards. The captions also
// serve as keys in CheckedStateAction, so rewording one changes which action gets checked.
const QList<StateCommand> &StateCommands()
{
    static const QList<StateCommand> commands = {
        {"actOnline", QStringLiteral("在线"), 1}, {"actLeave", QStringLiteral("离开"), 2},
        {"actRepast", QStringLiteral("就餐"), 2}, {"actMeeting", QStringLiteral("会议"), 2},
        {"actBusy", QStringLiteral("忙碌"), 3},   {"actPhone", QStringLiteral("电话"), 3},
        {"actMute", QStringLiteral("勿扰"), 4},   {"actHidden", QStringLiteral("隐身"), 5},
    };
    return commands;
}

QString CheckedStateAction(bool ownUserKnown, int state, const QString &leaveMessage)
{
    if (!ownUserKnown)
        return QLatin1String(kOfflineAction);
    switch (state) {
    case 1:
        return QStringLiteral("actOnline");
    case 4:
        return QStringLiteral("actMute");
    case 5:
        return QStringLiteral("actHidden");
    // States 2 and 3 cover several commands, so the leave message decides. State 2 with "会议" gives
    // actMeeting; state 2 with "忙碌" falls to the other-state action, because that caption belongs
    // to state 3.
    case 2:
    case 3:
        for (const StateCommand &c : StateCommands())
            if (c.state == state && c.caption.compare(leaveMessage, Qt::CaseInsensitive) == 0)
                return QLatin1String(c.name);
        return QLatin1String(kOtherStateAction);
    default:
        return QLatin1String(kOtherStateAction);
    }
}

QStringList CheckedViewActions(int lvStyle, int captionStyle, bool showRemark)
{
    static const char *const sizes[] = {"actShowBigHeadImage", "actShowMiddleHeadImage", "actShowSmallHeadImage",
                                        "actShowNormalHeadImage"};
    static const char *const captions[] = {"actShowDisplayName", "actShowLoginName", "actShowAllName"};
    QStringList checked;
    // A value outside its table checks nothing in that group: styles 1 and 2 give the middle image
    // and all-name actions, while style 4 adds no image action.
    if (lvStyle >= 0 && lvStyle < 4)
        checked << QLatin1String(sizes[lvStyle]);
    if (captionStyle >= 0 && captionStyle < 3)
        checked << QLatin1String(captions[captionStyle]);
    if (showRemark)
        checked << QStringLiteral("actShowRemark");
    return checked;
}

// " lunch " gives "lunch"; blanks alone give nullopt, so a present answer is never empty.
std::optional<QString> OtherStateAnswer(const QString &answer)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString TrayStateIconFile(int state)
{
    static const char *const files[] = {"Offline.ico", "Online.ico", "leave.ico",
                                        "Busy.ico",    "Mute.ico",   "invisible.ico"};
    // The number indexes the table directly, so this test guards the array: 2 gives leave.ico, 6
    // an empty path.
    if (state < 0 || state > 5)
        return {};
    return QStringLiteral("Images/State/TrayIcon/") + QLatin1String(files[state]);
}

QString BigStateIconFile(int state)
{
    // State 2 is away.ico here but leave.ico in the tray table, so the two lists cannot be merged.
    static const char *const files[] = {"Offline.ico", "Online.ico", "away.ico",
                                        "Busy.ico",    "Mute.ico",   "invisible.ico"};
    if (state < 0 || state > 5)
        return {};
    return QStringLiteral("Images/State/Big/") + QLatin1String(files[state]);
}

QString OwnStateText(int state, const QString &leaveMessage, const QString &stateCaption)
{
    // For states 2 and 3 the message is returned even when empty, with no fallback to the caption.
    return (state == 2 || state == 3) ? leaveMessage : stateCaption;
}

QString WatchwordCaption(const QString &watchword)
{
    return watchword.isEmpty() ? QStringLiteral("在此键入您的个性签名") : watchword;
}

} // namespace zam::app
