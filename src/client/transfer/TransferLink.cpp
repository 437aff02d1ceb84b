#include "client/transfer/TransferLink.h"

#include "base/Logging.h"
#include "client/core/PartHost.h"
#include "client/core/PtoPBox.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/net/SendQueue.h"

std::shared_ptr<TTransferLink> TTransferLink::Capture(IZamtrelPartHost &host, uint32_t boxId)
{
    std::shared_ptr<TTransferLink> link(new TTransferLink(host));
    if (TZamtrelPtoPBox *box = boxId ? host.FindBox(boxId) : nullptr) {
        if (box->LinkMode() == lmConnected)
            link->m_own = box->TCPClient;
        else if (box->LinkMode() == lmAccepted)
            link->m_accepted = box->AcceptedLink;
        // A bulk stream of blocks and small acknowledgements: Nagle's wait for the peer's ACK would hold every
        // acknowledgement (and with it the sender's credits) back by a delayed-ACK time.
        if (link->m_own)
            link->m_own->SetNoDelay(true);
        if (link->m_accepted)
            link->m_accepted->SetNoDelay(true);
    }
    return link;
}

bool TTransferLink::Direct() const
{
    std::lock_guard lock(m_mutex);
    return m_own || m_accepted;
}

std::shared_ptr<void> TTransferLink::Cork()
{
    std::shared_ptr<zam::TBlockingTCPClient> own;
    std::shared_ptr<zam::TRecvThread> accepted;
    {
        std::lock_guard lock(m_mutex);
        own = m_own;
        accepted = m_accepted;
    }
    std::shared_ptr<zam::SendQueue> queue = own ? own->CorkSend() : accepted ? accepted->CorkSend() : nullptr;
    if (!queue)
        return nullptr;
    // A queue that cannot write what it held has ended its connection: the next Send finds it gone and goes on
    // through the relay, and the lost blocks are sent again when their acknowledgements do not come.
    return std::shared_ptr<void>(nullptr, [queue](void *) { queue->Uncork(); });
}

bool TTransferLink::Send(const QByteArray &frame)
{
    std::shared_ptr<zam::TBlockingTCPClient> own;
    std::shared_ptr<zam::TRecvThread> accepted;
    {
        std::lock_guard lock(m_mutex);
        own = m_own;
        accepted = m_accepted;
    }
    try {
        if (own && own->Connected()) {
            own->Send(frame);
            return true;
        }
        if (accepted && accepted->Connected()) {
            accepted->Send(frame);
            return true;
        }
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "direct link failed, the transfer goes on through the server:" << e.what();
    }
    if (own || accepted) {
        std::lock_guard lock(m_mutex);
        m_own.reset();
        m_accepted.reset();
    }
    try {
        m_host.SendServerFrame(frame);
        return true;
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "transfer frame not sent:" << e.what();
        return false;
    }
}
