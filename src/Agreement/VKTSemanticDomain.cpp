/*
 * Keeps a group of tag IDs both as a list in adding order and as a set for fast lookup, and tells
 * observers when the group changes. Adding and removing both work out a new list and pass it to
 * setIDs(), which rebuilds the set, reports both key paths and marks the restorable state invalid.
 * Stored tags are looked up by ID only when a caller supplies a context, so the results depend on
 * what that context can still find. Saved state uses the tags' UUIDs instead of object IDs and is
 * turned back into tags by a lookup.
 */
#include "Agreement/VKTSemanticDomain.h"

#include "Agreement/AgreementLogging.h"
#include "Interface/VKTRestorable.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QUuid>

namespace {

// Gives null both for an ID that cannot be fetched and for an object that is not a VKTTag, as the
// cast fails in either case; both are logged.
VKTTag *existingTag(Platform::ManagedObjectContext *context, const VKTTagID &tagID)
{
    Platform::Error error;
    auto *tag = dynamic_cast<VKTTag *>(context->existingObjectWithID(tagID, &error));
    if (!tag)
        TAVREL_LOG(lcAgreement, Warning).noquote()
            << QStringLiteral("Cannot fetch object with ID %1: %2")
                   .arg(tagID.uriRepresentation().toString(), error.localizedDescription());
    return tag;
}

} // namespace

VKTSemanticDomainPointer VKTSemanticDomain::make()
{
    return std::make_shared<VKTSemanticDomain>();
}

void VKTSemanticDomain::addTags(const QList<VKTTag *> &tags)
{
    QList<VKTTagID> ids;
    ids.reserve(tags.size());
    for (const VKTTag *tag : tags)
        if (tag)
            ids.append(tag->objectID());
    addTagIDs(ids);
}

// Works on copies, so the members stay untouched until setIDs(). With [A, B] held, adding [B,
// null, C, C] skips B, the null and the second C, and leaves [A, B, C].
void VKTSemanticDomain::addTagIDs(const QList<VKTTagID> &tagIDs)
{
    QList<VKTTagID> ordered = m_orderedTagIDs;
    QSet<VKTTagID> seen = m_tagIDs;
    for (const VKTTagID &id : tagIDs) {
        if (id.isNull() || seen.contains(id))
            continue;
        seen.insert(id);
        ordered.append(id);
    }
    // IDs are only ever appended here, so an equal size proves that nothing was new and that no
    // report is due.
    if (ordered.size() != m_orderedTagIDs.size())
        setIDs(std::move(ordered));
}

void VKTSemanticDomain::removeTags(const QList<VKTTag *> &tags)
{
    QList<VKTTagID> ids;
    for (const VKTTag *tag : tags)
        if (tag)
            ids.append(tag->objectID());
    removeTagIDs(ids);
}

// Collects just the IDs that are really held, so removing unknown ones ends without a report.
// Filtering the list keeps the order of the rest: [A, B, C] without B is [A, C].
void VKTSemanticDomain::removeTagIDs(const QList<VKTTagID> &tagIDs)
{
    QSet<VKTTagID> removed;
    for (const VKTTagID &id : tagIDs)
        if (m_tagIDs.contains(id))
            removed.insert(id);
    if (removed.isEmpty())
        return;
    QList<VKTTagID> ordered;
    for (const VKTTagID &id : std::as_const(m_orderedTagIDs))
        if (!removed.contains(id))
            ordered.append(id);
    setIDs(std::move(ordered));
}

// Takes a list that must already be free of nulls and duplicates, as addTagIDs() ensures. Deriving
// the set from the list keeps the two in step. During the first report the set still has its old
// content, so an observer that needs both should wait for the tagIDs key path.
void VKTSemanticDomain::setIDs(QList<VKTTagID> ordered)
{
    // The list first, so that an observer of the set finds the list complete.
    m_orderedTagIDs = std::move(ordered);
    report(VKTSemanticDomainOrderedTagIDsKeyPath);
    m_tagIDs = QSet<VKTTagID>(m_orderedTagIDs.cbegin(), m_orderedTagIDs.cend());
    report(VKTSemanticDomainTagIDsKeyPath);
    VKTRestorable::markRestorableStateInvalid(this);
}

// Walks a copy of the map, because erasing from the map being iterated could invalidate the
// iterator. The lookup before each call stops an observer from being told after an earlier one
// removed it; an observer added during the pass is first told at the next report.
void VKTSemanticDomain::report(const QString &keyPath)
{
    // Observers may remove themselves while being told.
    const auto observers = m_observers;
    for (const auto &[identifier, observer] : observers)
        if (m_observers.count(identifier))
            observer(keyPath);
}

bool VKTSemanticDomain::containsTag(const VKTTag *tag) const
{
    return tag && m_tagIDs.contains(tag->objectID());
}

QSet<VKTTag *> VKTSemanticDomain::tagsInContext(Platform::ManagedObjectContext *context) const
{
    const QList<VKTTag *> ordered = orderedTagsInContext(context);
    return QSet<VKTTag *>(ordered.cbegin(), ordered.cend());
}

// The result can be shorter than count(), since tags that do not resolve are dropped while their
// IDs stay in the domain.
QList<VKTTag *>
VKTSemanticDomain::orderedTagsInContext(Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(context);
    QList<VKTTag *> tags;
    for (const VKTTagID &id : m_orderedTagIDs)
        if (VKTTag *tag = existingTag(context, id))
            tags.append(tag);
    return tags;
}

QString VKTSemanticDomain::nameWithContext(Platform::ManagedObjectContext *context) const
{
    QString name = QStringLiteral("Semantic Domain");
    if (m_orderedTagIDs.isEmpty())
        return name;
    QStringList names;
    for (const VKTTag *tag : orderedTagsInContext(context))
        names.append(tag->name());
    return name + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

// Fills the fields directly instead of going through setIDs(), so making a copy sends no report
// and marks no restorable state invalid.
VKTSemanticDomainPointer VKTSemanticDomain::copy() const
{
    auto domain = make();
    domain->m_orderedTagIDs = m_orderedTagIDs;
    domain->m_tagIDs = m_tagIDs;
    domain->m_aggregated = m_aggregated;
    return domain;
}

QVariantMap VKTSemanticDomain::stateDataWithContext(Platform::ManagedObjectContext *context) const
{
    QVariantList uuids;
    for (const VKTTag *tag : orderedTagsInContext(context))
        uuids.append(tag->UUID().toString(QUuid::WithoutBraces).toUpper());
    return { { QStringLiteral("TagIDs"), uuids } };
}

VKTSemanticDomainPointer
VKTSemanticDomain::domainWithStateData(const QVariant &state,
                                       Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    if (state.typeId() != QMetaType::QVariantMap)
        return nullptr;
    auto domain = make();
    const QVariant tagIDs = state.toMap().value(QStringLiteral("TagIDs"));
    if (tagIDs.typeId() != QMetaType::QVariantList)
        return domain;
    QList<VKTTag *> tags;
    for (const QVariant &value : tagIDs.toList()) {
        if (value.typeId() != QMetaType::QString)
            continue;
        const QUuid uuid = QUuid::fromString(value.toString());
        if (uuid.isNull())
            continue;
        // The saved text is parsed to a QUuid first because the attribute is matched against the
        // 16-byte RFC 4122 form, not against the string.
        auto *tag = dynamic_cast<VKTTag *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
            *context, VKTTag::entityName(), QStringLiteral("uuidData"), uuid.toRfc4122()));
        if (tag)
            tags.append(tag);
    }
    domain->addTags(tags);
    return domain;
}

// Identifiers count up from 1 and are not reused after a removal, so a stale one cannot remove a
// later observer.
quint64 VKTSemanticDomain::addObserver(Observer observer)
{
    const quint64 identifier = m_nextObserver++;
    m_observers.emplace(identifier, std::move(observer));
    return identifier;
}

void VKTSemanticDomain::removeObserver(quint64 identifier)
{
    m_observers.erase(identifier);
}

// Agrees with operator==: [A, B] and [B, A] with the same flag hash alike. The value changes when
// tags or the flag change, so a domain hashed by value must not be edited while it serves as a
// key.
size_t VKTSemanticDomain::hash() const
{
    return qHash(m_tagIDs) ^ size_t(m_aggregated ? 1 : 0);
}
