/*
 * Decides from plain values what to ask and send before a chat window closes, and moves a saved
 * window frame back onto the work area; the asking, sending and placing are left to the caller.
 */
#include "app/chat/ChatCloseRules.h"

namespace zam::app {

TClosePlan PlanClose(bool team, int openMissions, const std::optional<TClosingTeam> &clientTeam,
                     const QString &ownLogin)
{
    TClosePlan plan;
    if (team && clientTeam && clientTeam->IsTemp) {
        if (clientTeam->Creator.compare(ownLogin, Qt::CaseInsensitive) == 0) {
            plan.Questions << QStringLiteral("您是这个临时群组的创建人，关闭对话窗口将会解散此群组，确定要这样做吗？");
            plan.Request = TClosePlan::TeamRequest::Disband;
        } else {
            plan.Questions << QStringLiteral("这是一个临时群组，关闭对话窗口您将会退出此群组，确定要这样做吗？");
            plan.Request = TClosePlan::TeamRequest::Quit;
        }
    }
    if (openMissions > 0)
        plan.Questions << QStringLiteral("当前窗口还有 %1 个任务未结束，确定要关闭窗口吗").arg(openMissions);
    return plan;
}

QRect KeepOnWorkArea(const QRect &saved, const QSize &workArea)
{
    QRect r = saved;
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    // The size is never changed. On a work area 1920 wide, a frame 400 wide at 1800 moves to 1520;
    // one wider than the area ends up at 0.
    if (r.left() + r.width() > workArea.width())
        r.moveLeft(std::max(0, workArea.width() - r.width()));
    if (r.top() + r.height() > workArea.height())
        r.moveTop(std::max(0, workArea.height() - r.height()));
    return r;
}

} // namespace zam::app
