#include "Query/VKTComputationCustomQueryTerm.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTComputationCustomQueryTerm::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTComputationCustomQueryTerm>(
                                 u"VKTComputationCustomQueryTerm"_s)
                                 .build();
    return info;
}

VKTComputationCustomQueryTerm::VKTComputationCustomQueryTerm() = default;

VKTComputationCustomQueryTerm::~VKTComputationCustomQueryTerm() = default;

std::shared_ptr<VKTComputationCustomQueryTerm>
VKTComputationCustomQueryTerm::make(CalculationBlock calculationBlock,
                                    ValidationBlock validationBlock,
                                    const std::shared_ptr<VKTComputationQueryContext> &context)
{
    std::shared_ptr<VKTComputationCustomQueryTerm> term(new VKTComputationCustomQueryTerm);
    term->m_calculationBlock = std::move(calculationBlock);
    term->m_validationBlock = std::move(validationBlock);
    term->m_context = context;
    return term;
}

QVariant VKTComputationCustomQueryTerm::calculateResultInContext(
    Platform::ManagedObjectContext *context) const
{
    return m_calculationBlock ? m_calculationBlock(context) : QVariant();
}

bool VKTComputationCustomQueryTerm::shouldInvalidateForInsertedObjects(
    const Platform::ObjectSet &inserted, const Platform::ObjectSet &updated,
    const Platform::ObjectSet &deleted) const
{
    return m_validationBlock && m_validationBlock(inserted, updated, deleted);
}

void VKTComputationCustomQueryTerm::invalidate() { }

QVariant VKTComputationCustomQueryTerm::result() const
{
    std::lock_guard lock(m_resultMutex);
    return m_result;
}

void VKTComputationCustomQueryTerm::setResult(const QVariant &result)
{
    std::lock_guard lock(m_resultMutex);
    m_result = result;
}

QVariant VKTComputationCustomQueryTerm::validResult() const
{
    return result();
}
