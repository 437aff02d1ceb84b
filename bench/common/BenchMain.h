#pragma once

#include <benchmark/benchmark.h>

namespace zambench {

// The body of a benchmark main that needs an event loop: makes the application (QCoreApplication, or QApplication for
// widgets and web views), then runs the benchmarks picked on the command line. What must happen before the
// application exists (environment, attributes, URL schemes) goes in the caller's main before this call.
template <class Application>
int runWithApplication(int argc, char **argv)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zambench
