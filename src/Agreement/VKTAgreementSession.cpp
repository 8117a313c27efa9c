/*
 * Holds the coders, documents and semantic domains chosen for an agreement analysis and has their
 * continua and coefficients computed by a background runner. A change of the selection is stored,
 * reported to the observers by key path and followed by a new continua run; the finished run
 * replaces m_continua and then serves a coefficient request that waited for it. Changes in the
 * object context arrive as notifications and lead to a refresh graded by level, or to an update of
 * the touched documents alone. Background work reads snapshots, and completions check m_alive
 * before they touch the session.
 */
#include "Agreement/VKTAgreementSession.h"

#include "Agreement/AgreementLogging.h"
#include "Agreement/DocumentUnit/VKTDocumentUnit.h"
#include "Agreement/UnitizedContinuum/VKTAgreementCodings.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Positions/VKTLocator.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>

namespace {

// The objects of \a ids in \a context, loaded by a few fetches rather than one visit per object
// (a child context asks its parent for each); objects that are gone are left out.
template<class ID>
QHash<Platform::ObjectID, Platform::ManagedObject *>
loadedObjects(Platform::ManagedObjectContext &context, const QString &entityName,
              const QList<ID> &ids)
{
    // Limits how many IDs go into one predicate: 1200 IDs are read by three fetches of 500, 500
    // and 200. The sorting below does not matter to callers, since the result is a hash and they
    // take the order from their own lists.
    constexpr qsizetype chunk = 500;
    QHash<Platform::ObjectID, Platform::ManagedObject *> objects;
    QList<Platform::ObjectID> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype at = 0; at < sorted.size(); at += chunk) {
        const QList<Platform::ObjectID> part = sorted.mid(at, chunk);
        Platform::FetchRequest request(entityName,
                                       *Platform::Predicate::parse(QStringLiteral("self IN %@"),
                                                                   { QVariant::fromValue(part) }));
        // Asks for filled objects, so that reading their values later does not cost a visit per
        // object.
        request.returnsObjectsAsFaults = false;
        Platform::Error error;
        const std::optional<QList<Platform::ManagedObject *>> fetched
            = context.fetch(request, &error);
        if (fetched) {
            for (Platform::ManagedObject *object : *fetched)
                objects.insert(object->objectID(), object);
            continue;
        }
        // The fallback covers the failed chunk alone; the next chunk tries a fetch again.
        for (const Platform::ObjectID &id : part) // the fetch failed: one by one
            if (Platform::ManagedObject *object = context.existingObjectWithID(id))
                objects.insert(id, object);
    }
    return objects;
}

// Lets \a held go on the global queue (its last reference, unless someone else still holds
// one).
template<class T> void releaseOnWorker(std::shared_ptr<T> held)
{
    // The pointer is moved into the task so that the reference is dropped there and not on the
    // calling thread. For this to be the last one, the caller has to move its own reference in.
    if (held)
        Platform::DispatchQueue::global().async(
            [held = std::move(held)]() mutable { held.reset(); });
}

template<class T> QSet<T *> setOf(const QList<T *> &list)
{
    return QSet<T *>(list.cbegin(), list.cend());
}

// Makes \a known the project's \a entities of one kind; answers those \a known held that the
// project no longer has.
template<class T> QSet<T *> takeAvailable(QSet<T *> &known, const QList<T *> &entities)
{
    // With known { A, B } and entities { B, C }, known becomes { B, C } and the answer is { A }.
    // The difference has to be taken before known is overwritten.
    QSet<T *> available = setOf(entities);
    QSet<T *> vanished = known - available;
    known = std::move(available);
    return vanished;
}

// \a list without the entities \a dropped holds, in its order.
template<class T> QList<T *> listWithout(const QList<T *> &list, const QSet<T *> &dropped)
{
    QList<T *> kept;
    for (T *entity : list)
        if (!dropped.contains(entity))
            kept.append(entity);
    return kept;
}

QString uuidString(const VKTEntity *entity)
{
    // The same form as stringsOf writes, uppercase without braces, so both ways of producing saved
    // state agree.
    return entity->UUID().toString(QUuid::WithoutBraces).toUpper();
}

QList<QUuid> uuidsOf(const QVariant &value)
{
    QList<QUuid> uuids;
    // Any other type, including an invalid value for a missing key, gives an empty list.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return uuids;
    for (const QVariant &entry : value.toList()) {
        // Entries that are no string, do not parse or repeat an earlier UUID are skipped one by
        // one. The rest keep their order.
        if (entry.typeId() != QMetaType::QString)
            continue;
        const QUuid uuid = QUuid::fromString(entry.toString());
        if (!uuid.isNull() && !uuids.contains(uuid))
            uuids.append(uuid);
    }
    return uuids;
}

QVariantList stringsOf(const QList<QUuid> &uuids)
{
    QVariantList strings;
    for (const QUuid &uuid : uuids)
        strings.append(uuid.toString(QUuid::WithoutBraces).toUpper());
    return strings;
}

template<class T>
QList<T *> objectsForUUIDs(const QList<QUuid> &uuids, Platform::ManagedObjectContext *context,
                           const QString &entityName)
{
    QList<T *> objects;
    // Objects are found by the 16 bytes of the UUID. A UUID without an object of type T is left
    // out, so the result can be shorter than the input, but it keeps the input's order.
    for (const QUuid &uuid : uuids)
        if (auto *object = dynamic_cast<T *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
                *context, entityName, QStringLiteral("uuidData"), uuid.toRfc4122())))
            if (!objects.contains(object))
                objects.append(object);
    return objects;
}

bool isAcceptedRendererType(const QString &type)
{
    return type == VKTRendererTypeText || type == VKTRendererTypePDF || type == VKTRendererTypeAudio
        || type == VKTRendererTypeVideo;
}

} // namespace

QString VKTDocumentIdentifier(const VKTDocument *document)
{
    // The key comes from the object ID and not from the pointer. Background runs make it from a
    // child context's object, and updateOffsets makes it from the session's own.
    return document->objectID().uriRepresentation().toString();
}

bool VKTDocumentContainsAgreementCodingsCreatedByUser(const VKTDocument *document,
                                                      const VKTUser *user)
{
    for (const VKTLayer *layer : document->layers())
        for (const VKTQuotation *quotation : layer->quotations()) {
            // Quotations without codings are passed over before their locator is asked for. The
            // search ends at the first coding by the user on a suitable quotation.
            const QList<VKTTagQuotationLink *> links = quotation->linksFromTags();
            if (links.isEmpty())
                continue;
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (!locator || !locator->isSuitableForAgreement())
                continue;
            for (const VKTTagQuotationLink *link : links)
                if (link->creatingUser() == user)
                    return true;
        }
    return false;
}

VKTAgreementSession::VKTAgreementSession(VKTProject *project,
                                         std::shared_ptr<VKTAgreementSessionRunner> runner)
    : m_project(project)
    , m_runner(std::move(runner))
{
    TAVREL_PARAMETER_ASSERT(project != nullptr);
    TAVREL_PARAMETER_ASSERT(project->managedObjectContext() != nullptr);
    TAVREL_PARAMETER_ASSERT(m_runner != nullptr);
    // Level 3 fills the sets of available coders, documents and codes. It runs before the context
    // is observed, so the first changes reported meet a session that is already set up.
    updateEntitiesAndContinuaWithLevel(3);
    m_contextObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, context(),
        [this](const Platform::Notification &notification) {
            if (!context())
                return;
            // The notification is reduced to a level, and 0 or less means that it does not concern
            // the session. From level 2 on, changes that come down to codings in certain documents
            // take the shorter way; the others refresh everything for their level.
            const VKTAgreementSessionChanges changes
                = VKTAgreementSessionChanges::fromNotification(notification);
            const int level = levelForChanges(changes);
            if (level <= 0)
                return;
            if (level >= 2)
                if (const auto documents = documentsOfCodingChanges(changes)) {
                    updateForCodingChangesInDocuments(level, *documents);
                    return;
                }
            updateEntitiesAndContinuaWithLevel(level);
        },
        QStringLiteral("VKTAgreementSession"));
}

VKTAgreementSession::~VKTAgreementSession()
{
    *m_alive = false;
    // Both the notification center and the domains hold callbacks that capture this session.
    // Domains are shared and can outlive it, so their observers have to be taken out one by one.
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObservation);
    m_runner->cancel();
    for (const VKTSemanticDomainPointer &domain : std::as_const(m_domains))
        domain->removeObserver(m_domainObservers[domain.get()]);
}

Platform::ManagedObjectContext *VKTAgreementSession::context() const
{
    // Null once the project is gone. Callers have to check, as the session can still be asked or
    // notified then.
    VKTProject *project = m_project.get();
    return project ? project->managedObjectContext() : nullptr;
}

quint64 VKTAgreementSession::addObserver(Observer observer)
{
    // Identifiers grow and entries are appended, so m_observers stays sorted by identifier, which
    // the binary search in removeObserver needs. The function is boxed so that its address stays
    // the same when the vector grows during a report.
    const quint64 identifier = m_nextObserver++;
    m_observers.push_back({ identifier, std::make_unique<const Observer>(std::move(observer)) });
    return identifier;
}

void VKTAgreementSession::removeObserver(quint64 identifier)
{
    const auto found = std::lower_bound(
        m_observers.begin(), m_observers.end(), identifier,
        [](const ObserverEntry &entry, quint64 wanted) { return entry.identifier < wanted; });
    if (found == m_observers.end() || found->identifier != identifier || found->removed)
        return;
    // Erasing now would shift the entries under the index of the running report and could destroy
    // the very function being executed. The marked entry is skipped from here on and erased when
    // the outermost report ends.
    if (m_reportDepth > 0) {
        // A report may be running this observer or may still come to it.
        found->removed = true;
        m_observersMarkedRemoved = true;
    } else {
        m_observers.erase(found);
    }
}

void VKTAgreementSession::report(const QString &keyPath)
{
    // Those observing when the report begins, each while it still observes. Entries are only
    // appended or marked while a report runs, so positions stay put.
    const size_t count = m_observers.size();
    // Observers may change the session and so cause further reports inside this one. The depth
    // tells the outermost report, which alone may erase.
    ++m_reportDepth;
    // The guard also runs when an observer throws, so the depth cannot stay raised.
    const auto done = qScopeGuard([this] {
        if (--m_reportDepth == 0 && m_observersMarkedRemoved) {
            m_observersMarkedRemoved = false;
            std::erase_if(m_observers, [](const ObserverEntry &entry) { return entry.removed; });
        }
    });
    for (size_t i = 0; i < count; ++i) {
        if (m_observers[i].removed)
            continue;
        // The reference is to the boxed function and not to the entry, so it holds even if the
        // observer adds others and the vector moves its entries.
        const Observer &observer = *m_observers[i].observer;
        observer(keyPath);
    }
}

void VKTAgreementSession::markRestorableStateInvalid() const
{
    VKTRestorable::markRestorableStateInvalid(this);
}

// --- Coders ------------------------------------------------------------------------------------

void VKTAgreementSession::setCurrentUsers(QList<VKTUser *> users)
{
    // The list is stored before the report so that observers read the new coders. The continua
    // shown remain those of the earlier selection until the run started here delivers.
    m_currentUsers = std::move(users);
    report(VKTAgreementSessionCurrentUsersKeyPath);
    generateContinuaResult();
}

void VKTAgreementSession::addUsers(const QList<VKTUser *> &users)
{
    QList<VKTUser *> added;
    // Takes coders from the remaining ones, once each. Coders that are already current or unknown
    // to the project are ignored, and with nothing left no run starts.
    for (VKTUser *user : users)
        if (m_remainingUsers.contains(user) && !added.contains(user))
            added.append(user);
    if (added.isEmpty())
        return;
    QList<VKTUser *> current = m_currentUsers + added;
    for (VKTUser *user : std::as_const(added))
        m_remainingUsers.remove(user);
    // Set ahead of setCurrentUsers because the colors are assigned from this list, and observers
    // of the report should find a color for each new coder.
    m_currentUsers = current;
    assignColorsToUsers();
    setCurrentUsers(current);
    report(VKTAgreementSessionRemainingUsersKeyPath);
    // Which documents count as coded depends on the coders, so the filter follows the new list. If
    // that changes the current documents, reconcileDocuments starts another run, which cancels the
    // one just begun.
    filterDocumentsByUsers();
    reconcileDocuments();
    markRestorableStateInvalid();
}

void VKTAgreementSession::removeUsers(const QList<VKTUser *> &users)
{
    QSet<VKTUser *> removed;
    for (VKTUser *user : users)
        if (m_currentUsers.contains(user))
            removed.insert(user);
    if (removed.isEmpty())
        return;
    // Removed coders can be chosen again at once, since addUsers accepts what this set holds.
    m_remainingUsers.unite(removed);
    const QList<VKTUser *> current = listWithout(m_currentUsers, removed);
    m_currentUsers = current;
    assignColorsToUsers();
    setCurrentUsers(current);
    report(VKTAgreementSessionRemainingUsersKeyPath);
    filterDocumentsByUsers();
    // A document whose suitable codings all came from the removed coders leaves the current
    // documents here.
    reconcileDocuments();
    markRestorableStateInvalid();
}

void VKTAgreementSession::assignColorsToUsers()
{
    // Presets 1, 3 … 11, then 2, 4 … 12, as the project stores them.
    m_userColorCycle.clear();
    if (Platform::ManagedObjectContext *moc = context())
        for (const qint64 start : { 1, 2 })
            for (qint64 preset = start; preset <= 12; preset += 2)
                if (const VKTColor *color = VKTColor::colorForPreset(preset, moc))
                    m_userColorCycle.append(color->foregroundNSColor());
    m_userColors.clear();
    // Without a context or any stored color the map stays empty, and colorForUserID answers black.
    if (m_userColorCycle.isEmpty())
        return;
    // Colors go by position and start over at the end of the cycle: with all 12 presets the 13th
    // coder gets the color of the first. Removing a coder shifts the colors of those behind it.
    for (qsizetype i = 0; i < m_currentUsers.size(); ++i)
        m_userColors.insert(m_currentUsers.at(i)->objectID(),
                            m_userColorCycle.at(i % m_userColorCycle.size()));
}

QColor VKTAgreementSession::colorForUserID(const VKTUserID &userID) const
{
    return m_userColors.value(userID, QColor(Qt::black));
}

// --- Documents ---------------------------------------------------------------------------------

void VKTAgreementSession::setCurrentDocuments(QList<VKTDocument *> documents)
{
    m_currentDocuments = std::move(documents);
    // Offsets follow the order of the list, so they are renewed before observers hear of it.
    updateOffsets();
    report(VKTAgreementSessionCurrentDocumentsKeyPath);
    generateContinuaResult();
}

void VKTAgreementSession::updateOffsets()
{
    m_offsets.clear();
    // Lengths of 100, 50 and 30 units give the offsets 0, 100 and 150: each document starts where
    // the one before it ends.
    quint64 offset = 0;
    for (const VKTDocument *document : std::as_const(m_currentDocuments)) {
        m_offsets.insert(VKTDocumentIdentifier(document), offset);
        offset += document->cachedLengthInUnits();
    }
}

void VKTAgreementSession::filterDocumentsByType()
{
    m_documentsByType.clear();
    for (VKTDocument *document : std::as_const(m_availableDocuments)) {
        const QString type = document->rendererType();
        // A null type means that no document has fixed the type yet, so every accepted type is
        // offered. Once it is set, documents of that type alone pass.
        if (m_currentRendererType.isNull() ? isAcceptedRendererType(type)
                                           : type == m_currentRendererType)
            m_documentsByType.insert(document);
    }
}

void VKTAgreementSession::filterDocumentsByUsers()
{
    m_documentsByTypeAndUsers.clear();
    Platform::ManagedObjectContext *moc = context();
    // Without coders no document can be coded by one, so the cleared set is already the answer.
    if (m_currentUsers.isEmpty() || !moc)
        return;
    // The codings, quotations and layers as object IDs, each table read once (not a walk of
    // every document's quotations per coder, nor an object per coding); a quotation's locator
    // is read only while its document has no suitable one yet.
    Platform::Error error;
    const std::optional<Platform::StoreIDRows> links = moc->fetchToOneIDsIncludingPendingChanges(
        VKTTagQuotationLink::entityName(),
        { VKTTagQuotationLinkRelationships::creatingUser(),
          VKTTagQuotationLinkRelationships::target() },
        &error);
    // Each read depends on the one before, so a failure anywhere leaves layers empty. The single
    // check below therefore covers all three.
    const std::optional<Platform::StoreIDRows> quotations = links
        ? moc->fetchToOneIDsIncludingPendingChanges(VKTQuotation::entityName(),
                                                    { VKTQuotationRelationships::layer() }, &error)
        : std::nullopt;
    const std::optional<Platform::StoreIDRows> layers = quotations
        ? moc->fetchToOneIDsIncludingPendingChanges(VKTLayer::entityName(),
                                                    { VKTLayerRelationships::document() }, &error)
        : std::nullopt;
    if (!layers) {
        TAVREL_LOG(lcAgreement, Warning).noquote()
            << QStringLiteral("Unable to read the codings of the coders: %1")
                   .arg(error.localizedDescription());
        return;
    }
    QSet<Platform::ObjectID> coders;
    for (const VKTUser *user : std::as_const(m_currentUsers))
        coders.insert(user->objectID());
    // The quotations with a coding by a current coder. The columns follow the order of the request
    // above: 0 is the creating user, 1 the target quotation; codings without a target are passed
    // over.
    QSet<Platform::ObjectID> coded;
    for (qsizetype row = 0; row < links->size(); ++row)
        if (!links->toOne(row, 1).isNull() && coders.contains(links->toOne(row, 0)))
            coded.insert(links->toOne(row, 1));
    QHash<Platform::ObjectID, VKTDocument *> documents;
    for (VKTDocument *document : std::as_const(m_documentsByType))
        documents.insert(document->objectID(), document);
    // Joins layers to documents that pass the type filter. Layers of other documents are missing
    // here, which drops their quotations in the loop below.
    QHash<Platform::ObjectID, VKTDocument *> documentOfLayer;
    for (qsizetype row = 0; row < layers->size(); ++row)
        if (VKTDocument *document = documents.value(layers->toOne(row, 0)))
            documentOfLayer.insert(layers->objectIDs[size_t(row)], document);
    for (qsizetype row = 0; row < quotations->size(); ++row) {
        VKTDocument *document = documentOfLayer.value(quotations->toOne(row, 0));
        const Platform::ObjectID &id = quotations->objectIDs[size_t(row)];
        // These tests need IDs alone and come before the quotation is loaded. One suitable
        // quotation settles a document, so its others are skipped.
        if (!document || m_documentsByTypeAndUsers.contains(document) || !coded.contains(id))
            continue;
        const auto *quotation = dynamic_cast<const VKTQuotation *>(moc->objectWithID(id));
        const VKTLocatorPtr locator = quotation ? quotation->locatorObject() : nullptr;
        if (locator && locator->isSuitableForAgreement())
            m_documentsByTypeAndUsers.insert(document);
    }
}

bool VKTAgreementSession::filterDocumentsByUsers(const QSet<VKTDocument *> &documents)
{
    bool changed = false;
    for (VKTDocument *document : documents) {
        // The type is tested first, so a document of another type counts as not coded whatever its
        // codings are.
        const bool coded
            = m_documentsByType.contains(document)
            && std::any_of(
                  m_currentUsers.cbegin(), m_currentUsers.cend(), [document](const VKTUser *user) {
                      return VKTDocumentContainsAgreementCodingsCreatedByUser(document, user);
                  });
        // Already recorded that way. The caller reconciles only when some document really moved in
        // or out.
        if (coded == m_documentsByTypeAndUsers.contains(document))
            continue;
        changed = true;
        if (coded)
            m_documentsByTypeAndUsers.insert(document);
        else
            m_documentsByTypeAndUsers.remove(document);
    }
    return changed;
}

void VKTAgreementSession::reconcileDocuments()
{
    QList<VKTDocument *> kept;
    for (VKTDocument *document : std::as_const(m_currentDocuments))
        if (m_documentsByTypeAndUsers.contains(document))
            kept.append(document);
    // The list is set only if a document dropped out, as setting it starts a run. The order of
    // those kept does not change.
    if (kept != m_currentDocuments)
        setCurrentDocuments(kept);
    // Read after a possible setCurrentDocuments, so that documents just dropped are not subtracted
    // from the remaining ones by mistake.
    const QSet<VKTDocument *> current = setOf(m_currentDocuments);
    m_remainingDocuments = m_documentsByTypeAndUsers - current;
    m_remainingDocumentsIgnoringUsers = m_documentsByType - current;
    report(VKTAgreementSessionRemainingDocumentsKeyPath);
}

void VKTAgreementSession::addDocuments(const QList<VKTDocument *> &documents,
                                       AddDocumentsCompletion completion)
{
    // A document is accepted if it is offered, not yet being measured and not repeated in the
    // request. A second call during the measuring therefore cannot add it twice.
    QList<VKTDocument *> added;
    for (VKTDocument *document : documents)
        if (m_remainingDocuments.contains(document) && !m_pendingDocuments.contains(document)
            && !added.contains(document))
            added.append(document);
    if (added.isEmpty())
        return;
    // Each addition counts its own answers; the flag stays on while any addition is open.
    ++m_outstandingAdditions;
    for (VKTDocument *document : std::as_const(added))
        m_pendingDocuments.insert(document);
    report(VKTAgreementSessionCalculatingDocumentLengthsKeyPath);
    // The count is shared by the answer callbacks of this addition. It is a plain number, so the
    // answers are expected on one thread.
    auto answers = std::make_shared<qsizetype>(0);
    const std::weak_ptr<bool> alive = m_alive;
    QList<Platform::WeakRef<VKTDocument>> weakAdded;
    // Measuring takes its own time and documents can be destroyed meanwhile. The weak references
    // tell which still exist when the last answer comes.
    for (VKTDocument *document : std::as_const(added))
        weakAdded.append(document);
    const QList<VKTDocument *> requested = added; // compared as addresses only
    const auto finish = [this, alive, weakAdded, requested, completion]() {
        if (alive.expired())
            return;
        // A document destroyed while its length was measured is left out.
        QList<VKTDocument *> added;
        for (const Platform::WeakRef<VKTDocument> &document : weakAdded)
            if (VKTDocument *existing = document.get())
                added.append(existing);
        --m_outstandingAdditions;
        // The requested addresses are used here, not the surviving documents, so that a destroyed
        // one does not stay pending. They are compared and not followed.
        for (VKTDocument *document : requested)
            m_pendingDocuments.remove(document);
        report(VKTAgreementSessionCalculatingDocumentLengthsKeyPath);
        // Starts from the documents current now, not from those at the time of the call, since
        // another addition or a removal may have come in between.
        QList<VKTDocument *> list = m_currentDocuments;
        for (VKTDocument *document : added)
            if (!list.contains(document)) // never twice, whatever finished before
                list.append(document);
        // Current documents follow their number, and those with equal numbers keep their relative
        // order. The offsets in the joined continuum follow from this order.
        std::stable_sort(list.begin(), list.end(), [](const VKTDocument *a, const VKTDocument *b) {
            return a->numberValue() < b->numberValue();
        });
        QList<VKTDocument *> unplayable;
        QList<VKTDocument *> playable;
        for (VKTDocument *document : std::as_const(list)) {
            // A document without a length has no units to place in a continuum. The test covers
            // the whole list, so one that was current before is taken out as well.
            if (document->cachedLengthInUnits() == 0) {
                unplayable.append(document);
                TAVREL_LOG(lcAgreement, Warning).noquote()
                    << QStringLiteral("Invalid length for document %1").arg(document->name());
            } else {
                playable.append(document);
            }
        }
        setCurrentDocuments(playable);
        for (VKTDocument *document : added) {
            m_remainingDocuments.remove(document);
            m_remainingDocumentsIgnoringUsers.remove(document);
        }
        report(VKTAgreementSessionRemainingDocumentsKeyPath);
        // The first documents added fix the type for the analysis. The filters run again, type
        // before coders, and the documents offered shrink to that type.
        if (m_currentRendererType.isNull() && !m_currentDocuments.isEmpty()) {
            m_currentRendererType = m_currentDocuments.first()->rendererType();
            filterDocumentsByType();
            filterDocumentsByUsers();
            reconcileDocuments();
        }
        // The completion gets the documents that were left out for lack of a length; the list is
        // empty if all were usable.
        if (completion)
            completion(unplayable);
    };
    // With three documents, the third answer runs finish, whichever document it is for. The number
    // is taken before the first request, so an answer given at once cannot end the addition early.
    const qsizetype expected = added.size();
    for (VKTDocument *document : std::as_const(added))
        VKTDocumentUnit::lengthInUnitsWithCompletion(document,
                                                     [answers, expected, finish](quint64) {
                                                         if (++*answers == expected)
                                                             finish();
                                                     });
    markRestorableStateInvalid();
}

void VKTAgreementSession::removeDocuments(const QList<VKTDocument *> &documents)
{
    QSet<VKTDocument *> removed;
    for (VKTDocument *document : documents)
        if (m_currentDocuments.contains(document))
            removed.insert(document);
    if (removed.isEmpty())
        return;
    // Put back ahead of setCurrentDocuments, whose observers can then already find the documents
    // on offer.
    m_remainingDocumentsIgnoringUsers.unite(removed);
    m_remainingDocuments.unite(removed);
    setCurrentDocuments(listWithout(m_currentDocuments, removed));
    report(VKTAgreementSessionRemainingDocumentsKeyPath);
    if (m_currentDocuments.isEmpty()) {
        // QString() is null, which is what the type filter tests for. With the last document gone
        // the type is open again, and the three steps below offer documents of every accepted
        // type.
        m_currentRendererType = QString();
        filterDocumentsByType();
        filterDocumentsByUsers();
        reconcileDocuments();
    }
    markRestorableStateInvalid();
}

// --- Domains and codes -------------------------------------------------------------------------

void VKTAgreementSession::observeDomain(const VKTSemanticDomainPointer &domain)
{
    // The raw pointer serves as a key and for comparison and is not followed in the callback.
    const VKTSemanticDomain *key = domain.get();
    m_domainObservers[key] = domain->addObserver([this, key](const QString &keyPath) {
        if (keyPath != VKTSemanticDomainTagIDsKeyPath)
            return;
        // A domain that is not in the session's list must not start a run.
        const bool ours = std::any_of(m_domains.cbegin(), m_domains.cend(),
                                      [key](const auto &domain) { return domain.get() == key; });
        if (!ours)
            return;
        // The aggregated domain is rebuilt first, because the next call starts a run that copies
        // it.
        updateAggregatedSemanticDomain();
        updateCurrentAndRemainingTagsFromSemanticDomains();
    });
}

void VKTAgreementSession::addSemanticDomains(const QList<VKTSemanticDomainPointer> &domains)
{
    QList<VKTSemanticDomainPointer> added;
    for (const VKTSemanticDomainPointer &domain : domains) {
        if (!domain)
            continue;
        // Domains are compared by value, so an equal domain in another object is refused too,
        // whether it is already held or stands earlier in the same request.
        const auto equal = [&](const VKTSemanticDomainPointer &other) { return *other == *domain; };
        if (std::none_of(m_domains.cbegin(), m_domains.cend(), equal)
            && std::none_of(added.cbegin(), added.cend(), equal))
            added.append(domain);
    }
    if (added.isEmpty())
        return;
    bool holdsCodes = false;
    for (const VKTSemanticDomainPointer &domain : std::as_const(added)) {
        observeDomain(domain);
        m_domains.append(domain);
        holdsCodes = holdsCodes || !domain->isEmpty();
    }
    report(VKTAgreementSessionSemanticDomainsKeyPath);
    updateAggregatedSemanticDomain();
    // Domains without codes do not change the set of current codes, so adding such domains alone
    // starts no run here. A code put in later is caught by the domain's observer.
    if (holdsCodes)
        updateCurrentAndRemainingTagsFromSemanticDomains();
    markRestorableStateInvalid();
}

void VKTAgreementSession::removeSemanticDomains(const QList<VKTSemanticDomainPointer> &domains)
{
    QList<VKTSemanticDomainPointer> kept;
    bool removed = false;
    for (const VKTSemanticDomainPointer &domain : std::as_const(m_domains)) {
        // Matching is by value, as in adding; null entries in the request match nothing.
        const bool goes = std::any_of(domains.cbegin(), domains.cend(), [&](const auto &other) {
            return other && *other == *domain;
        });
        if (goes) {
            // The observer goes before its identifier is erased, as the map is the place that
            // holds it.
            domain->removeObserver(m_domainObservers[domain.get()]);
            m_domainObservers.erase(domain.get());
            removed = true;
        } else {
            kept.append(domain);
        }
    }
    if (!removed)
        return;
    m_domains = kept;
    report(VKTAgreementSessionSemanticDomainsKeyPath);
    updateAggregatedSemanticDomain();
    updateCurrentAndRemainingTagsFromSemanticDomains();
    markRestorableStateInvalid();
}

void VKTAgreementSession::updateAggregatedSemanticDomain()
{
    // A new object is built and swapped in at the end. Anyone who still holds the previous
    // aggregated domain keeps it unchanged.
    auto aggregated = VKTSemanticDomain::make();
    aggregated->setAggregated(true);
    for (const VKTSemanticDomainPointer &domain : std::as_const(m_domains))
        aggregated->addTagIDs(domain->orderedTagIDs());
    m_aggregated = aggregated;
}

void VKTAgreementSession::updateCurrentAndRemainingTagsFromSemanticDomains()
{
    // The current codes are the union over the domains, so a code that stands in two of them stays
    // current when one lets it go. Without a context the set ends up empty.
    m_currentTags.clear();
    if (Platform::ManagedObjectContext *moc = context())
        for (const VKTSemanticDomainPointer &domain : std::as_const(m_domains))
            m_currentTags.unite(domain->tagsInContext(moc));
    m_remainingTags = m_availableTags - m_currentTags;
    report(VKTAgreementSessionRemainingTagsKeyPath);
    // Each call starts a new run, which cancels the one before. Several changes in a row thus end
    // with the continua of the last one.
    generateContinuaResult();
}

// --- Refresh -----------------------------------------------------------------------------------

void VKTAgreementSession::updateEntitiesAndContinuaWithLevel(int level)
{
    // From level 1 the available and remaining entities are refreshed, from 2 the continua are
    // built again, and from 3 entities that left the project also leave the current selection.
    // Coders come before documents because the document filter reads the current coders.
    updateUsersWithLevel(level);
    updateDocumentsWithLevel(level);
    updateTagsWithLevel(level);
    if (level < 2)
        return;
    // Coefficients shown, or being computed, describe the codings before this change: the same
    // coefficient is computed again on the continua this refresh builds, so the values follow
    // the project instead of falling back to none.
    const bool recalculate = m_coefficients || m_coefficientRunPending;
    // The flag above is read before this call, which discards the coefficients and clears the
    // pending mark.
    generateContinuaResult();
    // An empty function inside the optional is still a request, one without a completion. A
    // request that already waits is kept, so its completion is not lost.
    if (recalculate && !m_waitingCoefficientRequest)
        m_waitingCoefficientRequest = std::function<void()>();
}

void VKTAgreementSession::updateForCodingChangesInDocuments(int,
                                                            const QSet<VKTDocument *> &documents)
{
    // No coder, document or code came, went or changed: the coders and codes stay as they
    // are, and only the documents whose codings changed are judged again.
    if (m_project.get() && filterDocumentsByUsers(documents))
        reconcileDocuments();
    const bool recalculate = m_coefficients || m_coefficientRunPending;
    QSet<VKTDocumentID> changed;
    for (const VKTDocument *document : documents)
        changed.insert(document->objectID());
    // This falls back to a whole run when the last result cannot serve as a base, for instance
    // because reconcileDocuments just changed the documents.
    generateContinuaResultForDocuments(changed);
    if (recalculate && !m_waitingCoefficientRequest)
        m_waitingCoefficientRequest = std::function<void()>();
}

void VKTAgreementSession::updateUsersWithLevel(int level)
{
    VKTProject *project = m_project.get();
    if (level <= 0 || !project)
        return;
    // From here on m_availableUsers is the project's present list; vanished holds what it has
    // lost.
    const QSet<VKTUser *> vanished = takeAvailable(m_availableUsers, project->users());
    if (level >= 3 && !vanished.isEmpty()) {
        // Assigned directly rather than through setCurrentUsers, which would start a run for each
        // kind of entity. The caller starts one after coders, documents and codes are refreshed.
        m_currentUsers = listWithout(m_currentUsers, vanished);
        report(VKTAgreementSessionCurrentUsersKeyPath);
    }
    m_remainingUsers = m_availableUsers - setOf(m_currentUsers);
    report(VKTAgreementSessionRemainingUsersKeyPath);
    assignColorsToUsers();
}

void VKTAgreementSession::updateDocumentsWithLevel(int level)
{
    VKTProject *project = m_project.get();
    if (level <= 0 || !project)
        return;
    const QSet<VKTDocument *> vanished = takeAvailable(m_availableDocuments, project->documents());
    if (level >= 3 && !vanished.isEmpty()) {
        m_currentDocuments = listWithout(m_currentDocuments, vanished);
        // With documents gone, those behind them move forward, so the offsets change before
        // observers hear of the new list.
        updateOffsets();
        report(VKTAgreementSessionCurrentDocumentsKeyPath);
    }
    // The order matters: the coder filter starts from the documents by type, and
    // reconcileDocuments reads both sets.
    filterDocumentsByType();
    filterDocumentsByUsers();
    reconcileDocuments();
}

void VKTAgreementSession::updateTagsWithLevel(int level)
{
    VKTProject *project = m_project.get();
    if (level <= 0 || !project)
        return;
    const QSet<VKTTag *> vanished = takeAvailable(m_availableTags, project->tags());
    if (level >= 3)
        m_currentTags -= vanished;
    // Codes that are new in the project appear here as remaining, since they are available and not
    // current.
    m_remainingTags = m_availableTags - m_currentTags;
    report(VKTAgreementSessionRemainingTagsKeyPath);
    if (vanished.isEmpty())
        return;
    QList<VKTTagID> vanishedIDs;
    for (const VKTTag *tag : vanished)
        vanishedIDs.append(tag->objectID());
    // Removing codes makes a domain call its observers, and those may change m_domains. The loop
    // therefore goes over a copy of the list.
    const QList<VKTSemanticDomainPointer> domains = m_domains;
    for (const VKTSemanticDomainPointer &domain : domains)
        domain->removeTagIDs(vanishedIDs);
}

// --- Runs --------------------------------------------------------------------------------------

quint64 VKTAgreementSession::continuaProgressUnits(qsizetype domains, qsizetype documents)
{
    // Two domains and three documents give 2 × 3 + 2 = 8 steps: one per domain and document, and
    // one per domain for the continuum over all documents. With a single document that extra one
    // does not exist, which leaves 2.
    return quint64(domains * documents + (documents >= 2 ? domains : 0));
}

// The runner's reports of a run: the session shows it as active while it runs, with its
// progress under \a title.
VKTAgreementSessionRunner::Callbacks VKTAgreementSession::backgroundCallbacks(const QString &title)
{
    // The runner can keep the callbacks longer than the session lives. Each one tests this weak
    // pointer before it uses the session.
    const std::weak_ptr<bool> alive = m_alive;
    VKTAgreementSessionRunner::Callbacks callbacks;
    // The run is named from its start: a cover showing it waits for no progress report.
    callbacks.onStart = [this, alive, title]() {
        if (alive.expired())
            return;
        // Progress and title are reset before the active flag is reported, so an observer of the
        // flag does not read those of an earlier run.
        m_backgroundProgress = 0;
        m_backgroundTitle = title;
        report(VKTAgreementSessionBackgroundProgressKeyPath);
        report(VKTAgreementSessionBackgroundTitleKeyPath);
        setBackgroundActive(true);
    };
    callbacks.onProgress = [this, alive, title](double progress) {
        if (alive.expired())
            return;
        m_backgroundProgress = progress;
        m_backgroundTitle = title;
        report(VKTAgreementSessionBackgroundProgressKeyPath);
        report(VKTAgreementSessionBackgroundTitleKeyPath);
    };
    callbacks.onFinish = [this, alive]() {
        if (!alive.expired())
            setBackgroundActive(false);
    };
    return callbacks;
}

void VKTAgreementSession::setBackgroundActive(bool active)
{
    m_backgroundActive = active;
    report(VKTAgreementSessionBackgroundWorkerActiveKeyPath);
}

void VKTAgreementSession::discardCoefficientsResult()
{
    // m_lastCoefficients is left alone, so the next coefficient run can take over values whose
    // continuum has not changed.
    m_coefficients.reset();
    report(VKTAgreementSessionCoefficientsResultKeyPath);
}

void VKTAgreementSession::cancelBackgroundWorker()
{
    m_runner->cancel();
    m_coefficientRunPending = false;
    // A cancelled coefficient run needs no more than the cleared mark. A cancelled continua run
    // leaves the session with continua of an earlier state, which has to be remembered.
    if (m_continuaRunPending) {
        // The continua held stay shown but no longer describe the analysis: a coefficient
        // request builds them again first, and one that waited for the cancelled run is dropped.
        m_continuaStale = true;
        m_waitingCoefficientRequest.reset();
    }
    m_continuaRunPending = false;
}

bool VKTAgreementSession::hasEntitiesToCompare() const
{
    return m_currentUsers.size() >= 2 && !m_currentDocuments.isEmpty() && !m_currentTags.isEmpty();
}

bool VKTAgreementSession::isCoefficientCalculationPossible() const
{
    // Stale or missing continua do not rule out a request after a cancelled run, because
    // calculateCoefficientsResult builds them again first. While a run is pending the answer is
    // no.
    return hasEntitiesToCompare() && (m_continua || m_continuaStale) && !m_continuaRunPending;
}

// What a continua run read and built: enough to build again only the documents whose codings
// change afterwards. The snapshot the run was asked for (to tell whether the analysis is still
// the same) beside what its child context had of it (what the continua were built over).
struct VKTAgreementSession::KeptRun
{
    // The coders, documents with lengths and domains as requested, in their order. isAnalysisOf
    // compares them with the session. The aggregated domain, where there is one, stands last.
    QList<VKTUserID> userIDs;
    QList<std::pair<VKTDocumentID, quint64>> documents;
    QList<VKTSemanticDomainPointer> domains;
    // The union of the codes of these domains, kept so that a later update reads a document's
    // codings for the same codes.
    QSet<VKTTagID> tagIDs;
    // These lists can be shorter than the requested ones: coders and documents missing in the
    // child context and documents of length 0 are left out. The lengths stand in the same
    // positions as the document IDs.
    QList<VKTUserID> builtUserIDs;
    QList<VKTDocumentID> builtDocumentIDs;
    QList<quint64> builtLengths;
    VKTAgreementCodings codings;
    VKTAgreementSessionContinuaResultPointer result;
};

// What a continua run hands its completion on the main thread.
struct VKTAgreementSession::ContinuaRunOutput
{
    // Created up front because the work fills it on the runner while the completion holds the same
    // object through the shared output.
    std::shared_ptr<VKTAgreementSessionContinuaResult> result
        = std::make_shared<VKTAgreementSessionContinuaResult>();
    QSet<VKTTagQuotationLinkID> relevantLinkIDs;
    // Null when the run read object by object or did not get through.
    std::shared_ptr<KeptRun> kept;
    // The update could not read a document again: a whole run follows.
    bool failed = false;
};

namespace {

// Every coding the continua of \a result were built from. The continuum over all documents of a
// domain holds every coding of the domain's continua per document, so it alone is read where
// there is one.
QSet<VKTTagQuotationLinkID> relevantLinkIDsOf(const VKTAgreementSessionContinuaResult &result)
{
    QSet<VKTTagQuotationLinkID> ids;
    for (const auto &[domain, byDocument] : result.entries()) {
        // Reading the aggregated continuum alone avoids visiting every coding twice. Domains of a
        // run with a single document have no such entry and are read by document.
        const auto aggregated = byDocument.constFind(VKTAggregatedDocumentIdentifier);
        if (aggregated != byDocument.cend()) {
            for (const auto &data : aggregated.value()->observerData())
                for (const VKTTagQuotationLinkID &id : data->linkIDs())
                    ids.insert(id);
            continue;
        }
        for (const VKTUnitizedContinuumPointer &continuum : byDocument)
            for (const auto &data : continuum->observerData())
                for (const VKTTagQuotationLinkID &id : data->linkIDs())
                    ids.insert(id);
    }
    return ids;
}

} // namespace

bool VKTAgreementSession::isAnalysisOf(const KeptRun &kept) const
{
    // The sizes are compared first, so the loops below can use one index for both lists. The 1
    // stands for the aggregated domain appended to the session's own.
    if (kept.userIDs.size() != m_currentUsers.size()
        || kept.documents.size() != m_currentDocuments.size()
        || kept.domains.size() != m_domains.size() + (m_aggregated ? 1 : 0))
        return false;
    // Order counts: the same coders in another order are another analysis.
    for (qsizetype i = 0; i < m_currentUsers.size(); ++i)
        if (kept.userIDs.at(i) != m_currentUsers.at(i)->objectID())
            return false;
    // A document whose length changed no longer fits the continua built with the old one, even if
    // it is the same document.
    for (qsizetype i = 0; i < m_currentDocuments.size(); ++i)
        if (kept.documents.at(i).first != m_currentDocuments.at(i)->objectID()
            || kept.documents.at(i).second != m_currentDocuments.at(i)->cachedLengthInUnits())
            return false;
    for (qsizetype i = 0; i < m_domains.size(); ++i)
        if (!(*kept.domains.at(i) == *m_domains.at(i)))
            return false;
    // The aggregated domain is compared with the last kept one, because generateContinuaResult
    // appends it after the others.
    return !m_aggregated || *kept.domains.back() == *m_aggregated;
}

void VKTAgreementSession::generateContinuaResult(std::function<void()> completion)
{
    // A run in progress, for continua or coefficients, would describe the old selection. Its
    // coefficients are discarded as well, while the continua stay visible until the new ones come.
    m_runner->cancel();
    m_coefficientRunPending = false;
    discardCoefficientsResult();
    // Until this run delivers, no earlier run is a base to update from.
    m_documentsChangedSinceKeptRun.reset();

    // Snapshots for the background: IDs, lengths measured here, copies of the domains.
    QList<VKTUserID> userIDs;
    for (const VKTUser *user : std::as_const(m_currentUsers))
        userIDs.append(user->objectID());
    QList<std::pair<VKTDocumentID, quint64>> documents;
    for (const VKTDocument *document : std::as_const(m_currentDocuments))
        documents.append({ document->objectID(), document->cachedLengthInUnits() });
    // Copies, because the session's domains can change on the main thread while the work reads
    // these.
    QList<VKTSemanticDomainPointer> domains;
    for (const VKTSemanticDomainPointer &domain : std::as_const(m_domains))
        domains.append(domain->copy());
    if (m_aggregated)
        domains.append(m_aggregated->copy());

    // The work writes into this object and the completion reads it afterwards; nothing else passes
    // between them.
    auto output = std::make_shared<ContinuaRunOutput>();
    const auto work = [userIDs, documents, domains, output](Platform::ManagedObjectContext &child) {
        const std::shared_ptr<VKTAgreementSessionContinuaResult> &result = output->result;
        // The work looks the entities up again by ID in its child context, since objects belong to
        // their own context. A coder that cannot be found is left out.
        QList<VKTUser *> users;
        for (const VKTUserID &id : userIDs)
            if (auto *user = dynamic_cast<VKTUser *>(child.existingObjectWithID(id)))
                users.append(user);
        QList<VKTDocumentID> documentIDsToLoad;
        for (const auto &[id, length] : documents)
            documentIDsToLoad.append(id);
        const QHash<Platform::ObjectID, Platform::ManagedObject *> loaded
            = loadedObjects(child, VKTDocument::entityName(), documentIDsToLoad);
        QList<VKTDocument *> childDocuments;
        // Goes through the requested list and not through the hash, because the order of the
        // documents fixes their place in the joined continuum.
        for (const auto &[id, length] : documents)
            if (auto *document = dynamic_cast<VKTDocument *>(loaded.value(id))) {
                // The length lives on the main context's object only: carry it over.
                document->setCachedLengthInUnits(length);
                // A document without units gets no continuum. The kept run's list of built
                // documents is shorter for it, too.
                if (length > 0)
                    childDocuments.append(document);
            }
        VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr;
        // A step per continuum or coefficient: they reach the monitor's queue together.
        const VKTProgressMonitorBatch progressBatch(monitor, std::chrono::milliseconds(20));
        if (monitor)
            monitor->beginTask(continuaProgressUnits(domains.size(), childDocuments.size()));
        // Without coders or domains nothing is built. The result stays empty, and the completion
        // then sets m_continua to null.
        if (!users.isEmpty() && !domains.isEmpty()) {
            // Every coding of the run read once, for all domains, documents and coders.
            QList<VKTUserID> childUserIDs;
            for (const VKTUser *user : std::as_const(users))
                childUserIDs.append(user->objectID());
            QSet<VKTTagID> tagIDs;
            for (const VKTSemanticDomainPointer &domain : domains)
                tagIDs.unite(domain->tagIDs());
            const std::optional<VKTAgreementCodings> codings
                = VKTAgreementCodings::gather(child, childDocuments, childUserIDs, tagIDs);
            // Both lists run parallel to childDocuments, so one index gives a document, its ID and
            // its length.
            QList<VKTDocumentID> documentIDs;
            QList<quint64> lengths;
            for (const VKTDocument *document : std::as_const(childDocuments)) {
                documentIDs.append(document->objectID());
                lengths.append(document->cachedLengthInUnits());
            }
            // Builds one continuum either from the codings read in advance or, if that read
            // failed, from the objects. The caller passes all documents for the joined continuum
            // or one for its own.
            const auto make = [&](const QList<VKTDocument *> &someDocuments,
                                  const QList<VKTDocumentID> &someIDs,
                                  const QList<quint64> &someLengths,
                                  const VKTSemanticDomain &domain) {
                if (!codings) // a read failed: object by object
                    return VKTUnitizedContinuum::makeWithDocuments(someDocuments, domain, users);
                return VKTUnitizedContinuum::makeWithCodings(
                    domain, childUserIDs, someIDs, someLengths,
                    codings->codingsByUserByDocument(childUserIDs, someIDs, domain));
            };
            bool complete = true;
            for (const VKTSemanticDomainPointer &domain : domains) {
                // Cancellation is looked at between domains, so a cancelled run still finishes the
                // domain it is in.
                if (monitor && monitor->isCancelled()) {
                    complete = false;
                    break;
                }
                QHash<QString, VKTUnitizedContinuumPointer> byDocument;
                // A joined continuum is built from two documents on. The export and the
                // coefficients find it under this fixed key beside the document keys.
                if (childDocuments.size() >= 2) {
                    byDocument.insert(VKTAggregatedDocumentIdentifier,
                                      make(childDocuments, documentIDs, lengths, *domain));
                    if (monitor)
                        monitor->updateTask(1);
                }
                for (qsizetype i = 0; i < childDocuments.size(); ++i) {
                    VKTDocument *document = childDocuments.at(i);
                    byDocument.insert(
                        VKTDocumentIdentifier(document),
                        make({ document }, { documentIDs.at(i) }, { lengths.at(i) }, *domain));
                    if (monitor)
                        monitor->updateTask(1);
                }
                result->insert(domain, byDocument);
            }
            // A run is kept as a base only if it read its codings in one go and got through every
            // domain. The values stand in the order of KeptRun's fields.
            if (codings && complete)
                output->kept = std::make_shared<KeptRun>(
                    KeptRun { userIDs, documents, domains, tagIDs, childUserIDs, documentIDs,
                              lengths, *codings, result });
        }
        // Gathered here on the runner, so the main thread does not have to go through all the
        // continua.
        output->relevantLinkIDs = relevantLinkIDsOf(*result);
        if (monitor)
            monitor->endTask();
    };
    startContinuaRun(QStringLiteral(" generateContinuaResult"), work, output,
                     std::move(completion));
}

void VKTAgreementSession::generateContinuaResultForDocuments(const QSet<VKTDocumentID> &documents)
{
    // An update needs a kept run that is still the base, continua that are not stale and the same
    // analysis as then. If one of these is missing, everything is built again.
    if (!m_keptRun || !m_documentsChangedSinceKeptRun || m_continuaStale
        || !isAnalysisOf(*m_keptRun)) {
        generateContinuaResult();
        return;
    }
    m_runner->cancel();
    m_coefficientRunPending = false;
    discardCoefficientsResult();
    // A run cancelled by this one had changes of its own: they are read again too.
    m_documentsChangedSinceKeptRun->unite(documents);
    const QSet<VKTDocumentID> changed = *m_documentsChangedSinceKeptRun;
    // This reference keeps the base alive for the work even if the session replaces its own
    // meanwhile. It is const, as the session may be reading the same object.
    const std::shared_ptr<const KeptRun> previous = m_keptRun;

    auto output = std::make_shared<ContinuaRunOutput>();
    const auto work = [previous, changed, output](Platform::ManagedObjectContext &child) {
        // Changed documents that the run did not build, such as those of length 0, have no
        // position here and need no work.
        QList<qsizetype> touched; // positions in the built documents
        for (qsizetype i = 0; i < previous->builtDocumentIDs.size(); ++i)
            if (changed.contains(previous->builtDocumentIDs.at(i)))
                touched.append(i);
        const bool aggregated = previous->builtDocumentIDs.size() >= 2;
        VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr;
        // A step per continuum or coefficient: they reach the monitor's queue together.
        const VKTProgressMonitorBatch progressBatch(monitor, std::chrono::milliseconds(20));
        // Three domains with one changed document out of several give 3 × (1 + 1) = 6 steps, as
        // the joined continuum of each domain is built again as well.
        if (monitor)
            monitor->beginTask(
                quint64(previous->domains.size() * (touched.size() + (aggregated ? 1 : 0))));
        // The changed documents' codings read again, as the whole run's read keeps them: every
        // coding of a coder of the run with a code of any of its domains.
        const VKTSemanticDomainPointer everyCode = VKTSemanticDomain::make();
        // One made-up domain with all codes lets each document be read once per coder and not once
        // per domain. The codings are sorted out by domain further down.
        everyCode->addTagIDs(previous->tagIDs.values());
        // Changed on a copy, since the kept run may have to serve again if this update is
        // cancelled.
        VKTAgreementCodings codings = previous->codings;
        QHash<qsizetype, QString> identifiers;
        for (const qsizetype i : std::as_const(touched)) {
            const VKTDocumentID &id = previous->builtDocumentIDs.at(i);
            auto *document = dynamic_cast<VKTDocument *>(child.existingObjectWithID(id));
            // The document was built before but cannot be found now, so the base no longer fits.
            // The completion sees the flag and starts a whole run.
            if (!document) {
                output->failed = true;
                break;
            }
            identifiers.insert(i, VKTDocumentIdentifier(document));
            // The walk below reads each quotation's locator and each coding's code and coder:
            // read together, not one visit to the parent context per object.
            Platform::RelationshipPrefetch::prefetch(
                child, { document },
                { QStringLiteral("layers.quotations.locator"),
                  QStringLiteral("layers.quotations.linksFromTags.source"),
                  QStringLiteral("layers.quotations.linksFromTags.creatingUser") });
            QHash<VKTUserID, QList<VKTAgreementCoding>> byUser;
            for (const VKTUserID &userID : previous->builtUserIDs) {
                QList<VKTAgreementCoding> list
                    = VKTUnitizedContinuumObserverData::codingsForDocument(document, *everyCode,
                                                                           userID);
                if (!list.isEmpty())
                    byUser.insert(userID, std::move(list));
            }
            // This replaces what the document had, even with an empty hash. Otherwise codings
            // removed from their last coder would stay in the continua.
            codings.setCodingsOfDocument(id, std::move(byUser));
        }
        // With a failed read the loop below ends at its first pass and builds nothing.
        bool complete = !output->failed;
        const std::shared_ptr<VKTAgreementSessionContinuaResult> &result = output->result;
        for (const VKTSemanticDomainPointer &domain : previous->domains) {
            if (!complete || (monitor && monitor->isCancelled())) {
                complete = false;
                break;
            }
            // Starts from the earlier continua of the domain, so untouched documents keep the very
            // same objects. startCoefficientRun recognizes them by pointer and takes their
            // coefficients over.
            const auto *kept = previous->result->documentsForDomain(*domain);
            QHash<QString, VKTUnitizedContinuumPointer> byDocument
                = kept ? *kept : QHash<QString, VKTUnitizedContinuumPointer>();
            if (aggregated) {
                // The joined continuum holds the codings of every document, so a change in one of
                // them means building it again.
                byDocument.insert(
                    VKTAggregatedDocumentIdentifier,
                    VKTUnitizedContinuum::makeWithCodings(
                        *domain, previous->builtUserIDs, previous->builtDocumentIDs,
                        previous->builtLengths,
                        codings.codingsByUserByDocument(previous->builtUserIDs,
                                                        previous->builtDocumentIDs, *domain)));
                if (monitor)
                    monitor->updateTask(1);
            }
            for (const qsizetype i : std::as_const(touched)) {
                const VKTDocumentID &id = previous->builtDocumentIDs.at(i);
                // The identifier equals the earlier key, so this takes the place of the old
                // continuum.
                byDocument.insert(
                    identifiers.value(i),
                    VKTUnitizedContinuum::makeWithCodings(
                        *domain, previous->builtUserIDs, { id }, { previous->builtLengths.at(i) },
                        codings.codingsByUserByDocument(previous->builtUserIDs, { id }, *domain)));
                if (monitor)
                    monitor->updateTask(1);
            }
            result->insert(domain, byDocument);
        }
        if (complete) {
            // Coders, documents, lengths and domains are the same as in the base, which was
            // checked before the run. Just the codings and the result are exchanged.
            auto kept = std::make_shared<KeptRun>(*previous);
            kept->codings = std::move(codings);
            kept->result = result;
            output->kept = std::move(kept);
            output->relevantLinkIDs = relevantLinkIDsOf(*result);
        }
        if (monitor)
            monitor->endTask();
    };
    startContinuaRun(QStringLiteral(" updateContinuaResult"), work, output, {});
}

void VKTAgreementSession::startContinuaRun(
    const QString &name, std::function<void(Platform::ManagedObjectContext &)> work,
    std::shared_ptr<ContinuaRunOutput> output, std::function<void()> completion)
{
    // Set before the runner starts, so a coefficient request made from now on waits.
    m_continuaRunPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    const VKTAgreementSessionRunner::Callbacks callbacks
        = backgroundCallbacks(QStringLiteral("Generating Unitized Continua"));
    m_runner->start(
        QDateTime::currentDateTime().toString(Qt::ISODate) + name, std::move(work),
        [this, alive, output, completion]() {
            if (alive.expired())
                return;
            // Nothing of the session has been replaced yet. The whole run takes the completion
            // over, and the pending mark simply stays set.
            if (output->failed) {
                generateContinuaResult(completion);
                return;
            }
            const auto &result = output->result;
            m_continuaRunPending = false;
            m_continuaStale = false;
            // What this result replaces goes on a worker: freeing thousands of continua would
            // hold the main thread up for nothing.
            releaseOnWorker(std::make_shared<std::pair<VKTAgreementSessionContinuaResultPointer,
                                                       std::shared_ptr<const KeptRun>>>(
                std::move(m_continua), std::move(m_keptRun)));
            // An empty result is stored as null, so a test of m_continua tells whether there is
            // anything to compute on.
            m_continua = result->isEmpty() ? nullptr : result;
            // Compared by ID when the model changes: gathered once by the run, never fetched.
            m_relevantLinkIDs = std::move(output->relevantLinkIDs);
            // With a kept run, the empty set below means that nothing has changed since. Without
            // one the optional is reset, which sends the next coding change to a whole run.
            m_keptRun = output->kept;
            if (m_keptRun)
                m_documentsChangedSinceKeptRun = QSet<VKTDocumentID>();
            else
                m_documentsChangedSinceKeptRun.reset();
            // Observers hear of the new continua before the completion runs, and both come before
            // a waiting coefficient request is served.
            report(VKTAgreementSessionContinuaResultKeyPath);
            if (completion)
                completion();
            if (m_waitingCoefficientRequest) {
                // The request is taken out and its place cleared before it is served. If an
                // observer or the completion has started another run by now,
                // calculateCoefficientsResult stores the request again to wait for that one.
                auto waiting = std::move(*m_waitingCoefficientRequest);
                m_waitingCoefficientRequest.reset();
                // An analysis left without two coders, a document or a code since the request
                // gets no coefficient, as none could be chosen for it.
                if (hasEntitiesToCompare())
                    calculateCoefficientsResult(std::move(waiting));
            }
        },
        callbacks);
}

void VKTAgreementSession::calculateCoefficientsResult(std::function<void()> completion)
{
    // There is one place for a waiting request, so a later call replaces an earlier one together
    // with its completion.
    if (m_continuaRunPending) {
        // Never compute on the continua of an analysis that has changed since: wait for them.
        m_waitingCoefficientRequest = std::move(completion);
        return;
    }
    // The continua were left behind by a cancelled run. The request is stored first and then
    // served by the completion of the run started here.
    if (m_continuaStale) {
        m_waitingCoefficientRequest = std::move(completion);
        generateContinuaResult();
        return;
    }
    // There is nothing to compute on, so the call ends with a log entry and the completion is not
    // called.
    if (!m_continua) {
        TAVREL_LOG(lcAgreement, Info).noquote()
            << QStringLiteral("calculateCoefficientsResult  `continuaResult` must not be nil.");
        return;
    }
    startCoefficientRun(std::move(completion));
}

void VKTAgreementSession::startCoefficientRun(std::function<void()> completion)
{
    m_runner->cancel();
    // The type is copied, so a change of the setting during the run does not mix two types in one
    // result.
    const quint64 type = m_coefficientType;
    QList<VKTSemanticDomainPointer> domains;
    for (const VKTSemanticDomainPointer &domain : std::as_const(m_domains))
        domains.append(domain->copy());
    if (m_aggregated)
        domains.append(m_aggregated->copy());
    // The shared pointer keeps these continua alive for the work, even if the session gets new
    // ones before it ends.
    const VKTAgreementSessionContinuaResultPointer continua = m_continua;
    const auto classType = [type](const VKTSemanticDomain &domain) -> quint64 {
        // This one choice stands for two computations: the multi type for the aggregated domain
        // and the single type for each of the others.
        if (type == VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_cu_alpha)
            return domain.isAggregated() ? VKTAgreementCoefficientTypeKrippendorff_Cu_alpha_multi
                                         : VKTAgreementCoefficientTypeKrippendorff_cu_alpha_single;
        // Types 1 to 6 are used as they are. Any other value becomes 0, which the loops below
        // treat as unsupported.
        return type >= 1 && type <= 6 ? type : 0;
    };
    // A coefficient of the same type already computed on the very continuum is taken as it is:
    // after a coding change only the continua of the touched documents are new.
    using Reused = QHash<QString, VKTAgreementCoefficientPointer>;
    // One entry per domain, in the same order, so that the work can look it up by the domain's
    // index.
    QList<Reused> reused;
    // Earlier coefficients are considered only if they are of the type now asked for.
    const VKTAgreementSessionCoefficientsResultPointer previous
        = m_lastCoefficients && m_lastCoefficients->coefficientType == type ? m_lastCoefficients
                                                                            : nullptr;
    quint64 units = 0;
    for (const VKTSemanticDomainPointer &domain : std::as_const(domains)) {
        Reused kept;
        const auto *byDocument = continua->documentsForDomain(*domain);
        const auto *computed
            = previous ? previous->coefficients.documentsForDomain(*domain) : nullptr;
        if (byDocument && classType(*domain))
            for (auto it = byDocument->cbegin(); it != byDocument->cend(); ++it) {
                const VKTAgreementCoefficientPointer before
                    = computed ? computed->value(it.key()) : nullptr;
                // The pointers are compared, not the contents. A continuum built again counts as
                // new, even if its codings came out the same.
                if (before && before->continuum() == it.value())
                    kept.insert(it.key(), before);
                else
                    units += VKTAgreementCoefficient::progressUnitsForType(classType(*domain),
                                                                           *it.value());
            }
        reused.append(kept);
    }

    // Filled by the work and handed to the session in the completion. Until then no observer sees
    // a partly filled result.
    auto result = std::make_shared<VKTAgreementSessionCoefficientsResult>();
    result->coefficientType = type;
    // The work reads the snapshots only: no context, no model object.
    const auto work = [domains, continua, units, classType, reused,
                       result](Platform::ManagedObjectContext &) {
        VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr;
        // A step per continuum or coefficient: they reach the monitor's queue together.
        const VKTProgressMonitorBatch progressBatch(monitor, std::chrono::milliseconds(20));
        if (monitor)
            monitor->beginTask(units);
        for (qsizetype d = 0; d < domains.size(); ++d) {
            const VKTSemanticDomainPointer &domain = domains.at(d);
            const quint64 chosen = classType(*domain);
            // The domain is left without an entry, and the run goes on with the next one.
            if (!chosen) {
                TAVREL_LOG(lcAgreement, Warning).noquote()
                    << QStringLiteral("Unsupported coefficient type.");
                continue;
            }
            const auto *byDocument = continua->documentsForDomain(*domain);
            QHash<QString, VKTAgreementCoefficientPointer> coefficients;
            bool stopped = false;
            if (byDocument)
                for (auto it = byDocument->cbegin(); it != byDocument->cend(); ++it) {
                    // Taken over without a progress step, matching the total above, which leaves
                    // these coefficients out.
                    if (const VKTAgreementCoefficientPointer kept = reused.at(d).value(it.key())) {
                        coefficients.insert(it.key(), kept);
                        continue;
                    }
                    std::shared_ptr<VKTAgreementCoefficient> coefficient
                        = VKTAgreementCoefficient::makeWithType(chosen, it.value());
                    // A failed calculation has two meanings. If the run was cancelled it stops
                    // here; otherwise the failure is logged and the coefficient is still stored,
                    // so the document keeps an entry.
                    if (!coefficient->calculate()) {
                        if (monitor && monitor->isCancelled()) {
                            stopped = true;
                            break;
                        }
                        TAVREL_LOG(lcAgreement, Info).noquote()
                            << QStringLiteral("coefficientsOfType  Failed to calculate coefficient "
                                              "for document '%1'")
                                   .arg(it.key());
                    }
                    coefficients.insert(it.key(), coefficient);
                    // Types with finer progress report their own steps while they calculate. A
                    // step here would count them twice.
                    if (monitor
                        && !VKTAgreementCoefficient::providesGranularProgressUnitsForType(chosen))
                        monitor->updateTask(1);
                }
            // The domain that was being worked on is not stored, as it may lack some documents.
            if (stopped)
                break;
            result->coefficients.insert(domain, coefficients);
        }
        if (monitor)
            monitor->endTask();
    };
    m_coefficientRunPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    const VKTAgreementSessionRunner::Callbacks callbacks
        = backgroundCallbacks(QStringLiteral("Calculating Agreement Coefficients"));
    m_runner->start(
        QDateTime::currentDateTime().toString(Qt::ISODate)
            + QStringLiteral(" calculateCoefficientsResult"),
        work,
        [this, alive, result, completion]() {
            if (alive.expired())
                return;
            m_coefficientRunPending = false;
            // The previous result is still held by m_lastCoefficients at this point, so this
            // assignment does not free it. The next line passes that reference to a worker.
            m_coefficients = result;
            releaseOnWorker(std::exchange(m_lastCoefficients, result));
            report(VKTAgreementSessionCoefficientsResultKeyPath);
            if (completion)
                completion();
        },
        callbacks);
}

// --- Saved state -------------------------------------------------------------------------------

std::optional<QVariantMap> VKTAgreementSession::stateDataForRestoration() const
{
    // Entities are saved by UUID in their current order, coders and documents in the form that
    // uuidsOf reads back.
    QVariantList users, documents, domains;
    for (const VKTUser *user : m_currentUsers)
        users.append(uuidString(user));
    for (const VKTDocument *document : m_currentDocuments)
        documents.append(uuidString(document));
    // Domains need the context to write their codes. Without one the list of domains stays empty.
    if (Platform::ManagedObjectContext *moc = context())
        for (const VKTSemanticDomainPointer &domain : m_domains)
            domains.append(domain->stateDataWithContext(moc));
    return QVariantMap { { QStringLiteral("UserIDs"), users },
                         { QStringLiteral("DocumentIDs"), documents },
                         { QStringLiteral("SemanticDomains"), domains } };
}

VKTAgreementSessionState VKTAgreementSessionState::fromStateData(const QVariantMap &data)
{
    VKTAgreementSessionState state;
    // Missing keys and values of another type give empty lists, so damaged data restores less and
    // does not fail.
    state.userIDs = uuidsOf(data.value(QStringLiteral("UserIDs")));
    state.documentIDs = uuidsOf(data.value(QStringLiteral("DocumentIDs")));
    const QVariant domains = data.value(QStringLiteral("SemanticDomains"));
    // Entries that are no map are skipped. A map without usable "TagIDs" still gives an entry with
    // an empty list, that is, a domain without codes.
    if (domains.typeId() == QMetaType::QVariantList)
        for (const QVariant &domain : domains.toList())
            if (domain.typeId() == QMetaType::QVariantMap)
                state.domainTagIDs.append(uuidsOf(domain.toMap().value(QStringLiteral("TagIDs"))));
    return state;
}

QVariantMap VKTAgreementSessionState::stateData() const
{
    // Uses the same keys as fromStateData, so a state written here reads back with the same IDs in
    // the same order.
    QVariantList domains;
    for (const QList<QUuid> &tags : domainTagIDs)
        domains.append(QVariantMap { { QStringLiteral("TagIDs"), stringsOf(tags) } });
    return { { QStringLiteral("UserIDs"), stringsOf(userIDs) },
             { QStringLiteral("DocumentIDs"), stringsOf(documentIDs) },
             { QStringLiteral("SemanticDomains"), domains } };
}

void VKTAgreementSession::restoreStateWithData(const QVariantMap &data)
{
    Platform::ManagedObjectContext *moc = context();
    if (!moc)
        return;
    const VKTAgreementSessionState state = VKTAgreementSessionState::fromStateData(data);
    // Coders come first: addDocuments accepts only documents that are offered as remaining, and
    // these depend on the current coders. UUIDs without an object in the project are left out.
    addUsers(objectsForUUIDs<VKTUser>(state.userIDs, moc, VKTUser::entityName()));
    // The documents join the selection once their lengths are known, which can be after this
    // method has returned.
    addDocuments(objectsForUUIDs<VKTDocument>(state.documentIDs, moc, VKTDocument::entityName()));
    QList<VKTSemanticDomainPointer> restored;
    for (const QList<QUuid> &tagIDs : state.domainTagIDs) {
        // Codes that no longer exist are left out of the restored domain, which may end up empty.
        auto domain = VKTSemanticDomain::make();
        domain->addTags(objectsForUUIDs<VKTTag>(tagIDs, moc, VKTTag::entityName()));
        restored.append(domain);
    }
    // Added in one call, so the new domains are reported together and start at most one run here.
    addSemanticDomains(restored);
}
