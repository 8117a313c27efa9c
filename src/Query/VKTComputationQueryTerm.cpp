#include "Query/VKTComputationQueryTerm.h"

#include "ModelKit/Model/VKTEntity.h"
#include "Query/VKTComputationQueryContext.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTComputationQueryTerm::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTComputationQueryTerm>(u"VKTComputationQueryTerm"_s)
              .build();
    return info;
}

VKTComputationQueryTerm::VKTComputationQueryTerm() = default;

VKTComputationQueryTerm::~VKTComputationQueryTerm() = default;

VKTComputationQueryTermPointer
VKTComputationQueryTerm::make(const VKTResultType &resultType, quint64 operation,
                              const VKTQueryArguments &arguments,
                              const VKTComputationQueryTerms &subTerms,
                              const std::shared_ptr<VKTComputationQueryContext> &context)
{
    // Skeleton: stores the description; no checks, no sharing.
    VKTComputationQueryTermPointer term(new VKTComputationQueryTerm);
    term->m_resultType = resultType;
    term->m_operation = operation;
    term->m_arguments = arguments;
    term->m_subTerms = subTerms;
    term->m_context = context;
    term->m_entityClass = VKTEntityClassFromResultType(resultType);
    return term;
}

Platform::Predicate VKTComputationQueryTerm::combinePredicate(const Platform::Predicate &predicate,
                                                              const VKTResultType &resultType)
{
    Q_UNUSED(resultType);
    return predicate;
}

VKTResultIDs VKTComputationQueryTerm::resultIDs() const
{
    std::lock_guard lock(m_resultMutex);
    return m_resultIDs;
}

void VKTComputationQueryTerm::setResultIDs(const VKTResultIDs &resultIDs)
{
    std::lock_guard lock(m_resultMutex);
    m_resultIDs = resultIDs;
}

QSet<VKTEntity *> VKTComputationQueryTerm::result() const
{
    return {};
}

qsizetype VKTComputationQueryTerm::resultCount() const
{
    return resultIDs().size();
}

VKTResultIDs VKTComputationQueryTerm::validResultIDs() const
{
    return resultIDs();
}

QSet<VKTEntity *> VKTComputationQueryTerm::validResult() const
{
    return result();
}

QSet<VKTEntity *>
VKTComputationQueryTerm::filterEntitiesByResult(const QSet<VKTEntity *> &entities) const
{
    Q_UNUSED(entities);
    return {};
}

QSet<VKTEntity *>
VKTComputationQueryTerm::filterEntitiesByValidResult(const QSet<VKTEntity *> &entities) const
{
    Q_UNUSED(entities);
    return {};
}

QList<VKTEntity *>
VKTComputationQueryTerm::filterOrderedEntitiesByResult(const QList<VKTEntity *> &entities) const
{
    Q_UNUSED(entities);
    return {};
}

QList<VKTEntity *> VKTComputationQueryTerm::filterOrderedEntitiesByValidResult(
    const QList<VKTEntity *> &entities) const
{
    Q_UNUSED(entities);
    return {};
}

bool VKTComputationQueryTerm::containsEntityInResult(const VKTEntity *entity) const
{
    Q_UNUSED(entity);
    return false;
}

bool VKTComputationQueryTerm::containsEntityInValidResult(const VKTEntity *entity) const
{
    Q_UNUSED(entity);
    return false;
}

void VKTComputationQueryTerm::invalidate() { }

bool VKTComputationQueryTerm::isEqual(const VKTComputationQueryTerm &other) const
{
    return this == &other;
}

QString VKTComputationQueryTerm::description() const
{
    return {};
}

QString
VKTComputationQueryTerm::descriptionWithContext(Platform::ManagedObjectContext *context) const
{
    Q_UNUSED(context);
    return {};
}

QString
VKTComputationQueryTerm::subtreeDescriptionWithDepth(quint64 depth,
                                                     Platform::ManagedObjectContext *context) const
{
    Q_UNUSED(depth);
    Q_UNUSED(context);
    return {};
}
