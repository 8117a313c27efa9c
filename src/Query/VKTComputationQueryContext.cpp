#include "Query/VKTComputationQueryContext.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationCustomQueryTerm.h"
#include "Query/VKTComputationQueryContext_p.h"
#include "Query/VKTEntity+VKTQueries.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

const QString VKTComputationQueryContextDidInvalidate
    = u"VKTComputationQueryContextDidInvalidate"_s;
const QString VKTComputationQueryContextInvalidatedQueryTerms
    = u"VKTComputationQueryContextInvalidatedQueryTerms"_s;
const QString VKTComputationQueryContextDidFinishComputation
    = u"VKTComputationQueryContextDidFinishComputation"_s;
const QString VKTComputationQueryContextValidatedQueryTerms
    = u"VKTComputationQueryContextValidatedQueryTerms"_s;

namespace {

qint64 queryContextSteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 1/60 s, the delay that coalesces a burst of changes into one pass.
constexpr std::chrono::duration<double> queryContextValidationDelay { 0.016666666666666666 };

// The timer's action: asks the object context to validate on its own queue. A query context that
// is gone by then is not called.
void performQueryContextValidateFromTimer(const std::weak_ptr<VKTComputationQueryContext> &weak)
{
    const std::shared_ptr<VKTComputationQueryContext> queryContext = weak.lock();
    if (!queryContext)
        return;
    queryContext->noteTimerFired();
    if (const std::shared_ptr<Platform::ManagedObjectContext> context = queryContext->context()) {
        context->perform([weak] {
            if (const std::shared_ptr<VKTComputationQueryContext> strong = weak.lock())
                strong->validate();
        });
    }
}

// During a pass a changed term is marked, and invalidated once the pass has applied its results;
// otherwise it is invalidated at once.
template<typename Term, typename Marks>
void queryContextInvalidateOrMark(VKTComputationQueryContextPrivate &d, Term *term, Marks &marks)
{
    if (d.validatingQueryTerms) {
        std::shared_ptr<Term> strong = term->shared_from_this();
        std::lock_guard lock(d.modifiedMutex);
        // Looked at again under the mutex the end of a pass takes the marks under: a pass that
        // ended meanwhile would never see the mark.
        if (d.validatingQueryTerms) {
            if (!marks)
                marks.emplace();
            marks->insert(term, std::move(strong));
            return;
        }
    }
    term->setValid(false);
}

} // namespace

VKTComputationQueryContext::VKTComputationQueryContext()
    : d(std::make_unique<VKTComputationQueryContextPrivate>())
    , m_caches(makeCacheState())
{
    d->queue = std::make_shared<Platform::OperationQueue>();
    d->queue->setMaxConcurrentOperationCount(1);
    // Smart codes and groups answer their own definitions' terms unless a resolver is set.
    d->entityTermResolver = &VKTEntityQueries::smartEntityComputationQueryTerm;
}

VKTComputationQueryContext::~VKTComputationQueryContext()
{
    if (d->changeObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(d->changeObserver);
    if (d->saveObserver)
        Platform::NotificationCenter::defaultCenter().removeObserver(d->saveObserver);
    invalidateTimer();
    d->queue->cancelAllOperations();
    // Off the main thread (the last owner let go on a pass's thread) the queue is not waited
    // for here: a pass cannot wait for itself, so a thread of its own releases the queue.
    if (!Platform::isMainThread())
        std::thread([queue = std::move(d->queue)]() mutable { queue.reset(); }).detach();
}

std::shared_ptr<VKTComputationQueryContext>
VKTComputationQueryContext::make(const std::shared_ptr<Platform::ManagedObjectContext> &context)
{
    TAVREL_PARAMETER_ASSERT(context);
    std::shared_ptr<VKTComputationQueryContext> queryContext(new VKTComputationQueryContext);
    queryContext->d->context = context;
    queryContext->d->contextAddress = context.get();
    queryContext->d->mainQueueContext
        = context->concurrencyType() == Platform::ManagedObjectContext::ConcurrencyType::MainQueue;
    const std::weak_ptr<VKTComputationQueryContext> weak = queryContext;
    queryContext->d->changeObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, context.get(),
        [weak](const Platform::Notification &notification) {
            if (const std::shared_ptr<VKTComputationQueryContext> strong = weak.lock())
                strong->invalidateQueryTermsWithNotification(notification);
        },
        u"VKTComputationQueryContext"_s);
    queryContext->d->saveObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextDidSaveNotification, context.get(),
        [weak](const Platform::Notification &notification) {
            if (const std::shared_ptr<VKTComputationQueryContext> strong = weak.lock())
                strong->invalidateQueryTermsAfterSave(notification);
        },
        u"VKTComputationQueryContext"_s);
    queryContext->d->valid = false;
    queryContext->scheduleTimer();
    return queryContext;
}

std::shared_ptr<Platform::ManagedObjectContext> VKTComputationQueryContext::context() const
{
    return d->context.lock();
}

bool VKTComputationQueryContext::isQueryContextOf(
    const Platform::ManagedObjectContext *context) const
{
    // An object context that still exists is the one at its address; the count is only read.
    return context && d->contextAddress == context && !d->context.expired();
}

VKTComputationQueryTermPointer VKTComputationQueryContext::queryTermWithResultType(
    const VKTResultType &resultType, quint64 operation, const VKTQueryArguments &arguments,
    const VKTComputationQueryTerms &subTerms)
{
    return VKTComputationQueryTerm::make(resultType, operation, arguments, subTerms, this);
}

std::shared_ptr<VKTComputationCustomQueryTerm>
VKTComputationQueryContext::customQueryTermWithCalculationBlock(CalculationBlock calculationBlock,
                                                                ValidationBlock validationBlock)
{
    return VKTComputationCustomQueryTerm::make(std::move(calculationBlock),
                                               std::move(validationBlock), shared_from_this());
}

// --- Registry ---------------------------------------------------------------------------------
//
// The terms that a lookup makes strong are kept until the mutex is released: a term whose last
// owner let go meanwhile is then destroyed outside the lock, where it deregisters itself.

VKTComputationQueryTermPointer
VKTComputationQueryContext::registeredQueryTerm(const VKTComputationQueryTerm &term) const
{
    VKTComputationQueryTerms held;
    std::lock_guard lock(d->registryMutex);
    return d->lockedEqualQueryTerm(term, held);
}

VKTComputationQueryTerms VKTComputationQueryContext::registeredQueryTerms() const
{
    VKTComputationQueryTerms terms;
    std::lock_guard lock(d->registryMutex);
    terms.reserve(d->registeredTermCount);
    for (const VKTComputationQueryTerm *term : d->registeredTerms())
        d->lockedAppendQueryTerm(term, terms);
    return terms;
}

QList<std::shared_ptr<VKTComputationCustomQueryTerm>>
VKTComputationQueryContext::registeredCustomQueryTerms() const
{
    QList<std::shared_ptr<VKTComputationCustomQueryTerm>> terms;
    std::lock_guard lock(d->registryMutex);
    terms.reserve(d->customQueryTermReferences.size());
    for (const std::weak_ptr<VKTComputationCustomQueryTerm> &reference :
         std::as_const(d->customQueryTermReferences)) {
        if (std::shared_ptr<VKTComputationCustomQueryTerm> term = reference.lock())
            terms.append(std::move(term));
    }
    return terms;
}

VKTComputationQueryTermPointer
VKTComputationQueryContext::registerQueryTerm(const VKTComputationQueryTermPointer &term)
{
    if (!term)
        return nullptr;
    VKTComputationQueryTerms held;
    {
        std::lock_guard lock(d->registryMutex);
        // One probe of one hash for the lookup and the listing: the slot of the chain an equal
        // term would be in, made empty when there is none (an empty chain finds nothing, and
        // the term is then listed into it).
        const Platform::ObjectID followed = term->followedEntityID();
        const VKTComputationQueryTerm *&chain = followed.isNull()
            ? d->queryTermsByHash[term->hash()]
            : d->queryTermsByFollowedEntity.slot(followed);
        if (VKTComputationQueryTermPointer registered
            = d->lockedEqualQueryTermInChain(chain, *term, !followed.isNull(), held))
            return registered;
        d->listQueryTerm(term.get(), &chain);
        term->m_registered = true;
    }
    invalidateQueryTerm(term.get());
    return term;
}

void VKTComputationQueryContext::deregisterQueryTerm(const VKTComputationQueryTerm *term)
{
    std::lock_guard lock(d->registryMutex);
    d->unlistQueryTerm(term);
}

void VKTComputationQueryContext::registerCustomQueryTerm(
    const std::shared_ptr<VKTComputationCustomQueryTerm> &term)
{
    if (!term)
        return;
    {
        std::lock_guard lock(d->registryMutex);
        d->customQueryTermReferences.insert(term.get(), term);
    }
    invalidateCustomQueryTerm(term.get());
}

void VKTComputationQueryContext::deregisterCustomQueryTerm(
    const VKTComputationCustomQueryTerm *term)
{
    std::lock_guard lock(d->registryMutex);
    d->customQueryTermReferences.remove(term);
}

VKTComputationQueryTermPointer
VKTComputationQueryContextPrivate::lockedEqualQueryTerm(const VKTComputationQueryTerm &term,
                                                        VKTComputationQueryTerms &held) const
{
    const Platform::ObjectID followed = term.followedEntityID();
    return followed.isNull()
        ? lockedEqualQueryTermInChain(queryTermsByHash.value(term.hash(), nullptr), term, false,
                                      held)
        : lockedEqualQueryTermInChain(queryTermsByFollowedEntity.value(followed), term, true, held);
}

VKTComputationQueryTermPointer VKTComputationQueryContextPrivate::lockedEqualQueryTermInChain(
    const VKTComputationQueryTerm *first, const VKTComputationQueryTerm &term, bool following,
    VKTComputationQueryTerms &held)
{
    for (const VKTComputationQueryTerm *candidate = first; candidate; candidate
         = following ? candidate->m_registry.nextFollowing : candidate->m_registry.nextWithHash) {
        // The terms that follow one entity have hashes of their own: only those of the same
        // hash are made strong and compared.
        if (following && candidate != &term && candidate->hash() != term.hash())
            continue;
        VKTComputationQueryTermPointer strong = lockedQueryTerm(candidate, held);
        if (strong && (candidate == &term || strong->isEqual(term)))
            return strong;
    }
    return nullptr;
}

void VKTComputationQueryContextPrivate::listQueryTerm(const VKTComputationQueryTerm *term,
                                                      const VKTComputationQueryTerm **chainSlot)
{
    Links &links = term->m_registry;
    if (links.listing != 0)
        return;
    links.listing = ++listings;
    links.listPlace = registeredList.size();
    registeredList.push_back(term);
    ++registeredTermCount;

    // A term that follows an entity is found through the chain of that entity's terms (a few
    // at most), the others through the chain of their hash value: each term is in one of them.
    const Platform::ObjectID followed = term->followedEntityID();
    if (followed.isNull()) {
        const VKTComputationQueryTerm *&sameHash
            = chainSlot ? *chainSlot : queryTermsByHash[term->hash()];
        links.nextWithHash = sameHash;
        sameHash = term;
    } else {
        const VKTComputationQueryTerm *&following
            = chainSlot ? *chainSlot : queryTermsByFollowedEntity.slot(followed);
        links.nextFollowing = following;
        following = term;
    }
    const RuleKey ruleKey { term->operation(), term->resultType(), !followed.isNull() };
    if (!lastListedRule || !(lastListedRuleKey == ruleKey)) {
        lastListedRule = &queryTermsByRule[ruleKey];
        lastListedRuleKey = ruleKey;
    }
    RuleTerms &rule = *lastListedRule;
    links.previousOfRule = nullptr;
    links.nextOfRule = rule.first;
    if (rule.first)
        rule.first->m_registry.previousOfRule = term;
    rule.first = term;
    ++rule.count;

    for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
        if (subTerm && sameContext(*subTerm, *term) && subTerm->m_registry.listing != 0)
            subTerm->m_registry.parents.insert(term);
}

namespace {

// Takes \a term out of the singly linked chain that starts at \a first; answers whether the
// chain is empty now.
template<const VKTComputationQueryTerm *VKTComputationQueryContextPrivate::Links::*Next>
bool registryUnchain(
    const VKTComputationQueryTerm *&first, const VKTComputationQueryTerm *term,
    VKTComputationQueryContextPrivate::Links &(*linksOf)(const VKTComputationQueryTerm *))
{
    for (const VKTComputationQueryTerm **at = &first; *at; at = &(linksOf(*at).*Next)) {
        if (*at == term) {
            *at = linksOf(term).*Next;
            break;
        }
    }
    return first == nullptr;
}

} // namespace

void VKTComputationQueryContextPrivate::unlistQueryTerm(const VKTComputationQueryTerm *term)
{
    Links &links = term->m_registry;
    if (links.listing == 0)
        return;
    links.listing = 0;
    const auto linksOf = [](const VKTComputationQueryTerm *t) -> Links & { return t->m_registry; };
    registeredList[links.listPlace] = nullptr;
    --registeredTermCount;
    while (!registeredList.empty() && !registeredList.back())
        registeredList.pop_back();
    // The places left are given back, in order, once they outnumber the terms: each term
    // then moves once for at least as many that left.
    if (const std::size_t left = registeredList.size() - std::size_t(registeredTermCount);
        left > 1024 && left > std::size_t(registeredTermCount)) {
        std::size_t to = 0;
        for (const VKTComputationQueryTerm *listed : registeredList) {
            if (!listed)
                continue;
            listed->m_registry.listPlace = to;
            registeredList[to++] = listed;
        }
        registeredList.resize(to);
    }

    // The term is being destroyed, but what it was made with is still there.
    const Platform::ObjectID followed = term->followedEntityID();
    if (followed.isNull())
        if (auto found = queryTermsByHash.find(term->hash()); found != queryTermsByHash.end())
            if (registryUnchain<&Links::nextWithHash>(found.value(), term, linksOf))
                queryTermsByHash.erase(found);
    if (!followed.isNull())
        if (queryTermsByFollowedEntity.value(followed))
            if (registryUnchain<&Links::nextFollowing>(queryTermsByFollowedEntity.slot(followed),
                                                       term, linksOf))
                queryTermsByFollowedEntity.erase(followed);
    const RuleKey key { term->operation(), term->resultType(), !followed.isNull() };
    if (auto found = queryTermsByRule.find(key); found != queryTermsByRule.end()) {
        RuleTerms &rule = found.value();
        if (links.previousOfRule)
            linksOf(links.previousOfRule).nextOfRule = links.nextOfRule;
        else if (rule.first == term)
            rule.first = links.nextOfRule;
        if (links.nextOfRule)
            linksOf(links.nextOfRule).previousOfRule = links.previousOfRule;
        if (--rule.count == 0) {
            queryTermsByRule.erase(found);
            lastListedRule = nullptr;
        }
    }
    links.listPlace = 0;
    links.nextWithHash = links.nextFollowing = nullptr;
    links.previousOfRule = links.nextOfRule = nullptr;

    for (const VKTComputationQueryTermPointer &subTerm : term->subTerms())
        if (subTerm && sameContext(*subTerm, *term))
            subTerm->m_registry.parents.remove(term);
}

VKTComputationQueryTermPointer
VKTComputationQueryContextPrivate::lockedQueryTerm(const VKTComputationQueryTerm *term,
                                                   VKTComputationQueryTerms &held)
{
    return lockedAppendQueryTerm(term, held) ? held.constLast() : nullptr;
}

bool VKTComputationQueryContextPrivate::lockedAppendQueryTerm(const VKTComputationQueryTerm *term,
                                                              VKTComputationQueryTerms &terms)
{
    // The strong reference is made from the term's own weak one, in place: the const overload
    // of weak_from_this() converts it, and that conversion locks it into a temporary owner, which
    // would destroy the term here, under the mutex its destructor takes, when another thread
    // let go of it meanwhile. A term whose count reached zero (its destructor waits for the
    // mutex to deregister it) has none to give.
    VKTComputationQueryTermPointer strong;
    try {
        strong = const_cast<VKTComputationQueryTerm *>(term)->shared_from_this();
    } catch (const std::bad_weak_ptr &) {
        return false;
    }
    terms.append(std::move(strong));
    return true;
}

// --- Invalidation -----------------------------------------------------------------------------

void VKTComputationQueryContext::invalidateQueryTerm(VKTComputationQueryTerm *term)
{
    if (!term)
        return;
    queryContextInvalidateOrMark(*d, term, d->modifiedQueryTerms);
    invalidate();
}

void VKTComputationQueryContext::invalidateCustomQueryTerm(VKTComputationCustomQueryTerm *term)
{
    if (!term)
        return;
    queryContextInvalidateOrMark(*d, term, d->modifiedCustomQueryTerms);
    invalidate();
}

void VKTComputationQueryContext::invalidate()
{
    if (d->validatingQueryTerms) {
        d->valid = false;
        return;
    }
    if (d->valid.exchange(false))
        scheduleTimer();
}

void VKTComputationQueryContext::revalidate()
{
    invalidate();
    validate();
}

bool VKTComputationQueryContext::isValid() const
{
    return d->valid;
}

VKTComputationQueryContext::Timings VKTComputationQueryContext::lastTimings() const
{
    std::lock_guard lock(d->timingsMutex);
    return d->timings;
}

bool VKTComputationQueryContext::isValidatingQueryTerms() const
{
    return d->validatingQueryTerms;
}

bool VKTComputationQueryContext::containsEntityWithResultType(const VKTResultType &resultType,
                                                              const Platform::ObjectSet &objects)
{
    for (Platform::Object *object : objects) {
        const auto *entity = dynamic_cast<const VKTEntity *>(object);
        if (entity && VKTResultTypeFromEntity(entity) == resultType)
            return true;
    }
    return false;
}

bool VKTComputationQueryContext::containsEntityWithEntityType(VKTEntityType entityType,
                                                              const Platform::ObjectSet &objects)
{
    for (Platform::Object *object : objects) {
        const auto *entity = dynamic_cast<const VKTEntity *>(object);
        if (entity && entity->entityType() == entityType)
            return true;
    }
    return false;
}

// --- Timer ------------------------------------------------------------------------------------

void VKTComputationQueryContext::scheduleTimer()
{
    if (d->stopped)
        return;
    // Run-loop timers fire on the main thread only, and the timer is the main thread's to
    // change. A query context of a main-queue object context invalidated on another thread (a
    // term made or invalidated there) has it scheduled there, unless it is valid or running by
    // then. That of a private context gets none, as its thread's run loop would never fire one;
    // its terms are brought up to date by synchronousValidate().
    if (!Platform::isMainThread()) {
        if (d->mainQueueContext)
            Platform::DispatchQueue::main().async([weak = weak_from_this()] {
                if (const std::shared_ptr<VKTComputationQueryContext> strong = weak.lock())
                    if (!strong->isValid() && !strong->isValidatingQueryTerms())
                        strong->scheduleTimer();
            });
        return;
    }
    invalidateTimer();
    // After passes that failed in a row the next waits twice as long for each, up to some half
    // a minute: a store that keeps failing is not read again and again.
    const int failed = std::clamp(d->failedPasses.load(), 0, 11);
    const auto delay = queryContextValidationDelay * double(1 << failed);
    {
        std::lock_guard lock(d->timingsMutex);
        d->timings.timerScheduledAt = queryContextSteadyNanoseconds();
    }
    const std::weak_ptr<VKTComputationQueryContext> weak = weak_from_this();
    std::shared_ptr<Platform::Timer> timer = Platform::Timer::make(
        std::chrono::duration_cast<Platform::Clock::Duration>(delay), false,
        [weak](Platform::Timer &) { performQueryContextValidateFromTimer(weak); });
    Platform::RunLoop::main().addTimer(timer,
                                       Platform::RunLoopModes(Platform::RunLoopMode::Default)
                                           | Platform::RunLoopMode::ModalPanel);
    d->validateTimer = std::move(timer);
}

void VKTComputationQueryContext::noteTimerFired()
{
    std::lock_guard lock(d->timingsMutex);
    d->timings.timerFiredAt = queryContextSteadyNanoseconds();
}

void VKTComputationQueryContext::invalidateTimer()
{
    if (std::shared_ptr<Platform::Timer> timer = std::exchange(d->validateTimer, nullptr))
        timer->invalidate();
}

// --- Smart entities ---------------------------------------------------------------------------

void VKTComputationQueryContext::setEntityTermResolver(EntityTermResolver resolver)
{
    // No resolver restores the smart entities' own definitions.
    d->entityTermResolver = resolver
        ? std::move(resolver)
        : EntityTermResolver(&VKTEntityQueries::smartEntityComputationQueryTerm);
}

VKTComputationQueryTermPointer
VKTComputationQueryContext::computationQueryTermOfEntity(VKTEntity *entity) const
{
    return d->entityTermResolver ? d->entityTermResolver(entity) : nullptr;
}
