#pragma once

// The main of a benchmark of pages in web views (text editors, report previews): a throwaway
// home named \a name, offscreen, the web engine's sandbox off when run as root, an application
// object with the query and presentation hooks, then the benchmarks; \a beforeQuit, if given,
// releases what the benchmarks kept while the application object still exists.

#include "BenchHome.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/VKTQueryModelHooks.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <functional>

inline int runWebViewBenchmarks(int argc, char **argv, const QString &name,
                                const std::function<void()> &beforeQuit = {})
{
    useThrowawayHome(name);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
    return 0;
}
