/*
 * Copies documents in two passes inside the run's context. The first pass makes the medium,
 * document, layers and quotations of one original after another and remembers which quotation copy
 * belongs to which original. The second pass copies the links of those quotations, which works
 * only once that map is complete. Originals are held as object IDs and looked up when the run
 * starts, while the copies are held as weak references. Finishing then exchanges these for the
 * same documents found through the finishing context.
 */
#include "EditingActions/VKTDuplicateDocumentsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTEntityDuplication.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

const QString includeCommentKey = u"kIncludeComment"_s;
const QString includeQuotationsKey = u"kIncludeQuotations"_s;
const QString includeQuotationsCommentKey = u"kIncludeQuotationsComment"_s;
const QString includeQuotationsCodingKey = u"kIncludeQuotationsCoding"_s;
const QString includeQuotationsHyperlinksKey = u"kIncludeQuotationsHyperlinks"_s;
const QString includeQuotationsMemosKey = u"kIncludeQuotationsMemos"_s;
const QString includeQuotationsGroupsKey = u"kIncludeQuotationsGroups"_s;
const QString includeNetworksKey = u"kIncludeNetworks"_s;

using VKTEntityDuplication::copyComments;
using VKTEntityDuplication::copyLink;

} // namespace

// Looking up an absent key gives an invalid QVariant, which toBool() turns into false, so an empty
// dictionary switches off the flags that a default-made record has on.
VKTDuplicateDocumentsSettings VKTDuplicateDocumentsSettings::fromDictionary(const QVariantMap &d)
{
    VKTDuplicateDocumentsSettings settings;
    settings.includeComment = d.value(includeCommentKey).toBool();
    settings.includeQuotations = d.value(includeQuotationsKey).toBool();
    settings.includeQuotationsComment = d.value(includeQuotationsCommentKey).toBool();
    settings.includeQuotationsCodings = d.value(includeQuotationsCodingKey).toBool();
    settings.includeQuotationsHyperlinks = d.value(includeQuotationsHyperlinksKey).toBool();
    settings.includeQuotationsMemos = d.value(includeQuotationsMemosKey).toBool();
    // The key's name speaks of quotations, but its value decides whether the copied documents join
    // the groups of their originals. Stored dictionaries use this spelling, so renaming it would
    // lose the setting.
    settings.includeInDocumentGroups = d.value(includeQuotationsGroupsKey).toBool();
    settings.includeInNetworks = d.value(includeNetworksKey).toBool();
    return settings;
}

QVariantMap VKTDuplicateDocumentsSettings::toDictionary() const
{
    return { { includeCommentKey, includeComment },
             { includeQuotationsKey, includeQuotations },
             { includeQuotationsCommentKey, includeQuotationsComment },
             { includeQuotationsCodingKey, includeQuotationsCodings },
             { includeQuotationsHyperlinksKey, includeQuotationsHyperlinks },
             { includeQuotationsMemosKey, includeQuotationsMemos },
             { includeQuotationsGroupsKey, includeInDocumentGroups },
             { includeNetworksKey, includeInNetworks } };
}

// Keeps IDs instead of the pointers, because performWithContext looks the originals up again in
// its own context and must cope with those deleted meanwhile.
VKTDuplicateDocumentsAction::VKTDuplicateDocumentsAction(
    const QList<VKTDocument *> &originalDocuments)
    : m_originalIDs(Support::objectIDs(originalDocuments))
{ }

VKTDuplicateDocumentsAction::~VKTDuplicateDocumentsAction() = default;

QString VKTDuplicateDocumentsAction::className() const
{
    return u"VKTDuplicateDocumentsAction"_s;
}

// Copies that no longer exist are left out, so the list can be shorter than m_documents, whose
// size is what metricMeasurements reports.
QList<VKTDocument *> VKTDuplicateDocumentsAction::documents() const
{
    QList<VKTDocument *> list;
    for (const Platform::WeakRef<VKTDocument> &document : m_documents)
        if (VKTDocument *alive = document.get())
            list.append(alive);
    return list;
}

QVariantMap VKTDuplicateDocumentsAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_documents.size()) } };
}

VKTComment *
VKTDuplicateDocumentsAction::createCommentWithComment(const VKTComment &original,
                                                      Platform::ManagedObjectContext &context)
{
    return VKTEntityDuplication::createCommentWithComment(original, context);
}

VKTActionResultPtr VKTDuplicateDocumentsAction::validateWithContext(VKTActionContext &)
{
    return m_originalIDs.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTDuplicateDocumentsAction::performWithContext(VKTActionContext &context)
{
    // Drops the copies of an earlier run, so that an early return below leaves an empty list.
    m_documents.clear();
    if (m_originalIDs.isEmpty())
        return VKTActionResult::unchanged();
    // Three originals give four units. The loop advances at most three of them, one per document
    // copied, so the bar is not full while the links are still being made.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_originalIDs.size()) + 1,
                               Support::localized("Duplicating document(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    const Support::Run run = Support::beginRun(context);
    if (run.stop)
        return run.stop;
    // Starts from the result of finding the user and becomes success with the first copy. If no
    // original is left, the starting result is what the run returns.
    VKTActionResultPtr result = run.userResult;
    VKTUser *user = run.user;
    const QDateTime &date = run.date;
    // The highest number is read once and then counted up here: with 7 as the highest, the copies
    // get 8, 9 and so on. A skipped original uses up no number, since the increment comes after
    // the check for it.
    quint64 nextNumber = VKTNewDocumentSupport::highestDocumentNumber(projectContext) + 1;
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeDocument), &projectContext);

    QList<VKTDocument *> copies;
    QList<VKTQuotation *> originalQuotations;
    QHash<VKTQuotation *, VKTQuotation *> copyOf;
    copyOf.reserve(100 * m_originalIDs.size());
    originalQuotations.reserve(200);

    for (const Platform::ObjectID &id : std::as_const(m_originalIDs)) {
        // An original deleted since the action was created is passed over without failing the run.
        auto *original = Support::existing<VKTDocument>(id, projectContext);
        if (!original || original->isDeleted())
            continue;
        const QString name = rule.uniqueNameWithBaseName(original->name());
        VKTMedium *medium = nullptr;
        // For geo documents the pointer stays null and setMedium below receives null.
        if (original->rendererType() != VKTRendererTypeGeo) {
            medium = VKTMedium::insertInManagedObjectContext(&projectContext);
            medium->setName(name);
            Support::stampCreated(*medium, date, user);
            medium->setTemporaryValue(true);
            // An original without a medium still gives its copy a new one, only without content
            // handle and metadata.
            if (VKTMedium *originalMedium = original->medium()) {
                medium->setContentHandleUUIDData(originalMedium->contentHandleUUIDData());
                for (VKTMediumMetadatum *metadatum : originalMedium->metadata()) {
                    if (!metadatum || metadatum->isDeleted())
                        continue;
                    auto *copy = VKTMediumMetadatum::insertInManagedObjectContext(&projectContext);
                    copy->setName(metadatum->name());
                    copy->setContentHandleUUIDData(metadatum->contentHandleUUIDData());
                    copy->setMedium(medium);
                }
            }
        }
        auto *document = VKTDocument::insertInManagedObjectContext(&projectContext);
        document->setName(name);
        document->setNumberValue(nextNumber++);
        document->setRendererType(original->rendererType());
        Support::stampCreated(*document, date, user);
        document->setProject(run.project);
        document->setMedium(medium);
        // Documents may share a name: the next copy of this run sees this one's taken.
        Support::noteName(*document);
        if (m_settings.includeComment)
            copyComments(*original, *document);
        // Membership is added from the group's side, through its set of documents, so the members
        // already there stay.
        if (m_settings.includeInDocumentGroups)
            for (VKTEntityGroup *group : original->entityGroupsIncludedIn())
                if (group && !group->isDeleted())
                    group->mutableSetValueForKey(u"includedDocuments"_s).add(document);

        for (VKTLayer *originalLayer : original->layers()) {
            if (!originalLayer || originalLayer->isDeleted())
                continue;
            auto *layer = VKTLayer::insertInManagedObjectContext(&projectContext);
            layer->setName(originalLayer->name());
            Support::stampCreated(*layer, date, user);
            layer->setDocument(document);
            // Layer comments follow the document's comment flag, not the one for quotation
            // comments.
            if (m_settings.includeComment)
                copyComments(*originalLayer, *layer);
            // Leaves only after the layer and its comments are made. Skipping here also keeps
            // copyOf empty, so the flags for codings, links and memos have no effect without
            // quotations.
            if (!m_settings.includeQuotations)
                continue;
            for (VKTQuotation *quotation : originalLayer->quotations()) {
                if (!quotation || quotation->isDeleted())
                    continue;
                auto *copy = VKTQuotation::insertInManagedObjectContext(&projectContext);
                copy->setName(quotation->name());
                // Unlike documents, quotations keep the number of their original.
                copy->setNumber(quotation->number());
                copy->setLocator(quotation->locator());
                copy->setTruncatedTextContent(quotation->truncatedTextContent());
                copy->setTruncatedTextContentIsTruncated(
                    quotation->truncatedTextContentIsTruncated());
                Support::stampCreated(*copy, date, user);
                copy->setLayer(layer);
                if (m_settings.includeQuotationsComment)
                    copyComments(*quotation, *copy);
                // The link pass needs both containers: the hash finds the copy of a quotation, and
                // the list gives a fixed order to walk, which a QHash does not have.
                copyOf.insert(quotation, copy);
                originalQuotations.append(quotation);
            }
        }
        copies.append(document);
        m_documents.append(document);
        result = VKTActionResult::success();
        // Asked after the document has been recorded, so a cancel during the last document still
        // cancels the run. It returns before the links are copied and the undo name is set.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }

    // Waits until the copies of all documents exist, because a quotation in the first document may
    // link to one in the last, whose copy would not yet be in copyOf.
    if (m_settings.includeQuotations) {
        for (VKTQuotation *quotation : std::as_const(originalQuotations)) {
            VKTQuotation *copy = copyOf.value(quotation);
            if (m_settings.includeQuotationsHyperlinks) {
                for (VKTQuotationQuotationLink *link : quotation->linksToQuotations()) {
                    if (!link || link->isDeleted() || !link->target())
                        continue;
                    // The target falls back to itself when it was not copied. If A links to B and
                    // both are copied, A's copy links to B's copy; if only A is copied, its copy
                    // links to B. A quotation linked to itself gives a copy linked to itself.
                    copyLink(*link, copy, copyOf.value(link->target(), link->target()), date, user);
                }
                // Links between two copied quotations were copied from the source's side.
                for (VKTQuotationQuotationLink *link : quotation->linksFromQuotations()) {
                    // Only sources outside the copied set remain here. Without the contains()
                    // test, a link from A to B with both copied would give a second link, from the
                    // original A to the copy of B.
                    if (!link || link->isDeleted() || !link->source()
                        || copyOf.contains(link->source()))
                        continue;
                    copyLink(*link, link->source(), copy, date, user);
                }
            }
            // Tags and memos are not copied by this action, so the new links start at the same tag
            // or memo as the old ones and only their quotation end changes.
            if (m_settings.includeQuotationsCodings)
                for (VKTTagQuotationLink *link : quotation->linksFromTags())
                    if (link && !link->isDeleted() && link->source())
                        copyLink(*link, link->source(), copy, date, user);
            if (m_settings.includeQuotationsMemos)
                for (VKTMemoQuotationLink *link : quotation->linksFromMemos())
                    if (link && !link->isDeleted() && link->source())
                        copyLink(*link, link->source(), copy, date, user);
        }
    }
    context.setUndoActionName(Support::localized("Duplicate Document(s)"));
    return result;
}

VKTActionResultPtr VKTDuplicateDocumentsAction::finishSuccessfully(bool successfully,
                                                                   VKTActionContext &context)
{
    // Takes the living copies before clearing, since documents() reads m_documents. The list then
    // stays empty if the run did not succeed.
    const QList<VKTDocument *> copies = documents();
    m_documents.clear();
    if (!successfully)
        return VKTActionResult::unchanged();
    for (VKTDocument *copy : copies) {
        Platform::Error error;
        // The object ID is what carries a copy over from the run's context to this one, as the
        // pointer belongs to the context it was made in.
        auto *found
            = Support::existing<VKTDocument>(copy->objectID(), *context.projectContext(), &error);
        if (!found) {
            // One missing copy fails the finishing and empties the list, so callers do not get a
            // partial set.
            m_documents.clear();
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        }
        m_documents.append(found);
    }
    return VKTActionResult::unchanged();
}
