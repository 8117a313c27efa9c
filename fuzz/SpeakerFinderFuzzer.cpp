// The focus-group speaker finder over random paragraphs and patterns. The first byte chooses the
// pattern: the colon mark, the at-sign mark, or the input's own pattern (the bytes up to the
// first NUL); the rest, split at newlines, are the paragraphs of one transcript, stored as the
// editor stores a text (its QHTML2 markup and the lookup table) in a project that is never saved.
// Whatever comes in: no crash, and either a coding or, only when the engine gave up, none with an
// error. A coding holds the document, its speakers are sorted, unique and not empty, each with a
// hit; every hit lies inside one paragraph of the searched text and its text cleans to the
// speaker's name.

#include "CodingTools/VKTFocusGroupsCoding.h"

#include "Common/NSString+VKTAdditions.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A project store and its library store in a temporary folder, the project with its user saved.
struct SpeakerFinderStores
{
    QTemporaryDir folder;
    QUrl dataURL;
    std::shared_ptr<Platform::PersistentStoreCoordinator> libraryCoordinator;
    std::shared_ptr<Platform::PersistentStoreCoordinator> projectCoordinator;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> project;

    SpeakerFinderStores()
    {
        if (!folder.isValid())
            std::abort();
        dataURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Data/")));
        Platform::Error error;
        if (!Platform::FileSystem::ensureDirectory(dataURL.toLocalFile(), &error))
            std::abort();
        const auto open = [&](const Platform::ObjectModel &model, const QString &path,
                              std::shared_ptr<Platform::PersistentStoreCoordinator> &coordinator,
                              std::shared_ptr<VKTManagedObjectContext> &context) {
            coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
            if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, path, {}, &error))
                std::abort();
            context = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            context->setPersistentStoreCoordinator(coordinator);
            VKTModel::setDataURL(context.get(), dataURL);
        };
        open(VKTLocalLibraryModel::currentManagedObjectModel(),
             folder.filePath(QStringLiteral("Library.sqlite")), libraryCoordinator, library);
        open(VKTProjectModel::currentManagedObjectModel(),
             folder.filePath(QStringLiteral("Project.sqlite")), projectCoordinator, project);
        VKTModel::setLibraryManagedObjectContext(project.get(), library);
        auto *record = VKTProject::insertInManagedObjectContext(project.get());
        record->setName(QStringLiteral("Fuzz"));
        auto *user = VKTUser::insertInManagedObjectContext(project.get());
        user->setName(QStringLiteral("Fuzzer"));
        record->setCurrentUser(user);
        if (!project->save(&error) || !library->save(&error))
            std::abort();
    }
};

// A text document of one paragraph per entry of \a paragraphs, as the editor stores it.
VKTDocument *speakerFinderTranscript(SpeakerFinderStores &stores, const QStringList &paragraphs)
{
    QString body;
    int id = 1;
    for (const QString &paragraph : paragraphs) {
        body += QStringLiteral("<p id=\"%1\"><span id=\"%2\">%3</span></p>")
                    .arg(id)
                    .arg(id + 1)
                    .arg(paragraph.toHtmlEscaped());
        id += 2;
    }
    const QString html = QStringLiteral("<html><body>%1</body></html>").arg(body);
    const auto dom = Platform::DOM::HTMLParser::parseDocument(html);
    const auto table
        = VKTHTMLLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
    const QByteArray tableBytes = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), false);
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project.get());
    document->setNumberValue(1);
    document->setName(QStringLiteral("Group"));
    document->setRendererType(VKTRendererTypeText);
    auto *medium = VKTMedium::insertInManagedObjectContext(stores.project.get());
    medium->setName(document->name());
    medium->setContentHandle(VKTContentHandle::contentHandleWithData(
        html.toUtf8(), QString(), QStringLiteral("com.tavrel.qhtml2"), stores.library.get()));
    document->setMedium(medium);
    auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project.get());
    metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
    metadatum->setMedium(medium);
    metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
        tableBytes, QString(), QStringLiteral("public.data"), stores.library.get()));
    VKTLayer::insertInManagedObjectContext(stores.project.get())->setDocument(document);
    stores.project->processPendingChanges();
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "SpeakerFinderFuzzer";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static SpeakerFinderStores stores;
    if (size < 1)
        return 0;
    QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    Platform::RegularExpression matcher;
    switch (data[0] % 3) {
    case 0:
        matcher = VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeColon);
        break;
    case 1:
        matcher = VKTFocusGroupsCoding::patternForType(VKTFocusGroupsPatternTypeAtColon);
        break;
    default: {
        const qsizetype split = rest.indexOf('\0');
        if (split <= 0)
            return 0;
        matcher = Platform::RegularExpression(QString::fromUtf8(rest.left(split)));
        rest = rest.mid(split + 1);
        if (!matcher.isValid())
            return 0;
    }
    }
    const QStringList paragraphs = QString::fromUtf8(rest).split(u'\n');
    VKTDocument *document = speakerFinderTranscript(stores, paragraphs);

    Platform::Error error;
    const std::optional<VKTFocusGroupsCoding> coding
        = VKTFocusGroupsCoding::codingWithDocuments({ document }, matcher, *stores.project, &error);
    if (!coding) {
        // Nothing cancels here: no coding only when the engine gave up, with its error.
        if (error.isNull())
            std::abort();
    } else {
        if (coding->documentIDs != QList<Platform::ObjectID> { document->objectID() })
            std::abort();
        const QString text = VKTFocusGroupsCoding::searchedText(*document);
        const auto ranges = VKTAdditions::vkt_paragraphRanges(text);
        const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
            VKTResultTypeWithEntityType(VKTEntityTypeTag), stores.project.get());
        QString previous;
        for (const VKTFocusGroupsSpeaker &speaker : coding->speakers) {
            if (speaker.name.isEmpty() || speaker.hits.isEmpty()
                || (!previous.isNull() && !(previous < speaker.name)))
                std::abort();
            previous = speaker.name;
            for (const VKTFocusGroupsHit &hit : speaker.hits) {
                if (hit.documentID != document->objectID() || hit.range.location < 0
                    || hit.range.length < 0 || hit.range.location + hit.range.length > text.size())
                    std::abort();
                bool inside = false;
                for (const Platform::Range &paragraph : ranges)
                    inside = inside
                        || (hit.range.location >= paragraph.location
                            && hit.range.location + hit.range.length
                                <= paragraph.location + paragraph.length);
                if (!inside
                    || rule.cleanNameForName(text.mid(hit.range.location, hit.range.length))
                        != speaker.name)
                    std::abort();
            }
        }
    }
    // Nothing of this input stays: the unsaved objects and everything registered for them, and
    // the content files placed for its text and table (no saved record names any of them).
    stores.project->reset();
    stores.library->reset();
    Platform::FileSystem::removeItem(VKTResourceManager::sharedResourceManager()
                                         .libraryContentsURLWithDataURL(stores.dataURL)
                                         .toLocalFile());
    return 0;
}
