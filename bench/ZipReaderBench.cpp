// Reading a large entry of an archive of outside origin: the zip reader's extraction to a file
// (inflated by itself, sizes, ratio and checksum checked as the bytes come) against minizip's
// own inflating read of the same entry into a file, measured beside it in the same run. Goal:
// ratio at most 1.3 (the import of a large medium may cost little more than unpacking it).

#include "Platform/Archiving/ZipArchive.h"
#include "Platform/Archiving/ZipReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Words of a research interview: deflates about three to one, as texts and tables do.
bool zipReaderBenchArchive(const QString &path, qint64 size)
{
    Platform::ZipArchive archive;
    if (!archive.create(path) || !archive.openEntry(u"contents/medium/content"_s, { 6, {} }))
        return false;
    QByteArray block;
    for (quint32 i = 0; block.size() < 1024 * 1024; ++i)
        block += QByteArray::number(i * 2654435761u % 100000) + (i % 7 ? " " : "\n");
    block.truncate(1024 * 1024);
    for (qint64 written = 0; written < size; written += block.size())
        if (!archive.writeEntry(block.constData(), block.size()))
            return false;
    return archive.closeEntry() && archive.close();
}

bool zipReaderBenchMinizip(const QString &archivePath, const QString &target)
{
    unzFile zip = unzOpen64(QFile::encodeName(archivePath).constData());
    if (!zip)
        return false;
    bool ok = unzLocateFile(zip, "contents/medium/content", 1) == UNZ_OK
        && unzOpenCurrentFile(zip) == UNZ_OK;
    FILE *file = ok ? std::fopen(QFile::encodeName(target).constData(), "wb") : nullptr;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (int n = 0;
         ok && file && (n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) != 0;)
        ok = n > 0 && std::fwrite(buffer.constData(), 1, size_t(n), file) == size_t(n);
    if (file)
        ok = std::fclose(file) == 0 && ok;
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    unzClose(zip);
    return ok && file;
}

void BM_ZipReaderExtractLargeEntry(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(u"large.vrqproj"_s);
    if (!zipReaderBenchArchive(archivePath, state.range(0) * 1024 * 1024)) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    const QString target = folder.filePath(u"content"_s);
    Platform::ZipReaderLimits limits;
    limits.maximumTotalSize = -1;
    double readerSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Platform::ZipReader reader;
        Platform::Error error;
        const bool read = reader.open(archivePath, limits, &error)
            && reader.extractEntry(*reader.entry(u"contents/medium/content"_s), target, &error);
        readerSeconds += timer.nsecsElapsed() / 1e9;
        QFile::remove(target);
        if (!read) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            return;
        }
        timer.restart();
        const bool limitRead = zipReaderBenchMinizip(archivePath, target);
        limitSeconds += timer.nsecsElapsed() / 1e9;
        QFile::remove(target);
        if (!limitRead) {
            state.SkipWithError("minizip could not read the entry");
            return;
        }
    }
    const double iterations = double(state.iterations());
    state.counters["reader_s"] = readerSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? readerSeconds / limitSeconds : 0;
}
BENCHMARK(BM_ZipReaderExtractLargeEntry)->Arg(512)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
