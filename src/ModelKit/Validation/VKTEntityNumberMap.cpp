/*
 * Reads attribute values of entities from the store and answers from them who carries a number and
 * whether a number is taken twice. The value maps give the raw stored rows, on which the number
 * map builds its lists of object IDs, later checked against live objects. The counts work apart
 * from that: they include unsaved changes and keep a tally per scope and number.
 * anotherCarriesNumber() is their way in; during a save it shares one tally per entity and scope
 * through the transient cache, and otherwise makes one for the single question.
 */
#include "ModelKit/Validation/VKTEntityNumberMap.h"

#include "ModelKit/Validation/VKTObjectUUIDMap.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/PendingDataRows.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/Predicate.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString numberKey = u"number"_s;

bool storeHoldsNoRowOf(Platform::ManagedObjectContext *context, const QString &entityName)
{
    return VKTEntityValueMaps::storeHoldsNoRowOf(context, { entityName });
}

// The transient cache's key of an entity's counts with a scope: a save asks once per object it
// checks, so the key of the last entity and scope is kept rather than joined each time.
QString scopedCountsKey(const QString &entityName, const QString &scopeKey)
{
    // Kept per thread, so contexts saving on different threads do not disturb each other's last
    // key. The null check covers the first call, when empty arguments would equal the empty
    // initial strings. Entity "A" with scope "b" gives "A.b".
    thread_local QString lastEntity, lastScope, lastKey;
    if (entityName != lastEntity || scopeKey != lastScope || lastKey.isNull()) {
        lastEntity = entityName;
        lastScope = scopeKey;
        lastKey = entityName + u'.' + scopeKey;
    }
    return lastKey;
}

} // namespace

// True only when it is certain that the one store has no row of the entities. Without a
// coordinator, with several stores or after a failed count the answer is false, and callers then
// take their ordinary path. The store itself is counted, so unsaved objects of the context do not
// matter.
bool VKTEntityValueMaps::storeHoldsNoRowOf(Platform::ManagedObjectContext *context,
                                           const QStringList &entityNames)
{
    Platform::PersistentStoreCoordinator *coordinator = context->persistentStoreCoordinator();
    if (!coordinator)
        return false;
    const QList<Platform::PersistentStore *> stores = coordinator->persistentStores();
    if (stores.size() != 1)
        return false;
    bool none = true;
    coordinator->performAndWait([&] {
        for (const QString &entityName : entityNames) {
            const std::optional<qint64> rows = stores.first()->sqliteStore().countForFetchRequest(
                Platform::FetchRequest(entityName));
            if (!rows || *rows != 0) {
                none = false;
                return;
            }
        }
    });
    return none;
}

std::optional<QList<Platform::StoreRow>>
VKTEntityValueMaps::storedValueRows(const VKTResultType &resultType, const QString &key,
                                    Platform::ManagedObjectContext *context,
                                    const Platform::Predicate *predicate)
{
    TAVREL_PARAMETER_ASSERT(context);
    Platform::FetchRequest request;
    // The call inside the assertion also fills the request that everything below works on.
    TAVREL_ASSERT(VKTEntity::fetchRequestWithResultType(resultType, &request),
                  u"Missing entity name"_s);
    const Platform::EntityDescription *entity = context->model().entityNamed(request.entityName);
    if (!entity || !entity->hasAttribute(key))
        return std::nullopt;
    // The request may already carry a predicate that narrows the entity to the result type, so the
    // caller's is joined to it rather than put in its place.
    if (predicate)
        request.predicate = request.predicate.isNull()
            ? *predicate
            : Platform::Predicate::andPredicate({ request.predicate, *predicate });
    // Rows show the saved state alone. An unsaved rename is thus missing here and reaches the name
    // map only through its notes.
    request.includesPendingChanges = false;
    request.propertiesToFetch = { key };
    Platform::Error error;
    std::optional<QList<Platform::StoreRow>> rows = context->fetchDictionaries(request, &error);
    if (!rows)
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to fetch objects: %1"_s.arg(error.localizedDescription()));
    return rows;
}

VKTEntityNumberMap::VKTEntityNumberMap(const VKTResultType &resultType,
                                       Platform::ManagedObjectContext *context)
{
    const std::optional<QList<Platform::StoreRow>> rows
        = VKTEntityValueMaps::storedValueRows(resultType, numberKey, context);
    if (!rows)
        return;
    for (const Platform::StoreRow &row : *rows) {
        const QVariant number = row.values.value(numberKey);
        // Stored numbers are signed and the keys unsigned. The same cast is used when filing and
        // when comparing, so the two sides agree even for a negative value.
        if (number.isValid())
            m_objectIDsByNumber[quint64(number.toLongLong())].append(row.objectID);
    }
}

std::shared_ptr<VKTEntityNumberMap>
VKTEntityNumberMap::entitiyNumberMapWithType(const VKTResultType &resultType,
                                             Platform::ManagedObjectContext *context)
{
    return VKTModel::transientCacheMapValue<VKTEntityNumberMap>(
        context, u"VKTEntityNumberMap"_s, resultType,
        [&] { return std::make_shared<VKTEntityNumberMap>(resultType, context); });
}

// Nothing means that no stored row had the number when the map was built. An empty list means that
// some had it, but their objects are gone, deleted or now carry another number.
std::optional<QList<Platform::ManagedObject *>>
VKTEntityNumberMap::entitiesByNumber(quint64 number, Platform::ManagedObjectContext *context) const
{
    const auto found = m_objectIDsByNumber.constFind(number);
    if (found == m_objectIDsByNumber.constEnd())
        return std::nullopt;
    QList<Platform::ManagedObject *> entities;
    for (const Platform::ObjectID &id : found.value()) {
        Platform::ManagedObject *object = VKTObjectUUIDMap::existingObject(context, id);
        if (object && !object->isDeleted() && quint64(object->integerValue(numberKey)) == number)
            entities.append(object);
    }
    return entities;
}

VKTEntityNumberCounts::VKTEntityNumberCounts(const QString &entityName,
                                             Platform::ManagedObjectContext *context,
                                             std::optional<QSet<quint64>> numbers,
                                             const QString &scopeKey)
    : m_context(context)
    , m_entityName(entityName)
    , m_scopeKey(scopeKey)
{
    if (!numbers) {
        // The numbers a save validates: those of the objects of the entity inserted or changed
        // here.
        numbers.emplace();
        const QList<Platform::ManagedObject *> inserted
            = Platform::insertedObjectsOfEntity(context, entityName);
        const QList<Platform::ManagedObject *> updated
            = Platform::updatedObjectsOfEntity(context, entityName);
        numbers->reserve(inserted.size() + updated.size());
        for (const QList<Platform::ManagedObject *> *objects : { &inserted, &updated }) {
            for (Platform::ManagedObject *object : *objects) {
                const QVariant number = object->primitiveValue(numberKey);
                if (number.isValid() && !number.isNull())
                    numbers->insert(quint64(number.toLongLong()));
            }
        }
        // An updated object may have its old number in the store, so the short way is open only
        // when every pending object is an inserted one.
        if (updated.isEmpty() && countsPendingObjects(inserted, *numbers))
            return;
    }
    // Must come before lookUp(), which does nothing while the set is absent; an absent set stands
    // for a failed count.
    m_lookedUp.emplace();
    lookUp(*numbers);
}

// Returns false before touching any state, so the constructor can go on with a fetch. A parent
// context rules this way out because it may hold unsaved objects that neither the store nor this
// context's inserted ones show.
bool VKTEntityNumberCounts::countsPendingObjects(const QList<Platform::ManagedObject *> &inserted,
                                                 const QSet<quint64> &numbers)
{
    // A save of many new objects into a store that holds none of the entity, in a context of
    // its own that changed none saved: every object the store's fetch would give is one of the
    // context's inserted objects, so they are counted where they lie.
    if (numbers.size() <= 1 || m_context->parentContext()
        || !storeHoldsNoRowOf(m_context, m_entityName))
        return false;
    m_lookedUp.emplace(numbers);
    m_counts.reserve(numbers.size());
    for (const Platform::ManagedObject *object : inserted) {
        const QVariant number = object->primitiveValue(numberKey);
        if (!number.isValid() || number.isNull())
            continue;
        const Platform::ObjectID scope
            = m_scopeKey.isEmpty() ? Platform::ObjectID() : object->toOneObjectID(m_scopeKey);
        // Two inserted objects with number 7 in scope P and one with 7 and no destination give 2
        // for P and 7, and 1 for the null scope and 7.
        ++m_counts[{ scope, quint64(number.toLongLong()) }];
    }
    return true;
}

// Adds the tallies of the given numbers to those already there. None of them may have been looked
// up before, or its rows would be counted twice; the constructor starts from an empty set and
// count() asks only for a number not in it.
void VKTEntityNumberCounts::lookUp(const QSet<quint64> &numbers) const
{
    if (!m_lookedUp)
        return;
    // The first look-up shares the set instead of hashing every number again.
    if (m_lookedUp->isEmpty())
        *m_lookedUp = numbers;
    else
        m_lookedUp->unite(numbers);
    if (numbers.isEmpty())
        return;
    // The rows between the smallest and the largest number, which the store reads in one
    // statement and of which those with one of the numbers count.
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();
    // For 3, 9 and 40 the fetch covers 3 to 40; a row with 12 comes along and is passed over in
    // the loop below.
    for (const quint64 number : numbers) {
        lowest = std::min(lowest, qint64(number));
        highest = std::max(highest, qint64(number));
    }
    Platform::FetchRequest request(
        m_entityName,
        Platform::Predicate::andPredicate(
            { Platform::Predicate::comparison(Platform::Expression::keyPath(numberKey),
                                              Platform::Predicate::Operator::GreaterOrEqual,
                                              Platform::Expression::constant(lowest)),
              Platform::Predicate::comparison(Platform::Expression::keyPath(numberKey),
                                              Platform::Predicate::Operator::LessOrEqual,
                                              Platform::Expression::constant(highest)) }));
    // With a scope each row gives its destination beside its number.
    request.propertiesToFetch
        = m_scopeKey.isEmpty() ? QStringList { numberKey } : QStringList { numberKey, m_scopeKey };
    // With no stored row every row is a pending object's, and the count below keeps only the
    // numbers asked for: the range then need not be judged object by object.
    if (numbers.size() > 1 && storeHoldsNoRowOf(m_context, m_entityName))
        request.predicate = Platform::Predicate();
    Platform::Error error;
    // Unlike storedValueRows() this sees unsaved changes, without which two new objects with the
    // same number would not be noticed.
    const std::optional<QList<Platform::StoreRow>> rows
        = m_context->fetchDictionariesIncludingPendingChanges(request, &error);
    if (!rows) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << (u"Unable to count numbers: %1"_s.arg(error.localizedDescription()));
        // Nothing more is looked up: a failed count finds no other object.
        m_lookedUp.reset();
        // Earlier tallies go as well, so count() gives 0 for every number from here on and
        // anotherCarriesNumber() answers false.
        m_counts.clear();
        return;
    }
    m_counts.reserve(m_counts.size() + std::min<qsizetype>(rows->size(), numbers.size()));
    for (const Platform::StoreRow &row : *rows) {
        const QVariant number = row.values.value(numberKey);
        if (!number.isValid() || number.isNull() || !numbers.contains(quint64(number.toLongLong())))
            continue;
        Platform::ObjectID scope;
        if (!m_scopeKey.isEmpty()) {
            const QVariant destination = row.values.value(m_scopeKey);
            if (destination.isValid() && !destination.isNull())
                scope = destination.value<Platform::ObjectID>();
        }
        ++m_counts[{ scope, quint64(number.toLongLong()) }];
    }
}

qint64 VKTEntityNumberCounts::count(quint64 number, const Platform::ObjectID &scope) const
{
    // A number counted for the scope was looked up: only another one may need asking for.
    if (const auto found = m_counts.constFind({ scope, number }); found != m_counts.cend())
        return found.value();
    // A number looked up but without a tally for this scope needs no fetch: if 7 occurs only in
    // scope T, asking for 7 in scope S gives 0 at once.
    if (m_lookedUp && !m_lookedUp->contains(number))
        lookUp({ number });
    return m_counts.value({ scope, number });
}

bool VKTEntityNumberCounts::anotherCarriesNumber(const Platform::ManagedObject &object,
                                                 quint64 number, const QString &scopeKey)
{
    Platform::ManagedObjectContext *context = object.managedObjectContext();
    TAVREL_PARAMETER_ASSERT(context);
    const QString entityName = object.entity().name();
    std::shared_ptr<VKTEntityNumberCounts> counts;
    // During a save the first object asked about makes the tally for all pending numbers of its
    // entity, and the following ones find theirs in it. Outside a save nothing is kept, so each
    // question sees the numbers as they are at that moment.
    if (VKTModel::isSaving(context)) {
        // The maker holds one reference, which the function keeps without a block of its own:
        // a save asks once per object it checks.
        const struct
        {
            const QString &entityName;
            Platform::ManagedObjectContext *context;
            const QString &scopeKey;
        } made { entityName, context, scopeKey };
        counts = VKTModel::transientCacheMapValue<VKTEntityNumberCounts>(
            context, u"VKTEntityNumberCounts"_s,
            scopeKey.isEmpty() ? entityName : scopedCountsKey(entityName, scopeKey), [&made] {
                return std::make_shared<VKTEntityNumberCounts>(made.entityName, made.context,
                                                               std::nullopt, made.scopeKey);
            });
    } else
        counts = std::make_shared<VKTEntityNumberCounts>(entityName, context,
                                                         QSet<quint64> { number }, scopeKey);
    // Stays null without a scope key and also for an object without a destination; such objects
    // are compared with one another.
    Platform::ObjectID scope;
    if (!scopeKey.isEmpty()) {
        const Platform::ManagedObject *destination = object.toOne(scopeKey);
        if (destination)
            scope = destination->objectID();
    }
    qint64 others = counts->count(number, scope);
    // The tally includes the object itself when it carries the number. If it and one other have 7,
    // the count of 2 drops to 1 and the answer is true; alone, 1 drops to 0. An object that has 5
    // and is asked about 7 is not in that tally, so nothing is taken off and a single carrier of 7
    // is enough.
    if (!object.isDeleted() && quint64(object.integerValue(numberKey)) == number)
        --others;
    return others > 0;
}
