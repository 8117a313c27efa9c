#pragma once

// The fixture of the query context's suites: a project store with its library store, the query
// context of the project context, the two notifications it posts (recorded), and helpers that
// make stored objects and terms. Tests wait for passes by pumping the event loop with a bound.

#include "ResultKeys.h"
#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QList>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace QueryTest {

class QueryContextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queryContext = VKTComputationQueries::queryContext(project());
        auto &center = Platform::NotificationCenter::defaultCenter();
        m_tokens.append(
            center.addObserver(VKTComputationQueryContextDidInvalidate, queryContext.get(),
                               [this](const Platform::Notification &notification) {
                                   invalidations.append(identities(notification.userInfo.value(
                                       VKTComputationQueryContextInvalidatedQueryTerms)));
                               }));
        m_tokens.append(
            center.addObserver(VKTComputationQueryContextDidFinishComputation, queryContext.get(),
                               [this](const Platform::Notification &notification) {
                                   finished.append(identities(notification.userInfo.value(
                                       VKTComputationQueryContextValidatedQueryTerms)));
                               }));
    }

    void TearDown() override
    {
        // No pass may outlive the stores: it waits for the main thread to apply its results (a
        // stopped query context has none left).
        if (!queryContext->isStopped())
            settle();
        for (auto token : std::as_const(m_tokens))
            Platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

    VKTManagedObjectContext *project() const { return stores.project(); }

    // Pumps until no pass is due or running.
    bool settle()
    {
        return TavrelTest::processEventsUntil(
            [this] { return queryContext->isValid() && !queryContext->isValidatingQueryTerms(); });
    }

    // Pumps until \a count more passes have posted their end.
    bool waitForPasses(qsizetype count = 1)
    {
        const qsizetype target = finished.size() + count;
        return TavrelTest::processEventsUntil([&] { return finished.size() >= target; });
    }

    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(project()->save(&error)) << error.localizedDescription().toStdString();
    }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(project());
        tag->setName(name);
        return tag;
    }

    VKTQuotation *quotation()
    {
        if (!m_layer) {
            auto *document = VKTDocument::insertInManagedObjectContext(project());
            document->setNumberValue(1);
            m_layer = VKTLayer::insertInManagedObjectContext(project());
            m_layer->setDocument(document);
        }
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(m_layer);
        quotation->setNumberValue(quint64(++m_quotations));
        return quotation;
    }

    VKTComputationQueryTermPointer term(const VKTResultType &resultType, quint64 operation,
                                        const VKTComputationQueryTerms &subTerms = {})
    {
        return queryContext->queryTermWithResultType(resultType, operation, {}, subTerms);
    }

    VKTComputationQueryTermPointer identity(const VKTEntity *entity,
                                            const VKTResultType &resultType)
    {
        return queryContext->queryTermWithResultType(
            resultType, VKTComputationQueryOperationIdentity,
            { VKTQueryArgument::objectID(entity->objectID()) });
    }

    // Results as their sorted keys, so that failures print readably; none is {-1}.
    static QList<qint64> keys(const VKTResultIDs &resultIDs)
    {
        return QueryTestSupport::resultKeys(resultIDs);
    }
    static QList<qint64> ids(std::initializer_list<const VKTEntity *> entities)
    {
        QList<Platform::ObjectID> list;
        for (const VKTEntity *entity : entities)
            list.append(entity->objectID());
        return keys(VKTResultIDs::fromList(list));
    }
    static QList<qint64> none() { return {}; }

    // The terms a notification listed, by identity only: recording must not keep them alive.
    using TermIdentities = QList<const VKTComputationQueryTerm *>;
    static TermIdentities identities(const QVariant &terms)
    {
        TermIdentities list;
        for (const VKTComputationQueryTermPointer &term : terms.value<VKTComputationQueryTerms>())
            list.append(term.get());
        return list;
    }
    static bool listed(const TermIdentities &terms, const VKTComputationQueryTermPointer &term)
    {
        return terms.contains(term.get());
    }

    static VKTResultType codes() { return VKTResultTypeWithEntityType(VKTEntityTypeTag); }
    static VKTResultType quotations()
    {
        return VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    }

    ModelKitTest::ModelStores stores;
    std::shared_ptr<VKTComputationQueryContext> queryContext;
    QList<TermIdentities> invalidations; // one entry per change handled
    QList<TermIdentities> finished; // one entry per pass applied

private:
    QList<Platform::NotificationCenter::ObserverToken> m_tokens;
    VKTLayer *m_layer = nullptr;
    quint64 m_quotations = 0;
};

} // namespace QueryTest
