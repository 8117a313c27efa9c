#pragma once

// The fixture of the presentation suite: a project store with its library store, the query
// context of the project context (the counts the titles show are its last results), the model's
// hooks of the query engine and of the presentation installed, and helpers that make entities.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTQueryModelHooks.h"

#include <memory>

namespace PresentationTest {

class PresentationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        queryContext = VKTComputationQueries::queryContext(project());
    }

    void TearDown() override { settle(); }

    VKTManagedObjectContext *project() const { return stores.project(); }

    // Pumps until no pass of the query context is due or running.
    bool settle()
    {
        return TavrelTest::processEventsUntil(
            [this] { return queryContext->isValid() && !queryContext->isValidatingQueryTerms(); });
    }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(project());
        tag->setName(name);
        return tag;
    }

    VKTDocument *document(quint64 number, const QString &name = {})
    {
        auto *document = VKTDocument::insertInManagedObjectContext(project());
        document->setNumberValue(number);
        document->setName(name);
        return document;
    }

    VKTQuotation *quotation(VKTDocument *document, quint64 number)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        quotation->setNumberValue(number);
        return quotation;
    }

    ModelKitTest::ModelStores stores;
    std::shared_ptr<VKTComputationQueryContext> queryContext;
};

} // namespace PresentationTest
