// The split-code window of an open project: the table's ticks by check box, selection and
// keys, a removed column, the placeholder; Done as one undo step with the comments copied;
// Delete, Keep and Cancel once every quotation left the original code; a rename of the
// original code while the window is open; the code deleted; the saved state and bad values of
// it; the project's kind (one window per code, "TagID").

#include "CodingToolsUI/VKTSplitTagWindowController.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "CodingTools/VKTSplitTagAssignments.h"
#include "CodingToolsUI/VKTSplitTagTableArea.h"
#include "CodingToolsUI/VKTSplitTagTableView.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Holds the application's one beep sink for as long as it lives. The destructor sets the sink to
// null and does not bring back an earlier one, so two of these must not overlap: the end of the
// inner one would stop the outer one counting.
class SplitBeeps : public Platform::BeepSink
{
public:
    SplitBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~SplitBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Answers every sheet with the given button and records the alerts' texts.
class SplitAlertAnswers : public Platform::AlertPresenter
{
public:
    // The answer is fixed for the object's life, so a test that needs another answer makes another
    // presenter. The destructor clears the presenter, so this object has to live until the alert
    // under test has been answered.
    explicit SplitAlertAnswers(Platform::ModalResponse answer)
        : response(answer)
    {
        Platform::Alert::setPresenter(this);
    }
    ~SplitAlertAnswers() override { Platform::Alert::setPresenter(nullptr); }
    // The texts are copied into plain strings before the answer goes back, so a test can check
    // them after the alert itself is gone.
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        shown.append({ alert.messageText(), alert.informativeText(), alert.buttonTitles() });
        return response;
    }
    // Runs the handler before beginSheet returns, with no event loop in between. Work that the
    // controller puts off after the answer still needs events processed before a test checks it.
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    struct Shown
    {
        QString message;
        QString informative;
        QStringList buttons;
    };
    Platform::ModalResponse response;
    QList<Shown> shown;
};

// Each test starts with one saved code, "Trust", that has three quotations and one comment, and
// with its split window open. The raw pointers to the code and the quotations are good only while
// the context lives.
class SplitTagWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = fixture.openSavedProject(1);
        ASSERT_TRUE(project);
        context = project->managedObjectContext();
        VKTRelation::createDefaultRelationsForManagedObjectContext(context.get());
        // value(0) gives a null pointer for an empty result and the cast passes it on, so the
        // assertion below catches a missing code as well as an object of another class.
        tag = dynamic_cast<VKTTag *>(
            Platform::ObjectStoreConvenience::findAll(*context, VKTTag::entityName()).value(0));
        ASSERT_TRUE(tag);
        tag->setName(u"Trust"_s);
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setName(u"Interview"_s);
        document->setNumberValue(1);
        auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        for (int i = 0; i < 3; ++i) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            quotation->setLayer(layer);
            quotation->setNumberValue(i + 1);
            // The ranges start at 0, 10 and 20 with a length of 5, so they never overlap. Number
            // and position both rise with i, so sorting by either gives the order of the
            // quotations list.
            const VKTTextLocator locator(VKTNaturalRangeMake(quint64(i) * 10, 5));
            quotation->setLocatorObject(&locator);
            auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
            coding->setSource(tag);
            coding->setTarget(quotation);
            quotations.append(quotation);
        }
        auto *comment = VKTComment::insertInManagedObjectContext(context.get());
        comment->setPlainText(u"Mind the context."_s);
        comment->setTag(tag);
        context->processPendingChanges();
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
        open();
    }
    void TearDown() override
    {
        // The pointer is null when a test has already deleted the window or set-up stopped before
        // opening it. Window and controller go before the project closes; the one test that closes
        // the project itself is why isClosed() is asked first.
        if (controller)
            controller->close();
        delete controller.data();
        if (!project->isClosed())
            project->close(true);
    }
    void open()
    {
        // Opens the window for whatever code tag points to at the moment, so a test can change tag
        // and open again. The earlier controller must be deleted first, as its pointer is
        // overwritten here.
        controller = new VKTSplitTagWindowController(tag);
        controller->setProjectController(project);
        controller->showWindow(nullptr);
        // A failed assertion in a helper returns only from the helper, here before table() would
        // reach through a null area; the calling test itself goes on.
        ASSERT_TRUE(controller->tableArea());
        table()->resize(500, 300);
    }
    VKTSplitTagTableArea *area() const { return controller->tableArea(); }
    VKTSplitTagTableView *table() const { return area()->tableView(); }
    // The ticks of a row as "O" and the new codes' first letters, as the table shows them.
    QString ticks(qint64 row) const
    {
        QString shown;
        // Column 0 is the original code, column 1 the quotation and column n + 2 the new code n.
        // With the names A and B, a row ticked in columns 0 and 3 reads "OB". Tests that use this
        // need names with different first letters, none of them O.
        for (qint64 column = 0; column < 2 + controller->tagNames().size(); ++column)
            if (column != 1 && area()->valueForRow(row, column))
                shown += column == 0 ? u'O' : controller->tagNames().at(column - 2).front();
        return shown;
    }
    VKTTag *codeNamed(const QString &name) const
    {
        // A name that no code has ends as a null pointer, which the tests use to check that a code
        // was not created or is gone.
        return dynamic_cast<VKTTag *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
            *context, VKTTag::entityName(), u"name"_s, name));
    }
    QSet<VKTQuotation *> quotationsOf(VKTTag *code) const
    {
        const QList<VKTQuotation *> coded = VKTSplitTagTableArea::codedQuotations(code);
        // A set, so that comparisons do not depend on the order in which the links are returned.
        return QSet<VKTQuotation *>(coded.cbegin(), coded.cend());
    }
    void press(Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        // Sent straight to the table, so the key does not depend on keyboard focus, and handled
        // before the call returns, so the ticks can be checked on the next line.
        QApplication::sendEvent(table(), &event);
    }
    // The false replaces the earlier selection instead of extending it.
    void selectRows(const Platform::IndexSet &rows) { table()->selectRowIndexes(rows, false); }

    // Members are destroyed in reverse order, so the context and the project are released before
    // the fixture that made the project.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> project;
    std::shared_ptr<VKTManagedObjectContext> context;
    VKTTag *tag = nullptr;
    QList<VKTQuotation *> quotations;
    // A guarded pointer, as the window can be deleted outside the test's own delete; it then reads
    // as null instead of dangling.
    QPointer<VKTSplitTagWindowController> controller;
};

} // namespace

TEST_F(SplitTagWindow, NamesAreCleanedOnceAndNeverTheOriginals)
{
    EXPECT_FALSE(controller->doneButton()->isEnabled());
    // Five inputs leave two names. The first loses its outer spaces and line break, the second is
    // the original's name, the third holds only invisible characters and a space, and the fourth
    // equals the first once that is cleaned. Duplicates are therefore judged after cleaning.
    controller->addTagNames({ u"  Trust: early\n"_s, u"Trust"_s, u"\u200B \u00AD"_s,
                              u"Trust: early"_s, u"Trust: late"_s });
    EXPECT_EQ(controller->tagNames(), QStringList({ u"Trust: early"_s, u"Trust: late"_s }));
    EXPECT_TRUE(controller->doneButton()->isEnabled());
    // The columns: original, quotations, then each name behind the prefix.
    QStringList identifiers;
    for (Platform::TableColumn *column : table()->tableColumns())
        identifiers.append(column->identifier());
    // The name follows the prefix as it is, so "Tag:Trust: early" holds two colons. Code that
    // takes the name out of an identifier has to cut at the prefix, not at the last colon.
    EXPECT_EQ(
        identifiers,
        QStringList({ u"VKTSplitTagTableColumnOriginalTag"_s, u"VKTSplitTagTableColumnCodings"_s,
                      u"VKTSplitTagTableColumnTag:Trust: early"_s,
                      u"VKTSplitTagTableColumnTag:Trust: late"_s }));
    EXPECT_EQ(area()->quotations(), quotations);
    EXPECT_FALSE(area()->placeholderView()->isVisible());
}

// Names of one stem too long for their columns keep their ends in the headers: each header
// shows what its column is.
TEST_F(SplitTagWindow, LongNamesOfOneStemStayApartInTheHeaders)
{
    // The two names differ only in their last word, so a header that cut off the end would draw
    // both alike.
    controller->addTagNames(
        { u"Knowledge of the town: early"_s, u"Knowledge of the town: late"_s });
    Platform::TableHeaderView *header = table()->headerView();
    ASSERT_TRUE(header);
    QCoreApplication::processEvents();
    // The pixels are compared because the title strings differ in any case; only the drawn header
    // shows whether the difference survives the shortening.
    const QImage shown = header->grab().toImage();
    const auto section = [&](int column) {
        // Guards the premise of the test: in wide columns both names would fit and the comparison
        // would prove nothing. It is an EXPECT because a fatal assertion cannot be used in a
        // lambda that returns a value.
        EXPECT_LE(header->sectionSize(column), 80);
        return shown.copy(QRect(header->sectionViewportPosition(column), 0,
                                header->sectionSize(column), shown.height()));
    };
    // Images of different sizes compare as unequal whatever they show, so the widths must match
    // before the pictures say anything about the text.
    ASSERT_EQ(header->sectionSize(2), header->sectionSize(3));
    EXPECT_NE(section(2), section(3));
}

TEST_F(SplitTagWindow, TicksBySelectionAndKeys)
{
    SplitBeeps beeps;
    controller->addTagNames({ u"A"_s, u"B"_s });
    // A check box in a selected row applies to every selected row, in another row to that one.
    selectRows(Platform::IndexSet({ 0, 1 }));
    // Row 1 is in the selection, so row 0 gets A as well. The first tick for a new code also takes
    // the original's tick away: both rows go from "O" to "A", and the unselected row 2 keeps "O".
    area()->selectRow(1, 2, true);
    EXPECT_EQ(ticks(0), u"A"_s);
    EXPECT_EQ(ticks(1), u"A"_s);
    EXPECT_EQ(ticks(2), u"O"_s);
    area()->selectRow(2, 3, true);
    EXPECT_EQ(ticks(2), u"B"_s);
    EXPECT_EQ(ticks(0), u"A"_s);

    // Keys act on the selection, with the value from the row selected last.
    selectRows(Platform::IndexSet(0));
    // Digit n stands for the new code n, so 2 ticks B in column 3 and row 0 goes from "A" to "AB".
    // Space acts on the original's column and can add its tick again beside the new codes, giving
    // "OAB".
    press(Qt::Key_2, u"2"_s);
    EXPECT_EQ(ticks(0), u"AB"_s);
    press(Qt::Key_Space, u" "_s);
    EXPECT_EQ(ticks(0), u"OAB"_s);
    // A digit with a modifier or from the keypad gets the table's own handling.
    press(Qt::Key_1, u"1"_s, Qt::KeypadModifier);
    press(Qt::Key_1, u"1"_s, Qt::ShiftModifier);
    EXPECT_EQ(ticks(0), u"OAB"_s);
    EXPECT_EQ(beeps.count, 0);
    // A digit beyond the new codes, the quotation column, a row that is not there: beeps.
    press(Qt::Key_3, u"3"_s);
    area()->selectRow(0, 1, true);
    area()->selectRow(7, 0, true);
    EXPECT_EQ(beeps.count, 3);
    EXPECT_EQ(ticks(0), u"OAB"_s);

    // The exclusive mode: keys always set, and a tick clears the others.
    controller->setMutuallyExclusive(true);
    EXPECT_EQ(ticks(0), u"OAB"_s) << "switching the mode changes no tick";
    press(Qt::Key_1, u"1"_s);
    EXPECT_EQ(ticks(0), u"A"_s);
    // The second press separates setting from toggling: a toggle would clear A here and leave the
    // row empty.
    press(Qt::Key_1, u"1"_s);
    EXPECT_EQ(ticks(0), u"A"_s);

    // Without a selected row a key beeps.
    table()->deselectAll();
    const int before = beeps.count;
    press(Qt::Key_Space, u" "_s);
    // The table may keep a row selected despite deselectAll(). The beep is expected only if the
    // selection is really empty; otherwise the count must stay as it was.
    EXPECT_EQ(beeps.count, before + (table()->selectedRow() < 0 ? 1 : 0));
}

TEST_F(SplitTagWindow, TheCheckBoxesShowAndSetTheTicks)
{
    controller->addTagNames({ u"A"_s });
    table()->show();
    // Cell views may only exist after events have run, so the test waits for the one at column 2,
    // row 1 before looking for its check box.
    TavrelTest::processEventsUntil([&] { return table()->viewAtColumn(2, 1, true) != nullptr; });
    QWidget *cell = table()->viewAtColumn(2, 1, true);
    ASSERT_TRUE(cell);
    auto *box = cell->findChild<QCheckBox *>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isChecked());
    // A click on the real widget covers the way from the cell to the stored tick, which the tests
    // that call selectRow() directly do not touch.
    box->click();
    EXPECT_EQ(ticks(1), u"A"_s);
    auto *original = table()->viewAtColumn(0, 1, true)->findChild<QCheckBox *>();
    ASSERT_TRUE(original);
    EXPECT_FALSE(original->isChecked()) << "the row's original tick follows the rules";
}

TEST_F(SplitTagWindow, ARemovedColumnTakesItsTicksAndNothingReturns)
{
    SplitBeeps beeps;
    controller->addTagNames({ u"A"_s, u"B"_s });
    area()->selectRow(0, 2, true);
    area()->selectRow(1, 3, true);
    // Removal goes by the column identifier, not the bare name. Row 0 had only A and ends with no
    // tick at all, so a row without any code is a valid state of the table.
    area()->removeCode(u"VKTSplitTagTableColumnTag:A"_s);
    EXPECT_EQ(controller->tagNames(), QStringList { u"B"_s });
    EXPECT_EQ(ticks(0), u""_s) << "the removed code's quotation does not return to the original";
    EXPECT_EQ(ticks(1), u"B"_s);
    EXPECT_EQ(table()->numberOfColumns(), 3);
    // A header that is not a new code's: a beep.
    area()->removeCode(u"VKTSplitTagTableColumnOriginalTag"_s);
    area()->removeCode(u"VKTSplitTagTableColumnTag:A"_s);
    EXPECT_EQ(beeps.count, 2);
}

TEST_F(SplitTagWindow, DoneSplitsInOneUndoStepWithTheComments)
{
    controller->addTagNames({ u"Early"_s, u"Late"_s });
    // Row 2 stays unticked for the new codes, so the original keeps one quotation and Done can
    // finish without asking what to do with an emptied code.
    area()->selectRow(0, 2, true);
    area()->selectRow(1, 3, true);
    controller->done(controller->doneButton());
    EXPECT_FALSE(controller->window()->isVisible());
    VKTTag *early = codeNamed(u"Early"_s);
    VKTTag *late = codeNamed(u"Late"_s);
    ASSERT_TRUE(early && late);
    EXPECT_EQ(quotationsOf(early), QSet { quotations[0] });
    EXPECT_EQ(quotationsOf(late), QSet { quotations[1] });
    EXPECT_EQ(quotationsOf(tag), QSet { quotations[2] });
    // Nothing in this test turns the copying on, so the check also pins it as the default.
    ASSERT_EQ(early->comments().size(), 1);
    EXPECT_EQ(early->comments().first()->plainText(), u"Mind the context."_s);
    EXPECT_EQ(project->undoManager()->undoActionName(), u"Split Code"_s);
    // One undo has to take back the new codes and the moved quotations together. Were they
    // separate steps, "Early" would still exist or the original would have fewer than three
    // quotations.
    project->undoManager()->undo();
    context->processPendingChanges();
    EXPECT_EQ(codeNamed(u"Early"_s), nullptr);
    EXPECT_EQ(quotationsOf(tag).size(), 3);
}

TEST_F(SplitTagWindow, AnEmptiedOriginalAsksDeleteKeepOrCancel)
{
    using R = Platform::ModalResponse;
    // The answers count up from the first button in the order of the titles: Delete is +0, Keep +1
    // and Cancel +2. Cancel comes first in the list because it leaves the window open, and the
    // next case goes on with that same window.
    const struct
    {
        const char *name;
        R answer;
        bool windowOpen;
        bool originalLeft;
    } cases[] = {
        { "Cancel keeps the window and changes nothing", R(Platform::ModalResponseFirstButton + 2),
          true, true },
        { "Keep leaves the code without quotations", Platform::ModalResponseFirstButton + 1, false,
          true },
        { "Delete deletes the original code", Platform::ModalResponseFirstButton, false, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        if (!controller)
            open();
        controller->addTagNames({ u"All"_s });
        // The range is start and length, so rows 0 to 2 are selected and the single tick below
        // moves every quotation to "All", leaving the original empty.
        selectRows(Platform::IndexSet(Platform::Range { 0, 3 }));
        area()->selectRow(0, 2, true);
        SplitAlertAnswers answers(row.answer);
        controller->done(controller->doneButton());
        // The sheet's handler runs after the sheet has gone.
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return !controller || !controller->noRemainingQuotationsAlert(); }));
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].message, u"Delete original code?"_s);
        EXPECT_EQ(answers.shown[0].informative,
                  u"The original code is no longer assigned to any quotations."_s);
        EXPECT_EQ(answers.shown[0].buttons, QStringList({ u"Delete"_s, u"Keep"_s, u"Cancel"_s }));
        EXPECT_EQ(controller && controller->window()->isVisible(), row.windowOpen);
        VKTTag *original = codeNamed(u"Trust"_s);
        EXPECT_EQ(original != nullptr, row.originalLeft);
        if (row.windowOpen) {
            EXPECT_EQ(codeNamed(u"All"_s), nullptr);
            EXPECT_EQ(quotationsOf(tag).size(), 3);
        } else {
            EXPECT_EQ(quotationsOf(codeNamed(u"All"_s)).size(), 3);
            if (original)
                EXPECT_TRUE(quotationsOf(original).isEmpty());
            // Undo puts the data back for the next case. The code is looked up again by name
            // because the old pointer cannot be relied on after a deletion, and the window is
            // deleted so that the next round opens one for the code found.
            project->undoManager()->undo();
            context->processPendingChanges();
            tag = codeNamed(u"Trust"_s);
            ASSERT_TRUE(tag);
            delete controller.data();
        }
    }
}

TEST_F(SplitTagWindow, ARenamedOriginalKeepsItsQuotationsAndIsNoNewCode)
{
    controller->addTagNames({ u"Early"_s });
    area()->selectRow(0, 2, true);
    // Renamed while the window is open: its set must not go to a new code of the old name.
    tag->setName(u"Confidence"_s);
    // Delivers the pending change to the window at once; without it the label and the header
    // checked below could still show the old name.
    context->processPendingChanges();
    EXPECT_EQ(controller->tagNameLabel()->text(), u"Confidence"_s);
    EXPECT_EQ(table()->tableColumns().first()->headerToolTip(), u"Confidence"_s);
    EXPECT_TRUE(table()->tableColumns().first()->title().endsWith(u" Confidence"_s));
    controller->done(controller->doneButton());
    EXPECT_EQ(codeNamed(u"Trust"_s), nullptr);
    EXPECT_EQ(quotationsOf(tag), QSet({ quotations[1], quotations[2] }));
    EXPECT_EQ(quotationsOf(codeNamed(u"Early"_s)), QSet { quotations[0] });
}

TEST_F(SplitTagWindow, ANameThatBecomesTheOriginalsIsDropped)
{
    controller->addTagNames({ u"Early"_s, u"Late"_s });
    // The rule that a new code may not carry the original's name also holds after the names were
    // added: the rename makes "Late" the original's name, so its column goes and "Early" stays.
    tag->setName(u"Late"_s);
    context->processPendingChanges();
    EXPECT_EQ(controller->tagNames(), QStringList { u"Early"_s });
}

TEST_F(SplitTagWindow, DeletingTheOriginalHidesTheWindowAndDoneOnlyBeeps)
{
    SplitBeeps beeps;
    controller->addTagNames({ u"Early"_s });
    context->deleteObject(tag);
    context->processPendingChanges();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(controller->originalTag(), nullptr);
    EXPECT_EQ(area()->originalTag(), nullptr);
    // The controller outlives its code here. Done must end with a beep and must not create
    // "Early", although that name had been entered before the deletion.
    controller->done(controller->doneButton());
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(codeNamed(u"Early"_s), nullptr);
    // The deletion saved: later changes reach the window without the code.
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    // Any change will do: it sends one more notification, which a window still holding the deleted
    // code would answer by reading it.
    quotations[0]->setNumberValue(7);
    context->processPendingChanges();
    EXPECT_TRUE(area()->quotations().isEmpty());
}

TEST_F(SplitTagWindow, ACodeWithoutQuotationsShowsThePlaceholderAndAsksAtOnce)
{
    auto *empty = VKTTag::insertInManagedObjectContext(context.get());
    empty->setName(u"Empty"_s);
    context->processPendingChanges();
    // The window from set-up has to go first, as open() overwrites the only pointer to it.
    controller->close();
    delete controller.data();
    tag = empty;
    open();
    EXPECT_TRUE(area()->quotations().isEmpty());
    EXPECT_FALSE(area()->placeholderView()->isHidden());
    EXPECT_EQ(area()->placeholderView()->string(), u"Code is not assigned to any quotations"_s);
    controller->addTagNames({ u"New"_s });
    SplitAlertAnswers answers(Platform::ModalResponse(Platform::ModalResponseFirstButton + 2));
    // No tick was changed, yet the question comes, because it depends on the original having no
    // quotations and not on any having been moved. The count is checked without processing events,
    // so the alert must appear within this call.
    controller->done(controller->doneButton());
    EXPECT_EQ(answers.shown.size(), 1);
}

TEST_F(SplitTagWindow, SavedStateRoundTripAndBadValues)
{
    controller->addTagNames({ u"Early"_s, u"Late"_s });
    area()->selectRow(0, 2, true);
    controller->setMutuallyExclusive(true);
    controller->setCopyComments(false);
    // Copied by value, so the state survives the deletion of the controller it came from.
    const QVariantMap state = *controller->stateDataForRestoration();
    EXPECT_EQ(state.value(u"TagNames"_s).toStringList(), QStringList({ u"Early"_s, u"Late"_s }));
    EXPECT_EQ(state.value(u"MutuallyExclusive"_s), QVariant(true));
    EXPECT_EQ(state.value(u"CopyComments"_s), QVariant(false));
    EXPECT_TRUE(state.contains(u"Frame"_s));

    controller->close();
    delete controller.data();
    open();
    QVariantMap saved = state;
    // The original's own name among the saved names is dropped; names start without ticks.
    saved.insert(u"TagNames"_s, QStringList({ u"Trust"_s, u"Early"_s, u"Late"_s }));
    controller->restoreStateWithData(saved);
    EXPECT_EQ(controller->tagNames(), QStringList({ u"Early"_s, u"Late"_s }));
    EXPECT_TRUE(controller->isMutuallyExclusive());
    EXPECT_FALSE(controller->copiesComments());
    // Row 0 was ticked for "Early" when the state was taken. Only the names come back, so the row
    // starts at the original again.
    EXPECT_EQ(ticks(0), u"O"_s);
    EXPECT_FALSE(controller->stateDataForRestoration()->isEmpty());

    // Values of the wrong type count as absent; non-strings and names that clean to nothing
    // are left out.
    const QRect frame = controller->window()->geometry();
    controller->restoreStateWithData(
        { { u"Frame"_s, u"{{0, 0}, {0, 0}}"_s },
          { u"TagNames"_s, QVariantList { 7, u" "_s, u"Middle"_s, QVariantMap() } },
          { u"MutuallyExclusive"_s, u"no"_s },
          { u"CopyComments"_s, 0 } });
    EXPECT_EQ(controller->window()->geometry(), frame);
    // A size under one point would round to an empty window.
    controller->restoreStateWithData({ { u"Frame"_s, u"{{10, 10}, {0.4, 300}}"_s } });
    EXPECT_EQ(controller->window()->geometry(), frame);
    EXPECT_EQ(controller->tagNames(), QStringList { u"Middle"_s });
    EXPECT_TRUE(controller->isMutuallyExclusive());
    EXPECT_FALSE(controller->copiesComments());
    // A plain string is not read as a list of one name and leaves the window without names. That
    // differs from a state with no "TagNames" key, such as the frame-only one above, which kept
    // "Middle".
    controller->restoreStateWithData({ { u"TagNames"_s, u"Early"_s } });
    EXPECT_TRUE(controller->tagNames().isEmpty());
    EXPECT_FALSE(controller->stateDataForRestoration()->contains(u"TagNames"_s));
}

// A window the event loop has not deleted yet when its project closes: the context it watched is
// gone, and a later context at the same address (the centre matches senders by address) must not
// reach it, as its code went with the old context.
TEST_F(SplitTagWindow, AWindowOutlivingItsContextIgnoresALaterContextAtTheSameAddress)
{
    // Kept only as a number to compare; the test never reads through it once the context is gone.
    const void *address = context.get();
    const std::weak_ptr<VKTManagedObjectContext> watched = context;
    project->close(true);
    context.reset();
    // These objects belonged to the context, so the pointers are dropped with it and nothing later
    // in the test or in TearDown can use them.
    tag = nullptr;
    quotations.clear();
    ASSERT_TRUE(watched.expired()) << "the project's context is still held";
    ASSERT_TRUE(controller);
    // Posting with the old address plays the part of a later context placed there. The window must
    // not react, since its code no longer exists; the check below shows that it is still alive and
    // was there to be reached.
    Platform::NotificationCenter::defaultCenter().post(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, address);
    EXPECT_TRUE(controller);
}

// The project's kind: one window per code, saved with the code's UUID in upper case without
// braces.
TEST_F(SplitTagWindow, TheKindKeysTheWindowByItsCode)
{
    VKTSplitTagWindowController::install();
    const VKTProjectWindowKind *kind = VKTProjectWindowKinds::kind("VKTSplitTagWindowController");
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->keyOf(controller).originalTag, tag);
    const QVariantMap keys = kind->writeKeys(controller);
    EXPECT_EQ(keys.value(u"TagID"_s).toString(),
              tag->UUID().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(keys.value(u"TagID"_s).toString().contains(u'{'));
    // The list of kinds is shared by the whole test process, so the entry is taken out again
    // before other tests run.
    VKTProjectWindowKinds::unregisterKind("VKTSplitTagWindowController");
}

// On an opened project: "Split Code…" shows one window per code, and a saved entry is read back
// by the code's UUID; an unknown or malformed "TagID" restores nothing.
TEST(SplitTagProjectWindow, OneWindowPerCodeAndTheSavedCodeID)
{
    // The hooks, the windowed controller and the window kinds are put in place before the project
    // is opened, since opening it has to yield a controller that knows about windows.
    VKTPresentationModelHooks::install();
    VKTQueryModelHooks::install();
    VKTWindowedProjectController::install();
    VKTProjectWindowKinds::registerProjectWindowKind();
    VKTSplitTagWindowController::install();
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(2);
    VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
    const std::shared_ptr<VKTProjectController> controller
        = fixture.open(VKTProjectControllerOptionSkipPassword);
    ASSERT_TRUE(controller);
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(controller.get());
    ASSERT_TRUE(windowed);
    QList<VKTTag *> tags;
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *controller->managedObjectContext(), VKTTag::entityName()))
        tags.append(dynamic_cast<VKTTag *>(object));
    ASSERT_EQ(tags.size(), 2);
    // Collects anew on each call, so the result follows windows opened in between; windows of
    // other classes fail the cast and are skipped.
    const auto splits = [&] {
        QList<VKTSplitTagWindowController *> found;
        for (VKTWindowController *window : windowed->windowControllers())
            if (auto *split = dynamic_cast<VKTSplitTagWindowController *>(window))
                found.append(split);
        return found;
    };
    windowed->openSplitTagForTag(tags[0]);
    // The repeated call must come back to the window already open for this code: three calls, two
    // windows.
    windowed->openSplitTagForTag(tags[0]);
    windowed->openSplitTagForTag(tags[1]);
    ASSERT_EQ(splits().size(), 2);
    EXPECT_EQ(splits()[0]->originalTag(), tags[0]);
    EXPECT_EQ(splits()[1]->originalTag(), tags[1]);

    const VKTProjectWindowKind *kind = VKTProjectWindowKinds::kind("VKTSplitTagWindowController");
    ASSERT_TRUE(kind);
    // The second window is used on purpose: a reader that simply returned the first code would
    // pass with the first one.
    const QVariantMap entry = kind->writeKeys(splits()[1]);
    const std::optional<VKTWindowKindKey> key = kind->readKey(*windowed, entry);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->originalTag, tags[1]);
    // In order: text that is no UUID, a number, an invalid variant, and a well-formed UUID that no
    // code has. The last shows that the form alone is not enough; the code must be found in the
    // project.
    for (const QVariant &bad : { QVariant(u"not a UUID"_s), QVariant(42), QVariant(),
                                 QVariant(QUuid::createUuid().toString(QUuid::WithoutBraces)) })
        EXPECT_EQ(kind->readKey(*windowed, { { u"TagID"_s, bad } }), std::nullopt)
            << bad.toString().toStdString();

    controller->closeImmediately();
    // The condition is never true, so this runs the event loop for the full 30 ms and lets pending
    // deletions of the closed windows happen while the fixture still exists.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    VKTProjectController::setMaker({});
    VKTProjectWindowKinds::unregisterKind("VKTSplitTagWindowController");
}
