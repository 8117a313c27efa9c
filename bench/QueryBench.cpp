// The query engine over a project of realistic size (bench/QueryBenchProject.h). Measured: the
// first full computation of the derived relationships of every code, quotation, document and group;
// and one change made in a child context and saved (a coding, one coded quotation deleted, a
// code-code link, a code added to a group), until every term is valid again, and the undo of an
// action of 10,000 codings (the links deleted and saved into the project context) until every term
// is valid again, with the number of terms the passes recomputed and, each on its own, the change
// handling, the pass's calculation and its apply step on the main thread (the rest of the wall time
// is the save, the merge into the project context and the 1/60 s coalescing delay).

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "QueryBenchProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;
using namespace QueryBenchSupport;

namespace {

void BM_QueryFirstFullComputation(benchmark::State &state)
{
    for (auto _ : state) {
        QueryBenchProject project;
        if (!project.prepare(state))
            return;
        auto queryContext = VKTComputationQueries::queryContext(project.project.get());
        QElapsedTimer timer;
        timer.start();
        const VKTComputationQueryTerms terms = buildDerivedRelationshipTerms(project.project.get());
        state.counters["build_s"] = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        if (!settle(*queryContext)) {
            state.SkipWithError("the passes did not settle");
            return;
        }
        state.counters["compute_s"] = double(timer.nsecsElapsed()) / 1e9;
        state.counters["terms"] = double(terms.size());
        const VKTComputationQueryContext::Timings timings = queryContext->lastTimings();
        state.counters["pass_s"] = double(timings.calculationNanoseconds) / 1e9;
        state.counters["apply_s"] = double(timings.applyNanoseconds) / 1e9;
    }
}

BENCHMARK(BM_QueryFirstFullComputation)->Iterations(1)->Unit(benchmark::kSecond);

// Makes one change in a child context of the project (\a change answers whether it made one),
// saves it, and measures until every term is valid again: the wall time (manual time) and, each
// on its own, the change handling, the pass's calculation and its apply step, and the number of
// terms the passes recomputed.
// \a setUp (optional) runs in the project context once the terms are valid, and is saved
// before the change; the passes it causes are not measured.
void runOneChangeUntilValid(benchmark::State &state,
                            const std::function<bool(VKTManagedObjectContext &child)> &change,
                            const std::function<bool(VKTManagedObjectContext &project)> &setUp = {})
{
    for (auto _ : state) {
        QueryBenchProject project;
        if (!project.prepare(state))
            return;
        auto queryContext = VKTComputationQueries::queryContext(project.project.get());
        const VKTComputationQueryTerms terms = buildDerivedRelationshipTerms(project.project.get());
        if (!settle(*queryContext)) {
            state.SkipWithError("the passes did not settle");
            return;
        }
        if (setUp
            && (!setUp(*project.project) || !project.project->save() || !settle(*queryContext))) {
            state.SkipWithError("the set-up did not settle");
            return;
        }
        qsizetype recomputed = 0;
        auto token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTComputationQueryContextDidFinishComputation, queryContext.get(),
            [&](const Platform::Notification &notification) {
                recomputed
                    += notification.userInfo.value(VKTComputationQueryContextValidatedQueryTerms)
                           .value<VKTComputationQueryTerms>()
                           .size();
            });

        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        child->setParentContext(project.project);
        QElapsedTimer timer;
        timer.start();
        bool saved = false;
        child->performAndWait([&] { saved = change(*child) && child->save(); });
        project.project->processPendingChanges();
        if (!saved || !settle(*queryContext)) {
            state.SkipWithError("the change did not settle");
            Platform::NotificationCenter::defaultCenter().removeObserver(token);
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const VKTComputationQueryContext::Timings timings = queryContext->lastTimings();
        state.counters["handling_ms"] = double(timings.changeHandlingNanoseconds) / 1e6;
        state.counters["pass_ms"] = double(timings.calculationNanoseconds) / 1e6;
        state.counters["apply_ms"] = double(timings.applyNanoseconds) / 1e6;
        state.counters["terms_recomputed"] = double(recomputed);
        state.counters["terms"] = double(terms.size());
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
}

Platform::ManagedObject *fetchAt(VKTManagedObjectContext &context, const QString &entityName,
                                 qsizetype offset)
{
    Platform::FetchRequest request(entityName);
    request.fetchOffset = offset;
    request.fetchLimit = 1;
    const auto found = context.fetch(request);
    return found && !found->isEmpty() ? found->first() : nullptr;
}

Platform::ManagedObject *fetchFirst(VKTManagedObjectContext &context, const QString &entityName)
{
    return fetchAt(context, entityName, 0);
}

// One coding of the first code and the first quotation.
void BM_QueryOneCodingUntilValid(benchmark::State &state)
{
    runOneChangeUntilValid(state, [](VKTManagedObjectContext &child) {
        auto *tag = static_cast<VKTTag *>(fetchFirst(child, u"Tag"_s));
        auto *quotation = static_cast<VKTQuotation *>(fetchFirst(child, u"Quotation"_s));
        if (!tag || !quotation)
            return false;
        VKTTagQuotationLink *link = VKTTagQuotationLink::insertInManagedObjectContext(&child);
        link->setSource(tag);
        link->setTarget(quotation);
        return true;
    });
}

BENCHMARK(BM_QueryOneCodingUntilValid)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One coded quotation deleted, with its three codings.
void BM_QueryOneDeletionUntilValid(benchmark::State &state)
{
    runOneChangeUntilValid(state, [](VKTManagedObjectContext &child) {
        Platform::ManagedObject *quotation = fetchFirst(child, u"Quotation"_s);
        if (!quotation)
            return false;
        child.deleteObject(quotation);
        return true;
    });
}

BENCHMARK(BM_QueryOneDeletionUntilValid)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One code-code link made between two codes.
void BM_QueryOneCodeLinkUntilValid(benchmark::State &state)
{
    runOneChangeUntilValid(state, [](VKTManagedObjectContext &child) {
        auto *source = static_cast<VKTTag *>(fetchAt(child, u"Tag"_s, 1));
        auto *target = static_cast<VKTTag *>(fetchAt(child, u"Tag"_s, 2));
        if (!source || !target)
            return false;
        VKTTagTagLink *link = VKTTagTagLink::insertInManagedObjectContext(&child);
        link->setSource(source);
        link->setTarget(target);
        return true;
    });
}

BENCHMARK(BM_QueryOneCodeLinkUntilValid)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One code added to a code group.
void BM_QueryOneMembershipUntilValid(benchmark::State &state)
{
    runOneChangeUntilValid(state, [](VKTManagedObjectContext &child) {
        auto *code = static_cast<VKTTag *>(fetchAt(child, u"Tag"_s, 3));
        Platform::FetchRequest request(u"EntityGroup"_s);
        request.predicate
            = Platform::Predicate::parse(u"itemEntityType == 8"_s).value_or(Platform::Predicate());
        request.fetchLimit = 1;
        const auto groups = child.fetch(request);
        if (!code || !groups || groups->isEmpty())
            return false;
        auto *group = static_cast<VKTEntityGroup *>(groups->first());
        if (group->includedTagsSet().contains(code))
            return false;
        group->includedTagsSet().add(code);
        return true;
    });
}

BENCHMARK(BM_QueryOneMembershipUntilValid)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The engine's part of undoing an action of 10,000 codings: the 10,000 links, saved before,
// are deleted in a child context and saved into the project context (as the undo does), until
// every term is valid again. The change handling reads every deleted object once, not once per
// term that the deletions touch (about 20,000 identity terms of codes and quotations).
void BM_QueryUndoTenThousandCodingsUntilValid(benchmark::State &state)
{
    constexpr int Codings = 10'000;
    auto linkIDs = std::make_shared<QList<Platform::ObjectID>>();
    runOneChangeUntilValid(
        state,
        [linkIDs](VKTManagedObjectContext &child) {
            for (const Platform::ObjectID &id : std::as_const(*linkIDs))
                if (Platform::ManagedObject *link = child.existingObjectWithID(id))
                    child.deleteObject(link);
            return !linkIDs->isEmpty();
        },
        [linkIDs](VKTManagedObjectContext &project) {
            Platform::FetchRequest tagRequest(u"Tag"_s);
            Platform::FetchRequest quotationRequest(u"Quotation"_s);
            quotationRequest.fetchLimit = Codings;
            const auto tags = project.fetch(tagRequest);
            const auto quotations = project.fetch(quotationRequest);
            if (!tags || !quotations || tags->isEmpty() || quotations->size() < Codings)
                return false;
            QList<Platform::ManagedObject *> links;
            for (int i = 0; i < Codings; ++i) {
                VKTTagQuotationLink *link
                    = VKTTagQuotationLink::insertInManagedObjectContext(&project);
                link->setSource(static_cast<VKTTag *>(tags->at((i * 11 + 5) % tags->size())));
                link->setTarget(static_cast<VKTQuotation *>(quotations->at(i)));
                links.append(link);
            }
            if (!project.obtainPermanentIDs(links))
                return false;
            for (const Platform::ManagedObject *link : std::as_const(links))
                linkIDs->append(link->objectID());
            return true;
        });
}

BENCHMARK(BM_QueryUndoTenThousandCodingsUntilValid)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
