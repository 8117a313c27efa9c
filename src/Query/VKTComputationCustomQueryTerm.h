#pragma once

#include "Platform/Foundation/Object.h"
#include "Query/VKTComputationQueryContext.h"

#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>

/*!
    \brief A query term whose result is any value that a block calculates, and whose
    invalidation a second block decides; it joins the registry, change handling and passes of
    its query context like a computation term, after the computation terms of each pass.

    Made only by VKTComputationQueryContext::customQueryTermWithCalculationBlock(). Key-value
    observing: "result" is announced by setResult(); "validResult" depends on it.

    \note Thread: the object context's queue; the calculation block runs on the pass's thread in
    the context it is given.
*/
class VKTComputationCustomQueryTerm
    : public Platform::Object,
      public std::enable_shared_from_this<VKTComputationCustomQueryTerm>
{
    TAVREL_OBJECT(VKTComputationCustomQueryTerm, Platform::Object)
public:
    using CalculationBlock = VKTComputationQueryContext::CalculationBlock;
    using ValidationBlock = VKTComputationQueryContext::ValidationBlock;

    // Missing blocks or context fail "Invalid parameter not satisfying: %@" ("calculationBlock",
    // "validationBlock", "context"). Registers the term.
    static std::shared_ptr<VKTComputationCustomQueryTerm>
    make(CalculationBlock calculationBlock, ValidationBlock validationBlock,
         const std::shared_ptr<VKTComputationQueryContext> &context);
    ~VKTComputationCustomQueryTerm() override;

    std::shared_ptr<VKTComputationQueryContext> context() const { return m_context.lock(); }
    bool isRegistered() const { return m_registered; }

    QVariant calculateResultInContext(Platform::ManagedObjectContext *context) const;
    bool shouldInvalidateForInsertedObjects(const Platform::ObjectSet &inserted,
                                            const Platform::ObjectSet &updated,
                                            const Platform::ObjectSet &deleted) const;
    void invalidate();

    // None (an invalid variant) until the first pass.
    QVariant result() const;
    void setResult(const QVariant &result);
    bool isValid() const { return m_valid.load(); }
    void setValid(bool valid) { m_valid.store(valid); }
    // synchronousValidate() of the query context, then result().
    QVariant validResult() const;

private:
    VKTComputationCustomQueryTerm();

    CalculationBlock m_calculationBlock;
    ValidationBlock m_validationBlock;
    std::weak_ptr<VKTComputationQueryContext> m_context;
    bool m_registered = false;
    std::atomic<bool> m_valid { false };
    mutable std::mutex m_resultMutex;
    QVariant m_result;
};
