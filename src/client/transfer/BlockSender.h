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

// The sending half of the block stream, on a thread of its own: reads the file and sends the blocks, at most
// `Credits` unacknowledged at a time. A new block goes out as soon as a credit is free; a block in flight is sent
// again only when it has waited about two round trips (at least MinResendMs) for its acknowledgement, so a link
// that is merely slow does not see every block twice. Acknowledgements may arrive on any thread.
namespace zam::transfer {

inline constexpr int SendCredits = 10;

class TBlockSender
{
public:
    // Sends one built frame; false when the link is gone (the loop then ends).
    using SendFrame = std::function<bool(const QByteArray &frame)>;
    // Builds the frame for one block (the transmitter knows names, ids and the link's digest rule).
    using BuildFrame = std::function<QByteArray(uint32_t index, const char *data, int length)>;

    static constexpr int MinResendMs = 200;
    static constexpr int MaxResendMs = 5000;

    // file: open for reading; stays owned by the caller, who keeps it until Stop() returned.
    TBlockSender(QFile *file, const TBlockTable &table, BuildFrame build, SendFrame send);
    ~TBlockSender();
    TBlockSender(const TBlockSender &) = delete;
    TBlockSender &operator=(const TBlockSender &) = delete;

    void Start();
    // Tells the loop to end and waits for it; safe to call twice and from the thread's own callbacks' callers.
    void Stop();

    // An acknowledgement: true when the block was new. Indices outside the table are refused (false).
    bool HandleAck(uint32_t index);

    int64_t AcknowledgedBytes() const { return m_acked.load(); }
    bool AllAcknowledged() const;
    // Block frames sent so far (repeats included), for the benchmark's sends-per-block figure.
    uint64_t Sends() const { return m_sends.load(); }
    // True once the loop ended on a read or send error.
    bool Broken() const { return m_broken.load(); }

private:
    using Clock = std::chrono::steady_clock;
    void run();
    bool sendBlock(uint32_t index, std::vector<char> &buffer);
    std::chrono::milliseconds resendAfterLocked() const;

    QFile *m_file;
    TBlockTable m_table;
    BuildFrame m_build;
    SendFrame m_send;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<uint8_t> m_done;
    std::vector<Clock::time_point> m_sentAt; // last sending of a block in flight
    std::vector<uint32_t> m_inFlight;        // unacknowledged blocks in the order they were first sent
    uint32_t m_nextNew = 0;                  // first block never sent
    uint32_t m_openCount = 0;                // blocks not acknowledged
    double m_srttMs = 0;                     // smoothed round trip, 0 before the first sample
    bool m_stop = false;

    std::atomic<int64_t> m_acked{0};
    std::atomic<uint64_t> m_sends{0};
    std::atomic<bool> m_broken{false};
    std::thread m_thread;
};

} // namespace zam::transfer
