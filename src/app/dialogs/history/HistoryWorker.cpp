/*
 * Runs history jobs one by one on a single thread, fed by a queue that m_mutex guards. The store
 * is opened when the first job arrives, not at construction.
 */
#include "app/dialogs/history/HistoryWorker.h"

#include "base/Logging.h"

namespace zam::app {

// m_thread is declared last, so the queue, mutex and flag exist before loop() starts using them.
THistoryWorker::THistoryWorker(QString fileName, QString userId)
    : m_fileName(std::move(fileName))
    , m_userId(std::move(userId))
    , m_thread([this] { loop(); })
{
}

THistoryWorker::~THistoryWorker()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the loop cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void THistoryWorker::post(std::function<void(TZamtrelDBHistory &)> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void THistoryWorker::loop()
{
    // The store is made, used and freed on this thread only.
    TZamtrelDBHistory store;
    bool opened = false;
    for (;;) {
        std::function<void(TZamtrelDBHistory &)> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // After a failed open the flag stays false, so the next job tries again.
        if (!opened) {
            try {
                store.SetUserID(m_userId);
                store.Open(m_fileName);
                opened = true;
            } catch (const std::exception &e) {
                // Left closed: every job meets a closed store and reports its failure to the window.
                qCWarning(lcHistory) << "history manager cannot open" << m_fileName << e.what();
            }
        }
        job(store);
    }
}

} // namespace zam::app
