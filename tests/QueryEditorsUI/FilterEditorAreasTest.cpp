// The filter pane and the compact filter area over a real store, each shown in an offscreen
// window: the rule shapes and titles of the result kinds (bold names in their order, empty names
// left out), "all"/"any" following the mode and setting it on the owning filter (nothing told
// when the owner is gone), flags kept for equal filters, compact presentation, heights, the
// remove button reaching the delegate, an unsupported pair giving an empty rule and one
// "DebugAssert", and a stale box doing nothing.

#include "QueryEditorsUI/VKTCompactFilterArea.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Text/Font.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"
#include "Query/VKTQueryModelHooks.h"
#include "QueryEditorsUI/VKTRuleButtonCell.h"
#include "QueryEditorsUI/VKTRuleView.h"
#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const VKTResultType filtersDocuments { VKTEntityTypeDocument, 0, 0, 0 };
const VKTResultType filtersQuotations { VKTEntityTypeQuotation, 0, 0, 0 };
const VKTResultType filtersCodes { VKTEntityTypeTag, 0, 0, 0 };
const VKTResultType filtersCodeCodeLinks { VKTEntityTypeLink, 0, VKTLinkTypeTagTag, 0 };

class RecordingFilterDelegate : public VKTConcreteEntityFilterEditorAreaDelegate,
                                public VKTCompactFilterAreaDelegate
{
public:
    void didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                       const VKTConcreteEntityFilterPointer &) override
    {
        log.append(u"enable"_s);
    }
    void didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                        const VKTConcreteEntityFilterPointer &) override
    {
        log.append(u"disable"_s);
    }
    void didRemoveConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                       const VKTConcreteEntityFilterPointer &) override
    {
        log.append(u"remove"_s);
    }
    void didChangeConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                       const VKTConcreteEntityFilterPointer &) override
    {
        log.append(u"change"_s);
    }
    void compactFilterAreaDidEnableFilter(VKTCompactFilterArea *) override
    {
        log.append(u"enable"_s);
    }
    void compactFilterAreaDidDisableFilter(VKTCompactFilterArea *) override
    {
        log.append(u"disable"_s);
    }
    void compactFilterAreaDidRemoveFilter(VKTCompactFilterArea *) override
    {
        log.append(u"remove"_s);
    }
    QStringList log;
};

QString filtersPath(const VKTRulePtr &rule)
{
    QStringList parts;
    for (const VKTRuleCriterionPtr &c : rule->selectedCriteria())
        parts.append(c->view() ? u"[box]"_s : c->title());
    return parts.join(u" | "_s);
}

Platform::ControlView *filtersBox(VKTRuleEditor &editor, const VKTRulePtr &rule)
{
    VKTRuleView *row = editor.viewForRule(rule);
    for (Platform::ControlView *view :
         row ? row->findChildren<Platform::ControlView *>() : QList<Platform::ControlView *>())
        if (view->checkBox())
            return view;
    return nullptr;
}

class FilterAreasFixture : public ::testing::Test
{
public:
    void SetUp() override { VKTQueryModelHooks::install(); }
    void TearDown() override
    {
        if (window) {
            window->closeWindow();
            window.reset();
        }
        area.reset();
        compact.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    VKTEntity *code(const QString &name)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        return tag;
    }
    VKTEntity *group(const QString &name, VKTEntityType itemType)
    {
        auto *g = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        g->setName(name);
        g->setItemEntityTypeValue(itemType);
        return g;
    }
    VKTConcreteEntityFilterPointer filter(const QSet<VKTEntity *> &entities,
                                          const VKTResultType &input, const VKTResultType &result,
                                          VKTEntityFilterMode mode = VKTEntityFilterModeAny)
    {
        owners.append(VKTEntityFilter::make(entities, input, mode));
        return VKTConcreteEntityFilter::make(owners.last(), result);
    }
    void makeArea()
    {
        area = std::make_unique<VKTConcreteEntityFilterEditorArea>();
        area->setManagedObjectContext(stores.project());
        area->setDelegate(&delegate);
    }
    void show(VKTArea *shown)
    {
        window = std::make_unique<Platform::Window>();
        window->resize(700, 300);
        window->setContentView(shown->view());
        window->makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([this] { return window->isVisible(); });
    }
    bool settle(VKTRuleEditor *editor)
    {
        return TavrelTest::processEventsUntil(
            [editor] { return !editor->updateViewInvocation()->isPending(); });
    }

    ModelKitTest::ModelStores stores;
    QList<VKTEntityFilterPointer> owners;
    RecordingFilterDelegate delegate;
    std::unique_ptr<VKTConcreteEntityFilterEditorArea> area;
    std::unique_ptr<VKTCompactFilterArea> compact;
    std::unique_ptr<Platform::Window> window;
};

// --- Shapes and titles
// ----------------------------------------------------------------------------

struct ShapeCase
{
    const char *name;
    std::function<VKTConcreteEntityFilterPointer(FilterAreasFixture &)> build;
    QString path;
    std::optional<QColor> background;
};

class FilterShapes : public FilterAreasFixture, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P(FilterShapes, RuleOfTheFilter)
{
    const ShapeCase &row = GetParam();
    makeArea();
    const VKTConcreteEntityFilterPointer f = row.build(*this);
    area->setConcreteEntityFilters({ f });
    show(area.get());
    ASSERT_TRUE(settle(area->ruleEditor()));
    ASSERT_EQ(area->allRules().size(), 1);
    const VKTRulePtr rule = area->allRules().first();
    EXPECT_EQ(VKTConcreteEntityFilterEditorArea::filterOfRule(rule), f);
    EXPECT_EQ(filtersPath(rule), row.path);
    EXPECT_EQ(rule->backgroundColor(), row.background);
}

const ShapeCase shapeCases[] = {
    { "OneDocumentGroup",
      [](FilterAreasFixture &t) {
          return t.filter({ t.group(u"Interviews"_s, VKTEntityTypeDocument) },
                          VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument),
                          filtersDocuments);
      },
      u"[box] | Filter documents in group Interviews"_s,
      VKTInterfaceColor::globalDocumentFilterBackground() },
    { "ThreeDocumentGroupsSortedAny",
      [](FilterAreasFixture &t) {
          return t.filter(
              { t.group(u"b"_s, VKTEntityTypeDocument), t.group(u"A"_s, VKTEntityTypeDocument),
                t.group(u"c10"_s, VKTEntityTypeDocument), t.group(u"c9"_s, VKTEntityTypeDocument) },
              VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument), filtersDocuments);
      },
      u"[box] | Filter documents in | any | of the groups A, b, c9, c10"_s,
      VKTInterfaceColor::globalDocumentFilterBackground() },
    { "TwoCodesAll",
      [](FilterAreasFixture &t) {
          return t.filter({ t.code(u"Family"_s), t.code(u"Coping"_s) }, filtersCodes,
                          filtersQuotations, 1);
      },
      u"[box] | Filter quotations, which are coded with | all | of the codes Coping, Family"_s,
      VKTInterfaceColor::globalQuotationFilterBackground() },
    { "OtherModeIsAny",
      [](FilterAreasFixture &t) {
          return t.filter({ t.code(u"Family"_s), t.code(u"Coping"_s) }, filtersCodes,
                          filtersQuotations, 7);
      },
      u"[box] | Filter quotations, which are coded with | any | of the codes Coping, Family"_s,
      VKTInterfaceColor::globalQuotationFilterBackground() },
    { "OneCodeWithItsComma",
      [](FilterAreasFixture &t) {
          return t.filter({ t.code(u"Coping"_s) }, filtersCodes, filtersQuotations);
      },
      u"[box] | Filter quotations, which are coded with code Coping"_s,
      VKTInterfaceColor::globalQuotationFilterBackground() },
    { "EmptyNameLeftOut",
      [](FilterAreasFixture &t) {
          return t.filter({ t.code(u""_s), t.code(u"Coping"_s) }, filtersCodes, filtersQuotations);
      },
      u"[box] | Filter quotations, which are coded with | any | of the codes Coping"_s,
      VKTInterfaceColor::globalQuotationFilterBackground() },
    { "CodeGroupForCodeLinksHasNoColour",
      [](FilterAreasFixture &t) {
          return t.filter({ t.group(u"Themes"_s, VKTEntityTypeTag) },
                          VKTEphemeralResultTypes::groupsOf(VKTEntityTypeTag),
                          filtersCodeCodeLinks);
      },
      u"[box] | Filter links with codes in group Themes"_s, std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Cases, FilterShapes, ::testing::ValuesIn(shapeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilterAreasFixture, NamesAreBoldAndSeparatorsPlain)
{
    const Platform::AttributedString names = VKTConcreteEntityFilterEditorArea::namesOfEntities(
        { code(u"B"_s), code(u"A"_s) }, filtersCodes);
    ASSERT_EQ(names.string(), u"A, B"_s);
    const auto fontAt = [&](qint64 index) {
        return names.attributes(index).value(Platform::FontAttributeName).value<Platform::Font>();
    };
    EXPECT_TRUE(fontAt(0).isBold());
    EXPECT_FALSE(names.attributes(1).contains(Platform::FontAttributeName));
    EXPECT_TRUE(fontAt(3).isBold());
}

TEST_F(FilterAreasFixture, UnsupportedPairGivesAnEmptyRuleAndOneDebugAssert)
{
    makeArea();
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const VKTConcreteEntityFilterPointer odd
        = filter({ code(u"Coping"_s) }, filtersCodes, filtersCodeCodeLinks);
    const VKTConcreteEntityFilterPointer fine
        = filter({ code(u"Family"_s) }, filtersCodes, filtersQuotations);
    area->setConcreteEntityFilters({ odd, fine });
    show(area.get());
    settle(area->ruleEditor());
    ASSERT_EQ(area->allRules().size(), 2);
    EXPECT_TRUE(area->allRules()[0]->criteria().isEmpty());
    EXPECT_FALSE(area->allRules()[1]->criteria().isEmpty());
    int asserts = 0;
    for (const auto &event : sink.events())
        asserts += event.name == u"DebugAssert"_s ? 1 : 0;
    EXPECT_EQ(asserts, 1);
}

// --- Flags, modes, removal ----------------------------------------------------------------------

TEST_F(FilterAreasFixture, BoxTellsTheDelegateAndFlagsFollowEqualFilters)
{
    makeArea();
    VKTEntity *coping = code(u"Coping"_s);
    const VKTConcreteEntityFilterPointer f = filter({ coping }, filtersCodes, filtersQuotations);
    area->setConcreteEntityFilters({ f });
    show(area.get());
    settle(area->ruleEditor());
    Platform::ControlView *box = filtersBox(*area->ruleEditor(), area->allRules().first());
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->checkBox()->isChecked());
    box->checkBox()->click();
    EXPECT_EQ(delegate.log, QStringList { u"disable"_s });
    EXPECT_FALSE(area->isEnableOfConcreteEntityFilter(f));

    // A new object equal to the old filter stays off; a rule object stays with its filter.
    const VKTRulePtr rule = area->allRules().first();
    const VKTConcreteEntityFilterPointer equal
        = VKTConcreteEntityFilter::make(owners.last(), filtersQuotations);
    area->setConcreteEntityFilters({ f, equal });
    EXPECT_EQ(area->allRules().first(), rule);
    EXPECT_FALSE(area->isEnableOfConcreteEntityFilter(equal));
    area->setConcreteEntityFilters({ equal });
    EXPECT_FALSE(area->isEnableOfConcreteEntityFilter(equal));
    // Other entities: a filter that starts enabled.
    owners.last()->setEntities({ coping, code(u"Family"_s) });
    const VKTConcreteEntityFilterPointer changed
        = owners.last()->concreteEntityFilterForResultType(filtersQuotations);
    area->setConcreteEntityFilters({ changed });
    EXPECT_TRUE(area->isEnableOfConcreteEntityFilter(changed));
}

TEST_F(FilterAreasFixture, ChoosingAnySetsTheOwnersModeUnlessTheOwnerIsGone)
{
    makeArea();
    const VKTConcreteEntityFilterPointer f
        = filter({ code(u"A"_s), code(u"B"_s) }, filtersCodes, filtersQuotations, 1);
    area->setConcreteEntityFilters({ f });
    show(area.get());
    settle(area->ruleEditor());
    const VKTRulePtr rule = area->allRules().first();
    VKTRuleCriterionList path = rule->selectedCriteria();
    ASSERT_EQ(path.size(), 4);
    path[2] = path[1]->childCriteria()[1];
    rule->setSelectedCriteria(path);
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), rule);
    EXPECT_EQ(owners.last()->mode(), VKTEntityFilterModeAny);
    EXPECT_EQ(delegate.log, QStringList { u"change"_s });

    owners.clear();
    area->didChangeSelectedCriteriaOfRule(*area->ruleEditor(), rule);
    EXPECT_EQ(delegate.log, QStringList { u"change"_s });
}

TEST_F(FilterAreasFixture, RemoveButtonAsksTheHostAndTheRuleStays)
{
    makeArea();
    const VKTConcreteEntityFilterPointer f
        = filter({ code(u"A"_s) }, filtersCodes, filtersQuotations);
    area->setConcreteEntityFilters({ f });
    show(area.get());
    settle(area->ruleEditor());
    VKTRuleView *row = area->ruleEditor()->viewForRule(area->allRules().first());
    ASSERT_TRUE(row && row->removeButtonItem());
    auto *remove = qobject_cast<VKTRuleButtonCell *>(row->removeButtonItem()->view());
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(delegate.log, QStringList { u"remove"_s });
    EXPECT_EQ(area->allRules().size(), 1);
}

TEST_F(FilterAreasFixture, AStaleBoxDoesNothing)
{
    makeArea();
    const VKTConcreteEntityFilterPointer first
        = filter({ code(u"A"_s) }, filtersCodes, filtersQuotations);
    const VKTConcreteEntityFilterPointer second
        = filter({ code(u"B"_s) }, filtersCodes, filtersQuotations);
    area->setConcreteEntityFilters({ first, second });
    show(area.get());
    settle(area->ruleEditor());
    // The second row's box, whose tag now reads past the end, and the removed first row's box,
    // whose tag now names the second filter's rule.
    QPointer<Platform::ControlView> boxes[] = {
        filtersBox(*area->ruleEditor(), area->allRules()[1]),
        filtersBox(*area->ruleEditor(), area->allRules()[0]),
    };
    ASSERT_TRUE(boxes[0] && boxes[1]);
    // Another window removed the first filter; the pass that re-tags the boxes has not run.
    area->setConcreteEntityFilters({ second });
    for (const QPointer<Platform::ControlView> &box : boxes) {
        ASSERT_TRUE(box);
        box->checkBox()->setChecked(false);
        area->changedEnabled(box);
        EXPECT_TRUE(delegate.log.isEmpty());
        EXPECT_TRUE(area->isEnableOfConcreteEntityFilter(second));
    }
}

// --- Presentation and size ------------------------------------------------------------------

TEST_F(FilterAreasFixture, CompactHasNoCountsRemoveButtonsOrTruncation)
{
    makeArea();
    area->setCompact(true);
    area->setConcreteEntityFilters({ filter({ code(u"A"_s) }, filtersCodes, filtersQuotations) });
    show(area.get());
    settle(area->ruleEditor());
    EXPECT_FALSE(area->ruleEditor()->showResultCount());
    EXPECT_FALSE(area->ruleEditor()->showRemoveRule());
    const VKTRulePtr rule = area->allRules().first();
    EXPECT_FALSE(rule->selectedCriteria().last()->attributedTitle().has_value());
    EXPECT_TRUE(filtersBox(*area->ruleEditor(), rule));

    area->setCompact(false);
    settle(area->ruleEditor());
    EXPECT_TRUE(area->ruleEditor()->showResultCount());
    EXPECT_TRUE(area->ruleEditor()->showRemoveRule());
}

TEST_F(FilterAreasFixture, HeightFollowsTheRules)
{
    makeArea();
    EXPECT_EQ(area->minSize(), QSizeF(200, 21));
    show(area.get());
    settle(area->ruleEditor());
    EXPECT_EQ(area->minSize(), QSizeF(160, 0));
    EXPECT_EQ(area->maxSize().height(), 0);
    area->ruleEditor()->setRuleHeight(20);
    area->setConcreteEntityFilters({ filter({ code(u"A"_s) }, filtersCodes, filtersQuotations) });
    settle(area->ruleEditor());
    EXPECT_EQ(area->minSize(), QSizeF(160, 19));
}

// --- The compact filter area ------------------------------------------------------------------

TEST_F(FilterAreasFixture, CompactAreaShowsOneRuleWhileActive)
{
    compact = std::make_unique<VKTCompactFilterArea>();
    compact->setDelegate(&delegate);
    show(compact.get());
    settle(compact->ruleEditor());
    EXPECT_TRUE(compact->ruleEditor()->rules().isEmpty());
    EXPECT_EQ(compact->minSize(), QSizeF(160, 0));

    compact->setFilterActive(true);
    settle(compact->ruleEditor());
    ASSERT_EQ(compact->allRules().size(), 1);
    const VKTRulePtr rule = compact->allRules().first();
    EXPECT_EQ(filtersPath(rule), u"[box] | Global Filter"_s);
    EXPECT_FALSE(compact->ruleEditor()->showRemoveRule());
    Platform::ControlView *box = filtersBox(*compact->ruleEditor(), rule);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->checkBox()->isChecked());
    box->checkBox()->click();
    EXPECT_TRUE(compact->isFilterEnabled());
    EXPECT_EQ(delegate.log, QStringList { u"enable"_s });

    // Removable: the button asks, and the rule stays until the host clears the filter.
    compact->setFilterRemovable(true);
    compact->updateRules();
    settle(compact->ruleEditor());
    VKTRuleView *row = compact->ruleEditor()->viewForRule(rule);
    ASSERT_TRUE(row && row->removeButtonItem());
    QTest::mouseClick(qobject_cast<VKTRuleButtonCell *>(row->removeButtonItem()->view()),
                      Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(delegate.log.last(), u"remove"_s);
    EXPECT_EQ(compact->allRules(), VKTRuleList { rule });
    compact->setFilterActive(false);
    settle(compact->ruleEditor());
    EXPECT_TRUE(compact->ruleEditor()->rules().isEmpty());
}

} // namespace
