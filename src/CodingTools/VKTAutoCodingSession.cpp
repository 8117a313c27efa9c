/*
 * Searches the documents in scope for a string, walks through the hits and codes them with a tag.
 * The four commands go through findCurrentResult(), which searches first when there are no
 * results, otherwise finds the current hit again, and then runs the step that moves or codes. A
 * changed search setting drops the results, and a shared counter, the generation, makes late
 * answers of older searches count for nothing. Code All puts one creating action per document with
 * hits into a compound action, which reads what they need in advance. Each hook is optional and
 * tested before its call.
 */
#include "CodingTools/VKTAutoCodingSession.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionResult.h"
#include "Actions/VKTCompoundAction.h"
#include "CodingTools/CodingToolsLogging.h"
#include "CodingTools/VKTCodingLayer.h"
#include "Common/VKTProgressMonitor.h"
#include "Common/VKTProgressMonitorBatch.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "Interface/Search/VKTSearchScan.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Shell/VKTMetricsEvent.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

VKTDocument *autoCodingLive(const Platform::WeakRef<VKTDocument> &reference)
{
    // A weak reference can outlive its object, and an object can be deleted in its context while
    // still in memory; both count as gone.
    VKTDocument *document = reference.get();
    return document && !document->isDeleted() ? document : nullptr;
}

} // namespace

VKTAutoCodingSearcher::~VKTAutoCodingSearcher() = default;

void VKTAutoCodingDirectSearcher::search(const VKTAutoCodingSearchRequest &request,
                                         Completion completion)
{
    VKTAutoCodingResults results;
    // An empty search string skips the scan and delivers an empty list, which is a valid answer;
    // std::nullopt stands for a scan that did not finish. Either way the completion runs before
    // search() returns.
    if (!request.searchString.isEmpty()) {
        VKTSearchScanSettings settings;
        settings.searchString = request.searchString;
        settings.ignoreCase = request.ignoreCase;
        settings.useGrep = request.useGrep;
        settings.extendType = request.searchExtendType;
        settings.elementsType = VKTSearchElementsTypeContents;
        QList<Platform::ManagedObject *> entities(request.documents.begin(),
                                                  request.documents.end());
        QList<VKTSearchScanFound> found;
        bool complete = false;
        // The scan reports to the thread's monitor; the caller's, or one of its own.
        if (VKTProgressMonitor::hasCurrentProgressMonitor()) {
            complete = VKTSearchScan::scan(settings, entities, found);
        } else {
            VKTProgressMonitor monitor;
            monitor.performBlock(
                [&] { complete = VKTSearchScan::scan(settings, entities, found); });
        }
        if (!complete) {
            if (completion)
                completion(std::nullopt);
            return;
        }
        // The scan keeps the order of the entities it was given.
        qsizetype next = 0;
        // Both lists have the same order, so one pass is enough and next only moves forward. With
        // documents A, B, C and finds in B and C it goes from 0 to 1 and then to 2.
        for (const VKTSearchScanFound &entry : std::as_const(found)) {
            while (next < request.documents.size()
                   && request.documents[next]->objectID() != entry.entity)
                ++next;
            if (next == request.documents.size())
                break;
            VKTAutoCodingResult result { request.documents[next], {} };
            for (const VKTSearchScanHit &hit : entry.hits) {
                if (hit.type == VKTSearchResultLocationTypeContents && hit.locator)
                    result.locators.append(hit.locator);
            }
            // Results without a locator are dropped, because the cursor takes the first or last
            // locator of a result without asking whether there is one.
            if (!result.locators.isEmpty())
                results.append(std::move(result));
        }
    }
    if (completion)
        completion(results);
}

VKTAutoCodingSession::VKTAutoCodingSession(std::shared_ptr<Platform::ManagedObjectContext> context,
                                           std::shared_ptr<VKTAutoCodingSearcher> searcher,
                                           Hooks hooks)
    : m_context(std::move(context))
    , m_searcher(std::move(searcher))
    , m_hooks(std::move(hooks))
    , m_generation(std::make_shared<quint64>(0))
{
    TAVREL_PARAMETER_ASSERT(m_context != nullptr);
    TAVREL_PARAMETER_ASSERT(m_searcher != nullptr);
    // Watches this one context for deletions, since the results and the cursor refer to its
    // documents. The block captures this, so the destructor has to remove the observer.
    m_contextObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, m_context.get(),
        [this](const Platform::Notification &notification) {
            const QList<Platform::ManagedObject *> deleted
                = Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey);
            if (!deleted.isEmpty())
                documentsWereDeleted(
                    QSet<Platform::ManagedObject *>(deleted.begin(), deleted.end()));
        },
        u"VKTAutoCodingSession"_s);
}

VKTAutoCodingSession::~VKTAutoCodingSession()
{
    // Searches under way remember the old number and hold only a weak pointer to the counter, so
    // none of them touches this session any more. Raising it before cancel() covers an answer
    // given from inside that call.
    ++*m_generation;
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObservation);
    m_searcher->cancel();
}

// --- Settings -------------------------------------------------------------------------------

void VKTAutoCodingSession::setSearchString(const QString &searchString)
{
    // The same pattern holds for each setting below: an equal value keeps the results and the
    // cursor, a different one drops them, because they belong to the old settings.
    if (m_searchString == searchString)
        return;
    m_searchString = searchString;
    clearResults();
}

void VKTAutoCodingSession::setIgnoreCase(bool ignoreCase)
{
    if (m_ignoreCase == ignoreCase)
        return;
    m_ignoreCase = ignoreCase;
    clearResults();
}

void VKTAutoCodingSession::setUseGrep(bool useGrep)
{
    if (m_useGrep == useGrep)
        return;
    m_useGrep = useGrep;
    clearResults();
}

VKTTag *VKTAutoCodingSession::tag() const
{
    VKTTag *tag = m_tag.get();
    // A deleted tag reads as none, and validateCommand() then refuses both coding commands.
    return tag && !tag->isDeleted() ? tag : nullptr;
}

void VKTAutoCodingSession::setTag(VKTTag *tag)
{
    if (m_tag.get() == tag)
        return;
    m_tag = tag;
    clearResults();
}

void VKTAutoCodingSession::setExtendType(quint64 extendType)
{
    if (m_extendType == extendType)
        return;
    m_extendType = extendType;
    clearResults();
}

void VKTAutoCodingSession::setScopeType(quint64 scopeType)
{
    if (m_scopeType == scopeType)
        return;
    m_scopeType = scopeType;
    clearResults();
}

VKTEntityGroup *VKTAutoCodingSession::documentGroup() const
{
    VKTEntityGroup *group = m_documentGroup.get();
    return group && !group->isDeleted() ? group : nullptr;
}

void VKTAutoCodingSession::setDocumentGroup(VKTEntityGroup *documentGroup)
{
    if (m_documentGroup.get() == documentGroup)
        return;
    m_documentGroup = documentGroup;
    clearResults();
}

VKTAutoCodingSettings VKTAutoCodingSession::settings() const
{
    return VKTAutoCodingSettings(m_searchString, m_ignoreCase, m_useGrep, tag(), m_extendType,
                                 m_scopeType, documentGroup());
}

void VKTAutoCodingSession::applySettings(const VKTAutoCodingSettings &settings)
{
    // Sets the fields directly and not through the setters, so the results are cleared once, and
    // also when the settings equal the present ones.
    m_searchString = settings.searchString();
    m_ignoreCase = settings.ignoreCase();
    m_useGrep = settings.useGrep();
    m_tag = settings.tag();
    m_extendType = settings.extendType();
    m_scopeType = settings.scopeType();
    m_documentGroup = settings.documentGroup();
    clearResults();
}

// --- State ----------------------------------------------------------------------------------

VKTDocument *VKTAutoCodingSession::currentDocument() const
{
    return autoCodingLive(m_currentDocument);
}

VKTDocument *VKTAutoCodingSession::lastUsedDocument() const
{
    return autoCodingLive(m_lastUsedDocument);
}

QList<VKTDocument *> VKTAutoCodingSession::searchedDocuments() const
{
    QList<VKTDocument *> documents;
    switch (m_scopeType) {
    case VKTAutoCodingScopeTypeDocument: {
        VKTDocument *active = m_hooks.activeDocument ? m_hooks.activeDocument() : nullptr;
        if (active && !active->isDeleted())
            documents.append(active);
        break;
    }
    case VKTAutoCodingScopeTypeAllDocuments:
    case VKTAutoCodingScopeTypeDocumentGroup: {
        // Unset means no narrowing, for the scope of all documents. A group that is gone or has no
        // members leaves the switch before the fetch, with an empty list.
        std::optional<QSet<VKTEntity *>> members;
        if (m_scopeType == VKTAutoCodingScopeTypeDocumentGroup) {
            VKTEntityGroup *group = documentGroup();
            if (!group)
                break;
            members = VKTEntityGroupQueries::validAllEntities(group);
            if (members->isEmpty())
                break;
        }
        // Every document in the default order of documents, then narrowed to the group.
        const QList<Platform::SortDescriptor> order
            = VKTEntityGroupings::defaultSortDescriptorsForResultType(
                  VKTResultTypeWithEntityType(VKTEntityTypeDocument))
                  .value_or(QList<Platform::SortDescriptor>());
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *m_context, VKTDocument::entityName(), {}, order)) {
            auto *document = dynamic_cast<VKTDocument *>(object);
            if (document && (!members || members->contains(document)))
                documents.append(document);
        }
        break;
    }
    default:
        break;
    }
    // The filter applies in each scope, to the active document too; when the hook yields no set,
    // the list stays as it is.
    if (!documents.isEmpty() && m_hooks.globalFilteredDocuments) {
        if (const auto filtered = m_hooks.globalFilteredDocuments()) {
            documents.removeIf(
                [&filtered](VKTDocument *document) { return !filtered->contains(document); });
        }
    }
    return documents;
}

bool VKTAutoCodingSession::hasDocumentsInScope() const
{
    // Answers without building the list and without asking the global filter, so
    // searchedDocuments() can still come out empty after a true here.
    switch (m_scopeType) {
    case VKTAutoCodingScopeTypeDocument: {
        VKTDocument *active = m_hooks.activeDocument ? m_hooks.activeDocument() : nullptr;
        return active && !active->isDeleted();
    }
    case VKTAutoCodingScopeTypeAllDocuments:
        return Platform::ObjectStoreConvenience::countOf(*m_context, VKTDocument::entityName()) > 0;
    case VKTAutoCodingScopeTypeDocumentGroup: {
        VKTEntityGroup *group = documentGroup();
        return group && !VKTEntityGroupQueries::validAllEntities(group).isEmpty();
    }
    default:
        return false;
    }
}

bool VKTAutoCodingSession::validateCommand(VKTAutoCodingCommand command) const
{
    if (m_searchString.isEmpty()
        || Platform::ObjectStoreConvenience::countOf(*m_context, VKTDocument::entityName()) <= 0)
        return false;
    // For the scope of all documents the count above has already answered, so only the other
    // scopes are asked.
    if (m_scopeType != VKTAutoCodingScopeTypeAllDocuments && !hasDocumentsInScope())
        return false;
    switch (command) {
    case VKTAutoCodingCommand::Previous:
    case VKTAutoCodingCommand::Next:
        return true;
    case VKTAutoCodingCommand::Code:
        // Code needs a hit that is already current, while Code All searches by itself when it has
        // to and needs only the tag.
        return tag() && currentDocument() && m_currentLocator;
    case VKTAutoCodingCommand::CodeAll:
        return tag() != nullptr;
    }
    return false;
}

// --- Searching ------------------------------------------------------------------------------

void VKTAutoCodingSession::updateLocators(std::function<void()> completion)
{
    VKTAutoCodingSearchRequest request;
    request.searchString = m_searchString;
    request.ignoreCase = m_ignoreCase;
    request.useGrep = m_useGrep;
    request.searchExtendType = VKTAutoCodingSettings::searchExtendTypeForExtendType(m_extendType);

    // Remembers which document was active for this search; findCurrentResult() compares it later
    // to notice that another one has become active.
    m_lastUsedDocument = m_hooks.activeDocument ? m_hooks.activeDocument() : nullptr;
    // The old cursor points into results about to be replaced, so it and the current hit are
    // forgotten before the search starts, not when it answers.
    m_currentResultIndex = -1;
    m_currentResultLocatorIndex = -1;
    m_currentDocument = nullptr;
    m_currentLocator.reset();

    request.documents = searchedDocuments();

    // Raising the counter makes the answers of earlier searches stale. With 4 before, this search
    // remembers 5, and an answer that carries 4 is dropped.
    const quint64 generation = ++*m_generation;
    const std::weak_ptr<quint64> alive = m_generation;
    const auto started = Platform::Clock::currentTime();
    // Has to be set before the call: a searcher that answers at once clears it inside search(),
    // and setting it afterwards would leave it on.
    m_searching = true;
    m_searcher->search(
        request,
        [this, alive, generation, request, started,
         completion = std::move(completion)](const std::optional<VKTAutoCodingResults> &results) {
            // Nothing of the session may be used before this check, since the session may be gone
            // by now; its counter goes with it, and the lock then fails. A stale answer is dropped
            // together with its completion.
            const auto current = alive.lock();
            if (!current || *current != generation)
                return;
            m_searching = false;
            // No value, from an unfinished scan, leaves the session without results, so the
            // waiting command beeps and the next one searches again.
            m_results = results;
            const double seconds
                = std::chrono::duration<double>(Platform::Clock::currentTime() - started).count();
            // The scope and extend type read in there are still those of this search, because
            // changing either would have raised the counter.
            postUsageEvent(request, results, seconds);
            if (completion)
                completion();
        });
}

void VKTAutoCodingSession::postUsageEvent(const VKTAutoCodingSearchRequest &request,
                                          const std::optional<VKTAutoCodingResults> &results,
                                          double seconds)
{
    // Counts hits, not documents: three in one document and two in another make 5, and an
    // unfinished search reports 0. NumDocs below is the number of documents searched, with or
    // without hits.
    qint64 itemCount = 0;
    if (results) {
        for (const VKTAutoCodingResult &result : *results)
            itemCount += result.locators.size();
    }
    const QVariantMap properties {
        { u"IgnoreCase"_s, request.ignoreCase ? u"true"_s : u"false"_s },
        { u"Regex"_s, request.useGrep ? u"true"_s : u"false"_s },
        { u"Scope"_s, VKTAutoCodingSettings::metricNameForScopeType(m_scopeType) },
        { u"ExtendType"_s, VKTAutoCodingSettings::metricNameForExtendType(m_extendType) },
    };
    const QVariantMap measurements {
        { u"ItemCount"_s, itemCount },
        { u"NumDocs"_s, qint64(request.documents.size()) },
        { u"MetricDuration"_s, seconds },
    };
    VKTMetricsEvent().postWithEventName(u"Autocoding"_s, properties, measurements, QString(),
                                        m_metricsSender);
}

void VKTAutoCodingSession::clearResults()
{
    if (m_searching) {
        // A search made with the settings being replaced must not deliver.
        ++*m_generation;
        // Comes after the counter is raised, so an answer given from inside cancel() is ignored.
        m_searcher->cancel();
        m_searching = false;
    }
    // The current document and locator stay here; updateLocators() forgets them when the next
    // search starts.
    m_results.reset();
    m_currentResultIndex = -1;
    m_currentResultLocatorIndex = -1;
}

void VKTAutoCodingSession::documentsWereDeleted(const QSet<Platform::ManagedObject *> &deleted)
{
    if (VKTDocument *last = m_lastUsedDocument.get(); last && deleted.contains(last))
        m_lastUsedDocument = nullptr;
    // The locator and both indexes mean nothing without their document, so they are given up
    // together with it.
    if (VKTDocument *current = m_currentDocument.get(); current && deleted.contains(current)) {
        m_currentDocument = nullptr;
        m_currentLocator.reset();
        m_currentResultIndex = -1;
        m_currentResultLocatorIndex = -1;
    }
    // Hits of a deleted document are neither shown nor coded.
    if (m_results) {
        const qsizetype removed = m_results->removeIf([&deleted](const VKTAutoCodingResult &r) {
            VKTDocument *document = r.document.get();
            return !document || deleted.contains(document);
        });
        // Removing results shifts the later ones, so the indexes no longer hold: when the first of
        // three goes, a cursor on index 2 would point past the end. If the current document is
        // still there, findCurrentResult() works the indexes out again from it and the locator.
        if (removed > 0) {
            m_currentResultIndex = -1;
            m_currentResultLocatorIndex = -1;
        }
    }
}

// --- The cursor -----------------------------------------------------------------------------

void VKTAutoCodingSession::findCurrentResult(std::function<void()> completion)
{
    // In this scope the results belong to the document that was active when the search was made,
    // so another active document makes them outdated. The other scopes do not depend on it.
    if (m_scopeType == VKTAutoCodingScopeTypeDocument) {
        VKTDocument *active = m_hooks.activeDocument ? m_hooks.activeDocument() : nullptr;
        if (active != m_lastUsedDocument.get())
            clearResults();
    }
    if (!m_results) {
        // The completion travels with the search and may run inside this call or later; the return
        // keeps the code below from running it too.
        updateLocators(std::move(completion));
        return;
    }
    m_currentResultIndex = -1;
    m_currentResultLocatorIndex = -1;
    VKTDocument *document = currentDocument();
    // The document and the locator identify the hit, and the indexes are worked out from them each
    // time. Locators are compared with isEqual(), not by pointer, and the outer loop ends as soon
    // as an index is set.
    if (document && m_currentLocator) {
        for (qsizetype index = 0; index < m_results->size() && m_currentResultIndex < 0; ++index) {
            const VKTAutoCodingResult &result = (*m_results)[index];
            if (result.document.get() != document)
                continue;
            for (qsizetype at = 0; at < result.locators.size(); ++at) {
                if (result.locators[at]->isEqual(m_currentLocator.get())) {
                    m_currentResultIndex = index;
                    m_currentResultLocatorIndex = at;
                    break;
                }
            }
        }
    }
    // The hit is not among the results, so it is forgotten, and moving on starts from the first
    // hit, or from the last one when going back.
    if (m_currentResultIndex < 0) {
        m_currentDocument = nullptr;
        m_currentLocator.reset();
    }
    if (completion)
        completion();
}

void VKTAutoCodingSession::showCurrentResult()
{
    // Needs results and both indexes in range; the callers see to that. The members are set before
    // the hook runs, so whatever it calls back sees the new hit as the current one.
    const VKTAutoCodingResult &result = (*m_results)[m_currentResultIndex];
    m_currentDocument = result.document;
    m_currentLocator = result.locators[m_currentResultLocatorIndex];
    if (VKTDocument *document = currentDocument(); document && m_hooks.openDocument)
        m_hooks.openDocument(document, m_currentLocator);
}

void VKTAutoCodingSession::openNextResult()
{
    if (!m_results || m_results->isEmpty()) {
        beep();
        return;
    }
    // Without a cursor the first hit is shown, not the second. Two results with 2 and 1 hits are
    // visited as (0, 0), (0, 1), (1, 0) and then (0, 0) again.
    if (m_currentResultIndex < 0) {
        m_currentResultIndex = 0;
        m_currentResultLocatorIndex = 0;
    } else if (++m_currentResultLocatorIndex
               >= (*m_results)[m_currentResultIndex].locators.size()) {
        m_currentResultIndex = (m_currentResultIndex + 1) % m_results->size();
        m_currentResultLocatorIndex = 0;
    }
    showCurrentResult();
    if (m_hooks.updateUI)
        m_hooks.updateUI();
}

void VKTAutoCodingSession::openPreviousResult()
{
    if (!m_results || m_results->isEmpty()) {
        beep();
        return;
    }
    if (m_currentResultIndex < 0) {
        m_currentResultIndex = m_results->size() - 1;
        m_currentResultLocatorIndex = m_results->last().locators.size() - 1;
    } else if (--m_currentResultLocatorIndex < 0) {
        // Adding the size keeps the left side of % from going negative: from result 0 of 3 it
        // gives (0 + 3 − 1) % 3 = 2. The locator index comes second, because it depends on how
        // many hits the new result has.
        m_currentResultIndex = (m_currentResultIndex + m_results->size() - 1) % m_results->size();
        m_currentResultLocatorIndex = (*m_results)[m_currentResultIndex].locators.size() - 1;
    }
    showCurrentResult();
    if (m_hooks.updateUI)
        m_hooks.updateUI();
}

void VKTAutoCodingSession::next()
{
    findCurrentResult([this] { openNextResult(); });
}

void VKTAutoCodingSession::previous()
{
    findCurrentResult([this] { openPreviousResult(); });
}

// --- Coding ---------------------------------------------------------------------------------

void VKTAutoCodingSession::code(const Platform::Object *sender)
{
    findCurrentResult([this, sender] { codeCurrentResult(sender); });
}

void VKTAutoCodingSession::codeAll(const Platform::Object *sender)
{
    findCurrentResult([this, sender] { codeAllResults(sender); });
}

void VKTAutoCodingSession::codeCurrentResult(const Platform::Object *sender)
{
    if (!m_results || m_results->isEmpty()) {
        beep();
        return;
    }
    // After a new search there is no cursor yet, so Code takes the first hit.
    if (m_currentResultIndex < 0) {
        m_currentResultIndex = 0;
        m_currentResultLocatorIndex = 0;
    }
    // Sets the current document and locator that the lines below read, and opens the hit before it
    // is coded.
    showCurrentResult();
    TAVREL_LOG(lcCodingTools, Info).noquote() << u"Tag Result %1"_s.arg(m_currentResultIndex);

    VKTDocument *document = currentDocument();
    VKTLayer *layer = VKTCodingLayer::codingLayerOfDocument(document);
    VKTTag *code = tag();
    const QString name = code ? code->name() : QString();
    // The name is empty when the tag is missing, deleted or unnamed; since the action gets the tag
    // by its name, there is nothing to code with then.
    if (!document || !m_currentLocator || !layer || name.isEmpty() || !m_hooks.performAction) {
        beep();
        return;
    }
    const auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        layer, QList<std::shared_ptr<const VKTLocator>> { m_currentLocator }, QStringList { name });
    const std::shared_ptr<const VKTActionResult> result = m_hooks.performAction(action, sender);
    // Only a completed action stores the settings in the history and moves on. Otherwise the
    // cursor stays on this hit, and Code can be given again.
    if (result && result->hasCompleted()) {
        if (m_hooks.storeSettingsInHistory)
            m_hooks.storeSettingsInHistory();
        openNextResult();
    }
}

namespace {

// One creating action of Code All: its layer and the hits it codes there.
struct CodeAllCoding
{
    std::shared_ptr<VKTCreateQuotationAndTagsAndLinkToQuotationsAction> action;
    // An ID and not a pointer, because the layer is looked up again in the context the action runs
    // in.
    Platform::ObjectID layerID;
    QList<VKTLocatorPtr> locators;
};

// What Code All's actions read of their layers' stored quotations, for all layers in one
// fetch: the quotations at each layer's hits (the part of the layer's locator map the action
// asks) and, with numbers, each layer's highest number.
struct CodeAllStoredQuotations
{
    QHash<Platform::ObjectID, std::shared_ptr<VKTQuotationLocatorMap>> maps;
    // 0 for a layer that has no stored quotations, and also when the numbers were not asked for.
    QHash<Platform::ObjectID, quint64> highest;
};

// Nothing, logged, when the fetch fails.
std::optional<CodeAllStoredQuotations>
codeAllStoredQuotations(Platform::ManagedObjectContext &context,
                        const QList<CodeAllCoding> &codings, bool numbers)
{
    QHash<Platform::ObjectID, QSet<VKTLocatorKey>> wanted;
    QList<Platform::ObjectID> ids;
    CodeAllStoredQuotations stored;
    for (const CodeAllCoding &coding : codings) {
        // A layer named by several codings enters the fetch once, and the hits of all of them are
        // gathered in its one set of keys.
        if (!wanted.contains(coding.layerID)) {
            ids.append(coding.layerID);
            stored.maps.insert(coding.layerID, std::make_shared<VKTQuotationLocatorMap>());
            stored.highest.insert(coding.layerID, 0);
        }
        QSet<VKTLocatorKey> &keys = wanted[coding.layerID];
        for (const VKTLocatorPtr &locator : coding.locators)
            if (locator)
                keys.insert(VKTLocatorKey { locator });
    }
    Platform::FetchRequest request(
        VKTQuotation::entityName(),
        Platform::Predicate::comparison(
            Platform::Expression::keyPath(VKTQuotationRelationships::layer()),
            Platform::Predicate::Operator::In,
            Platform::Expression::constant(QVariant::fromValue(ids))));
    // As the layer's own map reads them: the stored rows.
    request.includesPendingChanges = false;
    request.propertiesToFetch
        = { VKTQuotationAttributes::locator(), VKTQuotationRelationships::layer() };
    if (numbers)
        request.propertiesToFetch.append(VKTQuotationAttributes::number());
    Platform::Error error;
    const std::optional<QList<Platform::StoreRow>> rows
        = context.fetchDictionaries(request, &error);
    if (!rows) {
        TAVREL_LOG(lcCodingTools, Warning).noquote()
            << u"Unable to fetch the quotations of the layers: %1"_s.arg(
                   error.localizedDescription());
        return std::nullopt;
    }
    for (const Platform::StoreRow &row : *rows) {
        const Platform::ObjectID layer
            = row.values.value(VKTQuotationRelationships::layer()).value<Platform::ObjectID>();
        const auto keys = wanted.constFind(layer);
        if (keys == wanted.cend())
            continue;
        // Has to come before the test of the locator, because the highest number counts all stored
        // quotations of the layer. Numbers 3, 7 and 5 give 7 even when only the 5 lies at a hit.
        if (numbers) {
            quint64 &highest = stored.highest[layer];
            highest = std::max(highest,
                               row.values.value(VKTQuotationAttributes::number()).toULongLong());
        }
        VKTLocatorPtr locator
            = VKTQuotation::locatorFromRecord(row.values.value(VKTQuotationAttributes::locator()));
        // Rows without a readable locator or away from the hits stay out, so the map holds no more
        // than the actions ask about.
        if (locator && keys->contains(VKTLocatorKey { locator }))
            stored.maps.value(layer)->insert(row.objectID, std::move(locator));
    }
    return stored;
}

// Code All's one action: the creating actions of its layers, run after what each of them reads
// of its layer first has been read for all layers together (its document's medium and
// metadata; the layer's stored quotations at its hits and, while the context holds no change
// that is not saved, its highest number; else its quotations with their numbers), instead of
// one fetch or fault after the other. The progress of the many small steps reaches the
// monitor a few times in all.
class CodeAllAction : public VKTCompoundAction
{
public:
    CodeAllAction(const QList<CodeAllCoding> &codings,
                  std::shared_ptr<VKTModel::ContextCache> searchCache)
        : VKTCompoundAction(actionsOf(codings), false, u"Create and Assign Code(s)"_s)
        , m_codings(codings)
        , m_searchCache(std::move(searchCache))
    { }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override
    {
        // Lives until the method returns, so it spans both the reading here and the run of the
        // actions at the end.
        const VKTProgressMonitorBatch progressBatch(
            VKTProgressMonitor::hasCurrentProgressMonitor()
                ? VKTProgressMonitor::currentProgressMonitor()
                : nullptr,
            std::chrono::milliseconds(20));
        // Without a project context the reading in advance is left out and the actions simply run.
        if (const auto project = context.projectContext()) {
            // The editors commit as the action begins; while neither this context nor those it
            // reads through hold a change, every change of them has been reported.
            const bool unchanged = !hasChangesWithParent(*project);
            // A child of the context the search read, with no change since that the search's
            // cache has not seen: the quotations' texts come from the tables the search decoded.
            if (unchanged && m_searchCache && project->parentContext()
                && !VKTModel::hasSharedCache(project.get()))
                VKTModel::setCache(project.get(), std::exchange(m_searchCache, nullptr));
            // The stored numbers are the layers' numbers only while nothing is unsaved.
            bool numbered = unchanged && !listsALayerTwice();
            const std::optional<CodeAllStoredQuotations> stored
                = codeAllStoredQuotations(*project, m_codings, numbered);
            // A failed fetch does not stop the action. The numbers are given up, and the prefetch
            // below brings in the quotations with their numbers instead.
            numbered = numbered && stored;
            for (const CodeAllCoding &coding : std::as_const(m_codings)) {
                // The base class holds the same action objects, so what is set here reaches the
                // actions it runs.
                coding.action->setQuotationLocatorMap(stored ? stored->maps.value(coding.layerID)
                                                             : nullptr);
                coding.action->setHighestQuotationNumberOfLayer(
                    numbered ? std::optional<quint64>(stored->highest.value(coding.layerID))
                             : std::nullopt);
            }
            // Layers that no longer exist in this context, or are deleted there, are left out of
            // the prefetch.
            QList<Platform::ManagedObject *> layers;
            for (const CodeAllCoding &coding : std::as_const(m_codings))
                if (auto *layer = project->existingObjectWithID(coding.layerID, nullptr);
                    layer && !layer->isDeleted())
                    layers.append(layer);
            QStringList paths { u"document.medium.metadata.name"_s };
            // Only needed when the highest numbers could not be taken from the stored rows;
            // otherwise it would load every quotation of the layers for nothing.
            if (!numbered)
                paths.append(u"quotations.number"_s);
            Platform::RelationshipPrefetch::prefetch(*project, layers, paths);
        }
        return VKTCompoundAction::performWithContext(context);
    }

private:
    static QList<VKTActionPtr> actionsOf(const QList<CodeAllCoding> &codings)
    {
        // Static and fed from the constructor's parameter, because the base class is built before
        // m_codings exists.
        QList<VKTActionPtr> actions;
        for (const CodeAllCoding &coding : codings)
            actions.append(coding.action);
        return actions;
    }

    // Whether \a context or any context it reads through holds a change.
    static bool hasChangesWithParent(Platform::ManagedObjectContext &context)
    {
        // The context itself is asked directly, while each parent is asked inside its own
        // performAndWait(). The walk goes up to the root and stops at the first change.
        if (context.hasChanges())
            return true;
        for (Platform::ManagedObjectContext *parent = context.parentContext(); parent;
             parent = parent->parentContext()) {
            bool changed = false;
            parent->performAndWait([&] { changed = parent->hasChanges(); });
            if (changed)
                return true;
        }
        return false;
    }

    // Two actions on one layer would number on from the same highest number.
    bool listsALayerTwice() const
    {
        // With a highest number of 7, both would start at 8. performWithContext() then leaves the
        // stored numbers unused.
        QSet<Platform::ObjectID> seen;
        for (const CodeAllCoding &coding : m_codings) {
            if (seen.contains(coding.layerID))
                return true;
            seen.insert(coding.layerID);
        }
        return false;
    }

    // Shares its action objects with the base class, in the same order, and adds the layer and
    // hits of each.
    QList<CodeAllCoding> m_codings;
    // May be null. It is handed on at most once: performWithContext() empties it as it passes it
    // to the project context, so a second run finds none here.
    std::shared_ptr<VKTModel::ContextCache> m_searchCache;
};

} // namespace

void VKTAutoCodingSession::codeAllResults(const Platform::Object *sender)
{
    if (!m_results || m_results->isEmpty()) {
        beep();
        return;
    }
    VKTTag *code = tag();
    const QString name = code ? code->name() : QString();
    if (name.isEmpty() || !m_hooks.performAction) {
        beep();
        return;
    }
    QList<CodeAllCoding> codings;
    // Remembers that some hits could not be coded, so that the beep can come at the end while the
    // others are still coded.
    bool leftOut = false;
    for (const VKTAutoCodingResult &result : std::as_const(*m_results)) {
        // No layer, for instance for a document that has been deleted, leaves out this result
        // alone and not the whole command.
        VKTLayer *layer = VKTCodingLayer::codingLayerOfDocument(autoCodingLive(result.document));
        if (!layer || result.locators.isEmpty()) {
            leftOut = true;
            continue;
        }
        // One action takes all hits of a document: results with 3 and 2 hits make two actions, not
        // five. The layer's ID is noted here, while the layer is at hand.
        codings.append({ std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
                             layer, result.locators, QStringList { name }),
                         layer->objectID(), result.locators });
    }
    if (codings.isEmpty()) {
        beep();
        return;
    }
    // The searcher's cache goes along so that the action can reuse what the search has decoded, if
    // nothing has changed since.
    const auto compound = std::make_shared<CodeAllAction>(codings, m_searcher->sharedCache());
    const std::shared_ptr<const VKTActionResult> result = m_hooks.performAction(compound, sender);
    // As with Code, the settings enter the history only when the action has completed; here the
    // cursor does not move on.
    if (result && result->hasCompleted() && m_hooks.storeSettingsInHistory)
        m_hooks.storeSettingsInHistory();
    // Sounds even when the action has completed, to tell that not every result was coded.
    if (leftOut)
        beep();
}

void VKTAutoCodingSession::beep() const
{
    if (m_hooks.beep)
        m_hooks.beep();
}
