#pragma once

// The project of the query benchmarks (bench/QueryBench.cpp, bench/QueryScaleBench.cpp): 2,000
// documents with a layer of 50 quotations each (100,000 quotations with text locators), 5,000
// codes, about 300,000 code-quotation links (three codings per quotation), 5,000 code-code links,
// 100 document groups and 200 code groups; and the derived relationship terms every list of the
// project reads (124,300 of them, identities not counted).

#include "BenchProjectStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace QueryBenchSupport {

using namespace Qt::StringLiterals;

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
inline bool settle(VKTComputationQueryContext &queryContext)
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
// groups; per group its members. Built as the model builds them, from the entities' IDs: the
// codes, quotations and documents are enumerated as IDs (a list holds its objects already, and a
// term needs nothing of an entity but its ID), the groups as objects, whose kind picks the term.
inline VKTComputationQueryTerms buildDerivedRelationshipTerms(VKTManagedObjectContext *context)
{
    VKTComputationQueryTerms terms;
    const auto identity = [&](const Platform::ObjectID &id, const VKTResultType &type) {
        return VKTComputationQueries::queryTermWithResultType(context, type,
                                                              VKTComputationQueryOperationIdentity,
                                                              { VKTQueryArgument::objectID(id) });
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

    const auto allIDs = [&](const QString &entity) {
        Platform::FetchRequest request(entity);
        return context->fetchObjectIDs(request).value_or(QList<Platform::ObjectID>());
    };
    for (const Platform::ObjectID &tag : allIDs(u"Tag"_s)) {
        const auto self = identity(tag, codes);
        terms << over(quotations, VKTComputationQueryOperationHasLinkToTag, self)
              << over(codes, VKTComputationQueryOperationHasLinkToTag, self)
              << over(memos, VKTComputationQueryOperationHasLinkToTag, self)
              << over(codeGroups, VKTComputationQueryOperationGroupContains, self);
    }
    for (const Platform::ObjectID &quotation : allIDs(u"Quotation"_s))
        terms << over(codes, VKTComputationQueryOperationHasLinkToQuotation,
                      identity(quotation, quotations));
    for (const Platform::ObjectID &document : allIDs(u"Document"_s)) {
        const auto self = identity(document, documentsType);
        terms << over(quotations, VKTComputationQueryOperationMemberOfDocument, self)
              << over(documentGroups, VKTComputationQueryOperationGroupContains, self);
    }
    Platform::FetchRequest groups(u"EntityGroup"_s);
    for (Platform::ManagedObject *object :
         context->fetch(groups).value_or(QList<Platform::ManagedObject *>())) {
        auto *group = static_cast<VKTEntityGroup *>(object);
        const VKTResultType groupType
            = VKTResultTypeWithItemEntityType(group->itemEntityTypeValue());
        const VKTResultType memberType = VKTResultTypeWithEntityType(group->itemEntityTypeValue());
        terms << over(memberType, VKTComputationQueryOperationMemberOfGroup,
                      identity(group->objectID(), groupType));
    }
    return terms;
}

} // namespace QueryBenchSupport
