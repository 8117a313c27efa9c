#pragma once

// What the exchange export benchmarks share: the research-scale project with its contents,
// made once per run; the limits' tools (an element stream recorded from a written document and
// written again with libxml2's xmlTextWriter alone, files zipped with minizip alone); the
// process's memory figures.

#include "BenchContentsProject.h"
#include "BenchProjectStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectExchange/VKTExportProjectAction.h"

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>
#include <minizip/zip.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The research-scale project with its contents, made once per run.
struct ExchangeBenchProject
{
    BenchProjectStores stores;
    Platform::ObjectID projectID;
    bool ready = false;

    static ExchangeBenchProject &shared()
    {
        std::unique_ptr<ExchangeBenchProject> &project = held();
        if (!project)
            project = [] {
                auto made = std::make_unique<ExchangeBenchProject>();
                if (!made->stores.open())
                    return made;
                VKTProject *record = fillBenchContentsProject(
                    made->stores.project.get(), made->stores.library.get(), 200LL * 1000 * 1000);
                Platform::Error error;
                made->ready
                    = made->stores.library->save(&error) && made->stores.project->save(&error);
                made->projectID = record->objectID();
                return made;
            }();
        return *project;
    }
    // Closes the stores and removes their folder (about 300 MB); main calls it while the
    // application object still exists.
    static void release() { held().reset(); }
    VKTProject *project()
    {
        return dynamic_cast<VKTProject *>(stores.project->existingObjectWithID(projectID));
    }

private:
    static std::unique_ptr<ExchangeBenchProject> &held()
    {
        static std::unique_ptr<ExchangeBenchProject> project;
        return project;
    }
};

inline std::shared_ptr<Platform::ManagedObjectContext>
exchangeBenchUnowned(Platform::ManagedObjectContext *c)
{
    return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), c);
}

// The export action of \a bench's project into \a path in \a containerFormat, run as the
// program runs it: under a progress monitor, on the stores' contexts.
// \a monitor, when given, is the one the export runs under (its Cancel button).
inline VKTActionResultPtr exchangeBenchExport(ExchangeBenchProject &bench, const QString &path,
                                              quint64 containerFormat,
                                              VKTProgressMonitor *given = nullptr)
{
    VKTActionContext context;
    context.setLibraryContext(exchangeBenchUnowned(bench.stores.library.get()));
    context.setProjectContext(exchangeBenchUnowned(bench.stores.project.get()));
    VKTProgressMonitor own;
    VKTProgressMonitor &monitor = given ? *given : own;
    VKTActionResultPtr result;
    monitor.performBlock([&] {
        result = context.performAction(std::make_shared<VKTExportProjectAction>(
            QUrl::fromLocalFile(path), bench.project(), containerFormat));
    });
    return result;
}

// One item of the recorded stream: an element with its name and attributes, its end, or a
// text.
struct ExchangeBenchEvent
{
    bool end = false;
    bool empty = false;
    bool text = false;
    QByteArray name; // the text's bytes for a text
    QList<std::pair<QByteArray, QByteArray>> attributes;
};

inline QList<ExchangeBenchEvent> exchangeBenchRecord(const QString &path)
{
    QList<ExchangeBenchEvent> events;
    xmlTextReaderPtr reader
        = xmlReaderForFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET);
    while (reader && xmlTextReaderRead(reader) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            ExchangeBenchEvent event;
            event.name = reinterpret_cast<const char *>(xmlTextReaderConstName(reader));
            event.empty = xmlTextReaderIsEmptyElement(reader);
            while (xmlTextReaderMoveToNextAttribute(reader) == 1)
                event.attributes.append(std::pair<QByteArray, QByteArray>(
                    reinterpret_cast<const char *>(xmlTextReaderConstName(reader)),
                    reinterpret_cast<const char *>(xmlTextReaderConstValue(reader))));
            events.append(event);
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            ExchangeBenchEvent event;
            event.end = true;
            events.append(event);
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
            ExchangeBenchEvent event;
            event.text = true;
            event.name = reinterpret_cast<const char *>(xmlTextReaderConstValue(reader));
            events.append(event);
        }
    }
    xmlFreeTextReader(reader);
    return events;
}

inline bool exchangeBenchWriteStream(const QList<ExchangeBenchEvent> &events, const QString &path)
{
    xmlTextWriterPtr writer = xmlNewTextWriterFilename(QFile::encodeName(path).constData(), 0);
    if (!writer)
        return false;
    xmlTextWriterSetIndent(writer, 1);
    xmlTextWriterSetIndentString(writer, reinterpret_cast<const xmlChar *>("  "));
    xmlTextWriterStartDocument(writer, "1.0", "utf-8", nullptr);
    for (const ExchangeBenchEvent &event : events) {
        if (event.end) {
            xmlTextWriterEndElement(writer);
            continue;
        }
        if (event.text) {
            xmlTextWriterWriteString(writer,
                                     reinterpret_cast<const xmlChar *>(event.name.constData()));
            continue;
        }
        xmlTextWriterStartElement(writer,
                                  reinterpret_cast<const xmlChar *>(event.name.constData()));
        for (const auto &[name, value] : event.attributes)
            xmlTextWriterWriteAttribute(writer, reinterpret_cast<const xmlChar *>(name.constData()),
                                        reinterpret_cast<const xmlChar *>(value.constData()));
        if (event.empty)
            xmlTextWriterEndElement(writer);
    }
    const bool ok = xmlTextWriterEndDocument(writer) >= 0;
    xmlFreeTextWriter(writer);
    return ok;
}

struct ExchangeBenchFile
{
    QString path;
    QByteArray entry;
    int level;
};

inline bool exchangeBenchZip(const QList<ExchangeBenchFile> &files, const QString &archivePath)
{
    zipFile zip = zipOpen64(QFile::encodeName(archivePath).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    bool ok = true;
    for (const ExchangeBenchFile &file : files) {
        QFile in(file.path);
        ok = ok && in.open(QIODevice::ReadOnly)
            && zipOpenNewFileInZip64(zip, file.entry.constData(), nullptr, nullptr, 0, nullptr, 0,
                                     nullptr, file.level == 0 ? 0 : Z_DEFLATED, file.level,
                                     in.size() >= 0xffffffffLL)
                == ZIP_OK;
        while (ok) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n <= 0)
                break;
            ok = zipWriteInFileInZip(zip, buffer.constData(), unsigned(n)) == ZIP_OK;
        }
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline qint64 exchangeBenchStatusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// \a from copied into a fresh file \a to with copy_file_range (the floor of moving its bytes),
// and synced when \a sync. With \a writeOutBlock, it is copied in blocks of that many bytes
// whose write-out to the disk is started after each (sync_file_range): the floor for a writer
// that starts the write-out as it goes.
inline bool exchangeBenchCopy(const QString &from, const QString &to, bool sync,
                              qint64 writeOutBlock = 0)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out
        = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    struct stat status
    {
    };
    ok = ok && ::fstat(in, &status) == 0;
    for (qint64 at = 0, size = ok ? qint64(status.st_size) : 0; ok && at < size;) {
        const qint64 wanted = writeOutBlock > 0 ? std::min(writeOutBlock, size - at) : size - at;
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(wanted), 0);
        ok = copied > 0;
        if (ok && writeOutBlock > 0)
            ::sync_file_range(out, off_t(at), off_t(copied), SYNC_FILE_RANGE_WRITE);
        at += copied;
    }
    ok = ok && (!sync || ::fsync(out) == 0);
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

// The process's memory now in KiB, its peak reset to it (clear_refs 5): what a step then adds
// to the peak is exchangeBenchAddedPeakBytes() of the answer.
inline qint64 exchangeBenchResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return exchangeBenchStatusKiB("VmRSS:");
}

inline double exchangeBenchAddedPeakBytes(qint64 startKiB)
{
    return double(exchangeBenchStatusKiB("VmHWM:") - startKiB) * 1024.0;
}

// The counters of a whole export against its limit: seconds per run, their ratio, the size of
// the written document and the peak memory added per byte of it.
inline void exchangeBenchExportCounters(benchmark::State &state, double exportSeconds,
                                        double limitSeconds, qint64 xmlBytes, double rssRatio)
{
    const double iterations = double(state.iterations());
    state.counters["export_s"] = exportSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? exportSeconds / limitSeconds : 0;
    state.counters["xml_MB"] = double(xmlBytes) / 1e6;
    state.counters["rss_ratio"] = rssRatio;
}
