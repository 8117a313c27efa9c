/*
 * Pins down how entities, groups and links are grouped, sorted and titled. Groupings are plain
 * numbers, and most functions answer from a grouping and a result type alone, so the larger part
 * of the tests needs no object store. The tests follow the order in which a list would use the
 * answers: which groupings are offered, the key path that yields the group values, the sort
 * orders, the type of the values, and the titles. The last tests use a project, because entity
 * values are titled from their own data and binned by their type. Numbers beyond the table must
 * give an empty, null or unknown answer.
 */
#include "PresentationFixture.h"
#include "ValueTransformerStubs.h"

#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ValueComparison.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTGrouping.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Platform::SortDescriptor;
using Comparison = SortDescriptor::Comparison;
using PresentationTest::PresentationFixture;
namespace G = VKTEntityGroupings;

VKTResultType entities(VKTEntityType type)
{
    return VKTResultTypeWithEntityType(type);
}

// The result type for groups whose members are of the given type, as opposed to the members
// themselves: with VKTEntityTypeTag it stands for code groups, where entities() stands for codes.
VKTResultType groupsOf(VKTEntityType itemType)
{
    return VKTResultTypeWithItemEntityType(itemType);
}

// --- Offered groupings ---

struct OfferedCase
{
    const char *label;
    VKTResultType resultType;
    // Compared as a list, so the order counts as well as the members; each row starts with 0, no
    // grouping.
    QList<VKTEntityGrouping> expected;
};

class OfferedGroupingsTest : public ::testing::TestWithParam<OfferedCase>
{
};

// Grouping 1 appears in no row, although it has a key path ("self" for layers in the table below).
// A type without any other usable grouping, such as users or layers, still offers 0.
TEST_P(OfferedGroupingsTest, OffersNothingAndEveryGroupingWithAKeyPath)
{
    EXPECT_EQ(G::groupingsForResultType(GetParam().resultType), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ResultTypes, OfferedGroupingsTest,
    ::testing::Values(
        OfferedCase { "Codes", entities(VKTEntityTypeTag), { 0, 3, 4, 5, 6, 16, 17 } },
        OfferedCase { "CodeGroups", groupsOf(VKTEntityTypeTag), { 0, 2, 12, 16, 17 } },
        OfferedCase {
            "Quotations", entities(VKTEntityTypeQuotation), { 0, 2, 3, 5, 6, 7, 16, 17 } },
        OfferedCase { "CodeCodeLinks",
                      VKTResultTypeWithLinkType(VKTLinkTypeTagTag),
                      { 0, 13, 14, 15, 16, 17 } },
        OfferedCase { "Users", entities(VKTEntityTypeUser), { 0 } },
        OfferedCase { "Layers", entities(VKTEntityTypeLayer), { 0 } }),
    [](const auto &info) { return std::string(info.param.label); });

// --- Key paths ---

struct KeyPathCase
{
    const char *label;
    VKTEntityGrouping grouping;
    VKTResultType resultType;
    const char *observed; // null: none
    // Differs from the observed path in its last step, and in this table just where that step
    // leads to several objects: "usedTags" becomes "validUsedTags". Paths that end in a single
    // value are the same in both variants.
    const char *immediate;
};

class GroupingKeyPathTest : public ::testing::TestWithParam<KeyPathCase>
{
};

TEST_P(GroupingKeyPathTest, ObservedAndImmediateVariants)
{
    const KeyPathCase &c = GetParam();
    // A null pointer becomes a null string, which QString treats as equal to an empty one, so
    // these rows accept either as "no key path".
    const auto text = [](const char *s) { return s ? QString::fromLatin1(s) : QString(); };
    EXPECT_EQ(G::keyPathForGrouping(c.grouping, c.resultType, false), text(c.observed));
    EXPECT_EQ(G::keyPathForGrouping(c.grouping, c.resultType, true), text(c.immediate));
}

// The same grouping can lead along different paths: 2 is "usedTags" for documents, "allEntities"
// for code groups, and nothing for memo groups, whose members are not codes. 18 is the first
// number past the table.
INSTANTIATE_TEST_SUITE_P(
    Groupings, GroupingKeyPathTest,
    ::testing::Values(
        KeyPathCase { "EntityOfLayers", 1, entities(VKTEntityTypeLayer), "self", "self" },
        KeyPathCase { "DocumentsOfQuotations", 5, entities(VKTEntityTypeQuotation),
                      "layer.document", "layer.document" },
        KeyPathCase { "DocumentGroupsOfQuotations", 6, entities(VKTEntityTypeQuotation),
                      "layer.document.memberOfGroups", "layer.document.validMemberOfGroups" },
        KeyPathCase { "CodesOfDocuments", 2, entities(VKTEntityTypeDocument), "usedTags",
                      "validUsedTags" },
        KeyPathCase { "CodesOfCodeGroups", 2, groupsOf(VKTEntityTypeTag), "allEntities",
                      "validAllEntities" },
        KeyPathCase { "CodesOfMemoGroups", 2, groupsOf(VKTEntityTypeMemo), nullptr, nullptr },
        KeyPathCase { "TypeOfDocuments", 7, entities(VKTEntityTypeDocument), "rendererType",
                      "rendererType" },
        KeyPathCase { "CreatorOfRelations", 16,
                      VKTResultTypeWithRelationType(VKTRelationTypeTagTag), "creatingUser",
                      "creatingUser" },
        KeyPathCase { "CreatorOfUsers", 16, entities(VKTEntityTypeUser), nullptr, nullptr },
        KeyPathCase { "Nothing", 0, entities(VKTEntityTypeTag), nullptr, nullptr },
        KeyPathCase { "BeyondTheTable", 18, entities(VKTEntityTypeTag), nullptr, nullptr }),
    [](const auto &info) { return std::string(info.param.label); });

// --- Default orders ---

TEST(DefaultOrders, ByNumberSortableObjectOrName)
{
    using List = QList<SortDescriptor>;
    EXPECT_EQ(G::defaultSortDescriptorsForResultType(entities(VKTEntityTypeDocument)),
              List { SortDescriptor(u"number"_s) });
    EXPECT_EQ(G::defaultSortDescriptorsForResultType(entities(VKTEntityTypeQuotation)),
              List { SortDescriptor(u"sortableObject"_s) });
    EXPECT_EQ(
        G::defaultSortDescriptorsForResultType(groupsOf(VKTEntityTypeTag)),
        List { SortDescriptor(u"name"_s, true, Comparison::NumericCaseDiacriticInsensitive) });
    // A link is ordered by its source and then by its target, each with the default order of its
    // own type under a "source." or "target." prefix. The parentheses around the list are needed
    // because the preprocessor would take the comma between the two descriptors as separating
    // macro arguments.
    EXPECT_EQ(
        G::defaultSortDescriptorsForResultType(VKTResultTypeWithLinkType(VKTLinkTypeMemoQuotation)),
        (List { SortDescriptor(u"source.name"_s, true, Comparison::NumericCaseDiacriticInsensitive),
                SortDescriptor(u"target.sortableObject"_s) }));
    // For a directed link the target's order stands alone, without the source descriptor that
    // comes first above.
    EXPECT_EQ(G::defaultSortDescriptorsForDirectedLinkWithTargetResultType(
                  entities(VKTEntityTypeQuotation)),
              List { SortDescriptor(u"target.sortableObject"_s) });
    // A result type without a default order gives no value at all, which differs from an empty
    // list of descriptors.
    EXPECT_FALSE(G::defaultSortDescriptorsForResultType(VKTResultType { 16, 0, 0, 0 }).has_value());
}

TEST(DefaultOrders, NamesCompareNumericallyWithoutCaseOrDiacritics)
{
    const auto compare = [](const char *a, const char *b) {
        return Platform::ValueComparison::sortCompare(QString::fromUtf8(a), QString::fromUtf8(b),
                                                      Comparison::NumericCaseDiacriticInsensitive);
    };
    // This pair needs both rules at once: comparing digit by digit would put "9" after "1", and
    // comparing by case would put "f" after "F". Either one would turn the result positive.
    EXPECT_LT(compare("file9", "File10"), 0);
    EXPECT_EQ(compare("é", "e"), 0);
    EXPECT_EQ(compare("École", "ecole"), 0);
    QStringList names { u"b"_s, u"A"_s, u"a2"_s };
    // The comparison gives a negative, zero or positive number, so it is tested for less than zero
    // to get the strict order that std::stable_sort requires.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return Platform::ValueComparison::sortCompare(a, b,
                                                      Comparison::NumericCaseDiacriticInsensitive)
            < 0;
    });
    EXPECT_EQ(names.join(u", "_s), u"A, a2, b"_s);
}

// Groups are sorted by their values, so the key is "self" for flags and type names, while entity
// values use the default order of their own type: documents by "number", quotations by
// "sortableObject". The flag of grouping 4 sorts descending, which puts true, the smart codes,
// before false.
TEST(GroupOrders, ValuesOrderByTheirOwnDefaultOrFlags)
{
    using List = QList<SortDescriptor>;
    EXPECT_EQ(G::sortDescriptorsForGrouping(4, entities(VKTEntityTypeTag)),
              List { SortDescriptor(u"self"_s, false) });
    EXPECT_EQ(
        G::sortDescriptorsForGrouping(7, entities(VKTEntityTypeDocument)),
        List { SortDescriptor(u"self"_s, true, Comparison::NumericCaseDiacriticInsensitive) });
    EXPECT_EQ(G::sortDescriptorsForGrouping(5, entities(VKTEntityTypeQuotation)),
              List { SortDescriptor(u"number"_s) });
    EXPECT_EQ(G::sortDescriptorsForGrouping(1, entities(VKTEntityTypeQuotation)),
              List { SortDescriptor(u"sortableObject"_s) });
    EXPECT_FALSE(G::sortDescriptorsForGrouping(0, entities(VKTEntityTypeTag)).has_value());
    EXPECT_FALSE(G::sortDescriptorsForGrouping(18, entities(VKTEntityTypeTag)).has_value());
}

// For a link between a code and a quotation, 13 gives the relation type, 14 the source's type and
// 15 the target's type. Grouping 1 returns the result type it was given, since each object is then
// its own group. 7 has no result type for links, and 40 lies outside the table; both give
// VKTResultTypeUnknown.
TEST(GroupValueTypes, EntitiesGroupsRelationsAndLinkEnds)
{
    const VKTResultType codeQuotationLinks = VKTResultTypeWithLinkType(VKTLinkTypeTagQuotation);
    EXPECT_EQ(G::resultTypeOfGrouping(3, entities(VKTEntityTypeDocument)),
              groupsOf(VKTEntityTypeTag));
    EXPECT_EQ(G::resultTypeOfGrouping(13, codeQuotationLinks),
              VKTResultTypeWithRelationType(VKTRelationTypeTagQuotation));
    EXPECT_EQ(G::resultTypeOfGrouping(14, codeQuotationLinks), entities(VKTEntityTypeTag));
    EXPECT_EQ(G::resultTypeOfGrouping(15, codeQuotationLinks), entities(VKTEntityTypeQuotation));
    EXPECT_EQ(G::resultTypeOfGrouping(17, codeQuotationLinks), entities(VKTEntityTypeUser));
    EXPECT_EQ(G::resultTypeOfGrouping(1, codeQuotationLinks), codeQuotationLinks);
    EXPECT_EQ(G::resultTypeOfGrouping(7, codeQuotationLinks), VKTResultTypeUnknown);
    EXPECT_EQ(G::resultTypeOfGrouping(40, codeQuotationLinks), VKTResultTypeUnknown);
}

// --- Titles ---

TEST(GroupingTitles, MenuButtonAndSentenceTitles)
{
    // The numbers 0 to 17 without 1 make 17. Grouping 1 is left out of this list but still has
    // titles, as the sentence title below shows.
    EXPECT_EQ(G::allGroupings().size(), 17);
    EXPECT_FALSE(G::allGroupings().contains(1));
    EXPECT_EQ(G::titleForGrouping(0), u"No Grouping"_s);
    EXPECT_EQ(G::buttonTitleForGrouping(6), u"Grouped by Document Groups"_s);
    EXPECT_EQ(G::sentenceTitleForGrouping(3), u"grouped by Code groups"_s);
    EXPECT_EQ(G::sentenceTitleForGrouping(1), u"grouped by Entities"_s);
    EXPECT_TRUE(G::titleForGrouping(18).isNull());
    EXPECT_TRUE(G::buttonTitleForGrouping(18).isNull());
}

struct GroupTitleCase
{
    const char *label;
    VKTEntityGrouping grouping;
    // An invalid QVariant stands for the group of objects that have no value for this grouping.
    QVariant value;
    quint64 count;
    const char *expected;
};

class GroupTitleTest : public ::testing::TestWithParam<GroupTitleCase>
{
};

TEST_P(GroupTitleTest, PlainTitleOfOneGroup)
{
    const GroupTitleCase &c = GetParam();
    EXPECT_EQ(G::titleForGrouping(c.grouping, c.value, c.count, false).string(),
              QString::fromUtf8(c.expected));
}

// The count follows after two spaces for grouping 4, but grouping 12 leaves it out, and so does
// "No code". A missing value has a title of its own in grouping 2 but gives an empty one in
// grouping 4, where a flag is expected. The last row registers no transformer, so the raw renderer
// type is the title.
INSTANTIATE_TEST_SUITE_P(
    Values, GroupTitleTest,
    ::testing::Values(GroupTitleCase { "SmartCodes", 4, true, 3, "Smart codes  (3)" },
                      GroupTitleCase { "PlainCodes", 4, false, 12, "Codes  (12)" },
                      GroupTitleCase { "SmartGroupsWithoutCount", 12, true, 3, "Smart groups" },
                      GroupTitleCase { "PlainGroups", 12, false, 3, "Groups" },
                      GroupTitleCase { "NoCode", 2, QVariant(), 5, "No code" },
                      GroupTitleCase { "NoSmartFlag", 4, QVariant(), 5, "" },
                      GroupTitleCase { "NothingWithValue", 0, true, 5, "" },
                      GroupTitleCase { "BeyondTheTable", 18, true, 5, "" },
                      GroupTitleCase { "UntransformedType", 7, QVariant(u"VKTRendererTypePDF"_s), 1,
                                       "VKTRendererTypePDF" }),
    [](const auto &info) { return std::string(info.param.label); });

TEST(GroupTitles, RendererTypeThroughTheTransformerEvenWhenItRefuses)
{
    // The inner block ends the first registration before the refusing transformer is registered
    // under the same name, so the two never overlap. A refusal must give an empty title, not the
    // raw type, and report exactly one event; the sink is therefore created before the call.
    const QVariant pdf(u"VKTRendererTypePDF"_s);
    {
        const PresentationTest::ScopedValueTransformer words(
            u"VKTRendererTypeTransformerName"_s,
            std::make_shared<PresentationTest::RendererTypeWordsTransformer>());
        EXPECT_EQ(G::titleForGrouping(7, pdf, 1, true).string(), u"PDF"_s);
    }
    const PresentationTest::ScopedValueTransformer refusing(
        u"VKTRendererTypeTransformerName"_s,
        std::make_shared<PresentationTest::RefusingTransformer>());
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(G::titleForGrouping(7, pdf, 1, false).string(), u""_s);
    EXPECT_EQ(sink.events().size(), 1);
}

TEST(GroupTitles, SmartCodesSetTheWordBoldAndTheCountGrey)
{
    const Platform::AttributedString title = G::titleForGrouping(4, true, 3, true);
    EXPECT_EQ(title.string(), u"Smart codes  (3)"_s);
    EXPECT_TRUE(title.attribute(Platform::FontAttributeName, 0).value<Platform::Font>().isBold());
    // Index of the closing bracket: the title has 16 characters, so this is 15. The attributes
    // there are those of the count, while index 0 lies in the bold word.
    const qint64 count = title.length() - 1;
    EXPECT_FALSE(
        title.attribute(Platform::FontAttributeName, count).value<Platform::Font>().isBold());
    EXPECT_EQ(title.attribute(Platform::ForegroundColorAttributeName, count).value<QColor>(),
              VKTInterfaceColor::calibratedWhite_0_475_alpha_1_0());
}

using EntityGroupTitles = PresentationFixture;

TEST_F(EntityGroupTitles, EntityValuesAreTitledByNumberAndTitleOrAttributedTitle)
{
    // The call needs this->, because the new variable's name already hides the fixture's method in
    // its own initializer.
    VKTDocument *document = this->document(7, u"Interview"_s);
    VKTQuotation *quotation = this->quotation(document, 2);
    quotation->setName(u"first answer"_s);
    EXPECT_EQ(G::titleForGrouping(5, Platform::objectVariant(document), 4, false).string(),
              u"7 Interview"_s);
    // A quotation's number is written after its document's, so quotation 2 of document 7 starts
    // with "7:2 ". The group counts passed in these calls do not show up in the titles of
    // entities.
    EXPECT_EQ(G::titleForGrouping(1, Platform::objectVariant(quotation), 1, false).string(),
              u"7:2 "_s + quotation->displayName());
    VKTTag *tag = code(u"Anger"_s);
    const Platform::AttributedString attributed
        = G::titleForGrouping(2, Platform::objectVariant(tag), 4, true);
    // Colour chip (empty for a code without colour), icon, name and groundedness.
    EXPECT_EQ(attributed.string(),
              QString(Platform::AttachmentCharacter) + u' ' + Platform::AttachmentCharacter
                  + u" Anger (0)"_s);
}

TEST_F(EntityGroupTitles, EntitiesAreBinnedByResultType)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    VKTDocument *document = this->document(1);
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    // Codes are not adjacent in the input, so binning must collect them across the list instead of
    // by runs. The null entry must be skipped: five entries give three bins, and the exact sets
    // below would show it in any of them.
    const auto bins = G::sortEntitiesByResultType({ anger, document, joy, memo, nullptr });
    EXPECT_EQ(bins.size(), 3);
    const auto key = [](VKTEntityType type) {
        return VKTResultTypeBoxing::bytesWithResultType(entities(type));
    };
    // Bins are keyed by the bytes of the result type, so the expected key is built through the
    // same boxing. A missing key would give an empty set here and fail the comparison.
    EXPECT_EQ(bins.value(key(VKTEntityTypeTag)), (QSet<VKTEntity *> { anger, joy }));
    EXPECT_EQ(bins.value(key(VKTEntityTypeDocument)), QSet<VKTEntity *> { document });
    EXPECT_EQ(bins.value(key(VKTEntityTypeMemo)), QSet<VKTEntity *> { memo });
}

} // namespace
