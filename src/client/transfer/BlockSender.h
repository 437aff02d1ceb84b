#pragma once

#include "client/transfer/BlockTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The sending half of the block stream: reads the file and sends the blocks, at most `Credits` unacknowledged at a
// time. A new block goes out as soon as a credit is free; a block in flight is sent again only when it has waited
// about two round trips (at least MinResendMs) for its acknowledgement, so a link that is merely slow does not see
// every block twice. Acknowledgements may arrive on any thread. One arriving off the main thread (a direct link's
// receive thread) sends the blocks it freed right there, which spares a thread switch per block; the sender's own
// thread starts the stream, sends again what is overdue and serves acknowledgements of the main thread (the relay),
// whose event loop never waits for a socket. One thread sends at a time, each run of blocks in one burst.
namespace zam::transfer {

inline constexpr int SendCredits = 10;
// New blocks go out only this far ahead of the first unacknowledged one, so what is kept per block is a window of
// bits whatever the table's size (the block size is the receiver's word): the receiver's window is as large.
inline constexpr uint32_t SendWindowBlocks = uint32_t(1) << 20;

// What the user is told when the file being sent can no longer be read, and when it became shorter than offered.
QString ReadFailedText(const QString &reason);
QString SourceCutShortText();

class TBlockSender
{
public:
    // Sends one built frame; false when the link is gone (the loop then ends).
    using SendFrame = std::function<bool(const QByteArray &frame)>;
    // Builds the frame for one block (the transmitter knows names, ids and the link's digest rule).
    using BuildFrame = std::function<QByteArray(uint32_t index, const char *data, int length)>;

    static constexpr int MinResendMs = 200;
    // The file is read this much at a time (whole blocks), not block by block.
    static constexpr int ReadAheadBytes = 64 * 1024;
    static constexpr int MaxResendMs = 5000;

    // Opens a burst: frames sent while the returned token lives may be held and leave together when it goes.
    using OpenBurst = std::function<std::shared_ptr<void>()>;

    // file: open for reading; stays owned by the caller, who keeps it until Stop() returned.
    TBlockSender(QFile *file, const TBlockTable &table, BuildFrame build, SendFrame send, OpenBurst burst = {});
    ~TBlockSender();
    TBlockSender(const TBlockSender &) = delete;
    TBlockSender &operator=(const TBlockSender &) = delete;

    // Told once when the file can no longer be read (an error or a file cut short): the sending ends at once and the
    // text says why. Called on a sending thread under the sender's lock: it must only pass the news on. Set before
    // Start().
    void SetOnReadFailed(std::function<void(const QString &error)> onReadFailed)
    {
        m_onReadFailed = std::move(onReadFailed);
    }
    // Why the file could not be read; empty while it could.
    QString ReadError() const;

    void Start();
    // Tells the loop to end and waits for it and for a burst under way on another thread; safe to call twice.
    void Stop();

    // An acknowledgement: true when the block was new. Indices outside the table are refused (false).
    bool HandleAck(uint32_t index);

    int64_t AcknowledgedBytes() const { return m_acked.load(); }
    bool AllAcknowledged() const;
    // Block frames sent so far (repeats included), for the benchmark's sends-per-block figure.
    uint64_t Sends() const { return m_sends.load(); }
    // True once the loop ended on a read or send error.
    bool Broken() const { return m_broken.load(); }
    // Bytes held for the per-block state (the window's bits and the blocks in flight), whatever the file's size.
    size_t TableBytes() const;

private:
    using Clock = std::chrono::steady_clock;
    void run();
    // Under the lock: sends what is due (overdue blocks, then new ones while credits are free) until nothing is; a
    // caller that finds another thread sending leaves it to that one.
    void pump(std::unique_lock<std::mutex> &lock);
    // Reads and sends the blocks of m_batch in one burst; on a read error readError says why.
    bool sendBatch(QString &readError);
    // The bytes of one block, from the read-ahead buffer (read when the block is not in it); nil on a read error.
    const char *blockData(uint32_t index, QString &error);
    bool readRange(int64_t offset, int64_t length, char *into, QString &error);
    std::chrono::milliseconds resendAfterLocked() const;
    bool doneLocked(uint32_t index) const;
    void markDoneLocked(uint32_t index);

    QFile *m_file;
    TBlockTable m_table;
    BuildFrame m_build;
    SendFrame m_send;
    OpenBurst m_burst;
    // The sending thread's: the blocks of the running burst, and the file read ahead from m_aheadFirst.
    std::vector<uint32_t> m_batch;
    std::vector<char> m_ahead;
    uint32_t m_aheadBlocks = 1;
    uint32_t m_aheadFirst = 0;
    uint32_t m_aheadCount = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Acknowledged blocks: every one below m_prefix, and those with their bit set in a ring of m_windowBits bits
    // from m_prefix on.
    std::vector<uint64_t> m_window;
    uint32_t m_windowBits = 0;
    uint32_t m_prefix = 0; // first unacknowledged block
    struct InFlight
    {
        uint32_t index;
        Clock::time_point sentAt; // its last sending
    };
    std::function<void(const QString &)> m_onReadFailed;
    QString m_readError;              // under the lock
    std::vector<InFlight> m_inFlight; // sent, unacknowledged blocks, the longest waiting first
    uint32_t m_nextNew = 0;           // first block never sent
    uint32_t m_openCount = 0;         // blocks not acknowledged
    double m_srttMs = 0;              // smoothed round trip, 0 before the first sample
    bool m_stop = false;
    bool m_started = false;
    bool m_pumping = false;          // a thread is sending a burst
    std::thread::id m_pumpingThread; // which one

    std::atomic<int64_t> m_acked{0};
    std::atomic<uint64_t> m_sends{0};
    std::atomic<bool> m_broken{false};
    std::thread m_thread;
};

} // namespace zam::transfer
