// The query editor area over a real project store and engine, its view in a shown offscreen
// window: terms shown as rules and written back (one round-trip table, the same term objects
// kept), the guards that keep the two directions apart, the observation of the term tree, a
// rule whose entity is not offered kept as it was (neither a rename elsewhere nor an edit of
// another rule rewrites it), and the rule policy (add, remove, embed, child counts, value
// controls, counts, height).

#include "QueryEditorsUI/VKTQueryEditorArea.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "QueryEditorsUI/VKTRuleEditor.h"
#include "QueryEditorsUI/VKTRulePopUpButton.h"
#include "QueryEditorsUI/VKTRuleView.h"
#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "RuleEditorFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const VKTResultType areaQuotations { VKTEntityTypeQuotation, 0, 0, 0 };
const VKTResultType areaDocuments { VKTEntityTypeDocument, 0, 0, 0 };
const VKTResultType areaCodes { VKTEntityTypeTag, 0, 0, 0 };
const VKTResultType areaCodeGroups { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };

VKTEphemeralQueryTermPointer areaNode(const VKTResultType &type, quint64 operation,
                                      const VKTEphemeralQueryTerms &subTerms = {})
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(type);
    term->setOperation(operation);
    if (!subTerms.isEmpty())
        term->setSubTerms(subTerms);
    return term;
}

VKTEphemeralQueryTermPointer areaIdentity(VKTEntity *entity, const VKTResultType &type)
{
    VKTEphemeralQueryTermPointer term = areaNode(type, VKTComputationQueryOperationIdentity);
    term->setEntity(entity);
    return term;
}

// "op(sub, sub)", an identity as "1:name".
QString areaShape(const VKTEphemeralQueryTermPointer &term)
{
    if (!term)
        return u"nil"_s;
    QString text = QString::number(term->operation());
    if (term->operation() == VKTComputationQueryOperationIdentity)
        text += u":"_s + (term->entity() ? term->entity()->name() : u"-"_s);
    if (!term->subTerms().isEmpty()) {
        QStringList parts;
        for (const VKTEphemeralQueryTermPointer &sub : term->subTerms())
            parts.append(areaShape(sub));
        text += u"("_s + parts.join(u", "_s) + u")"_s;
    }
    return text;
}

// The path by criterion numbers, entities by name, other values by title.
QString areaPath(const VKTRulePtr &rule)
{
    QStringList parts;
    for (const VKTRuleCriterionPtr &c : rule->selectedCriteria()) {
        const QVariant value = c->representedObject();
        if (value.typeId() == QMetaType::ULongLong)
            parts.append(QString::number(value.toULongLong()));
        else if (auto *entity = dynamic_cast<VKTEntity *>(qvariant_cast<Platform::Object *>(value)))
            parts.append(entity->name());
        else
            parts.append(c->title().isEmpty() ? u"<view>"_s : c->title());
    }
    return parts.join(u", "_s);
}

QList<const VKTEphemeralQueryTerm *> areaNodes(const VKTEphemeralQueryTermPointer &term)
{
    QList<const VKTEphemeralQueryTerm *> nodes;
    const std::function<void(const VKTEphemeralQueryTermPointer &)> walk
        = [&](const VKTEphemeralQueryTermPointer &t) {
              nodes.append(t.get());
              for (const auto &sub : t->subTerms())
                  walk(sub);
          };
    if (term)
        walk(term);
    return nodes;
}

class RecordingAreaDelegate : public VKTQueryEditorAreaDelegate
{
public:
    void queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area) override
    {
        published.append(areaShape(area->queryTerm()));
    }
    QStringList published;
};

class QueryEditorAreaFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        coping = code(u"Coping"_s);
        family = code(u"Family"_s);
        themes = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        themes->setName(u"Themes"_s);
        themes->setItemEntityTypeValue(VKTEntityTypeTag);
        interview = VKTDocument::insertInManagedObjectContext(stores.project());
        interview->setName(u"Interview"_s);
        area = std::make_unique<VKTQueryEditorArea>();
        area->setManagedObjectContext(stores.project());
        area->setResultType(areaQuotations);
        area->setAllowExtendedOperations(true);
        area->setDelegate(&delegate);
    }
    void TearDown() override
    {
        if (window) {
            window->closeWindow();
            window.reset();
        }
        area.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VKTTag *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        return tag;
    }
    void show()
    {
        window = std::make_unique<Platform::Window>();
        window->resize(600, 400);
        window->setContentView(area->view());
        window->makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([this] { return window->isVisible(); });
        settle();
    }
    bool settle()
    {
        return TavrelTest::processEventsUntil(
            [this] { return !area->ruleEditor()->updateViewInvocation()->isPending(); });
    }
    VKTRuleList conditionRules() const
    {
        VKTRuleList rules = area->ruleEditor()->rules();
        rules.removeAll(area->ruleForTitle());
        return rules;
    }
    VKTEphemeralQueryTermPointer codedWith(VKTEntity *entity)
    {
        return areaNode(areaQuotations, VKTComputationQueryOperationHasLinkToTag,
                        { areaIdentity(entity, areaCodes) });
    }
    VKTEphemeralQueryTermPointer all(const VKTEphemeralQueryTerms &terms,
                                     const VKTResultType &type = areaQuotations)
    {
        return areaNode(type, VKTComputationQueryOperationSetIntersect, terms);
    }
    VKTRuleView *rowOf(const VKTRulePtr &rule) { return area->ruleEditor()->viewForRule(rule); }
    // The text field in \a rule's row.
    Platform::ControlView *controlOf(const VKTRulePtr &rule)
    {
        VKTRuleView *row = rowOf(rule);
        for (Platform::ControlView *view :
             row ? row->findChildren<Platform::ControlView *>() : QList<Platform::ControlView *>())
            if (view->lineEdit())
                return view;
        return nullptr;
    }

    ModelKitTest::ModelStores stores;
    VKTTag *coping = nullptr;
    VKTTag *family = nullptr;
    VKTEntityGroup *themes = nullptr;
    VKTDocument *interview = nullptr;
    RecordingAreaDelegate delegate;
    std::unique_ptr<VKTQueryEditorArea> area;
    std::unique_ptr<Platform::Window> window;
};

// --- Terms to rules and back -----------------------------------------------------------------

struct RoundTripCase
{
    const char *name;
    VKTResultType resultType;
    std::function<VKTEphemeralQueryTermPointer(QueryEditorAreaFixture &)> build;
    QString path; // of the single condition rule
    QStringList childPaths;
    QString published; // the rule's term after the rules were written back
    bool missing;
};

class QueryEditorRoundTrip : public QueryEditorAreaFixture,
                             public ::testing::WithParamInterface<RoundTripCase>
{
public:
    VKTEphemeralQueryTermPointer codes(VKTEntity *e) { return areaIdentity(e, areaCodes); }
};

TEST_P(QueryEditorRoundTrip, ShowsTheTermAndWritesTheSameObjectsBack)
{
    const RoundTripCase &row = GetParam();
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    area->setResultType(row.resultType);
    VKTEphemeralQueryTermPointer term = row.build(*this);
    const QList<const VKTEphemeralQueryTerm *> before = areaNodes(term);
    const QString shapeBefore = areaShape(term);
    area->setQueryTerm(all({ term }, row.resultType));
    show();

    const VKTRuleList rules = conditionRules();
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(areaPath(rules[0]), row.path);
    QStringList childPaths;
    for (const VKTRulePtr &child : rules[0]->childRules())
        childPaths.append(areaPath(child));
    EXPECT_EQ(childPaths, row.childPaths);
    EXPECT_EQ(area->isRuleMissing(rules[0]), row.missing);
    EXPECT_EQ(area->allRules().size(), 1 + row.childPaths.size());

    area->updateQuery();
    ASSERT_TRUE(area->queryTerm());
    ASSERT_EQ(area->queryTerm()->subTerms().size(), 1);
    const VKTEphemeralQueryTermPointer written = area->queryTerm()->subTerms().first();
    EXPECT_EQ(written.get(), term.get());
    EXPECT_EQ(areaShape(written), row.published);
    // A tree written back as it was keeps every node.
    if (row.published == shapeBefore)
        EXPECT_EQ(areaNodes(written), before);
    // The rebuild after writing keeps the rule objects.
    EXPECT_EQ(conditionRules(), rules);
}

const RoundTripCase roundTripCases[] = {
    { "CodeOperand",
      areaQuotations,
      [](QueryEditorAreaFixture &f) { return f.codedWith(f.coping); },
      u"13, 1000, Coping"_s,
      {},
      u"13(1:Coping)"_s,
      false },
    { "GroupOperand",
      areaQuotations,
      [](QueryEditorAreaFixture &f) {
          return areaNode(areaQuotations, 13,
                          { areaNode(areaCodes, 9, { areaIdentity(f.themes, areaCodeGroups) }) });
      },
      u"13, 1001, Themes"_s,
      {},
      u"13(9(1:Themes))"_s,
      false },
    { "SetOperandAll",
      areaQuotations,
      [](QueryEditorAreaFixture &f) {
          return areaNode(areaQuotations, 13,
                          { areaNode(areaCodes, 22,
                                     { areaIdentity(f.coping, areaCodes),
                                       areaIdentity(f.family, areaCodes) }) });
      },
      u"13, 1002, 2000"_s,
      { u"1, Coping"_s, u"1, Family"_s },
      u"13(22(1:Coping, 1:Family))"_s,
      false },
    { "TwoOperandsShowAsAny",
      areaQuotations,
      [](QueryEditorAreaFixture &f) {
          return areaNode(areaQuotations, 13,
                          { areaIdentity(f.coping, areaCodes), areaIdentity(f.family, areaCodes) });
      },
      u"13, 1002, 2001"_s,
      { u"1, Coping"_s, u"1, Family"_s },
      u"13(23(1:Coping, 1:Family))"_s,
      false },
    { "DescendantsShortcut",
      areaQuotations,
      [](QueryEditorAreaFixture &f) {
          return areaNode(areaQuotations, 13,
                          { areaNode(areaCodes, 26, { areaIdentity(f.coping, areaCodes) }) });
      },
      u"100, 1000, Coping"_s,
      {},
      u"13(26(1:Coping))"_s,
      false },
    { "CodesLinkedWithQuotationsOfDocumentShortcut",
      areaCodes,
      [](QueryEditorAreaFixture &f) {
          return areaNode(
              areaCodes, 14,
              { areaNode(areaQuotations, 11, { areaIdentity(f.interview, areaDocuments) }) });
      },
      u"103, 1000, Interview"_s,
      {},
      u"14(11(1:Interview))"_s,
      false },
    { "DocumentsContainingCodedWithGroup",
      areaDocuments,
      [](QueryEditorAreaFixture &f) {
          return areaNode(
              areaDocuments, 12,
              { areaNode(areaQuotations, 13,
                         { areaNode(areaCodes, 9, { areaIdentity(f.themes, areaCodeGroups) }) }) });
      },
      u"104, 1001, Themes"_s,
      {},
      u"12(13(9(1:Themes)))"_s,
      false },
    { "OperationZeroIsKeptBehindTheInitialPath",
      areaQuotations,
      [](QueryEditorAreaFixture &) { return areaNode(areaQuotations, 0); },
      u"13, 1000, Coping"_s,
      {},
      u"0"_s,
      true },
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryEditorRoundTrip, ::testing::ValuesIn(roundTripCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryEditorAreaFixture, OperationZeroWarns)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    area->setQueryTerm(all({ areaNode(areaQuotations, 0) }));
    show();
    bool warned = false;
    for (const auto &line : sink.lines())
        warned = warned || line.message.contains(u"No criteria found for operation 0"_s);
    EXPECT_TRUE(warned);
    const VKTRuleList rules = conditionRules();
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(area->missingTitleOfRule(rules[0]).size() > 0);
}

TEST_F(QueryEditorAreaFixture, NilQueryAndQuantifiers)
{
    area->setAllowNilQuery(true);
    show();
    EXPECT_EQ(area->ruleEditor()->rules(), VKTRuleList { area->ruleForTitle() });

    // "exactly one" over two rules publishes operation 24.
    VKTEphemeralQueryTermPointer first = codedWith(coping);
    VKTEphemeralQueryTermPointer second = codedWith(family);
    area->setQueryTerm(areaNode(areaQuotations, 24, { first, second }));
    settle();
    EXPECT_EQ(areaPath(area->ruleForTitle()).section(u", "_s, 1, 1), u"2002"_s);
    area->updateQuery();
    EXPECT_EQ(area->queryTerm()->operation(), 24u);
    EXPECT_EQ(area->queryTerm()->subTerms(), (VKTEphemeralQueryTerms { first, second }));

    // Removing both rules publishes no query.
    for (const VKTRulePtr &rule : conditionRules()) {
        ASSERT_TRUE(area->canRemoveRule(*area->ruleEditor(), rule));
        area->removeRule(*area->ruleEditor(), rule);
    }
    EXPECT_EQ(area->queryTerm(), nullptr);
    EXPECT_EQ(delegate.published.last(), u"nil"_s);
}

TEST_F(QueryEditorAreaFixture, KindSwitchResetsTheTerm)
{
    VKTEphemeralQueryTermPointer term = areaNode(areaQuotations, 3);
    term->setString(u"abc"_s);
    term->setComparator(99);
    area->setQueryTerm(all({ term }));
    show();
    VKTRulePtr rule = conditionRules().first();
    // The name field's level and the ignore-case box below it.
    EXPECT_EQ(areaPath(rule), u"3, 3099, <view>, <view>"_s);

    // To a number test: number 1, no string.
    const VKTRuleCriterionPtr number
        = VKTQueryEditorArea::criterionForQueryCriterion(2, rule->criteria());
    ASSERT_TRUE(number);
    rule->setSelectedCriteria(number->defaultSelectedCriteria());
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), rule);
    EXPECT_EQ(term->operation(), 2u);
    EXPECT_EQ(term->number(), 1);
    EXPECT_FALSE(term->string().has_value());

    // Back to a name test: an empty string, case-insensitive, the comparator of the path.
    rule = conditionRules().first();
    const VKTRuleCriterionPtr name
        = VKTQueryEditorArea::criterionForQueryCriterion(3, rule->criteria());
    rule->setSelectedCriteria(name->defaultSelectedCriteria());
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), rule);
    EXPECT_EQ(term->operation(), 3u);
    EXPECT_EQ(term->string(), QString());
    EXPECT_EQ(term->comparatorOptions(), 1u);
    EXPECT_EQ(term->comparator(),
              VKTQueryComparatorForQueryCriterion(
                  rule->selectedCriteria()[1]->representedObject().toULongLong()));
}

TEST_F(QueryEditorAreaFixture, OutsideChangesRebuildWithoutPublishing)
{
    VKTEphemeralQueryTermPointer term = codedWith(coping);
    area->setQueryTerm(all({ term }));
    show();
    const VKTRuleList rules = conditionRules();
    // A host changing an observed node: the rule follows, the delegate hears nothing.
    term->subTerms().first()->setEntity(family);
    EXPECT_EQ(areaPath(rules[0]), u"13, 1000, Family"_s);
    // A new sub-term is observed too.
    VKTEphemeralQueryTermPointer group = areaIdentity(themes, areaCodeGroups);
    term->setSubTerms({ areaNode(areaCodes, 9, { group }) });
    EXPECT_EQ(areaPath(rules[0]), u"13, 1001, Themes"_s);
    EXPECT_TRUE(delegate.published.isEmpty());
    // A replaced tree is let go: changing the old one rebuilds nothing.
    area->setQueryTerm(all({ codedWith(family) }));
    const VKTRuleList replaced = conditionRules();
    term->subTerms().first()->setOperation(0);
    EXPECT_EQ(conditionRules(), replaced);
    EXPECT_EQ(areaPath(replaced[0]), u"13, 1000, Family"_s);
    EXPECT_TRUE(delegate.published.isEmpty());
}

TEST_F(QueryEditorAreaFixture, RuleWhoseEntityIsNotOfferedKeepsItsTerm)
{
    // A smart code S whose query names S itself, edited with S excluded.
    VKTTag *smart = code(u"Smart"_s);
    area->setExcludedEntities({ smart });
    VKTEphemeralQueryTermPointer self = codedWith(smart);
    VKTEphemeralQueryTermPointer other = codedWith(coping);
    area->setQueryTerm(all({ self, other }));
    show();
    const VKTRuleList rules = conditionRules();
    ASSERT_EQ(rules.size(), 2);
    EXPECT_TRUE(area->isRuleMissing(rules[0]));
    EXPECT_FALSE(area->isRuleMissing(rules[1]));
    EXPECT_EQ(area->resultCountOfRule(*area->ruleEditor(), rules[0]), QVariant());
    EXPECT_EQ(area->resultCountToolTipOfRule(*area->ruleEditor(), rules[0]), u"Missing: Smart"_s);

    // Renaming an unrelated code rebuilds the lists but writes nothing.
    family->setName(u"Kin"_s);
    stores.project()->processPendingChanges();
    settle();
    EXPECT_TRUE(delegate.published.isEmpty());
    EXPECT_EQ(areaShape(self), u"13(1:Smart)"_s);

    // Editing the second rule converts it, and the first keeps its term.
    VKTRulePtr second = conditionRules()[1];
    VKTRuleCriterionList path = second->selectedCriteria();
    const VKTRuleCriterionPtr kin
        = VKTQueryEditorArea::criterionForEntity(family, path[1]->childCriteria());
    ASSERT_TRUE(kin);
    path[2] = kin;
    second->setSelectedCriteria(path);
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), second);
    ASSERT_EQ(delegate.published.size(), 1);
    EXPECT_EQ(delegate.published.first(), u"22(13(1:Smart), 13(1:Kin))"_s);
    EXPECT_EQ(area->queryTerm()->subTerms().first().get(), self.get());

    // The user's own choice in the marked rule makes it follow its rule.
    VKTRulePtr first = conditionRules()[0];
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), first);
    EXPECT_EQ(areaShape(self), u"13(1:Coping)"_s);
    EXPECT_FALSE(area->isRuleMissing(conditionRules()[0]));
}

// --- Rule policy ------------------------------------------------------------------------------

TEST_F(QueryEditorAreaFixture, AddingAndRemovingRules)
{
    area->setQueryTerm(all({ codedWith(coping) }));
    show();
    VKTRuleEditor &editor = *area->ruleEditor();
    const VKTRulePtr title = area->ruleForTitle();
    VKTRulePtr only = conditionRules().first();
    EXPECT_FALSE(area->canRemoveRule(editor, title));
    EXPECT_FALSE(area->canRemoveRule(editor, only));
    EXPECT_EQ(area->canEmbedInRule(editor, title), false);

    // Adding after the title row puts a new first rule, which gets a term of its own.
    ASSERT_TRUE(area->canAddRuleAfterRule(editor, title));
    area->addRuleAfterRule(editor, title);
    VKTRuleList rules = conditionRules();
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[1], only);
    EXPECT_TRUE(VKTQueryEditorArea::queryTermOfRule(rules[0]));
    EXPECT_EQ(areaPath(rules[0]), u"13, 1000, Coping"_s);
    EXPECT_TRUE(area->canRemoveRule(editor, rules[0]));
    EXPECT_TRUE(area->canRemoveRule(editor, rules[1]));

    // An AND rule with two children: neither can go, and adding after it adds a first child.
    VKTRulePtr rule = rules[0];
    const VKTRuleCriterionPtr andCriterion
        = VKTQueryEditorArea::criterionForQueryCriterion(22, rule->criteria());
    ASSERT_TRUE(andCriterion);
    rule->setSelectedCriteria(andCriterion->defaultSelectedCriteria());
    area->didChangeSelectedCriteriaOfRule(editor, rule);
    rule = conditionRules()[0];
    ASSERT_EQ(rule->childRules().size(), 2);
    EXPECT_FALSE(area->canRemoveRule(editor, rule->childRules()[0]));
    const VKTRulePtr oldFirst = rule->childRules()[0];
    area->addRuleAfterRule(editor, rule);
    rule = conditionRules()[0];
    ASSERT_EQ(rule->childRules().size(), 3);
    EXPECT_EQ(rule->childRules()[1], oldFirst);
    EXPECT_EQ(areaShape(VKTQueryEditorArea::queryTermOfRule(rule)).left(3), u"22("_s);

    // Inside an OR a sibling comes right after; inside a co-occurrence nothing can be added.
    const VKTRuleCriterionPtr orCriterion
        = VKTQueryEditorArea::criterionForQueryCriterion(23, rule->criteria());
    rule->setSelectedCriteria(orCriterion->defaultSelectedCriteria());
    area->didChangeSelectedCriteriaOfRule(editor, rule);
    rule = conditionRules()[0];
    const VKTRulePtr leaf = rule->childRules()[0];
    area->addRuleAfterRule(editor, leaf);
    rule = conditionRules()[0];
    ASSERT_EQ(rule->childRules().size(), 4);
    EXPECT_EQ(rule->childRules()[0], leaf);

    const VKTRuleCriterionPtr cooccurrence
        = VKTQueryEditorArea::criterionForQueryCriterion(29, rule->criteria());
    ASSERT_TRUE(cooccurrence);
    rule->setSelectedCriteria(cooccurrence->defaultSelectedCriteria());
    area->didChangeSelectedCriteriaOfRule(editor, rule);
    rule = conditionRules()[0];
    EXPECT_EQ(rule->childRules().size(), 2);
    EXPECT_FALSE(area->canAddRuleAfterRule(editor, rule->childRules()[0]));
}

struct ChildCountCase
{
    const char *name;
    VKTQueryCriterion switchTo;
    qsizetype children;
};

class QueryEditorChildCounts : public QueryEditorAreaFixture,
                               public ::testing::WithParamInterface<ChildCountCase>
{
};

TEST_P(QueryEditorChildCounts, SwitchingAnOrOfThreeKeepsWhatTheKindTakes)
{
    const ChildCountCase &row = GetParam();
    area->setQueryTerm(all({ areaNode(
        areaQuotations, 23, { codedWith(coping), codedWith(family), codedWith(coping) }) }));
    show();
    VKTRulePtr rule = conditionRules().first();
    ASSERT_EQ(rule->childRules().size(), 3);
    const VKTRuleCriterionPtr target
        = VKTQueryEditorArea::criterionForQueryCriterion(row.switchTo, rule->criteria());
    ASSERT_TRUE(target);
    rule->setSelectedCriteria(target->defaultSelectedCriteria());
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), rule);
    rule = conditionRules().first();
    EXPECT_EQ(rule->childRules().size(), row.children);
    EXPECT_EQ(VKTQueryEditorArea::queryTermOfRule(rule)->subTerms().size(), row.children);
}

const ChildCountCase childCountCases[] = {
    { "ToNot", 21, 1 },
    { "ToCooccurrence", 29, 2 },
    { "ToNameTest", 3, 0 },
    { "ToAnd", 22, 3 },
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryEditorChildCounts, ::testing::ValuesIn(childCountCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryEditorAreaFixture, EmbeddingARuleInAnAnd)
{
    VKTEphemeralQueryTermPointer name = areaNode(areaQuotations, 3);
    name->setString(u"a"_s);
    name->setComparator(99);
    area->setQueryTerm(all({ name, codedWith(coping) }));
    show();
    VKTRuleEditor &editor = *area->ruleEditor();
    VKTRulePtr rule = conditionRules().first();
    const VKTRuleCriterionList choices = area->criteriaForEmbedInRule(editor, rule);
    QStringList numbers;
    for (const VKTRuleCriterionPtr &c : choices)
        numbers.append(c->isSeparator() ? u"--"_s
                                        : QString::number(c->representedObject().toULongLong()));
    EXPECT_FALSE(numbers.isEmpty());
    EXPECT_NE(numbers.first(), u"--"_s);
    EXPECT_NE(numbers.last(), u"--"_s);
    EXPECT_TRUE(numbers.contains(u"22"_s));

    area->embedInRule(editor, rule,
                      VKTQueryEditorArea::criterionForQueryCriterion(22, rule->criteria()));
    rule = conditionRules().first();
    EXPECT_EQ(areaPath(rule), u"22"_s);
    ASSERT_EQ(rule->childRules().size(), 2);
    EXPECT_EQ(VKTQueryEditorArea::queryTermOfRule(rule->childRules()[0]).get(), name.get());
    EXPECT_EQ(areaShape(area->queryTerm()), u"22(22(3, 13(1:Coping)), 13(1:Coping))"_s);

    // A rule without a term offers nothing to embed in.
    auto bare = std::make_shared<VKTRule>();
    bare->setCriteria(rule->criteria());
    EXPECT_TRUE(area->criteriaForEmbedInRule(editor, bare).isEmpty());
}

TEST_F(QueryEditorAreaFixture, TypingPublishesEveryKeyAndARebuildKeepsTheText)
{
    VKTEphemeralQueryTermPointer comment = areaNode(areaQuotations, 4);
    comment->setString(QString());
    comment->setComparator(99);
    area->setQueryTerm(all({ comment }));
    show();
    VKTRulePtr rule = conditionRules().first();
    Platform::ControlView *field = controlOf(rule);
    ASSERT_TRUE(field && field->lineEdit());
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    field->lineEdit()->setFocus();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return field->lineEdit()->hasFocus(); }));
    QStringList strings;
    for (const char key : { 'a', 'b', 'c' }) {
        QTest::keyClick(field->lineEdit(), key);
        strings.append(comment->string().value_or(u"<none>"_s));
        settle();
    }
    EXPECT_EQ(strings, (QStringList { u"a"_s, u"ab"_s, u"abc"_s }));
    EXPECT_EQ(delegate.published.size(), 3);
    // The field is the same widget and still shows what was typed.
    EXPECT_EQ(controlOf(conditionRules().first()), field);
    EXPECT_EQ(field->lineEdit()->text(), u"abc"_s);
}

TEST_F(QueryEditorAreaFixture, IgnoreCaseChangesBitZeroOnly)
{
    VKTEphemeralQueryTermPointer name = areaNode(areaQuotations, 3);
    name->setString(u"x"_s);
    name->setComparator(99);
    name->setComparatorOptions(0b111);
    area->setQueryTerm(all({ name }));
    show();
    VKTRuleView *row = rowOf(conditionRules().first());
    QCheckBox *box = nullptr;
    for (Platform::ControlView *view : row->findChildren<Platform::ControlView *>())
        if (view->checkBox())
            box = view->checkBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_EQ(name->comparatorOptions(), 0b110u);
}

TEST_F(QueryEditorAreaFixture, AControlWhoseRuleLeftDoesNothing)
{
    VKTEphemeralQueryTermPointer name = areaNode(areaQuotations, 3);
    name->setString(u"x"_s);
    name->setComparator(99);
    area->setQueryTerm(all({ name }));
    show();
    Platform::ControlView *field = controlOf(conditionRules().first());
    ASSERT_TRUE(field);
    // Another term replaces the tree before the next pass re-tags the controls.
    area->setQueryTerm(all({ codedWith(coping) }));
    field->lineEdit()->setText(u"y"_s);
    area->changedName(field);
    EXPECT_TRUE(delegate.published.isEmpty());
    EXPECT_EQ(name->string(), u"x"_s);
}

struct SizeCase
{
    const char *name;
    int rows;
    double ruleHeight;
    double height;
    bool scroller;
};

class QueryEditorSizes : public QueryEditorAreaFixture,
                         public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(QueryEditorSizes, HeightFollowsTheRows)
{
    const SizeCase &row = GetParam();
    VKTEphemeralQueryTerms terms;
    for (int i = 1; i < row.rows; ++i)
        terms.append(codedWith(coping));
    area->setQueryTerm(terms.isEmpty() ? nullptr : all(terms));
    area->setAllowNilQuery(true);
    show();
    area->ruleEditor()->setRuleHeight(row.ruleHeight);
    settle();
    ASSERT_EQ(area->ruleEditor()->numberOfAllRules(), quint64(row.rows));
    area->updateSize();
    EXPECT_EQ(area->minSize(), QSizeF(200, row.height));
    EXPECT_EQ(area->maxSize().height(), row.height);
    EXPECT_EQ(area->scrollView()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, row.scroller);
}

const SizeCase sizeCases[] = {
    { "OneRow", 1, 20, 19, false },
    { "ThirtyRows", 30, 20, 410, true },
    { "NoHeight", 1, 0, 0, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryEditorSizes, ::testing::ValuesIn(sizeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryEditorAreaFixture, CountsFollowTheEngine)
{
    area->setQueryTerm(all({ codedWith(coping) }));
    show();
    VKTRuleEditor &editor = *area->ruleEditor();
    const VKTRulePtr title = area->ruleForTitle();
    const VKTRulePtr rule = conditionRules().first();
    // Once computed, the title row counts the whole query and the rule its own term.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return area->resultCountOfRule(editor, title).isValid()
            && area->resultCountOfRule(editor, rule).isValid();
    }));
    EXPECT_EQ(area->resultCountOfRule(editor, title).toULongLong(), 0u);
    EXPECT_EQ(area->resultCountOfRule(editor, rule).toULongLong(), 0u);
    EXPECT_FALSE(area->resultCountOfRule(editor, std::make_shared<VKTRule>()).isValid());
}

} // namespace

namespace {

TEST_F(QueryEditorAreaFixture, TermsOfAnyShapeShowWithoutHarm)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    // A thousand levels of NOT over a code test, an unknown operation and an identity of a
    // deleted code.
    VKTEphemeralQueryTermPointer deep = codedWith(coping);
    for (int level = 0; level < 1000; ++level)
        deep = areaNode(areaQuotations, VKTComputationQueryOperationSetComplement, { deep });
    VKTTag *gone = code(u"Gone"_s);
    VKTEphemeralQueryTermPointer deleted = codedWith(gone);
    stores.project()->deleteObject(gone);
    stores.project()->processPendingChanges();
    const VKTEphemeralQueryTermPointer unknown = areaNode(areaQuotations, 99);
    area->setQueryTerm(all({ deep, unknown, deleted }));
    show();
    const VKTRuleList rules = conditionRules();
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(area->allRules().size(), 1003);
    EXPECT_EQ(areaPath(rules[0]), u"21"_s);
    EXPECT_TRUE(area->isRuleMissing(rules[1]));
    EXPECT_TRUE(area->isRuleMissing(rules[2]));
    // An edit elsewhere writes the tree back with the odd terms as they were.
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), rules[0]);
    ASSERT_EQ(area->queryTerm()->subTerms().size(), 3);
    EXPECT_EQ(area->queryTerm()->subTerms()[1].get(), unknown.get());
    EXPECT_EQ(unknown->operation(), 99u);
    EXPECT_EQ(area->queryTerm()->subTerms()[2].get(), deleted.get());
    EXPECT_EQ(areaShape(deleted).left(4), u"13(1"_s);
}

} // namespace

namespace {

TEST_F(QueryEditorAreaFixture, AnUpdatedEntityKeepsItsCriterionAndTakesItsNewPlace)
{
    area->setQueryTerm(all({ codedWith(coping) }));
    show();
    const auto titles = [&] {
        QStringList shown;
        for (const VKTRuleCriterionPtr &c : area->criteriaForEntitiesWithResultType(areaCodes))
            shown.append(c->title().section(u' ', 0, 0));
        return shown;
    };
    ASSERT_EQ(titles(), (QStringList { u"Coping"_s, u"Family"_s }));
    const VKTRuleCriterionPtr before = VKTQueryEditorArea::criterionForEntity(
        coping, area->criteriaForEntitiesWithResultType(areaCodes));
    coping->setName(u"Zest"_s);
    stores.project()->processPendingChanges();
    settle();
    EXPECT_EQ(titles(), (QStringList { u"Family"_s, u"Zest"_s }));
    EXPECT_EQ(VKTQueryEditorArea::criterionForEntity(
                  coping, area->criteriaForEntitiesWithResultType(areaCodes)),
              before);
    EXPECT_EQ(areaPath(conditionRules().first()), u"13, 1000, Zest"_s);
    EXPECT_TRUE(delegate.published.isEmpty());
}

TEST_F(QueryEditorAreaFixture, EntityTitlesCountWhatTheEngineComputed)
{
    // Codings made before the editor asks: the counts behind the code titles are computed after
    // the lists were built, and a coding elsewhere is counted after its own pass.
    const auto codeWith = [&](VKTTag *tag, const QList<VKTQuotation *> &quotations) {
        for (VKTQuotation *quotation : quotations) {
            Platform::ManagedObject *link = stores.project()->insertNewObject(
                VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
            link->setToOne(u"source"_s, tag);
            link->setToOne(u"target"_s, quotation);
        }
        stores.project()->processPendingChanges();
    };
    QList<VKTQuotation *> quotations;
    for (int i = 0; i < 3; ++i)
        quotations.append(VKTQuotation::insertInManagedObjectContext(stores.project()));
    codeWith(coping, quotations);
    area->setQueryTerm(all({ codedWith(coping) }));
    show();
    const auto titleOf = [&](VKTTag *tag) {
        const VKTRuleCriterionPtr c = VKTQueryEditorArea::criterionForEntity(
            tag, area->criteriaForEntitiesWithResultType(areaCodes));
        return c && c->attributedTitle() ? c->attributedTitle()->string() : QString();
    };
    const auto faceTitle = [&] {
        VKTRuleView *row = rowOf(conditionRules().first());
        const qsizetype levels = row ? row->selectedCritionItems().size() : 0;
        VKTRulePopUpButton *popUp = RuleEditorTest::popUpOfRow(row, levels - 1);
        return popUp ? popUp->faceItem()->title() : QString();
    };
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        return titleOf(coping).endsWith(u"(3)"_s) && settle() && faceTitle().endsWith(u"(3)"_s);
    })) << titleOf(coping).toStdString()
        << " / " << faceTitle().toStdString();
    EXPECT_TRUE(titleOf(family).endsWith(u"(0)"_s));

    codeWith(family, { quotations.first() });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return titleOf(family).endsWith(u"(1)"_s); }))
        << titleOf(family).toStdString();
    EXPECT_TRUE(delegate.published.isEmpty());
}

} // namespace

TEST_F(QueryEditorAreaFixture, RowsFollowAPaneThatWidensLater)
{
    // A manager's query pane is laid out while collapsed to no width, then opened.
    area->setAllowNilQuery(true);
    window = std::make_unique<Platform::Window>();
    window->resize(600, 400);
    area->view()->setMaximumWidth(0);
    window->setContentView(area->view());
    window->makeKeyAndOrderFront();
    TavrelTest::processEventsUntil([this] { return window->isVisible(); });
    settle();
    area->view()->setMaximumWidth(QWIDGETSIZE_MAX);
    TavrelTest::processEventsUntil([this] { return area->view()->width() == 600; });
    settle();
    VKTRuleView *title = rowOf(area->ruleForTitle());
    ASSERT_TRUE(title);
    EXPECT_EQ(area->ruleEditor()->width(), 600);
    EXPECT_EQ(title->width(), 600);
}
