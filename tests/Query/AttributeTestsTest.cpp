// The attribute tests of computation terms (operations 2 to 8 and 16 to 18) over one small
// project: a table of cases per operation and comparator (numbers, names with and without the
// case-insensitive option, computed quotation names, comments with each rule, text contents and
// renderer types through stand-in presentation hooks, days under a time zone far from UTC,
// smartness, comment presence, colours), the comparators refused at construction, and the soft
// assertion of the text and renderer-type tests when no presentation is installed.
//
// The project: documents D3, D5, D7 (numbered 3, 5, 7; renderer types "text" and "pdf");
// quotations q1 (of D3, no name) and q2 (named "Alpha note"); codes "Alpha", "alpha", "Beta" (a
// colour), "Éclair" (composed), "Smart" (a stored query term); memos m1 ("Hello world"), m2
// ("Help") and m3 ("Straße, " and an a with ogonek and an acute accent, which has no composed
// form). Comments: "Alpha" has "Hello world", "Beta" has "Hello" and "Hello world".

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "Query/VKTQueryPresentationHooks.h"

#include <QHash>
#include <QStringList>
#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr VKTResultType attributeType(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

// Stand-ins for the presentation: memos carry their plain text, documents have none; renderer
// types are the documents' own and a quotation's document's.
bool attributeTestHasText(VKTEntity &entity)
{
    return dynamic_cast<VKTMemo *>(&entity) != nullptr;
}
QString attributeTestText(VKTEntity &entity)
{
    auto *memo = dynamic_cast<VKTMemo *>(&entity);
    return memo ? memo->plainText() : QString();
}
QString attributeTestRendererType(VKTEntity &entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(&entity))
        return document->rendererType();
    auto *quotation = dynamic_cast<VKTQuotation *>(&entity);
    VKTLayer *layer = quotation ? quotation->layer() : nullptr;
    return layer && layer->document() ? layer->document()->rendererType() : QString();
}

class AttributeTests : public ::testing::Test
{
public:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        m_savedHooks = VKTQueryPresentation::installed();
        VKTQueryPresentationHooks hooks;
        hooks.hasTextContent = &attributeTestHasText;
        hooks.textContent = &attributeTestText;
        hooks.rendererType = &attributeTestRendererType;
        VKTQueryPresentation::install(hooks);

        auto *d3 = document(u"D3"_s, 3, u"text"_s);
        document(u"D5"_s, 5, u"pdf"_s);
        document(u"D7"_s, 7, u"text"_s);
        quotation(u"q1"_s, d3, 1, QString());
        quotation(u"q2"_s, d3, 2, u"Alpha note"_s);
        auto *alpha = code(u"Alpha"_s);
        code(u"alpha"_s);
        auto *beta = code(u"Beta"_s);
        code(u"\u00c9clair"_s);
        code(u"Smart"_s)->setQueryTerm(VKTQueryTerm::insertInManagedObjectContext(context()));
        beta->setColor(VKTColor::defaultColorsForManagedObjectContext(context()).first());
        comment(alpha, u"Hello world"_s);
        comment(beta, u"Hello"_s);
        comment(beta, u"Hello world"_s);
        memo(u"m1"_s, u"Hello world"_s);
        memo(u"m2"_s, u"Help"_s);
        memo(u"m3"_s, u"Stra\u00dfe, \u0105\u0301"_s);
    }
    void TearDown() override { VKTQueryPresentation::install(m_savedHooks); }

    VKTManagedObjectContext *context() const { return stores.project(); }

    template<class T> T *named(const QString &name)
    {
        T *entity = T::insertInManagedObjectContext(context());
        m_names.insert(entity->objectID(), name);
        return entity;
    }
    VKTDocument *document(const QString &name, quint64 number, const QString &rendererType)
    {
        auto *document = named<VKTDocument>(name);
        document->setName(name);
        document->setNumberValue(number);
        document->setRendererType(rendererType);
        return document;
    }
    VKTQuotation *quotation(const QString &label, VKTDocument *document, quint64 number,
                            const QString &name)
    {
        auto *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        auto *quotation = named<VKTQuotation>(label);
        quotation->setLayer(layer);
        quotation->setNumberValue(number);
        if (!name.isNull())
            quotation->setName(name);
        return quotation;
    }
    VKTTag *code(const QString &name)
    {
        auto *tag = named<VKTTag>(name);
        tag->setName(name);
        return tag;
    }
    VKTMemo *memo(const QString &name, const QString &text)
    {
        auto *memo = named<VKTMemo>(name);
        memo->setName(name);
        memo->setPlainText(text);
        return memo;
    }
    void comment(VKTTag *tag, const QString &text)
    {
        auto *comment = VKTComment::insertInManagedObjectContext(context());
        comment->setTag(tag);
        comment->setPlainText(text);
    }

    VKTComputationQueryTermPointer term(const VKTResultType &resultType, quint64 operation,
                                        const VKTQueryArguments &arguments)
    {
        return VKTComputationQueries::queryContext(context())->queryTermWithResultType(
            resultType, operation, arguments, {});
    }
    QStringList evaluate(const VKTComputationQueryTermPointer &term)
    {
        const VKTResultIDs ids = term->calculateResultIDsInContext(context(), {}, {});
        QStringList names;
        for (const Platform::ObjectID &id : ids)
            names.append(m_names.value(id, u"?"_s));
        names.sort();
        return names;
    }

    ModelKitTest::ModelStores stores;

private:
    QHash<Platform::ObjectID, QString> m_names;
    VKTQueryPresentationHooks m_savedHooks;
};

VKTQueryArguments attributeStringTest(quint64 comparator, quint64 options, const QString &text)
{
    return { VKTQueryArgument::number(qint64(comparator)),
             VKTQueryArgument::number(qint64(options)), VKTQueryArgument::string(text) };
}

struct AttributeCase
{
    const char *name;
    VKTEntityType entityType;
    quint64 operation;
    std::function<VKTQueryArguments(AttributeTests &)> arguments;
    QStringList expected;
};

class AttributeCases : public AttributeTests, public ::testing::WithParamInterface<AttributeCase>
{
};

TEST_P(AttributeCases, Select)
{
    const AttributeCase &c = GetParam();
    EXPECT_EQ(evaluate(term(attributeType(c.entityType), c.operation, c.arguments(*this))),
              c.expected);
}

const auto attributeFixed = [](VKTQueryArguments arguments) {
    return [arguments](AttributeTests &) { return arguments; };
};

const QStringList attributeAllCodes { u"Alpha"_s, u"Beta"_s, u"Smart"_s, u"alpha"_s,
                                      u"\u00c9clair"_s };

const AttributeCase attributeCases[] = {
    // Numbers.
    { "NumberGreaterOrEqual5",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationNumber,
      attributeFixed({ VKTQueryArgument::number(3), VKTQueryArgument::number(1),
                       VKTQueryArgument::number(5) }),
      { u"D5"_s, u"D7"_s } },
    { "NumberLessThan5",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationNumber,
      attributeFixed({ VKTQueryArgument::number(0), VKTQueryArgument::number(0),
                       VKTQueryArgument::number(5) }),
      { u"D3"_s } },
    { "NumberNotEqual5",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationNumber,
      attributeFixed({ VKTQueryArgument::number(5), VKTQueryArgument::number(0),
                       VKTQueryArgument::number(5) }),
      { u"D3"_s, u"D7"_s } },
    { "QuotationNumberEqual2",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationNumber,
      attributeFixed({ VKTQueryArgument::number(4), VKTQueryArgument::number(0),
                       VKTQueryArgument::number(2) }),
      { u"q2"_s } },
    // Names of stored attributes.
    { "NameEqual",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(4, 0, u"alpha"_s)),
      { u"alpha"_s } },
    { "NameEqualCaseInsensitive",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(4, 1, u"ALPHA"_s)),
      { u"Alpha"_s, u"alpha"_s } },
    { "NameNotEqual",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(5, 0, u"Alpha"_s)),
      { u"Beta"_s, u"Smart"_s, u"alpha"_s, u"\u00c9clair"_s } },
    { "NameBeginsWith",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(8, 0, u"Al"_s)),
      { u"Alpha"_s } },
    { "NameEndsWithCaseInsensitive",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(9, 1, u"PHA"_s)),
      { u"Alpha"_s, u"alpha"_s } },
    { "NameContainsKeepsDiacritics",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(99, 1, u"ecl"_s)),
      {} },
    { "NameContainsDecomposedNeedle",
      VKTEntityTypeTag,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(99, 0, u"E\u0301cl"_s)),
      { u"\u00c9clair"_s } },
    { "NameEmptySelectsAll", VKTEntityTypeTag, VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(4, 0, QString())), attributeAllCodes },
    // Quotation names are what users see: the name, else "Quotation <document>:<number>".
    { "QuotationNameComputed",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(4, 0, u"Quotation 3:1"_s)),
      { u"q1"_s } },
    { "QuotationNameBeginsCaseInsensitive",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(8, 1, u"ALPHA"_s)),
      { u"q2"_s } },
    { "QuotationNameNotEqual",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(5, 0, u"Alpha note"_s)),
      { u"q1"_s } },
    { "QuotationNameOutsideTheTableKeepsAll",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationName,
      attributeFixed(attributeStringTest(12, 0, u"x"_s)),
      { u"q1"_s, u"q2"_s } },
    // Comments.
    { "CommentEqual",
      VKTEntityTypeTag,
      VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(4, 0, u"Hello"_s)),
      { u"Beta"_s } },
    { "CommentNotEqualSelectsUncommented",
      VKTEntityTypeTag,
      VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(5, 0, u"Hello"_s)),
      { u"Alpha"_s, u"Smart"_s, u"alpha"_s, u"\u00c9clair"_s } },
    { "CommentBeginsCaseInsensitive",
      VKTEntityTypeTag,
      VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(8, 1, u"hello w"_s)),
      { u"Alpha"_s, u"Beta"_s } },
    { "CommentEnds",
      VKTEntityTypeTag,
      VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(9, 0, u"world"_s)),
      { u"Alpha"_s, u"Beta"_s } },
    { "CommentContains",
      VKTEntityTypeTag,
      VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(99, 0, u"lo wo"_s)),
      { u"Alpha"_s, u"Beta"_s } },
    { "CommentContainsNeverInAShorterComment",
      VKTEntityTypeTag,
      VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(99, 0, u"Hello world!"_s)),
      {} },
    { "CommentEmptySelectsAll", VKTEntityTypeTag, VKTComputationQueryOperationComment,
      attributeFixed(attributeStringTest(99, 0, QString())), attributeAllCodes },
    // Text contents (through the hooks: memos have text, documents none).
    { "TextEqual",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(4, 0, u"Help"_s)),
      { u"m2"_s } },
    { "TextContainsCaseInsensitive",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(99, 1, u"WORLD"_s)),
      { u"m1"_s } },
    // Case folding is full folding ("SS" is "ß"), and a search matches whole characters only.
    { "TextContainsFoldsCaseFully",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(99, 1, u"STRASSE"_s)),
      { u"m3"_s } },
    { "TextEqualsFoldedCase",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(4, 1, u"STRA\u00dfE, \u0104\u0301"_s)),
      { u"m3"_s } },
    { "TextContainsNoPartOfACharacter",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(99, 0, u", \u0105"_s)),
      {} },
    { "TextEndsWithWholeCharacter",
      VKTEntityTypeMemo,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(9, 0, u"\u0105\u0301"_s)),
      { u"m3"_s } },
    { "TextNotEqualNeedsText",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(5, 0, u"x"_s)),
      {} },
    { "TextEmptySelectsAll",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationTextContent,
      attributeFixed(attributeStringTest(5, 0, QString())),
      { u"D3"_s, u"D5"_s, u"D7"_s } },
    // Renderer types.
    { "RendererTypeEqual",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationRendererType,
      attributeFixed({ VKTQueryArgument::number(4), VKTQueryArgument::string(u"text"_s) }),
      { u"D3"_s, u"D7"_s } },
    { "RendererTypeNotEqual",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationRendererType,
      attributeFixed({ VKTQueryArgument::number(5), VKTQueryArgument::string(u"text"_s) }),
      { u"D5"_s } },
    { "QuotationRendererTypeIsItsDocuments",
      VKTEntityTypeQuotation,
      VKTComputationQueryOperationRendererType,
      attributeFixed({ VKTQueryArgument::number(4), VKTQueryArgument::string(u"text"_s) }),
      { u"q1"_s, u"q2"_s } },
    { "RendererTypeBeginsEmptySelectsAll",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationRendererType,
      attributeFixed({ VKTQueryArgument::number(8), VKTQueryArgument::string(QString()) }),
      { u"D3"_s, u"D5"_s, u"D7"_s } },
    // Smartness, comments, colours.
    { "HasQueryTerm",
      VKTEntityTypeTag,
      VKTComputationQueryOperationHasQueryTerm,
      attributeFixed({ VKTQueryArgument::flag(true) }),
      { u"Smart"_s } },
    { "HasNoQueryTerm",
      VKTEntityTypeTag,
      VKTComputationQueryOperationHasQueryTerm,
      attributeFixed({ VKTQueryArgument::flag(false) }),
      { u"Alpha"_s, u"Beta"_s, u"alpha"_s, u"\u00c9clair"_s } },
    { "HasComment",
      VKTEntityTypeTag,
      VKTComputationQueryOperationHasComment,
      attributeFixed({ VKTQueryArgument::flag(true) }),
      { u"Alpha"_s, u"Beta"_s } },
    { "HasNoComment",
      VKTEntityTypeTag,
      VKTComputationQueryOperationHasComment,
      attributeFixed({ VKTQueryArgument::flag(false) }),
      { u"Smart"_s, u"alpha"_s, u"\u00c9clair"_s } },
    { "HasColor",
      VKTEntityTypeTag,
      VKTComputationQueryOperationHasColor,
      [](AttributeTests &t) {
          return VKTQueryArguments { VKTQueryArgument::color(
              VKTColor::defaultColorsForManagedObjectContext(t.context()).first()->objectID()) };
      },
      { u"Beta"_s } },
    { "HasNoColor",
      VKTEntityTypeTag,
      VKTComputationQueryOperationHasColor,
      attributeFixed({ VKTQueryArgument::null() }),
      { u"Alpha"_s, u"Smart"_s, u"alpha"_s, u"\u00c9clair"_s } },
};

INSTANTIATE_TEST_SUITE_P(Cases, AttributeCases, ::testing::ValuesIn(attributeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Days in the system time zone ---------------------------------------------------------------

// The reference is 23:59 on 10 June 2026 in Auckland (UTC+12), the 10th's late morning in UTC:
// day tests count the local day.
struct AttributeDayCase
{
    const char *name;
    quint64 comparator;
    QStringList expected;
};

class DayCases : public AttributeTests, public ::testing::WithParamInterface<AttributeDayCase>
{
public:
    void SetUp() override
    {
        m_savedZone = qgetenv("TZ");
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Pacific/Auckland");
        AttributeTests::SetUp();
        const QTimeZone auckland("Pacific/Auckland");
        const auto at = [&auckland](int day, int hour, int minute) {
            return QDateTime(QDate(2026, 6, day), QTime(hour, minute), auckland);
        };
        // The local 10th begins on the 9th in UTC and ends on the 10th.
        named<VKTDocument>(u"early10"_s)->setCreationDate(at(10, 0, 30));
        named<VKTDocument>(u"late10"_s)->setCreationDate(at(10, 23, 30));
        named<VKTDocument>(u"early11"_s)->setCreationDate(at(11, 0, 10));
        named<VKTDocument>(u"late9"_s)->setCreationDate(at(9, 23, 50));
        m_reference = at(10, 23, 59);
    }
    void TearDown() override
    {
        AttributeTests::TearDown();
        if (m_hadZone)
            qputenv("TZ", m_savedZone);
        else
            qunsetenv("TZ");
    }

    QDateTime m_reference;

private:
    QByteArray m_savedZone;
    bool m_hadZone = false;
};

TEST_P(DayCases, CreationDay)
{
    const QStringList documents = evaluate(
        term(attributeType(VKTEntityTypeDocument), VKTComputationQueryOperationCreationDate,
             { VKTQueryArgument::number(qint64(GetParam().comparator)), VKTQueryArgument::number(1),
               VKTQueryArgument::date(m_reference) }));
    // The documents of the shared project have today's creation date.
    QStringList dated;
    for (const QString &name : documents)
        if (!name.startsWith(u'D'))
            dated.append(name);
    EXPECT_EQ(dated, GetParam().expected);
}

const AttributeDayCase attributeDayCases[] = {
    { "Equal", 4, { u"early10"_s, u"late10"_s } },
    { "LessThanExcludesTheDay", 0, { u"late9"_s } },
    { "LessOrEqualIncludesIt", 1, { u"early10"_s, u"late10"_s, u"late9"_s } },
    { "GreaterThan", 2, { u"early11"_s } },
    { "GreaterOrEqual", 3, { u"early10"_s, u"early11"_s, u"late10"_s } },
    { "NotEqual", 5, { u"early11"_s, u"late9"_s } },
    { "OutsideTheTableKeepsAll", 12, { u"early10"_s, u"early11"_s, u"late10"_s, u"late9"_s } },
};

INSTANTIATE_TEST_SUITE_P(Cases, DayCases, ::testing::ValuesIn(attributeDayCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Refused comparators
// --------------------------------------------------------------------------

struct AttributeRefusedCase
{
    const char *name;
    VKTEntityType entityType;
    quint64 operation;
    VKTQueryArguments arguments;
    const char *reason; // empty: accepted
};

class RefusedComparators : public AttributeTests,
                           public ::testing::WithParamInterface<AttributeRefusedCase>
{
};

TEST_P(RefusedComparators, AtConstruction)
{
    const AttributeRefusedCase &c = GetParam();
    Platform::CapturingDiagnosticsSink sink; // the assertions' log lines
    EXPECT_EQ(
        TavrelTest::reasonOf([&] { term(attributeType(c.entityType), c.operation, c.arguments); }),
        QString::fromUtf8(c.reason));
}

const AttributeRefusedCase attributeRefusedCases[] = {
    { "NumberContains",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationNumber,
      { VKTQueryArgument::number(99), VKTQueryArgument::number(0), VKTQueryArgument::number(5) },
      "Unsupported comparator 99" },
    { "NameLessThanEvenEmpty", VKTEntityTypeTag, VKTComputationQueryOperationName,
      attributeStringTest(0, 0, QString()), "Unsupported comparator 0" },
    { "CommentLikeEvenEmpty", VKTEntityTypeTag, VKTComputationQueryOperationComment,
      attributeStringTest(7, 0, QString()), "Unsupported comparator 7" },
    { "TextLessThan", VKTEntityTypeMemo, VKTComputationQueryOperationTextContent,
      attributeStringTest(0, 0, u"x"_s), "Unsupported comparator 0" },
    { "TextLessThanEmptyAccepted", VKTEntityTypeMemo, VKTComputationQueryOperationTextContent,
      attributeStringTest(0, 0, QString()), "" },
    { "RendererTypeBegins",
      VKTEntityTypeDocument,
      VKTComputationQueryOperationRendererType,
      { VKTQueryArgument::number(8), VKTQueryArgument::string(u"pdf"_s) },
      "Unsupported comparator 8" },
    { "DayContains",
      VKTEntityTypeTag,
      VKTComputationQueryOperationCreationDate,
      { VKTQueryArgument::number(99), VKTQueryArgument::number(0),
        VKTQueryArgument::date(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())) },
      "Unsupported comparator 99" },
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedComparators, ::testing::ValuesIn(attributeRefusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Without the presentation
// ---------------------------------------------------------------------

TEST_F(AttributeTests, TextAndRendererTestsNeedThePresentation)
{
    VKTQueryPresentation::install({});
    for (const VKTComputationQueryTermPointer &test :
         { term(attributeType(VKTEntityTypeMemo), VKTComputationQueryOperationTextContent,
                attributeStringTest(4, 0, u"Help"_s)),
           term(attributeType(VKTEntityTypeDocument), VKTComputationQueryOperationRendererType,
                { VKTQueryArgument::number(4), VKTQueryArgument::string(u"text"_s) }) }) {
        Platform::CapturingDiagnosticsSink sink;
        const VKTResultIDs result = test->calculateResultIDsInContext(context(), {}, {});
        ASSERT_FALSE(result.isNull());
        EXPECT_TRUE(result.isEmpty());
        bool reported = false;
        for (const auto &line : sink.lines())
            reported
                = reported || line.message.contains(u"FAILED ASSERTION: operation not available"_s);
        EXPECT_TRUE(reported);
    }
    // The other tests need nothing of it.
    EXPECT_EQ(evaluate(term(attributeType(VKTEntityTypeTag), VKTComputationQueryOperationName,
                            attributeStringTest(4, 0, u"Beta"_s))),
              QStringList { u"Beta"_s });
}

} // namespace
