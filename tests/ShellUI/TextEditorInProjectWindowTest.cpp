// A text document opened in the project window of a project opened from the library window, as
// the application opens it: the text editor shows the text; a table rebuilt on the way is stored
// without an undo step and leaves the user's own changes as they were; the same document opens
// once; deleting it closes its editor; the project closes with the editor open; the coding, copy
// and delete commands act on the passage selected in the text or on the selected quotations; the
// Edit menu's Undo item names the rename typed in the inspector.

#include "LibraryWindowFixture.h"

#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "InspectorsUI/VKTDocumentInspector.h"
#include "InspectorsUI/VKTInspectorArea.h"
#include "Library/VKTProjectLibraryController.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Shell/VKTConstants.h"
#include "TextViewUI/VKTTextView.h"

#include <QPointer>
#include <QTest>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

constexpr std::chrono::seconds textPageWait(30);

class TextEditorInProjectWindow : public ::testing::Test, public LibraryWindowFixture
{
protected:
    TextEditorInProjectWindow()
    {
        VKTWindowedProjectController::install();
        VKTProjectWindowController::install();
        VKTEditorsUI::install();
        Platform::UserDefaults::standardUserDefaults().setBool(
            true, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
    }
    ~TextEditorInProjectWindow() override
    {
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTProjectController::setMaker({});
    }

    bool openAlphasWindow()
    {
        project = openAlpha();
        VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
        if (!windowed || windowed->projectWindowControllers().size() != 1)
            return false;
        projectWindow = dynamic_cast<VKTProjectWindowController *>(
            windowed->projectWindowControllers().first());
        return projectWindow;
    }

    // A text document of \a html without a stored table (imported before tables were stored).
    VKTDocument *textDocumentWithoutTable(const QString &html)
    {
        const auto context = project->managedObjectContext();
        Platform::ManagedObjectContext *libraryContext
            = VKTModel::libraryManagedObjectContext(context.get()).get();
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(1);
        document->setName(u"Interview 1"_s);
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project->project());
        auto *medium = VKTMedium::insertInManagedObjectContext(context.get());
        medium->setName(document->name());
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, libraryContext));
        document->setMedium(medium);
        VKTLayer::insertInManagedObjectContext(context.get())->setDocument(document);
        context->processPendingChanges();
        return document;
    }

    VKTTextDocumentEditorArea *openAndLoad(VKTDocument *document)
    {
        auto *editor
            = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->openDocument(document));
        EXPECT_TRUE(editor);
        if (!editor)
            return nullptr;
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor->hasLoadedText(); }, textPageWait));
        return editor;
    }

    // Closes every project, discarding unsaved changes.
    bool closeDiscarding()
    {
        project->setCloseQuestion(
            [](const QString &) { return VKTProjectController::CloseAnswerDiscard; });
        return library->closeAll();
    }

    std::shared_ptr<VKTProjectController> project;
    VKTProjectWindowController *projectWindow = nullptr;
};

const QString interviewHtml = u"<html><body><p id=\"1\">Hello brave new world</p></body></html>"_s;

TEST_F(TextEditorInProjectWindow, TheRebuiltTableIsStoredWithoutTouchingTheUsersChanges)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    Platform::Error saveError;
    ASSERT_TRUE(project->save(&saveError)) << saveError.debugDescription().toStdString();
    Platform::UndoManager *undo = project->undoManager();
    undo->removeAllActions();
    project->updateChangeCount(VKTProjectController::ChangeCleared);

    // The user's own unsaved change, the last undo step.
    undo->beginUndoGrouping();
    auto *tag = VKTTag::insertInManagedObjectContext(project->managedObjectContext().get());
    tag->setName(u"Alpha"_s);
    project->managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    undo->setActionName(u"Create Code"_s);
    project->updateChangeCount(VKTProjectController::ChangeDone);

    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->lookupTable());
    EXPECT_TRUE(editor->lookupTable()->string().contains(u"Hello brave new world"_s));
    EXPECT_TRUE(document->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable))
        << "the rebuilt table is stored";
    EXPECT_EQ(undo->undoActionName(), u"Create Code"_s) << "no undo step for the table";
    EXPECT_TRUE(project->isEdited()) << "the user's change is still unsaved";
    EXPECT_FALSE(project->managedObjectContext()->hasChanges()) << "autosaved with the table";
    undo->undo();
    EXPECT_FALSE(undo->canUndo()) << "the user's change was the only step";
    EXPECT_TRUE(document->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable))
        << "undoing the user's change keeps the table";

    EXPECT_EQ(projectWindow->openDocument(document), editor.data()) << "opened once";
    ASSERT_TRUE(closeDiscarding());
    EXPECT_TRUE(library->projectControllers().isEmpty());
    // The closed project's window stays with its editor; what is left must not reach the
    // closed store.
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
}

TEST_F(TextEditorInProjectWindow, DeletingTheDocumentClosesItsEditor)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    const auto context = project->managedObjectContext();
    context->deleteObject(document);
    context->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    EXPECT_EQ(projectWindow->areaForDocument(document), nullptr);
    context->undoManager()->undo();
    ASSERT_TRUE(closeDiscarding());
}

// New Text Document: an empty text document of a free name, opened in front in the project
// window with its text editable at once (the mark for new documents is used up by that first
// load); one undo takes the document back.
TEST_F(TextEditorInProjectWindow, ANewTextDocumentOpensInFrontReadyForTyping)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    const auto context = project->managedObjectContext();
    const auto documents = [&] {
        context->processPendingChanges();
        QList<VKTDocument *> all;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTDocument::entityName()))
            all.append(static_cast<VKTDocument *>(object));
        return all;
    };
    ASSERT_TRUE(documents().isEmpty());
    ASSERT_TRUE(windowed->performAction(u"newTextDocument:"_s, nullptr));
    ASSERT_EQ(documents().size(), 1);
    VKTDocument *document = documents().first();
    EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
    EXPECT_FALSE(document->name().isEmpty());
    const QPointer<VKTTextDocumentEditorArea> editor
        = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->areaForDocument(document));
    ASSERT_TRUE(editor) << "the new document opens";
    EXPECT_EQ(projectWindow->activeWorkArea(), editor.data()) << "in front";
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return editor->hasLoadedText(); }, textPageWait));
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->isContentEditable(); }, textPageWait));
    EXPECT_FALSE(document->isNewTextDocument());

    context->undoManager()->undo();
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    ASSERT_TRUE(closeDiscarding());
}

class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

QStringList codeNames(VKTQuotation *quotation)
{
    QStringList names;
    for (const auto &link : quotation->sortedDirectedLinksFromTags()) {
        for (Platform::ManagedObject *end : { link->source(), link->target() }) {
            if (auto *tag = dynamic_cast<VKTTag *>(end))
                names << tag->name();
        }
    }
    return names;
}

VKTNaturalRange storedRange(VKTQuotation *quotation)
{
    const VKTLocatorPtr held = quotation->locatorObject();
    const auto *locator = dynamic_cast<const VKTTextLocator *>(held.get());
    return locator ? locator->naturalRange() : VKTNaturalRangeMakeNone();
}

TEST_F(TextEditorInProjectWindow, CodingCopyAndDeleteCommands)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    VKTLayer *layer = document->layers().first();
    ASSERT_EQ(editor->selectedLayer(), layer);
    Beeps beeps;

    // Nothing selected: the commands that need a selection beep and change nothing.
    editor->newQuotationFromSelection(nullptr);
    editor->deleteSelection(nullptr);
    editor->copy(nullptr);
    EXPECT_EQ(beeps.count, 3);
    EXPECT_TRUE(layer->quotations().isEmpty());
    if (!VKTLinkTagsToQuotationsAction::lastUsedTagNames()) {
        editor->assignTagsAgain(nullptr);
        EXPECT_EQ(beeps.count, 3) << "code again without last names: not even a beep";
    }

    // A passage selected in the text becomes a quotation at that passage.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(layer->quotations().size(), 1);
    VKTQuotation *brave = layer->quotations().first();
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { brave });

    // In vivo from the text: a new quotation coded with a code named after the passage (the
    // code-name rule trims the spaces of the selection).
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(5, 7));
    editor->assignTagInVivo(nullptr);
    ASSERT_EQ(layer->quotations().size(), 2);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    VKTQuotation *spaced = editor->selectedQuotations().first();
    EXPECT_NE(spaced, brave);
    EXPECT_EQ(storedRange(spaced), VKTNaturalRangeMake(5, 7));
    EXPECT_EQ(codeNames(spaced), QStringList { u"brave"_s });

    // In vivo of one selected quotation: coded with the code of its text.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 0));
    ASSERT_FALSE(editor->hasTemporarySelection());
    editor->setSelectedQuotations({ brave });
    editor->assignTagInVivo(nullptr);
    EXPECT_EQ(codeNames(brave), QStringList { u"brave"_s });

    // Copy of one quotation pastes its passage as plain text.
    editor->setSelectedQuotations({ brave });
    editor->copy(nullptr);
    EXPECT_EQ(Platform::Pasteboard::generalPasteboard()->stringForType(), u"brave"_s);

    // While the editor is in the window, every change of its selection is published.
    int published = 0;
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        u"VKTActiveQuotationsDidChange"_s, static_cast<Platform::Object *>(editor.data()),
        [&](const Platform::Notification &) { ++published; }, u"test"_s);
    editor->setSelectedQuotations({ spaced });
    editor->setSelectedQuotations({ brave });
    center.removeObserver(token);
    EXPECT_EQ(published, 2);

    // Delete removes the selected quotations and clears the selection.
    const int beepsBefore = beeps.count;
    editor->deleteSelection(nullptr);
    EXPECT_EQ(beeps.count, beepsBefore);
    EXPECT_EQ(layer->quotations(), QList<VKTQuotation *> { spaced });
    EXPECT_TRUE(editor->selectedQuotations().isEmpty());

    ASSERT_TRUE(closeDiscarding());
}

// Deleting a label unlinks it and hands the selection to its neighbour in the quotation's label
// order: the next one, else the one before, else the quotation itself.
TEST_F(TextEditorInProjectWindow, DeletingALabelSelectsItsNeighbour)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    VKTQuotation *brave = editor->selectedQuotations().first();

    const auto context = project->managedObjectContext();
    for (const QString &name : { u"A"_s, u"B"_s, u"C"_s }) {
        auto *tag = VKTTag::insertInManagedObjectContext(context.get());
        tag->setName(name);
        VKTLinkTagsToQuotationsAction::linkFromTag(
            tag, brave, nullptr, QDateTime::currentDateTimeUtc(), nullptr, context.get());
    }
    context->processPendingChanges();
    const auto labels = [&] {
        VKTMarginView::LabelObjects order;
        for (const auto &link : brave->sortedDirectedLinksFromTags())
            order.append(link);
        return order;
    };
    const auto namesOf = [](const VKTMarginView::LabelObjects &objects) {
        QStringList names;
        for (const auto &object : objects) {
            for (Platform::ManagedObject *end : { object->source(), object->target() }) {
                if (auto *tag = dynamic_cast<VKTTag *>(end))
                    names << tag->name();
            }
        }
        return names;
    };
    ASSERT_EQ(namesOf(labels()), (QStringList { u"A"_s, u"B"_s, u"C"_s }));
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());

    struct Step
    {
        QString deleted;
        QStringList left;
        QStringList selectedLabel;
    };
    const Step steps[] = {
        { u"B"_s, { u"A"_s, u"C"_s }, { u"C"_s } }, // in the middle: the next one
        { u"C"_s, { u"A"_s }, { u"A"_s } }, // the last of several: the one before
        { u"A"_s, {}, {} }, // the only one: the quotation
    };
    for (const Step &step : steps) {
        editor->setSelectedQuotations({});
        for (const auto &label : labels()) {
            if (namesOf({ label }) == QStringList { step.deleted })
                editor->setSelectedQuotationAssociations({ label });
        }
        ASSERT_EQ(namesOf(editor->selectedQuotationAssociations()), QStringList { step.deleted });
        editor->deleteSelection(nullptr);
        EXPECT_EQ(namesOf(labels()), step.left) << step.deleted.toStdString();
        EXPECT_EQ(namesOf(editor->selectedQuotationAssociations()), step.selectedLabel)
            << step.deleted.toStdString();
    }
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { brave });

    ASSERT_TRUE(closeDiscarding());
}

// Deleting selected quotations is one undo step: one Undo brings them all back, with their
// codes, and their overlays return to the text.
TEST_F(TextEditorInProjectWindow, DeletedQuotationsComeBackWithOneUndo)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    VKTLayer *layer = document->layers().first();
    editor->setShowOnlySelectedQuotations(false);
    QList<VKTQuotation *> made;
    for (VKTNaturalRange range : { VKTNaturalRangeMake(12, 3), VKTNaturalRangeMake(6, 5) }) {
        editor->textView()->setSelectedRange(range);
        editor->assignTagInVivo(nullptr);
        ASSERT_EQ(editor->selectedQuotations().size(), 1);
        made += editor->selectedQuotations();
    }
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return editor->textView()->overlays().size() == 2; }));

    editor->setSelectedQuotations(made);
    editor->deleteSelection(nullptr);
    EXPECT_TRUE(layer->quotations().isEmpty());
    EXPECT_TRUE(editor->selectedQuotations().isEmpty());
    EXPECT_EQ(editor->highlightedQuotation(), nullptr);
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return editor->textView()->overlays().isEmpty(); }));

    project->undoManager()->undo();
    EXPECT_EQ(layer->quotations().size(), 2);
    for (VKTQuotation *quotation : layer->quotations())
        EXPECT_EQ(codeNames(quotation).size(), 1) << "the codes come back with the quotations";
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return editor->textView()->overlays().size() == 2; }));

    ASSERT_TRUE(closeDiscarding());
}

// Updates scheduled just before the document is deleted run against a closed editor or not at
// all; nothing touches the editor after it is gone.
TEST_F(TextEditorInProjectWindow, PendingUpdatesOfADeletedDocument)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    editor->setShowOnlySelectedQuotations(false); // schedules an update of the view
    editor->setSelectedQuotations({});
    const auto context = project->managedObjectContext();
    context->deleteObject(document);
    context->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    context->undoManager()->undo();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_TRUE(closeDiscarding());
}

// A rename typed in the inspector's name field and committed with Return is the step the Edit
// menu's Undo item names while the field keeps the focus, as the step Undo takes back.
TEST_F(TextEditorInProjectWindow, UndoItemNamesTheRenameTypedInTheInspector)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    Platform::UndoManager *undo = project->undoManager();
    undo->removeAllActions();
    undo->beginUndoGrouping();
    VKTTag::insertInManagedObjectContext(project->managedObjectContext().get())
        ->setName(u"Alpha"_s);
    project->managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    undo->setActionName(u"Create Code"_s);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);

    Platform::Window *window = projectWindow->window();
    ASSERT_TRUE(window);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }));
    auto *area = qobject_cast<VKTInspectorArea *>(projectWindow->inspectorArea());
    ASSERT_TRUE(area);
    VKTDocumentInspector *inspector = nullptr;
    for (VKTInspector *candidate : area->inspectors()) {
        if (auto *found = dynamic_cast<VKTDocumentInspector *>(candidate))
            inspector = found;
    }
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return inspector->nameTextField() && inspector->nameTextField()->isVisible()
            && inspector->nameTextField()->text() == document->name();
    }));
    Platform::TextField *field = inspector->nameTextField();

    // The Edit menu's item, validated as when the menu opens.
    Platform::Menu edit(u"Edit"_s);
    Platform::MenuItem *item = edit.addItemWithTitle(u"Undo"_s, u"undo:"_s, u"z"_s);
    Platform::UserInterfaceValidation::validateAction(item);
    EXPECT_EQ(item->title(), u"Undo Create Code"_s);

    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClicks(field, u"Interview A"_s);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return document->name() == u"Interview A"_s; }));
    ASSERT_EQ(undo->undoActionName(), u"Change Document Name"_s);
    ASSERT_TRUE(field->hasFocus()) << "Return keeps the focus in the field";

    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(item));
    EXPECT_EQ(item->title(), u"Undo Change Document Name"_s);
    // Chosen, the item takes back that step (through the field, as the menu does); the step
    // before is named again.
    ASSERT_TRUE(Platform::Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(document->name(), u"Interview 1"_s);
    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(item));
    EXPECT_EQ(item->title(), u"Undo Create Code"_s);

    ASSERT_TRUE(closeDiscarding());
}

} // namespace
