/*
 * Holds a calculation block and a validation block together with the last result stored for them.
 * make() registers the term with its query context, which invalidates it at once; the destructor
 * takes it out again. The term refers to the query context weakly, so invalidate() does nothing
 * once that is gone, while the result can still be read.
 */
#include "Query/VKTComputationCustomQueryTerm.h"

#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTComputationCustomQueryTerm::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTComputationCustomQueryTerm>(
              u"VKTComputationCustomQueryTerm"_s)
              .readOnly(u"result"_s, &VKTComputationCustomQueryTerm::result)
              .manual(u"result"_s)
              .readOnly(u"validResult"_s, &VKTComputationCustomQueryTerm::validResult)
              .affecting(u"validResult"_s, { u"result"_s })
              .build();
    return info;
}

VKTComputationCustomQueryTerm::VKTComputationCustomQueryTerm() = default;

VKTComputationCustomQueryTerm::~VKTComputationCustomQueryTerm()
{
    if (!m_registered)
        return;
    // The registry is keyed by the term's address, so the entry has to go before that address can
    // be used again.
    if (const std::shared_ptr<VKTComputationQueryContext> context = m_context.lock())
        context->deregisterCustomQueryTerm(this);
}

std::shared_ptr<VKTComputationCustomQueryTerm>
VKTComputationCustomQueryTerm::make(CalculationBlock calculationBlock,
                                    ValidationBlock validationBlock,
                                    const std::shared_ptr<VKTComputationQueryContext> &context)
{
    TAVREL_PARAMETER_ASSERT(calculationBlock);
    TAVREL_PARAMETER_ASSERT(validationBlock);
    TAVREL_PARAMETER_ASSERT(context);
    std::shared_ptr<VKTComputationCustomQueryTerm> term(new VKTComputationCustomQueryTerm);
    term->m_calculationBlock = std::move(calculationBlock);
    term->m_validationBlock = std::move(validationBlock);
    term->m_context = context;
    // Comes after the blocks, the context and the shared owner are in place: registering
    // invalidates the term, and during a pass that calls shared_from_this() on it.
    context->registerCustomQueryTerm(term);
    term->m_registered = true;
    return term;
}

QVariant VKTComputationCustomQueryTerm::calculateResultInContext(
    Platform::ManagedObjectContext *context) const
{
    return m_calculationBlock(context);
}

bool VKTComputationCustomQueryTerm::shouldInvalidateForInsertedObjects(
    const Platform::ObjectSet &inserted, const Platform::ObjectSet &updated,
    const Platform::ObjectSet &deleted) const
{
    return m_validationBlock(inserted, updated, deleted);
}

void VKTComputationCustomQueryTerm::invalidate()
{
    if (const std::shared_ptr<VKTComputationQueryContext> context = m_context.lock())
        context->invalidateCustomQueryTerm(this);
}

QVariant VKTComputationCustomQueryTerm::result() const
{
    std::lock_guard lock(m_resultMutex);
    return m_result;
}

void VKTComputationCustomQueryTerm::setResult(const QVariant &result)
{
    // Both announcements stay outside the mutex, which is not recursive: an observer that reads
    // result() while being told would otherwise lock it a second time on the same thread.
    willChangeValueForKey(u"result"_s);
    {
        std::lock_guard lock(m_resultMutex);
        m_result = result;
    }
    didChangeValueForKey(u"result"_s);
}

QVariant VKTComputationCustomQueryTerm::validResult() const
{
    // Without a query context the last stored result is returned as it is.
    if (const std::shared_ptr<VKTComputationQueryContext> context = m_context.lock())
        context->synchronousValidate();
    return result();
}
