// The project window: its default tree, the saved layout and the untrusted state read back, the
// jump bar's strip, the close of the last window, making and placing editors, and the active
// editor with what it announces and answers.

#include "ProjectWindowFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTInspector.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectWindowUI/VKTEntitiesWindowController.h"
#include "ProjectWindowUI/VKTPlaceholderArea.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ProjectWindowTest;

namespace {

// Adds nothing to the base fixture except the suite's name. The controller, project, stores and
// the helpers that make documents, memos and networks are inherited.
class ProjectWindow : public ProjectWindowFixture
{
};

// The identifier as the saved layout spells it: upper case, without braces. The round-trip test
// compares whole nodes for equality, so a different spelling here would fail even if the same
// document came back.
QString uuidString(const VKTEntity *entity)
{
    return entity->UUID().toString(QUuid::WithoutBraces).toUpper();
}

// Builds a leaf of the saved tree: the type plus one key that says what the editor shows, for
// example DocumentEditor with a DocumentID.
QVariantMap editorNode(const QString &type, const QString &key, const QString &value)
{
    return { { u"Type"_s, type }, { key, value } };
}

QVariantMap tabNode(const QVariantList &children)
{
    return { { u"Type"_s, u"Tab"_s }, { u"Children"_s, children } };
}

// Builds a split node. The direction is written in each case, default or not, because the saved
// node it is compared with carries the key too.
QVariantMap primaryNode(const QVariantList &children, bool vertical = true)
{
    return { { u"Type"_s, u"Split"_s }, { u"Vertical"_s, vertical }, { u"Children"_s, children } };
}

// Flattens the active selection to plain objects in selection order. A controller that answers no
// selection at all gives an empty list here, so callers cannot tell the two apart.
QList<Platform::Object *> selected(VKTProjectWindowController *controller)
{
    QList<Platform::Object *> objects;
    for (const VKTSelectedObject &element :
         controller->activeSelection().value_or(VKTSelectionList()))
        objects.append(element.object());
    return objects;
}

// Reads the titles in tab order, so comparing the result checks both which editors exist and how
// they are arranged.
QStringList editorTitles(const VKTTabArea *tab)
{
    QStringList list;
    for (VKTArea *child : tab->areas())
        list.append(child->title());
    return list;
}

} // namespace

// The starting point for the other tests: three columns, with one tab area in the middle that
// exists but is empty. Tests that open an editor rely on that tab area being there.
TEST_F(ProjectWindow,
       WithoutStateTheDefaultTreeHasTheSevenNavigatorTabsOneEmptyTabAreaAndTheInspector)
{
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->mainArea()->areas(),
              QList<VKTArea *>(
                  { controller->leftArea(), controller->primaryArea(), controller->rightArea() }));
    EXPECT_EQ(controller->leftContainerArea()->areaIdentifier(), u"Left"_s);
    EXPECT_EQ(controller->leftContainerArea()->style(), 1u);
    EXPECT_EQ(titles(controller->leftContainerArea()),
              QStringList({ u"Explore"_s, u"Documents"_s, u"Quotations"_s, u"Codes"_s, u"Memos"_s,
                            u"Networks"_s, u"Search"_s }));
    // The search tab must be the very object that projectSearchArea() returns, not merely a tab
    // with the same title.
    EXPECT_EQ(controller->leftContainerArea()->areas().last(), controller->projectSearchArea());
    ASSERT_EQ(controller->primaryArea()->areas().size(), 1);
    auto *editors = qobject_cast<VKTTabArea *>(controller->primaryArea()->areas().first());
    ASSERT_NE(editors, nullptr);
    EXPECT_TRUE(editors->areas().isEmpty());
    EXPECT_EQ(editors->defaultPriorityIndex(), VKTPriorityWorkArea);
    EXPECT_EQ(controller->rightArea()->areas(), QList<VKTArea *>({ controller->inspectorArea() }));
    // An empty tab area does not count as an active editor, so there is none until something is
    // opened.
    EXPECT_EQ(controller->activeWorkArea(), nullptr);
    EXPECT_EQ(controller->areaHost()->area(), controller->mainArea());
    // The side columns keep a width while they hold only placeholders.
    EXPECT_GE(controller->leftArea()->minSize().width(), 200);
    EXPECT_GE(controller->rightArea()->minSize().width(), 200);
    // The column's tab bar shows images only, 32 points a tab: every stand-in has an image, and
    // the column is wide enough that no tab is cut off.
    for (VKTArea *tab : controller->leftContainerArea()->areas())
        EXPECT_FALSE(tab->titleImage().isNull()) << tab->title().toStdString();
    // Seven tabs of 32 points need 224, which is more than the 200 asked for above, so this is the
    // stricter bound for the left column.
    EXPECT_GE(controller->leftArea()->minSize().width(),
              32.0 * controller->leftContainerArea()->areas().size());
}

// Goes round twice: a handmade node is restored and saved, then the saved state is restored into
// another window and saved again. Both results must equal the handmade node.
TEST_F(ProjectWindow, TwoTabAreasSideBySideComeBackToTheSameNodeWithIdentifiersOnly)
{
    VKTDocument *first = document(u"First"_s);
    VKTDocument *second = document(u"Second"_s);
    VKTMemo *notes = memo(u"Notes"_s);
    // Two tab areas under a split with Vertical false: two documents on the left, one memo on the
    // right. Three editors are enough to show a swapped order or an editor put in the wrong tab
    // area.
    const QVariantMap primary = primaryNode(
        { tabNode({ editorNode(u"DocumentEditor"_s, u"DocumentID"_s, uuidString(first)),
                    editorNode(u"DocumentEditor"_s, u"DocumentID"_s, uuidString(second)) }),
          tabNode({ editorNode(u"MemoEditor"_s, u"MemoID"_s, uuidString(notes)) }) },
        false);
    controller->restoreStateWithData({ { u"PrimaryArea"_s, primary } });
    ASSERT_EQ(controller->primaryArea()->areas().size(), 2);
    EXPECT_EQ(editorTitles(qobject_cast<VKTTabArea *>(controller->primaryArea()->areas().at(0))),
              QStringList({ u"First"_s, u"Second"_s }));
    EXPECT_NE(controller->activeWorkArea(), nullptr) << "the first editor is made active";
    for (VKTArea *tab : controller->primaryArea()->areas())
        EXPECT_TRUE(qobject_cast<VKTTabArea *>(tab)->showRemoveSplitButton())
            << "the rebuilt tab areas get their split buttons";

    const QVariantMap saved = *controller->stateDataForRestoration();
    const QVariantMap node = saved.value(u"PrimaryArea"_s).toMap();
    // Equality of the whole map also rules out extra keys: whatever else the controller might
    // write into this node would show up as a difference.
    EXPECT_EQ(node, primary);
    // The node is searched as text, so the memo's name would be found at any depth and under any
    // key.
    EXPECT_FALSE(QString::fromUtf8(QJsonDocument::fromVariant(node).toJson()).contains(u"Notes"_s))
        << "names are never written";

    // The second window belongs to the same project, so the identifiers resolve to the same
    // entities. The active area is kept in the host's own state rather than in PrimaryArea, hence
    // the separate comparison.
    VKTProjectWindowController *again = makeWindow();
    again->restoreStateWithData(saved);
    EXPECT_EQ(again->stateDataForRestoration()->value(u"PrimaryArea"_s).toMap(), primary);
    EXPECT_EQ(again->areaHost()->stateDataForRestoration()->value(u"ActiveArea"_s),
              controller->areaHost()->stateDataForRestoration()->value(u"ActiveArea"_s));
}

// Saved layouts are outside input: each row restores one primary-area node and expects the
// editors of the tab areas, in order.
TEST_F(ProjectWindow, UntrustedLayoutNodesRestoreWhatTheyCanAndLeaveOutTheRest)
{
    VKTDocument *alpha = document(u"Alpha"_s);
    VKTDocument *beta = document(u"Beta"_s);
    VKTDocument *gone = document(u"Gone"_s);
    // The identifier is read before the deletion, so the layout can name a document that no longer
    // exists without touching the deleted object.
    const QString goneID = uuidString(gone);
    stores.project()->deleteObject(gone);
    const QString alphaID = uuidString(alpha);
    const QString betaID = uuidString(beta);

    struct Case
    {
        const char *name;
        QVariantMap primary;
        // One inner list for each tab area found. A list holding one empty list therefore means a
        // single tab area without editors, which is not the same as no tab area.
        QList<QStringList> expected;
    };
    // The rows show how one bad entry is contained. In the first, Alpha, the deleted document and
    // Beta restore as Alpha, Beta. In the fourth, five unusable children come before a good one,
    // and Beta still opens. In the last, the children cannot be read at all, so the window keeps
    // the one empty tab area it started with.
    const QList<Case> cases {
        { "a deleted document is left out, its neighbours keep their order",
          primaryNode({ tabNode({ editorNode(u"DocumentEditor"_s, u"DocumentID"_s, alphaID),
                                  editorNode(u"DocumentEditor"_s, u"DocumentID"_s, goneID),
                                  editorNode(u"DocumentEditor"_s, u"DocumentID"_s, betaID) }) }),
          { { u"Alpha"_s, u"Beta"_s } } },
        { "the name wins over the identifier",
          primaryNode({ tabNode({ QVariantMap { { u"Type"_s, u"DocumentEditor"_s },
                                                { u"Document"_s, u"Alpha"_s },
                                                { u"DocumentID"_s, betaID } } }) }),
          { { u"Alpha"_s } } },
        { "a name that names nothing is left out even with a matching identifier",
          primaryNode({ tabNode({ QVariantMap { { u"Type"_s, u"DocumentEditor"_s },
                                                { u"Document"_s, u"Nobody"_s },
                                                { u"DocumentID"_s, betaID } } }) }),
          { {} } },
        { "malformed identifiers, wrong types and unknown types are skipped",
          primaryNode({ tabNode(
              { editorNode(u"DocumentEditor"_s, u"DocumentID"_s, u"zz"_s),
                QVariantMap { { u"Type"_s, u"DocumentEditor"_s }, { u"DocumentID"_s, 42 } },
                QVariantMap { { u"Type"_s, 7 } }, QVariantMap { { u"Type"_s, u"Weird"_s } },
                QVariant(u"not a node"_s),
                editorNode(u"DocumentEditor"_s, u"DocumentID"_s, betaID) }) }),
          { { u"Beta"_s } } },
        { "children that are no list leave the area as it was",
          QVariantMap { { u"Type"_s, u"Split"_s }, { u"Children"_s, u"many"_s } },
          { {} } },
    };
    for (const Case &row : cases) {
        // Each row gets a fresh window, because a restore changes the tree and the last row
        // depends on the default one.
        VKTProjectWindowController *window = makeWindow();
        window->restoreStateWithData({ { u"PrimaryArea"_s, row.primary } });
        // Collects the tab areas whatever splits lie above them, so the rows need not describe the
        // nesting.
        const QList<VKTTabArea *> tabs
            = VKTProjectWindowController::findTabAreasInArea(window->primaryArea());
        QList<QStringList> found;
        for (const VKTTabArea *tab : tabs)
            found.append(editorTitles(tab));
        EXPECT_EQ(found, row.expected) << row.name;
    }
}

TEST_F(ProjectWindow, LayoutsNestedBeyondTheLimitAreCutWithOneWarning)
{
    VKTDocument *deep = document(u"Deep"_s);
    // The document sits in a tab node wrapped in 200 splits whose direction alternates from one
    // level to the next, so no split has the same direction as the one directly inside it.
    QVariantMap node
        = tabNode({ editorNode(u"DocumentEditor"_s, u"DocumentID"_s, uuidString(deep)) });
    for (int level = 0; level < 200; ++level)
        node = primaryNode({ node }, level % 2 == 0);
    // The sink has to exist before the restore, since it collects what is reported while it is
    // alive.
    Platform::CapturingDiagnosticsSink sink;
    controller->restoreStateWithData({ { u"PrimaryArea"_s, node } });
    // Counts the matching lines instead of looking for one: a warning for each level that was cut
    // would pass a simple search but flood the log.
    int warnings = 0;
    for (const auto &line : sink.lines())
        warnings += line.message.contains(u"nests deeper"_s) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    int depth = 0;
    // Measures depth from the finished tree by walking up from each area to the primary area. A
    // direct child counts 1, its child 2, and the largest count is kept.
    controller->primaryArea()->enumerateAreaWithOptions(0, [&](VKTArea *area, bool *) {
        int levels = 0;
        for (VKTArea *up = area; up && up != controller->primaryArea(); up = up->parentArea())
            ++levels;
        depth = std::max(depth, levels);
    });
    EXPECT_LE(depth, VKTProjectWindowController::MaximumLayoutDepth);
}

// Three bad frames with two outcomes: one without size, or one that is not text, leaves the window
// where it was, while a usable size at an unreachable place is accepted and moved.
TEST_F(ProjectWindow, FramesOfZeroSizeAreIgnoredAndFramesOffEveryScreenComeOntoThePrimaryOne)
{
    const QRect before = controller->window()->geometry();
    controller->restoreStateWithData({ { u"Frame"_s, u"{{10, 20}, {0, 0}}"_s } });
    EXPECT_EQ(controller->window()->geometry(), before);
    // A number where text is expected must be passed over in the same way as the empty frame.
    controller->restoreStateWithData({ { u"Frame"_s, 17 } });
    EXPECT_EQ(controller->window()->geometry(), before);

    controller->restoreStateWithData({ { u"Frame"_s, u"{{90000, 90000}, {700, 500}}"_s } });
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Asks only for some overlap with the available area, since the exact place depends on the
    // screen the test runs on.
    EXPECT_TRUE(available.intersects(controller->window()->geometry()))
        << controller->window()->geometry().x();
}

TEST_F(ProjectWindow, HidingTheJumpBarGivesTheHostTheWholeContentAndShowingItTheStripBack)
{
    controller->showWindow(nullptr);
    QWidget *content = controller->areaHost()->parentWidget();
    // Setting the flag and laying out are two steps here: the second call applies the flag, and
    // without animation the geometry can be checked straight away.
    controller->setJumpBarHidden(true);
    controller->updateJumpBarAnimated(false);
    EXPECT_EQ(controller->topContentBorder(), 0);
    EXPECT_EQ(controller->areaHost()->geometry(), content->rect());

    // Toggling does both steps by itself; no update call follows before the geometry is checked.
    controller->toggleJumpBar(nullptr);
    EXPECT_FALSE(controller->isJumpBarHidden());
    EXPECT_EQ(controller->topContentBorder(), 25);
    // The border, the host's top and the strip's height must agree on 25. Otherwise the strip
    // would overlap the editors or leave a gap above them.
    EXPECT_EQ(controller->areaHost()->geometry().top(), 25);
    EXPECT_EQ(controller->jumpBarContainerView()->geometry().height(), 25);
}

// The project's commands are reached from the window itself: it shows the main menu as its bar,
// with the main menu's items.
TEST_F(ProjectWindow, TheWindowShowsTheMainMenuAsItsMenuBar)
{
    Platform::Menu mainMenu(u"Main"_s);
    auto *project = new Platform::Menu(u"Project"_s);
    mainMenu.addSubmenu(project);
    Platform::MainMenu::setMenu(&mainMenu);
    controller->showWindow(nullptr);
    QMenuBar *bar = Platform::MainMenu::menuBarOfWindow(controller->window());
    ASSERT_TRUE(bar);
    // The bar holds the main menu's submenus, not the menu itself: one entry titled Project, and
    // none titled Main.
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions().first()->text(), u"Project"_s);
    // The menu is a local variable, so the application must let go of it before this function
    // returns.
    Platform::MainMenu::setMenu(nullptr);
}

// The question for an open project's last window is DisplayedProject's (ShellUI), over a real
// opening; here the project is not open, so no window closes it.
TEST_F(ProjectWindow, TheTitleFollowsTheEditedStateAndOneOfTwoWindowsClosesWithoutAsking)
{
    controller->showWindow(nullptr);
    // Marks the project as changed, which gives the title its suffix and creates the situation in
    // which closing could raise a question.
    project->updateChangeCount(VKTProjectController::ChangeDone);
    EXPECT_TRUE(controller->window()->windowTitle().endsWith(u" \u2014 Edited"_s));
    int asked = 0;
    // The answer is Cancel so that being asked would also show in the result: the close would be
    // refused, not just counted.
    project->setCloseQuestion([&](const QString &) {
        ++asked;
        return VKTProjectController::CloseAnswerCancel;
    });
    // With a second window the project stays on screen after this one closes, so the unsaved
    // changes are not at stake and the question is not put.
    VKTProjectWindowController *second = makeWindow();
    EXPECT_TRUE(second->windowShouldClose(second->window()));
    EXPECT_EQ(asked, 0);
    // Leaves the project without unsaved changes before the fixture takes it down.
    project->updateChangeCount(VKTProjectController::ChangeCleared);
}

// A window that goes takes its area tree along at once: the last windows of a run get no later
// turn of the event loop to free what their hosts let go.
TEST_F(ProjectWindow, AWindowGoneTakesItsAreaTreeWithIt)
{
    // A second window is used so that the fixture's own controller stays intact while this one is
    // deleted.
    VKTProjectWindowController *second = makeWindow();
    ASSERT_NE(second, nullptr);
    // A QPointer turns null when its object is destroyed. No events are processed between the
    // delete and the checks, so a deletion merely scheduled with deleteLater would be caught.
    const QPointer<VKTSplitArea> root = second->mainArea();
    ASSERT_FALSE(root.isNull());
    // The children are noted while the root still exists, as they cannot be reached through it
    // afterwards.
    QList<QPointer<VKTArea>> children;
    for (VKTArea *child : root->areas())
        children.append(child);
    ASSERT_FALSE(children.isEmpty());
    delete second;
    EXPECT_TRUE(root.isNull());
    for (const QPointer<VKTArea> &child : std::as_const(children))
        EXPECT_TRUE(child.isNull());

    auto *entities = new VKTEntitiesWindowController;
    entities->setResultType(VKTResultTypeWithEntityType(8));
    // The result is not needed; the window is asked for so that it is set up before its area is
    // looked at.
    entities->window();
    const QPointer<VKTArea> list = entities->entitiesArea();
    ASSERT_FALSE(list.isNull());
    ASSERT_EQ(entities->areaHost()->area(), list.data());
    delete entities;
    EXPECT_TRUE(list.isNull());
}

// --- Editors ---

TEST_F(ProjectWindow, ADocumentOpenInASecondTabAreaIsSelectedThereAndNotMadeAgain)
{
    // Tells looking up from making by counting editors. Beta goes into the first tab area, Alpha
    // beside it, and Gamma into Alpha's tab area, which makes three. The two plain opens that
    // follow must find their editors and leave the count at 3.
    VKTDocument *alpha = document(u"Alpha"_s);
    VKTDocument *beta = document(u"Beta"_s);
    auto *betaEditor = qobject_cast<VKTArea *>(controller->openDocument(beta));
    // Edge 3 places the new editor in a tab area to the right of the given one.
    VKTArea *right = controller->openDocument(alpha, betaEditor, 3);
    ASSERT_NE(right, nullptr);
    // With 4 the editor joins the tab area of the given one instead of splitting, as the assertion
    // on the parents confirms.
    VKTArea *gamma = controller->openDocument(document(u"Gamma"_s), right, 4);
    ASSERT_EQ(gamma->parentArea(), right->parentArea());
    // Moves the activity back to the first tab area, so that the next open has to switch tab areas
    // to reach Alpha.
    controller->openDocument(beta);
    ASSERT_EQ(documentEditorsMade, 3);
    EXPECT_EQ(controller->openDocument(alpha), right);
    EXPECT_EQ(documentEditorsMade, 3);
    EXPECT_EQ(controller->activeWorkArea(), right);
    EXPECT_EQ(qobject_cast<VKTTabArea *>(right->parentArea())->selectedArea(), right);
}

// A placement beside an editor looks for an existing neighbour first. Without one it splits; with
// one it adds there, so repeated opens do not cut the space into ever narrower columns.
TEST_F(ProjectWindow, OpeningBesideAnEditorSplitsOnceAndThenAddsToTheTabAreaThere)
{
    VKTDocument *alpha = document(u"Alpha"_s);
    VKTDocument *beta = document(u"Beta"_s);
    VKTTabArea *first = firstTabArea();
    // An unusual value, so that finding 42 on the new tab area shows it was taken from the one
    // that was split and is not a default.
    first->setDefaultPriorityIndex(42);
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(alpha));
    // An explicit place overrides the lookup: Alpha is already open, yet it gets another editor on
    // the right, whereas a plain open would select the existing one.
    VKTArea *copy = controller->openDocument(alpha, editor, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, editor) << "a second editor for the same document";
    auto *made = qobject_cast<VKTTabArea *>(copy->parentArea());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, first);
    EXPECT_EQ(made->defaultPriorityIndex(), 42u);
    EXPECT_EQ(made->defaultMinSize(), QSizeF(200, 122));
    EXPECT_EQ(VKTProjectWindowController::findTabAreasInArea(controller->primaryArea()).size(), 2);

    VKTArea *third = controller->openDocument(beta, editor, 3);
    EXPECT_EQ(third->parentArea(), made) << "added to the tab area on the right";
    EXPECT_EQ(VKTProjectWindowController::findTabAreasInArea(controller->primaryArea()).size(), 2);
}

// Networks differ from documents and memos here: asking for a place beside an editor gives null
// and changes nothing, while the plain openNetwork used further down does open one.
TEST_F(ProjectWindow, ANetworkThatIsNotOpenIsNotOpenedBesideAnArea)
{
    VKTDocument *alpha = document(u"Alpha"_s);
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(alpha));
    EXPECT_EQ(controller->openNetwork(network(u"Net"_s), editor, 3), nullptr);
    EXPECT_EQ(firstTabArea()->areas().size(), 1);
}

// Covers both levels. createAreaForDocument hands the error to its caller, and openDocument
// reports it and answers null. Neither may leave a half-made tab behind.
TEST_F(ProjectWindow, ADocumentWithoutEditorShowsError131AndPostsNoUsageEvent)
{
    Alerts alerts;
    Platform::CapturingDiagnosticsSink sink;
    VKTDocument *odd = document(u"Odd"_s, VKTRendererTypeUndefined);
    Platform::Error error;
    EXPECT_EQ(controller->createAreaForDocument(odd, &error), nullptr);
    EXPECT_EQ(error.code(), 131);
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.localizedDescription(),
              u"Unable to open document \"Odd\". Its content is of a kind Tavrel cannot open."_s);
    // The same document through the public route. The sink has been collecting since before the
    // first attempt, so the two reports counted below are the total for both calls.
    EXPECT_EQ(controller->openDocument(odd), nullptr);
    // Reported once: the warning, then the error handed on for presentation (the library
    // controller's, absent here, which says so).
    QStringList reports;
    for (const auto &line : sink.lines())
        if (line.message.contains(u"cannot open"_s))
            reports.append(line.message);
    ASSERT_EQ(reports.size(), 2) << reports.join(u"\n"_s).toStdString();
    EXPECT_TRUE(reports.first().startsWith(u"Unable to open document Odd: "_s));
    // The usage event belongs to a successful open, so a failed one must not be counted.
    EXPECT_TRUE(analytics->names.isEmpty()) << analytics->names.join(u", "_s).toStdString();
    EXPECT_TRUE(firstTabArea()->areas().isEmpty());

    // The counterpart: a document that does have an editor posts exactly one event, which shows
    // that the empty list above is not due to a deaf recorder.
    controller->openDocument(document(u"Text"_s));
    EXPECT_EQ(analytics->names, QStringList({ u"OpenTextDocument"_s }));
}

// The kinds whose editors this build lacks are named in words: the user never reads a renderer
// type's internal name.
TEST_F(ProjectWindow, ADocumentOfAKindWithoutEditorNamesTheKindInWords)
{
    // Each kind comes with the second sentence of its message. The first sentence is shared and is
    // put in front when the texts are compared.
    const std::pair<QString, QString> kinds[] = {
        { VKTRendererTypePDF, u"PDF documents cannot be opened yet."_s },
        { VKTRendererTypeImage, u"Image documents cannot be opened yet."_s },
        { VKTRendererTypeAudio, u"Audio documents cannot be opened yet."_s },
        { VKTRendererTypeVideo, u"Video documents cannot be opened yet."_s },
        { VKTRendererTypeGeo, u"Geo documents cannot be opened yet."_s },
    };
    for (const auto &[rendererType, reason] : kinds) {
        // Names the kind in failure output, since the checks are the same for all of them.
        SCOPED_TRACE(rendererType.toStdString());
        Platform::Error error;
        EXPECT_EQ(
            controller->createAreaForDocument(document(u"libtasn1.pdf"_s, rendererType), &error),
            nullptr);
        EXPECT_EQ(error.code(), 131);
        EXPECT_EQ(error.domain(), VKTErrorDomain);
        EXPECT_EQ(error.localizedDescription(),
                  u"Unable to open document \"libtasn1.pdf\". "_s + reason);
        EXPECT_FALSE(error.localizedDescription().contains(u"VKTRendererType"_s));
    }
}

// Unlike a document, a memo is looked for in the first tab area. The editor placed on the right is
// therefore not found by a plain open, and a second one is made.
TEST_F(ProjectWindow, AMemoOpenOutsideTheFirstTabAreaGetsASecondEditor)
{
    VKTDocument *alpha = document(u"Alpha"_s);
    VKTMemo *notes = memo(u"Notes"_s);
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(alpha));
    VKTArea *aside = controller->openMemo(notes, editor, 3);
    ASSERT_NE(aside, nullptr);
    ASSERT_NE(aside->parentArea(), firstTabArea());
    auto *again = qobject_cast<VKTArea *>(controller->openMemo(notes));
    EXPECT_NE(again, aside);
    EXPECT_EQ(again->parentArea(), firstTabArea());
    EXPECT_EQ(memoEditorsMade, 2);
}

// The Option key turns the open into a request for another window, so null is the expected answer
// here and not a failure.
TEST_F(ProjectWindow, OpeningAMemoWithOptionHeldShowsItsQuotationsAndAnswersNothing)
{
    int shown = 0;
    VKTProjectWindowKind kind;
    // Stands in for the real window's maker: it counts the request and builds nothing. The cast
    // gives the lambda a window controller pointer as its return type, which a bare nullptr would
    // not.
    kind.make = [&](VKTWindowedProjectController &, const VKTWindowKindKey &) {
        ++shown;
        return static_cast<VKTWindowController *>(nullptr);
    };
    VKTProjectWindowKinds::registerKind("VKTMemoQuotationsWindowController", kind);
    // Holds the key down until the end of the test, so the open below sees it.
    HeldKeys option(Platform::ModifierFlag::Option);
    EXPECT_EQ(controller->openMemo(memo(u"Notes"_s)), nullptr);
    EXPECT_EQ(shown, 1) << "the memo's quotations window was asked for";
    EXPECT_EQ(memoEditorsMade, 0);
    // The registered maker refers to the local counter, so it must leave the registry before that
    // counter goes out of scope.
    VKTProjectWindowKinds::unregisterKind("VKTMemoQuotationsWindowController");
}

TEST_F(ProjectWindow, AQuotationOpensInItsDocumentSelectedAndScrolledTo)
{
    VKTDocument *alpha = document(u"Alpha"_s);
    // A quotation reaches its document through a layer. Without both links openQuotation could not
    // tell which document to open.
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(alpha);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(layer);
    // The cast reaches the fixture's editor type, which records what it was asked to select and
    // where it was asked to scroll.
    auto *editor = dynamic_cast<DocumentEditor *>(controller->openQuotation(quotation));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedQuotations, QList<VKTQuotation *>({ quotation }));
    EXPECT_EQ(editor->scrolledTo, quotation);
}

// --- Active editor ---

TEST_F(ProjectWindow, ActivatingAMemoEditorAnnouncesItOnceAndSelectsTheMemo)
{
    QStringList posted;
    auto &center = Platform::NotificationCenter::defaultCenter();
    // The tokens are kept because the observers write to the local list and have to be removed
    // before it goes. Each observer copies its name, since the loop variable changes from one
    // round to the next.
    QList<Platform::NotificationCenter::ObserverToken> tokens;
    for (const QString &name :
         { VKTActiveDocumentsDidChange, VKTActiveQuotationsDidChange, VKTActiveMemosDidChange })
        tokens.append(
            center.addObserver(name, controller, [&posted, name](const Platform::Notification &) {
                posted.append(name);
            }));
    VKTMemo *notes = memo(u"Notes"_s);
    auto *editor = qobject_cast<VKTArea *>(controller->openMemo(notes));
    // All three kinds are announced although just a memo was opened: a change of the active editor
    // can also end what was active before. The comparison fixes the order too.
    EXPECT_EQ(posted,
              QStringList({ VKTActiveDocumentsDidChange, VKTActiveQuotationsDidChange,
                            VKTActiveMemosDidChange }));
    EXPECT_EQ(selected(controller), QList<Platform::Object *>({ notes }));
    EXPECT_EQ(controller->activeMemos(), QList<VKTMemo *>({ notes }));

    // Cleared so that what follows is measured on its own: the editor is already active, and
    // announcing it again would make listeners refresh for nothing.
    posted.clear();
    controller->selectActiveArea(editor);
    EXPECT_TRUE(posted.isEmpty()) << "selecting the active editor again posts nothing";
    for (auto token : tokens)
        center.removeObserver(token);
}

// Splitting is offered with one tab area or two, removing only while another would remain. That
// keeps the last tab area from being taken away.
TEST_F(ProjectWindow, SplitButtonsFollowTheNumberOfTabAreas)
{
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(document(u"A"_s)));
    controller->openDocument(document(u"B"_s), editor, 3);
    const QList<VKTTabArea *> tabs
        = VKTProjectWindowController::findTabAreasInArea(controller->primaryArea());
    ASSERT_EQ(tabs.size(), 2);
    for (VKTTabArea *tab : tabs) {
        EXPECT_TRUE(tab->showAddSplitButton());
        EXPECT_TRUE(tab->showRemoveSplitButton());
    }
    // After this call only the remaining tab area is looked at; the pointer to the removed one is
    // not used again.
    controller->removeSplitArea(controller->areaHost(), tabs.last());
    EXPECT_TRUE(tabs.first()->showAddSplitButton());
    EXPECT_FALSE(tabs.first()->showRemoveSplitButton());
}

// A letter typed into an editor's view stays there: the add-split button's key equivalent "r"
// does not take it from the view and split the editor area.
TEST_F(ProjectWindow, TypingTheSplitButtonsLetterIntoAnEditorDoesNotSplit)
{
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(document(u"A"_s)));
    ASSERT_TRUE(editor);
    controller->showWindow(nullptr);
    // Becoming the key window may need a turn of the event loop, so the test waits for it instead
    // of assuming it. Typing into a window that is not key would prove nothing.
    controller->window()->makeKeyWindow();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return controller->window()->isKeyWindow(); }));
    const QList<VKTTabArea *> before
        = VKTProjectWindowController::findTabAreasInArea(controller->primaryArea());
    ASSERT_EQ(before.size(), 1);
    // The split button must be on offer, or the letter could not have triggered it and the test
    // would pass without meaning.
    ASSERT_TRUE(before.first()->showAddSplitButton());
    // A plain focusable child of the editor's view that does nothing with the key itself, so the
    // letter is free to travel on to a shortcut if something lets it.
    auto *page = new QWidget(editor->view());
    page->setFocusPolicy(Qt::StrongFocus);
    page->show();
    page->setFocus();
    QCoreApplication::processEvents();

    // Typed twice, so a split caused by either press shows in the count below.
    QTest::keyClicks(page, u"rr"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(VKTProjectWindowController::findTabAreasInArea(controller->primaryArea()).size(), 1);
}

// An editor that holds the active quotations and answers them by asking its window back.
class AskingEditor : public DocumentEditor, public VKTActiveEntitiesHolding
{
public:
    AskingEditor(VKTDocument *document, VKTProjectWindowController *window)
        : DocumentEditor(document)
        , window(window)
    { }
    // Declares quotations and no other kind, so the window turns to this editor for quotations
    // alone.
    bool holdsActive(Kind kind) const override { return kind == Kind::Quotations; }
    QList<VKTQuotation *> activeQuotations() const override
    {
        ++asked;
        // Asks the very window that is asking. Without a stop in the window the two would call
        // each other until the stack ran out.
        return window->activeQuotations();
    }
    VKTProjectWindowController *window;
    // Mutable because the counting happens in a const method; the count is what shows how often
    // the window came back.
    mutable int asked = 0;
};

// Three stages: an editor that holds no quotations while nothing is selected, the same editor with
// a selected quotation, and an editor that holds them but asks back.
TEST_F(ProjectWindow, ActiveQuotationsComeFromTheProjectWithoutAnEditorThatHoldsThemAndNeverRecurse)
{
    VKTNetwork *net = network(u"Net"_s);
    auto *netEditor = qobject_cast<VKTArea *>(controller->openNetwork(net));
    EXPECT_TRUE(controller->activeQuotations().isEmpty());
    EXPECT_EQ(selected(controller), QList<Platform::Object *>({ net }));

    // The project's answer: the quotations of the key window's active selection.
    VKTDocument *interview = document(u"Interview"_s);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(interview);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(layer);
    // Published on the editor, but it reaches the project's answer through the key window, which
    // is why the window is shown before the next check.
    VKTSelection::setActiveSelection(netEditor, VKTSelectionList { quotation });
    controller->showWindow(nullptr);
    ASSERT_TRUE(controller->window()->isKeyWindow());
    EXPECT_EQ(controller->activeQuotations(), QList<VKTQuotation *>({ quotation }));

    // Once open this becomes the active editor. The window asks it, it asks the window, and this
    // second question goes to the project. The network editor with its selected quotation is no
    // longer in front, so the answer is empty.
    auto *asking = new AskingEditor(document(u"Asking"_s), controller);
    controller->openEditorArea(asking);
    EXPECT_TRUE(controller->activeQuotations().isEmpty());
    EXPECT_EQ(asking->asked, 1) << "asked once; its question back got the project's answer";
    controller->close();
}

// A document editor that answers the selection itself.
class SelectingEditor : public DocumentEditor, public VKTActiveSelectionProviding
{
public:
    using DocumentEditor::DocumentEditor;
    // Always gives a value, even for an empty list. An empty list therefore means that nothing is
    // selected, which differs from having no answer and falling back to the window's.
    std::optional<VKTSelectionList> activeSelection() override { return selection; }
    VKTSelectionList selection;
};

// The project asks the key window for its active selection when no window answers the kind
// itself: what the active editor selects reaches the project's commands.
TEST_F(ProjectWindow, TheProjectTakesItsActiveEntitiesFromTheSelectionOfTheKeyProjectWindow)
{
    VKTDocument *interview = document(u"Interview"_s);
    auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
    layer->setDocument(interview);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(stores.project());
    quotation->setLayer(layer);
    auto *joy = VKTTag::insertInManagedObjectContext(stores.project());
    joy->setName(u"Joy"_s);
    auto *coding = dynamic_cast<VKTLink *>(
        stores.project()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation)));
    ASSERT_NE(coding, nullptr);
    // The link runs from the code to the quotation. The direction matters because the selection
    // below looks at it from the source end.
    coding->setToOne(u"source"_s, joy);
    coding->setToOne(u"target"_s, quotation);

    auto *editor = new SelectingEditor(interview);
    // Selects the code and its coding as seen from the code. The far end of that view is the
    // quotation, which is how a quotation becomes active without being selected itself.
    editor->selection = { joy, coding->directedLinkForSource(joy) };
    controller->openEditorArea(editor);
    controller->showWindow(nullptr);
    ASSERT_TRUE(controller->window()->isKeyWindow());
    EXPECT_EQ(project->activeTags(), QList<VKTTag *>({ joy }));
    EXPECT_EQ(project->activeQuotations(), QList<VKTQuotation *>({ quotation }))
        << "a selected coding seen from its code gives its quotation";
    EXPECT_EQ(project->activeDocuments(), QList<VKTDocument *>({ interview }))
        << "the window's own answer comes first";

    // The list is now empty but still an answer, so no tag is active and nothing older is brought
    // back.
    editor->selection.clear();
    EXPECT_TRUE(project->activeTags().isEmpty());

    // An editor that publishes its selection is heard while the focus is elsewhere in the window.
    VKTDocument *notes = document(u"Notes"_s);
    auto *publishing = qobject_cast<VKTArea *>(controller->openDocument(notes));
    ASSERT_NE(publishing, nullptr);
    ASSERT_EQ(controller->activeWorkArea(), publishing);
    VKTSelection::setActiveSelection(publishing, VKTSelectionList { joy });
    // Takes the focus away from the editor, so the selection has to be found through the active
    // editor and not through the focused view.
    controller->window()->makeFirstResponder(nullptr);
    EXPECT_EQ(selected(controller), QList<Platform::Object *>({ joy }));
    EXPECT_EQ(project->activeTags(), QList<VKTTag *>({ joy }));
    // No value, as opposed to an empty list, withdraws the editor's own answer and lets the
    // window's take its place.
    VKTSelection::setActiveSelection(publishing, std::nullopt);
    EXPECT_EQ(selected(controller), QList<Platform::Object *>({ notes }))
        << "without one of the editor's own, the window's: the editor's document";
    controller->close();
}

// Activity follows the tab that is selected after a close. With First and Second open, closing
// Second activates First, and closing First leaves no active editor.
TEST_F(ProjectWindow, ClosingTheActiveEditorActivatesTheNewlySelectedOneOfItsTabArea)
{
    auto *first = qobject_cast<VKTArea *>(controller->openDocument(document(u"First"_s)));
    auto *second = qobject_cast<VKTArea *>(controller->openDocument(document(u"Second"_s)));
    ASSERT_EQ(controller->activeWorkArea(), second);
    firstTabArea()->closeArea(second);
    EXPECT_EQ(controller->activeWorkArea(), first);
    EXPECT_EQ(controller->lastTabAreaForActiveArea(), firstTabArea());
    firstTabArea()->closeArea(first);
    EXPECT_EQ(controller->activeWorkArea(), nullptr);
    // Emptying the last tab area does not remove it, so the next editor still has somewhere to go.
    EXPECT_EQ(controller->primaryArea()->areas().size(), 1) << "the last tab area stays";
}

// The layout travels inside the project's saved state: written by the project controller with
// the other windows, brought back into the project window of another opening.
TEST_F(ProjectWindow, TheLayoutComesBackThroughTheProjectsSavedState)
{
    VKTDocument *alpha = document(u"Alpha"_s);
    auto *editor = qobject_cast<VKTArea *>(controller->openDocument(alpha));
    controller->openMemo(memo(u"Notes"_s), editor, 3);
    const QVariant saved = project->stateDataForRestoration();
    // Taken before the project gives up its windows, as the controller is not used after that.
    const QVariantMap expected
        = controller->stateDataForRestoration()->value(u"PrimaryArea"_s).toMap();

    project->setWindowControllers({});
    auto reopened = std::make_shared<Project>();
    // After the swap the fixture's project is the new one, so makeWindow builds for it, while the
    // old project stays alive under the other name until the end.
    std::swap(project, reopened);
    VKTProjectWindowController *next = makeWindow();
    // The window exists already and its project's state is restored afterwards, which is the case
    // in which the layout must go into that window and not into a further one.
    project->restoreStateWithData(saved);
    ASSERT_EQ(project->projectWindowControllers().size(), 1) << "the window is reused";
    EXPECT_EQ(next->stateDataForRestoration()->value(u"PrimaryArea"_s).toMap(), expected);
    // Two editors come back but only one shows a document; the other is the memo's.
    EXPECT_EQ(next->allDocumentEditorAreas().size(), 1);
    reopened->setWindowControllers({});
}

// The inspector reacts through the event loop, so each step waits until the expected objects
// arrive instead of reading them right after the change.
TEST_F(ProjectWindow, TheInspectorColumnShowsWhatTheWindowSelects)
{
    auto *inspector = qobject_cast<VKTAttributesInspectorArea *>(controller->inspectorArea());
    ASSERT_NE(inspector, nullptr);
    // The column must look at the window's own project, or it could not describe the objects
    // selected there.
    EXPECT_EQ(inspector->projectController().get(), project.get());
    VKTDocument *selected = document(u"Interview"_s);
    controller->showWindow(nullptr);
    // Set on the window itself with no editor open, which shows that the column does not need an
    // editor to have something to inspect.
    VKTSelection::setActiveSelection(controller->window(), VKTSelectionList { selected });
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return !inspector->inspectedObjects().isEmpty(); }));
    EXPECT_EQ(inspector->inspectedObjects(), VKTSelectionList { selected });
    EXPECT_FALSE(inspector->visibleInspectors().isEmpty());

    // Opening editors as a user does: the column follows the editor in front.
    VKTSelection::setActiveSelection(controller->window(), VKTSelectionList {});
    VKTDocument *alpha = document(u"Alpha"_s);
    VKTDocument *beta = document(u"Beta"_s);
    auto *alphaEditor = qobject_cast<VKTArea *>(controller->openDocument(alpha));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return inspector->inspectedObjects() == VKTSelectionList { alpha }; }));
    controller->openDocument(beta);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return inspector->inspectedObjects() == VKTSelectionList { beta }; }));
    // Goes back to an editor that is already open, so the column has to follow activation as well
    // as opening.
    controller->selectActiveArea(alphaEditor);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return inspector->inspectedObjects() == VKTSelectionList { alpha }; }));
    EXPECT_FALSE(inspector->visibleInspectors().isEmpty());
    EXPECT_TRUE(inspector->placeholderView()->isHidden());
}

// Uses real screen points, so the window needs a size, a layout and a place on screen before the
// centres of the two editors can be worked out.
TEST_F(ProjectWindow, ADropInAMarginActivatesTheEditorItLandedIn)
{
    auto *left = qobject_cast<VKTArea *>(controller->openDocument(document(u"Left"_s)));
    VKTArea *right = controller->openDocument(document(u"Right"_s), left, 3);
    ASSERT_NE(right, nullptr);
    Platform::Window *window = controller->window();
    // Wide enough for both editors to have room beside the side columns; the events processed
    // below let the layout settle before points are taken.
    window->resize(1000, 700);
    window->makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    ASSERT_EQ(controller->activeWorkArea(), right);
    // Converts to screen coordinates because the function under test is static: it gets a point
    // and no window, and has to find both the window and the editor from it.
    const auto centreOf = [](VKTArea *area) {
        Platform::View *view = area->view();
        return view->mapToGlobal(view->rect().center());
    };

    VKTProjectWindowController::activateDocumentEditorAtScreenPoint(centreOf(left));
    EXPECT_EQ(controller->activeWorkArea(), left);
    VKTProjectWindowController::activateDocumentEditorAtScreenPoint(centreOf(right));
    EXPECT_EQ(controller->activeWorkArea(), right);
    // Outside every editor, and outside every window: nothing changes.
    VKTProjectWindowController::activateDocumentEditorAtScreenPoint(
        window->mapToGlobal(QPoint(2, window->height() - 2)));
    // The point 2 in from the left and 2 up from the bottom is still inside the window, but no
    // editor lies there, so the last active one stays.
    EXPECT_EQ(controller->activeWorkArea(), right);
    VKTProjectWindowController::activateDocumentEditorAtScreenPoint(
        window->frameGeometry().bottomRight() + QPoint(50, 50));
    EXPECT_EQ(controller->activeWorkArea(), right);

    // The window closed between the drop and the posted call: the point finds nothing.
    const QPoint inLeft = centreOf(left);
    window->closeWindow();
    QCoreApplication::processEvents();
    // The point was taken while the editor was still on screen. The call must get through without
    // a window to find, since it may arrive after the close.
    VKTProjectWindowController::activateDocumentEditorAtScreenPoint(inLeft);
    // Other windows may lie under the point, so the check is that the closed one is not found, not
    // that nothing is.
    EXPECT_NE(Platform::Window::windowAtScreenPoint(inLeft), window);
}
