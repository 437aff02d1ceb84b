/*
 * Serves the media code by forwarding its calls to the chat client. Boxes are handed out as ids,
 * with 0 for none, and looked up again at each use, so a box that has gone in the meantime is
 * noticed instead of reached through an old pointer. The only state is the reference to the
 * client, which has to outlive this object.
 */
#include "client/media/ClientMediaHost.h"

#include "client/core/ChatCore.h"
#include "client/core/PeerFrameRegistry.h"
#include "client/core/PtoPBox.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"

namespace zam::media {

TClientMediaHost::TClientMediaHost(TZamtrelClient &client)
    : m_client(client)
{
}

void TClientMediaHost::SendServerFrame(const QByteArray &frame)
{
    m_client.SendServerFrame(frame);
}

zam::Registration TClientMediaHost::RegisterServerFrame(uint8_t code, FrameHandler handler)
{
    return m_client.Commands().Register(code, std::move(handler));
}

uint32_t TClientMediaHost::OpenPeerBox(const QString &loginName)
{
    // No waiting here for the direct link: frames on the box take the relay until it is up.
    TZamtrelPtoPBox *box = TZamtrelPtoPBox::Create(loginName, &m_client.ChatPart(), true, false);
    return box ? box->BoxID : 0;
}

// Gives 0 when no box of this peer matches the announced id, so callers have to test the result
// before using it.
uint32_t TClientMediaHost::AttachPeerBox(const QString &loginName, uint32_t announcedId)
{
    TZamtrelPtoPBox *box = TZamtrelPtoPBox::FindPtoPBox(&m_client.ChatPart(), loginName, announcedId);
    return box ? box->BoxID : 0;
}

// True says that the box existed and was given the frame, not that the peer received it. False
// lets the caller choose another way, as TCallTransmitter::sendOnBox does with the server.
bool TClientMediaHost::SendBoxFrame(uint32_t boxId, const QByteArray &frame)
{
    TZamtrelPtoPBox *box = m_client.FindBox(boxId);
    if (!box)
        return false;
    box->Send(frame);
    return true;
}

zam::Registration TClientMediaHost::RegisterBoxFrame(uint32_t boxId, uint8_t code,
                                                     std::function<void(const QByteArray &payload)> handler)
{
    // The registry also passes the box id and the code; both are fixed by this registration, so
    // the wrapper leaves them out.
    return m_client.PeerFrames().Register(
        boxId, code, [handler = std::move(handler)](uint32_t, uint8_t, const QByteArray &p) { handler(p); });
}

void TClientMediaHost::CloseBox(uint32_t boxId)
{
    // An id without a box is ignored, so callers need not check whether the box is still there.
    if (TZamtrelPtoPBox *box = m_client.FindBox(boxId))
        m_client.ChatPart().Core.Boxes.Free(box);
}

bool TClientMediaHost::BoxIsDirect(uint32_t boxId) const
{
    const TZamtrelPtoPBox *box = m_client.FindBox(boxId);
    // Every link mode other than the server relay counts as direct; a missing box does not.
    return box && box->LinkMode() != lmServerRelay;
}

bool TClientMediaHost::IsBlacklisted(const QString &loginName) const
{
    return m_client.ChatPart().Core.Users.Blacklist.Contains(loginName);
}

bool TClientMediaHost::KnowsUser(const QString &loginName) const
{
    return m_client.Users().FindExisting(loginName) != nullptr;
}

TTransmitterRegistry &TClientMediaHost::Transmitters()
{
    return m_client.Transmitters();
}
TZamtrelClientEvents &TClientMediaHost::Events()
{
    return m_client.Events();
}
QObject *TClientMediaHost::EventSender()
{
    return m_client.EventSender();
}

} // namespace zam::media
