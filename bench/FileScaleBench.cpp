// Importing large files through the library's content import, each against the floor a plain
// copy of the same file has, measured beside it in the same run. The files are recordings, a
// type the import stores as it is (a text would be converted into a page of its lines first),
// imported with the media checks skipped, so that the figure is the copy's:
//
// - A 2 GB file that is almost all hole (a line at its start and one at its end): the import
//   against a hole-aware copy (SEEK_DATA/SEEK_HOLE, copy_file_range of the data extents,
//   ftruncate for a hole at the end) with fsync. Goal: ratio at most 3.
// - A dense 256 MiB file: the import against copy_file_range of the whole file with fsync, the
//   write-plus-sync floor it cannot go below.
//
// Both copies read a file the page cache already holds, as the import does right after them.
// Beside the ratio, the parts of the import are timed on their own, so a figure names its cause:
// the file layer's atomic copy of the same file (copy_ratio to the same floor), the sampled
// content hash the import takes before the copy (the copy is checked against the sampled bytes,
// without a hash), and the imports of two files of one line into another fresh library (what
// every import costs, whatever its size; the first also reserves the store's first object keys, a
// durable commit for each kind of object).

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/NSURL+VKTHash.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/FileSystem/AtomicReplace.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// copy_file_range of \a length bytes at \a offset of \a from to the same offset of \a to.
bool copyRange(int from, int to, off_t offset, off_t length)
{
    while (length > 0) {
        loff_t in = offset;
        loff_t out = offset;
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(length), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            return copied == 0;
        offset += copied;
        length -= copied;
    }
    return true;
}

// The floor: the file at \a source copied to \a destination and synced, its holes skipped when
// \a holeAware.
bool plainCopy(const QString &source, const QString &destination, bool holeAware)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(QFile::encodeName(destination).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    struct stat status = {};
    bool done = from >= 0 && to >= 0 && ::fstat(from, &status) == 0;
    if (done && holeAware) {
        for (off_t offset = 0; done;) {
            const off_t data = ::lseek(from, offset, SEEK_DATA);
            if (data < 0) {
                done = errno == ENXIO;
                break;
            }
            const off_t hole = ::lseek(from, data, SEEK_HOLE);
            done = hole > data && copyRange(from, to, data, hole - data);
            offset = hole;
        }
        done = done && ::ftruncate(to, status.st_size) == 0;
    } else if (done) {
        done = copyRange(from, to, 0, status.st_size);
    }
    done = done && ::fsync(to) == 0;
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    return done;
}

// A fresh library in \a folder: its store and the context the import works in.
struct Library
{
    std::shared_ptr<Platform::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<VKTManagedObjectContext> context;
};

// Opens a fresh library in \a folder; the error text, empty when it opened.
QString openLibrary(const QTemporaryDir &folder, Library *library)
{
    const QString data = folder.filePath(u"Data/"_s);
    QDir().mkpath(data);
    library->coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        VKTLocalLibraryModel::currentManagedObjectModel());
    Platform::Error error;
    if (!library->coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                                  folder.filePath(u"Library.sqlite"_s), {}, &error))
        return u"the library store did not open: "_s + error.debugDescription();
    library->context
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    library->context->setPersistentStoreCoordinator(library->coordinator);
    VKTModel::setDataURL(library->context.get(), QUrl::fromLocalFile(data));
    return {};
}

// Imports the file at \a path into \a library, as the pipeline does (on a thread of its own);
// the error text, empty when the import succeeded.
QString importInto(const Library &library, const QString &path, double *seconds)
{
    const auto action = std::make_shared<VKTCreateContentHandlesAction>(
        QList<QUrl> { QUrl::fromLocalFile(path) }, false, true);
    VKTActionContext context;
    context.setLibraryContext(library.context);
    VKTActionResultPtr result;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = context.performAction(action); });
    });
    worker.join();
    *seconds = secondsOf(timer);
    if (!result || !result->isSuccess() || !action->contentHandles()
        || action->contentHandles()->size() != 1)
        return u"the import failed: "_s
            + (result ? result->error().debugDescription() : u"no result"_s);
    return {};
}

// Imports the file at \a path into a fresh library in \a folder.
QString importFile(const QTemporaryDir &folder, const QString &path, double *seconds)
{
    Library library;
    const QString failure = openLibrary(folder, &library);
    return failure.isEmpty() ? importInto(library, path, seconds) : failure;
}

// Writes \a text as the file at \a path.
bool writeSmallFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Blocks the file at \a path takes on disk, in MiB.
double allocatedMiB(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return double(status.st_blocks) * 512 / (1 << 20);
}

void runImport(benchmark::State &state, bool sparse)
{
    const qint64 size = sparse ? 2'000'000'000 : qint64(256) << 20;
    double importSeconds = 0;
    double limitSeconds = 0;
    double copySeconds = 0;
    double hashSeconds = 0;
    double smallImportSeconds = 0;
    double secondImportSeconds = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Large.mov"_s);
        {
            QFile file(path);
            bool made = file.open(QIODevice::WriteOnly);
            if (sparse) {
                made = made && file.write("start of the text\n") > 0 && file.resize(size)
                    && file.seek(size - 16) && file.write("end of the text\n") > 0;
            } else {
                QByteArray block(1 << 20, '\0');
                for (qint64 written = 0; made && written < size; written += block.size()) {
                    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                                          block.size() / 4);
                    made = file.write(block) == block.size();
                }
            }
            if (!made || !file.flush() || ::fsync(file.handle()) != 0) {
                state.SkipWithError("the large file could not be made");
                return;
            }
        }

        const QString copy = folder.filePath(u"Copy.mov"_s);
        QElapsedTimer timer;
        timer.start();
        const bool copied = plainCopy(path, copy, sparse);
        limitSeconds += secondsOf(timer);
        QFile::remove(copy);
        if (!copied) {
            state.SkipWithError("the plain copy failed");
            return;
        }
        timer.restart();
        const bool atomicallyCopied = Platform::FileSystem::atomicCopyItem(path, copy);
        copySeconds += secondsOf(timer);
        QFile::remove(copy);
        timer.restart();
        const bool hashed = VKTHash::MD5HashData(QUrl::fromLocalFile(path)).has_value();
        hashSeconds += secondsOf(timer);
        if (!atomicallyCopied || !hashed) {
            state.SkipWithError("the atomic copy or the hash failed");
            return;
        }

        double seconds = 0;
        const QString failure = importFile(folder, path, &seconds);
        importSeconds += seconds;
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
        {
            // Two files of one line into another fresh library: the first pays for what every
            // first import of a library run pays (the store reserves its first object keys), the
            // second only for what every import pays.
            QTemporaryDir smallFolder;
            const QString small = smallFolder.filePath(u"Small.mov"_s);
            const QString other = smallFolder.filePath(u"Other.mov"_s);
            if (!writeSmallFile(small, "start of the text\n")
                || !writeSmallFile(other, "another text\n")) {
                state.SkipWithError("the small files could not be made");
                return;
            }
            Library library;
            double smallSeconds = 0;
            double secondSeconds = 0;
            QString smallFailure = openLibrary(smallFolder, &library);
            if (smallFailure.isEmpty())
                smallFailure = importInto(library, small, &smallSeconds);
            if (smallFailure.isEmpty())
                smallFailure = importInto(library, other, &secondSeconds);
            smallImportSeconds += smallSeconds;
            secondImportSeconds += secondSeconds;
            if (!smallFailure.isEmpty()) {
                state.SkipWithError(qPrintable(smallFailure));
                return;
            }
        }
        QDir contents(folder.filePath(u"Data/Contents"_s));
        const QStringList stored = contents.entryList(QDir::Files);
        state.counters["content_allocated_MiB"]
            = stored.size() == 1 ? allocatedMiB(contents.filePath(stored.first())) : -1;
    }
    const double iterations = double(state.iterations());
    state.counters["import_s"] = importSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? importSeconds / limitSeconds : 0;
    state.counters["copy_s"] = copySeconds / iterations;
    state.counters["copy_ratio"] = limitSeconds > 0 ? copySeconds / limitSeconds : 0;
    state.counters["hash_s"] = hashSeconds / iterations;
    // A content is named by the digest of its sampled bytes, which the import cannot skip: the
    // import against the copy plus that digest.
    state.counters["hashed_copy_ratio"]
        = limitSeconds + hashSeconds > 0 ? importSeconds / (limitSeconds + hashSeconds) : 0;
    state.counters["small_file_import_s"] = smallImportSeconds / iterations;
    state.counters["small_file_second_import_s"] = secondImportSeconds / iterations;
}

void BM_Scale_P11_ImportSparseFile(benchmark::State &state)
{
    runImport(state, true);
}
BENCHMARK(BM_Scale_P11_ImportSparseFile)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Scale_P11_ImportDenseFile(benchmark::State &state)
{
    runImport(state, false);
}
BENCHMARK(BM_Scale_P11_ImportDenseFile)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
