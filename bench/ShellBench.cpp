// The logger's costs on the calling thread: a line below the minimum level (through the
// platform's TAVREL_LOG, which must not format the message), a written line at format 31 (in the
// file when the call returns), and eight threads logging 100,000 lines each, timed
// to the last line on disk and then checked: every line whole and each thread's lines in order.

#include "Platform/Foundation/Log.h"
#include "Shell/ShellLogging.h"
#include "Shell/VKTLogger.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

VKTLogger::Options shellBenchOptions(const QTemporaryDir &folder)
{
    VKTLogger::Options options;
    options.outputTarget = VKTLogOutputTargetLogFile;
    options.logFilePath = folder.filePath(QStringLiteral("logging.txt"));
    options.previousLogFilePath = folder.filePath(QStringLiteral("previous_logging.txt"));
    options.logLevel = VKTLogLevelInfo;
    return options;
}

struct ShellBenchExpensive
{
    int value;
};

QDebug operator<<(QDebug debug, const ShellBenchExpensive &expensive)
{
    // Never reached below the level.
    return debug << QString::number(expensive.value).repeated(100);
}

void BM_LogBelowMinimumLevel(benchmark::State &state)
{
    QTemporaryDir folder;
    VKTLogger logger(shellBenchOptions(folder));
    logger.setLogLevel(VKTLogLevelWarning);
    logger.installAsDiagnosticsSink();
    int i = 0;
    for (auto _ : state)
        TAVREL_LOG(lcShell, Info) << "value" << ShellBenchExpensive { ++i };
    logger.uninstallAsDiagnosticsSink();
}
BENCHMARK(BM_LogBelowMinimumLevel);

void BM_LogWrittenLineFormat31(benchmark::State &state)
{
    QTemporaryDir folder;
    VKTLogger logger(shellBenchOptions(folder));
    logger.setLogFormat(VKTLogFormatAll);
    const QString message = QStringLiteral("Saved project \"Interviews 2024\" in 12 ms");
    for (auto _ : state)
        logger.logWithLevel(VKTLogLevelInfo, __FILE__, Q_FUNC_INFO, __LINE__, message);
    // Outside the timed loop.
    logger.waitUntilWritten();
}
// A bounded run: every iteration adds a line to the file.
BENCHMARK(BM_LogWrittenLineFormat31)->Iterations(200000);

void BM_LogEightThreads(benchmark::State &state)
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 100000;
    for (auto _ : state) {
        QTemporaryDir folder;
        VKTLogger::Options options = shellBenchOptions(folder);
        const QString path = options.logFilePath;
        VKTLogger logger(std::move(options));
        logger.setLogFormat(VKTLogFormatAll);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < linesPerThread; ++i)
                    logger.logWithLevel(VKTLogLevelInfo, "/src/Bench.cpp", "run", 1,
                                        QStringLiteral("t%1 n%2 end").arg(t).arg(i));
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        logger.waitUntilWritten();

        state.PauseTiming();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("log file unreadable");
            return;
        }
        QHash<int, int> next;
        int lines = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.endsWith(" end"))
                continue;
            const QList<QByteArray> words = line.split(' ');
            const int count = int(words.size());
            const int thread = words.at(count - 3).mid(1).toInt();
            const int index = words.at(count - 2).mid(1).toInt();
            if (index != next.value(thread)) {
                state.SkipWithError("a thread's lines are out of order");
                return;
            }
            next[thread] = index + 1;
            ++lines;
        }
        if (lines != threadCount * linesPerThread) {
            state.SkipWithError("lines lost or broken");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * threadCount * linesPerThread);
}
BENCHMARK(BM_LogEightThreads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
