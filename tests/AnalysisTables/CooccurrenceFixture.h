#pragma once

// The co-occurrence suites' fixture: a project store with its query context (the query
// suite's fixture), documents of one layer each, quotations at code-unit ranges and codings
// made as links, and the table computed from code names.

#include "../Query/QueryContextFixture.h"

#include "AnalysisTables/VKTTagCooccurrenceTable.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Positions/VKTCodeUnitTextLocator.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"

#include <QHash>
#include <QStringList>

namespace AnalysisTablesTest {

using namespace Qt::StringLiterals;

class CooccurrenceFixture : public QueryTest::QueryContextFixture
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        QueryContextFixture::SetUp();
    }

    VKTLayer *document()
    {
        auto *document = VKTDocument::insertInManagedObjectContext(project());
        document->setNumberValue(quint64(++m_documentNumbers));
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        return layer;
    }

    VKTQuotation *quote(VKTLayer *layer, qint64 location, qint64 length)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        quotation->setNumberValue(quint64(++m_quotationNumbers));
        const VKTCodeUnitTextLocator locator(Platform::Range { location, length });
        quotation->setLocatorObject(&locator);
        return quotation;
    }

    // The code of that name, made on first use.
    VKTTag *tag(const QString &name)
    {
        VKTTag *&tag = m_tags[name];
        if (!tag)
            tag = code(name);
        return tag;
    }

    // Codes \a quotation with each letter of \a names ("AB": codes A and B).
    void codeWith(VKTQuotation *quotation, const QString &names)
    {
        for (const QChar name : names) {
            Platform::ManagedObject *link
                = project()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
            link->setToOne(u"source"_s, project()->objectWithID(tag(name)->objectID()));
            link->setToOne(u"target"_s, project()->objectWithID(quotation->objectID()));
        }
    }

    QList<VKTTag *> tags(const QString &names)
    {
        QList<VKTTag *> list;
        for (const QChar name : names)
            list.append(tag(name));
        return list;
    }

    std::shared_ptr<VKTTagCooccurrenceTable> table(const QString &first, const QString &second,
                                                   const VKTEphemeralQueryTerms &terms = {})
    {
        return VKTTagCooccurrenceTable::makeWithFirstTags(tags(first), tags(second), terms,
                                                          project());
    }

    QHash<QString, VKTTag *> m_tags;
    int m_documentNumbers = 0;
    int m_quotationNumbers = 0;
};

} // namespace AnalysisTablesTest
