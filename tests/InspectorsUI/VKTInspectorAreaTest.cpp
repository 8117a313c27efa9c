// The inspector column over a real store: which panes show for which selections, in which
// order and with which objects; the placeholder texts; the coalescing of updates; and the
// shared layout rules of the panes (title, separator, height notices).

#include "InspectorFixture.h"

#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Inspectors/Model/VKTInspectedObject.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTOwnershipInspector.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace InspectorsTest;

namespace {

// Adds nothing to InspectorFixture. It gives the plain tests a suite name of their own, apart from
// the parameterized suites below that build on the same base.
class InspectorArea : public InspectorFixture
{
};

} // namespace

TEST_F(InspectorArea, OneDocumentStacksItsPanesInTheAreasOrderFromTheTop)
{
    VKTDocument *doc = document(u"Interview"_s);
    inspect(listOf({ doc }));
    EXPECT_EQ(shownPanes(),
              QStringList({ u"VKTDocumentInspector"_s, u"VKTCommentInspector"_s,
                            u"VKTGroupMembershipInspector"_s, u"VKTOwnershipInspector"_s }));
    const QList<VKTInspector *> shown = area->visibleInspectors();
    ASSERT_EQ(shown.size(), 4);
    // Running sum of the heights above the current pane. Each pane must start exactly there, so a
    // gap or an overlap fails at the first pane it touches. Heights of 50, 120, 40 and 90 would
    // need origins 0, 50, 170 and 210.
    double y = 0;
    for (VKTInspector *pane : shown) {
        EXPECT_EQ(pane->view()->frame().origin.y, y) << pane->className().toStdString();
        y += pane->view()->frame().size.height;
    }
    // After the loop y is the height of the whole stack, 300 in that example, and the container
    // must end where the last pane ends.
    EXPECT_EQ(area->containerView()->frame().size.height, y);
    EXPECT_TRUE(area->placeholderView()->isHidden());
    EXPECT_EQ(pane<VKTOwnershipInspector>()->inspectedObjects(), listOf({ doc }));
}

// A click on a control of a pane that takes no focus (the colour well of the comment's
// formatting bar), or on the column's background, leaves the focus where it was: the text being
// typed keeps its editing, and the control gets its click.
TEST_F(InspectorArea, AClickWithoutFocusLeavesTheFocusInThePane)
{
    inspect(listOf({ document(u"Interview"_s) }));
    // Both widgets are children of the container, which deletes them. They lie directly on the
    // column, so a click on them or beside them passes through the column's own handling.
    auto *field = new QLineEdit(area->containerView());
    field->setGeometry(0, 0, 100, 20);
    field->show();
    auto *well = new QToolButton(area->containerView());
    // With no focus policy the button cannot take the focus itself; if the field loses it after
    // the click, something around the button moved it.
    well->setFocusPolicy(Qt::NoFocus);
    well->setGeometry(0, 30, 40, 20);
    well->show();
    int clicks = 0;
    QObject::connect(well, &QToolButton::clicked, [&] { ++clicks; });
    // A widget has the focus only inside the active window, so the activation must come before
    // setFocus; without it the assertion below stops the test.
    QApplication::setActiveWindow(window.get());
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());

    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(field->hasFocus())
        << "focus went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "none");
    EXPECT_EQ(clicks, 1);
    // The point misses both widgets: the field covers x 0 to 99 and y 0 to 19, the button x 0 to
    // 39 and y 30 to 49.
    QTest::mouseClick(area->containerView(), Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_TRUE(field->hasFocus())
        << "focus went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "none");
}

// One selection and what the column must make of it. The three counts build the selection,
// documents first, then codes, then plain string values; the remaining fields are expectations.
struct SelectionCase
{
    const char *name;
    int documents;
    int codes;
    int strings;
    QStringList panes;
    // Kept apart from an empty pane list because the two do not go together: a selection with a
    // plain value in it shows no panes and no placeholder either.
    bool placeholderShown;
    // Compared only when placeholderShown is true; otherwise the text is left unchecked.
    QString placeholder;
    // The same number holds for each shown pane, since a pane is shown only if it applies to the
    // whole selection and then gets all of it.
    int objectsPerPane;
};

class InspectorAreaSelections : public InspectorFixture,
                                public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(InspectorAreaSelections, ShowTheSharedCategoriesOrThePlaceholder)
{
    const SelectionCase &c = GetParam();
    QList<Platform::Object *> objects;
    for (int i = 0; i < c.documents; ++i)
        objects.append(document(u"D%1"_s.arg(i)));
    for (int i = 0; i < c.codes; ++i)
        objects.append(code(u"C%1"_s.arg(i)));
    // Strings are not Platform objects and cannot go through the object list, so they are wrapped
    // as variants and appended behind the objects.
    VKTSelectionList list = listOf(objects);
    for (int i = 0; i < c.strings; ++i)
        list.append(VKTSelectedObject::fromVariant(u"x"_s));
    inspect(list);
    EXPECT_EQ(shownPanes(), c.panes);
    EXPECT_EQ(!area->placeholderView()->isHidden(), c.placeholderShown);
    if (c.placeholderShown) {
        EXPECT_EQ(area->placeholderView()->string(), c.placeholder);
    }
    // Walks all panes of the area, not just the shown ones, so that a hidden pane still holding
    // objects of the selection fails as well.
    for (VKTInspector *pane : area->inspectors()) {
        if (c.panes.contains(pane->className())) {
            EXPECT_EQ(pane->inspectedObjects().size(), c.objectsPerPane)
                << pane->className().toStdString();
        } else {
            EXPECT_FALSE(pane->hasInspectedObjects()) << pane->className().toStdString();
        }
    }
}

// The cases cover both sides of the limit: 30 codes are inspected, 31 only counted in the
// placeholder. A document with a code keeps just the three panes both kinds share, with two
// objects in each. One plain value is enough to empty the column, even next to a document that
// could be inspected alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectorAreaSelections,
    ::testing::Values(SelectionCase { "Nothing", 0, 0, 0, {}, true, u"No Selection"_s, 0 },
                      SelectionCase { "DocumentAndCode",
                                      1,
                                      1,
                                      0,
                                      { u"VKTCommentInspector"_s, u"VKTGroupMembershipInspector"_s,
                                        u"VKTOwnershipInspector"_s },
                                      false,
                                      {},
                                      2 },
                      SelectionCase { "ThirtyCodes",
                                      0,
                                      30,
                                      0,
                                      { u"VKTTagInspector"_s, u"VKTCommentInspector"_s,
                                        u"VKTGroupMembershipInspector"_s, u"VKTTagLinkInspector"_s,
                                        u"VKTQuotationLinkInspector"_s, u"VKTMemoLinkInspector"_s,
                                        u"VKTOwnershipInspector"_s },
                                      false,
                                      {},
                                      30 },
                      SelectionCase {
                          "ThirtyOneCodes", 0, 31, 0, {}, true, u"31 Selected Objects"_s, 0 },
                      SelectionCase { "ANotInspectableValue", 0, 0, 1, {}, false, {}, 0 },
                      SelectionCase { "ADocumentAndAValue", 1, 0, 1, {}, false, {}, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InspectorArea, ACodeCodeLinkShowsItsRelationCommentAndOwnershipPanes)
{
    auto *link = VKTTagTagLink::insertInManagedObjectContext(context());
    link->setSource(code(u"A"_s));
    link->setTarget(code(u"B"_s));
    inspect(listOf({ link }));
    EXPECT_EQ(shownPanes(),
              QStringList({ u"VKTLinkRelationInspector"_s, u"VKTCommentInspector"_s,
                            u"VKTOwnershipInspector"_s }));
}

TEST_F(InspectorArea, NodesStandForTheirEntityAndDeletedObjectsAreLeftOut)
{
    VKTDocument *doc = document(u"D"_s);
    auto *node = dynamic_cast<VKTNode *>(
        context()->insertNewObject(VKTEntityNameFromClassName(u"VKTDocumentNode"_s)));
    ASSERT_NE(node, nullptr);
    // From here the node resolves to the document. Selected together with that document it must
    // not add a second entry, so the two selected objects below come out as one.
    node->setToOne(u"representedEntity"_s, doc);
    inspect(listOf({ node, doc }));
    EXPECT_EQ(area->inspectedObjects(), listOf({ doc }));

    // This node is given no entity to stand for. It drops out and leaves an empty selection, which
    // brings up "No Selection", unlike a plain value, which suppresses the placeholder.
    auto *emptyNode = dynamic_cast<VKTNode *>(
        context()->insertNewObject(VKTEntityNameFromClassName(u"VKTDocumentNode"_s)));
    inspect(listOf({ emptyNode }));
    EXPECT_TRUE(area->inspectedObjects().isEmpty());
    EXPECT_EQ(area->placeholderView()->string(), u"No Selection"_s);
    EXPECT_FALSE(area->placeholderView()->isHidden());

    VKTDocument *gone = document(u"Gone"_s);
    // The deleted object stays in the selections below on purpose: the area has to filter it out
    // by itself.
    context()->deleteObject(gone);
    inspect(listOf({ gone, doc }));
    EXPECT_EQ(area->inspectedObjects(), listOf({ doc }));

    // A deleted object does not count towards the limit: with it, 31 selected are 30 inspected.
    QList<Platform::Object *> codes { gone };
    for (int i = 0; i < 30; ++i)
        codes.append(code(u"C%1"_s.arg(i)));
    inspect(listOf(codes));
    EXPECT_EQ(area->inspectedObjects().size(), 30);
    EXPECT_TRUE(area->placeholderView()->isHidden());
    // Now 32 objects are selected and 31 of them are live. The limit is passed, and the text gives
    // the live count, not 32.
    codes.append(code(u"C30"_s));
    inspect(listOf(codes));
    EXPECT_EQ(area->placeholderView()->string(), u"31 Selected Objects"_s);
}

TEST_F(InspectorArea, ALargeSelectionCountsEachObjectOnce)
{
    // 300 codes selected three times over in differing orders, one of them also through a
    // node standing for it: the count is of the distinct objects.
    QList<Platform::Object *> codes;
    for (int i = 0; i < 300; ++i)
        codes.append(code(u"C%1"_s.arg(i)));
    // Starts with the codes in creation order, then gets them reversed, then the 150 at even
    // indexes and the 150 at odd ones: 900 entries for 300 codes. Equal objects are rarely
    // neighbours, so dropping only adjacent repeats would not give the right count.
    QList<Platform::Object *> selected = codes;
    for (qsizetype i = codes.size() - 1; i >= 0; --i)
        selected.append(codes.at(i));
    for (qsizetype i = 0; i < codes.size(); i += 2)
        selected.append(codes.at(i));
    for (qsizetype i = 1; i < codes.size(); i += 2)
        selected.append(codes.at(i));
    auto *node = dynamic_cast<VKTNode *>(
        context()->insertNewObject(VKTEntityNameFromClassName(u"VKTTagNode"_s)));
    ASSERT_NE(node, nullptr);
    // Code 150 is in the selection already, so the node, entry 901, must not raise the count after
    // it is resolved.
    node->setToOne(u"representedEntity"_s, dynamic_cast<Platform::ManagedObject *>(codes.at(150)));
    selected.append(node);
    inspect(listOf(selected));
    EXPECT_EQ(area->placeholderView()->string(), u"300 Selected Objects"_s);
    // One object not seen before raises the count by exactly one, to 301 of 902 entries, which
    // shows that the repeats are dropped and new objects are not.
    selected.append(code(u"Another"_s));
    inspect(listOf(selected));
    EXPECT_EQ(area->placeholderView()->string(), u"301 Selected Objects"_s);
}

TEST_F(InspectorArea, FollowsTheActiveSelectionOfItsWindowOncePerPass)
{
    VKTDocument *doc = document(u"D"_s);
    VKTTag *tag = code(u"C"_s);
    // The selections below are set on this responder, so it has to be the window's first responder
    // beforehand. The settle that follows lets updates caused by the change finish before the
    // count is read.
    ASSERT_TRUE(window->makeFirstResponder(focus));
    settle();
    const int before = area->inspectedObjectsUpdateCount();
    // Even steps select the code and odd steps the document. No events are processed between the
    // calls, so all of them, with the one after the loop, fall before the next pass. The cast
    // gives both branches of the conditional one type.
    for (int i = 0; i < 50; ++i)
        VKTSelection::setActiveSelection(
            focus, listOf({ i % 2 ? static_cast<Platform::Object *>(doc) : tag }));
    VKTSelection::setActiveSelection(focus, listOf({ doc }));
    // Waits for the first pass, then settles once more so that a surplus pass has time to run.
    // Without that second wait the check for exactly one update could succeed too early.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->inspectedObjectsUpdateCount() > before; }));
    settle();
    EXPECT_EQ(area->inspectedObjectsUpdateCount(), before + 1);
    EXPECT_EQ(area->inspectedObjects(), listOf({ doc }));
}

TEST_F(InspectorArea, TheSameSelectionAgainSetsNoPaneAndChangesNoFrame)
{
    VKTDocument *doc = document(u"D"_s);
    inspect(listOf({ doc }));
    auto *ownership = pane<VKTOwnershipInspector>();
    // Read after the first inspect, so that the layouts it caused do not count.
    const int layouts = ownership->frameSizeChangeCount();
    int sets = 0;
    auto observation = WZBlockObservation::observationWithObject(
        ownership, u"inspectedObjects"_s, Platform::KeyValueObservingOptions(),
        [&](WZBlockObservation &, const Platform::KeyValueChangeRecord &) { ++sets; });
    // Called directly, the update runs in full at once, with no event loop between it and the
    // checks. As the objects are the same, it must neither set them on the pane again nor touch
    // its frame.
    area->updateInspectedObjects();
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(ownership->frameSizeChangeCount(), layouts);
    // The block writes to a local counter, so the observation ends before that counter goes out of
    // scope.
    observation->cancel();
}

TEST_F(InspectorArea, RestacksForItsOwnPanesOnly)
{
    VKTDocument *doc = document(u"D"_s);
    inspect(listOf({ doc }));
    auto *comment = pane<VKTCommentInspector>();
    auto *ownership = pane<VKTOwnershipInspector>();
    // The comment pane grows without telling anyone: the column keeps its frames until a pane
    // of its own says so.
    const double ownershipY = ownership->view()->frame().origin.y;
    // Only the view's frame grows, by 40; the pane's own updateView is not run, so no notice goes
    // out from there.
    comment->view()->setFrameSize(Platform::Size(comment->view()->frame().size.width,
                                                 comment->view()->frame().size.height + 40));
    // A pane of the same class as one in the column, but not part of it. The area has to go by
    // which object sent the notice, not by its type.
    VKTOwnershipInspector stranger;
    Platform::NotificationCenter::defaultCenter().post(VKTInspectorDidResize,
                                                       static_cast<const void *>(&stranger));
    EXPECT_EQ(ownership->view()->frame().origin.y, ownershipY);
    // The same notice from a pane of the column restacks it within the post itself, as no events
    // run before the check. An ownership pane at 200 would now be at 240.
    Platform::NotificationCenter::defaultCenter().post(VKTInspectorDidResize,
                                                       static_cast<const void *>(comment));
    EXPECT_EQ(ownership->view()->frame().origin.y, ownershipY + 40);
}

TEST_F(InspectorArea, ANewSelectionTakesObjectsAwayFromPanesThatNoLongerApply)
{
    VKTDocument *doc = document(u"D"_s);
    inspect(listOf({ doc }));
    ASSERT_TRUE(pane<VKTCommentInspector>()->hasInspectedObjects());
    // Being hidden is not enough: the pane must also let go of its objects, or it would go on
    // holding the document of a selection that has passed.
    inspect({});
    EXPECT_FALSE(pane<VKTCommentInspector>()->hasInspectedObjects());
    EXPECT_TRUE(pane<VKTCommentInspector>()->view()->isHidden());
    EXPECT_TRUE(shownPanes().isEmpty());
}

// --- the panes' layout rules ---------------------------------------------------------------------

struct LayoutCase
{
    const char *name;
    bool showTitle;
    bool showSeparator;
};

// Gives the layout cases a suite name of their own on the common fixture. The pane under test is
// built alone, outside the area's column.
class PaneLayout : public InspectorFixture, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(PaneLayout, TitleAndSeparatorMoveTheRows)
{
    const LayoutCase &c = GetParam();
    VKTOwnershipInspector ownership;
    ownership.setShowTitle(c.showTitle);
    ownership.setShowSeparator(c.showSeparator);
    // The width of 260 is what the horizontal numbers below are worked out from. The height of 10
    // is too small for the rows on purpose: updateView has to replace it.
    ownership.view()->setFrameSize(Platform::Size(260, 10));
    ownership.updateView();
    // Label and field heights depend on font and style, so they are read from the widgets instead
    // of being written down as numbers.
    const double titleHeight = ownership.titleLabel()->sizeHint().height();
    const double rowHeight = ownership.createdTextField()->sizeHint().height();
    // With a title the rows start below a margin of 8, the title and a gap of 8; without one,
    // below the margin alone. A title 16 high puts the first row at 32 instead of 8.
    const double firstRow = c.showTitle ? 8 + titleHeight + 8 : 8;
    EXPECT_EQ(ownership.createdTextField()->geometry().y(), int(firstRow));
    EXPECT_EQ(ownership.createdTextField()->geometry().x(), 80);
    // The fields take the width from 80 up to a right margin of 7, here 173. The labels start at 4
    // and are 72 wide, ending 4 before the fields.
    EXPECT_EQ(ownership.createdTextField()->geometry().width(), 260 - 87);
    EXPECT_EQ(ownership.createdLabel()->geometry(), QRect(4, int(firstRow), 72, int(rowHeight)));
    EXPECT_EQ(ownership.titleLabel()->isHidden(), !c.showTitle);
    EXPECT_EQ(ownership.separator()->isHidden(), !c.showSeparator);
    // Four rows with three gaps of 4 between them, a bottom margin of 8, and one more for the
    // separator. With a first row at 32 and rows 20 high that is 32 + 80 + 12 + 8 = 132, or 133
    // with the separator.
    const double height = firstRow + 4 * rowHeight + 3 * 4 + 8 + (c.showSeparator ? 1 : 0);
    EXPECT_EQ(ownership.view()->frame().size, Platform::Size(260, height));
}

// The two flags are independent, so all four combinations are covered.
INSTANTIATE_TEST_SUITE_P(Cases, PaneLayout,
                         ::testing::Values(LayoutCase { "Title", true, false },
                                           LayoutCase { "NoTitle", false, false },
                                           LayoutCase { "TitleAndSeparator", true, true },
                                           LayoutCase { "SeparatorOnly", false, true }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InspectorArea, APaneTellsOfAChangedHeightOnlyWhenItChanged)
{
    VKTOwnershipInspector ownership;
    int notices = 0;
    // Registered for this pane as the sender, so notices from panes of the fixture's area are not
    // counted.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTInspectorDidResize, &ownership, [&](const Platform::Notification &) { ++notices; });
    ownership.view()->setFrameSize(Platform::Size(260, 10));
    ownership.updateView();
    // The first layout replaces the height of 10 and may post notices; how many does not matter,
    // as the later checks count from here.
    const int afterFirst = notices;
    ownership.updateView();
    EXPECT_EQ(notices, afterFirst);
    // The separator makes the pane one higher, so changing the flag and laying out must together
    // give exactly one notice.
    ownership.setShowSeparator(true);
    ownership.updateView();
    EXPECT_EQ(notices, afterFirst + 1);
    // The observer writes to the local counter and must be gone before the test returns.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(InspectorArea, APaneWithoutCategoryIsReportedAndLeftOut)
{
    auto *base = new VKTInspector;
    // The base class has no category and raises when asked for one; a pane class has to override
    // this to be sorted into the column.
    EXPECT_EQ(TavrelTest::reasonOf([&] { (void)base->inspectorCategory(); }), u"Abstract"_s);
    QList<VKTInspector *> panes = area->inspectors();
    panes.append(base);
    area->setInspectors(panes);
    // Has to exist before updateInspectors runs, since the report is made during that call.
    Platform::CapturingDiagnosticsSink sink;
    area->updateInspectors();
    bool reported = false;
    for (const auto &line : sink.lines())
        reported = reported || line.message.contains(u"Missing category for inspector"_s);
    EXPECT_TRUE(reported);
    qsizetype categorized = 0;
    for (const QList<VKTInspector *> &panes : area->categorizedInspectors())
        categorized += panes.size();
    // Exactly one pane is missing from the categories, so the faulty one does not take others with
    // it: eleven panes with this one would leave ten sorted.
    EXPECT_EQ(categorized, area->inspectors().size() - 1);
}

TEST_F(InspectorArea, OutOfItsWindowTheAreaFollowsNothingAndCatchesUpWhenBack)
{
    VKTDocument *doc = document(u"D"_s);
    inspect(listOf({ doc }));
    // Fetched before the area is taken out, because the same view has to take it back further
    // down.
    Platform::View *content = window->contentView();
    area->view()->removeFromSuperview();
    const int before = area->inspectedObjectsUpdateCount();
    // Changes the selection while the area is out of its window. The wait that follows would let a
    // pass run if one had been scheduled.
    area->setSelection({});
    settle();
    EXPECT_EQ(area->inspectedObjectsUpdateCount(), before);
    // Panes keep their objects meanwhile.
    EXPECT_TRUE(pane<VKTOwnershipInspector>()->hasInspectedObjects());
    // Going back into the window is enough to start the missed update: nothing sets the selection
    // again, yet the panes lose the document.
    content->addSubview(area->view());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->inspectedObjectsUpdateCount() > before; }));
    EXPECT_FALSE(pane<VKTOwnershipInspector>()->hasInspectedObjects());
}
