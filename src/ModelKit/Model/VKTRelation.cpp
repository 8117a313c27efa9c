/*
 * Makes the default relations of a context, finds them again by UUID and keeps a relation's type
 * and flags in step. Bundle lists and a table of built-ins are both reduced to a UUID string with
 * a map of values, which createRelationForUUIDString() turns into an object. A lookup by UUID
 * string tries the object IDs remembered in the context's cache first and fetches on a miss, and
 * both fetched and newly made relations are remembered there. The project must exist before the
 * first relation is made. On a single relation, wake-up and setRelationType() feed the type
 * backup, while formalType is computed from two stored flags.
 */
#include "ModelKit/Model/VKTRelation.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/ModelLogging.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Qt::StringLiterals;

// These strings are parsed to UUIDs for storing and comparing, but used as written for cache keys.
// Changing one makes the relation already stored under the old UUID unfindable, and the next
// creation run adds a second one.
const QString VKTRelation::memoMemoRelationUUIDString = u"D24D36E4-A0D2-45FA-B602-2580FBB830F5"_s;
const QString VKTRelation::memoTagRelationUUIDString = u"0A60F35E-D11A-4C52-9590-D2449D355CC6"_s;
const QString VKTRelation::tagQuotationRelationUUIDString
    = u"376900F7-0C79-4CFD-83A1-792AD55EF5B6"_s;
const QString VKTRelation::memoQuotationRelationUUIDString
    = u"ECFC9F9D-6106-45D4-BF84-6977CEA6D445"_s;
const QString VKTRelation::quotationQuotationRelationsListName = u"QuotationQuotationRelations"_s;
const QString VKTRelation::tagTagRelationsListName = u"TagTagRelations"_s;

namespace {

const QString cachedRelationsKey = u"VKTCachedRelations"_s;

// The keys must match those createRelationForUUIDString() reads, since an unknown key is ignored
// there without a message. With transitive fixed to false, the formal type follows from symmetric
// alone: 0 for the memo-memo entry, 1 for the tag-memo entry.
QVariantMap builtInValues(qint64 type, const QString &name, const QString &shortName,
                          const QString &symbolicName, bool symmetric, qint64 lineStyle)
{
    return { { u"relationType"_s, type },   { u"name"_s, name },
             { u"shortName"_s, shortName }, { u"symbolicName"_s, symbolicName },
             { u"symmetric"_s, symmetric }, { u"transitive"_s, false },
             { u"layoutDirection"_s, 0 },   { u"lineWidth"_s, 1 },
             { u"lineStyle"_s, lineStyle }, { u"colorPreset"_s, 0 } };
}

struct BuiltIn
{
    // A reference, not a copy, so it may only be bound to strings that live as long as the table,
    // such as the static members above.
    const QString &uuidString;
    QVariantMap values;
};

// In the order they are made.
const QList<BuiltIn> &builtIns()
{
    // Built on the first call and then shared, so callers that hand the values on take their own
    // copy.
    static const QList<BuiltIn> list {
        { VKTRelation::memoMemoRelationUUIDString,
          builtInValues(7, u"Memo-Memo Relation"_s, u"Memo-Memo"_s, u"M-M"_s, true, 0) },
        { VKTRelation::memoTagRelationUUIDString,
          builtInValues(5, u"Tag-Memo Relation"_s, u"Tag-Memo"_s, u"T-M"_s, false, 0) },
        { VKTRelation::tagQuotationRelationUUIDString,
          builtInValues(3, u"Tag-Quotation Relation"_s, u"Tag-Quot"_s, u"T-Q"_s, true, 1) },
        { VKTRelation::memoQuotationRelationUUIDString,
          builtInValues(6, u"Memo-Quotation Relation"_s, u"Memo-Quot"_s, u"M-Q"_s, false, 0) },
    };
    return list;
}

// The type is checked before any conversion because QVariant would also convert a string "3", a
// boolean or a fraction to an integer. Only real integer types get through.
bool isWholeNumberIn(const QVariant &value, qint64 lowest, qint64 highest)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        break;
    default:
        return false;
    }
    // Compared while still unsigned: 18446744073709551615 would become -1 as a qint64 and be
    // judged by the wrong bound. The cast of highest relies on callers passing a bound that is not
    // negative.
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(highest))
        return false;
    const qint64 number = value.toLongLong();
    return number >= lowest && number <= highest;
}

// Whether every value of \a values that is present has the shape of its attribute.
bool hasRelationShape(const QVariantMap &values)
{
    // Only keys that are present are checked. A missing key passes, and so does an unknown one,
    // which is never read later.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == u"relationType"_s || key == u"layoutDirection"_s || key == u"lineWidth"_s
            || key == u"lineStyle"_s) {
            // 32767 is the largest signed 16-bit value, so a type accepted here comes back
            // unchanged from relationTypeBackupValue(), which narrows to 16 bits.
            if (!isWholeNumberIn(value, 0, 32767))
                return false;
        } else if (key == u"colorPreset"_s) {
            if (!isWholeNumberIn(value, 0, VKTColor::PresetCount - 1))
                return false;
        } else if (key == u"symmetric"_s || key == u"transitive"_s) {
            if (value.typeId() != QMetaType::Bool)
                return false;
        } else if (key == u"name"_s || key == u"shortName"_s || key == u"symbolicName"_s
                   || key == u"legacyID"_s) {
            if (value.typeId() != QMetaType::QString)
                return false;
        }
    }
    return true;
}

// The entries of the bundle list \a name, read from the bundle.
QList<std::pair<QString, QVariantMap>> listEntries(const QString &name)
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(name, u"plist"_s);
    if (path.isEmpty()) {
        TAVREL_LOG(lcModel, Warning).noquote() << u"The relation list %1 is missing"_s.arg(name);
        return {};
    }
    return VKTRelation::relationEntriesFromList(Platform::PropertyList::readFromFile(path), name);
}

// Gives a copy of the remembered IDs, empty when nothing has been cached yet. Changing the copy
// has no effect on the cache until it is inserted again.
QVariantHash cachedRelations(Platform::ManagedObjectContext *context)
{
    return VKTModel::cache(context).object(cachedRelationsKey).value_or(QVariant()).toHash();
}

void cacheRelation(VKTRelation *relation, const QString &uuidString,
                   Platform::ManagedObjectContext *context)
{
    // Read, extend and store back, because the hash is a copy. The object ID is kept instead of
    // the pointer, so an entry can outlive its object and is resolved anew at each lookup.
    QVariantHash relations = cachedRelations(context);
    relations.insert(uuidString, QVariant::fromValue(relation->objectID()));
    VKTModel::cache(context).insert(cachedRelationsKey, relations);
}

// The remembered relation of \a uuid, while it still exists in the context, is not deleted and
// carries that UUID.
VKTRelation *cachedRelation(const QString &uuidString, const QUuid &uuid,
                            Platform::ManagedObjectContext *context)
{
    const QVariant id = cachedRelations(context).value(uuidString);
    if (!id.isValid())
        return nullptr;
    auto *relation = dynamic_cast<VKTRelation *>(
        context->existingObjectWithID(id.value<Platform::ObjectID>()));
    // An ID alone proves too little: the object may be marked deleted but not yet saved, or its
    // UUID may have been changed since it was cached. Any mismatch counts as a miss and sends the
    // caller to a fetch.
    if (!relation || relation->isDeleted()
        || VKTModelObject::UUIDFromData(relation->uuidData()) != uuid)
        return nullptr;
    return relation;
}

VKTRelation *builtInRelation(const QString &uuidString, Platform::ManagedObjectContext *context)
{
    VKTRelation *relation = VKTRelation::relationForUUIDString(uuidString, context);
    TAVREL_SOFT_ASSERT_MSG(relation, u"Missing default relation"_s, {});
    return relation;
}

QSet<VKTRelation *> listedRelations(const QString &name, Platform::ManagedObjectContext *context)
{
    QSet<VKTRelation *> relations = VKTRelation::defaultRelationsForPlistName(name, context);
    TAVREL_SOFT_ASSERT_MSG(!relations.isEmpty(), u"Missing default relations"_s, {});
    return relations;
}

} // namespace

// Bad entries are dropped one by one, so one faulty entry does not cost the rest of the list. The
// map iterates by key, so entries come out in the order of their UUID strings and not in that of
// the file.
QList<std::pair<QString, QVariantMap>> VKTRelation::relationEntriesFromList(const QVariant &list,
                                                                            const QString &name)
{
    QList<std::pair<QString, QVariantMap>> entries;
    if (list.typeId() != QMetaType::QVariantMap) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"The relation list %1 is not a dictionary"_s.arg(name);
        return entries;
    }
    const QVariantMap map = list.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (QUuid::fromString(it.key()).isNull() || it.value().typeId() != QMetaType::QVariantMap
            || !hasRelationShape(it.value().toMap())) {
            TAVREL_LOG(lcModel, Warning).noquote()
                << u"Left out the entry %1 of the relation list %2"_s.arg(it.key(), name);
            continue;
        }
        entries.append({ it.key(), it.value().toMap() });
    }
    return entries;
}

const Platform::ObjectClass &VKTRelation::staticObjectClass()
{
    // "formalType" is read by key too (bindings of the relation pane), from the two flags.
    static const auto info = Platform::ObjectClass::Builder<VKTRelation>(u"VKTRelation"_s)
                                 .readOnly(u"formalType"_s, &VKTRelation::formalType)
                                 .build();
    return info;
}

bool VKTRelation::createDefaultRelationsForManagedObjectContext(
    Platform::ManagedObjectContext *context, Platform::Error *error)
{
    // Failure is recognised only by a filled error object, since false also means that nothing was
    // missing. A caller that passes an error must therefore pass it empty: one already filled
    // stops the run after the first list.
    const auto failed = [error] { return error && !error->isNull(); };
    bool created = createRelationsForPlistName(quotationQuotationRelationsListName, context, error);
    if (failed())
        return false;
    // The call stands left of the || so that it runs even when created is already true. The other
    // way round, short-circuiting would skip the remaining lists and built-ins after the first
    // success.
    created = createRelationsForPlistName(tagTagRelationsListName, context, error) || created;
    if (failed())
        return false;
    for (const BuiltIn &builtIn : builtIns()) {
        const QVariantMap values = builtIn.values;
        created = createRelationForUUIDString(
                      builtIn.uuidString, context, [values] { return values; }, error)
            || created;
        // Answers false even if earlier steps made relations. Those stay in the context, as
        // nothing is undone here.
        if (failed())
            return false;
    }
    return created;
}

// A built-in that is missing is left out of the set, so the result can be smaller than the number
// of defaults and never contains null.
QSet<VKTRelation *>
VKTRelation::defaultRelationsForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    QSet<VKTRelation *> relations
        = defaultQuotationQuotationRelationsForManagedObjectContext(context);
    relations.unite(defaultTagTagRelationsForManagedObjectContext(context));
    for (const BuiltIn &builtIn : builtIns()) {
        if (VKTRelation *relation = builtInRelation(builtIn.uuidString, context))
            relations.insert(relation);
    }
    return relations;
}

QSet<VKTRelation *> VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(
    Platform::ManagedObjectContext *context)
{
    return listedRelations(quotationQuotationRelationsListName, context);
}

QSet<VKTRelation *>
VKTRelation::defaultTagTagRelationsForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    return listedRelations(tagTagRelationsListName, context);
}

VKTRelation *
VKTRelation::memoMemoRelationForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    return builtInRelation(memoMemoRelationUUIDString, context);
}

VKTRelation *
VKTRelation::memoTagRelationForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    return builtInRelation(memoTagRelationUUIDString, context);
}

VKTRelation *
VKTRelation::tagQuotationRelationForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    return builtInRelation(tagQuotationRelationUUIDString, context);
}

VKTRelation *
VKTRelation::memoQuotationRelationForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    return builtInRelation(memoQuotationRelationUUIDString, context);
}

// Running it again is harmless to existing relations: an entry whose UUID is found is skipped, and
// its stored values are not brought up to date with the list.
bool VKTRelation::createRelationsForPlistName(const QString &name,
                                              Platform::ManagedObjectContext *context,
                                              Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    bool created = false;
    for (const auto &[uuidString, values] : listEntries(name)) {
        if (fetchedRelationForUUIDString(uuidString, context))
            continue;
        // A named copy for the lambda to own, since C++ before C++20 does not allow capturing a
        // structured binding.
        const QVariantMap entryValues = values;
        created = createRelationForUUIDString(
                      uuidString, context, [entryValues] { return entryValues; }, error)
            || created;
        if (error && !error->isNull())
            return false;
    }
    return created;
}

// Reads the bundle list and runs one fetch per entry on every call, without using the cache. Only
// the UUIDs of the list matter here; its values are not compared with the stored ones.
QSet<VKTRelation *>
VKTRelation::defaultRelationsForPlistName(const QString &name,
                                          Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    QSet<VKTRelation *> relations;
    for (const auto &entry : listEntries(name)) {
        if (VKTRelation *relation = fetchedRelationForUUIDString(entry.first, context))
            relations.insert(relation);
    }
    return relations;
}

bool VKTRelation::createRelationForUUIDString(const QString &uuidString,
                                              Platform::ManagedObjectContext *context,
                                              const ValuesProvider &valuesProvider,
                                              Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(!uuidString.isEmpty());
    TAVREL_PARAMETER_ASSERT(context);
    TAVREL_PARAMETER_ASSERT(valuesProvider);
    QUuid uuid;
    // An existing relation is no failure: false is returned and error stays untouched.
    if (relationForUUIDString(uuidString, context))
        return false;
    // The lookup above answers null both for an absent relation and for a string that is no UUID.
    // This second call is made for its parsed UUID, which tells the two apart; the relation it
    // returns is ignored.
    if (fetchedRelationForUUIDString(uuidString, context, &uuid); uuid.isNull()) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"Cannot make a relation for \"%1\": not a UUID"_s.arg(uuidString);
        return false;
    }
    auto *project = dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(*context, VKTProject::entityName()));
    TAVREL_ASSERT(project, u"Missing project entity"_s);
    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(context, error);
    if (!superUser)
        return false;
    // Fills in the project only where the super user has none; an existing assignment is kept.
    if (!superUser->project())
        superUser->setProject(project);

    // The two overloads differ in how they fail: with an error object a failed insertion comes
    // back as null, which the check below turns into false.
    VKTRelation *relation = error ? insertInManagedObjectContext(context, error)
                                  : insertInManagedObjectContext(context);
    if (!relation)
        return false;
    relation->setProject(project);
    relation->setOwner(superUser);
    relation->setCreatingUser(superUser);
    relation->setModifyingUser(superUser);
    relation->setCreationDate(Platform::Dates::distantPast());
    relation->setModificationDate(Platform::Dates::distantPast());
    relation->setUUID(uuid);
    // The provider runs only now, once the relation is known to be missing and has been inserted.
    const QVariantMap values = valuesProvider();
    // Goes through the setter that also fills the type backup; writing the attribute directly
    // would leave the backup behind.
    relation->setRelationType(values.value(u"relationType"_s));
    relation->setName(values.value(u"name"_s).toString());
    relation->setShortName(values.value(u"shortName"_s).toString());
    relation->setSymbolicName(values.value(u"symbolicName"_s).toString());
    // Absent keys are skipped so that the inserted object keeps the values it came with, instead
    // of having them overwritten by invalid ones.
    for (const QString &key : { u"symmetric"_s, u"transitive"_s, u"layoutDirection"_s,
                                u"lineWidth"_s, u"lineStyle"_s }) {
        if (values.contains(key))
            relation->setValue(key, values.value(key));
    }
    if (values.contains(u"legacyID"_s))
        relation->setLegacyID(values.value(u"legacyID"_s).toString());
    // Without a colour entry, preset 0 is used.
    relation->setColor(
        VKTColor::colorForPreset(values.value(u"colorPreset"_s, 0).toLongLong(), context));
    // Done after setUUID(), because a cache hit counts only if the object carries the UUID it was
    // asked for.
    cacheRelation(relation, uuidString, context);
    return true;
}

VKTRelation *VKTRelation::relationForUUIDString(const QString &uuidString,
                                                Platform::ManagedObjectContext *context)
{
    TAVREL_ASSERT(!uuidString.isEmpty(), u"UUIDString.length > 0"_s);
    TAVREL_ASSERT(context, u"managedObjectContext"_s);
    const QUuid uuid = QUuid::fromString(uuidString);
    if (uuid.isNull())
        return nullptr;
    // A stale entry falls through to the fetch, which replaces it when a relation is found. If
    // none is found the entry stays and fails the same check next time. Keys are the strings as
    // written, so two spellings of one UUID get separate entries leading to the same relation.
    if (VKTRelation *relation = cachedRelation(uuidString, uuid, context))
        return relation;
    VKTRelation *relation = fetchedRelationForUUIDString(uuidString, context);
    if (relation)
        cacheRelation(relation, uuidString, context);
    return relation;
}

VKTRelation *VKTRelation::fetchedRelationForUUIDString(const QString &uuidString,
                                                       Platform::ManagedObjectContext *context,
                                                       QUuid *uuid)
{
    TAVREL_PARAMETER_ASSERT(context);
    const QUuid parsed = QUuid::fromString(uuidString);
    // Written before the null check, so the caller learns of an unparsable string by receiving a
    // null UUID.
    if (uuid)
        *uuid = parsed;
    if (parsed.isNull())
        return nullptr;
    Platform::Error error;
    // Compares the 16 raw bytes of the UUID with the stored attribute, so upper or lower case in
    // the string makes no difference.
    const QList<Platform::ManagedObject *> found = Platform::ObjectStoreConvenience::findAll(
        *context, entityName(),
        Platform::Predicate::equal(VKTRelationAttributes::uuidData(), parsed.toRfc4122()), {},
        &error);
    // A failed fetch and an empty result both answer null; only the log line tells them apart.
    if (found.isEmpty()) {
        if (error)
            TAVREL_LOG(lcModel, Info).noquote()
                << u"%1, %2"_s.arg(error.localizedDescription(), error.localizedFailureReason());
        return nullptr;
    }
    return dynamic_cast<VKTRelation *>(found.last());
}

void VKTRelation::commonAwake()
{
    _VKTRelation::commonAwake();
    updateRelationTypeBackup();
}

// True for the built-in table only: relations made from the two bundle lists answer false. UUIDs
// are compared in parsed form, and a relation without a valid UUID is no default.
bool VKTRelation::isDefaultRelation() const
{
    const QUuid uuid = UUIDFromData(uuidData());
    if (uuid.isNull())
        return false;
    for (const BuiltIn &builtIn : builtIns()) {
        if (QUuid::fromString(builtIn.uuidString) == uuid)
            return true;
    }
    return false;
}

qint64 VKTRelation::formalType() const
{
    // Transitive is tested first, so a relation with both flags set, which a list entry can
    // produce, reads as 2 and not as 0.
    if (transitiveValue())
        return 2;
    return symmetricValue() ? 0 : 1;
}

// Each accepted value writes both flags. Going from 2 to 0, for instance, has to clear transitive
// too, or formalType() would still answer 2.
bool VKTRelation::setFormalType(qint64 formalType)
{
    switch (formalType) {
    case 0:
        setSymmetricValue(true);
        setTransitiveValue(false);
        return true;
    case 1:
        setSymmetricValue(false);
        setTransitiveValue(false);
        return true;
    case 2:
        setSymmetricValue(false);
        setTransitiveValue(true);
        return true;
    case -1:
        // The value is printed unsigned, so -1 appears as 18446744073709551615.
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"There is no relation type that corresponds to: %1"_s.arg(quint64(formalType));
        return false;
    default:
        return false;
    }
}

void VKTRelation::setRelationType(const QVariant &value)
{
    const QString key = VKTRelationAttributes::relationType();
    willChangeValueForKey(key);
    setPrimitiveValue(key, value);
    // Runs before didChangeValueForKey(), so an observer of the type that reads the backup already
    // gets the new value.
    updateRelationTypeBackup();
    didChangeValueForKey(key);
}

void VKTRelation::updateRelationTypeBackup()
{
    const QVariant type = relationType();
    // An empty type never overwrites the backup. If the type was 5 and is then cleared, the backup
    // still holds 5, which is what it exists for.
    if (type.isValid() && !type.isNull())
        m_relationTypeBackup = type;
}

quint64 VKTRelation::relationTypeBackupValue() const
{
    if (!m_relationTypeBackup.isValid())
        return 0;
    // The narrowing keeps the low 16 bits and the widening extends the sign: 7 stays 7, 65539
    // becomes 3, and -1 becomes 18446744073709551615.
    return quint64(qint64(qint16(m_relationTypeBackup.toLongLong())));
}

QStringList VKTRelation::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    // Starts from the inherited list so that dependencies declared by the base class stay in
    // force.
    QStringList keys = _VKTRelation::keyPathsForValuesAffectingValueForKey(key);
    if (key == u"formalType"_s)
        keys << VKTRelationAttributes::symmetric() << VKTRelationAttributes::transitive();
    else if (key == u"relationTypeBackupValue"_s)
        keys << u"relationTypeBackup"_s;
    return keys;
}
