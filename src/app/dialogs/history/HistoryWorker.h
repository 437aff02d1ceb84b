#pragma once

#include "base/Exception.h"
#include "base/MainThread.h"
#include "client/history/ZamtrelDBHistory.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zam::app {

// A thread with a history store of its own on the login's file. Jobs run one after another in the order they were
// given, so a reload asked after a delete sees the delete. Each answer goes back to the main thread and is dropped
// when its context (the window) is gone by then.
class THistoryWorker
{
public:
    THistoryWorker(QString fileName, QString userId);
    // Drops the jobs not started yet and waits for the running one.
    ~THistoryWorker();
    THistoryWorker(const THistoryWorker &) = delete;
    THistoryWorker &operator=(const THistoryWorker &) = delete;

    QString FileName() const { return m_fileName; }
    // Set when the worker is going: long jobs look at it between their slices and give up.
    const std::atomic<bool> &Stopping() const { return m_stop; }

    // job runs on the worker; done gets its result, failed the text of what it raised.
    template <typename R>
    void Run(QObject *context, std::function<R(TZamtrelDBHistory &)> job, std::function<void(R)> done,
             std::function<void(const QString &)> failed)
    {
        QPointer<QObject> ctx(context);
        post([ctx, job = std::move(job), done = std::move(done), failed = std::move(failed)](TZamtrelDBHistory &s) {
            auto result = std::make_shared<R>();
            QString error;
            try {
                *result = job(s);
            } catch (const Exception &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            if (!ctx)
                return;
            runOnMainThread(
                [result, error, done, failed] {
                    if (error.isEmpty())
                        done(std::move(*result));
                    else if (failed)
                        failed(error);
                },
                ctx.data());
        });
    }

private:
    void post(std::function<void(TZamtrelDBHistory &)> job);
    void loop();

    const QString m_fileName;
    const QString m_userId;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(TZamtrelDBHistory &)>> m_jobs;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace zam::app
