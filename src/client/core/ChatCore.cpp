/*
 * Joins the chat parts of one client and fixes their shutdown order: housekeeping stops before the
 * boxes are freed, and on a lost link the users go last.
 */
#include "client/core/ChatCore.h"

#include "base/SystemInfo.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"

TChatCore::TChatCore(IZamtrelChatHost &host)
    : Host(host)
    , Users(host)
    , Messages(host)
    , PeerLinks(host)
    , Housekeeping(host)
{
    Users.OnUserOffline = [this](TZamtrelUser *user) {
        // Cleared before the boxes are freed, so the user is not left pointing at a freed box.
        user->PtoPBox = nullptr;
        Boxes.FreeBoxesOf(user->LoginName);
    };
}

TChatCore::~TChatCore()
{
    Housekeeping.Stop();
    Boxes.Clear();
}

void TChatCore::RegisterHandlers(zam::CommandIndex &index)
{
    Users.RegisterHandlers(index);
    Messages.RegisterHandlers(index);
    PeerLinks.RegisterHandlers(index);
    Housekeeping.RegisterHandlers(index);
}

void TChatCore::ConnectionLost()
{
    Housekeeping.Stop();
    Messages.ConnectionLost();
    Boxes.Clear();
    Users.ClearConnection();
}

QString IZamtrelChatHost::LocalAddressText() const
{
    return zam::GetLocalIPText();
}
