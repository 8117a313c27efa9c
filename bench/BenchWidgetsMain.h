#pragma once

// The main of a benchmark of widgets: offscreen unless the platform is asked for (frame times
// are measured under xvfb too), an application object, then the benchmarks; \a beforeQuit, if
// given, releases what the benchmarks kept while the application object still exists.

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <functional>

inline int runWidgetBenchmarks(int argc, char **argv, const std::function<void()> &beforeQuit = {})
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
    return 0;
}
