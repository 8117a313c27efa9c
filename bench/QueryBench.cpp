// The query engine over a project of realistic size: 2,000 documents with a layer of 50
// quotations each (100,000 quotations with text locators), 5,000 codes, about 300,000
// code-quotation links (three codings per quotation), 5,000 code-code links, 100 document groups
// and 200 code groups. Measured: the first full computation of the derived relationships of every
// code, quotation, document and group; and one change made in a child context and saved (a
// coding, one coded quotation deleted, a code-code link, a code added to a group), until every
// term is valid again, with the number of terms the passes recomputed and,
// each on its own, the change handling, the pass's calculation and its apply step on the main
// thread (the rest of the wall time is the save, the merge into the project context and the
// 1/60 s coalescing delay).

#include "BenchProjectStores.h"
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Documents = 2000;
constexpr int QuotationsPerDocument = 50;
constexpr int Codes = 5000;
constexpr int CodingsPerQuotation = 3;
constexpr int CodeLinks = 5000;
constexpr int DocumentGroups = 100;
constexpr int CodeGroups = 200;

// The project and library stores of one run, with main-queue contexts.
struct QueryBenchProject : BenchProjectStores
{
    // Opens and fills the stores; a failure skips the run.
    bool prepare(benchmark::State &state)
    {
        if (open() && fill())
            return true;
        state.SkipWithError("project did not fill");
        return false;
    }

    // Fills and saves the project; answers false when the save fails.
    bool fill()
    {
        VKTManagedObjectContext *context = project.get();
        QList<VKTTag *> tags;
        for (int i = 0; i < Codes; ++i) {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(context);
            tag->setName(u"Code %1"_s.arg(i));
            tags.append(tag);
        }
        QList<VKTDocument *> documents;
        int quotationNumber = 0;
        for (int d = 0; d < Documents; ++d) {
            VKTDocument *document = VKTDocument::insertInManagedObjectContext(context);
            document->setNumberValue(quint64(d + 1));
            documents.append(document);
            VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context);
            layer->setDocument(document);
            for (int q = 0; q < QuotationsPerDocument; ++q) {
                VKTQuotation *quotation = VKTQuotation::insertInManagedObjectContext(context);
                quotation->setNumberValue(quint64(++quotationNumber));
                // Overlapping segments of 120 code units, 40 apart.
                const VKTCodeUnitTextLocator locator(Platform::Range { q * 40, 120 });
                quotation->setLocatorObject(&locator);
                quotation->setLayer(layer);
                for (int l = 0; l < CodingsPerQuotation; ++l) {
                    VKTTagQuotationLink *link
                        = VKTTagQuotationLink::insertInManagedObjectContext(context);
                    link->setSource(tags.at((quotationNumber * 7 + l * 13) % tags.size()));
                    link->setTarget(quotation);
                }
            }
        }
        for (int l = 0; l < CodeLinks; ++l) {
            VKTTagTagLink *link = VKTTagTagLink::insertInManagedObjectContext(context);
            link->setSource(tags.at(l % tags.size()));
            link->setTarget(tags.at((l * 31 + 7) % tags.size()));
        }
        for (int g = 0; g < DocumentGroups; ++g) {
            VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(context);
            group->setItemEntityTypeValue(VKTEntityTypeDocument);
            group->setName(u"Document group %1"_s.arg(g));
            for (int d = g; d < Documents; d += DocumentGroups * 2)
                group->includedDocumentsSet().add(documents.at(d));
        }
        for (int g = 0; g < CodeGroups; ++g) {
            VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(context);
            group->setItemEntityTypeValue(VKTEntityTypeTag);
            group->setName(u"Code group %1"_s.arg(g));
            for (int t = g; t < Codes; t += CodeGroups * 5)
                group->includedTagsSet().add(tags.at(t));
        }
        return context->save();
    }
};

// Pumps the main event loop until the project's query context is valid, with a bound.
bool settle(VKTComputationQueryContext &queryContext)
{
    QElapsedTimer bound;
    bound.start();
    while (!queryContext.isValid() || queryContext.isValidatingQueryTerms()) {
        if (bound.elapsed() > 600'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The derived relationships every list of the project reads: per code the linked quotations,
// codes and memos and the groups; per quotation the codes; per document the quotations and the
// groups; per group its members. Built as the model builds them.
VKTComputationQueryTerms buildDerivedRelationshipTerms(VKTManagedObjectContext *context)
{
    VKTComputationQueryTerms terms;
    const auto identity = [&](Platform::ManagedObject *object, const VKTResultType &type) {
        return VKTComputationQueries::queryTermWithResultType(
            context, type, VKTComputationQueryOperationIdentity,
            { VKTQueryArgument::objectID(object->objectID()) });
    };
    const auto over = [&](const VKTResultType &type, quint64 operation,
                          const VKTComputationQueryTermPointer &sub) {
        return VKTComputationQueries::queryTermWithResultType(context, type, operation, {},
                                                              { sub });
    };
    const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    const VKTResultType codes = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const VKTResultType memos = VKTResultTypeWithEntityType(VKTEntityTypeMemo);
    const VKTResultType documentsType = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    const VKTResultType codeGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeTag);
    const VKTResultType documentGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeDocument);

    const auto fetchAll = [&](const QString &entity) {
        Platform::FetchRequest request(entity);
        return context->fetch(request).value_or(QList<Platform::ManagedObject *>());
    };
    for (Platform::ManagedObject *tag : fetchAll(u"Tag"_s)) {
        const auto self = identity(tag, codes);
        terms << over(quotations, VKTComputationQueryOperationHasLinkToTag, self)
              << over(codes, VKTComputationQueryOperationHasLinkToTag, self)
              << over(memos, VKTComputationQueryOperationHasLinkToTag, self)
              << over(codeGroups, VKTComputationQueryOperationGroupContains, self);
    }
    for (Platform::ManagedObject *quotation : fetchAll(u"Quotation"_s))
        terms << over(codes, VKTComputationQueryOperationHasLinkToQuotation,
                      identity(quotation, quotations));
    for (Platform::ManagedObject *document : fetchAll(u"Document"_s)) {
        const auto self = identity(document, documentsType);
        terms << over(quotations, VKTComputationQueryOperationMemberOfDocument, self)
              << over(documentGroups, VKTComputationQueryOperationGroupContains, self);
    }
    for (Platform::ManagedObject *object : fetchAll(u"EntityGroup"_s)) {
        auto *group = static_cast<VKTEntityGroup *>(object);
        const VKTResultType groupType
            = VKTResultTypeWithItemEntityType(group->itemEntityTypeValue());
        const VKTResultType memberType = VKTResultTypeWithEntityType(group->itemEntityTypeValue());
        terms << over(memberType, VKTComputationQueryOperationMemberOfGroup,
                      identity(group, groupType));
    }
    return terms;
}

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
void runOneChangeUntilValid(benchmark::State &state,
                            const std::function<bool(VKTManagedObjectContext &child)> &change)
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
