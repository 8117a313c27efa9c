/*
 * Answers which entities bear a name by keeping lists of object IDs under folded names, filled
 * from the store as late as possible. A question or a note first passes through loadKeys(), which
 * queries the keys not yet read or hands over to loadAll(); addRows() files the rows of both.
 * Names noted in the context are appended after the stored IDs of their key. The lists hold mere
 * candidates: entitiesByName() fetches each object and compares its current name before answering.
 */
#include "ModelKit/Validation/VKTEntityNameMap.h"

#include "ModelKit/Validation/VKTEntityNumberMap.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/ObjectStore/Expression.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/StoreChangeSet.h"
#include "Platform/Text/StringCompare.h"

using namespace Qt::StringLiterals;

namespace {

const QString nameKey = u"name"_s;

} // namespace

VKTEntityNameMap::VKTEntityNameMap(const VKTResultType &resultType,
                                   Platform::ManagedObjectContext *context)
    : m_resultType(resultType)
    , m_context(context)
{ }

// Files rows under their folded names, skipping rows without a name and IDs already listed. With
// keys given, a row that folds to none of them is left out, so this read adds nothing under a key
// it does not go on to mark as read.
void VKTEntityNameMap::addRows(const QList<Platform::StoreRow> &rows,
                               const QSet<QString> *keys) const
{
    for (const Platform::StoreRow &row : rows) {
        const QVariant name = row.values.value(nameKey);
        if (!name.isValid() || name.isNull())
            continue;
        const QString key = foldedName(name.toString());
        if (keys && !keys->contains(key))
            continue;
        QList<Platform::ObjectID> &ids = m_objectIDsByName[key];
        if (!ids.contains(row.objectID))
            ids.append(row.objectID);
    }
}

void VKTEntityNameMap::loadAll() const
{
    // Set before the read, so a read that fails is not tried again. The single keys can go, since
    // the flag now answers for every key.
    m_loadedAll = true;
    m_loadedKeys.clear();
    // Names noted since the map was made come after the stored entries of their key, as they
    // would have had the map been read whole at first.
    QHash<QString, QList<Platform::ObjectID>> noted;
    // Takes out all lists, those of keys read singly included, and merges them back after the
    // rows. With N noted under "draft" and A and B stored there, the result is A, B, N; an ID on
    // both sides keeps its stored place.
    noted.swap(m_objectIDsByName);
    if (const std::optional<QList<Platform::StoreRow>> rows
        = VKTEntityValueMaps::storedValueRows(m_resultType, nameKey, m_context))
        addRows(*rows, nullptr);
    for (auto it = noted.cbegin(); it != noted.cend(); ++it) {
        QList<Platform::ObjectID> &ids = m_objectIDsByName[it.key()];
        for (const Platform::ObjectID &id : it.value())
            if (!ids.contains(id))
                ids.append(id);
    }
}

void VKTEntityNameMap::loadKeys(const QHash<QString, QString> &namesByKey) const
{
    if (m_loadedAll || namesByKey.isEmpty())
        return;
    // Past a few dozen keys one read of every name costs less than the comparisons of each row
    // with each name, and past a few reads one name at a time the asker is walking through names
    // (a free name among numbered ones): each read scans every row, so one read of all is less.
    constexpr qsizetype wholeMapKeys = 32;
    constexpr qsizetype wholeMapAfterSingleKeys = 3;
    // With 30 keys read, 3 more make 33 and read everything, while 2 more still run as a query. A
    // lone key after 3 read ones reads everything too, whether those came singly or together.
    if (m_loadedKeys.size() + namesByKey.size() > wholeMapKeys
        || (namesByKey.size() == 1 && m_loadedKeys.size() >= wholeMapAfterSingleKeys)) {
        loadAll();
        return;
    }
    QList<Platform::Predicate> equalities;
    QSet<QString> keys;
    for (auto it = namesByKey.cbegin(); it != namesByKey.cend(); ++it) {
        keys.insert(it.key());
        // Compares the name as asked, not its folded key; one spelling per key is enough because
        // the comparison ignores case and diacritics.
        equalities.append(Platform::Predicate::comparison(
            Platform::Expression::keyPath(nameKey), Platform::Predicate::Operator::Equal,
            Platform::Expression::constant(it.value()), Platform::Predicate::Modifier::Direct,
            Platform::ValueComparison::CaseInsensitive
                | Platform::ValueComparison::DiacriticInsensitive));
    }
    const Platform::Predicate predicate = equalities.size() == 1
        ? equalities.first()
        : Platform::Predicate::orPredicate(equalities);
    // A key is read before any name is noted under it, so its stored entries come first.
    if (const std::optional<QList<Platform::StoreRow>> rows
        = VKTEntityValueMaps::storedValueRows(m_resultType, nameKey, m_context, &predicate))
        addRows(*rows, &keys);
    // Marked even when no row came or the read failed, so a name the store lacks costs one query,
    // not one per question.
    m_loadedKeys.unite(keys);
}

void VKTEntityNameMap::loadNames(const QStringList &names) const
{
    if (m_loadedAll)
        return;
    QHash<QString, QString> namesByKey;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        const QString key = foldedName(name);
        if (!m_loadedKeys.contains(key))
            namesByKey.insert(key, name);
    }
    loadKeys(namesByKey);
}

QList<Platform::ObjectID> &VKTEntityNameMap::entryOfKey(const QString &key,
                                                        const QString &name) const
{
    if (!m_loadedAll && !m_loadedKeys.contains(key))
        loadKeys({ { key, name } });
    // The reference holds only until the hash changes again, so a caller must use it at once.
    return m_objectIDsByName[key];
}

std::shared_ptr<VKTEntityNameMap>
VKTEntityNameMap::entitiyNameMapWithType(const VKTResultType &resultType,
                                         Platform::ManagedObjectContext *context)
{
    return VKTModel::transientCacheMapValue<VKTEntityNameMap>(
        context, u"VKTEntityNameMap"_s, resultType,
        [&] { return std::make_shared<VKTEntityNameMap>(resultType, context); });
}

void VKTEntityNameMap::noteEntityName(const QString &name, const Platform::ObjectID &objectID)
{
    if (name.isEmpty() || objectID.isNull())
        return;
    QList<Platform::ObjectID> &ids = entryOfKey(foldedName(name), name);
    if (!ids.contains(objectID))
        ids.append(objectID);
}

void VKTEntityNameMap::noteNameOfEntity(VKTEntity &entity)
{
    Platform::ManagedObjectContext *context = entity.managedObjectContext();
    const QString name = entity.name();
    if (!context || name.isEmpty())
        return;
    if (const auto map = entitiyNameMapWithType(VKTResultTypeFromEntity(&entity), context))
        map->noteEntityName(name, entity.objectID());
}

QString VKTEntityNameMap::foldedName(const QString &name)
{
    return Platform::foldString(
        name, Platform::CaseInsensitiveSearch | Platform::DiacriticInsensitiveSearch);
}

std::optional<QList<Platform::ManagedObject *>>
VKTEntityNameMap::entitiesByName(const QString &name, Platform::ManagedObjectContext *context) const
{
    const QString key = foldedName(name);
    if (!m_loadedAll && !m_loadedKeys.contains(key))
        loadKeys({ { key, name } });
    const auto found = m_objectIDsByName.constFind(key);
    if (found == m_objectIDsByName.constEnd() || found->isEmpty())
        return std::nullopt;
    QList<Platform::ManagedObject *> entities;
    // An ID stays listed when its entity is renamed or deleted. One filed under "draft" whose
    // entity is now called "Final" is still met here, but the comparison with the current name
    // drops it, which is how an answer can be an empty list.
    for (const Platform::ObjectID &id : found.value()) {
        Platform::ManagedObject *object = VKTObjectUUIDMap::existingObject(context, id);
        if (!object || object->isDeleted())
            continue;
        const QVariant current = object->valueForKey(nameKey);
        if (current.isValid() && !current.isNull()
            && Platform::localizedCaseInsensitiveCompare(name, current.toString()) == 0)
            entities.append(object);
    }
    return entities;
}
