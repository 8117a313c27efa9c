// Feeds arbitrary bytes to both analysis tables' workbook exports in a small project store (two
// documents and a document group, two codes and a code group, overlapping coded quotations):
// the first bytes choose the display options, the rest, cut at zero bytes and read as UTF-16,
// names the documents, the groups and the codes (control characters, lone surrogates,
// non-characters and markup included). Both workbooks must always parse, and the
// code-document workbook's extent must cover its table sheet.

#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTable.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTQueryModelHooks.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

// The main queue of the store's context needs an application object.
QCoreApplication &analysisTablesFuzzApplication()
{
    static int argc = 1;
    static char name[] = "AnalysisTablesExportFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    return application;
}

struct AnalysisTablesFuzzStore
{
    QTemporaryDir folder;
    std::shared_ptr<Platform::PersistentStoreCoordinator> libraryCoordinator;
    std::shared_ptr<Platform::PersistentStoreCoordinator> projectCoordinator;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> project;
    QList<VKTEntity *> named;
    std::shared_ptr<VKTTagCooccurrenceTable> cooccurrence;
    std::shared_ptr<VKTTagDocumentTable> tagDocument;

    AnalysisTablesFuzzStore()
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        const auto open = [this](const Platform::ObjectModel &model, const QString &file,
                                 std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator,
                                 std::shared_ptr<VKTManagedObjectContext> &context) {
            coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
            Platform::Error error;
            if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, folder.filePath(file),
                                                 {}, &error))
                std::abort();
            context = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            context->setPersistentStoreCoordinator(coordinator);
            VKTModel::setDataURL(context.get(), QUrl::fromLocalFile(folder.path() + u"/"_s));
        };
        if (!folder.isValid())
            std::abort();
        open(VKTLocalLibraryModel::currentManagedObjectModel(), u"Library.sqlite"_s,
             libraryCoordinator, library);
        open(VKTProjectModel::currentManagedObjectModel(), u"Project.sqlite"_s, projectCoordinator,
             project);
        VKTModel::setLibraryManagedObjectContext(project.get(), library);
        VKTComputationQueries::queryContext(project.get());

        VKTManagedObjectContext *context = project.get();
        QList<VKTDocument *> documents;
        QList<VKTLayer *> layers;
        for (quint64 number = 1; number <= 2; ++number) {
            auto *document = VKTDocument::insertInManagedObjectContext(context);
            document->setNumberValue(number);
            auto *layer = VKTLayer::insertInManagedObjectContext(context);
            layer->setDocument(document);
            documents.append(document);
            layers.append(layer);
        }
        QList<VKTTag *> tags;
        for (int c = 0; c < 2; ++c)
            tags.append(VKTTag::insertInManagedObjectContext(context));
        auto *documentGroup = VKTEntityGroup::insertInManagedObjectContext(context);
        documentGroup->setItemEntityTypeValue(VKTEntityTypeDocument);
        documentGroup->setIncludedDocuments(documents);
        auto *tagGroup = VKTEntityGroup::insertInManagedObjectContext(context);
        tagGroup->setItemEntityTypeValue(VKTEntityTypeTag);
        tagGroup->setIncludedTags(tags);
        const QString linkEntity = VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation);
        quint64 number = 0;
        for (int q = 0; q < 6; ++q) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
            quotation->setLayer(layers.at(q % 2));
            quotation->setNumberValue(++number);
            const VKTCodeUnitTextLocator locator(Platform::Range { q * 5, 8 });
            quotation->setLocatorObject(&locator);
            for (int c = 0; c < 2; ++c) {
                if ((q + c) % 3 == 0)
                    continue;
                Platform::ManagedObject *link = context->insertNewObject(linkEntity);
                link->setToOne(u"source"_s, tags.at(c));
                link->setToOne(u"target"_s, quotation);
            }
        }
        Platform::Error error;
        if (!context->save(&error))
            std::abort();
        named
            = { documents.at(0), documents.at(1), documentGroup, tags.at(0), tags.at(1), tagGroup };
        cooccurrence = VKTTagCooccurrenceTable::makeWithFirstTags(tags, tags, {}, context);
        tagDocument = VKTTagDocumentTable::make(
            Platform::ObjectID(), { documents.at(0)->objectID(), documents.at(1)->objectID() },
            { documentGroup->objectID() }, { tags.at(0)->objectID(), tags.at(1)->objectID() },
            { tagGroup->objectID() }, std::make_shared<VKTTagDocumentTableOptions>(), {}, context);
        if (!cooccurrence || !tagDocument)
            std::abort();
    }
};

bool analysisTablesXMLParses(const QString &xml)
{
    const QByteArray bytes = xml.toUtf8();
    xmlDocPtr document
        = xmlReadMemory(bytes.constData(), int(bytes.size()), "workbook.xml", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return false;
    xmlFreeDoc(document);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    analysisTablesFuzzApplication();
    static AnalysisTablesFuzzStore store;
    if (size < 2)
        return 0;
    // The query engine's main-thread warnings are not what is fuzzed.
    const Platform::CapturingDiagnosticsSink quiet(Platform::LogLevel::Error);
    const quint32 bits = quint32(data[0]) | quint32(data[1]) << 8;
    // The names: UTF-16 code units, cut at zero units.
    QList<QString> names;
    QString name;
    for (size_t index = 2; index + 1 < size; index += 2) {
        const char16_t unit = char16_t(data[index] | data[index + 1] << 8);
        if (unit == 0) {
            names.append(name);
            name.clear();
        } else {
            name.append(QChar(unit));
        }
    }
    names.append(name);
    for (qsizetype index = 0; index < store.named.size(); ++index)
        store.named.at(index)->setValueForKey(u"name"_s, names.value(index));

    VKTTagDocumentTableOptions options;
    options.setShowsExtendedHeaders(bits & 1);
    options.setRowTotals(bits & 2);
    options.setColumnTotals(bits & 4);
    options.setAbsoluteFrequencies(bits & 8);
    options.setRowRelativeFrequencies(bits & 16);
    options.setColumnRelativeFrequencies(bits & 32);
    options.setTableRelativeFrequencies(bits & 64);
    options.setBinarizeCounts(bits & 128);
    options.setOrientation((bits >> 8) & 1);
    const VKTAnalysisTableWorkbook workbook
        = store.tagDocument->excelExportWithOptions(options, nullptr, store.project.get());
    if (!analysisTablesXMLParses(workbook.xml) || workbook.maxNumberOfRows < 1
        || workbook.maxNumberOfColumns < 1)
        std::abort();

    VKTTagCooccurrenceTableOptions cooccurrenceOptions;
    cooccurrenceOptions.setShowsExtendedHeaders(bits & 1);
    cooccurrenceOptions.setShowsCoefficients(bits & 512);
    cooccurrenceOptions.setShowsCounts(bits & 1024);
    cooccurrenceOptions.setOrientation((bits >> 8) & 1);
    const VKTAnalysisTableWorkbook cooccurrence = store.cooccurrence->excelExportWithOptions(
        cooccurrenceOptions, nullptr, store.project.get());
    if (!analysisTablesXMLParses(cooccurrence.xml))
        std::abort();
    return 0;
}
