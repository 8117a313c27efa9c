// The REFI-QDA export of the research-scale project with its contents.
// - BM_QDPXExport: the whole export action without a converter (no rich-text copies of the
//   texts) to a .qdpx and its media folder, against the same work done by the libraries alone:
//   the element stream of the written project document, recorded beforehand into memory,
//   written with libxml2's xmlTextWriter, plus the same archive entries (the document and the
//   sources, extracted beforehand from an export) zipped with minizip at the same levels, plus
//   the video copied into a media folder with copy_file_range. The limit leaves out what the
//   format requires beyond writing: gathering the project, the sources' plain texts, the
//   positions in code points and the validation of the document against the schema; the
//   export counts them all. Goal: ratio at most 3. "rss_ratio" is the peak memory the export
//   adds over the document's size (goal at most 0.25).
// - BM_CodePointMap: the positions of the project's 100,000 text quotations in code points, as
//   the export finds them: per text its code point map and per quotation its code-unit range
//   from the text's lookup table and the selection's start and end, against ICU counting the
//   code points of the same ranges (u_countChar32 of the text before each range and of the
//   range). Goal: ratio at most 2. "html_lookups_s" is the lookup-table step alone (goal: under
//   1 s for the 100,000). The project's texts are ASCII; /1 runs the same texts with every 64th
//   character beyond the Basic Multilingual Plane, so that the map holds surrogate pairs.

#include "ExchangeBenchSupport.h"

#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTUTF16ToCodePointMap.h"
#include "ProjectExchange/VKTExportProjectAction.h"

#include <minizip/unzip.h>
#include <unicode/ustring.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// Every entry of \a archive written into \a folder, with the level it was stored at (0 stored,
// 9 deflated: the only levels the export uses).
bool qdpxBenchExtract(const QString &archive, const QString &folder,
                      QList<ExchangeBenchFile> *files)
{
    unzFile zip = unzOpen64(QFile::encodeName(archive).constData());
    if (!zip)
        return false;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    int index = 0;
    while (ok) {
        char name[1024];
        unz_file_info64 info {};
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0)
                == UNZ_OK
            && unzOpenCurrentFile(zip) == UNZ_OK;
        const QString path = folder + u"/entry-"_s + QString::number(index++);
        QFile out(path);
        ok = ok && out.open(QIODevice::WriteOnly);
        while (ok) {
            const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
            if (n == 0)
                break;
            ok = n > 0 && out.write(buffer.constData(), n) == n;
        }
        ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
        files->append({ path, QByteArray(name), info.compression_method == 0 ? 0 : 9 });
        if (!ok)
            break;
        const int next = unzGoToNextFile(zip);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        ok = next == UNZ_OK;
    }
    return unzClose(zip) == UNZ_OK && ok;
}

void BM_QDPXExport(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"Research.qdpx"_s);
    const QString media = folder.filePath(u"Research Media"_s);

    // The limit's input, taken from one export beforehand: the archive's entries and levels,
    // the document's element stream and the media folder's files.
    VKTActionResultPtr result
        = exchangeBenchExport(bench, archive, VKTExportProjectAction::containerFormatQDPX);
    if (!result || result->isFailure()) {
        state.SkipWithError("the export failed");
        return;
    }
    const QString entries = folder.filePath(u"entries"_s);
    QList<ExchangeBenchFile> files;
    if (!QDir().mkpath(entries) || !qdpxBenchExtract(archive, entries, &files)) {
        state.SkipWithError("cannot read the written archive");
        return;
    }
    QList<ExchangeBenchEvent> events;
    qint64 xmlBytes = 0;
    for (const ExchangeBenchFile &file : files)
        if (file.entry == "project.qde") {
            events = exchangeBenchRecord(file.path);
            xmlBytes = QFileInfo(file.path).size();
        }
    const QStringList mediaFiles = QDir(media).entryList(QDir::Files);
    const QString mediaSources = folder.filePath(u"media sources"_s);
    const QString mediaCopies = folder.filePath(u"media copies"_s);
    if (events.isEmpty() || mediaFiles.isEmpty() || !QDir().rename(media, mediaSources)
        || !QDir().mkpath(mediaCopies)) {
        state.SkipWithError("the written export holds no document or no media");
        return;
    }
    QFile::remove(archive);

    double exportSeconds = 0, limitSeconds = 0, rssRatio = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString written = folder.filePath(u"limit.qde"_s);
        if (!exchangeBenchWriteStream(events, written)) {
            state.SkipWithError("xmlTextWriter failed");
            return;
        }
        QList<ExchangeBenchFile> all { { written, "project.qde", 9 } };
        for (const ExchangeBenchFile &file : files)
            if (file.entry != "project.qde")
                all.append(file);
        bool copied = exchangeBenchZip(all, folder.filePath(u"limit.zip"_s));
        for (const QString &name : mediaFiles)
            copied = copied
                && exchangeBenchCopy(mediaSources + u'/' + name, mediaCopies + u'/' + name, false);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!copied) {
            state.SkipWithError("minizip or the copy failed");
            return;
        }
        QFile::remove(written);
        QFile::remove(folder.filePath(u"limit.zip"_s));
        for (const QString &name : mediaFiles)
            QFile::remove(mediaCopies + u'/' + name);

        // The export itself; the peak it adds over what the process held before.
        bench.stores.project->refreshAllObjects();
        const qint64 before = exchangeBenchResetPeak();
        timer.restart();
        result = exchangeBenchExport(bench, archive, VKTExportProjectAction::containerFormatQDPX);
        exportSeconds += double(timer.nsecsElapsed()) / 1e9;
        if (!result || result->isFailure()) {
            state.SkipWithError("the export failed");
            return;
        }
        rssRatio = std::max(rssRatio, exchangeBenchAddedPeakBytes(before) / double(xmlBytes));
        QFile::remove(archive);
        QDir(media).removeRecursively();
    }
    exchangeBenchExportCounters(state, exportSeconds, limitSeconds, xmlBytes, rssRatio);
}

// One text document as the export meets it: the plain text it writes, the text's lookup table
// and the quotations' ranges.
struct CodePointBenchText
{
    QString text;
    std::shared_ptr<const VKTHTMLLookupTable> table;
    QList<VKTHTMLRange> ranges;
    // The same ranges in code units, for the limit.
    QList<Platform::Range> codeUnits;
};

QList<CodePointBenchText> codePointBenchTexts(ExchangeBenchProject &bench, bool astral)
{
    QList<CodePointBenchText> texts;
    for (VKTDocument *document : bench.project()->documents()) {
        if (document->rendererType() != VKTRendererTypeText)
            continue;
        CodePointBenchText item;
        item.text = VKTQDPXExportSession::plainTextOfDocument(document);
        item.table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(document));
        if (!item.table)
            continue;
        if (astral) {
            // Longer by one code unit per pair: every range of the text stays inside it.
            QString widened;
            widened.reserve(item.text.size() + item.text.size() / 64 + 1);
            for (qsizetype i = 0; i < item.text.size(); ++i) {
                if (i % 64 == 63)
                    widened += QString::fromUcs4(U"\U0001F600", 1);
                else
                    widened += item.text.at(i);
            }
            item.text = widened;
        }
        for (VKTLayer *layer : document->layers())
            for (VKTQuotation *quotation : layer->quotations()) {
                const VKTLocatorPtr locator = quotation->locatorObject();
                const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
                if (!text)
                    continue;
                item.ranges.append(text->HTMLRange());
                item.codeUnits.append(item.table->codeUnitRangeForHTMLRange(text->HTMLRange()));
            }
        texts.append(item);
    }
    return texts;
}

void BM_CodePointMap(benchmark::State &state)
{
    ExchangeBenchProject &bench = ExchangeBenchProject::shared();
    if (!bench.ready) {
        state.SkipWithError("cannot make the project");
        return;
    }
    const QList<CodePointBenchText> texts = codePointBenchTexts(bench, state.range(0) == 1);
    qint64 selections = 0;
    for (const CodePointBenchText &item : texts)
        selections += item.ranges.size();
    if (selections == 0) {
        state.SkipWithError("the project has no text quotations");
        return;
    }
    double oursSeconds = 0, limitSeconds = 0, lookupSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        quint64 sum = 0;
        for (const CodePointBenchText &item : texts) {
            const auto *units = reinterpret_cast<const UChar *>(item.text.utf16());
            const qint64 length = item.text.size();
            for (const Platform::Range &range : item.codeUnits) {
                const qint64 start = std::clamp<qint64>(range.location, 0, length);
                const qint64 end = std::clamp<qint64>(range.location + range.length, start, length);
                const int32_t before = u_countChar32(units, int32_t(start));
                sum += quint64(before)
                    + quint64(u_countChar32(units + start, int32_t(end - start)));
            }
        }
        benchmark::DoNotOptimize(sum);
        limitSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        for (const CodePointBenchText &item : texts) {
            const VKTUTF16ToCodePointMap map = VKTUTF16ToCodePointMap::forText(item.text);
            for (const VKTHTMLRange &html : item.ranges) {
                const Platform::Range range = item.table->codeUnitRangeForHTMLRange(html);
                const auto positions = map.QDPXSelectionPositionsForUTF16Range(
                    quint64(std::max<qint64>(0, range.location)),
                    quint64(std::max<qint64>(0, range.length)));
                sum += positions ? positions->end : 0;
            }
        }
        benchmark::DoNotOptimize(sum);
        oursSeconds += double(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        for (const CodePointBenchText &item : texts)
            for (const VKTHTMLRange &html : item.ranges)
                sum += quint64(item.table->codeUnitRangeForHTMLRange(html).location);
        benchmark::DoNotOptimize(sum);
        lookupSeconds += double(timer.nsecsElapsed()) / 1e9;
    }
    const double iterations = double(state.iterations());
    state.counters["map_s"] = oursSeconds / iterations;
    state.counters["limit_s"] = limitSeconds / iterations;
    state.counters["ratio"] = limitSeconds > 0 ? oursSeconds / limitSeconds : 0;
    state.counters["html_lookups_s"] = lookupSeconds / iterations;
    state.counters["selections"] = double(selections);
}

} // namespace

BENCHMARK(BM_QDPXExport)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodePointMap)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
