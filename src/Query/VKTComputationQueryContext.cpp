#include "Query/VKTComputationQueryContext.h"

#include "Query/VKTComputationCustomQueryTerm.h"
#include "Query/VKTComputationQueryContext_p.h"
#include "Query/VKTEntity+VKTQueries.h"

#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

const QString VKTComputationQueryContextDidInvalidate
    = u"VKTComputationQueryContextDidInvalidate"_s;
const QString VKTComputationQueryContextInvalidatedQueryTerms
    = u"VKTComputationQueryContextInvalidatedQueryTerms"_s;
const QString VKTComputationQueryContextDidFinishComputation
    = u"VKTComputationQueryContextDidFinishComputation"_s;
const QString VKTComputationQueryContextValidatedQueryTerms
    = u"VKTComputationQueryContextValidatedQueryTerms"_s;

VKTComputationQueryContext::VKTComputationQueryContext()
    : d(std::make_unique<VKTComputationQueryContextPrivate>())
    , m_caches(makeCacheState())
{ }

VKTComputationQueryContext::~VKTComputationQueryContext() = default;

std::shared_ptr<VKTComputationQueryContext>
VKTComputationQueryContext::make(const std::shared_ptr<Platform::ManagedObjectContext> &context)
{
    std::shared_ptr<VKTComputationQueryContext> queryContext(new VKTComputationQueryContext);
    queryContext->d->context = context;
    return queryContext;
}

std::shared_ptr<Platform::ManagedObjectContext> VKTComputationQueryContext::context() const
{
    return d->context.lock();
}

VKTComputationQueryTermPointer VKTComputationQueryContext::queryTermWithResultType(
    const VKTResultType &resultType, quint64 operation, const VKTQueryArguments &arguments,
    const VKTComputationQueryTerms &subTerms)
{
    return VKTComputationQueryTerm::make(resultType, operation, arguments, subTerms,
                                         shared_from_this());
}

std::shared_ptr<VKTComputationCustomQueryTerm>
VKTComputationQueryContext::customQueryTermWithCalculationBlock(CalculationBlock calculationBlock,
                                                                ValidationBlock validationBlock)
{
    return VKTComputationCustomQueryTerm::make(std::move(calculationBlock),
                                               std::move(validationBlock), shared_from_this());
}

VKTComputationQueryTermPointer
VKTComputationQueryContext::registeredQueryTerm(const VKTComputationQueryTerm &term) const
{
    Q_UNUSED(term);
    return {};
}

VKTComputationQueryTerms VKTComputationQueryContext::registeredQueryTerms() const
{
    return {};
}

QList<std::shared_ptr<VKTComputationCustomQueryTerm>>
VKTComputationQueryContext::registeredCustomQueryTerms() const
{
    return {};
}

void VKTComputationQueryContext::registerQueryTerm(const VKTComputationQueryTermPointer &term)
{
    Q_UNUSED(term);
}

void VKTComputationQueryContext::deregisterQueryTerm(const VKTComputationQueryTerm *term)
{
    Q_UNUSED(term);
}

void VKTComputationQueryContext::registerCustomQueryTerm(
    const std::shared_ptr<VKTComputationCustomQueryTerm> &term)
{
    Q_UNUSED(term);
}

void VKTComputationQueryContext::deregisterCustomQueryTerm(
    const VKTComputationCustomQueryTerm *term)
{
    Q_UNUSED(term);
}

void VKTComputationQueryContext::invalidateQueryTerm(VKTComputationQueryTerm *term)
{
    Q_UNUSED(term);
}

void VKTComputationQueryContext::invalidateCustomQueryTerm(VKTComputationCustomQueryTerm *term)
{
    Q_UNUSED(term);
}

void VKTComputationQueryContext::invalidate() { }

void VKTComputationQueryContext::revalidate()
{
    invalidate();
    validate();
}

bool VKTComputationQueryContext::isValid() const
{
    return false;
}

bool VKTComputationQueryContext::isValidatingQueryTerms() const
{
    return false;
}

bool VKTComputationQueryContext::containsEntityWithResultType(const VKTResultType &resultType,
                                                              const Platform::ObjectSet &objects)
{
    Q_UNUSED(resultType);
    Q_UNUSED(objects);
    return false;
}

bool VKTComputationQueryContext::containsEntityWithEntityType(VKTEntityType entityType,
                                                              const Platform::ObjectSet &objects)
{
    Q_UNUSED(entityType);
    Q_UNUSED(objects);
    return false;
}

void VKTComputationQueryContext::setEntityTermResolver(EntityTermResolver resolver)
{
    d->entityTermResolver = std::move(resolver);
}

VKTComputationQueryTermPointer
VKTComputationQueryContext::computationQueryTermOfEntity(VKTEntity *entity) const
{
    // Without a resolver, the smart code's or smart group's own definition.
    return d->entityTermResolver ? d->entityTermResolver(entity)
                                 : VKTEntityQueries::smartEntityComputationQueryTerm(entity);
}
