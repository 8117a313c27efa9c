// The rule and criterion model. The list family is one table over its three lists (child rules,
// criteria, child criteria): each case runs one operation on a list of small fixtures and states
// the list after it or the precondition text it fails with; the cases are the family's edges
// (an empty list, an element twice, an index at and past the end, a missing element). Then the
// parent handling of setChildRules (reorder stores nothing, a rule moved from another parent),
// the path queries of criteria and the factories' preconditions and descriptions.

#include "QueryEditorsUI/VKTRule.h"

#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/Foundation/Assertions.h"
#include "TestSupport/TavrelTest.h"

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Both owners are built for each case, although a case works on one of them: owner holds the child
// rules and the criteria, criterionOwner holds the child criteria.
struct RuleListFixture
{
    VKTRulePtr owner = std::make_shared<VKTRule>();
    VKTRuleCriterionPtr criterionOwner = VKTRuleCriterion::criterionWithTitle(u"owner"_s);
};

enum class RuleListKind { ChildRules, Criteria, ChildCriteria };

using AnyPtr = std::shared_ptr<Platform::Object>;

// Replaces the whole list through its setter. The casts are unchecked, so each element must really
// have the type that kind names; the test meets this by making its elements by the same kind.
void ruleListSet(RuleListKind kind, RuleListFixture &f, const QList<AnyPtr> &elements)
{
    if (kind == RuleListKind::ChildRules) {
        VKTRuleList list;
        for (const AnyPtr &e : elements)
            list.append(std::static_pointer_cast<VKTRule>(e));
        f.owner->setChildRules(list);
    } else {
        VKTRuleCriterionList list;
        for (const AnyPtr &e : elements)
            list.append(std::static_pointer_cast<VKTRuleCriterion>(e));
        if (kind == RuleListKind::Criteria)
            f.owner->setCriteria(list);
        else
            f.criterionOwner->setChildCriteria(list);
    }
}

// Returns addresses, so a comparison is by identity and order, never by title. The pointers own
// nothing and are good only while something else holds the elements.
QList<const Platform::Object *> ruleListGet(RuleListKind kind, RuleListFixture &f)
{
    QList<const Platform::Object *> out;
    if (kind == RuleListKind::ChildRules) {
        for (const VKTRulePtr &r : f.owner->childRules())
            out.append(r.get());
    } else {
        const VKTRuleCriterionList list = kind == RuleListKind::Criteria
            ? f.owner->criteria()
            : f.criterionOwner->childCriteria();
        for (const VKTRuleCriterionPtr &c : list)
            out.append(c.get());
    }
    return out;
}

// Each operation through the list's own member.
void ruleListAdd(RuleListKind kind, RuleListFixture &f, const AnyPtr &x)
{
    // A null x stays null through static_pointer_cast, so AddNull reaches the member's own
    // precondition in each of the three lists.
    if (kind == RuleListKind::ChildRules)
        f.owner->addChildRule(std::static_pointer_cast<VKTRule>(x));
    else if (kind == RuleListKind::Criteria)
        f.owner->addCriterion(std::static_pointer_cast<VKTRuleCriterion>(x));
    else
        f.criterionOwner->addChildCriterion(std::static_pointer_cast<VKTRuleCriterion>(x));
}

void ruleListRemove(RuleListKind kind, RuleListFixture &f, const AnyPtr &x)
{
    if (kind == RuleListKind::ChildRules)
        f.owner->removeChildRule(std::static_pointer_cast<VKTRule>(x));
    else if (kind == RuleListKind::Criteria)
        f.owner->removeCriterion(std::static_pointer_cast<VKTRuleCriterion>(x));
    else
        f.criterionOwner->removeChildCriterion(std::static_pointer_cast<VKTRuleCriterion>(x));
}

void ruleListInsert(RuleListKind kind, RuleListFixture &f, const AnyPtr &x, qsizetype index)
{
    if (kind == RuleListKind::ChildRules)
        f.owner->insertChildRule(std::static_pointer_cast<VKTRule>(x), index);
    else if (kind == RuleListKind::Criteria)
        f.owner->insertCriterion(std::static_pointer_cast<VKTRuleCriterion>(x), index);
    else
        f.criterionOwner->insertChildCriterion(std::static_pointer_cast<VKTRuleCriterion>(x),
                                               index);
}

// a is the element to take out and b the one to put in its place; swapping them would turn
// ReplaceInPlace into a replacement of a missing element.
void ruleListReplace(RuleListKind kind, RuleListFixture &f, const AnyPtr &a, const AnyPtr &b)
{
    if (kind == RuleListKind::ChildRules)
        f.owner->replaceChildRule(std::static_pointer_cast<VKTRule>(a),
                                  std::static_pointer_cast<VKTRule>(b));
    else if (kind == RuleListKind::Criteria)
        f.owner->replaceCriterion(std::static_pointer_cast<VKTRuleCriterion>(a),
                                  std::static_pointer_cast<VKTRuleCriterion>(b));
    else
        f.criterionOwner->replaceChildCriterion(std::static_pointer_cast<VKTRuleCriterion>(a),
                                                std::static_pointer_cast<VKTRuleCriterion>(b));
}

// An empty array still ends in a call of the member with an empty list, which is what
// RemoveEmptyArray tests.
void ruleListRemoveArray(RuleListKind kind, RuleListFixture &f, const QList<AnyPtr> &array)
{
    if (kind == RuleListKind::ChildRules) {
        VKTRuleList list;
        for (const AnyPtr &e : array)
            list.append(std::static_pointer_cast<VKTRule>(e));
        f.owner->removeChildRulesInArray(list);
    } else {
        VKTRuleCriterionList list;
        for (const AnyPtr &e : array)
            list.append(std::static_pointer_cast<VKTRuleCriterion>(e));
        if (kind == RuleListKind::Criteria)
            f.owner->removeCriteriaInArray(list);
        else
            f.criterionOwner->removeChildCriteriaInArray(list);
    }
}

// The family's texts per list: element, index, "does not contain".
struct RuleListTexts
{
    // Element and index are conditions, which the test puts after "Invalid parameter not
    // satisfying: "; notContained is the complete reason and gets no prefix.
    QString element;
    QString index;
    QString notContained;
};

RuleListTexts ruleListTexts(RuleListKind kind)
{
    switch (kind) {
    case RuleListKind::ChildRules:
        return { u"childRule"_s, u"childRuleIndex <= [previousChildRules count]"_s,
                 u"Compound childRule does not contain childRule"_s };
    case RuleListKind::Criteria:
        return { u"criterion"_s, u"criterionIndex <= [previousCriteria count]"_s,
                 u"Rule does not contain criterion"_s };
    // Leaves the switch for the return below, so that each path through the function ends in a
    // return.
    case RuleListKind::ChildCriteria:
        break;
    }
    return { u"childCriterion"_s, u"childCriterionIndex <= [previousChildCriteria count]"_s,
             u"Compound childCriterion does not contain childCriterion"_s };
}

struct RuleFamilyCase
{
    const char *name;
    // Names of elements, not elements. The same name stands for the same object, so { "a", "b",
    // "a" } is a list of three holding two objects.
    std::vector<const char *> initial;
    // What to do: the operation and its arguments by name ("x": an element not in the list).
    enum Op { Add, AddNull, Remove, RemoveArray, RemoveEmptyArray, Insert, Replace } op;
    // The element operated on; for Replace, the one to be replaced. It is null for AddNull and
    // RemoveEmptyArray, whose branches never look it up.
    const char *a;
    // Read by Insert alone; the other rows carry 0 as a filler.
    qsizetype index;
    // The second element of RemoveArray or the replacement of Replace, null in the other rows.
    const char *b;
    // The list afterwards, also for a refused operation: those rows repeat their initial list,
    // since a failure must leave it unchanged.
    std::vector<const char *> expected;
    // Which text of the family the failure carries: 0 none, 1 element, 2 index, 3 not contained.
    int failure;
};

// The index rule is index <= count: 2 is taken for { a, b } and appends, but refused for { a }, as
// 2 <= 1 does not hold. Replacing a missing element is refused only in a list that has elements;
// on an empty list it passes silently. A removal takes out each occurrence, so { a, b, a } without
// a is { b }.
const RuleFamilyCase ruleFamilyCases[] = {
    { "AddToEmpty", {}, RuleFamilyCase::Add, "x", 0, nullptr, { "x" }, 0 },
    { "AddNullFails", { "a" }, RuleFamilyCase::AddNull, nullptr, 0, nullptr, { "a" }, 1 },
    { "RemoveTwiceHeld", { "a", "b", "a" }, RuleFamilyCase::Remove, "a", 0, nullptr, { "b" }, 0 },
    { "RemoveFromEmpty", {}, RuleFamilyCase::Remove, "x", 0, nullptr, {}, 0 },
    { "RemoveInArray", { "a", "b", "c" }, RuleFamilyCase::RemoveArray, "a", 0, "c", { "b" }, 0 },
    { "RemoveEmptyArray",
      { "a" },
      RuleFamilyCase::RemoveEmptyArray,
      nullptr,
      0,
      nullptr,
      { "a" },
      0 },
    { "InsertIntoEmpty", {}, RuleFamilyCase::Insert, "x", 0, nullptr, { "x" }, 0 },
    { "InsertAtLengthAppends",
      { "a", "b" },
      RuleFamilyCase::Insert,
      "x",
      2,
      nullptr,
      { "a", "b", "x" },
      0 },
    { "InsertPastLengthFails", { "a" }, RuleFamilyCase::Insert, "x", 2, nullptr, { "a" }, 2 },
    { "ReplaceInPlace", { "a", "b" }, RuleFamilyCase::Replace, "a", 0, "x", { "x", "b" }, 0 },
    { "ReplaceOnEmptyDoesNothing", {}, RuleFamilyCase::Replace, "y", 0, "x", {}, 0 },
    { "ReplaceMissingFails", { "a" }, RuleFamilyCase::Replace, "y", 0, "x", { "a" }, 3 },
};

const RuleListKind ruleListKinds[]
    = { RuleListKind::ChildRules, RuleListKind::Criteria, RuleListKind::ChildCriteria };

// Indexed by the numeric value of RuleListKind, so the order must follow the enum. A new kind
// needs a name here, or the lookup reads past the end.
const char *const ruleListKindNames[] = { "ChildRules", "Criteria", "ChildCriteria" };

// Each test gets a list kind and a table row; with 3 kinds and 12 rows that makes 36 tests.
class RuleListFamilyTest : public ::testing::TestWithParam<std::tuple<RuleListKind, RuleFamilyCase>>
{
};

TEST_P(RuleListFamilyTest, Operation)
{
    const auto [kind, c] = GetParam();
    RuleListFixture f;
    // Keeps each element alive until the test ends. A removed element is therefore not freed, and
    // its address cannot come back as that of another object and blur the identity comparison.
    QHash<QString, AnyPtr> named;
    // Makes the element on the first use of a name and returns the same object afterwards, so "x"
    // in the expected list is the very "x" that was added. Criteria take the name as their title
    // because the factory refuses an empty one. The name must not be null.
    const auto element = [&](const char *name) -> AnyPtr {
        const QString key = QString::fromLatin1(name);
        if (!named.contains(key)) {
            if (kind == RuleListKind::ChildRules)
                named.insert(key, std::make_shared<VKTRule>());
            else
                named.insert(key, VKTRuleCriterion::criterionWithTitle(key));
        }
        return named.value(key);
    };
    QList<AnyPtr> initial;
    for (const char *name : c.initial)
        initial.append(element(name));
    // Stands outside the try block, so a refusal while the list is being prepared is not mistaken
    // for the failure the row expects.
    ruleListSet(kind, f, initial);

    const RuleListTexts texts = ruleListTexts(kind);
    // Stays empty when nothing is thrown, which is what failure 0 asks for.
    QString failure;
    try {
        switch (c.op) {
        case RuleFamilyCase::Add:
            ruleListAdd(kind, f, element(c.a));
            break;
        case RuleFamilyCase::AddNull:
            ruleListAdd(kind, f, nullptr);
            break;
        case RuleFamilyCase::Remove:
            ruleListRemove(kind, f, element(c.a));
            break;
        case RuleFamilyCase::RemoveArray:
            // The two names need not be neighbours: a and c taken from { a, b, c } leave b.
            ruleListRemoveArray(kind, f, { element(c.a), element(c.b) });
            break;
        case RuleFamilyCase::RemoveEmptyArray:
            ruleListRemoveArray(kind, f, {});
            break;
        case RuleFamilyCase::Insert:
            ruleListInsert(kind, f, element(c.a), c.index);
            break;
        case RuleFamilyCase::Replace:
            ruleListReplace(kind, f, element(c.a), element(c.b));
            break;
        }
    } catch (const Platform::InternalInconsistency &refused) {
        failure = refused.reason();
    }
    // Example: AddNullFails on Criteria has failure 1 and wants "Invalid parameter not satisfying:
    // criterion"; on ChildRules the same row ends in "childRule". With 0 the wanted text is empty,
    // so an unexpected refusal fails the test as well.
    const QString wanted = c.failure == 0 ? QString()
        : c.failure == 1                  ? u"Invalid parameter not satisfying: "_s + texts.element
        : c.failure == 2                  ? u"Invalid parameter not satisfying: "_s + texts.index
                                          : texts.notContained;
    EXPECT_EQ(failure, wanted);
    QList<const Platform::Object *> expected;
    for (const char *name : c.expected)
        expected.append(element(name).get());
    // Checked whether or not the operation was refused, so a member that changes its list before
    // it throws is caught.
    EXPECT_EQ(ruleListGet(kind, f), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleListFamilyTest,
                         ::testing::Combine(::testing::ValuesIn(ruleListKinds),
                                            ::testing::ValuesIn(ruleFamilyCases)),
                         [](const ::testing::TestParamInfo<RuleListFamilyTest::ParamType> &info) {
                             // Gives names such as "Criteria_AddNullFails". GoogleTest accepts
                             // only letters, digits and underscores here and needs each name once,
                             // so a new row needs a unique name of that form.
                             return std::string(ruleListKindNames[int(std::get<0>(info.param))])
                                 + "_" + std::get<1>(info.param).name;
                         });

TEST(VKTRuleTest, ChildRules_ReorderStoresNothingAndMoveTakesRuleFromOldParent)
{
    auto parent = std::make_shared<VKTRule>();
    auto other = std::make_shared<VKTRule>();
    auto a = std::make_shared<VKTRule>();
    auto b = std::make_shared<VKTRule>();
    parent->setChildRules({ a, b });
    EXPECT_EQ(a->parentRule(), parent);

    // The same two rules in another order: the parent keeps { a, b }, so this setter cannot be
    // used to sort children.
    parent->setChildRules({ b, a });
    EXPECT_EQ(parent->childRules(), (VKTRuleList { a, b }));

    // Only other is told about b; the old parent's list must lose it without a call of its own, or
    // b would be listed under two parents.
    other->setChildRules({ b });
    EXPECT_EQ(parent->childRules(), (VKTRuleList { a }));
    EXPECT_EQ(b->parentRule(), other);
    // Depth counts the parents above a rule: other has none, so b is at 1.
    EXPECT_EQ(b->depth(), 1);

    // An empty list must also clear the children's link back to their parent.
    parent->setChildRules({});
    EXPECT_EQ(a->parentRule(), nullptr);
}

TEST(VKTRuleCriterionTest, PathQueriesAndFactories)
{
    auto leaf = VKTRuleCriterion::criterionWithTitle(u"leaf"_s);
    // Without children the path is the criterion itself.
    EXPECT_EQ(leaf->defaultSelectedCriteria(), (VKTRuleCriterionList { leaf }));
    EXPECT_TRUE(leaf->showAsOption());

    auto separator = VKTRuleCriterion::separatorCriterion();
    auto root = VKTRuleCriterion::criterionWithTitle(u"root"_s, { separator, leaf });
    // The path follows the first child at each level, even when that is a separator; leaf, the
    // second child, is not on it.
    EXPECT_EQ(root->defaultSelectedCriteria(), (VKTRuleCriterionList { root, separator }));
    EXPECT_TRUE(separator->description().endsWith(u"{separator=YES}"_s));
    EXPECT_TRUE(separator->title().isEmpty());

    // None finds the first child without a represented object.
    leaf->setRepresentedObject(7);
    EXPECT_EQ(root->childCriterionWithRepresentedObject(QVariant()), separator);
    EXPECT_EQ(root->childCriterionWithRepresentedObject(7), leaf);
    EXPECT_EQ(root->childCriterionWithRepresentedObject(8), nullptr);

    try {
        (void)VKTRuleCriterion::criterionWithTitle(QString());
        // Reached only if the factory did not throw; without it a missing precondition would let
        // the test pass.
        ADD_FAILURE() << "an empty title was taken";
    } catch (const Platform::InternalInconsistency &refused) {
        EXPECT_EQ(refused.reason(), u"Invalid parameter not satisfying: title.length > 0"_s);
    }
    try {
        (void)VKTRuleCriterion::criterionWithView(nullptr);
        ADD_FAILURE() << "a missing view was taken";
    } catch (const Platform::InternalInconsistency &refused) {
        EXPECT_EQ(refused.reason(), u"Invalid parameter not satisfying: view"_s);
    }
    auto view = VKTRuleCriterion::criterionWithView(Platform::ControlPrototype::prototypeWithKind(
        Platform::ControlPrototypeKind::LineEdit, { 80, 19 }));
    // A criterion made from a view is not an option, in contrast to the titled leaf above.
    EXPECT_FALSE(view->showAsOption());
    EXPECT_TRUE(view->description().contains(u"{view="_s));
}

} // namespace
