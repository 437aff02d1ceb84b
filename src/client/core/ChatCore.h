#pragma once

#include "base/MainThread.h"

#include "client/core/ChatMessages.h"
#include "client/core/Housekeeping.h"
#include "client/core/PeerLinks.h"
#include "client/core/PtoPBoxList.h"
#include "client/core/UserDirectory.h"

#include <memory>

class IZamtrelChatHost;
namespace zam {
class CommandIndex;
}

// The users, peer-link boxes, chat messages and housekeeping of one protocol client. The client owns one, registers
// its frame handlers, binds its peer-link listeners to it and calls ConnectionLost from its link-lost handling.
class TChatCore
{
public:
    explicit TChatCore(IZamtrelChatHost &host);
    ~TChatCore();

    void RegisterHandlers(zam::CommandIndex &index);
    // Frees everything that belongs to one server connection: the housekeeping thread stops, pending messages are
    // reported failed, boxes and the users of the connection go.
    void ConnectionLost();

    IZamtrelChatHost &Host;
    TUserDirectory Users;
    TPtoPBoxList Boxes;
    TChatMessages Messages;
    TPeerLinks PeerLinks;
    THousekeeping Housekeeping;
    // Released with the core: the context of calls other threads post to it.
    zam::SyncGate Gate;
};
