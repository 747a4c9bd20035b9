#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <functional>

namespace kovalta::bench {

// The main of a benchmark program that needs a Qt application (event loop for
// coroutines and network). `prepare` runs before anything is timed; `finish`
// after the runs, while the application still exists.
inline int runQtBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                           const std::function<void()>& finish = {}) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish) finish();
    return 0;
}

}  // namespace kovalta::bench
