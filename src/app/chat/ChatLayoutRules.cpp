/*
 * Works out the destination line and the hint bar from a snapshot of the contact or team, the own
 * user and what was shown before. ComputeChatLayout builds the destination first, then goes
 * through the reasons for a hint in order of weight: not logged in, then the contact or the
 * missing team, and last the own state. Only one hint is shown. ElideDestination is a separate
 * step that shortens a finished line with a measuring function from the caller.
 */
#include "app/chat/ChatLayoutRules.h"

namespace zam::app {

namespace {

const QString kDestPrefix = QStringLiteral("发送至: ");

QString userDisplay(const TChatUserFacts &u)
{
    return u.Caption.isEmpty() ? u.LoginName : u.Caption;
}

bool offlineOnTrip(const TChatUserFacts &u)
{
    // States 0 and 5 both count as offline here, so a hidden contact on a trip is shown the same
    // way as an offline one.
    return (u.State == 0 || u.State == 5) && u.OnTrip;
}

QString contactDestination(const TChatUserFacts &u)
{
    if (offlineOnTrip(u))
        return kDestPrefix + userDisplay(u) + QStringLiteral("（出差）");
    const QString st = ContactStateText(u);
    if (u.Signature.isEmpty())
        return kDestPrefix + userDisplay(u) + QStringLiteral("（") + st + QStringLiteral("）");
    return kDestPrefix + userDisplay(u) + QStringLiteral("（") + st + QStringLiteral("） - ") + u.Signature;
}

QString teamDestination(const TChatTeamFacts &t)
{
    QString name = t.Name.isEmpty() ? t.ID : t.Name;
    // A temporary team shows the fixed title in place of its name or ID.
    if (t.IsTemp)
        name = QStringLiteral("多人对话");
    else
        name += QStringLiteral("（群组对话）");
    if (t.Intro.isEmpty())
        return kDestPrefix + name;
    QString intro = t.Intro;
    intro.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return kDestPrefix + name + QStringLiteral(" - ") + intro;
}

} // namespace

QString LoginStateName(int state)
{
    static const QString names[] = {QStringLiteral("离线"), QStringLiteral("在线"), QStringLiteral("离开"),
                                    QStringLiteral("忙碌"), QStringLiteral("勿扰"), QStringLiteral("隐身")};
    // A number outside 0 to 5 falls back to the offline name, so the array is never read out of
    // range.
    return state >= 0 && state < 6 ? names[state] : names[0];
}

QString ContactStateText(const TChatUserFacts &user)
{
    if (user.State == 2 || user.State == 3)
        return user.LeaveMessage;
    // The remainder turns 5 (hidden) into 0 (offline) and leaves 0, 1 and 4 as they are.
    return LoginStateName(user.State % 5);
}

TChatLayout ComputeChatLayout(const TChatLayoutInput &in)
{
    TChatLayout out;
    if (in.Team)
        out.Destination = in.TeamInfo ? teamDestination(*in.TeamInfo) : in.PreviousDestination;
    else
        out.Destination = in.Contact ? contactDestination(*in.Contact) : in.PreviousDestination;
    // Without a link the contact's state is not known: the last one seen would be a guess shown as a fact.
    if (!in.Team && !in.Own && in.Contact)
        out.Destination = kDestPrefix + userDisplay(*in.Contact);

    // ClientEnabled goes false in two cases only: no own user, or a team that is gone. The other
    // hints leave the window usable.
    std::optional<QString> hint;
    bool visible = false;
    if (!in.Own) {
        hint = QStringLiteral("您不能发送任何消息，因为您当前的状态为“") + LoginStateName(0) + QStringLiteral("”");
        visible = true;
        out.ClientEnabled = false;
    } else if (!in.Team) {
        if (!in.Contact) {
            // Nothing known of the contact: the bar keeps what it showed, text included.
            visible = in.PreviousHintVisible;
            if (visible)
                hint = in.PreviousHint;
        } else if (in.ContactBlacklisted) {
            // The blacklist is tested before the state, so a blacklisted contact who is also
            // offline gets this text and no SMS link.
            hint = QStringLiteral("对方将无法收到您的任何消息，因为其在您的黑名单列表中");
            visible = true;
        } else if (in.Contact->State != 1) {
            if (offlineOnTrip(*in.Contact))
                hint = QStringLiteral("对方也许无法回复，因为其状态为“出差”，您可以给他发送手机短信 - ") +
                       in.Contact->TripText;
            else
                hint = QStringLiteral("对方也许无法回复，因为其状态为“") + ContactStateText(*in.Contact) +
                       QStringLiteral("”,您可以给他发送手机短信");
            visible = true;
            out.SmsLink = true;
        }
    } else if (!in.TeamInfo) {
        hint =
            QStringLiteral("您不能发送和接收任何消息，因为您已不再是 ") + in.WindowCaption + QStringLiteral(" 的成员");
        visible = true;
        out.ClientEnabled = false;
    }

    // The own state is mentioned only when nothing above has filled the bar. It uses
    // LoginStateName directly, so the own hidden state is named as hidden and not as offline.
    if (!visible && in.Own && in.Own->State != 1) {
        const int s = in.Own->State;
        const QString st = (s == 2 || s == 3) ? in.Own->LeaveMessage : LoginStateName(s);
        hint = QStringLiteral("您当前的状态为“") + st + QStringLiteral("”");
        visible = true;
        out.SmsLink = false;
    }
    out.HintVisible = visible;
    out.Hint = hint.value_or(QString());
    return out;
}

TElidedText ElideDestination(const QString &text, const std::function<bool(const QString &)> &fits)
{
    TElidedText out{text, false};
    // The old dots are removed before the next character goes. With room for 5 characters,
    // "abcdef" becomes "abcde...", "abcd...", "abc..." and then "ab...", which fits. At "..." the
    // loop stops even if that does not fit.
    while (!fits(out.Text) && out.Text.size() > 3) {
        if (out.Text.endsWith(QStringLiteral("...")))
            out.Text.chop(3);
        out.Text.chop(1);
        out.Text += QStringLiteral("...");
        out.Cut = true;
    }
    return out;
}

} // namespace zam::app
