// How much a change of the project's main context touches the analysis (levels 0 to 3).

#include "Agreement/VKTAgreementSession.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ManagedObjectContextChanges.h"

#include <algorithm>

namespace {

// Layers are left out, so they never enter the inserted, updated and deleted sets;
// fromNotification() looks for them in the notification itself. A null object matches no cast and
// gives false.
bool isConsidered(const Platform::ManagedObject *object)
{
    return dynamic_cast<const VKTUser *>(object) || dynamic_cast<const VKTDocument *>(object)
        || dynamic_cast<const VKTTag *>(object) || dynamic_cast<const VKTQuotation *>(object)
        || dynamic_cast<const VKTTagQuotationLink *>(object);
}

// The objects of a to-many relationship's value before a change.
QSet<Platform::ManagedObject *> managedObjectsOf(const QVariant &objects)
{
    // A variant that holds no object list yields an empty list and so an empty set: every object
    // there now then looks newly come to the callers that compare before and after.
    QSet<Platform::ManagedObject *> managed;
    for (Platform::Object *object : objects.value<Platform::ObjectList>())
        if (auto *one = dynamic_cast<Platform::ManagedObject *>(object))
            managed.insert(one);
    return managed;
}

QSet<Platform::ManagedObject *> considered(const Platform::Notification &notification,
                                           const QString &key)
{
    QSet<Platform::ManagedObject *> objects;
    for (Platform::ManagedObject *object : Platform::objectsInNotification(notification, key))
        if (isConsidered(object))
            objects.insert(object);
    return objects;
}

} // namespace

// Fills the three sets with the considered objects, then goes through the unfiltered notification
// twice to judge changesCodingsOnly, because layers matter to that flag but are missing from the
// sets.
VKTAgreementSessionChanges
VKTAgreementSessionChanges::fromNotification(const Platform::Notification &notification)
{
    VKTAgreementSessionChanges changes;
    changes.inserted = considered(notification, Platform::NSInsertedObjectsKey);
    changes.updated = considered(notification, Platform::NSUpdatedObjectsKey);
    changes.deleted = considered(notification, Platform::NSDeletedObjectsKey);
    // The old values are asked for at each call and not stored here, so a caller gets what the
    // object reports at that moment.
    changes.oldValues = [](const Platform::ManagedObject &object) {
        return Platform::changedValuesForCurrentEvent(object);
    };
    // Starts true and is only ever lowered below, so one disqualifying object settles it whatever
    // the order of the sets.
    changes.changesCodingsOnly = true;
    // A user or document lowers the flag in any of the three sets, even when merely updated. A
    // layer or tag does so here only when inserted or deleted; updated layers are examined in the
    // next loop, and updated tags are left to documentsOfCodingChanges().
    for (const QString &key : { Platform::NSInsertedObjectsKey, Platform::NSUpdatedObjectsKey,
                                Platform::NSDeletedObjectsKey })
        for (Platform::ManagedObject *object : Platform::objectsInNotification(notification, key))
            if (dynamic_cast<VKTUser *>(object) || dynamic_cast<VKTDocument *>(object)
                || (dynamic_cast<VKTLayer *>(object) && key != Platform::NSUpdatedObjectsKey)
                || (dynamic_cast<VKTTag *>(object) && key != Platform::NSUpdatedObjectsKey))
                changes.changesCodingsOnly = false;
    // A layer that changed in its quotations only still leaves the codings to the quotations,
    // as long as each quotation that came was made and each that went was deleted by the
    // change. A quotation moved from one layer to another is reported by the layer it joined
    // alone: the document it left cannot be told.
    for (Platform::ManagedObject *object :
         Platform::objectsInNotification(notification, Platform::NSUpdatedObjectsKey)) {
        auto *layer = dynamic_cast<VKTLayer *>(object);
        if (!layer)
            continue;
        const QVariantMap old = changes.oldValues(*layer);
        const auto quotations = old.constFind(QStringLiteral("quotations"));
        // The layer was updated, but not in its quotations, so something other than codings
        // changed.
        if (quotations == old.cend()) {
            changes.changesCodingsOnly = false;
            continue;
        }
        // More than one old value means another property changed along with the quotations. The
        // comparison below still runs, since it may also have to set quotationsMovedBetweenLayers.
        if (old.size() > 1)
            changes.changesCodingsOnly = false;
        // With before {A, B} and after {B, C}, C came and A went. The flag survives if C is among
        // the inserted and A among the deleted objects; otherwise the one that is not counts as
        // moved. B is in both and is not looked at.
        const QSet<Platform::ManagedObject *> before = managedObjectsOf(*quotations);
        QSet<Platform::ManagedObject *> after;
        for (VKTQuotation *quotation : layer->quotations())
            after.insert(quotation);
        // A moved quotation without codings moves nothing of the analysis.
        const auto moved = [&](Platform::ManagedObject *quotation) {
            changes.changesCodingsOnly = false;
            const auto *held = dynamic_cast<const VKTQuotation *>(quotation);
            if (held && !held->linksFromTags().isEmpty())
                changes.quotationsMovedBetweenLayers = true;
        };
        for (Platform::ManagedObject *quotation : after - before)
            if (!changes.inserted.contains(quotation))
                moved(quotation);
        for (Platform::ManagedObject *quotation : before - after)
            if (!changes.deleted.contains(quotation))
                moved(quotation);
    }
    return changes;
}

namespace {

// The document of \a quotation's layer, if both are there.
VKTDocument *documentOfQuotation(const Platform::ManagedObject *object)
{
    // A null object, one that is no quotation, and a quotation without a layer all end in null, so
    // callers need a single check.
    const auto *quotation = dynamic_cast<const VKTQuotation *>(object);
    const VKTLayer *layer = quotation ? quotation->layer() : nullptr;
    return layer ? layer->document() : nullptr;
}

// The documents a coding was in before and after a change; false when it was in none that can
// be told.
bool addDocumentsOfLink(const VKTTagQuotationLink *link, const QVariantMap &old,
                        QSet<VKTDocument *> &documents)
{
    bool found = false;
    // The backup is asked as well as the live target, so a link that has lost its target can still
    // name a document. Duplicates do no harm, as the documents go into a set.
    QList<const Platform::ManagedObject *> quotations { link->target(), link->targetBackup() };
    // For a link moved from a quotation in document A to one in document B, the live target gives
    // B and the old value gives A, so both are added.
    const auto oldTarget = old.constFind(QStringLiteral("target"));
    if (oldTarget != old.cend())
        quotations.append(
            dynamic_cast<const Platform::ManagedObject *>(Platform::objectFromVariant(*oldTarget)));
    for (const Platform::ManagedObject *quotation : quotations)
        if (quotation) {
            VKTDocument *document = documentOfQuotation(quotation);
            // One quotation without a document makes the whole answer unknown. Documents added
            // before this stay in the set, so a caller must drop the set on false, as both callers
            // here do by returning nullopt.
            if (!document)
                return false;
            documents.insert(document);
            found = true;
        }
    return found;
}

} // namespace

// Collects the documents whose codings a change touched. An empty set means that no document was
// touched, while nullopt means that the documents cannot be told; callers must keep the two apart.
std::optional<QSet<VKTDocument *>>
VKTAgreementSession::documentsOfCodingChanges(const VKTAgreementSessionChanges &changes) const
{
    if (!changes.changesCodingsOnly)
        return std::nullopt;
    QSet<VKTDocument *> documents;
    const auto oldValues = [&](Platform::ManagedObject *object) {
        return changes.oldValues ? changes.oldValues(*object) : QVariantMap();
    };
    for (const QSet<Platform::ManagedObject *> *objects :
         { &changes.inserted, &changes.updated, &changes.deleted })
        for (Platform::ManagedObject *object : *objects) {
            // Old values are asked for links and quotations only when they were updated; for
            // inserted and deleted ones an empty map stands in, and their present ends alone
            // decide.
            const bool updated = objects == &changes.updated;
            if (auto *link = dynamic_cast<VKTTagQuotationLink *>(object)) {
                if (!addDocumentsOfLink(link, updated ? oldValues(object) : QVariantMap(),
                                        documents))
                    return std::nullopt;
            } else if (dynamic_cast<VKTQuotation *>(object)) {
                VKTDocument *document = documentOfQuotation(object);
                if (!document)
                    return std::nullopt;
                documents.insert(document);
                const QVariantMap old = updated ? oldValues(object) : QVariantMap();
                // A quotation that changed its layer touches two documents, the one it is in now
                // and the one of its old layer. No old layer adds nothing, but an old layer
                // without a document makes the answer unknown.
                const auto layer = old.constFind(QStringLiteral("layer"));
                if (layer != old.cend()) {
                    const auto *oldLayer
                        = dynamic_cast<const VKTLayer *>(Platform::objectFromVariant(*layer));
                    if (oldLayer && !oldLayer->document())
                        return std::nullopt;
                    if (oldLayer)
                        documents.insert(oldLayer->document());
                }
            } else if (auto *tag = dynamic_cast<VKTTag *>(object)) {
                // A code's codings changed: the codings that came or went tell the documents.
                const QVariantMap old = oldValues(object);
                const auto links = old.constFind(QStringLiteral("linksToQuotations"));
                // The code changed in something other than its codings, which touches no document.
                if (links == old.cend())
                    continue;
                const QSet<Platform::ManagedObject *> before = managedObjectsOf(*links);
                QSet<Platform::ManagedObject *> after;
                for (VKTTagQuotationLink *link : tag->linksToQuotations())
                    after.insert(link);
                // The two differences together are the links that came or went: before {1, 2} and
                // after {2, 3} give {3} and {1}. They are looked up without old values, so only
                // their present target and its backup count.
                for (Platform::ManagedObject *changed : (after - before) + (before - after)) {
                    const auto *link = dynamic_cast<const VKTTagQuotationLink *>(changed);
                    if (!link || !addDocumentsOfLink(link, QVariantMap(), documents))
                        return std::nullopt;
                }
            }
        }
    return documents;
}

bool VKTAgreementSession::arePropertiesOfLinkCurrent(const VKTTagQuotationLink *link,
                                                     bool useBackup) const
{
    // The three ends are read from one side only, live or backup, never mixed. A missing end
    // answers false for the live side and true for the backup side.
    VKTUser *user = useBackup ? link->creatingUserBackup() : link->creatingUser();
    VKTTag *tag = useBackup ? dynamic_cast<VKTTag *>(link->sourceBackup()) : link->source();
    VKTQuotation *quotation
        = useBackup ? dynamic_cast<VKTQuotation *>(link->targetBackup()) : link->target();
    // Ends gone together with their backups: the link may have been one of ours.
    if (!user || !tag || !quotation)
        return useBackup;
    return isAssociated(user) && isAssociated(tag) && isAssociated(quotation);
}

// Tells whether an object belongs to the session's current users, documents or codes. A quotation
// belongs through its layer's document, and a link through its three ends, which are passed back
// to this method one by one.
bool VKTAgreementSession::isAssociated(Platform::ManagedObject *object) const
{
    if (auto *user = dynamic_cast<VKTUser *>(object))
        return m_currentUsers.contains(user);
    if (auto *document = dynamic_cast<VKTDocument *>(object))
        return m_currentDocuments.contains(document);
    if (auto *tag = dynamic_cast<VKTTag *>(object))
        return m_currentTags.contains(tag);
    if (auto *quotation = dynamic_cast<VKTQuotation *>(object)) {
        const VKTLayer *layer = quotation->layer();
        return layer && m_currentDocuments.contains(layer->document());
    }
    // A link whose ID is in m_relevantLinkIDs counts whatever its ends are now. This keeps a link
    // associated after an end was changed to one outside the session.
    if (auto *link = dynamic_cast<VKTTagQuotationLink *>(object))
        return m_relevantLinkIDs.contains(link->objectID())
            || arePropertiesOfLinkCurrent(link, false) || arePropertiesOfLinkCurrent(link, true);
    return false;
}

bool VKTAgreementSession::areLinksAssociated(const QVariant &oldLinks,
                                             const QList<VKTTagQuotationLink *> &newLinks) const
{
    const QSet<Platform::ManagedObject *> before = managedObjectsOf(oldLinks);
    QSet<Platform::ManagedObject *> after;
    for (VKTTagQuotationLink *link : newLinks)
        after.insert(link);
    // Links present both before and after are ignored, even associated ones. If the two sets are
    // equal, nothing is left to test and the answer is false.
    const QSet<Platform::ManagedObject *> changed = (after - before) + (before - after);
    return std::any_of(changed.cbegin(), changed.cend(),
                       [this](Platform::ManagedObject *link) { return isAssociated(link); });
}

// Decides by the kind of object which changed properties matter. Without old values the map is
// empty, and every kind answers false.
bool VKTAgreementSession::hasRelevantChangedValues(Platform::ManagedObject *object,
                                                   const VKTAgreementSessionChanges &changes) const
{
    const QVariantMap old = changes.oldValues ? changes.oldValues(*object) : QVariantMap();
    if (auto *tag = dynamic_cast<VKTTag *>(object)) {
        // Of a code's properties only its codings count, and then only if an associated link came
        // or went; any other change to the code gives false.
        const auto links = old.constFind(QStringLiteral("linksToQuotations"));
        return links != old.cend() && areLinksAssociated(*links, tag->linksToQuotations());
    }
    if (auto *quotation = dynamic_cast<VKTQuotation *>(object)) {
        // A changed locator is enough by itself, whether or not the quotation has codings. The
        // caller has already checked that the quotation is associated.
        if (old.contains(QStringLiteral("locator")))
            return true;
        const auto links = old.constFind(QStringLiteral("linksFromTags"));
        return links != old.cend() && areLinksAssociated(*links, quotation->linksFromTags());
    }
    if (dynamic_cast<VKTTagQuotationLink *>(object)) {
        // A link matters only if its coder, code or quotation was replaced; a change to its other
        // properties is ignored.
        const bool moved = old.contains(QStringLiteral("creatingUser"))
            || old.contains(QStringLiteral("source")) || old.contains(QStringLiteral("target"));
        return moved && isAssociated(object);
    }
    return false;
}

// Rates a change by the objects in it, from 0 when nothing counts to 3 at most. The sets are only
// read, and the session's own state is left as it is.
int VKTAgreementSession::levelForChanges(const VKTAgreementSessionChanges &changes) const
{
    // The documents a moved quotation took its codings from and to are not all known.
    int level = changes.quotationsMovedBetweenLayers ? 2 : 0;
    for (Platform::ManagedObject *object : changes.inserted)
        if (dynamic_cast<VKTUser *>(object) || dynamic_cast<VKTDocument *>(object)
            || dynamic_cast<VKTTag *>(object)) {
            level = 1;
            break;
        }
    // A new coding counts through the change it makes to its code's and its quotation's
    // codings; where those were not loaded when the change began, the values before it leave
    // them out, so the new coding is judged by its own coder, code and quotation as well.
    for (Platform::ManagedObject *object : changes.inserted) {
        auto *link = dynamic_cast<VKTTagQuotationLink *>(object);
        if (link && arePropertiesOfLinkCurrent(link, false)) {
            // 3 is the highest level, so the remaining inserted objects need no look. The check
            // uses live ends alone, so a new link that still lacks one does not count here.
            level = 3;
            break;
        }
    }
    for (Platform::ManagedObject *object : changes.updated) {
        if (dynamic_cast<VKTUser *>(object) || dynamic_cast<VKTDocument *>(object))
            continue;
        // Both tests are needed: the object must belong to the session, and one of the properties
        // that matter must have changed.
        if (!isAssociated(object) || !hasRelevantChangedValues(object, changes))
            continue;
        // A changed locator of an associated quotation gives 2, while an associated code that
        // gained or lost an associated link gives 3. If both come in one change, the maximum keeps
        // 3.
        level = std::max(level, dynamic_cast<VKTTag *>(object) ? 3 : 2);
    }
    for (Platform::ManagedObject *object : changes.deleted) {
        const bool entity = dynamic_cast<VKTUser *>(object) || dynamic_cast<VKTDocument *>(object)
            || dynamic_cast<VKTTag *>(object);
        const bool associated = isAssociated(object);
        // A deleted user, document or code gives 3 if associated and 1 if not; a deleted quotation
        // or link gives 2 or 0. Deleting an associated code along with its associated links thus
        // gives 3, in whatever order the set is read.
        level = std::max(level, entity ? (associated ? 3 : 1) : (associated ? 2 : 0));
    }
    return level;
}
