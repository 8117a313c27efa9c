// The project exchange export's entry writer: a 200 MB content stored into an archive (level 0,
// in parts; a path that comes once is never digested) against copy_file_range of the same file
// into a fresh file, the floor of moving its bytes. Both read a file the page cache already
// holds and end with fsync. Goal: ratio at most 1.5.

#include "Platform/Archiving/ZipArchive.h"
#include "ProjectExchange/VKTExchangeEntryWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 entryBenchBytes = 200LL * 1000 * 1000;

bool entryBenchWriteSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(31);
    for (qsizetype i = 0; i + 4 <= block.size(); i += 4) {
        const quint32 value = random.generate();
        memcpy(block.data() + i, &value, 4);
    }
    for (qint64 left = entryBenchBytes; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return file.flush();
}

// copy_file_range of the whole file with fsync.
bool entryBenchCopy(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out
        = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    for (qint64 left = entryBenchBytes; ok && left > 0;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        ok = copied > 0;
        left -= copied;
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

void BM_EntryWriter(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("video.mp4"));
    if (!entryBenchWriteSource(source)) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    double writerSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!entryBenchCopy(source, folder.filePath(QStringLiteral("copy")))) {
            state.SkipWithError("copy_file_range failed");
            return;
        }
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        Platform::ZipArchive archive;
        Platform::Error error;
        if (!archive.create(folder.filePath(QStringLiteral("export.vrqproj")), &error)) {
            state.SkipWithError("cannot create the archive");
            return;
        }
        VKTExchangeEntryWriter writer(archive);
        if (!writer.writeFile(source, QStringLiteral("contents/H/content"), 0,
                              QStringLiteral("video"), &error)
            || !archive.close(&error)) {
            state.SkipWithError("cannot write the entry");
            return;
        }
        writerSeconds += double(timer.nsecsElapsed()) / 1e9;
        QFile::remove(folder.filePath(QStringLiteral("copy")));
        QFile::remove(folder.filePath(QStringLiteral("export.vrqproj")));
    }
    const double iterations = double(state.iterations());
    state.counters["writer_s"] = writerSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? writerSeconds / limitSeconds : 0;
}

} // namespace

BENCHMARK(BM_EntryWriter)->Iterations(3)->Unit(benchmark::kMillisecond);
