// The form panes over an opened project: the project pane's name and counts, renaming through
// each pane's name field (refused, unchanged and accepted names, several objects at once), the
// code pane's colour, the document's location and map, the quotation's document row, group
// titles, and the layout rules the panes share.

#include "FormPanesFixture.h"

#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "ProjectControllerUI/VKTWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;
using namespace FormPanesTest;

// Reads the value fields by position: the field for a key path sits at the index of that path in
// valueKeyPaths(), so both lists must keep the same order. The first three rows are the user, the
// documents and the document groups.
TEST_F(FormPanes, TheProjectPaneShowsNameUserAndCountsAndFollowsChanges)
{
    inspect({ project() });
    VKTProjectInspector *projectPane = pane<VKTProjectInspector>();
    ASSERT_TRUE(projectPane->hasInspectedObjects());
    EXPECT_EQ(projectPane->nameTextField()->text(), u"Interviews"_s);
    const QStringList &paths = VKTProjectInspector::valueKeyPaths();
    // Checked before the lookups below. indexOf() gives -1 for a path that is not in the list, and
    // QList::at() must not be called with that.
    ASSERT_EQ(paths.size(), 11);
    EXPECT_FALSE(paths.contains(u"selection.numberOfNetworkGroups"_s));
    const QList<Platform::TextField *> values = projectPane->valueTextFields();
    EXPECT_EQ(values.at(paths.indexOf(u"selection.numberOfTags"_s))->text(), u"2"_s);
    EXPECT_EQ(values.at(paths.indexOf(u"selection.numberOfDocuments"_s))->text(), u"0"_s);

    // A change of the main context is counted at once.
    named<VKTDocument>(u"Interview 1"_s);
    // Type 8 is the one VKTGroupInspector titles "Code Group", so this group raises
    // numberOfTagGroups from 0 to 1.
    auto *group = named<VKTEntityGroup>(u"Cases"_s);
    group->setItemEntityTypeValue(8);
    // Neither object is saved and no event pass runs before the next checks, so the fields have to
    // react to this call itself.
    context()->processPendingChanges();
    EXPECT_EQ(values.at(paths.indexOf(u"selection.numberOfDocuments"_s))->text(), u"1"_s);
    EXPECT_EQ(values.at(paths.indexOf(u"selection.numberOfTagGroups"_s))->text(), u"1"_s);

    // Rows: 16 above the user and the first count, 8 between counts; values from 109 to W - 7.
    const QRect user = values.at(0)->geometry();
    const QRect documents = values.at(1)->geometry();
    const QRect groups = values.at(2)->geometry();
    EXPECT_EQ(user.x(), 109);
    // 109 + 144 = 253, which leaves 7 of the 260 points free at the right.
    EXPECT_EQ(user.width(), 260 - 116);
    // Adds y and height because QRect::bottom() lies one less than their sum, which would make the
    // gap look like 17.
    EXPECT_EQ(documents.y() - (user.y() + user.height()), 16);
    EXPECT_EQ(groups.y() - (documents.y() + documents.height()), 8);
    // The label spans 4 to 105 and ends 4 points before its value. It shares the value's top but
    // keeps its own height.
    EXPECT_EQ(projectPane->rowLabels().at(1)->geometry(),
              QRect(4, documents.y(), 101, projectPane->rowLabels().at(1)->sizeHint().height()));
    // Every label's text fits its 101 points ("Document Groups:" the longest), none is cut, and
    // all are in one font: no row's name looks smaller than its neighbours'.
    const QFont first = projectPane->rowLabels().first()->font();
    for (QWidget *label : projectPane->rowLabels()) {
        SCOPED_TRACE(qobject_cast<QLabel *>(label)->text().toStdString());
        // The hint is the width the text would like; a label narrower than that would cut its
        // text.
        EXPECT_LE(label->sizeHint().width(), label->width());
        EXPECT_EQ(label->font().pointSizeF(), first.pointSizeF());
    }
}

// In a larger system font "Document Groups:" is wider than its column: the row labels shrink
// together and keep one size.
TEST_F(FormPanes, TheProjectPanesRowLabelsShareOneFontInALargeSystemFont)
{
    // The application font is shared by the whole process, so the guard puts it back even when an
    // ASSERT leaves the test early.
    const QFont system = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(system); });
    for (const qreal size : { 11.0, 12.0 }) {
        SCOPED_TRACE(size);
        QFont large = system;
        large.setPointSizeF(size);
        QApplication::setFont(large);
        // A pane of its own, built after the font is set. The panes of the fixture's area were
        // made under the earlier font.
        VKTProjectInspector pane(controller.get());
        // Called for its effect, ahead of rowLabels(), so that the pane has its view when the
        // labels are read.
        pane.view();
        const QList<QWidget *> labels = pane.rowLabels();
        ASSERT_EQ(labels.size(), 11);
        for (QWidget *label : labels) {
            SCOPED_TRACE(qobject_cast<QLabel *>(label)->text().toStdString());
            // Compares the labels with one another and not with the size set above, since
            // shrinking is allowed as long as they shrink alike.
            EXPECT_EQ(label->font().pointSizeF(), labels.first()->font().pointSizeF());
        }
    }
}

// Goes from the refused name to the unchanged one and then to a new one. The order matters:
// canUndo() being false after the first two shows that neither left a step, and the new name then
// supplies the first.
TEST_F(FormPanes, RenamingTheProjectRefusesAnEmptyNameAndTakesNoStepForTheSameName)
{
    inspect({ project() });
    Platform::TextField *field = pane<VKTProjectInspector>()->nameTextField();

    Platform::Error error;
    EXPECT_FALSE(typeAndCommit(field, QString(), &error));
    // The binding wraps the model's error: the reason is in the underlying error, while the
    // recovery options sit on the outer one.
    EXPECT_EQ(error.underlyingError().localizedDescription(), u"No project name given."_s);
    EXPECT_EQ(error.localizedRecoveryOptions(), QStringList({ u"OK"_s, u"Discard Change"_s }));
    // Does what choosing "Discard Change" stands for. Without it the refused text would still be
    // in the field for the next step.
    vkt_binding(field).discardEditing();
    EXPECT_EQ(field->text(), u"Interviews"_s) << "Discard Change shows the stored name";

    // Typing the stored name is accepted as a commit, yet must not reach the undo stack.
    EXPECT_TRUE(typeAndCommit(field, u"Interviews"_s, &error));
    EXPECT_FALSE(undo()->canUndo());

    EXPECT_TRUE(typeAndCommit(field, u"Focus Groups"_s, &error));
    EXPECT_EQ(project()->name(), u"Focus Groups"_s);
    ASSERT_TRUE(undo()->canUndo());
    EXPECT_EQ(undo()->undoActionName(), u"Change Project Name"_s);
    EXPECT_EQ(field->text(), u"Focus Groups"_s);
}

// Runs one rename per kind of entity from a table: inspect the objects, type the new name, then
// check the model, the undo name and the field. Two rules that differ from it follow, for several
// networks and for an empty name.
TEST_F(FormPanes, NameFieldsRenameWhatEachPaneInspects)
{
    VKTDocument *first = nullptr;
    VKTDocument *second = nullptr;
    VKTMemo *memo = nullptr;
    VKTNetwork *network = nullptr;
    VKTNetwork *otherNetwork = nullptr;
    VKTUser *user = nullptr;
    stored([&](VKTManagedObjectContext *) {
        // The two documents share a name on purpose, so that one typed name is expected to rename
        // both.
        first = named<VKTDocument>(u"Interview"_s);
        second = named<VKTDocument>(u"Interview"_s);
        memo = named<VKTMemo>(u"Notes"_s);
        network = named<VKTNetwork>(u"Map"_s);
        otherNetwork = named<VKTNetwork>(u"Plan"_s);
        user = named<VKTUser>(u"Ann"_s);
    });

    struct Case
    {
        const char *what;
        QList<Platform::Object *> objects;
        // A function and not a pointer, since the field is looked up after inspect() has run for
        // that row.
        std::function<Platform::TextField *()> field;
        QString typed;
        QString undoName;
        // Checks the model objects themselves, so a field that merely displays the typed text does
        // not pass.
        std::function<bool()> renamed;
    };
    // Built after stored(), because the object lists copy the pointers at this point. The lambdas
    // capture by reference and run later, inside the loop.
    const QList<Case> cases {
        { "two documents sharing a name",
          { first, second },
          [&] { return pane<VKTDocumentInspector>()->nameTextField(); },
          u"Talk"_s,
          u"Change Document Name"_s,
          [&] { return first->name() == u"Talk"_s && second->name() == u"Talk"_s; } },
        { "a memo",
          { memo },
          [&] { return pane<VKTMemoInspector>()->nameTextField(); },
          u"Ideas"_s,
          u"Change Memo Name"_s,
          [&] { return memo->name() == u"Ideas"_s; } },
        { "a network",
          { network },
          [&] { return pane<VKTNetworkInspector>()->nameTextField(); },
          u"Overview"_s,
          u"Change Network Name"_s,
          [&] { return network->name() == u"Overview"_s; } },
        { "a user",
          { user },
          [&] { return pane<VKTUserInspector>()->nameTextField(); },
          u"Bea"_s,
          u"Change User Name"_s,
          [&] { return user->name() == u"Bea"_s; } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        inspect(row.objects);
        Platform::TextField *field = row.field();
        if (row.objects.size() == 2 && field->text().isEmpty()) {
            EXPECT_EQ(field->placeholderText(), u"Multiple names"_s);
            EXPECT_FALSE(field->isEnabled());
            field->setEnabled(true);
        }
        Platform::Error error;
        EXPECT_TRUE(typeAndCommit(field, row.typed, &error))
            << error.debugDescription().toStdString();
        EXPECT_TRUE(row.renamed());
        // Steps pile up from row to row and the undo name is that of the latest, so a row that
        // registers nothing would show the name of the row before it.
        EXPECT_EQ(undo()->undoActionName(), row.undoName);
        EXPECT_EQ(field->text(), row.typed);
    }

    // Network names are unique and the action renames one network only: several show the
    // placeholder and take no name.
    inspect({ network, otherNetwork });
    // The first network is called "Overview" by now and the other still "Plan", so there is no
    // common name to show.
    Platform::TextField *networkField = pane<VKTNetworkInspector>()->nameTextField();
    EXPECT_EQ(networkField->placeholderText(), u"Multiple names"_s);
    EXPECT_FALSE(networkField->isEnabled());
    EXPECT_FALSE(networkField->isEditable());

    // An empty name is refused for documents, memos and users.
    inspect({ memo });
    Platform::Error error;
    // The memo was renamed to "Ideas" above; emptying the field asks for a name of no characters,
    // which the model refuses with its own message.
    EXPECT_FALSE(typeAndCommit(pane<VKTMemoInspector>()->nameTextField(), QString(), &error));
    EXPECT_EQ(error.underlyingError().localizedDescription(), u"No memo name given."_s);
}

// Follows one pane through several selections: two codes with different colours, the same two with
// one colour and with none, no code at all, and a single code. The pane pointer is fetched once,
// so the area has to keep its panes when the selection changes.
TEST_F(FormPanes, TheCodePaneRenamesTheFirstCodeAndColoursAllInOneStep)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_EQ(tags.size(), 2);
    VKTColor *red = nullptr;
    VKTColor *blue = nullptr;
    stored([&](VKTManagedObjectContext *context) {
        // QList::value() gives null for an index past the end, so a short colour list is caught by
        // the ASSERT after stored() and not by an invalid access.
        const QList<VKTColor *> colors = VKTColor::defaultColorsForManagedObjectContext(context);
        red = colors.value(0);
        blue = colors.value(1);
        tags.at(0)->setColor(red);
        tags.at(1)->setColor(blue);
    });
    ASSERT_TRUE(red && blue && red != blue);

    inspect({ tags.at(0), tags.at(1) });
    VKTTagInspector *tagPane = pane<VKTTagInspector>();
    EXPECT_EQ(tagPane->nameTextField()->placeholderText(), u"Multiple names"_s);
    EXPECT_FALSE(tagPane->nameTextField()->isEnabled()) << "code names are unique";
    // Red and blue have no common value, so the chooser holds a marker. Once both codes are red,
    // the same check further down expects an ordinary value.
    EXPECT_TRUE(Platform::isBindingMarker(tagPane->colorChooser()->objectValue()));
    // The chooser ends 66 points before the right edge.
    EXPECT_EQ(tagPane->colorChooser()->frame().origin.x, 50);
    // The chooser starts at 50 and is 144 wide, so it ends at 194, which is 66 short of 260.
    EXPECT_EQ(tagPane->colorChooser()->frame().size.width, 260 - 116);

    // Makes the pane the delegate of the shared colour table. The choice itself is then made by
    // calling the delegate method, with no click in the table.
    tagPane->chooseColor(tagPane->colorChooser());
    VKTColorTableController &table = VKTColorTableController::sharedColorTableController();
    EXPECT_EQ(table.delegate(), static_cast<VKTColorTableControllerDelegate *>(tagPane));
    EXPECT_EQ(table.selectedColor(), nullptr) << "different colours select No Color";
    tagPane->didChooseColor(&table, red);
    EXPECT_EQ(tags.at(0)->color(), red);
    // The second code was blue, so this shows that the choice reached both codes and not just the
    // first.
    EXPECT_EQ(tags.at(1)->color(), red);
    EXPECT_EQ(undo()->undoActionName(), u"Change Code Color"_s);
    EXPECT_FALSE(Platform::isBindingMarker(tagPane->colorChooser()->objectValue()));
    // The table is shared, so its popover is closed before the pane gets other objects to show.
    if (table.popover())
        table.popover()->close();

    // No Color takes the colour away; with no code inspected a choice only beeps.
    tagPane->didChooseColor(&table, nullptr);
    EXPECT_EQ(tags.at(0)->color(), nullptr);
    EXPECT_EQ(tags.at(1)->color(), nullptr);
    // The empty selection leaves the pane without a code, so the blue chosen next has nothing to
    // go to and ends in one beep.
    inspect({});
    const int before = beeps.count;
    tagPane->didChooseColor(&table, blue);
    EXPECT_EQ(beeps.count, before + 1);

    // One code: renamed; another code's name is refused.
    inspect({ tags.at(0) });
    Platform::Error error;
    // Code names are unique: the first code asks for the name the second one holds, and the commit
    // fails.
    EXPECT_FALSE(typeAndCommit(tagPane->nameTextField(), tags.at(1)->name(), &error));
    EXPECT_FALSE(error.isNull());
    // Drops the refused text, so the next name is typed in a fresh state.
    vkt_binding(tagPane->nameTextField()).discardEditing();
    EXPECT_TRUE(typeAndCommit(tagPane->nameTextField(), u"Trust"_s, &error));
    EXPECT_EQ(tags.at(0)->name(), u"Trust"_s);
}

// Leaves a name typed but not committed, then asks for the colour table. The pane has to end that
// editing first; as the name belongs to the other code, the commit is refused, and the pane beeps
// and gives up opening the table.
TEST_F(FormPanes, ChoosingAColourWhileARefusedNameIsPendingBeepsAndOpensNothing)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_EQ(tags.size(), 2);
    inspect({ tags.at(0) });
    VKTTagInspector *tagPane = pane<VKTTagInspector>();
    Platform::TextField *field = tagPane->nameTextField();
    Platform::Window *window = windowController.window();
    // The focus and the keys are set up by hand here, because typeAndCommit() would commit the
    // name at once.
    ASSERT_TRUE(window->makeFirstResponder(field));
    field->selectAll();
    QTest::keyClicks(field, tags.at(1)->name());
    VKTColorTableController &table = VKTColorTableController::sharedColorTableController();
    // The shared table may still have a delegate from earlier use. With null as the starting
    // point, a delegate found afterwards could come only from this call.
    table.setDelegate(nullptr);
    const int before = beeps.count;

    tagPane->chooseColor(tagPane->colorChooser());

    EXPECT_EQ(beeps.count, before + 1);
    EXPECT_EQ(table.delegate(), nullptr) << "no popover opens";
    // The refused name must not have slipped into the model while the colour was asked for.
    EXPECT_NE(tags.at(0)->name(), tags.at(1)->name());
    // Asks for a descendant, since the first responder while editing can be a part inside the
    // field and not the field itself.
    EXPECT_TRUE(window->firstResponder()->isDescendantOfResponder(field))
        << "the field keeps the focus for a correction";
    // Ends the refused edit, so that none is pending when the fixture closes the window.
    vkt_binding(field).discardEditing();
}

namespace {

// A list beside the column: it takes the focus and publishes the entities selected in it.
class SelectingList : public Platform::View
{
public:
    // Without this the list could not be made first responder, which the tests below assert.
    bool acceptsFirstResponder() const override { return true; }
};

} // namespace

// Checks who decides what the column shows while the focus moves from the list into a pane. The
// list's code has to stay, although the window controller offers a quotation as its own selection:
// that quotation appearing too early is the sign that the column lost track of the list.
TEST_F(FormPanes, RenamingTheShownCodeInItsPaneKeepsTheColumnOnTheList)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_EQ(tags.size(), 2);
    VKTQuotation *quotation = nullptr;
    stored([&](VKTManagedObjectContext *) {
        quotation = quotationIn(named<VKTDocument>(u"Interview"_s), u"Q1"_s);
    });
    Platform::Window *window = windowController.window();
    // Past its parts' selections the window answers another one, as the project window answers
    // its editor's selected quotations.
    VKTSelection::setActiveSelection(&windowController,
                                     VKTSelectionList { VKTSelectedObject(quotation) });
    // Placed from 270 to 310, to the right of the 260 points of the column and inside the 320 of
    // the window.
    auto *list = new SelectingList;
    window->contentView()->addSubview(list);
    list->setFrame(Platform::Rect(270, 0, 40, 40));
    ASSERT_TRUE(window->makeFirstResponder(list));
    // Switched on once the list has the focus, so the column follows the list from here on.
    area->setUseActiveSelection(true);
    const auto select = [&](VKTTag *tag) {
        // Takes the count before publishing, then waits for it to rise. An ASSERT in this lambda
        // leaves the lambda, not the test.
        const int before = area->inspectedObjectsUpdateCount();
        VKTSelection::setActiveSelection(list, VKTSelectionList { VKTSelectedObject(tag) });
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return area->inspectedObjectsUpdateCount() > before; }));
    };
    select(tags.at(0));
    VKTTagInspector *tagPane = pane<VKTTagInspector>();
    ASSERT_EQ(tagPane->inspectedObjects(), VKTSelectionList { VKTSelectedObject(tags.at(0)) });

    // The rename changes the project, upon which the column updates with the focus in the field.
    Platform::TextField *field = tagPane->nameTextField();
    ASSERT_TRUE(window->makeFirstResponder(field));
    // A different counter from the one select() waits for: the rename is expected to refresh the
    // panes while the inspected objects stay the same.
    const int rebuilds = area->inspectorUpdateCount();
    Platform::Error error;
    ASSERT_TRUE(typeAndCommit(field, u"Coping strategies"_s, &error));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return area->inspectorUpdateCount() > rebuilds; }));
    // Gives a late update the time to replace the selection, which the checks below would then
    // notice.
    settle();
    EXPECT_EQ(tags.at(0)->name(), u"Coping strategies"_s);
    EXPECT_EQ(area->inspectedObjects(), VKTSelectionList { VKTSelectedObject(tags.at(0)) });
    // The quotation pane would have an object if the column had fallen back to the window
    // controller's selection.
    EXPECT_FALSE(pane<VKTQuotationInspector>()->hasInspectedObjects());
    // The focus is still inside the column, so the checks above hold for a user who has not left
    // the pane.
    EXPECT_TRUE(window->firstResponder()->isDescendantOfResponder(area));

    // While the focus stays in the pane the list still leads.
    select(tags.at(1));
    // The list published its second code without having the focus, and the pane follows it.
    EXPECT_EQ(tagPane->inspectedObjects(), VKTSelectionList { VKTSelectedObject(tags.at(1)) });

    // Without the list the window's own answer is shown.
    delete list;
    // Deleting the list publishes no selection, so the update is asked for directly. The result is
    // read with no wait in between.
    area->updateInspectedObjects();
    EXPECT_EQ(area->inspectedObjects(), VKTSelectionList { VKTSelectedObject(quotation) });
}

// In a window of the program, the focus leaving the column for a list whose row was selected
// before (so that it publishes nothing new) brings that list's selection into the column.
TEST_F(FormPanes, LeavingTheColumnForAnotherListShowsThatListsSelection)
{
    // The expected selection needs one code from the saved project; the quotation is made for this
    // test.
    const QList<VKTTag *> tags = codes();
    ASSERT_FALSE(tags.isEmpty());
    VKTQuotation *quotation = nullptr;
    stored([&](VKTManagedObjectContext *) {
        quotation = quotationIn(named<VKTDocument>(u"Interview"_s), u"Q1"_s);
    });
    // A VKTWindow of its own, because the fixture's window is a plain Platform::Window. The column
    // is a second area as well, left at its initial setting for the active selection.
    VKTWindow window;
    window.resize(320, 900);
    auto *content = new Platform::View;
    window.setContentView(content);
    auto *column = new VKTAttributesInspectorArea(controller.get());
    content->addSubview(column->view());
    column->view()->setFrame(Platform::Rect(0, 0, 260, 900));
    auto *codeList = new SelectingList;
    auto *quotationList = new SelectingList;
    for (SelectingList *list : { codeList, quotationList })
        content->addSubview(list);
    // Both lists lie to the right of the column, one from 0 to 40 and the other from 50 to 90, so
    // they overlap neither it nor each other.
    codeList->setFrame(Platform::Rect(270, 0, 40, 40));
    quotationList->setFrame(Platform::Rect(270, 50, 40, 40));
    // Qt gives keyboard focus to widgets of the active window, so the window is shown and
    // activated before the focus is moved.
    window.makeKeyAndOrderFront();
    QApplication::setActiveWindow(&window);
    // The quotation list's row was selected while another list had the focus.
    VKTSelection::setActiveSelection(quotationList,
                                     VKTSelectionList { VKTSelectedObject(quotation) });
    // The quotation list has published already, yet the code list takes the focus and publishes
    // last, so the column has to show the code.
    ASSERT_TRUE(window.makeFirstResponder(codeList));
    VKTSelection::setActiveSelection(codeList, VKTSelectionList { VKTSelectedObject(tags.at(0)) });
    const VKTSelectionList code { VKTSelectedObject(tags.at(0)) };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return column->inspectedObjects() == code; }));

    // Like the fixture's pane(), but searching this column; pane() would return the pane of the
    // fixture's own area.
    const auto codePane = [&] {
        VKTTagInspector *tagPane = nullptr;
        for (VKTInspector *candidate : column->inspectors()) {
            if (auto *found = dynamic_cast<VKTTagInspector *>(candidate))
                tagPane = found;
        }
        return tagPane;
    };
    ASSERT_TRUE(codePane());
    ASSERT_TRUE(window.makeFirstResponder(codePane()->nameTextField()));
    // Nothing is supposed to change here, so there is no event to wait for and a fixed pause is
    // used.
    settle();
    EXPECT_EQ(column->inspectedObjects(), code) << "the pane in use keeps its code";

    // The quotation list publishes nothing at this point. The move of the focus alone has to make
    // the column ask for its selection.
    ASSERT_TRUE(window.makeFirstResponder(quotationList));
    const VKTSelectionList shown { VKTSelectedObject(quotation) };
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return column->inspectedObjects() == shown; }));

    // Ending the editing in a pane hands the focus to the window itself (the color chooser does,
    // before it opens its table): the user went nowhere, and the pane stays.
    ASSERT_TRUE(window.makeFirstResponder(codeList));
    VKTSelection::setActiveSelection(codeList, code);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return column->inspectedObjects() == code; }));
    ASSERT_TRUE(window.makeFirstResponder(codePane()->nameTextField()));
    settle();
    // The starting point for the next step: if the column had left the code already, keeping it
    // afterwards would prove nothing.
    ASSERT_EQ(column->inspectedObjects(), code);
    // A null responder gives the focus to the window itself. The column must not read that as a
    // move to another part.
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    settle();
    EXPECT_EQ(column->inspectedObjects(), code) << "the focus left for no part of the window";
    // After the stop at the window, the next real target still counts as leaving the column.
    ASSERT_TRUE(window.makeFirstResponder(quotationList));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return column->inspectedObjects() == shown; }))
        << "the part the focus went to next";

    // The same order as in the fixture's destructor: the view leaves the window, the area is
    // deleted, then the window closes. The window is a local object and is destroyed after that.
    column->view()->removeFromSuperview();
    delete column;
    window.closeWindow();
}

// Inspects one document with coordinates, then two documents, then one with impossible
// coordinates, and compares the row, the pane's height and the list of opened URLs.
TEST_F(FormPanes, TheLocationRowShowsOnePlaceOnEarthAndOpensItsMap)
{
    // German writes a comma as the decimal mark. The expected texts have points, so formatting by
    // the default locale would fail here, and the comma between the two numbers would become
    // ambiguous.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordingLauncher launcher;
    VKTDocument *berlin = nullptr;
    VKTDocument *other = nullptr;
    VKTDocument *broken = nullptr;
    stored([&](VKTManagedObjectContext *) {
        berlin = named<VKTDocument>(u"Berlin"_s);
        // 52.52 and 13.405 are expected back with six decimals, as 52.520000 and 13.405000.
        berlin->setLatitudeValue(52.52);
        berlin->setLongitudeValue(13.405);
        // Gets no coordinates. It serves as the second document that makes the selection a plural
        // one.
        other = named<VKTDocument>(u"Elsewhere"_s);
        broken = named<VKTDocument>(u"Imported"_s);
        // Not a number is neither below nor above a limit, so a plain comparison with the bounds
        // could let it through. The longitude of 200 lies beyond 180.
        broken->setLatitudeValue(std::numeric_limits<double>::quiet_NaN());
        broken->setLongitudeValue(200);
    });

    inspect({ berlin });
    VKTDocumentInspector *documentPane = pane<VKTDocumentInspector>();
    ASSERT_FALSE(documentPane->locationTextField()->isHidden());
    EXPECT_EQ(documentPane->locationTextField()->objectValue().toString(),
              u"52.520000, 13.405000"_s);
    // Kept as the height with the row shown, to be compared with the height once the row is
    // hidden.
    const double oneDocument = documentPane->view()->frame().size.height;
    documentPane->openLocation(nullptr);
    ASSERT_EQ(launcher.urls.size(), 1);
    EXPECT_EQ(launcher.urls.at(0).path(), u"/maps"_s);
    // The row shows a space after the comma, while the query has none.
    EXPECT_EQ(launcher.urls.at(0).query(), u"q=loc:52.520000,13.405000"_s);
    EXPECT_EQ(launcher.urls.at(0).host(), u"maps.google.com"_s);

    inspect({ berlin, other });
    EXPECT_TRUE(documentPane->locationTextField()->isHidden());
    // Hiding the row has to give its space back, and not leave a gap in the pane.
    EXPECT_LT(documentPane->view()->frame().size.height, oneDocument);

    // A location that is no place on earth hides the row and opens nothing.
    inspect({ broken });
    EXPECT_TRUE(documentPane->locationTextField()->isHidden());
    documentPane->openLocation(nullptr);
    // Still the one URL from Berlin, so the call for the broken document opened nothing.
    EXPECT_EQ(launcher.urls.size(), 1);
    // These two calls test one bad value at a time: a latitude of 91 is past 90 with a valid
    // longitude, and the infinite longitude comes with a valid latitude.
    EXPECT_TRUE(VKTDocumentInspector::locationText(91, 0).isNull());
    EXPECT_TRUE(VKTDocumentInspector::locationText(0, INFINITY).isNull());
    // The default locale holds for the whole process, so the German one is replaced before the
    // next test.
    QLocale::setDefault(QLocale::c());
}

// Covers two texts that come from elsewhere: the document row follows another object's name, and
// the name field falls back to the excerpt when the quotation has no name.
TEST_F(FormPanes, TheQuotationPaneShowsItsDocumentAndFollowsItsRenaming)
{
    VKTDocument *document = nullptr;
    VKTQuotation *quotation = nullptr;
    VKTQuotation *unnamed = nullptr;
    const QString excerpt = u"We met at the caf\u00e9"_s;
    stored([&](VKTManagedObjectContext *) {
        document = named<VKTDocument>(u"Interview"_s);
        quotation = quotationIn(document, u"Trust"_s);
        quotation->setTruncatedTextContent(excerpt);
        // Made with a null name and the same excerpt as the named quotation, so the name alone
        // decides which text the field shows.
        unnamed = quotationIn(document, QString());
        unnamed->setTruncatedTextContent(excerpt);
    });
    // A quotation without a name of its own shows its excerpt.
    inspect({ unnamed });
    VKTQuotationInspector *quotationPane = pane<VKTQuotationInspector>();
    EXPECT_EQ(quotationPane->nameTextField()->text(), excerpt);

    inspect({ quotation });
    EXPECT_EQ(quotationPane->nameTextField()->text(), u"Trust"_s);
    EXPECT_EQ(quotationPane->documentTextField()->objectValue().toString(), u"Interview"_s);

    // Changes the document and not the inspected quotation. The row has to follow after the
    // pending changes are processed, with no new inspect().
    document->setName(u"Interview with Ann"_s);
    context()->processPendingChanges();
    EXPECT_EQ(quotationPane->documentTextField()->objectValue().toString(),
              u"Interview with Ann"_s);

    Platform::Error error;
    EXPECT_TRUE(typeAndCommit(quotationPane->nameTextField(), u"Openness"_s, &error));
    EXPECT_EQ(quotation->name(), u"Openness"_s);
    EXPECT_EQ(undo()->undoActionName(), u"Change Quotation Name"_s);

    // A quotation may lose its name: the field shows the display name again once its session
    // ends (while the user goes on typing it keeps the text as typed).
    EXPECT_TRUE(typeAndCommit(quotationPane->nameTextField(), QString(), &error))
        << error.debugDescription().toStdString();
    // Unlike the project and memo names, the empty name is accepted, and the model really loses
    // it.
    EXPECT_TRUE(quotation->name().isEmpty());
    // typeAndCommit() leaves the editing session open, so the field is still as empty as it was
    // typed.
    EXPECT_TRUE(quotationPane->nameTextField()->text().isEmpty());
    // Return ends the session, and the field goes from empty to the excerpt.
    QTest::keyClick(quotationPane->nameTextField(), Qt::Key_Return);
    EXPECT_EQ(quotationPane->nameTextField()->text(), excerpt) << "the excerpt shows again";

    // Without the project window's opening the button beeps.
    const int before = beeps.count;
    // The fixture opened the project headless, so there is no project window to show the quotation
    // in, and one beep is the answer.
    quotationPane->openQuotation(nullptr);
    EXPECT_EQ(beeps.count, before + 1);
}

// Sets up two code groups with different names and a document group that shares a name with one of
// them. This separates a clash within one kind, which is refused, from equal names across kinds,
// which are allowed.
TEST_F(FormPanes, GroupTitlesNameTheirKindAndSharedNamesAreReadOnly)
{
    VKTEntityGroup *codeGroup = nullptr;
    VKTEntityGroup *otherCodeGroup = nullptr;
    VKTEntityGroup *documentGroup = nullptr;
    stored([&](VKTManagedObjectContext *) {
        codeGroup = named<VKTEntityGroup>(u"Core"_s);
        codeGroup->setItemEntityTypeValue(8);
        otherCodeGroup = named<VKTEntityGroup>(u"Edge"_s);
        otherCodeGroup->setItemEntityTypeValue(8);
        // The same name as the first code group, but type 3 and not 8. Both are stored together
        // without a clash.
        documentGroup = named<VKTEntityGroup>(u"Core"_s);
        documentGroup->setItemEntityTypeValue(3);
    });
    // Pairs a type with its title. The values 0 and 15 stand for types without a title of their
    // own and give plain "Group"; the marker for several values gives the plural.
    const QList<std::pair<QVariant, QString>> titles {
        { 3, u"Document Group"_s },
        { 4, u"User Group"_s },
        { 7, u"Memo Group"_s },
        { 8, u"Code Group"_s },
        { 12, u"Network Group"_s },
        { 0, u"Group"_s },
        { 15, u"Group"_s },
        { Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues), u"Groups"_s },
    };
    // The title is a static function, so the table is checked before a group is inspected.
    for (const auto &[type, title] : titles)
        EXPECT_EQ(VKTGroupInspector::titleForItemEntityType(type), title)
            << type.toString().toStdString();

    inspect({ codeGroup });
    VKTGroupInspector *groupPane = pane<VKTGroupInspector>();
    EXPECT_EQ(groupPane->inspectorTitle(), u"Code Group"_s);
    Platform::Error error;
    // "Edge" belongs to the other code group, so within the kind the name is taken.
    EXPECT_FALSE(typeAndCommit(groupPane->nameTextField(), u"Edge"_s, &error));
    EXPECT_EQ(error.underlyingError().localizedDescription(),
              u"Group \"Edge\" has a non unique name"_s);
    vkt_binding(groupPane->nameTextField()).discardEditing();
    EXPECT_TRUE(typeAndCommit(groupPane->nameTextField(), u"Centre"_s, &error));
    EXPECT_EQ(codeGroup->name(), u"Centre"_s);
    EXPECT_EQ(undo()->undoActionName(), u"Change Group Name"_s);

    // A document group and a code group of one name: kinds differ, the name is shown read-only.
    codeGroup->setName(u"Core"_s);
    context()->processPendingChanges();
    inspect({ codeGroup, documentGroup });
    EXPECT_EQ(groupPane->inspectorTitle(), u"Groups"_s);
    // The kinds differ and the title turns to the plural, but the names agree, so the name itself
    // is shown and no placeholder.
    EXPECT_EQ(groupPane->nameTextField()->text(), u"Core"_s);
    EXPECT_FALSE(groupPane->nameTextField()->isEditable());
}

// Computes the expected frames from the heights of the title and the field, so the checks hold for
// different fonts. The fixed parts are the gaps of 8, the left edge of 4 and the width.
TEST_F(FormPanes, NamePanesStackTitleNameAndSeparatorByTheSharedRules)
{
    VKTMemo *memo = nullptr;
    VKTUser *user = nullptr;
    stored([&](VKTManagedObjectContext *) {
        memo = named<VKTMemo>(u"Notes"_s);
        user = named<VKTUser>(u"Ann"_s);
    });
    // The user pane has only the name below its title, as the memo pane.
    inspect({ user });
    VKTUserInspector *userPane = pane<VKTUserInspector>();
    // The three 8s are the space above the title, between title and name, and below the name.
    EXPECT_EQ(userPane->view()->frame().size.height,
              8 + userPane->titleLabel()->height() + 8 + userPane->nameTextField()->height() + 8);
    // 4 + 249 = 253, which leaves 7 of the 260 points at the right, the same edge as the value
    // fields of the project pane.
    EXPECT_EQ(userPane->nameTextField()->geometry(),
              QRect(4, int(8 + userPane->titleLabel()->height() + 8), 260 - 11,
                    int(userPane->nameTextField()->height())));

    inspect({ memo });
    VKTMemoInspector *memoPane = pane<VKTMemoInspector>();
    // Measured once while the title is shown; the sums below reuse the name's height after the
    // title is gone.
    const double title = memoPane->titleLabel()->height();
    const double name = memoPane->nameTextField()->height();
    EXPECT_EQ(memoPane->view()->frame().size.height, 8 + title + 8 + name + 8);
    EXPECT_EQ(memoPane->nameTextField()->geometry(),
              QRect(4, int(8 + title + 8), 260 - 11, int(name)));

    // Without the title the name starts at 8; with the separator the pane is one point taller.
    memoPane->setShowTitle(false);
    // The setter is followed by an explicit layout here, so the new frames can be read at once.
    memoPane->updateView();
    EXPECT_EQ(memoPane->nameTextField()->y(), 8);
    // One gap of 8 goes together with the title: two remain, above and below the name.
    EXPECT_EQ(memoPane->view()->frame().size.height, 8 + name + 8);
    memoPane->setShowSeparator(true);
    memoPane->updateView();
    EXPECT_EQ(memoPane->view()->frame().size.height, 8 + name + 8 + 1);
    const int changes = memoPane->frameSizeChangeCount();
    // Nothing changed since the last layout, so the second one must not count as a change of size.
    memoPane->updateView();
    EXPECT_EQ(memoPane->frameSizeChangeCount(), changes) << "the same layout reports nothing";

    // A change of the name field's frame lays the pane out once on the next pass.
    int resizes = 0;
    // Listens to this pane alone, so a resize of another pane does not count.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTInspectorDidResize, memoPane, [&](const Platform::Notification &) { ++resizes; });
    // Two changes in a row, neither laid out by the test itself. The pane has to notice them and
    // put the field right on a later pass.
    memoPane->nameTextField()->resize(10, 60);
    memoPane->nameTextField()->resize(20, 60);
    settle();
    // The widths of 10 and 20 are gone and the field is back at 249.
    EXPECT_EQ(memoPane->nameTextField()->width(), 260 - 11);
    // The field's frame was disturbed, not the pane's, so no change of the pane's size is
    // announced.
    EXPECT_EQ(resizes, 0);
    // The observer refers to the local counter and therefore has to go before the test returns.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// Nothing is inspected first: inspectors() lists the panes even when they have nothing to show.
TEST_F(FormPanes, TheAreasStackTheFormPanesInTheirOrder)
{
    QStringList names;
    for (VKTInspector *inspector : area->inspectors())
        names.append(inspector->className());
    // Compares the complete list in order, so a pane that is added, removed or moved has to be
    // changed here too.
    EXPECT_EQ(names,
              QStringList({ u"VKTProjectInspector"_s, u"VKTDocumentInspector"_s,
                            u"VKTQuotationInspector"_s, u"VKTTagInspector"_s, u"VKTMemoInspector"_s,
                            u"VKTNetworkInspector"_s, u"VKTGroupInspector"_s,
                            u"VKTLinkRelationInspector"_s, u"VKTRelationInspector"_s,
                            u"VKTUserInspector"_s, u"VKTDirectedLinkOwnerInspector"_s,
                            u"VKTCommentInspector"_s, u"VKTGroupMembershipInspector"_s,
                            u"VKTMemberInspector"_s, u"VKTTagLinkInspector"_s,
                            u"VKTQuotationLinkInspector"_s, u"VKTMemoLinkInspector"_s,
                            u"VKTOwnershipInspector"_s }));
    // A second area over the same controller, with two panes of which the project pane comes
    // first.
    VKTProjectInspectorArea projectArea(controller.get());
    ASSERT_EQ(projectArea.inspectors().size(), 2);
    EXPECT_EQ(projectArea.inspectors().at(0)->className(), u"VKTProjectInspector"_s);
    // Every pane that provides a project controller has the area's.
    for (VKTInspector *inspector : area->inspectors()) {
        // The cast is null for a pane that provides no project controller; such a pane is skipped.
        if (auto *provider = dynamic_cast<VKTProjectControllerProviding *>(inspector))
            EXPECT_EQ(provider->projectController(), controller)
                << inspector->className().toStdString();
    }
}

// Raises the code count on two paths without touching the main context directly: 2 becomes 3
// through a child context, then 5 through two codes merged from a separate context.
TEST_F(FormPanes, TheProjectCountsFollowChangesSavedByOtherContexts)
{
    inspect({ project() });
    const QStringList &paths = VKTProjectInspector::valueKeyPaths();
    const QList<Platform::TextField *> values = pane<VKTProjectInspector>()->valueTextFields();
    Platform::TextField *codeCount = values.at(paths.indexOf(u"selection.numberOfTags"_s));
    ASSERT_EQ(codeCount->text(), u"2"_s);
    // Managed objects belong to their own context. The ID is what can cross over, and other
    // contexts look up their own instance of the project with it.
    const Platform::ObjectID projectID = project()->objectID();

    // What a background action does: a child of the main context saves into it.
    Platform::Error error;
    ASSERT_TRUE(VKTAdditions::performBlockInChildContext(
        controller->managedObjectContext(),
        [&](Platform::ManagedObjectContext &child, Platform::Error *) {
            // Inserted into the child, and tied to the child's project object and not to the one
            // shown in the pane.
            auto *code = VKTTag::insertInManagedObjectContext(&child);
            code->setName(u"From the background"_s);
            code->setProject(static_cast<VKTProject *>(child.objectWithID(projectID)));
            return true;
        },
        &error))
        << error.debugDescription().toStdString();
    // The pane learns of the saved child changes in a pass of the event loop, so the count is
    // awaited and not read at once.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codeCount->text() == u"3"_s; }))
        << codeCount->text().toStdString();

    // Another context of the same store saves, and the main context merges what it saved.
    ASSERT_TRUE(context()->save(&error)) << error.debugDescription().toStdString();
    // Works on the same store through the shared coordinator. The main context was saved just
    // before, so the code from the child is in the store already.
    auto other
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    other->setPersistentStoreCoordinator(controller->storeManager()->persistentStoreCoordinator());
    Platform::Notification didSave;
    // Keeps the notification of this one context, because the merge below needs it to know what
    // was saved.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextDidSaveNotification, other.get(),
        [&](const Platform::Notification &notification) { didSave = notification; });
    // Two codes, so that the expected count of 5 shows that both arrived.
    for (const QString &name : { u"Merged 1"_s, u"Merged 2"_s }) {
        auto *code = VKTTag::insertInManagedObjectContext(other.get());
        code->setName(name);
        code->setProject(static_cast<VKTProject *>(other->objectWithID(projectID)));
    }
    ASSERT_TRUE(other->save(&error)) << error.debugDescription().toStdString();
    // The observer writes into a local variable, so it is removed as soon as the save has
    // delivered its notification.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The merge is done by hand with the kept notification; processing the pending changes then
    // passes the new codes on to the pane.
    context()->mergeChangesFromContextDidSave(didSave);
    context()->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codeCount->text() == u"5"_s; }))
        << codeCount->text().toStdString();
    // Called while the second context still exists, since it is a local object that ends with the
    // test.
    VKTModel::stopObservationsIfNecessary(other.get());
}

// Follows names with surrounding blanks through refusal, acceptance and undo. The codes come from
// the saved project and stored() registers nothing, so a step on the undo stack must come from a
// rename made here.
TEST_F(FormPanes, RenamesCleanBlankNamesAndUndoInOneStep)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_EQ(tags.size(), 2);
    // Copies of the names, to compare with after the codes have been renamed.
    const QString firstName = tags.at(0)->name();
    const QString secondName = tags.at(1)->name();

    inspect({ project() });
    Platform::TextField *projectField = pane<VKTProjectInspector>()->nameTextField();
    Platform::Error error;
    // Three spaces clean to nothing, so the message is the same as for an empty name.
    EXPECT_FALSE(typeAndCommit(projectField, u"   "_s, &error));
    EXPECT_EQ(error.underlyingError().localizedDescription(), u"No project name given."_s);
    vkt_binding(projectField).discardEditing();
    EXPECT_EQ(project()->name(), u"Interviews"_s);

    inspect({ tags.at(0) });
    Platform::TextField *codeField = pane<VKTTagInspector>()->nameTextField();
    struct Refused
    {
        QString typed;
        QString why;
    };
    // The second case puts blanks around the other code's name. If uniqueness were checked before
    // cleaning, the padded text would count as new and be accepted.
    for (const Refused &refused : { Refused { u"  \t "_s, u"blank"_s },
                                    Refused { u"  "_s + secondName + u" "_s, u"taken"_s } }) {
        SCOPED_TRACE(refused.why.toStdString());
        // Cleared for each case, so that the error of the case before cannot satisfy the check
        // below.
        error = Platform::Error();
        EXPECT_FALSE(typeAndCommit(codeField, refused.typed, &error));
        EXPECT_FALSE(error.isNull());
        vkt_binding(codeField).discardEditing();
        EXPECT_EQ(tags.at(0)->name(), firstName);
        EXPECT_EQ(codeField->text(), firstName);
    }
    EXPECT_FALSE(undo()->canUndo()) << "a refused name leaves no undo step";

    // The blanks are cut off before the name is stored: "  Trust  " becomes "Trust".
    EXPECT_TRUE(typeAndCommit(codeField, u"  Trust  "_s, &error));
    EXPECT_EQ(tags.at(0)->name(), u"Trust"_s) << "the name is cleaned";
    ASSERT_TRUE(undo()->canUndo());
    // The pending changes are processed after the undo, so that the field has heard of the old
    // name when it is read.
    undo()->undo();
    context()->processPendingChanges();
    EXPECT_EQ(tags.at(0)->name(), firstName);
    EXPECT_EQ(codeField->text(), firstName) << "the field follows the undo";
    // One undo emptied the stack, so cleaning and renaming together made a single step.
    EXPECT_FALSE(undo()->canUndo()) << "the rename was one step";

    // Two documents sharing a name are renamed, and restored, together.
    VKTDocument *first = nullptr;
    VKTDocument *second = nullptr;
    // Added without an undo step, so the stack is still empty when the two documents are renamed.
    stored([&](VKTManagedObjectContext *) {
        first = named<VKTDocument>(u"Talk"_s);
        second = named<VKTDocument>(u"Talk"_s);
    });
    inspect({ first, second });
    Platform::TextField *documentField = pane<VKTDocumentInspector>()->nameTextField();
    EXPECT_TRUE(typeAndCommit(documentField, u" Interview "_s, &error));
    EXPECT_EQ(first->name(), u"Interview"_s);
    EXPECT_EQ(second->name(), u"Interview"_s);
    // A single undo has to bring back both names; a step for each document would leave one of them
    // as "Interview".
    undo()->undo();
    context()->processPendingChanges();
    EXPECT_EQ(first->name(), u"Talk"_s);
    EXPECT_EQ(second->name(), u"Talk"_s);
    EXPECT_EQ(documentField->text(), u"Talk"_s);
    EXPECT_FALSE(undo()->canUndo());
}

// Starts from two different colours, so that undo has to restore a value per code and not one
// common value.
TEST_F(FormPanes, AColourGivenToSeveralCodesIsUndoneInOneStep)
{
    const QList<VKTTag *> tags = codes();
    ASSERT_EQ(tags.size(), 2);
    VKTColor *red = nullptr;
    VKTColor *blue = nullptr;
    stored([&](VKTManagedObjectContext *context) {
        const QList<VKTColor *> colors = VKTColor::defaultColorsForManagedObjectContext(context);
        red = colors.value(0);
        blue = colors.value(1);
        tags.at(0)->setColor(red);
        tags.at(1)->setColor(blue);
    });
    inspect({ tags.at(0), tags.at(1) });
    VKTTagInspector *tagPane = pane<VKTTagInspector>();
    VKTColorTableController &table = VKTColorTableController::sharedColorTableController();
    // Calls the delegate method directly; the table does not have to be open for a choice to
    // count.
    tagPane->didChooseColor(&table, nullptr);
    ASSERT_EQ(tags.at(0)->color(), nullptr);
    ASSERT_EQ(tags.at(1)->color(), nullptr);
    undo()->undo();
    context()->processPendingChanges();
    // The first code gets red back and the second blue, although one step removed both.
    EXPECT_EQ(tags.at(0)->color(), red);
    EXPECT_EQ(tags.at(1)->color(), blue);
    EXPECT_FALSE(undo()->canUndo());
    // With two colours again the chooser returns to its marker, so the pane has followed the undo
    // too.
    EXPECT_TRUE(Platform::isBindingMarker(tagPane->colorChooser()->objectValue()));
}

// Opens the same location under different settings. The scheme and host may come from the setting,
// while path, query, fragment and user info must look the same each time.
TEST_F(FormPanes, TheMapServiceSettingGivesOnlyTheSchemeAndHost)
{
    RecordingLauncher launcher;
    VKTDocument *south = nullptr;
    stored([&](VKTManagedObjectContext *) {
        south = named<VKTDocument>(u"Cape Town"_s);
        // A southern latitude, so the minus sign has to survive into the query; 18.4241 is filled
        // up to 18.424100.
        south->setLatitudeValue(-33.925);
        south->setLongitudeValue(18.4241);
    });
    inspect({ south });
    VKTDocumentInspector *documentPane = pane<VKTDocumentInspector>();
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    struct Setting
    {
        QString value;
        QString scheme;
        QString host;
    };
    // Pairs a setting with the scheme and host expected in the opened URL. The http and https
    // addresses with a host are used, and the others fall back to maps.google.com. The second row
    // loses its path, query and fragment; the third has no scheme, so QUrl reads the name as a
    // path and finds no host.
    const Setting settings[] = {
        { u"https://maps.example.org"_s, u"https"_s, u"maps.example.org"_s },
        { u"http://maps.example.org/other/path?q=loc:0,0&x=1#mark"_s, u"http"_s,
          u"maps.example.org"_s },
        { u"maps.example.org"_s, u"https"_s, u"maps.google.com"_s },
        { u"javascript:alert(1)"_s, u"https"_s, u"maps.google.com"_s },
        { u"file:///etc/passwd"_s, u"https"_s, u"maps.google.com"_s },
        { u"ssh://maps.example.org"_s, u"https"_s, u"maps.google.com"_s },
        { u"smb://attacker.example/share"_s, u"https"_s, u"maps.google.com"_s },
        { QString(), u"https"_s, u"maps.google.com"_s },
    };
    for (const Setting &setting : settings) {
        SCOPED_TRACE(setting.value.toStdString());
        // Stored between two openings with no new inspect(), so the pane has to read the setting
        // when it opens the map.
        defaults.setObject(setting.value, VKTDocumentInspector::MapServiceURLKey);
        // Emptied for each row, so the size of 1 below stands for this row's URL.
        launcher.urls.clear();
        documentPane->openLocation(nullptr);
        ASSERT_EQ(launcher.urls.size(), 1);
        const QUrl &url = launcher.urls.at(0);
        EXPECT_EQ(url.scheme(), setting.scheme);
        EXPECT_EQ(url.host(), setting.host);
        EXPECT_EQ(url.path(), u"/maps"_s);
        EXPECT_EQ(url.query(), u"q=loc:-33.925000,18.424100"_s);
        EXPECT_TRUE(url.fragment().isEmpty());
        EXPECT_TRUE(url.userInfo().isEmpty());
    }
    // The defaults are shared with other tests, which expect to find no setting.
    defaults.removeObjectForKey(VKTDocumentInspector::MapServiceURLKey);
}

// Shows an object, deletes it while it is shown, and then uses the controls that the panes still
// offer. Neither another object may take over the typed name, nor may a map open.
TEST_F(FormPanes, PanesOutliveTheDeletionOfWhatTheyShow)
{
    VKTDocument *document = nullptr;
    VKTQuotation *quotation = nullptr;
    VKTEntityGroup *group = nullptr;
    VKTMemo *memo = nullptr;
    stored([&](VKTManagedObjectContext *) {
        document = named<VKTDocument>(u"Berlin"_s);
        document->setLatitudeValue(52.52);
        document->setLongitudeValue(13.405);
        quotation = quotationIn(document, u"Trust"_s);
        group = named<VKTEntityGroup>(u"Cases"_s);
        group->setItemEntityTypeValue(8);
        memo = named<VKTMemo>(u"Notes"_s);
    });
    RecordingLauncher launcher;
    const QList<VKTTag *> tags = codes();
    // The quotation comes before the document it hangs on, so it is deleted while its document
    // still exists.
    const QList<std::pair<const char *, Platform::Object *>> shown {
        { "code", tags.at(0) }, { "quotation", quotation }, { "document", document },
        { "group", group },     { "memo", memo },
    };
    for (const auto &[what, object] : shown) {
        SCOPED_TRACE(what);
        inspect({ object });
        ASSERT_FALSE(area->inspectors().isEmpty());
        context()->deleteObject(static_cast<Platform::ManagedObject *>(object));
        context()->processPendingChanges();
        // Lets the area react to the deletion first, so the calls below meet the panes as a user
        // would find them.
        settle();
        // What a pane still offers after the deletion changes nothing stored and opens nothing.
        if (auto *tagPane = pane<VKTTagInspector>()) {
            // Asks for No Color with the inspected object gone; for a pane that holds a code no
            // longer stored this must be harmless.
            tagPane->didChooseColor(&VKTColorTableController::sharedColorTableController(),
                                    nullptr);
        }
        if (auto *documentPane = pane<VKTDocumentInspector>())
            documentPane->openLocation(nullptr);
        // Collects the name fields after the deletion, with null where the area has no such pane.
        const QList<Platform::TextField *> fields {
            pane<VKTTagInspector>() ? pane<VKTTagInspector>()->nameTextField() : nullptr,
            pane<VKTQuotationInspector>() ? pane<VKTQuotationInspector>()->nameTextField()
                                          : nullptr,
            pane<VKTDocumentInspector>() ? pane<VKTDocumentInspector>()->nameTextField() : nullptr,
            pane<VKTGroupInspector>() ? pane<VKTGroupInspector>()->nameTextField() : nullptr,
            pane<VKTMemoInspector>() ? pane<VKTMemoInspector>()->nameTextField() : nullptr,
        };
        for (Platform::TextField *field : fields) {
            // Fields that are disabled or hidden cannot be typed into by a user, so they are
            // passed over.
            if (!field || !field->isEnabled() || !field->isVisible())
                continue;
            Platform::Error error;
            // The answer is ignored on purpose. Refusing the name and accepting it without effect
            // are both fine; the stored names decide.
            typeAndCommit(field, u"After the deletion"_s, &error);
        }
        settle();
        // Two codes existed and the first round deletes one, so at least one must be left after
        // each round.
        EXPECT_TRUE(Store::findAll(*context(), VKTTag::entityName(), {}, {}, nullptr).size() >= 1);
        for (const QString &entity :
             { VKTTag::entityName(), VKTQuotation::entityName(), VKTDocument::entityName(),
               VKTEntityGroup::entityName(), VKTMemo::entityName() }) {
            // Looks through the remaining objects of five kinds by their name key, so a rename
            // that landed on a neighbour of the deleted object is found.
            for (Platform::ManagedObject *found :
                 Store::findAll(*context(), entity, {}, {}, nullptr))
                EXPECT_NE(found->valueForKey(u"name"_s).toString(), u"After the deletion"_s);
        }
    }
    // Checked after the last round, so it covers the location calls made after each of the
    // deletions, Berlin's included.
    EXPECT_TRUE(launcher.urls.isEmpty());
}
