#pragma once

#include "base/MainThread.h"
#include "base/Registration.h"
#include "client/core/TransmitterRegistry.h"
#include "client/transfer/BlockReceiver.h"
#include "client/transfer/BlockSender.h"
#include "client/transfer/TransferFrames.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class IZamtrelPartHost;
class TTransferLink;
namespace zam::transfer {
class TReceiveTarget;
}

// Carries the bytes of one file between two clients: the receiver sends 'C' (start) on the server link, the sender's
// thread sends the blocks ('A') on the peer link and the receiver acknowledges each ('B'); 'D' on the server link says
// every block arrived. The subclasses negotiate the transfer and decide what its end means. Blocks and
// acknowledgements may arrive on a peer link's receive thread; everything else, and every event, is the main
// thread's.
class TFastStreamTransmitter : public ITransmitter
{
public:
    using ProgressEvent = std::function<void(TFastStreamTransmitter *Sender, int Speed)>;
    using FailedEvent = std::function<void(TFastStreamTransmitter *Sender, const QString &Message)>;

    // No block or acknowledgement for this long after the start fails the transfer.
    static constexpr uint32_t ActivityTimeout = 30000;
    // The receiver waits this long for a direct link before it starts on the relay.
    static constexpr int LinkWaitSteps = 10;
    static constexpr int LinkWaitStepMs = 100;

    TFastStreamTransmitter(IZamtrelPartHost &host, QString loginName, bool isReceiver, uint32_t id);
    // A new id: the tick count, moved on until no transmitter of the host has it.
    static uint32_t NewID(IZamtrelPartHost &host);
    ~TFastStreamTransmitter() override;

    uint32_t TransmitterID() const override { return ID; }
    void Stop() override;

    const uint32_t ID;
    uint32_t OppositeID = 0;
    const bool IsReceiver;
    const QString LoginName;
    int64_t FileSize = 0;
    uint16_t BlockSize = zam::transfer::DefaultBlockSize;
    int64_t ResumePosition = 0;
    uint32_t BoxID = 0;
    uint32_t StartTick = 0;
    std::atomic<uint32_t> LastActiveTick{0};
    bool OwnsPtoPBox = true;
    ProgressEvent OnProgress;
    FailedEvent OnFailed;

    // Bytes acknowledged (sender) or received (receiver), the resumed part included.
    int64_t TransmitedBytes() const;
    // Block frames the sender's thread sent so far (repeats included).
    uint64_t BlockSends() const;
    // Receiver: bytes held for the per-block state of the current file (0 before the stream starts).
    size_t ReceiveTableBytes() const { return m_receiver ? m_receiver->TableBytes() : 0; }
    // Sender: the same for the blocks sent (0 before the stream starts).
    size_t SendTableBytes() const { return m_sender ? m_sender->TableBytes() : 0; }
    bool Running() const { return m_running; }
    bool Ended() const { return m_ended; }
    uint32_t EndedTick() const { return m_endedTick; }
    bool DirectLink() const;

    // --- handlers (the transfer part finds the transmitter by id and checks the other party's name first) ---
    // Sender: 'C' arrived; the box id is the receiver's, matched to our own box by the host.
    void HandleStart(const zam::transfer::TStartFrame &start);
    // Any thread.
    void HandleAck(uint32_t index);
    // Any thread; false when the block is not one of this transfer (not acknowledged).
    bool HandleBlock(const zam::transfer::TBlockFrame &block);
    // Sender: 'D' arrived.
    void HandleDone();

    // Whether the server-link stream frames ('C', 'D', 'A', 'B') may reach this transmitter now (a chat file only
    // once its offer was accepted).
    virtual bool TakesStreamFrames() const { return true; }

    // The 30-second watch (main thread, from the housekeeping).
    void CheckTimeouts(uint32_t now);
    // A speed report for the user interface (main thread, once a second from the housekeeping).
    void UpdateSpeed(uint32_t now);
    void Fail(const QString &message);

protected:
    // Sender: the file to read (kept open until the end).
    bool OpenSource(const QString &path, QString *error);
    // Receiver: where the bytes go; opens a box, waits a moment for its direct link, then sends 'C'.
    void AcceptAndStart(zam::transfer::TReceiveTarget *target);
    // For one more file over the same box (folders): forgets the last file's stream and its end.
    void ResetStream();
    // Receiver of one more file over the box already open: reads the resume position and sends 'C'.
    void StartReceiveOn(zam::transfer::TReceiveTarget *target);
    // Opens a box to the other party and waits (steps x stepMs at most) while it is still on the relay, then calls
    // ready; the wait ends early when the box is gone. The timers die with the transmitter.
    void OpenLinkThen(int steps, int stepMs, std::function<void()> ready);
    // Either side, after every block arrived ('D' on the sender, the last block on the receiver). The base stops
    // the thread and closes the files; subclasses report.
    virtual void DoCompleted();
    void SendServer(const QByteArray &frame);
    void StopStream();

    IZamtrelPartHost &m_host;
    QFile m_source;
    zam::transfer::TReceiveTarget *m_target = nullptr;

private:
    void startReceive();
    void waitForLink(int stepsLeft, int stepMs, std::function<void()> ready);
    void finishReceive();
    void registerPeerFrames();
    void markEnded();

    std::shared_ptr<TTransferLink> m_link;
    std::unique_ptr<zam::transfer::TBlockSender> m_sender;
    std::unique_ptr<zam::transfer::TBlockReceiver> m_receiver;
    zam::Registrations m_peerFrames;
    zam::SyncGate m_gate;   // posts of the receive threads; released in Stop()
    QObject m_timerContext; // the link wait's timers die with the transmitter
    bool m_running = false;
    bool m_ended = false;
    bool m_finishing = false;
    uint32_t m_endedTick = 0;
    uint32_t m_speedTick = 0;
    int64_t m_speedBytes = 0;
};
