#pragma once

// The fixture of the ephemeral-term suites: a project store with its library store, the model's
// hooks installed, helpers that make codes, groups and ephemeral nodes, and a compact shape of
// ephemeral trees ("op{entity type}(sub, sub)").

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"
#include "Query/VKTEphemeralQueryTerm+VKTRestoreableData.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTQueryTerm+VKTComputation.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

#include <functional>

namespace EphemeralTest {

using namespace Qt::StringLiterals;

namespace Restore = VKTEphemeralQueryTermRestoreableData;
namespace Filters = VKTEphemeralQueryTermFilters;

inline VKTResultType type(VKTEntityType entityType)
{
    return VKTEphemeralResultTypes::entitiesOf(entityType);
}

inline VKTEphemeralQueryTermPointer node(const VKTResultType &resultType, quint64 operation,
                                         const VKTEphemeralQueryTerms &subTerms = {})
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(resultType);
    term->setOperation(operation);
    if (!subTerms.isEmpty())
        term->setSubTerms(subTerms);
    return term;
}

inline VKTEphemeralQueryTermPointer identity(VKTEntity *entity, const VKTResultType &resultType)
{
    VKTEphemeralQueryTermPointer term = node(resultType, VKTComputationQueryOperationIdentity);
    term->setEntity(entity);
    return term;
}

inline bool hasLine(const Platform::CapturingDiagnosticsSink &sink, const QString &start)
{
    for (const auto &line : sink.lines())
        if (line.message.startsWith(start))
            return true;
    return false;
}

// A compact shape of an ephemeral tree: "op{entity type}(sub, sub)".
inline QString shape(const VKTEphemeralQueryTerm &term)
{
    QString text = u"%1{%2}"_s.arg(term.operation()).arg(term.resultType().entityType);
    if (!term.subTerms().isEmpty()) {
        QStringList parts;
        for (const VKTEphemeralQueryTermPointer &subTerm : term.subTerms())
            parts.append(shape(*subTerm));
        text += u"("_s + parts.join(u", "_s) + u")"_s;
    }
    return text;
}

class EphemeralTerms : public ::testing::Test
{
public:
    void SetUp() override { VKTQueryModelHooks::install(); }

    VKTManagedObjectContext *context() const { return stores.project(); }

    VKTTag *code(const QString &name)
    {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(context());
        tag->setName(name);
        return tag;
    }
    VKTEntityGroup *group(const QString &name, quint64 itemType)
    {
        VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(context());
        group->setName(name);
        group->setItemEntityTypeValue(itemType);
        return group;
    }
    VKTComputationQueryTermPointer computed(const VKTEphemeralQueryTermPointer &term)
    {
        return term->computationQueryTermForManagedObjectContext(context());
    }
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(context()->save(&error)) << error.localizedDescription().toStdString();
    }

    ModelKitTest::ModelStores stores;
};

inline VKTEphemeralQueryTermPointer codeLinks(EphemeralTerms &t, int codes)
{
    VKTEphemeralQueryTerms identities;
    for (int index = 0; index < codes; ++index)
        identities.append(identity(t.code(u"K%1"_s.arg(index)), type(VKTEntityTypeTag)));
    return node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag, identities);
}

} // namespace EphemeralTest
