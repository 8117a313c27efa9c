#pragma once

// The main of a benchmark of widgets: offscreen unless the platform is asked for (frame times
// are measured under xvfb too), an application object, then the benchmarks.

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
