#pragma once

#include "CodingTools/VKTAutoCodingSession.h"

#include <memory>

class VKTSearchWorker;

/*!
    \brief The project's search worker behind an auto-coding session: each search sets the
    worker's string, options, unit and documents (text contents only) and hands its results
    back as the session's, each document's content hits in the order of its text. A pattern
    that does not compile, or a match the engine gave up on, answers none.

    \note Main thread only; the worker searches in the background and reports on the main
    thread.
*/
class VKTAutoCodingWorkerSearcher : public VKTAutoCodingSearcher
{
public:
    explicit VKTAutoCodingWorkerSearcher(std::shared_ptr<VKTSearchWorker> worker);
    ~VKTAutoCodingWorkerSearcher() override;

    void search(const VKTAutoCodingSearchRequest &request, Completion completion) override;
    void cancel() override;
    std::shared_ptr<Platform::Cache<QString, QVariant>> sharedCache() override;

private:
    std::shared_ptr<VKTSearchWorker> m_worker;
};
