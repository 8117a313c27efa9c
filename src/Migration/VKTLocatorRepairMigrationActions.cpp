/*
 * Two project steps repair data behind quotations and documents. The first decodes each
 * quotation's locator, turns rectangles of negative size into positive ones and writes the result
 * back in the encoding it came in. The second works across two contexts: it follows a text
 * document's media from the current one back to the oldest, joins the sub-contents of the older
 * versions in one library content handle, and only then moves the document to the oldest medium
 * and deletes the rest. A version chain is checked in full before anything of that document is
 * changed.
 */
#include "Migration/VKTLocatorRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTLegacyLocatorCoding.h"
#include "Positions/VKTLegacyPDFLocator.h"
#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A width or height of zero does not count as flipped, so an empty rectangle is left alone.
bool isFlipped(const Platform::Rect &rect)
{
    return rect.size.width < 0 || rect.size.height < 0;
}

// Moves the origin to the opposite edge and makes the size positive, for each axis on its own. An
// x of 10 with a width of -4 covers 6 to 10 and becomes x 6 with width 4.
Platform::Rect normalizedRect(Platform::Rect rect)
{
    if (rect.size.width < 0) {
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0) {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

// The locator with normalised rectangles, or null when nothing is flipped.
VKTLocatorPtr unflippedLocator(const VKTLocator *locator)
{
    // A null locator, as when the stored bytes could not be decoded, fails both casts and ends as
    // nothing to repair.
    if (const auto *image = dynamic_cast<const VKTImageRectLocator *>(locator)) {
        if (!isFlipped(image->rect()))
            return nullptr;
        return std::make_shared<VKTImageRectLocator>(image->pageIndex(),
                                                     normalizedRect(image->rect()));
    }
    const auto *pdf = dynamic_cast<const VKTLegacyPDFLocator *>(locator);
    if (!pdf || !pdf->rectLocators())
        return nullptr;
    // The list is rebuilt in full and in its old order, with the rectangles that need no change
    // copied as they are; it is dropped again if none was flipped.
    bool flipped = false;
    VKTLegacyPDFLocator::RectLocators rects;
    for (const VKTLegacyPDFRectLocator &rect : *pdf->rectLocators()) {
        if (isFlipped(rect.rect())) {
            flipped = true;
            rects.emplace_back(rect.pageIndex(), normalizedRect(rect.rect()));
        } else {
            rects.push_back(rect);
        }
    }
    if (!flipped)
        return nullptr;
    // The text locators are carried over untouched, so a position that has both text and
    // rectangles keeps its text part.
    return std::make_shared<VKTLegacyPDFLocator>(pdf->textLocators(), std::move(rects));
}

// Whether \a medium belongs to a document other than \a document.
bool belongsToAnotherDocument(const VKTMedium *medium, const Platform::ManagedObject *document)
{
    for (const Platform::ManagedObject *owner : medium->toMany(u"documents"_s)) {
        if (owner != document)
            return true;
    }
    return false;
}

// The media older than \a current, newest first; nothing with \a broken set when the chain
// branches, loops or holds a medium of another document (the current one included: it is
// deleted when the chain collapses).
QList<VKTMedium *> olderMedia(VKTMedium *current, Platform::ManagedObject *document, bool *broken)
{
    QList<VKTMedium *> older;
    // The current medium is checked before the walk because the loop below starts at its
    // predecessor and would not look at its owners.
    if (belongsToAnotherDocument(current, document)) {
        *broken = true;
        return {};
    }
    // Starting with the current medium in the set lets a chain that leads back to it be
    // recognised, which also guarantees that the walk ends.
    QSet<Platform::ManagedObject *> seen = { current };
    for (auto *medium = dynamic_cast<VKTMedium *>(current->toOne(u"predecessor"_s)); medium;
         medium = dynamic_cast<VKTMedium *>(medium->toOne(u"predecessor"_s))) {
        // A medium reached here must have exactly one successor, the one the walk came from. A
        // second successor means another version branches off it, and that version would lose its
        // predecessor if the chain were collapsed.
        if (seen.contains(medium) || medium->toManyCount(u"successors"_s) != 1
            || belongsToAnotherDocument(medium, document)) {
            *broken = true;
            return {};
        }
        seen.insert(medium);
        older.append(medium);
    }
    return older;
}

} // namespace

QString VKTFlippedLocatorMigrationAction::className() const
{
    return u"VKTFlippedLocatorMigrationAction"_s;
}

VKTActionResultPtr VKTFlippedLocatorMigrationAction::performWithContext(VKTActionContext &context)
{
    const QList<Platform::ManagedObject *> quotations
        = VKTRepairStep::fetchAll(*context.projectContext(), VKTQuotation::entityName());
    return VKTRepairStep::walk(
        context, quotations,
        [&](Platform::ManagedObject &item) {
            Platform::ManagedObject *object = &item;
            bool changed = false;
            // Stores before the locator conversion hold keyed archives; a locator is written back
            // in the form it was read.
            const QByteArray bytes = object->dataValue(u"locator"_s);
            // The record form is tried first. Bytes that are present but give no locator that way
            // are taken for a keyed archive, and the flag remembers this for writing back.
            std::shared_ptr<VKTLocator> stored
                = VKTLocatorDataTransformer::locatorFromRecord(bytes);
            const bool archived = !stored && !bytes.isEmpty();
            if (archived)
                stored = VKTLegacyLocatorCoding::locatorWithArchivedData(bytes);
            if (const VKTLocatorPtr repaired = unflippedLocator(stored.get())) {
                const QByteArray record = archived
                    ? VKTLegacyLocatorCoding::archivedDataWithLocator(*repaired)
                    : VKTLocatorDataTransformer::recordForLocator(repaired.get());
                // An empty result means the repaired locator could not be encoded; the stored
                // bytes are then kept instead of being overwritten with nothing.
                if (!record.isEmpty()) {
                    object->setValue(u"locator"_s, record);
                    changed = true;
                }
            }
            return changed;
        },
        true, true);
}

QString VKTFixMissingSubContentsAction::className() const
{
    return u"VKTFixMissingSubContentsAction"_s;
}

VKTActionResultPtr VKTFixMissingSubContentsAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    const QList<Platform::ManagedObject *> documents
        = VKTRepairStep::fetchAll(project, VKTDocument::entityName());
    VKTRepairStep::Task task(documents.size());
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (Platform::ManagedObject *document : documents) {
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
        // The handles and their contents live in the library context, so without one no document
        // can be repaired and the step comes out unchanged.
        if (document->stringValue(u"rendererType"_s) != VKTRendererTypeText || !library)
            continue;
        auto *current = dynamic_cast<VKTMedium *>(document->toOne(u"medium"_s));
        VKTContentHandle *handle
            = current ? current->contentHandleInLibraryContext(library) : nullptr;
        Platform::ManagedObject *mainContent = handle ? handle->toOne(u"mainContent"_s) : nullptr;
        if (!mainContent)
            continue;
        const QString type = mainContent->stringValue(u"type"_s);
        if (type != u"public.html"_s && type != u"com.tavrel.qhtml2"_s)
            continue;
        // A medium without a predecessor has no older version to join. Passing it over here also
        // ensures that an unbroken chain holds at least one older medium, on which older.last()
        // below relies.
        if (!current->toOne(u"predecessor"_s))
            continue;
        bool broken = false;
        const QList<VKTMedium *> older = olderMedia(current, document, &broken);
        if (broken) {
            TAVREL_LOG(lcMigration, Warning).noquote()
                << u"Skipping the media of document \"%1\": their versions do not form a "
                   u"simple chain of this document."_s.arg(document->stringValue(u"name"_s));
            continue;
        }
        // Sub-contents are gathered from the newest of the older versions to the oldest; the set
        // keeps one that several versions share from being added twice.
        QList<Platform::ManagedObject *> subContents;
        QSet<Platform::ManagedObject *> collected;
        for (VKTMedium *medium : older) {
            if (VKTContentHandle *olderHandle = medium->contentHandleInLibraryContext(library)) {
                for (Platform::ManagedObject *sub : olderHandle->toMany(u"subContents"_s)) {
                    if (!collected.contains(sub)) {
                        collected.insert(sub);
                        subContents.append(sub);
                    }
                }
            }
        }
        // The oldest medium survives. For a current medium c with predecessor b and b's
        // predecessor a, the list is [b, a]; a is kept, while c and b are deleted.
        VKTMedium *oldest = older.last();
        VKTContentHandle *source = oldest->contentHandleInLibraryContext(library);
        Platform::Error error;
        // The source file values come from the oldest version's handle, while the main content is
        // the current one. If the oldest medium has no handle, empty values, a size of 0 and false
        // flags are used.
        VKTContentHandle *joined = createContentHandle(
            mainContent, subContents, source ? source->stringValue(u"originalPath"_s) : QString(),
            source ? quint64(source->integerValue(u"originalSize"_s)) : 0,
            source ? source->dataValue(u"originalHash"_s) : QByteArray(),
            source && source->boolValue(u"converted"_s),
            source && source->boolValue(u"conversionIsTransparent"_s),
            source ? source->stringValue(u"converterIdentifier"_s) : QString(), *library, &error);
        if (!joined)
            return VKTActionResult::failureWithError(error);
        // The medium refers to its handle by UUID and not through a relationship, as the two
        // belong to different contexts.
        oldest->setValue(u"contentHandleUUIDData"_s, joined->dataValue(u"uuidData"_s));
        // The oldest medium's own metadata is deleted and the current medium's takes its place.
        // This has to happen before the current medium is deleted, so that the items already
        // belong to the survivor.
        const QList<Platform::ManagedObject *> metadata = current->toMany(u"metadata"_s);
        for (Platform::ManagedObject *metadatum : oldest->toMany(u"metadata"_s))
            project.deleteObject(metadatum);
        oldest->setToMany(u"metadata"_s, metadata);
        // The document is pointed at the oldest medium first, so it does not refer to the current
        // one when that is deleted.
        document->setToOne(u"medium"_s, oldest);
        project.deleteObject(current);
        for (VKTMedium *medium : older) {
            if (medium != oldest)
                project.deleteObject(medium);
        }
        result = VKTActionResult::success();
    }
    task.end();
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return result;
}

VKTContentHandle *VKTFixMissingSubContentsAction::createContentHandle(
    Platform::ManagedObject *mainContent, const QList<Platform::ManagedObject *> &subContents,
    const QString &originalPath, quint64 originalSize, const QByteArray &originalHash,
    bool converted, bool conversionIsTransparent, const QString &converterIdentifier,
    Platform::ManagedObjectContext &library, Platform::Error *error)
{
    // The search covers the handles that already share this main content, and sub-contents are
    // compared as sets, so their order does not matter. The conversion flags and the converter
    // identifier are not compared: a handle that is reused keeps its own.
    const QSet<Platform::ManagedObject *> wanted(subContents.cbegin(), subContents.cend());
    for (Platform::ManagedObject *object : mainContent->toMany(u"mainContentHandles"_s)) {
        auto *handle = dynamic_cast<VKTContentHandle *>(object);
        if (!handle || handle->isDeleted() || handle->stringValue(u"originalPath"_s) != originalPath
            || quint64(handle->integerValue(u"originalSize"_s)) != originalSize
            || handle->dataValue(u"originalHash"_s) != originalHash)
            continue;
        const QList<Platform::ManagedObject *> held = handle->toMany(u"subContents"_s);
        if (QSet<Platform::ManagedObject *>(held.cbegin(), held.cend()) == wanted)
            return handle;
    }
    auto *handle = dynamic_cast<VKTContentHandle *>(
        Platform::ObjectStoreConvenience::createInContext(library, u"ContentHandle"_s, error));
    if (!handle)
        return nullptr;
    if (!originalPath.isEmpty())
        handle->setValue(u"originalPath"_s, originalPath);
    // A null hash is stored as no value, whereas an empty but non-null one is stored as empty
    // data.
    handle->setValue(u"originalHash"_s, originalHash.isNull() ? QVariant() : originalHash);
    handle->setValue(u"originalSize"_s, QVariant::fromValue(originalSize));
    handle->setToOne(u"mainContent"_s, mainContent);
    handle->setValue(u"converted"_s, converted);
    handle->setValue(u"conversionIsTransparent"_s, conversionIsTransparent);
    if (!converterIdentifier.isEmpty())
        handle->setValue(u"converterIdentifier"_s, converterIdentifier);
    if (!subContents.isEmpty())
        handle->addToMany(u"subContents"_s, subContents);
    return handle;
}
