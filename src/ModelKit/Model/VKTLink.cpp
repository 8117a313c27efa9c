/*
 * Implements what stored links share: access to their ends, backups of the last known ends and
 * creating user, ordering, directed views and validation at save. Changes to an end or the user
 * pass through setters that store the value and refresh the backups within one notification; awake
 * and validation refresh them too. At save the inherited rules run first, then
 * validateConsistency() looks the pair up in the context's VKTLinkMap and applies the LinkRule of
 * the link's type. directedLinksForLinks() works apart from this, keeping a caller's cached list
 * and map in step with a list of links.
 */
#include "ModelKit/Model/VKTLink.h"

#include "Common/VKTWeakReferenceKey.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/Text/StringCompare.h"

using namespace Qt::StringLiterals;

namespace {

const QString sourceKey = u"source"_s;
const QString targetKey = u"target"_s;
const QString creatingUserKey = u"creatingUser"_s;
const QString relationKey = u"relation"_s;

// Initializing this constant is what registers the validator. relationKey must stay defined above
// it, because constants of one source file are initialized in the order of their definitions and
// the registration reads the key.
const bool validatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTLink>(relationKey, &VKTLink::validateRelation);
    return true;
}();

// How the consistency check treats each link type, and how its messages name the link.
struct LinkRule
{
    QString kind; // "Code-Code Link", ...
    bool reverseCounts; // a link in the other direction is a duplicate too
    bool selfLinkFails; // source and target must differ
};

// The flags are independent: memo-memo links A -> B and B -> A may coexist although A -> A fails,
// while for code-code links the reverse pair is a duplicate as well. An unlisted type gets an
// empty kind and both flags false, which leaves only the same-direction duplicate check.
LinkRule ruleOf(VKTLinkType type)
{
    switch (type) {
    case VKTLinkTypeTagTag:
        return { u"Code-Code Link"_s, true, true };
    case VKTLinkTypeQuotationQuotation:
        return { u"Quotation-Quotation Link"_s, true, true };
    case VKTLinkTypeTagQuotation:
        return { u"Code-Quotation Link"_s, false, false };
    case VKTLinkTypeMemoTag:
        return { u"Memo-Code Link"_s, false, false };
    case VKTLinkTypeMemoQuotation:
        return { u"Memo-Quotation Link"_s, false, false };
    case VKTLinkTypeMemoMemo:
        return { u"Memo-Memo Link"_s, false, true };
    default:
        return {};
    }
}

// A quotation as messages name it: "document number:quotation number"; other ends by name.
QString endName(const VKTEntity *entity)
{
    if (entity->entityType() != VKTEntityTypeQuotation)
        return entity->name();
    const Platform::ManagedObject *layer = entity->toOne(u"layer"_s);
    // A quotation without a layer or document still gets a name, with 0 as the document number:
    // quotation 12 becomes "0:12", and "3:12" in document 3.
    const Platform::ManagedObject *document = layer ? layer->toOne(u"document"_s) : nullptr;
    const qint64 documentNumber = document ? document->integerValue(u"number"_s) : 0;
    return u"%1:%2"_s.arg(documentNumber).arg(entity->integerValue(u"number"_s));
}

int compareEntities(const VKTEntity *a, const VKTEntity *b)
{
    // A missing end counts as a tie, so VKTLink::compare() moves on to its next criterion.
    if (!a || !b)
        return 0;
    return a->compare(*b);
}

qsizetype linkCount(const VKTLinkMap &map, const VKTEntity *source, const VKTEntity *target)
{
    const std::optional<QList<VKTLink *>> links = map.linksForSource(source, target);
    return links ? links->size() : 0;
}

// In intercoder agreement mode (the code's project allows duplicate codings) each coder may
// code a quotation with a code once: only codings of the same creating user are duplicates.
bool countsCodingsPerUser(const VKTLink &link, const VKTEntity *code)
{
    if (link.linkType() != VKTLinkTypeTagQuotation)
        return false;
    // The project is reached through the code, so the caller must pass the end that is the code;
    // validateConsistency() passes the link's source.
    const Platform::ManagedObject *project = code->toOne(u"project"_s);
    return project && project->boolValue(u"allowsDuplicateTagQuotationLinks"_s);
}

qsizetype codingCountOfUser(const VKTLinkMap &map, const VKTEntity *code,
                            const VKTEntity *quotation, const Platform::ManagedObject *user)
{
    const std::optional<QList<VKTLink *>> links = map.linksForSource(code, quotation);
    if (!links)
        return 0;
    // Users are compared by pointer, and a null user matches codings without a creating user, so
    // those count as one coder's.
    return std::count_if(links->cbegin(), links->cend(), [user](const VKTLink *each) {
        return each->toOne(creatingUserKey) == user;
    });
}

} // namespace

const Platform::ObjectClass &VKTLink::staticObjectClass()
{
    // The backups have no public setters; these dependencies make observers of a backup hear
    // changes of the relationship it follows.
    static const auto info = Platform::ObjectClass::Builder<VKTLink>(u"VKTLink"_s)
                                 .affecting(u"creatingUserBackup"_s, { creatingUserKey })
                                 .affecting(u"sourceBackup"_s, { sourceKey })
                                 .affecting(u"targetBackup"_s, { targetKey })
                                 .build();
    return info;
}

VKTLink::VKTLink(const Platform::EntityDescription &entity)
    : VKTEntity(entity)
{
    // The flag's value is not needed, as the registration happens while it is initialized.
    Q_UNUSED(validatorsRegistered);
}

void VKTLink::commonAwake()
{
    VKTEntity::commonAwake();
    updateBackupPropertiesFromExistingRelationships();
}

VKTEntity *VKTLink::sourceEntity() const
{
    return toOneAs<VKTEntity>(sourceKey);
}

VKTEntity *VKTLink::targetEntity() const
{
    return toOneAs<VKTEntity>(targetKey);
}

Platform::ManagedObject *VKTLink::relationObject() const
{
    return toOne(relationKey);
}

void VKTLink::setCreatingUser(VKTUser *user)
{
    willChangeValueForKey(creatingUserKey);
    VKTEntity::setCreatingUser(user);
    // Refreshing before the change is closed lets observers of creatingUserBackup read the new
    // user. Setting null empties the relationship, but the backup keeps the previous user.
    updateBackupPropertiesFromExistingRelationships();
    didChangeValueForKey(creatingUserKey);
}

void VKTLink::setLinkEnd(const QString &key, VKTEntity *entity)
{
    willChangeValueForKey(key);
    setToOne(key, entity);
    // Reads the end just stored, so it must come after setToOne(); with a null entity the old
    // backup stays.
    updateBackupPropertiesFromExistingRelationships();
    didChangeValueForKey(key);
}

VKTUser *VKTLink::creatingUserBackup() const
{
    return dynamic_cast<VKTUser *>(backupObject(m_creatingUserBackup));
}

VKTEntity *VKTLink::sourceBackup() const
{
    return dynamic_cast<VKTEntity *>(backupObject(m_sourceBackup));
}

VKTEntity *VKTLink::targetBackup() const
{
    return dynamic_cast<VKTEntity *>(backupObject(m_targetBackup));
}

void VKTLink::updateBackupPropertiesFromExistingRelationships()
{
    updateBackup(m_creatingUserBackup, creatingUserKey);
    updateBackup(m_sourceBackup, sourceKey);
    updateBackup(m_targetBackup, targetKey);
}

void VKTLink::updateBackup(Backup &backup, const QString &key)
{
    const Platform::ObjectID id = toOneObjectID(key);
    if (id.isNull())
        return; // an empty value keeps the backup
    Platform::ManagedObjectContext *context = managedObjectContext();
    // Asks only for an object the context already has. If the end moves from A to B and B is not
    // registered, the pointer to A is cleared and only B's ID is kept, so backupObject() cannot
    // answer with A. If the ID is unchanged, the old pointer stays, as it still fits.
    Platform::ManagedObject *made = context ? context->objectRegisteredForID(id) : nullptr;
    if (made)
        backup.object = made;
    else if (id != backup.id)
        backup.object.clear();
    backup.id = id;
}

Platform::ManagedObject *VKTLink::backupObject(const Backup &backup) const
{
    if (Platform::ManagedObject *object = backup.object.get())
        return object;
    Platform::ManagedObjectContext *context = managedObjectContext();
    if (backup.id.isNull() || !context)
        return nullptr;
    // The lookup by ID waits until a backup is really read. Its result is not stored in the
    // backup, which this const method leaves as it is.
    return context->objectWithID(backup.id);
}

int VKTLink::compare(const VKTEntity &other) const
{
    const auto *link = dynamic_cast<const VKTLink *>(&other);
    // Anything that is not a link is left to the general entity order.
    if (!link)
        return VKTEntity::compare(other);
    if (const int result = compareEntities(sourceEntity(), link->sourceEntity()))
        return result;
    if (const int result = compareEntities(targetEntity(), link->targetEntity()))
        return result;
    // A relation that is missing or is no VKTEntity becomes null here and counts as a tie. Missing
    // users further down compare as an empty name.
    if (const int result = compareEntities(dynamic_cast<const VKTEntity *>(relationObject()),
                                           dynamic_cast<const VKTEntity *>(link->relationObject())))
        return result;
    const VKTUser *mine = creatingUser();
    const VKTUser *theirs = link->creatingUser();
    return Platform::localizedStandardCompare(mine ? mine->name() : QString(),
                                              theirs ? theirs->name() : QString());
}

VKTEntity *VKTLink::correspondingEntityForEntity(const Platform::ManagedObject *entity) const
{
    // An entity that is neither end also gets the source, so callers should pass one of the two
    // ends. For a self-link both answers are the same entity.
    return entity == sourceEntity() ? targetEntity() : sourceEntity();
}

std::shared_ptr<VKTDirectedLink>
VKTLink::directedLinkForSource(const Platform::ManagedObject *entity)
{
    // For a link A -> B, asking with A gives a forward view and asking with B a backward one;
    // directedLinkForTarget() answers the other way round. Each call makes a new object, so
    // pointer identity has to come from a cache such as the map of directedLinksForLinks().
    return std::make_shared<VKTDirectedLink>(this, entity == sourceEntity());
}

std::shared_ptr<VKTDirectedLink>
VKTLink::directedLinkForTarget(const Platform::ManagedObject *entity)
{
    return std::make_shared<VKTDirectedLink>(this, entity == targetEntity());
}

VKTLink::DirectedLinks VKTLink::directedLinksForLinks(const QList<VKTLink *> &links,
                                                      const Platform::ManagedObject *source,
                                                      DirectedLinks *cached, DirectedLinkMap *map)
{
    // The list and map must belong together and to one source: the map's key is the link alone, so
    // a view made for another source would be reused with the wrong direction.
    TAVREL_PARAMETER_ASSERT(cached);
    TAVREL_PARAMETER_ASSERT(map);
    DirectedLinks collected;
    collected.reserve(links.size());
    bool made = false;
    for (VKTLink *link : links) {
        // A link not yet in the map yields a null pointer, which marks it as new.
        std::shared_ptr<VKTDirectedLink> directed = map->value(VKTWeakReferenceKey(link));
        if (!directed) {
            directed = link->directedLinkForSource(source);
            made = true;
        }
        collected.append(std::move(directed));
    }
    // Directed links come from the map, which holds exactly those of the cached list, so equal
    // pointers in every place mean the same links in the same order.
    if (!made && collected == *cached)
        return *cached;
    // The map is rebuilt rather than extended, so views of links that left the list are dropped.
    // Going from [A, B] to [A] makes nothing new, but the lists differ in length, so both caches
    // are replaced and B's entry goes.
    DirectedLinkMap fresh;
    fresh.reserve(collected.size());
    for (qsizetype i = 0; i < collected.size(); ++i)
        fresh.insert(VKTWeakReferenceKey(links.at(i)), collected.at(i));
    *cached = collected;
    *map = std::move(fresh);
    return collected;
}

bool VKTLink::validateRelation(QVariant &value, Platform::Error *error)
{
    auto *relation = Platform::objectCast<Platform::ManagedObject>(value);
    if (!relation)
        return true;
    // The stored number is narrowed to 16 bits and widened with its sign before it is compared
    // with the unsigned form of the link type.
    const quint64 type = quint64(qint64(qint16(relation->integerValue(u"relationType"_s))));
    if (type == linkType())
        return true;
    if (error)
        *error = VKTModelErrors::invalidRelationType();
    return false;
}

bool VKTLink::validateForInsert(Platform::Error *error)
{
    // Comes before the checks, so the backups are current even when validation fails.
    updateBackupPropertiesFromExistingRelationships();
    return VKTEntity::validateForInsert(error) && validateConsistency(error);
}

bool VKTLink::validateForUpdate(Platform::Error *error)
{
    updateBackupPropertiesFromExistingRelationships();
    return VKTEntity::validateForUpdate(error) && validateConsistency(error);
}

bool VKTLink::validateConsistency(Platform::Error *error)
{
    Platform::ManagedObjectContext *context = managedObjectContext();
    if (!context || !VKTModel::useExtendedValidations(context))
        return true;
    const VKTEntity *source = sourceEntity();
    const VKTEntity *target = targetEntity();
    // A link lacking an end has no pair to look up and passes here.
    if (!source || !target)
        return true;
    const LinkRule rule = ruleOf(linkType());
    const std::shared_ptr<VKTLinkMap> map = VKTLinkMap::linkMapForLinkType(linkType(), context);
    // The map holds this link too: a second one makes a duplicate.
    const qsizetype pairCount = countsCodingsPerUser(*this, source)
        ? codingCountOfUser(*map, source, target, toOne(creatingUserKey))
        : linkCount(*map, source, target);
    // This link itself accounts for one entry from source to target, so a duplicate needs 2 there,
    // but in the reverse direction 1 is enough. The source != target test matters for a self-link
    // A -> A: its reverse is the same pair, so the link would find itself, count 1 and be reported
    // as a duplicate instead of as a self-link.
    const bool duplicate = pairCount >= 2
        || (rule.reverseCounts && source != target && linkCount(*map, target, source) >= 1);
    // Made only for an error: the ends' names read their documents and layers.
    const auto ends = [&]() -> QString { return endName(source) + u" -> "_s + endName(target); };
    if (duplicate) {
        if (error)
            *error = VKTModelErrors::linkNotUnique(rule.kind, ends());
        return false;
    }
    // Reached only by unique links; a self-link stored twice is reported as not unique above.
    if (rule.selfLinkFails && source == target) {
        if (error)
            *error = VKTModelErrors::linkNotValid(rule.kind, ends());
        return false;
    }
    return true;
}
