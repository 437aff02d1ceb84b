#include "client/transfer/FastStreamTransmitter.h"

#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/PartHost.h"
#include "client/core/PeerFrameRegistry.h"
#include "client/core/PtoPBox.h"
#include "client/transfer/ReceiveTarget.h"
#include "client/transfer/TransferCodes.h"
#include "client/transfer/TransferLink.h"

#include <QTimer>

using namespace zam::transfer;
namespace tc = zam::cmd::transfer;

TFastStreamTransmitter::TFastStreamTransmitter(IZamtrelPartHost &host, QString loginName, bool isReceiver, uint32_t id)
    : ID(id)
    , IsReceiver(isReceiver)
    , LoginName(std::move(loginName))
    , m_host(host)
{
}

uint32_t TFastStreamTransmitter::NewID(IZamtrelPartHost &host)
{
    uint32_t id = zam::GetTickCount();
    while (id == 0 || host.Transmitters().Find(id))
        ++id;
    return id;
}

TFastStreamTransmitter::~TFastStreamTransmitter()
{
    Stop();
}

void TFastStreamTransmitter::Stop()
{
    // Receive threads first: once the tokens are gone no block reaches us, and the gate drops what they posted.
    m_peerFrames.clear();
    m_gate.release();
    StopStream();
    // Either side's box of a transfer goes with it: kept, each finished transfer would leave a link to the peer open.
    if (OwnsPtoPBox && BoxID) {
        try {
            m_host.FreePeerBox(BoxID);
        } catch (const std::exception &) {
        }
        BoxID = 0;
    }
}

void TFastStreamTransmitter::StopStream()
{
    if (m_sender)
        m_sender->Stop();
    m_running = false;
}

int64_t TFastStreamTransmitter::TransmitedBytes() const
{
    if (m_sender)
        return m_sender->AcknowledgedBytes();
    if (m_receiver)
        return m_receiver->ReceivedBytes();
    return ResumePosition;
}

uint64_t TFastStreamTransmitter::BlockSends() const
{
    return m_sender ? m_sender->Sends() : 0;
}

bool TFastStreamTransmitter::DirectLink() const
{
    return m_link && m_link->Direct();
}

void TFastStreamTransmitter::SendServer(const QByteArray &frame)
{
    try {
        m_host.SendServerFrame(frame);
    } catch (const std::exception &e) {
        qCInfo(lcTransfer) << "transfer frame not sent:" << e.what();
    }
}

bool TFastStreamTransmitter::OpenSource(const QString &path, QString *error)
{
    m_source.setFileName(path);
    if (!m_source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = m_source.errorString();
        return false;
    }
    FileSize = m_source.size();
    return true;
}

void TFastStreamTransmitter::markEnded()
{
    m_ended = true;
    m_endedTick = zam::GetTickCount();
}

void TFastStreamTransmitter::registerPeerFrames()
{
    if (!BoxID)
        return;
    // Frames of this box's direct link come here on its receive thread, already bound to this transfer's box.
    const uint8_t code = IsReceiver ? tc::DataBlock : tc::BlockAck;
    try {
        m_peerFrames +=
            m_host.PeerFrames().Register(BoxID, code, [this](uint32_t, uint8_t frameCode, const QByteArray &payload) {
                if (frameCode == tc::DataBlock) {
                    if (auto block = ParseDataBlock(payload, false); block && block->transfer == ID)
                        HandleBlock(*block);
                } else if (auto ack = ParseBlockAck(payload); ack && ack->transfer == ID) {
                    HandleAck(ack->index);
                }
            });
    } catch (const std::exception &e) {
        // Someone else serves this box: our frames still arrive through the relay.
        qCWarning(lcTransfer) << "peer frames of box" << BoxID << "not taken:" << e.what();
    }
}

// --- sender -----------------------------------------------------------------------------------------------------

void TFastStreamTransmitter::HandleStart(const TStartFrame &start)
{
    if (IsReceiver || m_running || m_ended)
        return;
    if (FileSize <= 0) {
        DoCompleted();
        return;
    }
    TBlockTable table;
    // A position past the file or a block size we cannot keep would send nonsense: the transfer fails, visibly.
    if (!table.Init(FileSize, start.blockSize, start.resumePosition)) {
        Fail(QStringLiteral("对方的续传位置无效"));
        return;
    }
    BlockSize = start.blockSize;
    ResumePosition = start.resumePosition;
    BoxID = m_host.FindPeerBox(LoginName, start.boxId);
    registerPeerFrames();
    m_link = TTransferLink::Capture(m_host, BoxID);
    const QString name = LoginName;
    const uint32_t opposite = OppositeID;
    m_sender = std::make_unique<TBlockSender>(
        &m_source, table,
        [name, opposite](uint32_t index, const char *data, int length) {
            return BuildDataBlock(name, opposite, index, data, length, false);
        },
        [link = m_link](const QByteArray &frame) { return link->Send(frame); }, [link = m_link] { return link->Cork(); });
    StartTick = zam::GetTickCount();
    LastActiveTick = StartTick;
    m_speedTick = StartTick;
    m_speedBytes = m_sender->AcknowledgedBytes();
    m_running = true;
    // The file failing under us ends the transfer now, with the reason, not thirty seconds later as a lost link.
    m_sender->SetOnReadFailed(
        [this](const QString &error) { runOnMainThread([this, error] { Fail(error); }, m_gate); });
    m_sender->Start();
}

void TFastStreamTransmitter::HandleAck(uint32_t index)
{
    if (!m_sender || IsReceiver)
        return;
    if (m_sender->HandleAck(index))
        LastActiveTick = zam::GetTickCount();
}

void TFastStreamTransmitter::HandleDone()
{
    if (IsReceiver || m_ended)
        return;
    DoCompleted();
}

// --- receiver ---------------------------------------------------------------------------------------------------

void TFastStreamTransmitter::AcceptAndStart(TReceiveTarget *target)
{
    m_target = target;
    if (FileSize == 0) {
        startReceive();
        return;
    }
    OpenLinkThen(LinkWaitSteps, LinkWaitStepMs, [this] { startReceive(); });
}

void TFastStreamTransmitter::OpenLinkThen(int steps, int stepMs, std::function<void()> ready)
{
    BoxID = m_host.OpenPeerBox(LoginName);
    waitForLink(steps, stepMs, std::move(ready));
}

void TFastStreamTransmitter::waitForLink(int stepsLeft, int stepMs, std::function<void()> ready)
{
    TZamtrelPtoPBox *box = BoxID ? m_host.FindBox(BoxID) : nullptr;
    if (stepsLeft > 0 && box && box->LinkMode() == lmServerRelay) {
        QTimer::singleShot(stepMs, &m_timerContext, [this, stepsLeft, stepMs, ready = std::move(ready)]() mutable {
            waitForLink(stepsLeft - 1, stepMs, std::move(ready));
        });
        return;
    }
    ready();
}

void TFastStreamTransmitter::ResetStream()
{
    m_peerFrames.clear();
    StopStream();
    m_sender.reset();
    m_receiver.reset();
    m_link.reset();
    m_source.close();
    m_target = nullptr;
    m_ended = m_finishing = false;
    m_endedTick = 0;
    StartTick = 0;
    LastActiveTick = 0;
    ResumePosition = 0;
    FileSize = 0;
    BlockSize = DefaultBlockSize;
}

void TFastStreamTransmitter::StartReceiveOn(TReceiveTarget *target)
{
    m_target = target;
    startReceive();
}

void TFastStreamTransmitter::startReceive()
{
    if (m_ended)
        return;
    m_receiver = std::make_unique<TBlockReceiver>(m_target->Data(), m_target->Resume());
    if (!m_receiver->Start(FileSize, BlockSize)) {
        Fail(QStringLiteral("文件大小无效"));
        return;
    }
    ResumePosition = m_receiver->ResumePosition();
    if (m_receiver->Complete()) {
        // Nothing to carry: an empty file, or every block was here before the cut.
        finishReceive();
        return;
    }
    registerPeerFrames();
    m_link = TTransferLink::Capture(m_host, BoxID);
    StartTick = zam::GetTickCount();
    LastActiveTick = StartTick;
    m_speedTick = StartTick;
    m_speedBytes = m_receiver->ReceivedBytes();
    m_running = true;
    SendServer(BuildStreamStart({LoginName, OppositeID, BoxID, BlockSize, ResumePosition}));
}

bool TFastStreamTransmitter::HandleBlock(const TBlockFrame &block)
{
    if (!m_receiver || !IsReceiver || m_finishing)
        return false;
    // The acknowledgement leaves before the block is written, so the sender's next blocks are on their way while the
    // disk works. A write that then fails still fails the transfer: the last block is never reported done ('D') and
    // the resume file keeps only what was written.
    if (!m_receiver->Takes(block.index, block.data.size()))
        return false;
    if (m_link)
        m_link->Send(BuildBlockAck(LoginName, OppositeID, block.index));
    const auto result = m_receiver->Accept(block.index, block.data);
    switch (result) {
    case TBlockReceiver::Result::Dropped:
        return false;
    case TBlockReceiver::Result::Failed:
        runOnMainThread([this, error = m_receiver->Error()] { Fail(error); }, m_gate);
        return false;
    default:
        break;
    }
    if (result == TBlockReceiver::Result::Repeated)
        return true;
    LastActiveTick = zam::GetTickCount();
    if (result == TBlockReceiver::Result::Finished) {
        m_finishing = true;
        runOnMainThread([this] { finishReceive(); }, m_gate);
    }
    return true;
}

void TFastStreamTransmitter::finishReceive()
{
    if (m_ended)
        return;
    DoCompleted();
}

// --- both -------------------------------------------------------------------------------------------------------

void TFastStreamTransmitter::DoCompleted()
{
    m_peerFrames.clear();
    StopStream();
    m_source.close();
    markEnded();
}

void TFastStreamTransmitter::Fail(const QString &message)
{
    if (m_ended)
        return;
    m_peerFrames.clear();
    StopStream();
    m_source.close();
    if (m_target)
        m_target->Close(); // the partial files stay for a later resume
    markEnded();
    if (OnFailed)
        OnFailed(this, message);
}

void TFastStreamTransmitter::CheckTimeouts(uint32_t now)
{
    if (!m_running || m_ended || StartTick == 0)
        return;
    if (m_sender && m_sender->Broken() && !m_link) {
        Fail(QStringLiteral("连接已断开"));
        return;
    }
    if (zam::tickDiff(LastActiveTick, now) > ActivityTimeout)
        Fail(QStringLiteral("连接已断开"));
}

// Called once a second by the housekeeping rather than from acknowledgements, so a fast link costs no extra work on
// the main thread and a stalled one still reports its falling speed.
void TFastStreamTransmitter::UpdateSpeed(uint32_t now)
{
    if (!m_running || m_ended)
        return;
    const uint32_t elapsed = zam::tickDiff(m_speedTick, now);
    if (elapsed == 0)
        return;
    const int64_t bytes = TransmitedBytes();
    const int speed = int(double(bytes - m_speedBytes) * 1000.0 / elapsed + 0.5);
    if (elapsed >= 3000) {
        m_speedTick = now - elapsed / 2;
        m_speedBytes = bytes - (bytes - m_speedBytes) / 2;
    }
    if (OnProgress)
        OnProgress(this, speed);
}
