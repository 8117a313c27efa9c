// What the query engine reads of the presentation through its hooks: the text and renderer-type
// tests of computation terms over real document content, computed by the query context's pass
// (documents with and without text, a quotation's text under its locator, memos, a quotation's
// renderer type as its document's, a changed locator); the titles of entity filters with the
// names in the default order of their input (codes, document groups, relations, in a context of
// their own); and the renderer-type words of term sentences.

#include "DocumentContentFixture.h"
#include "ValueTransformerStubs.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter+VKTView.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

#include <QHash>

namespace {

using PresentationTest::DocumentContentFixture;
using namespace Qt::StringLiterals;

constexpr VKTResultType queryPresentationType(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

const QString queryPresentationHTML = QStringLiteral(
    R"(<body id="0"><p id="1"><span id="2">Hello</span><b id="3">you</b></p></body>)");

class QueryPresentation : public DocumentContentFixture
{
protected:
    void SetUp() override
    {
        DocumentContentFixture::SetUp();
        m_text = documentWithContent(
            VKTRendererTypeText, std::nullopt,
            { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(queryPresentationHTML) } });
        m_names.insert(m_text->objectID(), u"text"_s);
        m_bare = document(90, u"bare"_s);
        m_bare->setRendererType(VKTRendererTypePDF);
        m_names.insert(m_bare->objectID(), u"bare"_s);
        m_hello = quotation(m_text, 1);
        m_hello->setLocatorObject(textLocator(0, 5).get());
        m_names.insert(m_hello->objectID(), u"hello"_s);
        m_you = quotation(m_text, 2);
        m_you->setLocatorObject(textLocator(5, 3).get());
        m_names.insert(m_you->objectID(), u"you"_s);
        m_none = quotation(m_bare, 1);
        m_names.insert(m_none->objectID(), u"none"_s);
        auto *memo = VKTMemo::insertInManagedObjectContext(project());
        memo->setPlainText(u"Hello memo"_s);
        m_names.insert(memo->objectID(), u"memo"_s);
        Platform::Error error;
        ASSERT_TRUE(project()->save(&error)) << error.localizedDescription().toStdString();
    }

    // A locator of the text document's natural characters [location, location + length).
    std::shared_ptr<VKTTextLocator> textLocator(quint64 location, quint64 length)
    {
        const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(m_text));
        const VKTNaturalRange range { location, length };
        return std::make_shared<VKTTextLocator>(
            table ? table->HTMLRangeForNaturalRange(range) : VKTHTMLRange(), range);
    }

    QStringList selected(const VKTResultType &resultType, quint64 operation,
                         const VKTQueryArguments &arguments)
    {
        const auto term
            = queryContext->queryTermWithResultType(resultType, operation, arguments, {});
        QStringList names;
        for (const Platform::ObjectID &id : term->validResultIDs())
            names.append(m_names.value(id, u"?"_s));
        names.sort();
        return names;
    }

    VKTDocument *m_text = nullptr;
    VKTDocument *m_bare = nullptr;
    VKTQuotation *m_hello = nullptr;
    VKTQuotation *m_you = nullptr;
    VKTQuotation *m_none = nullptr;
    QHash<Platform::ObjectID, QString> m_names;
};

VKTQueryArguments queryPresentationString(quint64 comparator, const QString &text)
{
    return { VKTQueryArgument::number(qint64(comparator)), VKTQueryArgument::number(1),
             VKTQueryArgument::string(text) };
}

struct ContentTestCase
{
    const char *name;
    VKTEntityType entityType;
    quint64 operation;
    VKTQueryArguments arguments;
    QStringList expected;
};

class ContentTests : public QueryPresentation, public ::testing::WithParamInterface<ContentTestCase>
{
};

TEST_P(ContentTests, ThroughThePass)
{
    const ContentTestCase &c = GetParam();
    EXPECT_EQ(selected(queryPresentationType(c.entityType), c.operation, c.arguments), c.expected);
}

const ContentTestCase contentTestCases[] = {
    { "DocumentTextContains",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationTextContent,
      queryPresentationString(99, u"OYO"_s),
      { u"text"_s } },
    { "DocumentTextNotEqualNeedsText",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationTextContent,
      queryPresentationString(5, u"other"_s),
      { u"text"_s } },
    { "QuotationTextUnderItsLocator",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationTextContent,
      queryPresentationString(4, u"hello"_s),
      { u"hello"_s } },
    { "QuotationTextEnds",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationTextContent,
      queryPresentationString(9, u"ou"_s),
      { u"you"_s } },
    { "QuotationTextNotEqualNeedsText",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationTextContent,
      queryPresentationString(5, u"hello"_s),
      { u"you"_s } },
    { "MemoTextBegins",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      queryPresentationString(8, u"hello m"_s),
      { u"memo"_s } },
    { "QuotationRendererTypeOfItsDocument",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationRendererType,
      { VKTQueryArgument::number(4), VKTQueryArgument::string(VKTRendererTypePDF) },
      { u"none"_s } },
    { "DocumentRendererTypeNotEqual",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationRendererType,
      { VKTQueryArgument::number(5), VKTQueryArgument::string(VKTRendererTypePDF) },
      { u"text"_s } },
};

INSTANTIATE_TEST_SUITE_P(Cases, ContentTests, ::testing::ValuesIn(contentTestCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryPresentation, AMovedLocatorChangesTheQuotationsText)
{
    const auto args = queryPresentationString(4, u"you"_s);
    EXPECT_EQ(selected(queryPresentationType(VKTEntityTypeQuotation),
                       VKTComputationQueryOperationTextContent, args),
              QStringList { u"you"_s });
    m_hello->setLocatorObject(textLocator(5, 3).get());
    Platform::Error error;
    ASSERT_TRUE(project()->save(&error));
    EXPECT_EQ(selected(queryPresentationType(VKTEntityTypeQuotation),
                       VKTComputationQueryOperationTextContent, args),
              (QStringList { u"hello"_s, u"you"_s }));
}

// --- Entity filter titles ------------------------------------------------------------------------

TEST_F(QueryPresentation, FilterTitlesNameTheEntitiesInDefaultOrder)
{
    VKTTag *beta = code(u"beta"_s);
    VKTTag *alpha = code(u"Alpha"_s);
    auto codes = VKTEntityFilter::make({ beta, alpha }, queryPresentationType(VKTEntityTypeTag),
                                       VKTEntityFilterModeAll);
    auto quotations
        = codes->concreteEntityFilterForResultType(queryPresentationType(VKTEntityTypeQuotation));
    ASSERT_TRUE(quotations);
    EXPECT_EQ(VKTConcreteEntityFilterView::titleWithContext(*quotations, project()),
              u"Filter quotations, which are coded with all of the codes Alpha, beta"_s);
    auto links = codes->concreteEntityFilterForResultType(
        VKTResultType { VKTEntityTypeLink, 0, VKTLinkTypeQuotationQuotation, 0 });
    ASSERT_TRUE(links);
    EXPECT_EQ(VKTConcreteEntityFilterView::titleWithContext(*links, project()),
              u"Filter links with quotations, which are coded with all of the codes Alpha, beta"_s);

    auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
    group->setName(u"Interviews"_s);
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    const VKTResultType documentGroups { VKTEntityTypeGroup, VKTEntityTypeDocument, 0, 0 };
    auto single = VKTEntityFilter::make({ group }, documentGroups, VKTEntityFilterModeAll);
    EXPECT_EQ(VKTConcreteEntityFilterView::titleWithContext(
                  *single->concreteEntityFilterForResultType(
                      queryPresentationType(VKTEntityTypeQuotation)),
                  project()),
              u"Filter quotations of documents in group Interviews"_s);

    auto *relation = VKTRelation::insertInManagedObjectContext(project());
    relation->setName(u"is cause of"_s);
    relation->setRelationTypeValue(VKTRelationTypeTagTag);
    auto relations
        = VKTEntityFilter::make({ relation }, VKTResultType { VKTEntityTypeRelation, 0, 0, 1 }, 0);
    EXPECT_EQ(VKTConcreteEntityFilterView::titleWithContext(
                  *relations->allConcreteEntityFilters().first(), project()),
              u"Filter links with relation is cause of"_s);
}

TEST_F(QueryPresentation, FilterTitlesReadTheEntitiesInTheGivenContext)
{
    VKTTag *first = code(u"Zeta"_s);
    VKTTag *second = code(u"Eta"_s);
    Platform::Error error;
    ASSERT_TRUE(project()->save(&error));
    auto filter = VKTEntityFilter::make({ first, second }, queryPresentationType(VKTEntityTypeTag),
                                        VKTEntityFilterModeAny);
    auto concrete
        = filter->concreteEntityFilterForResultType(queryPresentationType(VKTEntityTypeQuotation));
    // Another context of the same store, as an export's: the names as it has them.
    auto other
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    other->setParentContext(project()->shared_from_this());
    auto *renamed = dynamic_cast<VKTTag *>(other->existingObjectWithID(first->objectID()));
    ASSERT_TRUE(renamed);
    renamed->setName(u"Alpha"_s);
    EXPECT_EQ(VKTConcreteEntityFilterView::titleWithContext(*concrete, other.get()),
              u"Filter quotations, which are coded with any of the codes Alpha, Eta"_s);
    // An entity the context does not have is left out; one left gives the singular form.
    other->deleteObject(renamed);
    EXPECT_EQ(VKTConcreteEntityFilterView::titleWithContext(*concrete, other.get()),
              u"Filter quotations, which are coded with code Eta"_s);
}

TEST_F(QueryPresentation, AFilterPairOutsideTheTableHasNoTitle)
{
    auto filter
        = VKTEntityFilter::make({ code(u"K"_s) }, queryPresentationType(VKTEntityTypeTag), 0);
    auto concrete = VKTConcreteEntityFilter::make(filter, queryPresentationType(VKTEntityTypeMemo));
    EXPECT_FALSE(concrete->queryTerm());
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(VKTConcreteEntityFilterView::titleWithContext(*concrete, project()).isNull());
    bool reported = false;
    for (const auto &line : sink.lines())
        reported = reported || line.message.contains(u"FAILED ASSERTION: Unsupported case"_s);
    EXPECT_TRUE(reported);
}

// --- Sentences
// ------------------------------------------------------------------------------------

TEST_F(QueryPresentation, RendererTypeSentencesUseTheTransformersWord)
{
    PresentationTest::ScopedValueTransformer words(
        u"VKTRendererTypeTransformerName"_s,
        std::make_shared<PresentationTest::RendererTypeWordsTransformer>());
    auto term = VKTEphemeralQueryTerm::make();
    term->setResultType(queryPresentationType(VKTEntityTypeDocument));
    term->setOperation(VKTComputationQueryOperationRendererType);
    term->setComparator(5);
    term->setString(VKTRendererTypePDF);
    QStringList lines;
    VKTEphemeralQueryTermView::enumerateStringsInContext(
        *term, project(), [&lines](const QString &text, quint64) { lines.append(text); });
    EXPECT_EQ(lines, QStringList { u"Type is not PDF"_s });
}

} // namespace
