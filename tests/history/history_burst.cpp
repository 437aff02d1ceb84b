// Stores messages one after another and prints "<id> <n>" as soon as each store call has returned, until it is
// killed (or after a bound, so a forgotten process ends by itself).
//   history_burst <file> <login>

#include "client/history/ZamtrelDBHistory.h"

#include <QDateTime>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_burst <file> <login>\n");
        return 2;
    }
    zam::TZamtrelDBHistory store;
    store.SetUserID(QString::fromLocal8Bit(argv[2]));
    store.Open(QString::fromLocal8Bit(argv[1]));
    const QDateTime start = QDateTime::currentDateTime();
    for (int n = 0; n < 200000; ++n) {
        const qint64 id = store.AddMessage("-1", "bob", "alice", start.addMSecs(n), "",
                                           QString("burst message %1").arg(n), n % 7 == 0);
        std::printf("%lld %d\n", static_cast<long long>(id), n);
        std::fflush(stdout);
    }
    return 0;
}
