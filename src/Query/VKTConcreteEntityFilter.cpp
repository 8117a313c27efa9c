/*
 * Turns an entity filter paired with a result type into an ephemeral query term. make() copies the
 * filter's input type, entities and mode, so later changes to the source filter do not reach this
 * object. queryTerm() builds the term from those copies on demand and keeps it, and the input kind
 * decides which term builder runs. Equality and hash rest on the same four copied values, leaving
 * out the source filter and the built term.
 */
#include "Query/VKTConcreteEntityFilter.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"

using namespace Qt::StringLiterals;

namespace {

// Entities of another class are dropped without notice, as are null pointers, because dynamic_cast
// gives null for both. The list follows the set's iteration order, which is unspecified.
template<class T> QList<T *> concreteEntityFilterEntitiesOfClass(const QSet<VKTEntity *> &entities)
{
    QList<T *> list;
    list.reserve(entities.size());
    for (VKTEntity *entity : entities) {
        if (auto *typed = dynamic_cast<T *>(entity))
            list.append(typed);
    }
    return list;
}

} // namespace

VKTConcreteEntityFilterPointer
VKTConcreteEntityFilter::make(const VKTEntityFilterPointer &entityFilter,
                              const VKTResultType &resultType)
{
    // The filter is dereferenced right below, so callers must pass a non-null one.
    TAVREL_PARAMETER_ASSERT(entityFilter);
    VKTConcreteEntityFilterPointer filter(new VKTConcreteEntityFilter);
    filter->m_entityFilter = entityFilter;
    filter->m_inputType = entityFilter->inputType();
    filter->m_entities = entityFilter->entities();
    filter->m_mode = entityFilter->mode();
    filter->m_resultType = resultType;
    // Null entities get no ID, so this list can be shorter than m_entities and the two must not be
    // matched by position.
    for (const VKTEntity *entity : std::as_const(filter->m_entities)) {
        if (entity)
            filter->m_entityIDs.append(entity->objectID());
    }
    return filter;
}

VKTEphemeralQueryTermPointer VKTConcreteEntityFilter::queryTerm()
{
    // Only a non-null term is kept: for a pair that yields null, each call runs buildQueryTerm()
    // again.
    if (!m_queryTerm)
        m_queryTerm = buildQueryTerm();
    return m_queryTerm;
}

VKTEphemeralQueryTermPointer VKTConcreteEntityFilter::buildQueryTerm() const
{
    namespace Filters = VKTEphemeralQueryTermFilters;
    // Unserved pairs leave here, so the branches below need not check whether the input and result
    // types fit together.
    if (!VKTEntityFilter::servesResultType(m_inputType, m_resultType))
        return nullptr;
    const bool quotations = m_resultType.entityType == VKTEntityTypeQuotation;
    switch (m_inputType.entityType) {
    case VKTEntityTypeTag: {
        VKTEphemeralQueryTermPointer term = Filters::quotationFilterByTags(
            concreteEntityFilterEntitiesOfClass<VKTTag>(m_entities), m_mode);
        // The tag term selects quotations. When links are wanted it becomes the inner term of a
        // link filter: tag T with a link result gives the quotation-quotation links filtered by
        // the quotations that match T.
        return quotations ? term
                          : Filters::linkFilterByQueryTerm(term, VKTLinkTypeQuotationQuotation);
    }
    case VKTEntityTypeRelation:
        return Filters::linkFilterByRelations(
            concreteEntityFilterEntitiesOfClass<VKTRelation>(m_entities), m_resultType.linkType,
            m_mode);
    case VKTEntityTypeGroup: {
        const QList<VKTEntityGroup *> groups
            = concreteEntityFilterEntitiesOfClass<VKTEntityGroup>(m_entities);
        const VKTEntityType itemType = VKTEntityType(m_inputType.itemEntityType);
        // Groups of the result's own kind filter it directly: document groups with a document
        // result need no inner term. This test must come before the tag test, or a tag result
        // would get tag-tag links instead of tags.
        if (m_resultType.entityType == itemType)
            return Filters::entityFilterByGroups(groups, itemType, m_mode);
        if (itemType == VKTEntityTypeTag)
            return Filters::linkFilterByQueryTerm(
                Filters::entityFilterByGroups(groups, VKTEntityTypeTag, m_mode), VKTLinkTypeTagTag);
        // What remains goes through the documents in the groups to their quotations, and from
        // there to quotation links unless quotations themselves are the result.
        VKTEphemeralQueryTermPointer term
            = Filters::quotationFilterByDocumentGroups(groups, m_mode);
        return quotations ? term
                          : Filters::linkFilterByQueryTerm(term, VKTLinkTypeQuotationQuotation);
    }
    default:
        return nullptr;
    }
}

bool VKTConcreteEntityFilter::isEqual(const VKTConcreteEntityFilter &other) const
{
    // Entities are compared as a set of pointers, so order does not matter, but two objects
    // standing for the same stored entity in different contexts count as different.
    return VKTResultTypeEquals(m_resultType, other.m_resultType)
        && VKTResultTypeEquals(m_inputType, other.m_inputType) && m_entities == other.m_entities
        && m_mode == other.m_mode;
}

quint64 VKTConcreteEntityFilter::hash() const
{
    // Mixes in just the fields isEqual() compares, so equal filters hash alike. A field added to
    // one must be added to the other.
    quint64 hash = VKTResultTypeHash(m_resultType) * 31u + VKTResultTypeHash(m_inputType) + 961u;
    hash = hash * 31u + VKTEntityFilterEntitySetHash(m_entities);
    return hash * 31u + m_mode;
}

QString VKTConcreteEntityFilter::description() const
{
    return u"ConcreteEntityFilter(inputType: %1, entities: %2, mode: %3, resultType: %4)"_s.arg(
        NSStringFromVKTResultType(m_inputType), VKTEntityFilterEntitiesDescription(m_entities),
        QString::number(m_mode), NSStringFromVKTResultType(m_resultType));
}
