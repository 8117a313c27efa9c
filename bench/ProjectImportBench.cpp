// The project exchange import.
// - BM_QuotationNumbering: a file of 100,000 quotations of one layer that all propose number 1,
//   and 10,000 codes all named "A", imported and saved, against inserting the same objects with
//   their final numbers and names straight into an empty project store and saving it. Handing
//   out "the smallest free number from the one proposed" and "A (n)" by searching from the start
//   each time would be quadratic (5·10⁹ probes); goal: ratio at most 1.5.
// - BM_WindowsSegmentPositions: 100,000 segment positions of the older Windows editions placed
//   on the EDR table of one legacy text of 10,000 segments, through the text import helper,
//   against as many naturalRangeForCodeUnitRange calls on the same table. The segments' places
//   are looked up by element ID; a walk over the text per position would be 10⁹ steps; goal:
//   ratio at most 3. edr_points_s: the positions' two insertion points on the table alone.
// - BM_ImportHPRX1Project: a container of a version 1.1 file of the Mac edition the size of a
//   research project (1,000 legacy texts of 40 segments, each with 100 quotations), imported and
//   saved, against building the texts' EDR tables with the text import helper and inserting the
//   same documents, media, layers and quotations straight into an empty project store and
//   saving it. Goal: ratio at most 3.
// - BM_ImportTabletText: a plain exchange file of the iOS edition with its documents folder:
//   100 plain texts (UTF-16) of 10,000 lines, 1,000 quotations each given as indexes within
//   lines, imported and saved, against decoding the same bytes into their QHTML1 texts and
//   building their EDR tables with the text import helper alone. A position's line start is a
//   prefix sum, not a walk over the lines before it (10⁹ steps); goal: ratio at most 1.5.

#include "BenchImportLibrary.h"
#include "BenchProjectStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSData+VKTHash.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/ZipArchive.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "ProjectImport/VKTHPRXTabletText.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int benchQuotations = 100000;
constexpr int benchCodes = 10000;
const QUuid benchProjectUUID(u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s);

// The plain exchange file of the numbering benchmark.
QString numberingFile(const QString &folder)
{
    const QString path = folder + u"/Numbering.hprx"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QString xml
        = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
          u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n<users/>\n"
          u"<dovaZode name=\"Numbering\" guid=\"%1\" pass=\"%2\"/>\n<documents>"
          u"<geoDocument id=\"doc_1\" name=\"Map\"><layer number=\"1\">\n"_s.arg(
              benchProjectUUID.toString(QUuid::WithoutBraces).toUpper(),
              VKTAdditions::vkt_hexString(VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(
                  benchProjectUUID, QString())));
    for (int i = 0; i < benchQuotations; ++i)
        xml += u"<quotation id=\"q_1_%1\" name=\"\" number=\"1\"/>\n"_s.arg(i);
    xml += u"</layer></geoDocument></documents>\n<codes>\n"_s;
    for (int i = 0; i < benchCodes; ++i)
        xml += u"<tag id=\"t_%1\" name=\"A\"/>\n"_s.arg(i);
    xml += u"</codes>\n</ziziziRU>\n"_s;
    file.write(xml.toUtf8());
    return path;
}

// The same objects inserted with their final numbers and names, and saved.
double insertedSeconds()
{
    BenchProjectStores stores;
    if (!stores.open())
        return -1;
    QElapsedTimer timer;
    timer.start();
    Platform::ManagedObjectContext *context = stores.project.get();
    auto *project = VKTProject::insertInManagedObjectContext(context);
    project->setName(u"Numbering"_s);
    auto *document = VKTDocument::insertInManagedObjectContext(context);
    document->setName(u"Map"_s);
    document->setRendererType(VKTRendererTypeGeo);
    document->setProject(project);
    auto *layer = VKTLayer::insertInManagedObjectContext(context);
    layer->setName(u"Layer 1"_s);
    layer->setDocument(document);
    for (int i = 0; i < benchQuotations; ++i) {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
        quotation->setName(QString());
        quotation->setNumberValue(quint64(i + 1));
        quotation->setLayer(layer);
    }
    QString name = u"A"_s;
    for (int i = 0; i < benchCodes; ++i) {
        auto *tag = VKTTag::insertInManagedObjectContext(context);
        tag->setName(i == 0 ? name : u"A (%1)"_s.arg(i + 1));
        tag->setProject(project);
    }
    Platform::Error error;
    if (!context->save(&error))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Imports the file that makeFile writes into a fresh library once per iteration, timing the
// import action against the limit that limitSeconds measures beside it.
void measureImport(benchmark::State &state, QString (*makeFile)(const QString &),
                   double (*limitSeconds)())
{
    BenchImportLibrary library;
    QTemporaryDir files;
    const QString path = library.open() ? makeFile(files.path()) : QString();
    if (path.isEmpty()) {
        state.SkipWithError("The library or the file could not be made");
        return;
    }
    double imported = 0, limit = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto action
            = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
        VKTActionContext context;
        context.setLibraryContext(library.context);
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] { result = context.performAction(action); });
        imported = timer.nsecsElapsed() / 1e9;
        if (!result || !result->isSuccess()) {
            state.SkipWithError("The import failed");
            return;
        }
        library.context->rollback();
        context.finishSuccessfully(false);
        limit = limitSeconds();
        state.SetIterationTime(imported);
    }
    state.counters["import_s"] = imported;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit > 0 ? imported / limit : 0;
}

void BM_QuotationNumbering(benchmark::State &state)
{
    measureImport(state, numberingFile, insertedSeconds);
}
BENCHMARK(BM_QuotationNumbering)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

constexpr int benchSegments = 10000;
constexpr int benchSegmentPositions = 100000;

void BM_WindowsSegmentPositions(benchmark::State &state)
{
    VKTHPRXRangeConverters::install();
    QByteArray html = "<html><body>";
    for (int i = 1; i <= benchSegments; ++i)
        html += "<p id=\"" + QByteArray::number(i) + "\">Segment text of some words</p>";
    html += "</body></html>";
    VKTTextImportHelper helper;
    if (!helper.createEDRLookupTableForContentData(html)) {
        state.SkipWithError("The EDR table could not be made");
        return;
    }
    const VKTHPRXPositionDefinition definition(
        VKTHPRXDefinition(VKTHPRXDefinition::version11,
                          VKTHPRXCreatorInfo(VKTHPRXCreatorPlatformStringWindows, 7, 5, 11)));
    QList<VKTHPRXAttributesToRangeConverter::Attributes> positions;
    positions.reserve(benchSegmentPositions);
    for (int i = 0; i < benchSegmentPositions; ++i) {
        const int segment = 1 + (i * 7919) % (benchSegments - 2);
        positions.append({ { u"sSegment"_s, QString::number(segment) },
                           { u"sOffset"_s, QString::number(i % 20) },
                           { u"eSegment"_s, QString::number(segment + (i % 3)) },
                           { u"eOffset"_s, QString::number(i % 25) } });
    }
    const VKTTextLookupTable &table = *helper.currentTextLookupTable();
    const quint64 length = table.naturalLength();
    double converted = 0, limit = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        quint64 sum = 0;
        for (const auto &attributes : positions) {
            VKTNaturalRange range;
            if (!helper.makeNaturalRange(&range, attributes, definition, true, nullptr)) {
                state.SkipWithError("A segment position was not placed");
                return;
            }
            sum += range.location;
        }
        converted = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (int i = 0; i < benchSegmentPositions; ++i) {
            const qint64 location = qint64((quint64(i) * 7919) % length);
            sum += table.naturalRangeForCodeUnitRange(Platform::Range(location, 5)).location;
        }
        limit = timer.nsecsElapsed() / 1e9;
        // Where the time goes: the two insertion points of each position on the table alone.
        timer.restart();
        const auto &edr = static_cast<const VKTEDRLookupTable &>(table);
        for (const auto &attributes : positions) {
            const auto point = [&](const QString &segment, const QString &offset) {
                return edr
                    .naturalRangeForEncodedDOMRange(VKTEncodedDOMRangeMakeInsertionPoint(
                        attributes.value(segment).toLongLong(), 0,
                        attributes.value(offset).toLongLong()))
                    .location;
            };
            sum += point(u"sSegment"_s, u"sOffset"_s) + point(u"eSegment"_s, u"eOffset"_s);
        }
        state.counters["edr_points_s"] = timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(converted);
    }
    state.counters["convert_s"] = converted;
    state.counters["limit_s"] = limit;
    state.counters["ratio"] = limit > 0 ? converted / limit : 0;
}
BENCHMARK(BM_WindowsSegmentPositions)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

constexpr int benchLegacyTexts = 1000;
constexpr int benchLegacyQuotationsPerText = 100;

QByteArray legacyText(int number)
{
    QByteArray html = "<html><body>";
    for (int segment = 1; segment <= 40; ++segment)
        html += "<p id=\"" + QByteArray::number(segment) + "\">Text " + QByteArray::number(number)
            + " segment " + QByteArray::number(segment) + " with a few more words in it</p>";
    return html + "</body></html>";
}

// The container of the version 1 benchmark.
QString legacyProjectFile(const QString &folder)
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.1\" "
                  u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"5.2.0\">\n"
                  u"<dovaZode name=\"Research\" guid=\"%1\">\n<dataSources>\n"_s.arg(
                      benchProjectUUID.toString(QUuid::WithoutBraces).toUpper());
    for (int d = 1; d <= benchLegacyTexts; ++d)
        xml += u"<dataSource id=\"ds_%1\" loc=\"t%1\" mime=\"text/qhtml\" ext=\"html\"/>\n"_s.arg(
            d);
    xml += u"</dataSources>\n<primDocs>\n"_s;
    for (int d = 1; d <= benchLegacyTexts; ++d) {
        xml += u"<document id=\"P_%1\" name=\"Interview %1\" loc=\"ds_%1\">\n"_s.arg(d);
        for (int q = 1; q <= benchLegacyQuotationsPerText; ++q)
            xml += u"<q id=\"q_%1_%2\" name=\"\"><segmentedTextLoc loc=\"%3\" len=\"12\"/></q>\n"_s
                       .arg(d)
                       .arg(q)
                       .arg(q * 17);
        xml += u"</document>\n"_s;
    }
    xml += u"</primDocs>\n</dovaZode>\n</ziziziRU>\n"_s;
    const QString path = folder + u"/Research.vrqpac"_s;
    Platform::ZipArchive archive;
    Platform::Error error;
    if (!archive.create(path, &error)
        || !archive.addData(xml.toUtf8(), u"project.vrqx"_s, {}, &error))
        return {};
    for (int d = 1; d <= benchLegacyTexts; ++d)
        if (!archive.addData(legacyText(d), u"documents/t%1/content"_s.arg(d), {}, &error))
            return {};
    return archive.close(&error) ? path : QString();
}

// The limit: the texts' EDR tables, then the same objects inserted into an empty project store
// and saved.
double legacyLimitSeconds()
{
    QElapsedTimer timer;
    timer.start();
    VKTTextImportHelper helper;
    for (int d = 1; d <= benchLegacyTexts; ++d) {
        if (!helper.createEDRLookupTableForContentData(legacyText(d)))
            return -1;
        helper.commitCurrentTransactionForKey(u"ds_%1"_s.arg(d));
    }
    BenchProjectStores stores;
    if (!stores.open())
        return -1;
    Platform::ManagedObjectContext *context = stores.project.get();
    auto *project = VKTProject::insertInManagedObjectContext(context);
    project->setName(u"Research"_s);
    quint64 number = 1;
    for (int d = 1; d <= benchLegacyTexts; ++d) {
        auto *document = VKTDocument::insertInManagedObjectContext(context);
        document->setName(u"Interview %1"_s.arg(d));
        document->setNumberValue(quint64(d));
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(context);
        document->setMedium(medium);
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setName(u"Layer 1 for Document %1"_s.arg(d));
        layer->setDocument(document);
        for (int q = 1; q <= benchLegacyQuotationsPerText; ++q) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setName(QString());
            quotation->setNumberValue(number++);
            const VKTQHTML1TextLocator locator(VKTNaturalRangeMake(quint64(q * 17), 12));
            quotation->setLocatorObject(&locator);
            quotation->setLayer(layer);
        }
    }
    Platform::Error error;
    if (!context->save(&error))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

void BM_ImportHPRX1Project(benchmark::State &state)
{
    measureImport(state, legacyProjectFile, legacyLimitSeconds);
}
BENCHMARK(BM_ImportHPRX1Project)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

constexpr int benchTabletTexts = 100;
constexpr int benchTabletLines = 10000;
constexpr int benchTabletQuotationsPerText = 1000;

// The UTF-16LE bytes of tablet text \a number.
QByteArray tabletText(int number)
{
    QString text;
    for (int line = 1; line <= benchTabletLines; ++line) {
        if (line > 1)
            text += u'\n';
        text += u"Line %1 of text %2 with a few words"_s.arg(line).arg(number);
    }
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The plain file of the tablet benchmark and its documents folder.
QString tabletProjectFile(const QString &folder)
{
    if (!QDir(folder).mkpath(u"documents"_s))
        return {};
    QString xml = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"1.0\" "
                  u"formatVersion=\"2\" creator=\"%1\" creatorVersion=\"3.0.0\">\n"
                  u"<dovaZode name=\"Tablet\" guid=\"%2\">\n<dataSources>\n"_s.arg(
                      VKTHPRXCreatorPlatformStringiOS,
                      benchProjectUUID.toString(QUuid::WithoutBraces).toUpper());
    for (int d = 1; d <= benchTabletTexts; ++d) {
        const QByteArray bytes = tabletText(d);
        QFile file(folder + u"/documents/t%1.txt"_s.arg(d));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        xml += u"<dataSource id=\"ds_%1\" loc=\"t%1.txt\" mime=\"text/plain\" ext=\"txt\" "
               u"md5=\"%2\"/>\n"_s.arg(d)
                   .arg(VKTHash::MD5Hash(bytes));
    }
    xml += u"</dataSources>\n<primDocs>\n"_s;
    for (int d = 1; d <= benchTabletTexts; ++d) {
        xml += u"<primDoc id=\"P_%1\" name=\"Interview %1\" loc=\"ds_%1\">\n"_s.arg(d);
        for (int q = 1; q <= benchTabletQuotationsPerText; ++q) {
            const int line = 1 + (q * 7919) % benchTabletLines;
            xml += u"<q id=\"q_%1_%2\" name=\"\" loc=\"1@%3, 10@%3\"/>\n"_s.arg(d).arg(q).arg(line);
        }
        xml += u"</primDoc>\n"_s;
    }
    xml += u"</primDocs>\n</dovaZode>\n</ziziziRU>\n"_s;
    const QString path = folder + u"/Tablet.hprx"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0)
        return {};
    return path;
}

// The limit: the same bytes decoded into their QHTML1 texts and their EDR tables built.
double tabletLimitSeconds()
{
    QList<QByteArray> texts;
    for (int d = 1; d <= benchTabletTexts; ++d)
        texts.append(tabletText(d));
    QElapsedTimer timer;
    timer.start();
    VKTTextImportHelper helper;
    VKTHPRXTabletText tablet;
    for (int d = 1; d <= benchTabletTexts; ++d) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        const QString text = decoder.decode(texts.at(d - 1));
        const QString key = u"ds_%1"_s.arg(d);
        if (!helper.createEDRLookupTableForContentData(tablet.convertText(text, key).toUtf8()))
            return -1;
        helper.commitCurrentTransactionForKey(key);
    }
    return timer.nsecsElapsed() / 1e9;
}

void BM_ImportTabletText(benchmark::State &state)
{
    measureImport(state, tabletProjectFile, tabletLimitSeconds);
}
BENCHMARK(BM_ImportTabletText)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
