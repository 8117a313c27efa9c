// The library migration of older data to the current number (part of MigrationBench), each figure
// beside the limit the same benchmark measures on the same files:
//   BM_LibraryOf200Projects — a library written by the older-data builder at 569 (model 13) with
//     200 projects of 20 documents and 2,000 quotations each and a content file per document
//     (TAVREL_MIGRATION_BENCH_PROJECTS sets the number of projects);
//   BM_ResearchScaleProject — the research-scale project (1,000 documents, 100,000 quotations)
//     relabelled to model 13 at 569 in a library of its own.
// The figure is the whole run of the library migration (13 to 14 and the steps of 1001, 1002 and
// 1004) on a fresh copy of the data. The limit does per pending number what a copy of the data
// needs at the least: every store file copied (copy_file_range, synced), every content file
// hard-linked, the store identifiers updated at the first number (one transaction per store)
// and the copy renamed into place; the rows the steps change are none here (the builder's data
// have none of the faults they repair), so no row is written. "ratio" is figure / limit. The
// documents hold no media, so the content steps read no content file (the limit reads none
// either). Time per phase of the run (seconds, from the migration's log lines) and the bytes
// of the stores it copies (their size times the three numbers; the contents are linked) are
// printed as counters.

#include "../tests/Migration/LegacyLibraryBuilder.h"
#include "BenchProjectContents.h"
#include "BenchRawStore.h"
#include "BenchScaleProject.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Migration/VKTLibraryMigrationAction.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/DirectoryEnumerator.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Shell/Launch/VKTApplicationLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Attributes the time between two of the migration's log lines to the line that ends it: a
// step's "Execution of … returned" to its class, the model migration's lines to "model", the
// lines of a number's copy and replacement to "copy and replace".
class PhaseSink : public Platform::DiagnosticsSink
{
public:
    PhaseSink() { m_previous = Platform::setDiagnosticsSink(this); }
    ~PhaseSink() override { Platform::setDiagnosticsSink(m_previous); }
    Platform::LogLevel logLevel() const override { return Platform::LogLevel::Info; }
    bool shouldLog(const QLoggingCategory &, Platform::LogLevel level) const override
    {
        return level >= Platform::LogLevel::Info;
    }
    void log(const QLoggingCategory &, Platform::LogLevel, const char *, const char *, int,
             const QString &message) override
    {
        QMutexLocker lock(&m_mutex);
        const qint64 now = m_clock.nsecsElapsed();
        QString phase = u"copy and replace"_s;
        if (message.startsWith(u"Execution of "_s))
            phase = message.section(u' ', 2, 2);
        else if (message.contains(u"model"_s, Qt::CaseInsensitive))
            phase = u"model"_s;
        m_seconds[phase] += double(now - m_last) / 1e9;
        m_last = now;
    }
    void start()
    {
        QMutexLocker lock(&m_mutex);
        m_seconds.clear();
        m_clock.start();
        m_last = 0;
    }
    QMap<QString, double> finish()
    {
        QMutexLocker lock(&m_mutex);
        m_seconds[u"copy and replace"_s] += double(m_clock.nsecsElapsed() - m_last) / 1e9;
        return m_seconds;
    }

private:
    Platform::DiagnosticsSink *m_previous = nullptr;
    QMutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QMap<QString, double> m_seconds;
};

struct Files
{
    QStringList stores;
    QStringList contents;
    qint64 storeBytes = 0;
};

Files filesOf(const QString &data)
{
    Files files;
    const auto entries = FS::DirectoryEnumerator::entries(data);
    if (!entries)
        return files;
    for (const auto &entry : *entries) {
        if (entry.attributes.type != FS::FileType::Regular)
            continue;
        if (entry.relativePath.startsWith(u"Contents/"_s)) {
            files.contents.append(entry.relativePath);
        } else {
            files.stores.append(entry.relativePath);
            files.storeBytes += QFileInfo(entry.path).size();
        }
    }
    return files;
}

// The limit: per pending number a copy of \a data beside it (stores copied, contents linked),
// the identifiers updated at the first, the copy renamed into the data's place.
bool limitRun(const QString &data, int numbers)
{
    const Files files = filesOf(data);
    const QString copy = data + u".limit"_s;
    for (int number = 0; number < numbers; ++number) {
        QDir(copy).removeRecursively();
        for (const QString &store : files.stores) {
            const QString to = copy + u'/' + store;
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (!BenchRawStore::copyFileSynced(data + u'/' + store, to))
                return false;
        }
        for (const QString &content : files.contents) {
            const QString to = copy + u'/' + content;
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (::link(QFile::encodeName(data + u'/' + content).constData(),
                       QFile::encodeName(to).constData())
                != 0)
                return false;
        }
        if (number == 0) {
            for (const QString &store : files.stores) {
                if (!store.endsWith(u".sqlite"_s))
                    continue;
                sqlite3 *db = nullptr;
                if (sqlite3_open(QFile::encodeName(copy + u'/' + store).constData(), &db)
                    != SQLITE_OK)
                    return false;
                const int done
                    = sqlite3_exec(db,
                                   "BEGIN; UPDATE tavrel_metadata SET value = '[\"14\"]' "
                                   "WHERE key = 'VersionIdentifiers'; COMMIT;",
                                   nullptr, nullptr, nullptr);
                sqlite3_close(db);
                if (done != SQLITE_OK)
                    return false;
            }
        }
        const QString old = data + u".old"_s;
        if (::rename(QFile::encodeName(data).constData(), QFile::encodeName(old).constData()) != 0
            || ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(data).constData())
                != 0)
            return false;
        QDir(old).removeRecursively();
    }
    return true;
}

// Sets the model version every store below \a data records, as the older version wrote it.
bool relabel(const QString &data, const char *identifier)
{
    for (const QString &store : filesOf(data).stores) {
        if (!store.endsWith(u".sqlite"_s))
            continue;
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(data + u'/' + store).constData(), &db) != SQLITE_OK)
            return false;
        const QByteArray sql = QByteArray("UPDATE tavrel_metadata SET value = '[\"") + identifier
            + "\"]' WHERE key = 'VersionIdentifiers'";
        const int done = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (done != SQLITE_OK)
            return false;
    }
    return true;
}

bool copyData(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    return FS::copyItem(from, to);
}

bool migrate(const QString &library)
{
    // The data reader maps model versions through the table, as the launch has it.
    VKTApplicationLauncher::installMigrationTableHook();
    Platform::UserDefaults::standardUserDefaults().setObject(
        library, VKTResourceManager::applicationFilesPathDefaultsKey());
    VKTActionResultPtr result;
    VKTProgressMonitor monitor;
    monitor.performBlock([&] {
        VKTActionContext context;
        result = context.performAction(std::make_shared<VKTLibraryMigrationAction>());
    });
    QFile record(library + u"/Data/Version.txt"_s);
    // The run ends at the last number with steps (1004); the launch then records 1005.
    const bool migrated = result && result->hasCompleted() && record.open(QIODevice::ReadOnly)
        && record.readAll() == "1004";
    if (!migrated)
        std::fprintf(
            stderr, "the migration of %s: %s\n",
            qPrintable(
                VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile()),
            result ? qPrintable(result->description()) : "no result");
    return migrated;
}

// Runs the figure and the limit on fresh copies of \a pristine (a data folder) each iteration.
void measure(benchmark::State &state, const QString &pristine, const QString &scratch)
{
    const QString library = scratch + u"/Library"_s;
    const QString data = library + u"/Data"_s;
    const Files files = filesOf(pristine);
    PhaseSink phases;
    QMap<QString, double> seconds;
    double figure = 0;
    double limit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(library).removeRecursively();
        QDir().mkpath(library);
        if (!copyData(pristine, data)) {
            state.SkipWithError("the data could not be copied");
            return;
        }
        sync();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        phases.start();
        const bool migrated = migrate(library);
        figure += double(timer.nsecsElapsed()) / 1e9;
        const QMap<QString, double> run = phases.finish();
        for (auto it = run.cbegin(); it != run.cend(); ++it)
            seconds[it.key()] += it.value();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!migrated) {
            state.SkipWithError("the migration did not complete");
            return;
        }

        state.PauseTiming();
        QDir(library).removeRecursively();
        QDir().mkpath(library);
        copyData(pristine, data);
        sync();
        QElapsedTimer limitTimer;
        limitTimer.start();
        if (!limitRun(data, 3)) {
            state.SkipWithError("the limit could not run");
            return;
        }
        limit += double(limitTimer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["figure_s"] = figure / iterations;
    state.counters["limit_s"] = limit / iterations;
    state.counters["ratio"] = limit > 0 ? figure / limit : 0;
    state.counters["store_bytes"] = double(files.storeBytes);
    state.counters["content_files"] = double(files.contents.size());
    // The migration copies the stores once per number and links the contents.
    state.counters["bytes_copied"] = double(files.storeBytes) * 3;
    for (auto it = seconds.cbegin(); it != seconds.cend(); ++it)
        state.counters["phase " + it.key().toStdString()] = it.value() / iterations;
    QDir(library).removeRecursively();
}

void BM_LibraryOf200Projects(benchmark::State &state)
{
    const int projects = qEnvironmentVariableIsSet("TAVREL_MIGRATION_BENCH_PROJECTS")
        ? qEnvironmentVariableIntValue("TAVREL_MIGRATION_BENCH_PROJECTS")
        : 200;
    QTemporaryDir folder;
    const QString pristine = folder.path() + u"/Pristine/Data"_s;
    LegacyLibraryBuilder::Options options;
    options.migrationNumber = 569;
    options.libraryIdentifier = u"13"_s;
    options.projectIdentifier = u"13"_s;
    options.workingCopies = false;
    options.projectNames.clear();
    for (int i = 0; i < projects; ++i)
        options.projectNames.append(u"Project %1"_s.arg(i + 1));
    options.contents.clear();
    for (int i = 0; i < projects * 20; ++i)
        options.contents.insert(u"T%1.txt"_s.arg(i), QByteArray(4096, char('a' + i % 26)));
    options.seedProject = [](VKTManagedObjectContext &context, qsizetype, bool) {
        const QByteArray locator(61, '\x01');
        int quotations = 0;
        for (int d = 0; d < 20; ++d) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(&context);
            document->setNumberValue(quint64(d + 1));
            document->setName(u"Document %1"_s.arg(d + 1));
            VKTLayer *layer = VKTLayer::insertInManagedObjectContext(&context);
            layer->setDocument(document);
            for (int q = 0; q < 100; ++q) {
                VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(&context);
                quotation->setNumberValue(quint64(++quotations));
                quotation->setLocator(locator);
                quotation->setLayer(layer);
            }
        }
    };
    LegacyLibraryBuilder::build(QUrl::fromLocalFile(pristine + u'/'), options);
    if (!QFileInfo::exists(pristine + u"/Library/Library.sqlite"_s)) {
        state.SkipWithError("the library could not be made");
        return;
    }
    state.counters["projects"] = projects;
    measure(state, pristine, folder.path());
}

void BM_ResearchScaleProject(benchmark::State &state)
{
    ScaleProject &project = ScaleProject::shared();
    if (!project.made) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const QString source = QDir::cleanPath(
        VKTResourceManager::sharedResourceManager().applicationDataURL().toLocalFile());
    QTemporaryDir folder;
    const QString pristine = folder.path() + u"/Pristine/Data"_s;
    QDir().mkpath(folder.path() + u"/Pristine"_s);
    QFile::remove(source + u"/Version.txt"_s);
    if (!copyData(source, pristine) || !relabel(pristine, "13")) {
        state.SkipWithError("the project could not be relabelled");
        return;
    }
    Platform::Error error;
    FS::writeDataAtomically("569", pristine + u"/Version.txt"_s, &error);
    measure(state, pristine, folder.path());
    // Its library goes while the application object is there.
    ScaleProject::instance().reset();
}

} // namespace

BENCHMARK(BM_LibraryOf200Projects)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ResearchScaleProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
