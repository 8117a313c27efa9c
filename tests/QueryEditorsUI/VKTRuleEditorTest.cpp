// The rule editor and its layout pass, in a shown offscreen window with a recording delegate.
// Layout: the row order, depths, borders, frames and count of a small tree (three rules, one
// with two children); path repair as a table (empty, a wrong second level with deeper elements
// that do or do not belong, no criteria); the pop-ups' label and option widths; hidden
// criteria in an opened menu compared with the criteria; view criteria copied per row; counts
// and their colours; the buttons' defaults; rows kept and dropped when rules change. Editor: an
// order-only change stores nothing and lays nothing out, a child rule set as a top-level rule
// leaves its parent, choosing a criterion keeps deeper choices that still fit, choosing the same
// one is silent, a changed title shows only after reloadRules, thirty changes in one turn make
// one pass. Clicks: add and remove reach the delegate, the embed-in button opens its menu just
// right of itself and its items reach the delegate, an empty embed menu opens nothing.

#include "QueryEditorsUI/VKTRuleEditor.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Platform/AppKit/ClipView.h"
#include "Platform/AppKit/ControlPrototype.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Text/Font.h"
#include "QueryEditorsUI/VKTRuleButtonCell.h"
#include "QueryEditorsUI/VKTRulePopUpButton.h"
#include "QueryEditorsUI/VKTRuleView.h"
#include "TestSupport/TavrelTest.h"

#include "RuleEditorFixtures.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using namespace RuleEditorTest;
using Platform::Rect;

namespace {

// Shorthand for a plain text criterion, childless unless a list is given. The tests keep the
// pointer it returns and later compare paths by that pointer, so two criteria with the same title
// still count as different choices.
VKTRuleCriterionPtr titled(const QString &title, const VKTRuleCriterionList &children = {})
{
    return VKTRuleCriterion::criterionWithTitle(title, children);
}

// Reaches the label inside the count item: the item's view is a control view that wraps the real
// widget. Gives null when the view or its control is of another kind, so callers assert the result
// first. The row itself is dereferenced unchecked and must exist.
QLabel *countLabel(VKTRuleView *row)
{
    auto *field = qobject_cast<Platform::ControlView *>(row->resultCountItem()->view());
    return field ? qobject_cast<QLabel *>(field->control()) : nullptr;
}

// Each test gets a fresh editor and a fresh delegate, so the delegate's counts and log start empty
// and the numbers expected in one test never depend on another.
class RuleEditorFixture : public ::testing::Test
{
protected:
    // The body runs after both members are built, so the delegate is complete when its address is
    // handed over. Tests that need an editor without a delegate build their own window, as the
    // count table does.
    RuleEditorFixture() { host.editor().setDelegate(&delegate); }

    VKTRuleEditor &editor() { return host.editor(); }

    EditorWindow host;
    RecordingDelegate delegate;
};

// Pins the whole geometry of one small tree, so a change of row height, order or indentation shows
// up here first.
TEST_F(RuleEditorFixture, RowsFollowTheTreeDepthFirst)
{
    // All five rules share this one criterion. Rows are told apart by their rule, so sharing
    // criteria between rules must not merge or confuse them.
    const auto c = titled(u"x"_s);
    auto a = namedRule(u"A"_s, { c });
    auto b = namedRule(u"B"_s, { c });
    auto b1 = namedRule(u"B1"_s, { c });
    auto b2 = namedRule(u"B2"_s, { c });
    auto cc = namedRule(u"C"_s, { c });
    // The children are attached before the rules are set, so one pass sees the whole tree: B's
    // children come straight after B and ahead of C.
    b->setChildRules({ b1, b2 });
    editor().setRules({ a, b, cc });
    ASSERT_TRUE(host.settle());

    // Counts children as well as top-level rules: three roots plus two children.
    EXPECT_EQ(editor().numberOfAllRules(), 5u);
    const QList<VKTRuleView *> rows = editor().ruleViews();
    ASSERT_EQ(rows.size(), 5);
    const QStringList names { u"A"_s, u"B"_s, u"B1"_s, u"B2"_s, u"C"_s };
    // The first row is 24 high and the later ones 25, so the tops run 0, 24, 24 + 25 = 49, 49 + 25
    // = 74 and 74 + 25 = 99.
    const double ys[] = { 0, 24, 49, 74, 99 };
    const quint64 depths[] = { 0, 0, 1, 1, 0 };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(ruleName(rows.at(i)->rule()), names.at(i));
        // All rows span the full width of 500, children too. Depth moves a row's content through
        // its left inset and not its frame.
        EXPECT_EQ(rows.at(i)->frame(), Rect(0, ys[i], 500, i == 0 ? 24 : 25));
        EXPECT_EQ(rows.at(i)->indentation(), depths[i]);
        EXPECT_EQ(rows.at(i)->isBordered(), i > 0) << "only the first row has no border";
        // A new top-level row keeps its left inset of 2: its depth never changed.
        EXPECT_EQ(rows.at(i)->edgeInsets().left, depths[i] ? 30.0 * double(depths[i]) + 5 : 2);
    }
    // Rows are direct subviews of the editor, not nested in their parent's row, and the child
    // rules are observed just like the top-level ones.
    EXPECT_EQ(editor().subviews().size(), 5);
    EXPECT_EQ(editor().observedRules().size(), 5);
}

// One row of the repair table. Paths are given by name because the criteria are built anew for
// each run; the test turns the names into the criteria of its own tree.
struct PathRepairCase
{
    const char *name;
    // The tree: root criteria r0 (children a0 [children deep0, deep1], a1 [children deep1]) and
    // r1 (no children). The old path by names; the repaired one.
    std::vector<const char *> oldPath;
    // The expected path, always down to a criterion without children: the pass never leaves a path
    // ending where a further choice exists.
    std::vector<const char *> repaired;
};

// The rule behind the cases: walking down, a level keeps its old criterion if that is among the
// choices there, else it takes the first choice. In the third case r1 is no child of r0, so a0
// replaces it, and deep1 stays because a0 lists it. In the fourth, a1 is no child of a0, so deep0
// takes its place.
const PathRepairCase pathRepairCases[] = {
    { "EmptyGetsFirstChoices", {}, { "r0", "a0", "deep0" } },
    { "ValidStays", { "r0", "a1", "deep1" }, { "r0", "a1", "deep1" } },
    { "WrongSecondLevelKeepsFittingDeeper", { "r0", "r1", "deep1" }, { "r0", "a0", "deep1" } },
    { "WrongSecondLevelDropsForeignDeeper", { "r0", "r1", "a1" }, { "r0", "a0", "deep0" } },
    { "BeyondTheTreeIsDropped", { "r1", "a0", "deep0" }, { "r1" } },
    { "ShortIsCompleted", { "r0", "a1" }, { "r0", "a1", "deep1" } },
};

class RulePathRepairTest : public ::testing::TestWithParam<PathRepairCase>
{
};

// Sets a possibly wrong path before the first pass, then reads back what the pass stored in the
// rule itself. The repair changes the model and not only the view.
TEST_P(RulePathRepairTest, ThePassRepairsThePath)
{
    const PathRepairCase &c = GetParam();
    // Filled from the leaves upwards. A parent takes its children by lookup, and a lookup of a
    // name not yet inserted would yield a null criterion, so deep0 and deep1 must come before a0
    // and a1, and those before r0.
    QHash<QString, VKTRuleCriterionPtr> byName;
    for (const char *n : { "deep0", "deep1" })
        byName.insert(QString::fromLatin1(n), titled(QString::fromLatin1(n)));
    byName.insert(u"a0"_s, titled(u"a0"_s, { byName[u"deep0"_s], byName[u"deep1"_s] }));
    // Lists the same deep1 object as a0 does. That is what lets a deeper choice survive when the
    // level above it changes.
    byName.insert(u"a1"_s, titled(u"a1"_s, { byName[u"deep1"_s] }));
    byName.insert(u"r0"_s, titled(u"r0"_s, { byName[u"a0"_s], byName[u"a1"_s] }));
    byName.insert(u"r1"_s, titled(u"r1"_s));
    auto rule = namedRule(u"R"_s, { byName[u"r0"_s], byName[u"r1"_s] });
    // A name missing from the tree would put a null criterion into the path, so the table may use
    // only the six names inserted above.
    VKTRuleCriterionList old;
    for (const char *n : c.oldPath)
        old.append(byName.value(QString::fromLatin1(n)));
    rule->setSelectedCriteria(old);

    EditorWindow host;
    host.editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    QStringList path;
    for (const VKTRuleCriterionPtr &k : rule->selectedCriteria())
        path.append(k->title());
    QStringList wanted;
    for (const char *n : c.repaired)
        wanted.append(QString::fromLatin1(n));
    EXPECT_EQ(path, wanted);
    // The row shows one item per level of the repaired path, so the view and the model must agree
    // in length.
    EXPECT_EQ(host.editor().viewForRule(rule)->selectedCritionItems().size(), wanted.size());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RulePathRepairTest, ::testing::ValuesIn(pathRepairCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With no criteria to choose from, repair has nothing to fall back on: the stale choice goes and
// the path ends up empty, yet the row still exists with its trailing items.
TEST_F(RuleEditorFixture, ARuleWithoutCriteriaHasOnlyTrailingItems)
{
    auto rule = namedRule(u"R"_s);
    rule->setSelectedCriteria({ titled(u"stale"_s) });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    EXPECT_TRUE(rule->selectedCriteria().isEmpty());
    VKTRuleView *row = editor().viewForRule(rule);
    EXPECT_TRUE(row->selectedCritionItems().isEmpty());
    EXPECT_EQ(row->items().size(), 5) << "spacer, count, embed-in, remove, add";
}

// Measures the texts with the same small control font and compares with the limits given to the
// action bar items. A label gets its text plus 4, at least 10; an option gets its text plus 24, at
// least 40. A text 53 wide thus takes 57 as a label and 77 as an option.
TEST_F(RuleEditorFixture, LabelsAndOptionsTakeTheirWidths)
{
    auto label = titled(u"Quotations"_s);
    label->setShowAsOption(false);
    auto tiny = titled(u"i"_s);
    tiny->setShowAsOption(false);
    auto option = titled(u"coded with"_s);
    auto rule = namedRule(u"R"_s, { label });
    auto tinyRule = namedRule(u"T"_s, { tiny });
    // Adding the child after the rule was made still works because it happens before the first
    // pass. The label then has a second level, and the path becomes label, option.
    label->setChildCriteria({ option });
    editor().setRules({ rule, tinyRule });
    ASSERT_TRUE(host.settle());

    const QFont small = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    // The text width is rounded up before the padding is added, so a fraction of a pixel never
    // cuts off the last letter.
    const double labelWidth = std::ceil(QFontMetricsF(small).horizontalAdvance(u"Quotations"_s));
    const double optionWidth = std::ceil(QFontMetricsF(small).horizontalAdvance(u"coded with"_s));
    VKTRuleView *row = editor().viewForRule(rule);
    ASSERT_EQ(row->selectedCritionItems().size(), 2);
    EXPECT_EQ(row->selectedCritionItems().at(0)->maxSize().width,
              std::ceil(std::max(labelWidth + 4, 10.0)));
    EXPECT_EQ(row->selectedCritionItems().at(1)->maxSize().width,
              std::ceil(std::max(optionWidth + 24, 40.0)));
    // The priority falls by one per level, starting at 99999, so deeper choices rank below the
    // ones they depend on.
    EXPECT_EQ(row->selectedCritionItems().at(0)->priorityIndex(), 99999u);
    EXPECT_EQ(row->selectedCritionItems().at(1)->priorityIndex(), 99998u);

    VKTRulePopUpButton *labelPopUp = popUpOfRow(row, 0);
    VKTRulePopUpButton *optionPopUp = popUpOfRow(row, 1);
    ASSERT_TRUE(labelPopUp && optionPopUp);
    // A label is the same pop-up class without its border and disabled, so it cannot be opened.
    // Its text is read through labelText, that of an option through text.
    EXPECT_FALSE(labelPopUp->isBordered());
    EXPECT_FALSE(labelPopUp->isEnabled());
    EXPECT_EQ(labelPopUp->labelText(), u"Quotations"_s);
    EXPECT_TRUE(optionPopUp->isBordered());
    EXPECT_TRUE(optionPopUp->isEnabled());
    EXPECT_EQ(optionPopUp->text(), u"coded with"_s);
    // The tooltip joins the texts of all levels with spaces, so the full sentence can be read even
    // where the row is too narrow for it.
    EXPECT_EQ(row->toolTip(), u"Quotations coded with"_s);

    VKTRuleView *tinyRow = editor().viewForRule(tinyRule);
    EXPECT_EQ(tinyRow->selectedCritionItems().at(0)->maxSize().width, 10.0) << "at least 10";
}

// A display title replaces the title on an option's face and in the tooltip. A label ignores it
// and shows the plain title.
TEST_F(RuleEditorFixture, ADisplayTitleShowsOnTheFaceAndTheLabelShowsTheTitle)
{
    auto shown = titled(u"Plain"_s);
    shown->setDisplayTitle(u"Shown"_s);
    auto label = titled(u"Label"_s);
    label->setDisplayTitle(u"Display"_s);
    label->setShowAsOption(false);
    auto rule = namedRule(u"R"_s, { shown });
    auto labelRule = namedRule(u"L"_s, { label });
    editor().setRules({ rule, labelRule });
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(popUpOfRow(editor().viewForRule(rule), 0)->text(), u"Shown"_s);
    EXPECT_EQ(popUpOfRow(editor().viewForRule(labelRule), 0)->labelText(), u"Label"_s);
    EXPECT_EQ(editor().viewForRule(rule)->toolTip(), u"Shown"_s);
}

// Checks real pixels, since the text property would read the same whether or not the attributes
// reach the painting code.
TEST_F(RuleEditorFixture, ABorderedFaceDrawsTheStyledTitle)
{
    auto plain = titled(u"Coping"_s);
    auto styled = titled(u"Coping"_s);
    // The solid blocks give large areas of pure colour. Thin letter strokes alone could be blended
    // with the background and miss the thresholds below.
    Platform::AttributedString red(u"\u2588\u2588\u2588 Coping"_s);
    red.addAttribute(Platform::ForegroundColorAttributeName, QColor(Qt::red), red.range());
    styled->setDisplayAttributedTitle(red);
    auto plainRule = namedRule(u"P"_s, { plain });
    auto styledRule = namedRule(u"S"_s, { styled });
    editor().setRules({ plainRule, styledRule });
    ASSERT_TRUE(host.settle());
    // Counts clearly red pixels: the red channel above 200 and the others below 60. The range
    // leaves room for smoothing at the edges but excludes grey and black text. Adding the
    // condition counts 1 for each match.
    const auto redPixels = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return count;
    };
    VKTRulePopUpButton *plainPopUp = popUpOfRow(editor().viewForRule(plainRule), 0);
    VKTRulePopUpButton *styledPopUp = popUpOfRow(editor().viewForRule(styledRule), 0);
    ASSERT_TRUE(plainPopUp && styledPopUp);
    // The control measurement: an unstyled face holds no red, so the red found on the other one
    // can only come from its title.
    EXPECT_EQ(redPixels(plainPopUp), 0);
    EXPECT_GT(redPixels(styledPopUp), 0);

    // Without its styled title again, the face drops it.
    styled->setDisplayAttributedTitle(std::nullopt);
    // The criterion was changed in place, so the reload is needed to bring the new title to the
    // row. The pop-up pointer is used again below because the row keeps its control over this
    // pass.
    editor().reloadRules();
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(redPixels(styledPopUp), 0);
    EXPECT_EQ(styledPopUp->text(), u"Coping"_s);
}

// Same text twice, once with a run in a 20 point font. If the run's own font were measured, the
// styled item would come out wider than the plain one.
TEST_F(RuleEditorFixture, AStyledTitleTakesThePopUpsSizeInItsWidthAndOnItsFace)
{
    // Entity titles carry fonts of their own size (those of the entity lists); a pop-up measures
    // and draws them in its own size, as it does plain titles.
    auto plain = titled(u"Coping (3)"_s);
    auto styled = titled(u"Coping (3)"_s);
    Platform::AttributedString big(u"Coping (3)"_s);
    big.addAttribute(Platform::FontAttributeName,
                     QVariant::fromValue(Platform::Font::systemFont(20)), big.range());
    big.addAttribute(Platform::ForegroundColorAttributeName, QColor(Qt::red), big.range());
    styled->setAttributedTitle(big);
    auto plainRule = namedRule(u"P"_s, { plain });
    auto styledRule = namedRule(u"S"_s, { styled });
    editor().setRules({ plainRule, styledRule });
    ASSERT_TRUE(host.settle());

    VKTRuleView *plainRow = editor().viewForRule(plainRule);
    VKTRuleView *styledRow = editor().viewForRule(styledRule);
    EXPECT_EQ(styledRow->selectedCritionItems().at(0)->maxSize().width,
              plainRow->selectedCritionItems().at(0)->maxSize().width);

    VKTRulePopUpButton *popUp = popUpOfRow(styledRow, 0);
    ASSERT_TRUE(popUp);
    const QImage image = popUp->grab().toImage();
    // Start values that no drawn pixel leaves in place: without any red, bottom stays -1 and top
    // stays at the image height, and the assertion after the loop fails instead of the height
    // check passing on nothing.
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(bottom, top) << "the styled title is drawn";
    // The grabbed image is in device pixels while font metrics are in logical ones. On a display
    // with ratio 2, a run 26 pixels tall counts as 13.
    const double dpr = image.devicePixelRatio();
    EXPECT_LE((bottom - top + 1) / dpr, QFontMetricsF(popUp->font()).height())
        << "drawn in the pop-up's size, not the run's 20 points";
}

// Uses two colours so that image and title can be told apart by pixels alone: the rightmost red
// column must lie left of the leftmost blue one.
TEST_F(RuleEditorFixture, TheImageOfAStyledFaceStandsBeforeItsTitle)
{
    // A code's colour swatch and its styled title: the swatch at the left, the title after it.
    QImage swatch(10, 10, QImage::Format_ARGB32);
    swatch.fill(Qt::red);
    Platform::AttributedString blue(u"Coping (3)"_s);
    blue.addAttribute(Platform::ForegroundColorAttributeName, QColor(Qt::blue), blue.range());
    auto coping = VKTRuleCriterion::criterionWithTitle(u"Coping (3)"_s, blue, swatch, {});
    auto rule = namedRule(u"R"_s, { coping });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *popUp = popUpOfRow(editor().viewForRule(rule), 0);
    ASSERT_TRUE(popUp);
    const QImage image = popUp->grab().toImage();
    // Both start outside the image, so a swatch or title that was never drawn trips one of the two
    // assertions below and cannot pass as correctly ordered.
    int redRight = -1, blueLeft = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                redRight = std::max(redRight, x);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                blueLeft = std::min(blueLeft, x);
        }
    ASSERT_GE(redRight, 0) << "the swatch is drawn";
    ASSERT_LT(blueLeft, image.width()) << "the title is drawn";
    EXPECT_LT(redRight, blueLeft) << "the swatch does not cover the title";
}

// A label is drawn without a border, so its styled text has to be checked apart from the bordered
// face.
TEST_F(RuleEditorFixture, ALabelDrawsItsStyledTitleWithItsAttributes)
{
    // A filter's sentence with its names in bold (here also blue): the label keeps the runs.
    Platform::AttributedString sentence(u"Filter documents in group "_s);
    Platform::TextAttributes bold { { Platform::FontAttributeName,
                                      QVariant::fromValue(Platform::Font::systemFont(11).withTraits(
                                          Platform::Font::BoldTrait)) },
                                    { Platform::ForegroundColorAttributeName, QColor(Qt::blue) } };
    sentence.append(Platform::AttributedString(u"Work"_s, bold));
    // The plain title is taken from the styled text, which keeps the two in step. The label text
    // checked at the end is the whole sentence, not just the bold run.
    auto label = VKTRuleCriterion::criterionWithTitle(sentence.string(), sentence, QImage(), {});
    label->setShowAsOption(false);
    auto rule = namedRule(u"R"_s, { label });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *popUp = popUpOfRow(editor().viewForRule(rule), 0);
    ASSERT_TRUE(popUp && !popUp->isBordered());
    const QImage image = popUp->grab().toImage();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_GT(blue, 0) << "the styled run is drawn with its colour";
    EXPECT_EQ(popUp->labelText(), u"Filter documents in group Work"_s);
}

// The menu is filled late: a pass only marks it as out of date, and opening it or calling
// synchronizeMenu brings it up to date. Both ways are used here, one per comparison.
TEST_F(RuleEditorFixture, AnOpenedMenuListsTheCriteriaAndHidesUnchosenOnesShownIfNecessary)
{
    auto first = titled(u"first"_s);
    auto rare = titled(u"rare"_s);
    rare->setShowIfNecessary(true);
    auto separator = VKTRuleCriterion::separatorCriterion();
    auto last = titled(u"last"_s);
    const VKTRuleCriterionList criteria { first, rare, separator, last };
    auto rule = namedRule(u"R"_s, criteria);
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *popUp = popUpOfRow(editor().viewForRule(rule), 0);
    ASSERT_TRUE(popUp);
    EXPECT_TRUE(popUp->menuNeedsSynchronizing()) << "the pass leaves the menu alone";

    // Compares item by item, separators included, so positions and tags match the index in the
    // criteria: last has tag 3, since the separator takes index 2. A failed assertion leaves only
    // this lambda, not the test.
    const auto compare = [&](qsizetype chosen) {
        const QList<Platform::MenuItem *> items = popUp->itemArray();
        ASSERT_EQ(items.size(), criteria.size());
        for (qsizetype k = 0; k < criteria.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(items.at(k)->isSeparator(), criteria.at(k)->isSeparator());
            if (!criteria.at(k)->isSeparator()) {
                EXPECT_EQ(items.at(k)->title(), criteria.at(k)->title());
                EXPECT_EQ(items.at(k)->tag(), k);
                EXPECT_EQ(items.at(k)->representedObject().value<VKTRuleCriterionPtr>(),
                          criteria.at(k));
            }
            // A criterion shown only if necessary stays in the menu but invisible unless it is the
            // chosen one. Keeping it there means the indexes never shift. With first chosen, rare
            // at index 1 is hidden; with rare chosen, it is visible.
            EXPECT_EQ(items.at(k)->isVisible(),
                      !(criteria.at(k)->showIfNecessary() && k != chosen));
        }
        EXPECT_EQ(popUp->indexOfSelectedItem(), chosen);
    };
    // Opens the real menu to exercise the filling on show. It is hidden again before comparing,
    // and its items remain.
    popUp->itemMenu()->popup(popUp->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return popUp->itemMenu()->isVisible(); }));
    popUp->itemMenu()->hide();
    compare(0);

    // Replacing the path is enough to have the row laid out again; no reload is called.
    rule->setSelectedCriteria({ rare });
    ASSERT_TRUE(host.settle());
    popUp->synchronizeMenu();
    compare(1);
}

TEST_F(RuleEditorFixture, AMenuOpenedAfterAPassShowsTitlesChangedInPlace)
{
    // A renamed code keeps its criterion object (and its place in the list): the next opening
    // of the menu still shows the new name and image.
    auto coping = titled(u"Coping"_s);
    auto family = titled(u"Family"_s);
    auto rule = namedRule(u"R"_s, { titled(u"Is coded with"_s, { coping, family }) });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *popUp = popUpOfRow(editor().viewForRule(rule), 1);
    ASSERT_TRUE(popUp);
    // Fills the menu once beforehand, so the test covers refreshing a filled menu and not the
    // first filling.
    popUp->synchronizeMenu();
    ASSERT_EQ(popUp->itemArray().at(1)->title(), u"Family"_s);

    family->setTitle(u"Kin"_s);
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    family->setImage(red);
    // The list still holds the same objects in the same order, so a comparison of the criteria
    // alone would find no difference. The reload has to mark the menu as out of date regardless.
    editor().reloadRules();
    ASSERT_TRUE(host.settle());
    popUp->itemMenu()->popup(popUp->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return popUp->itemMenu()->isVisible(); }));
    popUp->itemMenu()->hide();
    EXPECT_EQ(popUp->itemArray().at(1)->title(), u"Kin"_s);
    EXPECT_FALSE(popUp->itemArray().at(1)->icon().isNull());
}

// One criterion with a view is shared by two rules. A widget can have only one parent, so each row
// needs a copy of its own made from the prototype.
TEST_F(RuleEditorFixture, EachRowShowsItsOwnCopyOfAViewCriterion)
{
    auto prototype = Platform::ControlPrototype::prototypeWithKind(
        Platform::ControlPrototypeKind::LineEdit, { 60, 19 });
    auto field = VKTRuleCriterion::criterionWithView(prototype);
    auto one = namedRule(u"one"_s, { field });
    auto two = namedRule(u"two"_s, { field });
    editor().setRules({ one, two });
    ASSERT_TRUE(host.settle());
    // The delegate is told once per row: two rows, two calls. After the reload the count is 4,
    // because the call is repeated on each pass even though the copies are kept.
    EXPECT_EQ(delegate.counts.value(u"willUpdateView"_s), 2);
    auto *first = editor().viewForRule(one)->selectedCritionItems().at(0)->view();
    auto *second = editor().viewForRule(two)->selectedCritionItems().at(0)->view();
    EXPECT_NE(first, second);
    // The size given to the prototype becomes the limit of the item; no text is measured for a
    // view criterion.
    EXPECT_EQ(editor().viewForRule(one)->selectedCritionItems().at(0)->maxSize(),
              Platform::Size(60, 19));

    editor().reloadRules();
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(delegate.counts.value(u"willUpdateView"_s), 4) << "once per row and pass";
    EXPECT_EQ(editor().viewForRule(one)->selectedCritionItems().at(0)->view(), first)
        << "a later pass keeps the copy";
}

TEST_F(RuleEditorFixture, ControlsOfLevelsThatChangedKindGo)
{
    // A text field's level becomes a pop-up's, and back: the control the row no longer shows is
    // deleted, not left behind without a parent.
    auto prototype = Platform::ControlPrototype::prototypeWithKind(
        Platform::ControlPrototypeKind::LineEdit, { 60, 19 });
    auto field = VKTRuleCriterion::criterionWithView(prototype);
    auto name = titled(u"Name"_s, { field });
    auto coded = titled(u"Is coded with"_s, { titled(u"Coping"_s) });
    auto rule = namedRule(u"R"_s, { name, coded });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    // A guarded pointer, because the widget is expected to be deleted: it turns null by itself,
    // where a plain pointer would dangle.
    QPointer<QWidget> fieldCopy = editor().viewForRule(rule)->selectedCritionItems().at(1)->view();
    ASSERT_TRUE(fieldCopy);

    // Only the first level is given. The pass completes it with the first child, Coping, so level
    // 1 changes from a text field to a pop-up.
    rule->setSelectedCriteria({ coded });
    ASSERT_TRUE(host.settle());
    QPointer<QWidget> popUp = editor().viewForRule(rule)->selectedCritionItems().at(1)->view();
    ASSERT_TRUE(popUpOfRow(editor().viewForRule(rule), 1));
    // Waits instead of checking at once, since the deletion may be left to the event loop and come
    // after the pass.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return fieldCopy.isNull(); }))
        << "the text field's copy is gone";

    rule->setSelectedCriteria({ name });
    ASSERT_TRUE(host.settle());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return popUp.isNull(); }))
        << "the pop-up is gone";
}

// One row of the count table. An invalid variant stands for a delegate that gives no count, which
// is not the same as a count of 0.
struct CountCase
{
    const char *name;
    bool delegateSet;
    QVariant count;
    QString text;
    bool red;
};

// Red marks both a missing count and zero, but only zero has a text. Any other count is grey, as
// with 12.
const CountCase countCases[] = {
    { "NoDelegateIsEmptyAndRed", false, QVariant(), QString(), true },
    { "NoCountIsEmptyAndRed", true, QVariant(), QString(), true },
    { "ZeroIsRed", true, QVariant(0), u"0"_s, true },
    { "OtherCountsAreGrey", true, QVariant(12), u"12"_s, false },
};

class RuleCountTest : public ::testing::TestWithParam<CountCase>
{
};

// Builds its own window so that the case without a delegate can be tested; the shared fixture
// always sets one.
TEST_P(RuleCountTest, TheCountAndItsColour)
{
    const CountCase &c = GetParam();
    EditorWindow host;
    RecordingDelegate delegate;
    // Set before the rules, because the pass asks the delegate for the count while it lays out the
    // row.
    delegate.count = c.count;
    if (c.delegateSet)
        host.editor().setDelegate(&delegate);
    auto rule = namedRule(u"R"_s, { titled(u"x"_s) });
    host.editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    QLabel *label = countLabel(host.editor().viewForRule(rule));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(label->palette().color(QPalette::WindowText),
              c.red ? VKTInterfaceColor::red()
                    : VKTInterfaceColor::calibratedWhite_0_45_alpha_1_0());
    const auto item = host.editor().viewForRule(rule)->resultCountItem();
    EXPECT_EQ(item->priorityIndex(), 999996u);
    EXPECT_EQ(item->maxSize().height, 14);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleCountTest, ::testing::ValuesIn(countCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Goes through three answers in turn on one row: none, explicit yes or no, and none again but with
// embed criteria. Without an answer, add and remove are shown, while embed-in is shown only if
// there is something to embed in.
TEST_F(RuleEditorFixture, ButtonsFollowTheDelegateOrTheirDefaults)
{
    auto rule = namedRule(u"R"_s, { titled(u"x"_s) });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRuleView *row = editor().viewForRule(rule);
    EXPECT_TRUE(row->embedInButtonItem()->isHidden()) << "no embed criteria, no answer";
    EXPECT_FALSE(row->removeButtonItem()->isHidden());
    EXPECT_FALSE(row->addButtonItem()->isHidden());
    EXPECT_EQ(row->embedInButtonItem()->view()->toolTip(), u"Embed rule"_s);
    EXPECT_EQ(row->removeButtonItem()->view()->toolTip(), u"Remove rule"_s);
    EXPECT_EQ(row->addButtonItem()->view()->toolTip(), u"Add rule"_s);
    EXPECT_EQ(row->addButtonItem()->priorityIndex(), 999999u);
    EXPECT_EQ(row->addButtonItem()->maxSize(), Platform::Size(16, 20));
    EXPECT_FALSE(static_cast<VKTRuleButtonCell *>(row->addButtonItem()->view())->image().isNull());

    delegate.canEmbed = true;
    delegate.canAdd = false;
    delegate.canRemove = false;
    // The delegate's answers are plain data here, so changing them notifies nobody. The editor
    // asks again only in a new pass.
    editor().reloadRules();
    ASSERT_TRUE(host.settle());
    EXPECT_FALSE(row->embedInButtonItem()->isHidden()) << "YES shows it even with an empty menu";
    EXPECT_TRUE(row->removeButtonItem()->isHidden());
    EXPECT_TRUE(row->addButtonItem()->isHidden());

    // Back to no answer, which differs from no: the criteria set next now decide alone.
    delegate.canEmbed.reset();
    delegate.embedCriteria = { titled(u"all"_s) };
    editor().reloadRules();
    ASSERT_TRUE(host.settle());
    EXPECT_FALSE(row->embedInButtonItem()->isHidden()) << "criteria show it without an answer";
}

// With all four flags off, even the spacer is left out, since nothing trails the criteria. The two
// items are the path x, y.
TEST_F(RuleEditorFixture, WithTheShowFlagsOffARowHoldsOnlyItsCriteria)
{
    editor().setShowResultCount(false);
    editor().setShowAddRule(false);
    editor().setShowRemoveRule(false);
    editor().setShowEmbedInRule(false);
    auto rule = namedRule(u"R"_s, { titled(u"x"_s, { titled(u"y"_s) }) });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(editor().viewForRule(rule)->items().size(), 2);
    EXPECT_FALSE(editor().viewForRule(rule)->spacerItem());
}

// A rule that stays keeps its row object even when its position changes: kept moves from second to
// first, so its top goes from 24 to 0.
TEST_F(RuleEditorFixture, NewRulesKeepTheRowOfARuleThatStays)
{
    const auto c = titled(u"x"_s);
    auto kept = namedRule(u"kept"_s, { c });
    auto gone = namedRule(u"gone"_s, { c });
    editor().setRules({ gone, kept });
    ASSERT_TRUE(host.settle());
    VKTRuleView *keptRow = editor().viewForRule(kept);
    // Guarded because the row of a removed rule may be deleted by the time it is checked. The
    // condition below accepts either a deleted row or one no longer among the subviews.
    QPointer<VKTRuleView> goneRow = editor().viewForRule(gone);

    auto fresh = namedRule(u"fresh"_s, { c });
    editor().setRules({ kept, fresh });
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(editor().viewForRule(kept), keptRow);
    EXPECT_EQ(keptRow->frame().origin.y, 0);
    EXPECT_EQ(editor().viewForRule(gone), nullptr);
    EXPECT_TRUE(!goneRow || !editor().subviews().contains(goneRow.data()));
    EXPECT_EQ(editor().subviews().size(), 2);
}

// Setting the same rules in another order counts as no change: the old order stays, and so b, a
// still reads back as a, b.
TEST_F(RuleEditorFixture, AnOrderOnlyChangeStoresNothingAndLaysNothingOut)
{
    const auto c = titled(u"x"_s);
    auto a = namedRule(u"A"_s, { c });
    auto b = namedRule(u"B"_s, { c });
    editor().setRules({ a, b });
    ASSERT_TRUE(host.settle());
    const int passes = delegate.counts.value(u"count"_s);
    editor().setRules({ b, a });
    EXPECT_EQ(editor().rules(), (VKTRuleList { a, b }));
    // Checked before settling, since a pass that had been scheduled would have run by then and no
    // longer be pending. The unchanged count afterwards confirms that none ran.
    EXPECT_FALSE(editor().updateViewInvocation()->isPending());
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(delegate.counts.value(u"count"_s), passes);
}

// Sets a parent together with its own child. Were the child left in both places it would be
// counted twice, giving 3 rules instead of 2.
TEST_F(RuleEditorFixture, AChildSetAsTopLevelRuleLeavesItsParent)
{
    const auto c = titled(u"x"_s);
    auto parent = namedRule(u"P"_s, { c });
    auto child = namedRule(u"C"_s, { c });
    parent->setChildRules({ child });
    editor().setRules({ parent, child });
    // Holds right after setRules returns: the move out of the parent is done at once and does not
    // wait for the pass.
    EXPECT_TRUE(parent->childRules().isEmpty());
    EXPECT_EQ(child->parentRule(), nullptr);
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(editor().numberOfAllRules(), 2u);
    EXPECT_EQ(editor().viewForRule(child)->indentation(), 0u);
}

// Follows one level 1 pop-up through three choices: the current one, one that keeps a deeper
// choice and one that keeps none.
TEST_F(RuleEditorFixture, ChoosingACriterionKeepsDeeperChoicesThatStillFit)
{
    auto deep3 = titled(u"level3"_s);
    auto old2 = titled(u"old2"_s, { deep3 });
    auto new2 = titled(u"new2"_s, { deep3 });
    auto other2 = titled(u"other2"_s);
    auto old1 = titled(u"old1"_s, { old2 });
    auto new1 = titled(u"new1"_s, { other2, titled(u"via"_s, { deep3 }) });
    // Level 1's new choice lists level 3 directly among its children's children: only level 3
    // is found again.
    auto direct1 = titled(u"direct1"_s, { deep3 });
    // The order here fixes the menu indexes used below: old1 is 0, new1 is 1, direct1 is 2.
    auto root = titled(u"root"_s, { old1, new1, direct1 });
    auto rule = namedRule(u"R"_s, { root });
    rule->setSelectedCriteria({ root, old1, old2, deep3 });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *level1 = popUpOfRow(editor().viewForRule(rule), 1);
    ASSERT_TRUE(level1);
    // The pass leaves the menu unfilled, so itemAtIndex needs this call first.
    level1->synchronizeMenu();

    // Choosing the one already chosen: nothing.
    level1->chooseItem(level1->itemAtIndex(0));
    EXPECT_TRUE(delegate.log.filter(u"changed"_s).isEmpty());

    // The old deeper choices are old2 and deep3. direct1 has no old2 among its children but does
    // have deep3, so deep3 moves up one level and the path shrinks from four to three. The
    // delegate hears of it once.
    level1->chooseItem(level1->itemAtIndex(2));
    EXPECT_EQ(rule->selectedCriteria(), (VKTRuleCriterionList { root, direct1, deep3 }));
    EXPECT_EQ(delegate.log.filter(u"changed"_s), QStringList { u"changed R"_s });

    // A new choice whose children hold none of the old deeper ones takes the first children.
    level1->chooseItem(level1->itemAtIndex(1));
    EXPECT_EQ(rule->selectedCriteria(), (VKTRuleCriterionList { root, new1, other2 }));
}

// Covers the moment between a change of the path and the pass that follows it, when a row can
// still show a pop-up for a level the path no longer has.
TEST_F(RuleEditorFixture, APopUpBeyondThePathIsLoggedAndIgnored)
{
    auto root = titled(u"root"_s, { titled(u"a"_s), titled(u"b"_s) });
    auto rule = namedRule(u"R"_s, { root });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *level1 = popUpOfRow(editor().viewForRule(rule), 1);
    ASSERT_TRUE(level1);
    level1->synchronizeMenu();
    // Cuts the path to one level. The event loop must not run before the choice below, or a pass
    // would complete the path again and level 1 would be valid.
    rule->setSelectedCriteria({ root });
    Platform::CapturingDiagnosticsSink sink;
    level1->chooseItem(level1->itemAtIndex(1));
    // The path stays exactly as set: the choice is not appended, although b would be a valid child
    // of root.
    EXPECT_EQ(rule->selectedCriteria(), (VKTRuleCriterionList { root }));
    bool logged = false;
    // Only the start and end of the message are compared, the end naming the level of the pop-up.
    // What stands between them may change freely.
    for (const auto &line : sink.lines())
        logged |= line.message.startsWith(u"WARNING: incorrect selected criteria for rule"_s)
            && line.message.endsWith(u" at position 1"_s);
    EXPECT_TRUE(logged);
}

// Criteria do not announce a change of their title, so the old text stays until someone asks for a
// reload. Code that renames a criterion has to call reloadRules itself.
TEST_F(RuleEditorFixture, ATitleChangedInPlaceShowsAfterReloadRules)
{
    auto c = titled(u"before"_s);
    auto rule = namedRule(u"R"_s, { c });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    VKTRulePopUpButton *popUp = popUpOfRow(editor().viewForRule(rule), 0);
    c->setTitle(u"after"_s);
    EXPECT_FALSE(editor().updateViewInvocation()->isPending());
    EXPECT_EQ(popUp->text(), u"before"_s);
    editor().reloadRules();
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(popUp->text(), u"after"_s);
}

// Ten rounds of three changes, with no event processed in between. One row asks for one count per
// pass, so a difference of 1 means a single pass.
TEST_F(RuleEditorFixture, ThirtyChangesInOneTurnMakeOnePass)
{
    auto x = titled(u"x"_s);
    auto y = titled(u"y"_s);
    auto rule = namedRule(u"R"_s, { x, y });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    const int before = delegate.counts.value(u"count"_s);
    for (int i = 0; i < 10; ++i) {
        // The last round, i = 9, selects x again, the choice the first pass had made. The pass
        // runs all the same: it is scheduled by the changes, not by a comparison of the end state
        // with the start.
        rule->setSelectedCriteria({ i % 2 ? x : y });
        editor().reloadRules();
        editor().setRuleHeight(i % 2 ? 25.0 : 26.0);
    }
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(delegate.counts.value(u"count"_s) - before, 1);
}

TEST_F(RuleEditorFixture, ClicksOnAddAndRemoveReachTheDelegate)
{
    auto rule = namedRule(u"R"_s, { titled(u"x"_s) });
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    // Mouse events need a visible target, so the test waits until the row's buttons are really on
    // screen.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor().viewForRule(rule)->addButtonItem()->view()->isVisible(); }));
    QWidget *add = editor().viewForRule(rule)->addButtonItem()->view();
    QWidget *remove = editor().viewForRule(rule)->removeButtonItem()->view();
    QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(7, 7));
    QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(7, 7));
    // The filters match by substring and their results are joined, so this checks that each click
    // was reported once for the right rule, not which came first.
    EXPECT_EQ(delegate.log.filter(u"add"_s) + delegate.log.filter(u"remove"_s),
              (QStringList { u"add R"_s, u"remove R"_s }));
}

TEST_F(RuleEditorFixture, TheEmbedInButtonOpensItsMenuJustRightOfItself)
{
    auto rule = namedRule(u"R"_s, { titled(u"x"_s) });
    delegate.embedCriteria = { titled(u"All"_s), titled(u"Any"_s) };
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    QWidget *button = editor().viewForRule(rule)->embedInButtonItem()->view();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return button->isVisible(); }));
    // The menu is a child of the button, which is how the test finds it without an accessor. It
    // exists before the first click.
    auto *menu = button->findChild<Platform::Menu *>();
    ASSERT_TRUE(menu);

    // The press opens it: the button acts on mouse down.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(7, 7));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return menu->isVisible(); }));
    // The editor notes the rule whose button was pressed. The menu items know only their
    // criterion, so this is how the choice is matched to a rule.
    EXPECT_EQ(editor().ruleForEmbedInMenu(), rule);
    Platform::MenuItem *first = menu->items().first();
    // Takes the corner of the first item and not of the menu, so the frame and margins of the menu
    // do not count. The item starts one pixel right of the button and 3 below its top.
    const QPoint placed = menu->mapToGlobal(menu->actionGeometry(first).topLeft());
    EXPECT_EQ(placed, button->mapToGlobal(QPoint(button->width() + 1, 3)));

    // Item 1 is Any, the second embed criterion. It is triggered directly, so the test does not
    // depend on where the pointer is.
    menu->items().at(1)->trigger();
    menu->hide();
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(delegate.log.filter(u"embed"_s), QStringList { u"embed R Any"_s });
}

// An explicit yes shows the button although there are no embed criteria. The press then finds an
// empty menu and skips the opening, but the rule is still noted.
TEST_F(RuleEditorFixture, AnEmptyEmbedMenuOpensNothingButRemembersTheRule)
{
    auto rule = namedRule(u"R"_s, { titled(u"x"_s) });
    delegate.canEmbed = true;
    editor().setRules({ rule });
    ASSERT_TRUE(host.settle());
    QWidget *button = editor().viewForRule(rule)->embedInButtonItem()->view();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return button->isVisible(); }));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(7, 7));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(7, 7));
    auto *menu = button->findChild<Platform::Menu *>();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(editor().ruleForEmbedInMenu(), rule);
}

// Inside a scroll view the editor sizes itself: the width follows the clip view and the height
// follows the number of rows.
TEST(RuleEditorScrollTest, AsADocumentViewTheEditorTakesTheVisibleWidthAndItsRowsHeight)
{
    Platform::Window window;
    window.resize(400, 300);
    auto *scroll = new Platform::ScrollView;
    window.setContentView(new Platform::View(Rect(0, 0, 400, 300)));
    scroll->setParent(window.contentView());
    scroll->setGeometry(0, 0, 400, 300);
    // Starts at 10 by 10 on purpose, so the sizes checked at the end can only come from the pass.
    auto *editor = new VKTRuleEditor(Rect(0, 0, 10, 10));
    scroll->setDocumentView(editor);
    window.makeKeyAndOrderFront();
    const auto c = VKTRuleCriterion::criterionWithTitle(u"x"_s);
    editor->setRules({ namedRule(u"A"_s, { c }), namedRule(u"B"_s, { c }) });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->updateViewInvocation()->isPending(); }));
    // The height is 2 rows × 25 = 50, the first row counted in full although it is laid out 24
    // high.
    EXPECT_EQ(editor->frame().size.height, 50);
    // Compared with the clip view and not with 400, so a scroller that takes up room does not
    // break the test.
    EXPECT_EQ(editor->frame().size.width, scroll->contentView()->bounds().size.width);
    EXPECT_EQ(editor->ruleViews().first()->frame().size.width, editor->frame().size.width);
    window.closeWindow();
}

// A pass is scheduled for later, so the editor can be deleted while one is still waiting. That
// pass must not run on the deleted object.
TEST(RuleEditorLifetimeTest, AnEditorGoneBeforeItsPassLaysNothingOut)
{
    EditorWindow host;
    QPointer<VKTRuleEditor> editor = new VKTRuleEditor(Rect(0, 0, 100, 100));
    const auto c = VKTRuleCriterion::criterionWithTitle(u"x"_s);
    auto rule = namedRule(u"A"_s, { c });
    editor->setRules({ rule });
    ASSERT_TRUE(editor->updateViewInvocation()->isPending());
    // Held weakly so that the test does not keep the invocation alive itself. Afterwards it may be
    // gone or merely cancelled, and the check accepts both.
    const std::weak_ptr<WZDelayedInvocation> invocation = editor->updateViewInvocation();
    delete editor.data();
    // Gives a pass that was still scheduled the chance to fire, which makes the two checks below
    // meaningful.
    QCoreApplication::processEvents();
    EXPECT_TRUE(invocation.expired() || !invocation.lock()->isPending());
    // Serves as the trace of a pass: one that ran would have filled the empty path with the first
    // choice, x.
    EXPECT_TRUE(rule->selectedCriteria().isEmpty()) << "no pass ran on the gone editor";
}

} // namespace
