#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Benchmarks that need an event loop (queued calls, sockets delivering on the main thread) share this main.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
