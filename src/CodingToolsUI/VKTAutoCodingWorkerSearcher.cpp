/*
 * Puts a search worker behind the searcher interface of a coding session. A request is copied into
 * the worker's settings, the worker runs, and its results are reduced to documents with their
 * content locators before they reach the completion. The settings stay in the worker until the
 * next search replaces them, and cancel and sharedCache act on that same worker.
 */
#include "CodingToolsUI/VKTAutoCodingWorkerSearcher.h"

#include "InterfaceUI/Search/VKTSearchResult.h"
#include "InterfaceUI/Search/VKTSearchWorker.h"
#include "ModelKit/Model/VKTDocument.h"

VKTAutoCodingWorkerSearcher::VKTAutoCodingWorkerSearcher(std::shared_ptr<VKTSearchWorker> worker)
    : m_worker(std::move(worker))
{ }

VKTAutoCodingWorkerSearcher::~VKTAutoCodingWorkerSearcher() = default;

void VKTAutoCodingWorkerSearcher::search(const VKTAutoCodingSearchRequest &request,
                                         Completion completion)
{
    m_worker->setSearchString(request.searchString);
    m_worker->setIgnoreCase(request.ignoreCase);
    m_worker->setUseGrep(request.useGrep);
    m_worker->setElementsType(VKTSearchElementsTypeContents);
    m_worker->setExtendType(request.searchExtendType);
    m_worker->setEntities(
        QList<Platform::ManagedObject *>(request.documents.begin(), request.documents.end()));
    // The callback goes to the worker itself, so it holds the worker weakly; a strong pointer kept
    // there would make the worker own itself.
    const std::weak_ptr<VKTSearchWorker> worker = m_worker;
    m_worker->findResults([worker, completion = std::move(completion)](
                              const VKTSearchWorker::Results &results) {
        const auto alive = worker.lock();
        if (!alive || !completion)
            return;
        // A failed search answers nullopt, which the receiver can tell from an empty list, the
        // answer for a search without hits.
        if (alive->lastSearchFailed()) {
            completion(std::nullopt);
            return;
        }
        VKTAutoCodingResults converted;
        for (const VKTSearchResult &result : results) {
            auto *document = dynamic_cast<VKTDocument *>(result.entity());
            if (!document)
                continue;
            VKTAutoCodingResult entry { document, {} };
            for (const VKTSearchResultLocation &location : result.locations()) {
                if (location.type() == VKTSearchResultLocationTypeContents && location.locator())
                    entry.locators.append(location.locator());
            }
            // A document whose locations were all of another type or had no locator is left out.
            if (!entry.locators.isEmpty())
                converted.append(std::move(entry));
        }
        completion(converted);
    });
}

void VKTAutoCodingWorkerSearcher::cancel()
{
    m_worker->cancel();
}

std::shared_ptr<Platform::Cache<QString, QVariant>> VKTAutoCodingWorkerSearcher::sharedCache()
{
    return m_worker->sharedCache();
}
