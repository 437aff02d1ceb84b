#pragma once

#include "app/settings/NoticeSettings.h"

#include <QString>

namespace zam::app {

// What a contact coming online or going offline raises: a sound, a slide-in alert, both or nothing.
struct OnlineNotice
{
    bool playSound = false;
    QString soundFile;
    bool showAlert = false;
};

struct OnlineNoticeInput
{
    bool online = true;       // came online (else went offline)
    bool haveOwnUser = false; // the client knows the own user (a login's lists are there)
    int ownState = 1;         // the own state and its text
    QString ownLeaveMessage;
    bool fromTree = true;      // a tree's row (else a list's)
    bool isOwnUser = false;    // the row is the own user
    bool inLatestView = false; // a row of the latest contacts
    bool isFriend = true;      // the row's user is in the friend list
    bool building = false;     // the lists are being built: nothing is announced
};

OnlineNotice DecideOnlineNotice(const HintAndSoundOptions &options, const OnlineNoticeInput &in);

} // namespace zam::app
