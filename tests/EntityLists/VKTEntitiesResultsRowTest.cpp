/*
 * Checks the text of the results row for entity, link and relation types, in the long form and in
 * the short one for a single column. Tables of result types are run through titleOfResultsRow with
 * fixed counts. Types without a text of their own must give a generic one and leave a message in
 * the diagnostics sink.
 */
#include "TestSupport/TavrelTest.h"

#include "EntityLists/VKTEntitiesResultsRow.h"

#include "Platform/Foundation/DiagnosticsSink.h"

using VKTEntitiesResultsRow::titleOfResultsRow;

namespace {

// Link and relation types default to 0, since the tables give a link type only with entity type 9
// and a relation type only with 10.
VKTResultType resultType(quint64 entityType, quint64 linkType = 0, quint64 relationType = 0)
{
    VKTResultType type;
    type.entityType = entityType;
    type.linkType = linkType;
    type.relationType = relationType;
    return type;
}

} // namespace

TEST(EntitiesResultsRow, TextsByResultTypeAndMode)
{
    struct Case
    {
        VKTResultType type;
        bool oneColumn;
        const char *text;
    };
    // The short form drops both the "Result:" lead and the total, so of 3 and 12 only 3 remains.
    // Entity types 9 and 10 take their wording from the second number: 9 reads as quotation links
    // with 2 and as memo links with 7.
    const Case cases[] = {
        { resultType(8), false, "Result: 3 of 12 Code(s)" },
        { resultType(8), true, "3 Code(s)" },
        { resultType(2), false, "Result: 3 of 12 Media" },
        { resultType(13), true, "3 Querie(s)" },
        { resultType(9, 2), false, "Result: 3 of 12 Quotation Quotation Link(s)" },
        { resultType(9, 7), true, "3 Memo Memo Link(s)" },
        { resultType(10, 0, 3), false, "Result: 3 of 12 Code Quotation Relation(s)" },
        { resultType(15), true, "3 Timestamp(s)" },
        { resultType(15), false, "Result: 3 of 12 Timestamp(s)" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(titleOfResultsRow(c.type, c.oneColumn, 3, 12), QString::fromUtf8(c.text));
    }
}

// Kinds no list shows still get their counts, with a soft assertion instead of a stop.
TEST(EntitiesResultsRow, UnexpectedKindsGetAGenericText)
{
    struct Case
    {
        VKTResultType type;
        const char *message;
    };
    const Case cases[] = {
        { resultType(0), "Unexpected entity type: " },
        { resultType(14), "Unexpected entity type: " },
        { resultType(9, 0), "Unexpected link type: " },
        { resultType(9, 4), "Unexpected link type: " },
        { resultType(10, 0, 0), "Unexpected relation type: " },
        { resultType(99), "Unexpected entity type: " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Made afresh before each call, so a message left by an earlier case cannot satisfy this
        // one.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(titleOfResultsRow(c.type, false, 1, 2),
                  QStringLiteral("Result: 1 of 2 Entities"));
        bool asserted = false;
        // One matching line is enough; the expected text need only be part of the message.
        for (const auto &line : sink.lines())
            asserted = asserted || line.message.contains(QString::fromUtf8(c.message));
        EXPECT_TRUE(asserted);
    }
}
