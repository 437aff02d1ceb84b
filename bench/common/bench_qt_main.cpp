#include "BenchMain.h"

#include <QCoreApplication>

// Benchmarks that need an event loop (queued calls, sockets delivering on the main thread) share this main.
int main(int argc, char **argv)
{
    return zambench::runWithApplication<QCoreApplication>(argc, argv);
}
