#pragma once

// A loopback TCP relay that holds every byte back by a fixed time in each direction, for the benchmarks of slow
// links. It runs on threads of the benchmark's own process: the Python delay proxy of the tests (one interpreter for
// every connection) cannot pass a window of blocks at a 1 ms delay in time, so it would measure itself instead of the
// link. Each direction has a reader, which stamps what it reads with the time it is due, and a writer, which sends each
// piece at that time.

#include "RawLoopback.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zambench {

class DelayRelay
{
public:
    DelayRelay(int targetPort, double delayMs)
        : m_target(targetPort)
        , m_delay(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(delayMs)))
    {
        m_listener = loopbackListener(m_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~DelayRelay()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        ::close(m_listener);
        for (auto &link : m_links)
            link->stop();
    }
    DelayRelay(const DelayRelay &) = delete;
    DelayRelay &operator=(const DelayRelay &) = delete;

    int port() const { return m_port; }

private:
    using Clock = std::chrono::steady_clock;

    struct Direction
    {
        int from = -1, to = -1;
        Clock::duration delay{};
        Clock::duration early{}; // the writer's
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::pair<Clock::time_point, std::vector<char>>> pieces;
        bool ended = false;

        void read()
        {
            // The delay counts from the bytes' arrival at the socket (the kernel's stamp), not from when this thread
            // got to read them: on a busy machine the wake-up alone can take a good part of a millisecond.
            const int on = 1;
            ::setsockopt(from, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            std::vector<char> buf(1 << 16);
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            for (;;) {
                iovec part{buf.data(), buf.size()};
                msghdr msg{};
                msg.msg_iov = &part;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                const ssize_t n = ::recvmsg(from, &msg, 0);
                if (n <= 0)
                    break;
                auto arrived = Clock::now();
                for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                        timespec stamp;
                        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                        const auto lag = std::chrono::system_clock::now().time_since_epoch() -
                                         (std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec));
                        if (lag > Clock::duration::zero() && lag < delay)
                            arrived -= std::chrono::duration_cast<Clock::duration>(lag);
                    }
                }
                const auto due = arrived + delay;
                std::lock_guard lock(mutex);
                pieces.emplace_back(due, std::vector<char>(buf.begin(), buf.begin() + n));
                ready.notify_one();
            }
            std::lock_guard lock(mutex);
            ended = true;
            ready.notify_one();
        }
        void write()
        {
            // Wake-ups on time: the default slack of 50 us would be a tenth of the smallest delay.
            ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
            for (;;) {
                std::unique_lock lock(mutex);
                ready.wait(lock, [this] { return !pieces.empty() || ended; });
                if (pieces.empty())
                    break;
                // A thread that sleeps until a time wakes up late on a busy machine (a few tenths of a millisecond
                // and more): it aims that much early, as much as its wake-ups have lately been late, so the pieces
                // leave on time on average. Never more than half the delay.
                const Clock::time_point due = pieces.front().first;
                const Clock::time_point aim = due - early;
                while (Clock::now() < aim)
                    ready.wait_until(lock, aim);
                const auto late = Clock::now() - aim;
                early = std::clamp<Clock::duration>(early + (late - early) / 8, Clock::duration::zero(), delay / 2);
                const std::vector<char> piece = std::move(pieces.front().second);
                pieces.pop_front();
                lock.unlock();
                for (size_t sent = 0; sent < piece.size();) {
                    const ssize_t k = ::send(to, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                    if (k <= 0)
                        return;
                    sent += size_t(k);
                }
            }
            ::shutdown(to, SHUT_WR);
        }
    };

    struct Link
    {
        int client = -1, server = -1;
        Direction up, down;
        std::vector<std::thread> threads;

        void start(Clock::duration delay)
        {
            up.from = down.to = client;
            up.to = down.from = server;
            up.delay = down.delay = delay;
            for (Direction *d : {&up, &down}) {
                threads.emplace_back([d] { d->read(); });
                threads.emplace_back([d] { d->write(); });
            }
        }
        void stop()
        {
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
            for (auto &t : threads)
                t.join();
            ::close(client);
            ::close(server);
        }
    };

    void acceptLoop()
    {
        while (!m_stopping) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                break;
            setNoDelay(client);
            auto link = std::make_unique<Link>();
            link->client = client;
            link->server = loopbackConnect(m_target, true);
            link->start(m_delay);
            m_links.push_back(std::move(link));
        }
    }

    int m_target;
    Clock::duration m_delay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::unique_ptr<Link>> m_links; // the acceptor's until it ended
};

} // namespace zambench
