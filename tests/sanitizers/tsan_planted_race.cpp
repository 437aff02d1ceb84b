// Must fail under ThreadSanitizer (scripts/test.d/sanitizers runs it and expects the report): a worker thread hands a
// call over to the main thread the way our socket and worker threads do, then writes a value with no lock at all,
// and a slot on the main thread, run from the event loop by that call, reads it. Nothing orders the write and the
// read. Should this program end cleanly under the step's suppressions, a race in code the main thread runs from its
// event loop would go unreported too, and the step would pass whatever our threads do.
#include "base/MainThread.h"

#include <QCoreApplication>
#include <QObject>

#include <cstdio>
#include <thread>

namespace {

int planted = 0;

class Reader : public QObject
{
    Q_OBJECT
public:
    int seen = -1;

signals:
    void arrived();

public slots:
    void readPlanted() { seen = planted; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Reader reader;
    QObject::connect(&reader, &Reader::arrived, &reader, &Reader::readPlanted);
    std::thread worker([&reader] {
        zam::runOnMainThread(
            [&reader] {
                emit reader.arrived();
                QCoreApplication::quit();
            },
            &reader);
        planted = 42; // after the hand-over, with nothing to order it before the slot's read
    });
    app.exec();
    worker.join();
    std::printf("read %d in the slot\n", reader.seen);
    return 0;
}

#include "tsan_planted_race.moc"
