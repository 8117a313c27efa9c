// The criteria trees of the query editor area over a real project store: the query tool's top
// level for quotations (in order, the code operands without queries), the same without codes
// (no code criteria, a new rule starts at "Undefined (Empty)"), the empty entity choice keeping
// "Is coded with", colours by hue with "No Color" first and "No colors available" without, the
// matrix cases (links never "Name", codes and relations "Has color", codes and groups "Is
// smart"), excluded entities and the smart codes using them missing, entities outside the
// concrete filters hidden unless chosen, the refused result types, a rename rebuilding the trees
// with the same criterion objects, a new quotation rule's path, and the title row following the
// result type with its objects kept. The number and distance fields take digits only, up to
// 2^31 - 1 (a table of typed texts).

#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "QueryEditorsUI/VKTQueryEditorTypes.h"
#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"

#include <QLineEdit>
#include <QValidator>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const VKTResultType treesQuotations { VKTEntityTypeQuotation, 0, 0, 0 };
const VKTResultType treesCodes { VKTEntityTypeTag, 0, 0, 0 };

QStringList treeTitles(const VKTRuleCriterionList &criteria)
{
    QStringList titles;
    for (const VKTRuleCriterionPtr &c : criteria)
        titles.append(c->isSeparator() ? u"--"_s : c->title());
    return titles;
}

class QueryCriteriaTreesFixture : public ::testing::Test
{
protected:
    QueryCriteriaTreesFixture() { area.setManagedObjectContext(stores.project()); }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        return tag;
    }
    VKTEntityGroup *codeGroup(const QString &name)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        return group;
    }

    ModelKitTest::ModelStores stores;
    VKTQueryEditorArea area;
};

TEST_F(QueryCriteriaTreesFixture, TheQueryToolsTopLevelForQuotations)
{
    code(u"Family"_s);
    code(u"Coping"_s);
    codeGroup(u"Themes"_s);
    area.setResultType(treesQuotations);
    const VKTRuleCriterionList top = area.criteraForResultType(treesQuotations);
    EXPECT_EQ(treeTitles(top),
              (QStringList { u"Undefined (Empty)"_s,
                             u"--"_s,
                             u"Is coded with"_s,
                             u"--"_s,
                             u"OR: Any of the following are true"_s,
                             u"Exactly one of the following is true"_s,
                             u"AND: All of the following are true"_s,
                             u"NOT: None of the following are true"_s,
                             u"--"_s,
                             u"Is coded with children of code (recursive)"_s,
                             u"Is coded with parents of code (recursive)"_s,
                             u"Is coded with siblings of code (recursive)"_s,
                             u"--"_s,
                             u"Quotation cooccurrences"_s,
                             u"Quotations enclosing quotations"_s,
                             u"Quotations being enclosed by quotations"_s,
                             u"Quotations overlapping at start"_s,
                             u"Quotations overlapping at end"_s,
                             u"Quotations following quotations"_s,
                             u"Quotations preceding quotations"_s }));
    const VKTRuleCriterionPtr coded
        = VKTQueryEditorArea::criterionForQueryCriterion(VKTQueryCriterionHasLinkToTag, top);
    ASSERT_TRUE(coded);
    EXPECT_EQ(treeTitles(coded->childCriteria()), (QStringList { u"Code"_s, u"Codes of group"_s }));
    EXPECT_EQ(treeTitles(coded->childCriteria().first()->childCriteria()),
              (QStringList { u"Coping"_s, u"Family"_s }))
        << "in name order";
    EXPECT_EQ(VKTQueryEditorArea::criterionForQueryCriterion(VKTQueryCriterionQuotationFollows, top)
                  ->childCriteria()
                  .first()
                  ->title(),
              u"with max distance"_s);

    // A new rule: "Is coded with", "Code", the first code.
    EXPECT_EQ(treeTitles(area.intialSelectedCriteraForResultType(treesQuotations, top)),
              (QStringList { u"Is coded with"_s, u"Code"_s, u"Coping"_s }));
}

TEST_F(QueryCriteriaTreesFixture, WithoutCodesNothingOffersCodesAndARuleStartsEmpty)
{
    const VKTRuleCriterionList top = area.criteraForResultType(treesQuotations);
    EXPECT_FALSE(treeTitles(top).contains(u"Is coded with"_s));
    EXPECT_FALSE(treeTitles(top).contains(u"Is coded with siblings of code (recursive)"_s));
    EXPECT_EQ(treeTitles(area.intialSelectedCriteraForResultType(treesQuotations, top)),
              QStringList { u"Undefined (Empty)"_s });
}

TEST_F(QueryCriteriaTreesFixture, TheEmptyEntityChoiceComesFirstAndKeepsIsCodedWith)
{
    area.setAllowNilEntities(true);
    const VKTRuleCriterionList top = area.criteraForResultType(treesQuotations);
    const VKTRuleCriterionPtr coded
        = VKTQueryEditorArea::criterionForQueryCriterion(VKTQueryCriterionHasLinkToTag, top);
    ASSERT_TRUE(coded) << "never dropped with the empty choice";
    EXPECT_EQ(treeTitles(area.intialSelectedCriteraForResultType(treesQuotations, top)),
              (QStringList { u"Is coded with"_s, u"Code"_s, u"----"_s }));
}

TEST_F(QueryCriteriaTreesFixture, ColoursComeByHueAfterNoColor)
{
    area.setAllowExtendedOperations(true);
    const auto hasColor = [this] {
        area.invalidateEntityCriteriaForResultTypes({ treesCodes });
        return VKTQueryEditorArea::criterionForQueryCriterion(
            VKTQueryCriterionColor, area.criteraForResultType(treesCodes));
    };
    code(u"A"_s);
    const VKTRuleCriterionPtr none = hasColor();
    ASSERT_TRUE(none);
    EXPECT_EQ(treeTitles(none->childCriteria()), QStringList { u"No colors available"_s });

    VKTQueryEditorArea coloured;
    coloured.setManagedObjectContext(stores.project());
    coloured.setAllowExtendedOperations(true);
    auto *blue = VKTColor::insertInManagedObjectContext(stores.project());
    blue->setName(u"Blue"_s);
    blue->setForegroundBlueValue(255);
    auto *red = VKTColor::insertInManagedObjectContext(stores.project());
    red->setName(u"Red"_s);
    red->setForegroundRedValue(255);
    const VKTRuleCriterionPtr colours = VKTQueryEditorArea::criterionForQueryCriterion(
        VKTQueryCriterionColor, coloured.criteraForResultType(treesCodes));
    ASSERT_TRUE(colours);
    EXPECT_EQ(treeTitles(colours->childCriteria()),
              (QStringList { u"No Color"_s, u"Red"_s, u"Blue"_s }));
}

struct TreeOfferCase
{
    const char *name;
    VKTResultType resultType;
    VKTQueryCriterion criterion;
    bool offered;
};

const TreeOfferCase treeOfferCases[] = {
    { "LinksNeverName", { VKTEntityTypeLink, 0, VKTLinkTypeTagTag, 0 }, 3, false },
    { "LinksHaveSource", { VKTEntityTypeLink, 0, VKTLinkTypeTagTag, 0 }, 36, true },
    { "CodesHaveColor", treesCodes, 18, true },
    { "RelationsHaveColor", { VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag }, 18, true },
    { "DocumentsHaveNoColor", { VKTEntityTypeDocument, 0, 0, 0 }, 18, false },
    { "CodesAreSmart", treesCodes, 16, true },
    { "GroupsAreSmart", { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 }, 16, true },
    { "MemosAreNotSmart", { VKTEntityTypeMemo, 0, 0, 0 }, 16, false },
    { "CodesHaveTheCodeTree", treesCodes, 26, true },
    { "UsersHaveNoNumber", { VKTEntityTypeUser, 0, 0, 0 }, 2, false },
};

class QueryTreeOfferTest : public QueryCriteriaTreesFixture,
                           public ::testing::WithParamInterface<TreeOfferCase>
{
};

TEST_P(QueryTreeOfferTest, WithExtendedOperations)
{
    const TreeOfferCase &c = GetParam();
    area.setAllowExtendedOperations(true);
    code(u"A"_s);
    EXPECT_EQ(bool(VKTQueryEditorArea::criterionForQueryCriterion(
                  c.criterion, area.criteraForResultType(c.resultType))),
              c.offered);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryTreeOfferTest, ::testing::ValuesIn(treeOfferCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryCriteriaTreesFixture, ExcludedEntitiesAndSmartCodesUsingThemAreMissing)
{
    VKTTag *kept = code(u"Kept"_s);
    VKTTag *out = code(u"Out"_s);
    // Smart codes over the excluded one, directly and through another smart code.
    const auto smartOver = [this](const QString &name, VKTTag *operand) {
        VKTTag *smart = code(name);
        auto *definition = VKTQueryTerm::insertInManagedObjectContext(stores.project());
        definition->setRepresentedTag(operand);
        smart->setQueryTerm(definition);
        return smart;
    };
    VKTTag *direct = smartOver(u"Direct"_s, out);
    VKTTag *indirect = smartOver(u"Indirect"_s, direct);
    VKTTag *unrelated = smartOver(u"Unrelated"_s, kept);
    area.setExcludedEntities({ out });
    const VKTRuleCriterionList codes = area.criteriaForEntitiesWithResultType(treesCodes);
    EXPECT_TRUE(VKTQueryEditorArea::criterionForEntity(kept, codes));
    EXPECT_TRUE(VKTQueryEditorArea::criterionForEntity(unrelated, codes));
    EXPECT_FALSE(VKTQueryEditorArea::criterionForEntity(out, codes));
    EXPECT_FALSE(VKTQueryEditorArea::criterionForEntity(direct, codes));
    EXPECT_FALSE(VKTQueryEditorArea::criterionForEntity(indirect, codes));
}

struct TreeRefusalCase
{
    const char *name;
    VKTResultType resultType;
    bool entityList; // criteriaForEntitiesWithResultType, else criteraForResultType
    QString reason;
};

const TreeRefusalCase treeRefusalCases[] = {
    { "NoEntityType", {}, true, u"Unexpected entity type"_s },
    { "GroupWithoutItemType",
      { VKTEntityTypeGroup, 0, 0, 0 },
      true,
      u"Unexpected invalid item type: 0u"_s },
    { "LinkWithoutLinkType",
      { VKTEntityTypeLink, 0, 0, 0 },
      true,
      u"Unexpected invalid link type: 0"_s },
    { "RelationWithoutType",
      { VKTEntityTypeRelation, 0, 0, 0 },
      true,
      u"Unexpected invalid relation type: 0"_s },
    { "TopLevelOfLayers",
      { VKTEntityTypeLayer, 0, 0, 0 },
      false,
      u"Invalid parameter not satisfying: entityType is one of document, user, quotation, memo, "
      "code, link, relation, group, network"_s },
};

class QueryTreeRefusalTest : public QueryCriteriaTreesFixture,
                             public ::testing::WithParamInterface<TreeRefusalCase>
{
};

TEST_P(QueryTreeRefusalTest, BrokenPreconditionsAreRefused)
{
    const TreeRefusalCase &c = GetParam();
    EXPECT_EQ(TavrelTest::reasonOf([&] {
                  if (c.entityList)
                      area.criteriaForEntitiesWithResultType(c.resultType);
                  else
                      area.criteraForResultType(c.resultType);
              }),
              c.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryTreeRefusalTest, ::testing::ValuesIn(treeRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryCriteriaTreesFixture, EntitiesOutsideTheFiltersAreHiddenUnlessChosen)
{
    VKTTag *inside = code(u"Inside"_s);
    VKTTag *outside = code(u"Outside"_s);
    VKTEntityGroup *group = codeGroup(u"Themes"_s);
    group->setIncludedTags({ inside });
    const VKTResultType groups { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
    const VKTEntityFilterPointer filter = VKTEntityFilter::make({ group }, groups, 0);
    const VKTConcreteEntityFilterPointer concrete
        = filter->concreteEntityFilterForResultType(treesCodes);
    area.setConcreteEntityFilters({ concrete });
    const VKTRuleCriterionList early = area.criteriaForEntitiesWithResultType(treesCodes);
    ASSERT_EQ(early.size(), 2);
    EXPECT_FALSE(early.last()->showIfNecessary()) << "a result not computed yet narrows nothing";

    // The finished computation invalidates the list (the area's observers); the rebuild reads it.
    const VKTComputationQueryTermPointer computation
        = concrete->queryTerm()->computationQueryTermForManagedObjectContext(stores.project());
    VKTComputationQueries::queryContext(stores.project())->validate();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return computation->isValid(); }));
    area.invalidateEntityCriteriaForResultTypes({ treesCodes });
    const VKTRuleCriterionList codes = area.criteriaForEntitiesWithResultType(treesCodes);
    ASSERT_EQ(codes.size(), 2) << "both stay in the list";
    EXPECT_EQ(codes, early) << "the same criteria";
    EXPECT_FALSE(VKTQueryEditorArea::criterionForEntity(inside, codes)->showIfNecessary());
    EXPECT_TRUE(VKTQueryEditorArea::criterionForEntity(outside, codes)->showIfNecessary());
}

TEST_F(QueryCriteriaTreesFixture, ARenameRebuildsWithTheSameCriterionObjects)
{
    VKTTag *coping = code(u"Coping"_s);
    const VKTRuleCriterionList before = area.criteraForResultType(treesQuotations);
    const VKTRuleCriterionPtr coded
        = VKTQueryEditorArea::criterionForQueryCriterion(VKTQueryCriterionHasLinkToTag, before);
    ASSERT_TRUE(coded);
    const VKTRuleCriterionPtr codeKind = coded->childCriteria().first();
    const VKTRuleCriterionPtr copingCriterion = codeKind->childCriteria().first();

    coping->setName(u"Coping well"_s);
    area.invalidateEntityCriteriaForResultTypes({ treesCodes });
    const VKTRuleCriterionList after = area.criteraForResultType(treesQuotations);
    EXPECT_EQ(VKTQueryEditorArea::criterionForQueryCriterion(VKTQueryCriterionHasLinkToTag, after),
              coded);
    EXPECT_EQ(coded->childCriteria().first(), codeKind);
    EXPECT_EQ(codeKind->childCriteria().first(), copingCriterion);
    EXPECT_EQ(copingCriterion->title(), u"Coping well"_s);
}

TEST_F(QueryCriteriaTreesFixture, TheTitleRowFollowsTheResultTypeKeepingItsObjects)
{
    const VKTRuleCriterionList title = area.criteriaForTitle();
    ASSERT_EQ(title.size(), 1);
    EXPECT_EQ(title.first()->title(), u"Contains entities which must match"_s);
    EXPECT_EQ(treeTitles(title.first()->childCriteria()),
              (QStringList { u"all"_s, u"any"_s, u"exactly one"_s }));
    EXPECT_EQ(title.first()->childCriteria().at(0)->childCriteria().first(),
              title.first()->childCriteria().at(2)->childCriteria().first())
        << "one \"of the following rules\" shared";
    const VKTRuleCriterionPtr any = title.first()->childCriteria().at(1);

    area.setResultType(treesQuotations);
    EXPECT_EQ(area.criteriaForTitle(), title);
    EXPECT_EQ(title.first()->title(), u"Contains quotations which must match"_s);
    EXPECT_EQ(title.first()->childCriteria().at(1), any);
}

struct DigitsCase
{
    const char *name;
    const char *typed;
    QValidator::State state;
};

const DigitsCase digitsCases[] = {
    { "Digits", "120", QValidator::Acceptable },
    { "Cleared", "", QValidator::Intermediate },
    { "Negative", "-5", QValidator::Invalid },
    { "Minus", "-", QValidator::Invalid },
    { "Plus", "+1", QValidator::Invalid },
    { "Letter", "1a", QValidator::Invalid },
    { "Largest", "2147483647", QValidator::Acceptable },
    { "BeyondLargest", "2147483648", QValidator::Invalid },
    { "Beyond64Bits", "99999999999999999999", QValidator::Invalid },
};

class QueryNumberFieldTest : public ::testing::TestWithParam<DigitsCase>
{
};

TEST_P(QueryNumberFieldTest, TakesDigitsUpToTheLargestNumber)
{
    const DigitsCase &c = GetParam();
    VKTQueryEditorArea area;
    for (const VKTRuleCriterionPtr &criterion :
         { area.criterionForNumber(), area.criterionForMaxDistance()->childCriteria().first() }) {
        std::unique_ptr<Platform::ControlView> copy(criterion->view()->instantiate());
        ASSERT_TRUE(copy->lineEdit() && copy->lineEdit()->validator());
        QString text = QString::fromLatin1(c.typed);
        int position = int(text.size());
        EXPECT_EQ(copy->lineEdit()->validator()->validate(text, position), c.state);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryNumberFieldTest, ::testing::ValuesIn(digitsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
