#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <mutex>

class IZamtrelPartHost;
namespace zam {
class TBlockingTCPClient;
class TRecvThread;
} // namespace zam

// What one transfer's peer-link frames leave by, usable from its send thread: the box's direct connection as it was
// when the transfer started (taken on the main thread, since boxes are the main thread's), else the server relay.
// A direct connection that fails is dropped and the frames go on through the relay.
class TTransferLink
{
public:
    // Main thread. boxId 0, or a box without a direct link, means the relay.
    static std::shared_ptr<TTransferLink> Capture(IZamtrelPartHost &host, uint32_t boxId);

    // Any thread; false when the frame could not leave at all.
    bool Send(const QByteArray &frame);
    bool Direct() const;
    // Frames sent while the returned token lives leave together, in one write, when it goes: a burst of blocks as a
    // few large segments. Nil (and nothing held) on the relay.
    std::shared_ptr<void> Cork();

private:
    explicit TTransferLink(IZamtrelPartHost &host)
        : m_host(host)
    {
    }
    IZamtrelPartHost &m_host;
    mutable std::mutex m_mutex;
    std::shared_ptr<zam::TBlockingTCPClient> m_own;
    std::shared_ptr<zam::TRecvThread> m_accepted;
};
