#include "app/contacts/OnlineNotices.h"

namespace zam::app {

OnlineNotice DecideOnlineNotice(const HintAndSoundOptions &o, const OnlineNoticeInput &in)
{
    OnlineNotice n;
    if (in.building || !in.haveOwnUser)
        return n;
    // A user who is busy on the phone ("忙碌" as his text) asked not to be disturbed.
    if (o.DontShowHintOnBusy && in.ownState == 3 &&
        in.ownLeaveMessage.compare(QStringLiteral("忙碌"), Qt::CaseInsensitive) == 0)
        return n;
    if (in.isOwnUser)
        return n;
    if (!in.fromTree && (in.inLatestView || !in.isFriend))
        return n;
    n.playSound = in.online ? o.PlaySoundOnOnline : o.PlaySoundOnOffline;
    n.soundFile = in.online ? o.OnlineSoundFile : o.OfflineSoundFile;
    n.showAlert = in.online ? o.ShowHintOnOnline : o.ShowHintOnOffline;
    return n;
}

} // namespace zam::app
