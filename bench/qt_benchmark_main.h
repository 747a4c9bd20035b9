#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <sys/resource.h>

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

// The same for widgets: a QApplication, offscreen unless a platform is named.
inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {},
                               const std::function<void()>& finish = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish) finish();
    return 0;
}

// The process's maximum resident size so far, as the counter peak_rss_mb.
inline void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace kovalta::bench
