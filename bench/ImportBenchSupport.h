#pragma once

// What the exchange import benchmarks share: the import run as the program runs it (on a
// background thread while the main thread serves the library, then the library saved and the
// import finished), the importer's phase log, the imported store's rows inserted again with
// raw SQLite, and an empty project store to insert them into.

#include "BenchImportLibrary.h"
#include "BenchProjectStores.h"
#include "BenchRawStore.h"
#include "ExchangeBenchSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QString>

#include <benchmark/benchmark.h>

#include <libxml/xmlreader.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

// The times an importer logged: its phases, which follow one another and make up the import,
// and steps, parts of a phase; seconds by name.
struct ImportBenchTimes
{
    QList<std::pair<QString, double>> phases;
    QList<std::pair<QString, double>> steps;

    // The phases as counters "phase_<name>_s", the steps as "step_<name>_s", and
    // "phase_store_s" what \a importSeconds holds beyond the phases (storing the project in the
    // library, finishing, the threads' hand-overs).
    void addCounters(benchmark::State &state, double importSeconds) const
    {
        double phased = 0;
        for (const auto &[name, seconds] : phases) {
            state.counters["phase_" + name.toStdString() + "_s"] = seconds;
            phased += seconds;
        }
        for (const auto &[name, seconds] : steps)
            state.counters["step_" + name.toStdString() + "_s"] = seconds;
        if (!phases.isEmpty())
            state.counters["phase_store_s"] = importSeconds - phased;
    }
};

// An importer's "Import phase <name>: <ms> ms" and "Import step <name>: <ms> ms" log lines of
// the category named, while it is installed. Every other line goes where it would go.
class ImportBenchPhases : public Platform::DiagnosticsSink
{
public:
    explicit ImportBenchPhases(const char *category)
        : m_category(category)
    {
        m_previous = Platform::setDiagnosticsSink(this);
    }
    ~ImportBenchPhases() override { Platform::setDiagnosticsSink(m_previous); }
    ImportBenchPhases(const ImportBenchPhases &) = delete;
    ImportBenchPhases &operator=(const ImportBenchPhases &) = delete;
    ImportBenchTimes times() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_times;
    }
    bool shouldLog(const QLoggingCategory &category, Platform::LogLevel level) const override
    {
        return isImport(category) || Platform::DiagnosticsSink::shouldLog(category, level);
    }
    void log(const QLoggingCategory &category, Platform::LogLevel level, const char *file,
             const char *function, int line, const QString &message) override
    {
        static const QRegularExpression timed(
            QStringLiteral("^Import (phase|step) (\\w+): (\\d+) ms$"));
        if (isImport(category)) {
            if (const QRegularExpressionMatch found = timed.match(message); found.hasMatch()) {
                const QMutexLocker lock(&m_mutex);
                (found.captured(1) == QLatin1String("phase") ? m_times.phases : m_times.steps)
                    .append({ found.captured(2), found.captured(3).toDouble() / 1000 });
                return;
            }
            if (!Platform::DiagnosticsSink::shouldLog(category, level))
                return;
        }
        Platform::DiagnosticsSink::log(category, level, file, function, line, message);
    }

private:
    bool isImport(const QLoggingCategory &category) const
    {
        return qstrcmp(category.categoryName(), m_category) == 0;
    }

    const char *m_category;
    Platform::DiagnosticsSink *m_previous = nullptr;
    mutable QMutex m_mutex;
    ImportBenchTimes m_times;
};

// Performs \a action in \a context on a background thread under a progress monitor while the
// main thread serves the library, as the library window runs an import; its result.
inline VKTActionResultPtr importBenchPerform(VKTActionContext &context,
                                             const std::shared_ptr<VKTAction> &action)
{
    VKTActionResultPtr result;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = context.performAction(action); });
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return result;
}

// Runs the exchange import of \a path into \a library on a background thread while the main
// thread serves the library, then saves the library and finishes, as the pipeline does (the
// project moves into place); the import's seconds, or -1 when it did not complete.
inline double importBenchRun(BenchImportLibrary &library, const QString &path)
{
    const auto action = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
    VKTActionContext context;
    context.setLibraryContext(library.context);
    QElapsedTimer timer;
    timer.start();
    const VKTActionResultPtr result = importBenchPerform(context, action);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    bool completed = result && result->hasCompleted();
    Platform::Error error;
    if (completed && !library.context->save(&error))
        completed = false;
    completed = context.finishSuccessfully(completed)->hasCompleted() && completed;
    if (!completed) {
        const QString why = result ? result->error().debugDescription() : error.debugDescription();
        fprintf(stderr, "The import of %s did not complete: %s\n", qPrintable(path),
                qPrintable(why.isEmpty() ? error.debugDescription() : why));
    }
    return completed ? seconds : -1;
}

// The rows of every table of \a store, read beforehand; inserted again with one prepared
// statement per table into \a target in one transaction.
struct ImportBenchRows
{
    struct Table
    {
        QByteArray name;
        int columns = 0;
        std::vector<std::vector<sqlite3_value *>> rows;
    };
    std::vector<Table> tables;
    ImportBenchRows() = default;
    ImportBenchRows(const ImportBenchRows &) = delete;
    ImportBenchRows &operator=(const ImportBenchRows &) = delete;
    ~ImportBenchRows()
    {
        for (Table &table : tables)
            for (auto &row : table.rows)
                for (sqlite3_value *value : row)
                    sqlite3_value_free(value);
    }
    bool read(const QString &store)
    {
        sqlite3 *db = BenchRawStore::openRaw(store);
        if (!db)
            return false;
        sqlite3_stmt *names = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                           "'sqlite_%'",
                           -1, &names, nullptr);
        QList<QByteArray> found;
        while (names && sqlite3_step(names) == SQLITE_ROW)
            found.append(reinterpret_cast<const char *>(sqlite3_column_text(names, 0)));
        sqlite3_finalize(names);
        for (const QByteArray &name : found) {
            Table table { name, 0, {} };
            sqlite3_stmt *rows = nullptr;
            if (sqlite3_prepare_v2(db, QByteArray("SELECT * FROM \"" + name + "\"").constData(), -1,
                                   &rows, nullptr)
                != SQLITE_OK)
                continue;
            table.columns = sqlite3_column_count(rows);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                std::vector<sqlite3_value *> row;
                for (int c = 0; c < table.columns; ++c)
                    row.push_back(sqlite3_value_dup(sqlite3_column_value(rows, c)));
                table.rows.push_back(std::move(row));
            }
            sqlite3_finalize(rows);
            tables.push_back(std::move(table));
        }
        sqlite3_close(db);
        return true;
    }
    // The seconds of the transaction, or -1.
    double insert(const QString &target) const
    {
        sqlite3 *db = BenchRawStore::openRaw(target);
        if (!db)
            return -1;
        QElapsedTimer timer;
        timer.start();
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const Table &table : tables) {
            if (table.rows.empty())
                continue;
            QByteArray sql = "INSERT OR REPLACE INTO \"" + table.name + "\" VALUES (";
            for (int c = 0; c < table.columns; ++c)
                sql += c ? ",?" : "?";
            sql += ")";
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
                continue;
            for (const auto &row : table.rows) {
                for (int c = 0; c < table.columns; ++c)
                    sqlite3_bind_value(statement, c + 1, row[size_t(c)]);
                ok = sqlite3_step(statement) == SQLITE_DONE && ok;
                sqlite3_reset(statement);
            }
            sqlite3_finalize(statement);
        }
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        sqlite3_close(db);
        return ok ? seconds : -1;
    }
};

// The store of a project that holds only its project object, copied to \a path: the target of
// the raw inserts. False when it cannot be made.
inline bool importBenchEmptyStore(const QString &path)
{
    BenchProjectStores empty;
    if (!empty.open())
        return false;
    auto *project = VKTProject::insertInManagedObjectContext(empty.project.get());
    project->setName(QStringLiteral("Empty"));
    Platform::Error error;
    if (!empty.library->save(&error) || !empty.project->save(&error))
        return false;
    const bool copied = QFile::copy(empty.folder.filePath(QStringLiteral("Project.sqlite")), path);
    // The contexts' deferred change processing runs before they go.
    QCoreApplication::processEvents();
    return copied;
}

// \a bench's project exported into \a archive in \a containerFormat, then its stores closed
// (about 300 MB) before anything is imported. False, the benchmark skipped, when the export
// failed.
inline bool importBenchExportAndRelease(benchmark::State &state, ExchangeBenchProject &bench,
                                        const QString &archive, quint64 containerFormat)
{
    const VKTActionResultPtr exported = exchangeBenchExport(bench, archive, containerFormat);
    if (!exported || exported->isFailure()) {
        state.SkipWithError("the export failed");
        return false;
    }
    QCoreApplication::processEvents();
    ExchangeBenchProject::release();
    QCoreApplication::processEvents();
    return true;
}

// Every entry of the container \a archive unpacked into its own file in \a folder: pairs of the
// entry's name and the file, in the container's order (entries that cannot be read left out);
// empty when the container cannot be opened.
inline QList<std::pair<QString, QString>> importBenchUnpack(const QString &archive,
                                                            const QString &folder)
{
    Platform::ZipReader reader;
    if (!reader.open(archive, {}, nullptr) || !QDir().mkpath(folder))
        return {};
    QList<std::pair<QString, QString>> files;
    qint64 index = 0;
    for (const Platform::ZipReaderEntry &entry : reader.entries()) {
        const QString path = folder + QStringLiteral("/entry-") + QString::number(index++);
        if (reader.extractEntry(entry, path, nullptr))
            files.append({ entry.name, path });
    }
    reader.close();
    return files;
}

// The seconds of one pass of libxml2's xmlTextReader over the XML file \a path, parsed with
// \a options: every node read and, with \a attributes, every attribute's value touched.
inline double importBenchReaderPass(const QString &path, int options, bool attributes)
{
    QElapsedTimer timer;
    timer.start();
    xmlTextReaderPtr xml = xmlReaderForFile(QFile::encodeName(path).constData(), nullptr, options);
    qint64 touched = 0;
    while (xml && xmlTextReaderRead(xml) == 1) {
        ++touched;
        while (attributes && xmlTextReaderMoveToNextAttribute(xml) == 1)
            touched += xmlStrlen(xmlTextReaderConstValue(xml));
    }
    xmlFreeTextReader(xml);
    benchmark::DoNotOptimize(touched);
    return double(timer.nsecsElapsed()) / 1e9;
}

// The parts of a research-scale import's limit, in seconds: the XML reader's pass, the plain
// copies of the content files, the text import helper's tables, the raw inserts.
struct ImportBenchLimit
{
    double reader = 0, copy = 0, tables = 0, inserts = 0;
    double total() const { return reader + copy + tables + inserts; }
};

// The research-scale import benchmark's run: \a archive imported into a fresh library per
// iteration (its time, the process's memory when it began and its peak during it, the times
// the importer logs in \a category), against the limit: \a readerAndTables (the reader's pass
// and the tables; an error text or null), \a contents copied plainly, and the imported store's
// rows inserted into a copy of \a emptyStore at \a target. Prints the figures as counters.
inline void
importBenchResearch(benchmark::State &state, const QString &archive, const char *category,
                    const QStringList &contents, const QString &emptyStore, const QString &target,
                    const std::function<const char *(ImportBenchLimit &)> &readerAndTables)
{
    double importSeconds = 0;
    ImportBenchLimit limit;
    qint64 peakKiB = 0, startKiB = 0;
    ImportBenchTimes times;
    for (auto _ : state) {
        BenchImportLibrary library;
        if (!library.open()) {
            state.SkipWithError("cannot make the library");
            return;
        }
        // The peak the process reaches during the import. The heap the export and the limit's
        // inputs freed goes back to the system first: it is no part of the import's peak.
        QCoreApplication::processEvents();
        malloc_trim(0);
        startKiB = exchangeBenchResetPeak();
        {
            ImportBenchPhases log(category);
            importSeconds = importBenchRun(library, archive);
            times = log.times();
        }
        peakKiB = exchangeBenchStatusKiB("VmHWM:");
        if (importSeconds < 0) {
            state.SkipWithError("the import failed");
            return;
        }
        ImportBenchRows rows;
        const QString imported = BenchRawStore::projectStoreBelow(library.folder.path());
        if (imported.isEmpty() || !rows.read(imported)) {
            state.SkipWithError("cannot read the imported store");
            return;
        }
        if (const char *failure = readerAndTables(limit)) {
            state.SkipWithError(failure);
            return;
        }
        QElapsedTimer timer;
        timer.start();
        for (const QString &content : contents)
            exchangeBenchCopy(content, content + QStringLiteral(".copy"), false);
        limit.copy = double(timer.nsecsElapsed()) / 1e9;
        for (const QString &content : contents)
            QFile::remove(content + QStringLiteral(".copy"));
        QFile::remove(target);
        QFile::copy(emptyStore, target);
        limit.inserts = rows.insert(target);
        QFile::remove(target);
        if (limit.inserts < 0) {
            state.SkipWithError("the raw inserts failed");
            return;
        }
        state.SetIterationTime(importSeconds);
    }
    state.counters["import_s"] = importSeconds;
    state.counters["limit_s"] = limit.total();
    state.counters["ratio"] = limit.total() > 0 ? importSeconds / limit.total() : 0;
    state.counters["reader_s"] = limit.reader;
    state.counters["copy_s"] = limit.copy;
    state.counters["tables_s"] = limit.tables;
    state.counters["inserts_s"] = limit.inserts;
    state.counters["peak_rss_mb"] = double(peakKiB) / 1024;
    state.counters["start_rss_mb"] = double(startKiB) / 1024;
    // The import's phases as the importer logs them, and what is left of the import's time.
    times.addCounters(state, importSeconds);
}
