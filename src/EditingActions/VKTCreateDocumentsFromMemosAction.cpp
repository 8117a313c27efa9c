/*
 * Turns a list of memo ids into text documents in the run's project context. Performing looks the
 * memos up again, builds a document, layer and medium for each one found, reads the memo's stored
 * file to make a lookup table, and stores that table through a nested action. The new documents
 * collect in a local list and reach m_documents after the loop has ended, so a run that stops
 * early reports none. Finishing then swaps those references for the matching objects of the
 * context it is given.
 */
#include "EditingActions/VKTCreateDocumentsFromMemosAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Conversion/VKTTextImportHelper.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

// Keeps object ids instead of pointers, because performing has to find the memos again in the
// run's own context.
VKTCreateDocumentsFromMemosAction::VKTCreateDocumentsFromMemosAction(const QList<VKTMemo *> &memos)
    : m_ids(Support::objectIDs(memos))
{ }

VKTCreateDocumentsFromMemosAction::~VKTCreateDocumentsFromMemosAction() = default;

QString VKTCreateDocumentsFromMemosAction::className() const
{
    return u"VKTCreateDocumentsFromMemosAction"_s;
}

// Leaves out references whose document has gone, so the list can be shorter than m_documents.
QList<VKTDocument *> VKTCreateDocumentsFromMemosAction::documents() const
{
    QList<VKTDocument *> list;
    for (const Platform::WeakRef<VKTDocument> &document : m_documents)
        if (VKTDocument *alive = document.get())
            list.append(alive);
    return list;
}

VKTActionResultPtr VKTCreateDocumentsFromMemosAction::validateWithContext(VKTActionContext &)
{
    return m_ids.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTCreateDocumentsFromMemosAction::performWithContext(VKTActionContext &context)
{
    // Drops the outcome of an earlier run first, so the early returns below leave documents()
    // empty.
    m_documents.clear();
    if (m_ids.isEmpty())
        return VKTActionResult::unchanged();
    // The total is one more than the number of memos, while the loop advances once per converted
    // memo: three memos give a total of 4 and at most three advances.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_ids.size()) + 1,
                               Support::localized("Creating document(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    // Starts as the acting user's result and becomes success with the first document made. If none
    // of the memos is found, the run returns this starting result.
    VKTActionResultPtr result = acting.result;
    VKTUser *user = acting.user;
    const QDateTime date = QDateTime::currentDateTimeUtc();

    // Read once, before anything is inserted, and counted on locally: with 7 as the highest
    // number, the first two documents get 8 and 9.
    quint64 number = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    const VKTEntityNameRule rule
        = VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeDocument),
                                                &projectContext, context.libraryContext().get());
    // Created for the first memo found and then shared by the rest of the loop, so the table has
    // to be archived before the next memo is processed.
    std::optional<VKTTextImportHelper> helper;
    QList<VKTDocument *> made;

    for (const Platform::ObjectID &id : std::as_const(m_ids)) {
        auto *memo = Support::existing<VKTMemo>(id, projectContext);
        if (!memo)
            continue;
        // A memo may lack a content handle, or the handle a main content. The URL then stays
        // empty, which leads to the failure for unreadable text further down.
        VKTContentHandle *handle = memo->contentHandle();
        VKTContent *content = handle ? handle->mainContent() : nullptr;
        const QUrl url = content ? content->currentURL() : QUrl();
        const QString name = rule.uniqueNameWithBaseName(memo->name());

        auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
        document->setName(name);
        document->setNumberValue(number);
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project);
        Support::stampCreated(*document, date, user);
        auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
        layer->setName(VKTNewDocumentSupport::layerName(number));
        layer->setDocument(document);
        Support::stampCreated(*layer, date, user);
        auto *medium = VKTMedium::insertInManagedObjectContext(&projectContext);
        medium->setName(name);
        medium->setContentHandleUUIDData(memo->contentHandleUUIDData());
        medium->setTemporaryValue(true);
        Support::stampCreated(*medium, date, user);
        document->setMedium(medium);

        // Text is read from local files alone. Any other URL gives an empty path, is not opened,
        // and counts as unreadable.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        const std::optional<QByteArray> bytes
            = path.isEmpty() ? std::nullopt : Platform::FileSystem::readFile(path);
        if (!helper)
            helper.emplace();
        // The order of the tests matters: the bytes are dereferenced only once they are known to
        // exist. One unreadable memo fails the whole run. The error names the file, "a.txt" for
        // "/x/a.txt", or the memo when there is no path.
        if (!bytes || !helper->createTextLookupTableForContentData(*bytes))
            return VKTActionResult::failureWithError(
                VKTNewDocumentSupport::unprocessableContentError(
                    path.isEmpty() ? memo->name() : QFileInfo(path).fileName()));
        const QByteArray table = Platform::KeyedArchiver::archivedDataWithRootObject(
            QVariant::fromValue(Platform::CodingPtr(helper->currentTextLookupTable())), false);
        // Runs as a nested action in the same context. If it does not complete, its result is
        // returned unchanged and the remaining memos are not converted.
        const VKTActionResultPtr stored
            = context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
                table, medium, VKTMediumMetadatumNameTextLookupTable, project));
        if (stored->hasNotCompleted())
            return stored;

        // Copied field by field without stampCreated, which would replace the original authors and
        // dates with those of this run. The content handle UUID is taken over too, so the copy
        // refers to the same content as the original.
        for (VKTComment *original : memo->comments()) {
            auto *copy = VKTComment::insertInManagedObjectContext(&projectContext);
            copy->setContentHandleUUIDData(original->contentHandleUUIDData());
            copy->setCreationDate(original->creationDate());
            copy->setCreatingUser(original->creatingUser());
            copy->setModificationDate(original->modificationDate());
            copy->setModifyingUser(original->modifyingUser());
            copy->setName(original->name());
            copy->setPlainText(original->plainText());
            copy->setType(original->type());
            copy->setDocument(document);
        }

        made.append(document);
        result = VKTActionResult::success();
        // Tested after a memo is fully converted, so a cancel takes effect between memos. One that
        // arrives during the last memo still cancels the run.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        ++number;
    }
    for (VKTDocument *document : made)
        m_documents.append(document);
    context.setUndoActionName(Support::localized("Created Document(s)"));
    return result;
}

// The documents held so far belong to the run's context. They are gathered into a list before
// m_documents is cleared, and the clearing comes before the lookup is checked, so a failed lookup
// leaves no stale references.
VKTActionResultPtr VKTCreateDocumentsFromMemosAction::finishSuccessfully(bool successfully,
                                                                         VKTActionContext &context)
{
    if (!successfully) {
        m_documents.clear();
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects;
    for (VKTDocument *document : documents())
        objects.append(document);
    Platform::Error error;
    const auto found = Support::objectsInContext(objects, *context.projectContext(), &error);
    m_documents.clear();
    if (!found)
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : *found)
        m_documents.append(dynamic_cast<VKTDocument *>(object));
    return VKTActionResult::unchanged();
}

// Counts the stored entries instead of calling documents(), so a document that has since gone
// still counts.
QVariantMap VKTCreateDocumentsFromMemosAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_documents.size()) } };
}
