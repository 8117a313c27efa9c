// A text document opened in the project window of a project opened from the library window, as
// the application opens it: the text editor shows the text; a table rebuilt on the way is stored
// without an undo step and leaves the user's own changes as they were; the same document opens
// once; deleting it closes its editor; the project closes with the editor open; the coding, copy
// and delete commands act on the passage selected in the text or on the selected quotations; the
// Edit menu's Undo item names the rename typed in the inspector. A memo opened there: its edits,
// each one undo step, and its editor's life with the memo; the comment popover's editor.

#include "CreateTagsSheetInput.h"
#include "LibraryWindowFixture.h"

#include "Actions/VKTAction.h"
#include "Actions/VKTActionContext.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTTabArea.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditorsUI/VKTCommentEditorArea.h"
#include "EditorsUI/VKTCommentPopover.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTMemoEditorArea.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "EditorsUI/VKTSynchroListEditorArea.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTDocumentInspector.h"
#include "InspectorsUI/VKTInspectorArea.h"
#include "InterfaceUI/Controls/VKTToolbarItemGroup.h"
#include "InterfaceUI/VKTEditor.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Library/VKTProjectLibraryController.h"
#include "Library/VKTRestorableStoreManager.h"
#include "Margin/VKTTextOverlay.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTOverlayView.h"
#include "MarginUI/VKTSubAnnotationView.h"
#include "MarginUI/VKTTrackView.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "NavigatorsUI/VKTEntityNavigatorArea.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextTransformationLog.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTFindPanel.h"
#include "PreviewsUI/VKTFindSearchField.h"
#include "ProjectControllerUI/VKTCreateTagsWindowController.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"
#include "Shell/VKTConstants.h"
#include "ShellUI/VKTMainMenu.h"
#include "TextViewUI/VKTTextActionBar.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextView.h"
#include "TextViewUI/VKTTextWebView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "TestSupport/FakeConverterChild.h"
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
        // The plain comment editor: these windows need no web page for the comment pane and
        // the navigator's comment.
        VKTCommentInspector::setEditorFactory({});
        Platform::UserDefaults::standardUserDefaults().setBool(
            true, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
    }
    ~TextEditorInProjectWindow() override
    {
        Platform::UserDefaults::standardUserDefaults().setBool(
            false, VKTRecreateMissingTextLookupTablesUserDefaultsKey);
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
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

    // Alpha's window with the editor of a new text document of \a html, loaded; null when
    // either fails.
    VKTTextDocumentEditorArea *openTextDocument(const QString &html)
    {
        if (!openAlphasWindow())
            return nullptr;
        return openAndLoad(textDocumentWithoutTable(html));
    }

    // A transcript of the editor's document and \a other with a timestamp at each position of
    // the editor's text (the same in both documents).
    QList<VKTSynchroListEntry *> transcriptEntries(VKTTextDocumentEditorArea *editor,
                                                   VKTDocument *other,
                                                   std::initializer_list<quint64> positions)
    {
        const auto context = project->managedObjectContext();
        auto *list = VKTSynchroList::insertInManagedObjectContext(context.get());
        list->setDocuments({ editor->document(), other });
        QList<VKTSynchroListEntry *> entries;
        for (quint64 position : positions) {
            auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(context.get());
            const VKTNaturalRange range = VKTNaturalRangeMake(position, 0);
            const VKTTextLocator locator(editor->lookupTable()->HTMLRangeForNaturalRange(range),
                                         range);
            entry->setLocator1Object(&locator);
            entry->setLocator2Object(&locator);
            entry->setSynchroList(list);
            entries.append(entry);
        }
        context->processPendingChanges();
        return entries;
    }

    // Alpha's window with the loaded editor of a text document of \a html and a second one
    // joined to it by a transcript with timestamps at \a positions; no editor when that fails.
    struct OpenTranscript
    {
        QPointer<VKTTextDocumentEditorArea> editor;
        VKTDocument *other = nullptr;
        QList<VKTSynchroListEntry *> entries;
    };
    OpenTranscript openWithTranscript(const QString &html, std::initializer_list<quint64> positions)
    {
        OpenTranscript opened;
        if (!openAlphasWindow())
            return opened;
        VKTDocument *document = textDocumentWithoutTable(html);
        opened.other = textDocumentWithoutTable(html);
        opened.editor = openAndLoad(document);
        if (opened.editor)
            opened.entries = transcriptEntries(opened.editor, opened.other, positions);
        return opened;
    }

    // Shows the project window as the active window; its Document inspector, or null.
    VKTDocumentInspector *showActiveWithInspector()
    {
        Platform::Window *window = projectWindow->window();
        if (!window)
            return nullptr;
        window->show();
        window->activateWindow();
        if (!TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }))
            return nullptr;
        auto *area = qobject_cast<VKTInspectorArea *>(projectWindow->inspectorArea());
        for (VKTInspector *candidate : area ? area->inspectors() : QList<VKTInspector *>()) {
            if (auto *found = dynamic_cast<VKTDocumentInspector *>(candidate))
                return found;
        }
        return nullptr;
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

// A menu item of \a name's action, as the validation of the menus asks about it.
struct Item : Platform::UserInterfaceItem
{
    explicit Item(QString name)
        : name(std::move(name))
    { }
    QString action() const override { return name; }
    QString name;
};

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

// The margin's bars stand beside their passages, from the top down. The text is far shorter than
// the margin here, so bars laid out from the margin's bottom would stand hundreds of points low.
TEST_F(TextEditorInProjectWindow, MarginBarsStandBesideTheirPassages)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(
        u"<html><body><p id=\"1\">Hello brave new world</p><p id=\"2\">Second line</p>"
        u"</body></html>"_s);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    QList<VKTQuotation *> quotations;
    for (const VKTNaturalRange range : { VKTNaturalRangeMake(6, 5), VKTNaturalRangeMake(22, 6) }) {
        editor->textView()->setSelectedRange(range);
        editor->newQuotationFromSelection(nullptr);
        ASSERT_EQ(editor->selectedQuotations().size(), 1);
        quotations << editor->selectedQuotations().first();
    }
    VKTMarginView *margin = editor->marginView();
    ASSERT_TRUE(margin);
    ASSERT_GT(margin->height(), 300);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return margin->annotationViewForQuotation(quotations[0])
                && margin->annotationViewForQuotation(quotations[1]);
        },
        textPageWait));
    for (VKTQuotation *quotation : std::as_const(quotations)) {
        const VKTLocationRange range
            = editor->marginViewLocationRangeForQuotation(margin, quotation);
        QWidget *bar = margin->annotationViewForQuotation(quotation);
        EXPECT_NEAR(bar->mapTo(margin, QPoint(0, 0)).y(), range.minimum, 2.0)
            << quotation->name().toStdString();
    }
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

// A code dragged in the margin from its quotation onto another one moves there: the margin's
// drag data is read by the drop action the project window performs, and one undo moves it back.
TEST_F(TextEditorInProjectWindow, ACodeDraggedInTheMarginMovesToTheQuotationDroppedOn)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    editor->setShowOnlySelectedQuotations(false);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 5));
    editor->assignTagInVivo(nullptr);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    VKTQuotation *hello = editor->selectedQuotations().first();
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(16, 5));
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    VKTQuotation *world = editor->selectedQuotations().first();
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());
    ASSERT_EQ(codeNames(hello), QStringList { u"Hello"_s });

    VKTMarginView *margin = editor->marginView();
    ASSERT_TRUE(margin);
    const VKTLink::DirectedLinks codings = hello->sortedDirectedLinksFromTags();
    ASSERT_EQ(codings.size(), 1);
    const VKTMarginView::LabelObject label = codings.first();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        VKTAnnotationView *bar = margin->annotationViewForQuotation(world);
        VKTSubAnnotationView *view = margin->viewForEntityAssociation(label);
        return bar && !bar->isHidden() && view && !view->isHidden();
    }));
    VKTSubAnnotationView *labelView = margin->viewForEntityAssociation(label);
    const Platform::Point from = margin->convertPointFromView(
        { labelView->bounds().midX(), labelView->bounds().midY() }, labelView);
    VKTAnnotationView *bar = margin->annotationViewForQuotation(world);
    const Platform::Point onto
        = margin->convertPointFromView({ bar->bounds().midX(), bar->bounds().midY() }, bar);
    ASSERT_EQ(margin->quotationForPoint(onto), world);

    Platform::DragOperation offered = Platform::DragOperationNone;
    Platform::DragOperation performed = Platform::DragOperationNone;
    VKTMarginView::setDragRunner(
        [&](Platform::DraggingSession &session, const QPixmap &, const QPoint &) {
            session.begin(QPointF(margin->mapToGlobal(QPoint(0, 0))));
            // The session takes widget points; the margin's own coordinates may be scrolled.
            const QPointF at = margin->boundsTransform().map(onto.toQPointF());
            margin->updateHighlightForPoint(onto);
            session.moveOver(margin, margin, at);
            session.moveOver(margin, margin, at + QPointF(0, 1));
            offered = session.currentOperation();
            session.release();
            performed = session.endedOperation();
        });
    margin->mouseDownAt(from, {});
    const bool dragged = margin->mouseDraggedAt({ from.x, from.y + 3 });
    VKTMarginView::setDragRunner({});
    ASSERT_TRUE(dragged);
    EXPECT_EQ(offered, Platform::DragOperationMove);
    EXPECT_EQ(performed, Platform::DragOperationMove);
    EXPECT_TRUE(codeNames(hello).isEmpty());
    EXPECT_EQ(codeNames(world), QStringList { u"Hello"_s });
    EXPECT_EQ(margin->dragSourceEntity(), nullptr);

    project->undoManager()->undo();
    EXPECT_EQ(codeNames(hello), QStringList { u"Hello"_s });
    EXPECT_TRUE(codeNames(world).isEmpty());

    ASSERT_TRUE(closeDiscarding());
}

// The code list of \a window, once it shows \a code; null otherwise.
VKTEntityNavigatorArea *codeListShowing(VKTProjectWindowController *window, VKTTag *code)
{
    VKTEntityNavigatorArea *codes = nullptr;
    for (VKTArea *area : window->leftContainerArea()->areas()) {
        auto *navigator = qobject_cast<VKTEntityNavigatorArea *>(area);
        if (navigator && qint64(navigator->resultType().entityType) == 8)
            codes = navigator;
    }
    if (!codes)
        return nullptr;
    codes->makeAreaVisible();
    const bool shown = TavrelTest::processEventsUntil([&] {
        return codes->entitiesArea() && !codes->entitiesArea()->isLoadingEntities()
            && codes->entities().contains(code);
    });
    return shown ? codes : nullptr;
}

// What the code list puts on the drag's pasteboard for the row of \a code.
Platform::Pasteboard *codeListPasteboard(VKTEntityNavigatorArea *codes, VKTTag *code)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    EXPECT_TRUE(codes->entitiesArea()->writeRowsWithIndexes(
        codes->entitiesArea()->tableView(), codes->entitiesArea()->rowsForEntities({ code }),
        pasteboard));
    return pasteboard;
}

// The overlay view's point in the middle of the character at \a location of the text.
QPointF pointOnText(VKTTextView *textView, quint64 location)
{
    VKTOverlayView *overlay = textView->overlayView();
    const Platform::Rect caret = textView->textWebView()->rectForNaturalLocation(location, 1);
    return overlay->boundsTransform().map(
        overlay
            ->convertPointFromLocation(
                { caret.origin.x + 1, caret.origin.y + caret.size.height / 2 })
            .toQPointF());
}

// \a pasteboard dragged onto the text at \a at (see pointOnText()) and released there; the
// operation the drag ended with. The overlay view takes the program's objects; plain text
// goes on to the text view behind it (\a toTextView).
Platform::DragOperation dropOnText(VKTTextView *textView, QPointF at,
                                   Platform::Pasteboard *pasteboard, bool toTextView = false)
{
    VKTOverlayView *overlay = textView->overlayView();
    Platform::DraggingDestination *destination = toTextView
        ? static_cast<Platform::DraggingDestination *>(textView)
        : static_cast<Platform::DraggingDestination *>(overlay);
    Platform::DraggingSession session(pasteboard, Platform::DragOperationEvery);
    session.begin(QPointF(overlay->mapToGlobal(QPoint(0, 0))));
    session.moveOver(destination, overlay, at);
    session.moveOver(destination, overlay, at + QPointF(1, 0));
    session.release();
    return session.endedOperation();
}

Platform::DragOperation dropOnText(VKTTextView *textView, quint64 location,
                                   Platform::Pasteboard *pasteboard)
{
    return dropOnText(textView, pointOnText(textView, location), pasteboard);
}

// A code dragged from the code list onto the passage selected in the text codes it: one new
// quotation of that passage with that code, its bar and label in the margin; one undo takes both
// back. Dropped beside the selection it does nothing; dropped on the quotation it codes that
// quotation; a second passage coded the same way is a quotation of its own.
TEST_F(TextEditorInProjectWindow, ACodeDraggedFromTheCodeListOntoASelectionCodesIt)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }));
    VKTTextView *textView = editor->textView();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return textView->textWebView()->hasCurrentGeometry(); }, textPageWait));
    VKTLayer *layer = document->layers().first();
    const auto context = project->managedObjectContext();
    auto *alpha = VKTTag::insertInManagedObjectContext(context.get());
    alpha->setName(u"Alpha"_s);
    alpha->setProject(project->project());
    context->processPendingChanges();

    VKTEntityNavigatorArea *codes = codeListShowing(projectWindow, alpha);
    ASSERT_TRUE(codes);
    const auto pasteboardForCode = [&](VKTTag *code) { return codeListPasteboard(codes, code); };
    Platform::Pasteboard *pasteboard = pasteboardForCode(alpha);

    const auto drop = [&](quint64 location, Platform::Pasteboard *dragged = nullptr) {
        return dropOnText(textView, location, dragged ? dragged : pasteboard);
    };

    // "Hello brave new world": the selection is "brave"; "world" is plain text.
    textView->setSelectedRange(VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(drop(18), Platform::DragOperationNone) << "beside the selection";
    EXPECT_TRUE(layer->quotations().isEmpty());

    EXPECT_NE(drop(8), Platform::DragOperationNone);
    ASSERT_EQ(layer->quotations().size(), 1);
    VKTQuotation *brave = layer->quotations().first();
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(codeNames(brave), QStringList { u"Alpha"_s });
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { brave });
    VKTMarginView *margin = editor->marginView();
    ASSERT_TRUE(margin);
    const VKTLink::DirectedLinks codings = brave->sortedDirectedLinksFromTags();
    ASSERT_EQ(codings.size(), 1);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        VKTAnnotationView *bar = margin->annotationViewForQuotation(brave);
        VKTSubAnnotationView *label = margin->viewForEntityAssociation(codings.first());
        return bar && !bar->isHidden() && label && !label->isHidden();
    })) << "the bar and the label in the margin";

    // One undo takes the quotation and its coding back together.
    project->undoManager()->undo();
    EXPECT_TRUE(layer->quotations().isEmpty());
    EXPECT_TRUE(alpha->sortedLinksToQuotations().isEmpty());
    project->undoManager()->redo();
    ASSERT_EQ(layer->quotations().size(), 1);
    brave = layer->quotations().first();

    // Another code dropped on the quotation's own overlay, with the selection elsewhere, codes
    // that quotation: no second one is made.
    auto *beta = VKTTag::insertInManagedObjectContext(context.get());
    beta->setName(u"Beta"_s);
    beta->setProject(project->project());
    context->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return !codes->entitiesArea()->isLoadingEntities() && codes->entities().contains(beta);
    }));
    textView->setSelectedRange(VKTNaturalRangeMake(0, 0));
    editor->setShowOnlySelectedQuotations(false);
    editor->updateView();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textOverlayForQuotation(brave) != nullptr; }));
    EXPECT_NE(drop(8, pasteboardForCode(beta)), Platform::DragOperationNone);
    ASSERT_EQ(layer->quotations().size(), 1);
    EXPECT_EQ(layer->quotations().first(), brave);
    QStringList braveCodes = codeNames(brave);
    braveCodes.sort();
    EXPECT_EQ(braveCodes, (QStringList { u"Alpha"_s, u"Beta"_s }));

    // Another passage, selected and coded the same way, is a quotation of its own.
    textView->setSelectedRange(VKTNaturalRangeMake(16, 5));
    EXPECT_NE(drop(18), Platform::DragOperationNone);
    ASSERT_EQ(layer->quotations().size(), 2);
    QList<VKTNaturalRange> ranges;
    for (VKTQuotation *quotation : layer->quotations())
        ranges.append(storedRange(quotation));
    EXPECT_TRUE(ranges.contains(VKTNaturalRangeMake(16, 5)));
    EXPECT_EQ(alpha->sortedLinksToQuotations().size(), 2);

    ASSERT_TRUE(closeDiscarding());
}

// Drops of codes on the text follow the text's selection at the time of the drop: a read-only
// text takes them, a selection across two paragraphs becomes one quotation, the selection moved
// on after a drop makes a quotation of its own, and the passage of a drop that was undone takes
// the next drop. A pasteboard whose objects cannot be read takes none.
TEST_F(TextEditorInProjectWindow, CodesDroppedOnTheTextFollowTheSelection)
{
    ASSERT_TRUE(openAlphasWindow());
    // "Hello brave\nnew world": brave 6–11, new 12–15, world 16–21.
    VKTDocument *document = textDocumentWithoutTable(
        u"<html><body><p id=\"1\">Hello brave</p><p id=\"2\">new world</p></body></html>"_s);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    ASSERT_FALSE(editor->isContentEditable());
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }));
    VKTTextView *textView = editor->textView();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return textView->textWebView()->hasCurrentGeometry(); }, textPageWait));
    VKTLayer *layer = document->layers().first();
    const auto context = project->managedObjectContext();
    auto *alpha = VKTTag::insertInManagedObjectContext(context.get());
    alpha->setName(u"Alpha"_s);
    alpha->setProject(project->project());
    context->processPendingChanges();
    VKTEntityNavigatorArea *codes = codeListShowing(projectWindow, alpha);
    ASSERT_TRUE(codes);
    Platform::Pasteboard *pasteboard = codeListPasteboard(codes, alpha);
    const auto rangesCoded = [&] {
        QList<VKTNaturalRange> ranges;
        for (VKTQuotation *quotation : layer->quotations())
            if (!quotation->isDeleted() && codeNames(quotation) == QStringList { u"Alpha"_s })
                ranges.append(storedRange(quotation));
        std::sort(ranges.begin(), ranges.end(),
                  [](VKTNaturalRange a, VKTNaturalRange b) { return a.location < b.location; });
        return ranges;
    };

    // Unreadable objects, or none, on the pasteboard: nothing to drop.
    textView->setSelectedRange(VKTNaturalRangeMake(8, 6));
    for (const QByteArray &data : { QByteArray("not an archive"), QByteArray() }) {
        Platform::Pasteboard *hostile = Platform::Pasteboard::pasteboardWithUniqueName();
        hostile->declareTypes({ VKTPasteboardTypeManagedObjects });
        hostile->setData(data, VKTPasteboardTypeManagedObjects);
        EXPECT_EQ(dropOnText(textView, 13, hostile), Platform::DragOperationNone);
    }
    EXPECT_TRUE(layer->quotations().isEmpty());

    // "ave\nne", across the two paragraphs, in a text that is not being edited.
    EXPECT_NE(dropOnText(textView, 13, pasteboard), Platform::DragOperationNone);
    EXPECT_EQ(rangesCoded(), QList { VKTNaturalRangeMake(8, 6) });

    // The selection moved on: the drop makes a quotation of the new passage.
    textView->setSelectedRange(VKTNaturalRangeMake(16, 5));
    EXPECT_NE(dropOnText(textView, 18, pasteboard), Platform::DragOperationNone);
    EXPECT_EQ(rangesCoded(), (QList { VKTNaturalRangeMake(8, 6), VKTNaturalRangeMake(16, 5) }));

    // Undone, the passage is no quotation again and takes the next drop as before.
    project->undoManager()->undo();
    EXPECT_EQ(rangesCoded(), QList { VKTNaturalRangeMake(8, 6) });
    textView->setSelectedRange(VKTNaturalRangeMake(16, 5));
    EXPECT_NE(dropOnText(textView, 18, pasteboard), Platform::DragOperationNone);
    EXPECT_EQ(rangesCoded(), (QList { VKTNaturalRangeMake(8, 6), VKTNaturalRangeMake(16, 5) }));

    ASSERT_TRUE(closeDiscarding());
}

// While the text loads again its layout is not measured: a code dropped on the selection and
// text dropped on an editable text both find no place and change nothing. Once the text is
// measured again, the text drop is typed into it.
TEST_F(TextEditorInProjectWindow, NothingIsDroppedWhileTheTextLoads)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
    ASSERT_TRUE(editor);
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }));
    VKTTextView *textView = editor->textView();
    editor->setContentEditable(true);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return textView->textWebView()->hasCurrentGeometry(); }, textPageWait));
    const auto context = project->managedObjectContext();
    auto *alpha = VKTTag::insertInManagedObjectContext(context.get());
    alpha->setName(u"Alpha"_s);
    alpha->setProject(project->project());
    context->processPendingChanges();
    VKTEntityNavigatorArea *codes = codeListShowing(projectWindow, alpha);
    ASSERT_TRUE(codes);
    Platform::Pasteboard *code = codeListPasteboard(codes, alpha);
    Platform::Pasteboard *text = Platform::Pasteboard::pasteboardWithUniqueName();
    text->declareTypes({ Platform::PasteboardTypeString });
    text->setString(u"XY"_s);

    // "Hello brave new world": the selection is "world"; the points are taken before the load.
    textView->setSelectedRange(VKTNaturalRangeMake(16, 5));
    const QPointF inWorld = pointOnText(textView, 18);
    const QPointF inHello = pointOnText(textView, 2);
    editor->reloadText();
    ASSERT_TRUE(editor->isLoadingText());
    EXPECT_EQ(dropOnText(textView, inWorld, code), Platform::DragOperationNone);
    EXPECT_EQ(dropOnText(textView, inHello, text, true), Platform::DragOperationNone);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return !editor->isLoadingText(); }, textPageWait));
    EXPECT_TRUE(document->layers().first()->quotations().isEmpty());
    EXPECT_EQ(textView->lookupTable()->string(), u"Hello brave new world"_s);
    EXPECT_TRUE(textView->transformationLog()->transformations().isEmpty());

    // Loaded and measured, the same text drop is typed into the text.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return textView->textWebView()->hasCurrentGeometry(); }, textPageWait));
    EXPECT_NE(dropOnText(textView, pointOnText(textView, 2), text, true),
              Platform::DragOperationNone);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        const QString now = textView->lookupTable()->string();
        return now.count(u"XY"_s) == 1
            && QString(now).remove(u"XY"_s) == u"Hello brave new world"_s;
    })) << textView->lookupTable()->string().toStdString();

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

    VKTDocumentInspector *inspector = showActiveWithInspector();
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

// --- The commands that need the project window: the create-codes sheet, timestamps, test
// quotations ---

TEST_F(TextEditorInProjectWindow, AddCodingNamesCodesInTheProjectsSheet)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    VKTDocument *document = editor->document();
    VKTLayer *layer = document->layers().first();
    auto *windowed = VKTWindowedProjectController::from(project.get());
    const auto shownSheet = [&]() -> VKTCreateTagsWindowController * {
        VKTCreateTagsWindowController *sheet = nullptr;
        TavrelTest::processEventsUntil([&] {
            sheet = dynamic_cast<VKTCreateTagsWindowController *>(
                windowed->customSheet(VKTWindowedProjectController::CustomSheet::AddTags));
            return sheet && sheet->isWindowLoaded() && sheet->window()->isVisible();
        });
        return sheet;
    };
    const auto sheetGone = [&] {
        return TavrelTest::processEventsUntil([&] {
            auto *sheet = windowed->customSheet(VKTWindowedProjectController::CustomSheet::AddTags);
            return !sheet || !sheet->isWindowLoaded() || !sheet->window()->isVisible();
        });
    };

    // Nothing selected: a beep, no sheet.
    const int beepsBefore = beeps.count;
    editor->assignTags(nullptr);
    EXPECT_EQ(beeps.count, beepsBefore + 1);

    // A passage: a new quotation there, coded, and selected.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->assignTags(nullptr);
    VKTCreateTagsWindowController *sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), u"Add Coding to Quotation(s)"_s);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Alpha"_s, u"  Beta "_s, QString() });
    sheet->done();
    ASSERT_TRUE(sheetGone());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return layer->quotations().size() == 1; }));
    VKTQuotation *brave = layer->quotations().first();
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 5));
    QStringList names = codeNames(brave);
    names.sort();
    EXPECT_EQ(names, (QStringList { u"Alpha"_s, u"Beta"_s }));
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { brave });

    // Selected quotations: coded as they were when the sheet opened, the selection stays.
    editor->textView()->setSelectedRange(VKTNaturalRangeMakeNone());
    editor->setSelectedQuotations({ brave });
    editor->assignTags(nullptr);
    sheet = shownSheet();
    ASSERT_TRUE(sheet);
    editor->setSelectedQuotations({});
    ShellUICreateTagsSheet::enterRows(sheet, { u"Gamma"_s });
    sheet->done();
    ASSERT_TRUE(sheetGone());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return codeNames(brave).size() == 3; }));
    EXPECT_TRUE(codeNames(brave).contains(u"Gamma"_s));
    EXPECT_EQ(layer->quotations().size(), 1) << "no new quotation";

    // Cancelled: nothing.
    editor->setSelectedQuotations({ brave });
    editor->assignTags(nullptr);
    sheet = shownSheet();
    ASSERT_TRUE(sheet);
    ShellUICreateTagsSheet::enterRows(sheet, { u"Delta"_s });
    sheet->cancel();
    ASSERT_TRUE(sheetGone());
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(codeNames(brave).size(), 3);

    ASSERT_TRUE(closeDiscarding());
}

// The main menu's keys reach the text that has the focus and a selection: Ctrl+J codes the
// selected passage through the Add Coding sheet, Ctrl+S then saves the project.
TEST_F(TextEditorInProjectWindow, MainMenuKeysReachTheTextWithASelection)
{
    Platform::Menu mainMenu;
    VKTMainMenu::build(mainMenu);
    Platform::MainMenu::setMenu(&mainMenu);
    const auto unsetMenu = qScopeGuard([] { Platform::MainMenu::setMenu(nullptr); });
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    VKTLayer *layer = editor->document()->layers().first();
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget *input = editor->textView()->textInputView();
    input->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return input->hasFocus(); }));
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));

    auto *windowed = VKTWindowedProjectController::from(project.get());
    QTest::keyClick(input, Qt::Key_J, Qt::ControlModifier);
    VKTCreateTagsWindowController *sheet = nullptr;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        sheet = dynamic_cast<VKTCreateTagsWindowController *>(
            windowed->customSheet(VKTWindowedProjectController::CustomSheet::AddTags));
        return sheet && sheet->isWindowLoaded() && sheet->window()->isVisible();
    })) << "Ctrl+J opens the Add Coding sheet";
    ShellUICreateTagsSheet::enterRows(sheet, { u"Alpha"_s });
    sheet->done();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return layer->quotations().size() == 1; }));
    EXPECT_EQ(codeNames(layer->quotations().first()), QStringList { u"Alpha"_s });
    ASSERT_TRUE(project->isEdited());

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    input->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return input->hasFocus(); }));
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(20, 4));
    QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !project->isEdited(); }))
        << "Ctrl+S saves the project";
    ASSERT_TRUE(closeDiscarding());
}

TEST_F(TextEditorInProjectWindow, DeleteRemovesTheSelectedTimestamps)
{
    const OpenTranscript opened = openWithTranscript(interviewHtml, { 0, 6, 12 });
    const QPointer<VKTTextDocumentEditorArea> editor = opened.editor;
    ASSERT_TRUE(editor);
    VKTDocument *document = editor->document();
    const QList<VKTSynchroListEntry *> entries = opened.entries;
    VKTSynchroList *list = entries.first()->synchroList();

    editor->setSelectedSynchroListEntries({ entries.at(1), entries.at(2) });
    editor->setHighlightedSynchroListEntry(entries.at(1));
    const int beepsBefore = beeps.count;
    editor->deleteSelection(nullptr);
    EXPECT_EQ(beeps.count, beepsBefore);
    EXPECT_EQ(list->entries(), QList<VKTSynchroListEntry *> { entries.first() });
    EXPECT_TRUE(editor->selectedSynchroListEntries().isEmpty());
    EXPECT_EQ(editor->highlightedSynchroListEntry(), nullptr);
    EXPECT_EQ(project->undoManager()->undoActionName(), u"Delete Timestamp(s)"_s);

    // Quotations come before timestamps.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->newQuotationFromSelection(nullptr);
    ASSERT_EQ(editor->selectedQuotations().size(), 1);
    editor->setSelectedSynchroListEntries({ entries.first() });
    editor->deleteSelection(nullptr);
    EXPECT_TRUE(document->layers().first()->quotations().isEmpty());
    EXPECT_EQ(list->entries().size(), 1);

    ASSERT_TRUE(closeDiscarding());
}

// The editor's items join the project window's toolbar; a transcript chosen in its pull-down
// opens the other document beside the text with both editors joined, and "None" parts them.
TEST_F(TextEditorInProjectWindow, ATranscriptChosenInTheToolbarOpensBesideTheText)
{
    const OpenTranscript opened = openWithTranscript(interviewHtml, { 6 });
    const QPointer<VKTTextDocumentEditorArea> editor = opened.editor;
    ASSERT_TRUE(editor);
    VKTDocument *other = opened.other;
    VKTSynchroList *list = opened.entries.first()->synchroList();
    EXPECT_EQ(projectWindow->activeWorkArea(), editor.data());
    QStringList shown;
    for (Platform::ToolbarItem *item : projectWindow->toolbarItems())
        shown << item->itemIdentifier();
    EXPECT_TRUE(shown.contains(u"SynchroLists"_s) && shown.contains(u"AddCoding"_s))
        << shown.join(u' ').toStdString();

    QToolButton *transcripts = editor->synchroListsButton();
    ASSERT_TRUE(transcripts);
    EXPECT_FALSE(transcripts->isHidden());
    QAction *choice = transcripts->menu()->actions().first();
    choice->trigger();
    auto *otherEditor
        = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->areaForDocument(other));
    ASSERT_TRUE(otherEditor) << "the other document opened";
    EXPECT_NE(otherEditor, editor.data());
    const std::shared_ptr<VKTSynchroListController> controller
        = editor->currentSynchroListController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->synchroList(), list);
    EXPECT_EQ(otherEditor->currentSynchroListController(), controller);
    EXPECT_EQ(controller->attachedDocumentEditors().size(), 2);
    EXPECT_TRUE(transcripts->text().startsWith(u"Transcript: "_s))
        << transcripts->text().toStdString();

    // Choosing it again changes nothing; "None" parts the editors.
    transcripts->menu()->actions().first()->trigger();
    EXPECT_EQ(editor->currentSynchroListController(), controller);
    transcripts->menu()->actions().last()->trigger();
    EXPECT_FALSE(editor->currentSynchroListController());
    EXPECT_FALSE(otherEditor->currentSynchroListController());
    EXPECT_FALSE(otherEditor->currentSynchroList());
    EXPECT_EQ(transcripts->text(), u"Transcripts"_s);

    // The active editor's items leave the window's toolbar with it.
    const QPointer<VKTTextDocumentEditorArea> active
        = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->activeWorkArea());
    ASSERT_TRUE(active);
    Platform::ToolbarItem *item = active->toolbarItemWithIdentifier(u"AddCoding"_s);
    ASSERT_TRUE(projectWindow->toolbar()->items().contains(item));
    active->removeFromParentArea();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return active.isNull(); }));
    EXPECT_FALSE(projectWindow->toolbar()->items().contains(item));
    ASSERT_TRUE(closeDiscarding());
}

// The editor's transcript commands: Toggle opens the document's transcript beside the text and
// parts the editors again; Add Timestamp joins the places both texts stand at, locator 1 always
// that of the list's first document whichever editor adds it, and selects the new timestamp in
// both; without a transcript or a place, a beep and nothing stored.
TEST_F(TextEditorInProjectWindow, TheTranscriptCommandsToggleAndAddTimestamps)
{
    const OpenTranscript opened = openWithTranscript(interviewHtml, { 0 });
    const QPointer<VKTTextDocumentEditorArea> editor = opened.editor;
    ASSERT_TRUE(editor);
    VKTSynchroList *list = opened.entries.first()->synchroList();
    ASSERT_EQ(list->documents().first(), editor->document());
    Beeps beeps;
    editor->addSynchroListEntry(nullptr);
    EXPECT_EQ(beeps.count, 1) << "no transcript open";

    editor->toggleSynchroList(nullptr);
    const std::shared_ptr<VKTSynchroListController> controller
        = editor->currentSynchroListController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->synchroList(), list);
    const QPointer<VKTTextDocumentEditorArea> other
        = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->areaForDocument(opened.other));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->currentSynchroListController(), controller);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return other->hasLoadedText(); }, textPageWait));
    // Each text stays where it is put: no synchronised scrolling moves the other.
    controller->setSynchronized(false);

    const auto place = [](VKTTextDocumentEditorArea *at, quint64 location) {
        at->textView()->setSelectedRange(VKTNaturalRangeMake(location, 0));
        return TavrelTest::processEventsUntil(
            [&] { return at->lastSelectedRange() == VKTNaturalRangeMake(location, 0); });
    };
    const auto location = [](const VKTLocatorPtr &locator) {
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
        return text ? text->naturalRange().location : quint64(Platform::NotFound);
    };
    ASSERT_TRUE(place(editor, 6));
    if (other->currentLocator()) {
        // The other text has a place from its load; without one the command beeps.
        EXPECT_EQ(beeps.count, 1);
    } else {
        editor->addSynchroListEntry(nullptr);
        EXPECT_EQ(beeps.count, 2) << "the other text stands nowhere";
        EXPECT_EQ(list->entries().size(), 1);
    }

    struct Case
    {
        const char *name;
        bool fromFirst;
        quint64 first, second;
    };
    for (const Case &c : { Case { "from the first document's editor", true, 6, 12 },
                           Case { "from the other document's editor", false, 3, 9 } }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(place(editor, c.first));
        ASSERT_TRUE(place(other, c.second));
        const int before = beeps.count;
        const QList<VKTSynchroListEntry *> entries = list->entries();
        (c.fromFirst ? editor.data() : other.data())->addSynchroListEntry(nullptr);
        EXPECT_EQ(beeps.count, before);
        ASSERT_EQ(list->entries().size(), entries.size() + 1);
        VKTSynchroListEntry *added = nullptr;
        for (VKTSynchroListEntry *entry : list->entries()) {
            if (!entries.contains(entry))
                added = entry;
        }
        ASSERT_TRUE(added);
        EXPECT_EQ(location(added->locator1Object()), c.first);
        EXPECT_EQ(location(added->locator2Object()), c.second);
        EXPECT_EQ(editor->selectedSynchroListEntries(), QList<VKTSynchroListEntry *> { added });
        EXPECT_EQ(other->selectedSynchroListEntries(), QList<VKTSynchroListEntry *> { added });
    }
    EXPECT_EQ(project->undoManager()->undoActionName(), u"Create Timestamp(s)\u2026"_s);

    editor->toggleSynchroList(nullptr);
    EXPECT_FALSE(editor->currentSynchroListController());
    EXPECT_FALSE(other->currentSynchroListController());
    EXPECT_FALSE(editor->currentSynchroList());
    ASSERT_TRUE(closeDiscarding());
}

// Edit Comment in the editor shows the comment popover of the selected quotation, else of the
// selected label's code; Export Documents writes the document into the folder chosen in the
// panel, and a cancelled panel writes nothing.
TEST_F(TextEditorInProjectWindow, EditCommentAndExportFromTheEditor)
{
    ASSERT_TRUE(openAlphasWindow());
    const QPointer<VKTTextDocumentEditorArea> editor
        = openAndLoad(textDocumentWithoutTable(interviewHtml));
    ASSERT_TRUE(editor);
    Platform::Window *window = projectWindow->window();
    window->show();
    editor->editComment(nullptr);
    EXPECT_FALSE(editor->popoverController()) << "nothing selected";

    editor->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    editor->newQuotationFromSelection(nullptr);
    const QList<VKTQuotation *> quotations = editor->selectedQuotations();
    ASSERT_EQ(quotations.size(), 1);
    const auto enabled = [&](const QString &action) {
        Item item(action);
        return editor->validateUserInterfaceItem(item);
    };
    EXPECT_TRUE(enabled(u"editComment:"_s));
    editor->editComment(nullptr);
    ASSERT_TRUE(editor->popoverController());
    const QPointer<VKTCommentPopover> shown
        = qobject_cast<VKTCommentPopover *>(editor->popoverController()->contentViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->entity(), quotations.first());
    EXPECT_TRUE(editor->popoverController()->popover());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->marginView()->trackViewForQuotation(quotations.first()); }));
    EXPECT_EQ(
        editor->anchorViewForQuotationPopover(quotations.first()),
        static_cast<QWidget *>(editor->marginView()->trackViewForQuotation(quotations.first())));

    // Cancelled, then a folder chosen.
    struct Panels : Platform::FilePanelPresenter
    {
        Platform::ModalResponse runModal(Platform::SavePanel &panel) override
        {
            titles << panel.title();
            if (folder.isEmpty())
                return Platform::ModalResponseCancel;
            panel.setPaths({ folder });
            return Platform::ModalResponseOK;
        }
        void beginSheet(Platform::SavePanel &panel, Platform::Window *,
                        std::function<void(Platform::ModalResponse)> done) override
        {
            done(runModal(panel));
        }
        QString folder;
        QStringList titles;
    } panels;
    // Text documents are written by the converter program: one that copies the page.
    TavrelTest::FakeConverterChild converter([](const Platform::ChildProcessRequest &request) {
        QFile html(request.arguments.value(0));
        QFile docx(TavrelTest::FakeConverterChild::option(request, u"convertHTMLTo"_s));
        if (!html.open(QIODevice::ReadOnly) || !docx.open(QIODevice::WriteOnly))
            return QByteArray("exception: 4\n");
        docx.write(html.readAll());
        return QByteArray("return: 0\n");
    });
    Platform::SavePanel::setPresenter(&panels);
    const auto restore = qScopeGuard([] { Platform::SavePanel::setPresenter(nullptr); });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(enabled(u"exportDocuments:"_s));
    editor->exportDocuments(nullptr);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::Files));
    panels.folder = folder.path();
    editor->exportDocuments(nullptr);
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return !QDir(folder.path()).isEmpty(QDir::Files); }));
    EXPECT_EQ(panels.titles, (QStringList { u"Export Documents"_s, u"Export Documents"_s }));

    editor->popoverController()->disposePopover();
    ASSERT_TRUE(closeDiscarding());
}

// The timestamps of one transcript listed beside a recording: only that transcript's, the
// selection in step both ways (reported once when made in the list, not when set from outside),
// a double click asks to open the timestamp.
TEST_F(TextEditorInProjectWindow, TheTimestampsListOfATranscript)
{
    const OpenTranscript opened = openWithTranscript(interviewHtml, { 0, 6, 12 });
    const QPointer<VKTTextDocumentEditorArea> editor = opened.editor;
    ASSERT_TRUE(editor);
    const QList<VKTSynchroListEntry *> entries = opened.entries;
    const QList<VKTSynchroListEntry *> elsewhere = transcriptEntries(editor, opened.other, { 3 });
    VKTSynchroList *list = entries.first()->synchroList();

    struct Delegate : VKTSynchroListEditorAreaDelegate
    {
        void synchroListEditorDidSelectSynchroListEntries(
            VKTSynchroListEditorArea *, const QList<VKTSynchroListEntry *> &entries) override
        {
            selections.append(entries);
        }
        void synchroListEditorOpenSynchroListEntry(VKTSynchroListEditorArea *,
                                                   VKTSynchroListEntry *entry) override
        {
            opened.append(entry);
        }
        QList<QList<VKTSynchroListEntry *>> selections;
        QList<VKTSynchroListEntry *> opened;
    } delegate;
    // The list's columns and sort keys, as the application installs them at start.
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    auto *area = new VKTSynchroListEditorArea(list, project.get());
    Platform::Window window;
    auto *host = new VKTAreaHost(QRect(0, 0, 400, 300));
    window.setContentView(host);
    window.resize(400, 300);
    host->setArea(area);
    window.show();
    VKTEntitiesArea *rows = area->entitiesArea();
    ASSERT_TRUE(rows);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->viewInstalled() && !rows->isLoadingEntities(); }));
    const QList<VKTEntity *> listed = rows->entities();
    EXPECT_EQ(QSet<VKTEntity *>(listed.begin(), listed.end()),
              QSet<VKTEntity *>(entries.begin(), entries.end()));
    EXPECT_FALSE(listed.contains(elsewhere.first())) << "another transcript's timestamp";
    EXPECT_EQ(rows->contextMenuContext(), 6);

    // Set from outside: the rows follow, nothing is reported.
    area->setSelectedSynchroListEntries({ entries.at(1) });
    EXPECT_EQ(rows->selectedEntities(), QList<VKTEntity *> { entries.at(1) });
    EXPECT_TRUE(delegate.selections.isEmpty());
    area->setDelegate(&delegate);
    area->setSelectedSynchroListEntries({ entries.at(2) });
    EXPECT_TRUE(delegate.selections.isEmpty());

    // Chosen in the list: stored and reported once.
    area->didChangeSelectedEntities(rows, { entries.at(0), entries.at(1) });
    ASSERT_EQ(delegate.selections.size(), 1);
    EXPECT_EQ(delegate.selections.first(),
              (QList<VKTSynchroListEntry *> { entries.at(0), entries.at(1) }));
    EXPECT_EQ(area->selectedSynchroListEntries(), delegate.selections.first());

    area->didDoubleClickEntity(rows, entries.at(2));
    EXPECT_EQ(delegate.opened, QList<VKTSynchroListEntry *> { entries.at(2) });
    area->setDelegate(nullptr);
    area->didDoubleClickEntity(rows, entries.at(0));
    EXPECT_EQ(delegate.opened.size(), 1) << "no delegate, nothing";

    host->setArea(nullptr);
    delete area;
    ASSERT_TRUE(closeDiscarding());
}

TEST_F(TextEditorInProjectWindow, TestQuotationsOnlyForTheDocumentsTheyCanFill)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    VKTDocument *document = editor->document();
    const auto enabled = [&](const QString &action) {
        Item item(action);
        return editor->validateUserInterfaceItem(item);
    };
    EXPECT_TRUE(enabled(u"newTestQuotations:"_s));
    EXPECT_FALSE(enabled(u"modifyTestQuotations:"_s)) << "rectangles of PDF documents only";

    // Sent anyway (a key binding), the command that does not fit beeps instead of reaching the
    // action's assertion.
    const int beepsBefore = beeps.count;
    editor->modifyTestQuotations(nullptr);
    EXPECT_EQ(beeps.count, beepsBefore + 1);

    editor->newTestQuotations(nullptr);
    EXPECT_EQ(document->layers().first()->quotations().size(), 100);
    EXPECT_EQ(beeps.count, beepsBefore + 1);

    ASSERT_TRUE(closeDiscarding());
}

// --- Editing the text ---

// A text with an image whose content the document does not hold: its edits cannot be saved.
const QString imageHtml
    = u"<html><body><p id=\"1\"><span id=\"2\">Hello </span><img id=\"3\" src=\"pic.png\"/>"
      "<span id=\"4\"> world</span></p></body></html>"_s;

// A text whose edits save, and one whose edits cannot.
struct SaveCase
{
    const char *name;
    QString html;
    bool saved;
};
const SaveCase saveCases[] = {
    { "PlainText", interviewHtml, true },
    { "ImageWithoutItsContent", imageHtml, false },
};

QString textOf(VKTTextDocumentEditorArea *editor)
{
    return editor->lookupTable() ? editor->lookupTable()->string() : QString();
}

// The range the overlay of \a quotation shows after an update of the view.
VKTNaturalRange overlayRangeOf(VKTTextDocumentEditorArea *editor, VKTQuotation *quotation)
{
    editor->updateView();
    const auto overlay = editor->textOverlayForQuotation(quotation);
    return overlay ? overlay->naturalRange() : VKTNaturalRangeMakeNone();
}

// One new quotation for each range, in order; the selection is emptied afterwards.
QList<VKTQuotation *> quotationsAt(VKTTextDocumentEditorArea *editor,
                                   std::initializer_list<VKTNaturalRange> ranges)
{
    QList<VKTQuotation *> made;
    for (VKTNaturalRange range : ranges) {
        editor->textView()->setSelectedRange(range);
        editor->newQuotationFromSelection(nullptr);
        EXPECT_EQ(editor->selectedQuotations().size(), 1);
        made += editor->selectedQuotations();
    }
    editor->setSelectedQuotations({});
    return made;
}

// Types \a text at the text view's selection and waits until the page has it.
bool typeText(VKTTextDocumentEditorArea *editor, const QString &text)
{
    const QString before = textOf(editor);
    editor->textView()->insertText(text, { Platform::NotFound, 0 });
    return TavrelTest::processEventsUntil([&] { return textOf(editor) != before; });
}

// Makes the text editable and types \a text at \a location.
bool typeAt(VKTTextDocumentEditorArea *editor, quint64 location, const QString &text)
{
    editor->textView()->setContentEditable(true);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(location, 0));
    return typeText(editor, text);
}

// A new text document is written in from its first letter on: Return and more text after it,
// the save keeps the text, and its undo and redo bring back the empty page and the text.
TEST_F(TextEditorInProjectWindow, ANewTextDocumentTakesItsFirstTextAndKeepsIt)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(windowed->performAction(u"newTextDocument:"_s, nullptr));
    VKTDocument *document = nullptr;
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             *project->managedObjectContext(), VKTDocument::entityName()))
        document = static_cast<VKTDocument *>(object);
    ASSERT_TRUE(document);
    const QPointer<VKTTextDocumentEditorArea> editor
        = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->areaForDocument(document));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->hasLoadedText() && editor->textView()->isContentEditable(); },
        textPageWait));
    Beeps beeps;
    ASSERT_TRUE(typeAt(editor, 0, u"Hi"_s));
    ASSERT_TRUE(typeText(editor, u"\n"_s));
    ASSERT_TRUE(typeText(editor, u"there"_s));
    EXPECT_EQ(textOf(editor), u"Hi\nthere"_s);
    EXPECT_EQ(beeps.count, 0);
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(undo->undoActionName(), u"Change Document"_s);

    undo->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).isEmpty(); }, textPageWait));
    // Typing again after the undo takes the same way into the empty page.
    ASSERT_TRUE(typeAt(editor, 0, u"Oh"_s));
    EXPECT_EQ(textOf(editor), u"Oh"_s);
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    undo->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).isEmpty(); }, textPageWait));
    undo->redo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor) == u"Oh"_s; }, textPageWait));
    ASSERT_TRUE(closeDiscarding());
}

// Quotations before, inside and after the edited place: their overlays follow every change at
// once, their stored positions move with the save, and the edit is one undo step whose undo
// and redo bring back text, positions and selection.
TEST_F(TextEditorInProjectWindow, AnEditIsOneStepThatMovesTheQuotations)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    VKTDocument *document = editor->document();
    VKTLayer *layer = document->layers().first();
    editor->setShowOnlySelectedQuotations(false);
    const QList<VKTQuotation *> quotations = quotationsAt(
        editor,
        { VKTNaturalRangeMake(0, 5), VKTNaturalRangeMake(6, 5), VKTNaturalRangeMake(16, 5) });
    ASSERT_EQ(quotations.size(), 3);
    VKTQuotation *hello = quotations.at(0);
    VKTQuotation *brave = quotations.at(1);
    VKTQuotation *world = quotations.at(2);
    // A transcript's timestamps before and after the edited place.
    VKTDocument *other = textDocumentWithoutTable(interviewHtml);
    const QList<VKTSynchroListEntry *> entries = transcriptEntries(editor, other, { 0, 12 });
    const auto stored = [&](VKTSynchroListEntry *entry) {
        const VKTLocatorPtr locator = entry->locator1Object();
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
        return text ? text->naturalRange().location : quint64(Platform::NotFound);
    };
    const auto shown = [&](VKTSynchroListEntry *entry) {
        const VKTLocatorPtr locator = editor->locatorForSynchroListEntry(entry);
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
        return text ? text->naturalRange().location : quint64(Platform::NotFound);
    };
    Platform::UndoManager *undo = project->undoManager();
    undo->removeAllActions();
    const QString stepBefore = undo->undoActionName();
    const auto text = [&] { return textOf(editor); };
    const auto overlayRange
        = [&](VKTQuotation *quotation) { return overlayRangeOf(editor, quotation); };

    // Typing inside "brave": the edit opens; the overlay widens, the one after shifts.
    editor->textView()->setContentEditable(true);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(8, 0));
    ASSERT_TRUE(typeText(editor, u"XY"_s));
    ASSERT_TRUE(editor->isEdited());
    ASSERT_TRUE(text().startsWith(u"Hello brXYave new world"_s));
    EXPECT_EQ(overlayRange(hello), VKTNaturalRangeMake(0, 5));
    EXPECT_EQ(overlayRange(brave), VKTNaturalRangeMake(6, 7));
    EXPECT_EQ(overlayRange(world), VKTNaturalRangeMake(18, 5));
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 5)) << "stored only by the save";
    EXPECT_EQ(shown(entries.at(0)), 0u);
    EXPECT_EQ(shown(entries.at(1)), 14u);
    EXPECT_EQ(stored(entries.at(1)), 12u);
    EXPECT_EQ(undo->groupingLevel(), 1) << "the edit's group is open";

    // Deleting the passage of "world": its overlay goes at once.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(17, 6));
    editor->textView()->deleteFunnel(false);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return text().startsWith(u"Hello brXYave new"_s) && !text().contains(u"world"_s); }));
    EXPECT_EQ(overlayRange(world), VKTNaturalRangeMakeNone());
    const VKTNaturalRange selectionAfter = editor->textView()->selectedRange();

    // Committed (as when the text gives up the focus): one step of its own.
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(storedRange(hello), VKTNaturalRangeMake(0, 5));
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 7));
    EXPECT_TRUE(world->isDeleted() || !layer->quotations().contains(world))
        << "the quotation of the deleted passage goes with the save";
    EXPECT_EQ(layer->quotations().size(), 2);
    EXPECT_EQ(undo->undoActionName(), u"Change Document"_s);
    EXPECT_TRUE(editor->textView()->transformationLog()->isEmpty());
    EXPECT_EQ(stored(entries.at(0)), 0u);
    EXPECT_EQ(stored(entries.at(1)), 14u);

    // One Undo: the text, the positions and the selection from before the edit.
    undo->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && text().startsWith(u"Hello brave new world"_s); },
        textPageWait));
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(layer->quotations().size(), 3);
    EXPECT_EQ(stored(entries.at(1)), 12u);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->selectedRange() == VKTNaturalRangeMake(8, 0); }));
    EXPECT_EQ(undo->undoActionName(), stepBefore);

    // Redo: the edited text and the selection after the last change.
    undo->redo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && text().startsWith(u"Hello brXYave new"_s); },
        textPageWait));
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 7));
    EXPECT_EQ(layer->quotations().size(), 2);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->selectedRange() == selectionAfter; }));

    ASSERT_TRUE(closeDiscarding());
}

// Undo of an edit commits a pending one first, then takes it back as a whole.
TEST_F(TextEditorInProjectWindow, UndoWhileEditingTakesBackTheWholeEdit)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    const auto text = [&] { return textOf(editor); };
    editor->textView()->setContentEditable(true);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(5, 0));
    for (const QString &word : { u" one"_s, u" two"_s, u" three"_s }) {
        const QString before = text();
        editor->textView()->insertText(word, { Platform::NotFound, 0 });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return text() != before; }));
    }
    ASSERT_TRUE(text().startsWith(u"Hello one two three brave"_s));
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_EQ(undo->groupingLevel(), 1);

    // Straight to the undo manager, as the window's Undo does: the checkpoint saves the edit.
    undo->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && text().startsWith(u"Hello brave new world"_s); },
        textPageWait));
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_TRUE(undo->canRedo());

    // Through the editor's own Undo, with an edit open again.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 0));
    ASSERT_TRUE(typeText(editor, u"Oh "_s));
    ASSERT_TRUE(text().startsWith(u"Oh Hello"_s));
    editor->undoOrRedo(u"undo:"_s, nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && text().startsWith(u"Hello brave"_s); },
        textPageWait));
    EXPECT_EQ(undo->groupingLevel(), 0);

    ASSERT_TRUE(closeDiscarding());
}

// Counts the top-level undo groups closed: each is a step of its own, the saves of a text
// among them.
struct UndoStepCounter
{
    explicit UndoStepCounter(Platform::UndoManager *undo)
    {
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSUndoManagerDidCloseUndoGroupNotification, undo,
            [this, undo](const Platform::Notification &) {
                if (undo->groupingLevel() == 0)
                    ++count;
            },
            u"TextEditorInProjectWindowTest"_s);
    }
    ~UndoStepCounter() { Platform::NotificationCenter::defaultCenter().removeObserver(token); }
    UndoStepCounter(const UndoStepCounter &) = delete;
    UndoStepCounter &operator=(const UndoStepCounter &) = delete;

    int count = 0;
    quint64 token = 0;
};

// What the Edit menu does after every key: it asks the responders about Undo and Redo.
void validateUndoAndRedo()
{
    struct MenuItem : Platform::UserInterfaceItem
    {
        explicit MenuItem(QString name)
            : name(std::move(name))
        { }
        QString action() const override { return name; }
        QString name;
    };
    for (const QString &action : { u"undo:"_s, u"redo:"_s }) {
        MenuItem item(action);
        Platform::UserInterfaceValidation::validate(item);
    }
}

// The menu and the toolbar ask about Undo and Redo after every key. Asking changes nothing:
// a word typed key by key stays one open edit, is saved once when the edit ends, and one Undo
// takes it back whole.
TEST_F(TextEditorInProjectWindow, AskingAboutUndoBetweenKeysKeepsTheWordOneEdit)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }));
    VKTTextView *textView = editor->textView();
    textView->setContentEditable(true);
    textView->textInputView()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return textView->textInputView()->hasFocus(); }));
    textView->setSelectedRange(VKTNaturalRangeMake(0, 0));
    auto *undoRedo = dynamic_cast<VKTToolbarItemGroup *>(projectWindow->undoRedoToolbarItem());
    ASSERT_TRUE(undoRedo);
    Platform::UndoManager *undo = project->undoManager();
    undo->removeAllActions();
    const UndoStepCounter steps(undo);

    for (const QChar letter : u"Well "_s) {
        ASSERT_TRUE(typeText(editor, QString(letter)));
        undoRedo->validate();
        validateUndoAndRedo();
    }
    EXPECT_TRUE(textOf(editor).startsWith(u"Well Hello brave"_s));
    EXPECT_TRUE(editor->isEdited());
    EXPECT_EQ(steps.count, 0) << "nothing saved while typing";
    EXPECT_EQ(undo->groupingLevel(), 1);
    EXPECT_TRUE(textView->transformationLog()->count() > 1) << "the log holds every key";

    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(steps.count, 1);
    EXPECT_EQ(undo->undoActionName(), u"Change Document"_s);
    undo->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).startsWith(u"Hello brave"_s); },
        textPageWait));
    EXPECT_FALSE(undo->canUndo()) << "the word was one step";
    ASSERT_TRUE(closeDiscarding());
}

// A style applied without typing opens an edit whose save changes nothing; undoing that step
// reloads nothing, and the work waiting for a load still runs.
TEST_F(TextEditorInProjectWindow, AnUndoThatChangesNothingLeavesNoWorkWaiting)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    VKTDocument *document = editor->document();
    editor->textView()->setContentEditable(true);
    // The stored text becomes the one the view writes.
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 0));
    ASSERT_TRUE(typeText(editor, u"X"_s));
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    const VKTMedium *medium = document->medium();
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(3, 0));
    editor->textViewDidApplyTypingAttributes(editor->textView());
    EXPECT_TRUE(editor->isEdited());
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_FALSE(editor->isEdited());
    ASSERT_EQ(document->medium(), medium) << "the save stored nothing";
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(undo->canUndo());

    editor->textView()->setSelectedRange(VKTNaturalRangeMake(9, 0));
    undo->undo();
    bool ran = false;
    editor->performAfterLoading([&] { ran = true; });
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return ran; }))
        << "no load comes after an undo that changed nothing";
    EXPECT_FALSE(editor->isLoadingText());
    EXPECT_EQ(editor->textView()->selectedRange(), VKTNaturalRangeMake(3, 0));

    ASSERT_TRUE(closeDiscarding());
}

// An image of the text that the stored document does not hold cannot be saved: "Cannot save
// document." with the missing name, and the edit stays until the user discards it.
TEST_F(TextEditorInProjectWindow, AFailedSaveKeepsTheEditUntilItIsDiscarded)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(imageHtml);
    ASSERT_TRUE(editor);
    const auto text = [&] { return textOf(editor); };
    const QString stored = text();
    editor->setShowOnlySelectedQuotations(false);
    const QList<VKTQuotation *> quotations // Hello, world
        = quotationsAt(editor, { VKTNaturalRangeMake(0, 5), VKTNaturalRangeMake(8, 5) });
    ASSERT_EQ(quotations.size(), 2);
    Platform::UndoManager *undo = project->undoManager();
    const QString stepBefore = undo->undoActionName();
    ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));

    // "OK" (the scripted alert's first button): the edit stays open with its group.
    Platform::Error error;
    EXPECT_FALSE(editor->VKTEditorHost::commitEditingAndReturnError(&error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 512));
    EXPECT_EQ(error.localizedDescription(), u"Cannot save document."_s);
    EXPECT_TRUE(error.localizedRecoverySuggestion().startsWith(
        u"Please change the document or discard it.\n\nError: "_s));
    EXPECT_TRUE(error.localizedRecoverySuggestion().contains(
        u"Unable to find existing content for file name \"pic.png\""_s));
    EXPECT_TRUE(editor->isEdited());
    EXPECT_FALSE(editor->isUpdatingModel());
    EXPECT_EQ(undo->groupingLevel(), 1);
    EXPECT_FALSE(editor->VKTEditorHost::commitEditing()) << "presented, answered OK";
    EXPECT_TRUE(editor->isEdited()) << "kept: the next occasion commits again";
    EXPECT_TRUE(text().startsWith(u"Oh "_s));

    // A drag while the edit is kept: the other overlays stay where the edit put them.
    ASSERT_EQ(overlayRangeOf(editor, quotations.at(1)), VKTNaturalRangeMake(11, 5));
    const std::shared_ptr<VKTTextOverlay> dragged
        = editor->textOverlayForQuotation(quotations.at(0));
    ASSERT_TRUE(dragged);
    dragged->setRange(QVariant::fromValue(VKTNaturalRangeMake(3, 2)));
    editor->changingOverlays(editor->textView(), { dragged });
    editor->didChangeOverlays(editor->textView(), { dragged });
    EXPECT_TRUE(editor->isEdited());
    EXPECT_EQ(overlayRangeOf(editor, quotations.at(1)), VKTNaturalRangeMake(11, 5));

    // "Discard": the stored text comes back and nothing of the edit is left on the undo stack.
    ASSERT_TRUE(error.recoveryAttempter());
    EXPECT_TRUE(error.recoveryAttempter()->attemptRecovery(error, 1));
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(undo->undoActionName(), stepBefore);
    EXPECT_FALSE(undo->canRedo());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && text() == stored; }, textPageWait));

    ASSERT_TRUE(closeDiscarding());
}

// A save that the action pipeline cancels (another editor of the project cannot commit first)
// stores nothing: the edit stays open with its group, and the next commit saves it.
TEST_F(TextEditorInProjectWindow, ACancelledSaveKeepsTheEditOpen)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    editor->setShowOnlySelectedQuotations(false);
    const QList<VKTQuotation *> quotations
        = quotationsAt(editor, { VKTNaturalRangeMake(6, 5) }); // brave
    ASSERT_EQ(quotations.size(), 1);
    VKTQuotation *brave = quotations.first();
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
    ASSERT_TRUE(editor->isEdited());

    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    bool refuses = true;
    const auto other = std::make_shared<VKTEditor>(
        nullptr,
        [&](VKTEditor &self, Platform::Error *error) {
            if (refuses) {
                if (error)
                    *error = Platform::Error::make(VKTErrorDomain, 1, u"Not now."_s);
                return false;
            }
            windowed->objectDidEndEditing(self.shared_from_this());
            return true;
        },
        [](VKTEditor &) {});
    windowed->objectDidBeginEditing(other);

    Platform::Error error;
    EXPECT_FALSE(editor->VKTEditorHost::commitEditingAndReturnError(&error));
    EXPECT_TRUE(error.isNull()) << "a cancel is no failure of the text's own";
    EXPECT_TRUE(editor->isEdited()) << "the edit stays open";
    EXPECT_EQ(undo->groupingLevel(), 1) << "with its group";
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(6, 5)) << "nothing was stored";
    EXPECT_TRUE(textOf(editor).startsWith(u"Oh Hello"_s));

    // The other editor lets go: the next commit stores the whole edit as one step.
    refuses = false;
    EXPECT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(storedRange(brave), VKTNaturalRangeMake(9, 5));
    ASSERT_TRUE(closeDiscarding());
}

// Three words typed, then a click into another view of the window: the focus leaves the text
// once the edit is saved, as one step; when the edit cannot be saved the focus stays.
TEST_F(TextEditorInProjectWindow, TheFocusLeavesTheTextOnlyOnceTheEditIsSaved)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTDocumentInspector *inspector = showActiveWithInspector();
    ASSERT_TRUE(inspector);
    for (const SaveCase &c : saveCases) {
        SCOPED_TRACE(c.name);
        VKTDocument *document = textDocumentWithoutTable(c.html);
        const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(document);
        ASSERT_TRUE(editor);
        VKTTextView *textView = editor->textView();
        const auto hasFocus = [&] { return textView->textInputView()->hasFocus(); };
        textView->setContentEditable(true);
        textView->textInputView()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(TavrelTest::processEventsUntil(hasFocus));
        textView->setSelectedRange(VKTNaturalRangeMake(0, 0));
        for (const QString &word : { u"one "_s, u"two "_s, u"three "_s })
            ASSERT_TRUE(typeText(editor, word));
        ASSERT_TRUE(editor->isEdited());

        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return inspector->nameTextField(); }));
        inspector->nameTextField()->setFocus(Qt::MouseFocusReason);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(!editor->isEdited(), c.saved);
        EXPECT_EQ(hasFocus(), !c.saved) << "the focus comes back while the edit is kept";
        if (c.saved) {
            EXPECT_EQ(project->undoManager()->undoActionName(), u"Change Document"_s);
            EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
        }
        EXPECT_TRUE(textOf(editor).startsWith(u"one two three Hello"_s));
        if (!c.saved)
            editor->VKTEditorHost::discardEditing();
        EXPECT_FALSE(editor->isEdited());
    }
    ASSERT_TRUE(closeDiscarding());
}

// Switching to another window saves the edit, from the main queue once the window's event has
// been handled.
TEST_F(TextEditorInProjectWindow, AnotherWindowTakingOverSavesTheEdit)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
    ASSERT_TRUE(editor->isEdited());
    QWidget *window = editor->textView()->window();
    ASSERT_TRUE(window);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window, &deactivate);
    EXPECT_TRUE(editor->isEdited()) << "not inside the window's event";
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->isEdited(); }));
    EXPECT_EQ(project->undoManager()->undoActionName(), u"Change Document"_s);
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
    ASSERT_TRUE(closeDiscarding());
}

// Edits that cut into quotations from either side, remove one whole, and replace a passage (as
// a paste over a selection does), each saved as its own step: Undo takes them back one by one
// and Redo puts them back, the text and every stored position with them, back and forth.
TEST_F(TextEditorInProjectWindow, EditsAcrossQuotationsUndoAndRedoInTurn)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    VKTLayer *layer = editor->document()->layers().first();
    editor->setShowOnlySelectedQuotations(false);
    // "Hello brave new world": Hello 0/5, brave 6/5, new 12/3, world 16/5.
    const QList<VKTQuotation *> quotations
        = quotationsAt(editor,
                       { VKTNaturalRangeMake(0, 5), VKTNaturalRangeMake(6, 5),
                         VKTNaturalRangeMake(12, 3), VKTNaturalRangeMake(16, 5) });
    ASSERT_EQ(quotations.size(), 4);
    Platform::UndoManager *undo = project->undoManager();
    editor->textView()->setContentEditable(true);

    struct State
    {
        QString text;
        QList<VKTNaturalRange> ranges; // of Hello, brave, new, world; none when deleted
    };
    const VKTNaturalRange gone = VKTNaturalRangeMakeNone();
    struct Edit
    {
        const char *name;
        VKTNaturalRange selection;
        QString typed; // empty: the selection is deleted
        State after;
    };
    const State initial { u"Hello brave new world"_s,
                          { VKTNaturalRangeMake(0, 5), VKTNaturalRangeMake(6, 5),
                            VKTNaturalRangeMake(12, 3), VKTNaturalRangeMake(16, 5) } };
    const Edit edits[] = {
        { "DeleteAcrossTheStartOfBrave",
          VKTNaturalRangeMake(4, 4),
          QString(),
          { u"Hellave new world"_s,
            { VKTNaturalRangeMake(0, 4), VKTNaturalRangeMake(4, 3), VKTNaturalRangeMake(8, 3),
              VKTNaturalRangeMake(12, 5) } } },
        { "ReplaceAcrossTheEndOfNew",
          VKTNaturalRangeMake(9, 4),
          u"ooo"_s,
          { u"Hellave noooorld"_s,
            { VKTNaturalRangeMake(0, 4), VKTNaturalRangeMake(4, 3), VKTNaturalRangeMake(8, 1),
              VKTNaturalRangeMake(12, 4) } } },
        { "DeleteTheWholeOfBrave",
          VKTNaturalRangeMake(4, 3),
          QString(),
          { u"Hell noooorld"_s,
            { VKTNaturalRangeMake(0, 4), gone, VKTNaturalRangeMake(5, 1),
              VKTNaturalRangeMake(9, 4) } } },
    };
    const auto expectState = [&](const State &state) {
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return !editor->isLoadingText() && textOf(editor).startsWith(state.text); },
            textPageWait))
            << qPrintable(textOf(editor));
        EXPECT_EQ(undo->groupingLevel(), 0);
        for (qsizetype i = 0; i < quotations.size(); ++i) {
            SCOPED_TRACE(i);
            VKTQuotation *quotation = quotations.at(i);
            const bool present = layer->quotations().contains(quotation) && !quotation->isDeleted();
            EXPECT_EQ(present, !VKTNaturalRangeEqualsNone(state.ranges.at(i)));
            if (present) {
                EXPECT_EQ(storedRange(quotation), state.ranges.at(i));
                EXPECT_EQ(overlayRangeOf(editor, quotation), state.ranges.at(i));
            }
        }
    };

    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        const QString before = textOf(editor);
        editor->textView()->setSelectedRange(edit.selection);
        if (edit.typed.isEmpty())
            editor->textView()->deleteFunnel(false);
        else
            editor->textView()->insertText(edit.typed, { Platform::NotFound, 0 });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) != before; }));
        ASSERT_TRUE(editor->isEdited());
        ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
        expectState(edit.after);
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (qsizetype i = std::size(edits) - 1; i >= 0; --i) {
            SCOPED_TRACE(edits[i].name);
            ASSERT_TRUE(undo->canUndo());
            undo->undo();
            expectState(i == 0 ? initial : edits[i - 1].after);
        }
        for (const Edit &edit : edits) {
            SCOPED_TRACE(edit.name);
            ASSERT_TRUE(undo->canRedo());
            undo->redo();
            expectState(edit.after);
        }
    }
    ASSERT_TRUE(closeDiscarding());
}

// The window's Close command, and closing the window, with an edit open: the edit is saved
// first, its undo group closed, the edit one step.
TEST_F(TextEditorInProjectWindow, ClosingTheTabOrTheWindowSavesTheEditFirst)
{
    ASSERT_TRUE(openAlphasWindow());
    struct Case
    {
        const char *name;
        std::function<void(VKTProjectWindowController *)> close;
    };
    const Case cases[] = {
        // the window's own close last
        { "CloseCommand",
          [](VKTProjectWindowController *window) { window->performClose(nullptr); } },
        { "WindowClosed",
          [](VKTProjectWindowController *window) { window->window()->performClose(); } },
    };
    Platform::UndoManager *undo = project->undoManager();
    // The edit the Close saved is in the document: reopened, it shows, and Undo takes it back.
    VKTDocument *document = textDocumentWithoutTable(interviewHtml);
    QPointer<VKTTextDocumentEditorArea> reopened = openAndLoad(document);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(typeAt(reopened, 0, u"Oh "_s));
    projectWindow->performClose(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return reopened.isNull() || projectWindow->activeWorkArea() != reopened; }));
    reopened = openAndLoad(document);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(textOf(reopened).startsWith(u"Oh "_s));
    undo->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !reopened->isLoadingText() && !textOf(reopened).startsWith(u"Oh "_s); },
        textPageWait));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointer<VKTTextDocumentEditorArea> editor
            = openAndLoad(textDocumentWithoutTable(interviewHtml));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
        ASSERT_TRUE(editor->isEdited());
        ASSERT_EQ(undo->groupingLevel(), 1);
        c.close(projectWindow);
        // The window's close stops at the project's question about its unsaved changes, which
        // nobody answers here; the edit is saved before it.
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor.isNull() || !editor->isEdited(); }));
        EXPECT_EQ(undo->groupingLevel(), 0);
        EXPECT_EQ(undo->undoActionName(), u"Change Document"_s);
    }
    ASSERT_TRUE(closeDiscarding());
}

// Another tab taking the editor's place ends its edit mode, and the pending edit is saved
// first; an edit that cannot be saved stays open, still in edit mode, with nothing lost.
TEST_F(TextEditorInProjectWindow, LeavingTheWindowSavesTheEditAndEndsTheEditMode)
{
    ASSERT_TRUE(openAlphasWindow());
    Platform::UndoManager *undo = project->undoManager();
    VKTDocument *other = textDocumentWithoutTable(interviewHtml);
    for (const SaveCase &c : saveCases) {
        SCOPED_TRACE(c.name);
        const QPointer<VKTTextDocumentEditorArea> editor
            = openAndLoad(textDocumentWithoutTable(c.html));
        ASSERT_TRUE(editor);
        editor->setContentEditable(true);
        ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
        ASSERT_TRUE(editor->isEdited());
        ASSERT_TRUE(editor->viewInstalled());

        ASSERT_TRUE(openAndLoad(other));
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->viewInstalled(); }));
        EXPECT_EQ(editor->isEdited(), !c.saved);
        EXPECT_EQ(editor->contentEditable(), !c.saved);
        EXPECT_TRUE(textOf(editor).startsWith(u"Oh "_s)) << "nothing typed is lost";
        EXPECT_EQ(undo->groupingLevel(), c.saved ? 0 : 1);
        if (c.saved) {
            EXPECT_EQ(undo->undoActionName(), u"Change Document"_s);
        }

        // Back in the window the text is as it was left.
        projectWindow->openDocument(editor->document());
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->viewInstalled(); }));
        EXPECT_EQ(editor->contentEditable(), !c.saved);
        EXPECT_EQ(editor->isEdited(), !c.saved);
        if (!c.saved) {
            // Discarded, so that closing has nothing to ask.
            Platform::Error error;
            EXPECT_FALSE(editor->VKTEditorHost::commitEditingAndReturnError(&error));
            ASSERT_TRUE(error.recoveryAttempter());
            EXPECT_TRUE(error.recoveryAttempter()->attemptRecovery(error, 1));
            EXPECT_FALSE(editor->isEdited());
        }
    }
    ASSERT_TRUE(closeDiscarding());
}

// The Edit menu's Find items and the View menu's zoom items reach the editor in front, validated
// as when their menu opens, also while the find bar's field has the focus.
TEST_F(TextEditorInProjectWindow, FindAndZoomMenuItemsReachTheEditor)
{
    ASSERT_TRUE(openAlphasWindow());
    ASSERT_TRUE(showActiveWithInspector());
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(textDocumentWithoutTable(
        u"<html><body><p id=\"1\">one two one two one</p></body></html>"_s));
    ASSERT_TRUE(editor);
    QWidget *text = editor->textView()->textInputView();
    text->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return text->hasFocus(); }));

    Platform::Menu menu(u"Edit"_s);
    const auto findItem = [&](const QString &title, qint64 tag) {
        Platform::MenuItem *item
            = menu.addItemWithTitle(title, u"performFindPanelAction:"_s, QString());
        item->setTag(tag);
        return item;
    };
    Platform::MenuItem *find = findItem(u"Find\u2026"_s, 1);
    Platform::MenuItem *next = findItem(u"Find Next"_s, 2);
    Platform::MenuItem *useSelection = findItem(u"Use Selection for Find"_s, 7);
    Platform::MenuItem *zoomIn = menu.addItemWithTitle(u"Zoom In"_s, u"zoomIn:"_s, QString());
    const auto valid = [](Platform::MenuItem *item) {
        return Platform::UserInterfaceValidation::validateAction(item);
    };
    const auto choose = [](Platform::MenuItem *item) {
        return Platform::Application::shared().sendAction(item->selector(), nullptr, item);
    };

    EXPECT_TRUE(valid(find));
    EXPECT_FALSE(valid(next)) << "no matches yet";
    EXPECT_FALSE(valid(useSelection)) << "nothing selected";
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 3));
    ASSERT_TRUE(valid(useSelection));
    ASSERT_TRUE(choose(useSelection));
    EXPECT_TRUE(editor->isFindPanelVisible());
    VKTFindPanel *panel = editor->findPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->searchField()->text(), u"one"_s);
    EXPECT_EQ(panel->statusText(), u"1/3"_s);

    QLineEdit *field = panel->searchField();
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return field->hasFocus(); }));
    ASSERT_TRUE(valid(next));
    ASSERT_TRUE(choose(next));
    EXPECT_EQ(panel->statusText(), u"2/3"_s);

    ASSERT_TRUE(valid(zoomIn));
    ASSERT_TRUE(choose(zoomIn));
    EXPECT_EQ(editor->zoomSliderValue(), 1.25);
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor->zoomFactor() == 1.25; }));
    ASSERT_TRUE(closeDiscarding());
}

// The find bar in the window: the next arrow steps through the matches, which follow a new load
// of the text (an undo while the field has the focus), and Return searches again from the first;
// after Escape the menu's Find… opens the bar again.
TEST_F(TextEditorInProjectWindow, TheFindBarStepsAndFollowsANewLoadOfTheText)
{
    ASSERT_TRUE(openAlphasWindow());
    ASSERT_TRUE(showActiveWithInspector());
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(textDocumentWithoutTable(
        u"<html><body><p id=\"1\">one two one two one</p></body></html>"_s));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    editor->setContentEditable(false);
    ASSERT_TRUE(textOf(editor).startsWith(u"Oh one"_s));

    editor->showFindPanel(nullptr);
    VKTFindPanel *panel = editor->findPanel();
    QLineEdit *field = panel->searchField();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, u"one"_s);
    ASSERT_EQ(panel->statusText(), u"1/3"_s);
    panel->nextButton()->click();
    EXPECT_EQ(panel->statusText(), u"2/3"_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(panel->statusText(), u"1/3"_s) << "Return searches again, it does not step";
    panel->nextButton()->click();
    ASSERT_EQ(panel->statusText(), u"2/3"_s);
    const auto starts = [&] {
        QList<quint64> found;
        for (const auto &locator : editor->findLocators())
            found += locator->naturalRange().location;
        return found;
    };
    EXPECT_EQ(starts(), (QList<quint64> { 3, 11, 19 }));

    // The save undone, as the window's Undo does, the field still in front: the matches move
    // with the text.
    ASSERT_TRUE(field->hasFocus());
    project->undoManager()->undo();
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).startsWith(u"one two"_s); },
        textPageWait));
    EXPECT_EQ(starts(), (QList<quint64> { 0, 8, 16 }));
    EXPECT_EQ(panel->statusText(), u"2/3"_s);

    // Escape closes the bar, and Find… still reaches the editor and opens it again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(editor->isFindPanelVisible());
    Platform::Menu menu(u"Edit"_s);
    Platform::MenuItem *find
        = menu.addItemWithTitle(u"Find\u2026"_s, u"performFindPanelAction:"_s, QString());
    find->setTag(1);
    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(find));
    EXPECT_TRUE(Platform::Application::shared().sendAction(find->selector(), nullptr, find));
    EXPECT_TRUE(editor->isFindPanelVisible());
    ASSERT_TRUE(closeDiscarding());
}

// Closing the find bar from its field hands the keyboard focus back to the text, by Escape, by
// "Done" and by the menu's hide command; a "Done" clicked while the focus is elsewhere leaves it
// there.
TEST_F(TextEditorInProjectWindow, ClosingTheFindBarGivesTheFocusBackToTheText)
{
    ASSERT_TRUE(openAlphasWindow());
    ASSERT_TRUE(showActiveWithInspector());
    const QPointer<VKTTextDocumentEditorArea> editor = openAndLoad(textDocumentWithoutTable(
        u"<html><body><p id=\"1\">one two one two one</p></body></html>"_s));
    ASSERT_TRUE(editor);
    Platform::Window *window = projectWindow->window();
    QWidget *text = editor->textView()->textInputView();
    Platform::Menu menu(u"Edit"_s);
    Platform::MenuItem *hide
        = menu.addItemWithTitle(u"Hide Find Bar"_s, u"performTextFinderAction:"_s, QString());
    hide->setTag(11);

    enum class Close { Escape, Done, HideCommand };
    for (const Close close : { Close::Escape, Close::Done, Close::HideCommand }) {
        SCOPED_TRACE(static_cast<int>(close));
        editor->showFindPanel(nullptr);
        VKTFindPanel *panel = editor->findPanel();
        QLineEdit *field = panel->searchField();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return field->hasFocus(); }));
        switch (close) {
        case Close::Escape:
            QTest::keyClick(field, Qt::Key_Escape);
            break;
        case Close::Done:
            panel->doneButton()->click();
            break;
        case Close::HideCommand:
            ASSERT_TRUE(
                Platform::Application::shared().sendAction(hide->selector(), nullptr, hide));
            break;
        }
        EXPECT_FALSE(editor->isFindPanelVisible());
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return text->hasFocus(); }));
        EXPECT_EQ(window->firstResponder(), editor->textView());
    }

    // The focus elsewhere in the window: "Done" closes the bar and leaves the focus there.
    editor->showFindPanel(nullptr);
    QLineEdit *field = editor->findPanel()->searchField();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return field->hasFocus(); }));
    auto *elsewhere = new QLineEdit(window->contentView());
    elsewhere->show();
    elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return elsewhere->hasFocus(); }));
    editor->findPanel()->doneButton()->click();
    EXPECT_FALSE(editor->isFindPanelVisible());
    EXPECT_TRUE(elsewhere->hasFocus());
    delete elsewhere;
    ASSERT_TRUE(closeDiscarding());
}

// Two editors of one document (a duplicated tab): an edit saved in one shows in the other, whose
// own edit then builds on it; both are steps of their own.
TEST_F(TextEditorInProjectWindow, TwoEditorsOfOneDocumentEditInTurn)
{
    const QPointer<VKTTextDocumentEditorArea> first = openTextDocument(interviewHtml);
    ASSERT_TRUE(first);
    first->setShowOnlySelectedQuotations(false);
    VKTQuotation *world = quotationsAt(first, { VKTNaturalRangeMake(16, 5) }).value(0);
    ASSERT_TRUE(world);
    projectWindow->duplicateCurrentTab(nullptr);
    QPointer<VKTTextDocumentEditorArea> second;
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            second = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->activeWorkArea());
            return second && second != first && second->hasLoadedText();
        },
        textPageWait));
    ASSERT_EQ(second->document(), first->document());
    Platform::UndoManager *undo = project->undoManager();

    ASSERT_TRUE(typeAt(first, 0, u"Oh "_s));
    ASSERT_TRUE(first->VKTEditorHost::commitEditing());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !second->isLoadingText() && textOf(second).startsWith(u"Oh Hello"_s); },
        textPageWait));
    ASSERT_TRUE(typeAt(second, 3, u"well "_s));
    ASSERT_TRUE(second->VKTEditorHost::commitEditing());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_TRUE(textOf(second).startsWith(u"Oh well Hello brave new world"_s));
    EXPECT_EQ(storedRange(world), VKTNaturalRangeMake(24, 5));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !first->isLoadingText() && textOf(first).startsWith(u"Oh well Hello"_s); },
        textPageWait));
    EXPECT_EQ(overlayRangeOf(first, world), VKTNaturalRangeMake(24, 5));

    undo->undo();
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            return !first->isLoadingText() && !second->isLoadingText()
                && textOf(first).startsWith(u"Oh Hello"_s)
                && textOf(second).startsWith(u"Oh Hello"_s);
        },
        textPageWait));
    EXPECT_EQ(storedRange(world), VKTNaturalRangeMake(19, 5));
    ASSERT_TRUE(closeDiscarding());
}

// A document deleted while an edit of it is kept (its save failed): the editor closes and the
// edit's undo group with it, so later work does not fall into the group; one Undo brings the
// document back with its stored text.
TEST_F(TextEditorInProjectWindow, DeletingTheDocumentOfAKeptEditClosesTheEditsGroup)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(imageHtml);
    ASSERT_TRUE(editor);
    VKTDocument *document = editor->document();
    ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
    Platform::Error error;
    ASSERT_FALSE(editor->VKTEditorHost::commitEditingAndReturnError(&error));
    ASSERT_TRUE(editor->isEdited());
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_EQ(undo->groupingLevel(), 1);
    const auto context = project->managedObjectContext();
    context->deleteObject(document);
    context->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_TRUE(undo->groupsByEvent());
    undo->undo();
    context->processPendingChanges();
    EXPECT_FALSE(document->isDeleted());
    ASSERT_TRUE(closeDiscarding());
}

// Closing the project with an edit open saves the edit before the question about the unsaved
// changes; a kept edit (its save failed) stops the close.
TEST_F(TextEditorInProjectWindow, ClosingTheProjectSavesTheEditFirst)
{
    ASSERT_TRUE(openAlphasWindow());
    for (const SaveCase &c : saveCases) {
        SCOPED_TRACE(c.name);
        const QPointer<VKTTextDocumentEditorArea> editor
            = openAndLoad(textDocumentWithoutTable(c.html));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(typeAt(editor, 0, u"Oh "_s));
        bool asked = false;
        project->setCloseQuestion([&](const QString &) {
            asked = true;
            return VKTProjectController::CloseAnswerCancel;
        });
        EXPECT_FALSE(library->closeAll());
        EXPECT_EQ(asked, c.saved);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->isEdited(), !c.saved);
        EXPECT_EQ(project->undoManager()->groupingLevel(), c.saved ? 0 : 1);
        if (c.saved)
            EXPECT_EQ(project->undoManager()->undoActionName(), u"Change Document"_s);
        else
            editor->VKTEditorHost::discardEditing();
    }
    ASSERT_TRUE(closeDiscarding());
}

} // namespace

// A key typed while the edit is being saved: the save runs the event loop while its work runs
// elsewhere, and the key waits until the edit is stored, then opens the next edit. The stored
// quotation after it moves by both edits.
TEST_F(TextEditorInProjectWindow, AKeyTypedDuringTheSaveOpensTheNextEdit)
{
    const QPointer<VKTTextDocumentEditorArea> editor = openTextDocument(interviewHtml);
    ASSERT_TRUE(editor);
    editor->setShowOnlySelectedQuotations(false);
    const QList<VKTQuotation *> quotations = quotationsAt(editor, { VKTNaturalRangeMake(16, 5) });
    ASSERT_EQ(quotations.size(), 1);
    VKTQuotation *world = quotations.first();
    editor->textView()->setContentEditable(true);
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(8, 0));
    ASSERT_TRUE(typeText(editor, u"XY"_s));
    // Delivered by the first turn of the event loop: the save's, when it runs one.
    QCoreApplication::postEvent(editor->textView()->textInputView(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, u"Z"_s));
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return textOf(editor).startsWith(u"Hello brXYZave"_s); }));
    EXPECT_EQ(storedRange(world), VKTNaturalRangeMake(18, 5));
    ASSERT_TRUE(editor->isEdited());
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(storedRange(world), VKTNaturalRangeMake(19, 5));
    EXPECT_FALSE(editor->isEdited());
    ASSERT_TRUE(closeDiscarding());
}

// --- Memos ---

QString textOf(VKTMemoEditorArea *editor)
{
    const auto table = editor->textView() ? editor->textView()->lookupTable() : nullptr;
    return table ? table->string() : QString();
}

bool typeText(VKTMemoEditorArea *editor, const QString &text)
{
    const QString before = textOf(editor);
    editor->textView()->insertText(text, { Platform::NotFound, 0 });
    return TavrelTest::processEventsUntil([&] { return textOf(editor) != before; });
}

// Takes every text as it is, or refuses every text.
class MemoTextConverter : public VKTQHTML2Converting
{
public:
    explicit MemoTextConverter(bool accepts)
        : m_accepts(accepts)
    { }
    QString QHTML2StringFromQHTML1String(const QString &string, bool *isValid,
                                         bool *contentsAreEqual, quint64,
                                         Platform::Error *error) override
    {
        *isValid = m_accepts;
        *contentsAreEqual = m_accepts;
        if (!m_accepts && error)
            *error = Platform::Error::make(VKTErrorDomain, 142, u"Refused"_s);
        return string;
    }

private:
    bool m_accepts;
};

// The memos' text is stored through the rich-text converter: the tests give one that can be
// told to refuse (the program's own is tried by a test of its own).
struct ShownCommentPopover
{
    std::unique_ptr<VKTPopoverController> controller;
    QPointer<VKTCommentEditorArea> area;
};

class MemoEditorInProjectWindow : public TextEditorInProjectWindow
{
protected:
    MemoEditorInProjectWindow() { convertTexts(true); }
    ~MemoEditorInProjectWindow() override { VKTProjectAction::setQHTML2ConverterFactory(nullptr); }

    static void convertTexts(bool accepts)
    {
        VKTProjectAction::setQHTML2ConverterFactory(
            [accepts] { return std::make_unique<MemoTextConverter>(accepts); });
    }

    QList<VKTMemo *> memos() const
    {
        const auto context = project->managedObjectContext();
        context->processPendingChanges();
        QList<VKTMemo *> all;
        for (Platform::ManagedObject *object :
             Platform::ObjectStoreConvenience::findAll(*context, VKTMemo::entityName()))
            all.append(static_cast<VKTMemo *>(object));
        return all;
    }

    // New Memo in Alpha's window: its editor, loaded and editable; null when that fails.
    VKTMemoEditorArea *newMemo()
    {
        if (!openAlphasWindow())
            return nullptr;
        VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
        if (!windowed->performAction(u"newMemo:"_s, nullptr) || memos().size() != 1)
            return nullptr;
        return loaded(
            qobject_cast<VKTMemoEditorArea *>(projectWindow->areaForMemo(memos().first())));
    }

    VKTMemoEditorArea *loaded(VKTMemoEditorArea *editor)
    {
        EXPECT_TRUE(editor);
        if (!editor)
            return nullptr;
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] {
                return editor->hasLoadedText() && !editor->isLoadingText()
                    && editor->textView()->isContentEditable();
            },
            textPageWait));
        return editor;
    }

    // The comment popover of \a entity shown over Alpha's window, \a typed typed into its comment
    // without a click; no area when that fails.
    ShownCommentPopover showCommentPopover(VKTEntity *entity, const QString &typed)
    {
        Platform::Window *window = projectWindow->window();
        window->show();
        window->activateWindow();
        ShownCommentPopover shown;
        shown.controller
            = VKTCommentPopover::createPopoverControllerForEntity(entity, project.get());
        auto *content
            = qobject_cast<VKTCommentPopover *>(shown.controller->contentViewController());
        if (!content)
            return shown;
        shown.controller->presentPopoverFromView(window, Platform::Rect(0, 0, 10, 10));
        const QPointer<VKTCommentEditorArea> area = content->commentEditorArea();
        const auto text = [&] {
            const auto table = area ? area->textView()->lookupTable() : nullptr;
            return table ? table->string() : QString();
        };
        if (!area
            || !TavrelTest::processEventsUntil(
                [&] {
                    return area->hasLoadedText() && area->textView()->textInputView()->hasFocus();
                },
                textPageWait))
            return shown;
        QTest::keyClicks(area->textView()->textInputView(), typed);
        if (TavrelTest::processEventsUntil([&] { return text() == typed; }))
            shown.area = area;
        return shown;
    }

    // Types \a text at \a location of the memo's text.
    bool typeAt(VKTMemoEditorArea *editor, quint64 location, const QString &text)
    {
        editor->textView()->setSelectedRange(VKTNaturalRangeMake(location, 0));
        return typeText(editor, text);
    }

    // The text of each memo in the project's working copy, read from the file as a crash leaves
    // it.
    QStringList memoTextsInWorkingCopy() const
    {
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::SQLiteStoreOptions options;
        options.readOnly = true;
        options.createIfMissing = false;
        if (!coordinator->addPersistentStore(
                Platform::SQLiteStoreType,
                project->storeManager()->workingCopyStoreURL().toLocalFile(), options))
            return { u"(no store)"_s };
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        QStringList texts;
        context->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Platform::ObjectStoreConvenience::findAll(*context, VKTMemo::entityName()))
                texts.append(static_cast<VKTMemo *>(object)->plainText().trimmed());
        });
        return texts;
    }
};

// New Memo opens the memo's editor in front; typed text is saved as one step of its own before
// the next action, stays through closing and reopening the editor, and one undo takes it back.
TEST_F(MemoEditorInProjectWindow, ANewMemoTakesTextAsOneStepAndKeepsIt)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    EXPECT_EQ(projectWindow->activeWorkArea(), editor.data());
    EXPECT_EQ(editor->title(), memo->name());
    EXPECT_EQ(editor->minSize(), QSizeF(200, 100));
    EXPECT_TRUE(editor->isCloseable());
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_EQ(undo->undoActionName(), u"Create Memo"_s);

    ASSERT_TRUE(typeAt(editor, 0, u"Hello"_s));
    ASSERT_TRUE(typeText(editor, u" memo"_s));
    EXPECT_TRUE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 1) << "the edit's group is open";
    EXPECT_EQ(memo->plainText(), QString()) << "stored only by the save";

    // Another action of the project: the memo is saved first, as a step of its own.
    const auto create
        = std::make_shared<VKTCreateMemoAction>(project->project(), u"Other"_s, std::nullopt);
    ASSERT_TRUE(VKTActions::performAction(project, create)->hasCompleted());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello memo"_s);
    EXPECT_EQ(undo->undoActionName(), u"Create Memo"_s);
    undo->undo();
    EXPECT_EQ(memos().size(), 1);
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello memo"_s);

    // Closed and opened again: the saved text.
    editor->removeFromParentArea();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    const QPointer<VKTMemoEditorArea> reopened
        = loaded(qobject_cast<VKTMemoEditorArea *>(windowed->openMemo(memo, true)));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(textOf(reopened), u"Hello memo"_s);

    // One undo: the memo's text before the edit, in the open editor too.
    undo->undo();
    EXPECT_EQ(memo->plainText().trimmed(), QString());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !reopened->isLoadingText() && textOf(reopened).isEmpty(); }, textPageWait));
    EXPECT_EQ(undo->undoActionName(), u"Create Memo"_s);
    ASSERT_TRUE(closeDiscarding());
}

// Saving the project stores what is being typed into a memo: the edit is saved as its own step
// before the store is written, so nothing of it is left unsaved.
TEST_F(MemoEditorInProjectWindow, SavingTheProjectStoresTheTypedText)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ASSERT_TRUE(typeAt(editor, 0, u"Hello memo"_s));
    ASSERT_TRUE(editor->isEdited());

    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(windowed->performAction(u"saveProject:"_s, nullptr));
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello memo"_s);
    EXPECT_FALSE(project->isEdited()) << "the typed text is part of what was saved";
    Platform::UndoManager *undo = project->undoManager();
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    ASSERT_TRUE(closeDiscarding());
}

// A memo open only outside the first tab area gets a second editor there when it is opened
// again. Typing in one and then in the other keeps both texts: the editor left saves its edit as
// the focus goes, the other shows the stored text before it takes keys, and the project's save
// stores everything.
TEST_F(MemoEditorInProjectWindow, TwoEditorsOfOneMemoKeepWhatWasTypedInEach)
{
    const QPointer<VKTMemoEditorArea> first = newMemo();
    ASSERT_TRUE(first);
    VKTMemo *memo = first->memo();
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(windowed->performAction(u"newMemo:"_s, nullptr));
    ASSERT_EQ(memos().size(), 2);

    // The memo beside, in a tab area of its own, and gone from the first one.
    const QPointer<VKTMemoEditorArea> aside
        = loaded(qobject_cast<VKTMemoEditorArea *>(projectWindow->openMemo(memo, first, 3)));
    ASSERT_TRUE(aside);
    first->removeFromParentArea();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return first.isNull(); }));
    ASSERT_EQ(projectWindow->areaForMemo(memo), nullptr);
    const QPointer<VKTMemoEditorArea> again
        = loaded(qobject_cast<VKTMemoEditorArea *>(windowed->openMemo(memo, true)));
    ASSERT_TRUE(again);
    ASSERT_NE(again, aside);
    ASSERT_NE(again->parentArea(), aside->parentArea());

    const auto focus = [&](VKTMemoEditorArea *editor) {
        QWidget *input = editor->textView()->textInputView();
        input->setFocus(Qt::MouseFocusReason);
        return TavrelTest::processEventsUntil([&] { return input->hasFocus(); });
    };
    const auto shows = [&](VKTMemoEditorArea *editor, const QString &text) {
        return TavrelTest::processEventsUntil(
            [&] { return !editor->isLoadingText() && textOf(editor) == text; }, textPageWait);
    };
    ASSERT_TRUE(focus(again));
    ASSERT_TRUE(typeAt(again, 0, u"Hello"_s));
    ASSERT_TRUE(focus(aside));
    EXPECT_FALSE(again->isEdited()) << "the editor left saved its edit";
    ASSERT_TRUE(shows(aside, u"Hello"_s))
        << "the other editor shows " << textOf(aside).toStdString();
    ASSERT_TRUE(typeAt(aside, 5, u" world"_s));
    ASSERT_TRUE(focus(again));
    EXPECT_TRUE(shows(again, u"Hello world"_s))
        << "the first editor shows " << textOf(again).toStdString();

    ASSERT_TRUE(windowed->performAction(u"saveProject:"_s, nullptr));
    EXPECT_FALSE(again->isEdited());
    EXPECT_FALSE(aside->isEdited());
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello world"_s);
    ASSERT_TRUE(closeDiscarding());
}

// The library's periodic autosave commits what is being typed into an open memo and writes it
// to the working copy without a save, also after a save paused the autosave: a crash then loses
// nothing. Typing goes on at the caret, in the next edit; what each autosave took is a step.
TEST_F(MemoEditorInProjectWindow, ThePeriodicAutosaveWritesWhatIsBeingTyped)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    Platform::Error error;
    ASSERT_TRUE(project->save(&error)) << error.debugDescription().toStdString();
    ASSERT_TRUE(typeAt(editor, 0, u"Hello"_s));
    ASSERT_TRUE(editor->isEdited());
    EXPECT_EQ(memoTextsInWorkingCopy(), QStringList { QString() });
    const VKTNaturalRange caret = editor->textView()->selectedRange();

    EXPECT_TRUE(library->autosave());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello"_s);
    EXPECT_EQ(memoTextsInWorkingCopy(), QStringList { u"Hello"_s });
    EXPECT_TRUE(project->isEdited()) << "written, not saved";
    EXPECT_EQ(editor->textView()->selectedRange(), caret);
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);

    ASSERT_TRUE(typeText(editor, u" world"_s));
    EXPECT_EQ(textOf(editor), u"Hello world"_s);
    EXPECT_TRUE(editor->isEdited());
    EXPECT_TRUE(library->autosave());
    EXPECT_EQ(memoTextsInWorkingCopy(), QStringList { u"Hello world"_s });
    EXPECT_TRUE(alerts.shown.isEmpty());

    Platform::UndoManager *undo = project->undoManager();
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    undo->undo();
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello"_s);
    ASSERT_TRUE(closeDiscarding());
}

// A memo whose text cannot be stored keeps its edit, group and text through the autosave, which
// shows nothing about it and stays on; the next autosave after the cause is gone writes it all.
TEST_F(MemoEditorInProjectWindow, AnAutosaveGoesOnPastAMemoThatCannotBeStored)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    convertTexts(false);
    ASSERT_TRUE(typeAt(editor, 0, u"Kept"_s));

    EXPECT_TRUE(library->autosave());
    EXPECT_TRUE(editor->isEdited());
    EXPECT_EQ(project->undoManager()->groupingLevel(), 1);
    EXPECT_TRUE(project->isAutosaveEnabled());
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(memoTextsInWorkingCopy(), QStringList { QString() });

    convertTexts(true);
    EXPECT_TRUE(library->autosave());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(memoTextsInWorkingCopy(), QStringList { u"Kept"_s });
    ASSERT_TRUE(closeDiscarding());
}

// Adds a code in its project context and, meanwhile, has an editor begin (as one the user types
// into while an action runs would): the autosave that ends the action must leave it alone, as its
// commit is an action of its own that cannot run beside this one.
class EditorBeginningAction : public VKTAction
{
public:
    explicit EditorBeginningAction(std::function<void()> duringAction)
        : m_duringAction(std::move(duringAction))
    { }
    VKTActionResultPtr performWithContext(VKTActionContext &context) override
    {
        VKTTag::insertInManagedObjectContext(context.projectContext().get())->setName(u"During"_s);
        // The action runs off the main thread while the main thread turns its event loop.
        Platform::DispatchQueue::main().sync(m_duringAction);
        return VKTActionResult::success();
    }
    bool requiresLibrary() const override { return true; }
    bool requiresProject() const override { return true; }
    QString className() const override { return u"EditorBeginningAction"_s; }

private:
    std::function<void()> m_duringAction;
};

TEST_F(MemoEditorInProjectWindow, AnAutosaveOfTheActionPipelineLeavesTheEditorsAlone)
{
    ASSERT_TRUE(openAlphasWindow());
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    int commits = 0;
    VKTActionResultPtr committedAction;
    const auto editor = std::make_shared<VKTEditor>(
        nullptr,
        [&](VKTEditor &self, Platform::Error *) {
            ++commits;
            committedAction
                = VKTActions::performAction(project,
                                            std::make_shared<VKTCreateMemoAction>(
                                                project->project(), u"Typed"_s, std::nullopt));
            windowed->objectDidEndEditing(self.shared_from_this());
            return true;
        },
        [](VKTEditor &) {});
    const auto action
        = std::make_shared<EditorBeginningAction>([&] { windowed->objectDidBeginEditing(editor); });
    ASSERT_TRUE(VKTActions::performAction(project, action)->hasCompleted());
    EXPECT_EQ(commits, 0) << "committed while the action ran";
    EXPECT_TRUE(windowed->hasUncommittedEdits());

    // The next autosave, outside any action, commits it.
    EXPECT_TRUE(library->autosave());
    EXPECT_EQ(commits, 1);
    ASSERT_TRUE(committedAction);
    EXPECT_TRUE(committedAction->hasCompleted());
    EXPECT_FALSE(windowed->hasUncommittedEdits());
    EXPECT_EQ(memoTextsInWorkingCopy().size(), 1);
    ASSERT_TRUE(closeDiscarding());
}

// A memo edit that cannot be saved stops the project's save with its reason, before anything is
// written: the saved copy of the store is as it was, the edit and the project stay edited.
TEST_F(MemoEditorInProjectWindow, AnEditThatCannotBeSavedStopsTheProjectSave)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    const auto savedCopy = [&] {
        QFile file(project->storeManager()->persistentStoreURL().toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = savedCopy();
    ASSERT_FALSE(before.isEmpty());
    convertTexts(false);
    ASSERT_TRUE(typeAt(editor, 0, u"Kept"_s));

    Platform::Error error;
    EXPECT_FALSE(project->save(&error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 512));
    EXPECT_EQ(error.localizedDescription(), u"Cannot save memo."_s);
    EXPECT_TRUE(editor->isEdited());
    EXPECT_TRUE(project->isEdited());
    EXPECT_EQ(project->undoManager()->groupingLevel(), 1);
    EXPECT_EQ(savedCopy(), before) << "nothing was written";

    convertTexts(true);
    Platform::Error again;
    EXPECT_TRUE(project->save(&again)) << again.debugDescription().toStdString();
    EXPECT_EQ(memo->plainText().trimmed(), u"Kept"_s);
    EXPECT_FALSE(project->isEdited());
    ASSERT_TRUE(closeDiscarding());
}

// The Edit menu's coding items answer to the editor that has the focus: off with no editor and
// in a memo, on in a document's (read-only) text only for what its selection allows.
TEST_F(MemoEditorInProjectWindow, TheEditMenusCodingItemsFollowTheFocusedEditor)
{
    Platform::Menu mainMenu;
    VKTMainMenu::build(mainMenu);
    Platform::MainMenu::setMenu(&mainMenu);
    const auto unsetMenu = qScopeGuard([] { Platform::MainMenu::setMenu(nullptr); });
    const QStringList selectors { u"newQuotationFromSelection:"_s, u"assignTags:"_s,
                                  u"assignTagInVivo:"_s };
    const auto enabledItems = [&] {
        QStringList enabled;
        for (Platform::MenuItem *item : mainMenu.items()) {
            Platform::Menu *submenu = item->submenu();
            if (!submenu)
                continue;
            for (Platform::MenuItem *entry : submenu->items()) {
                if (selectors.contains(entry->selector())
                    && Platform::UserInterfaceValidation::validateAction(entry))
                    enabled.append(entry->selector());
            }
        }
        return enabled;
    };

    ASSERT_TRUE(openAlphasWindow());
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(enabledItems(), QStringList()) << "no editor";

    const QPointer<VKTTextDocumentEditorArea> text
        = openAndLoad(textDocumentWithoutTable(interviewHtml));
    ASSERT_TRUE(text);
    ASSERT_FALSE(text->textView()->isContentEditable());
    QWidget *input = text->textView()->textInputView();
    input->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return input->hasFocus(); }));
    EXPECT_EQ(enabledItems(), QStringList()) << "no selection";
    text->textView()->setSelectedRange(VKTNaturalRangeMake(6, 5));
    EXPECT_EQ(enabledItems(), selectors) << "a selected passage";

    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(windowed->performAction(u"newMemo:"_s, nullptr));
    ASSERT_EQ(memos().size(), 1);
    const QPointer<VKTMemoEditorArea> memo
        = loaded(qobject_cast<VKTMemoEditorArea *>(projectWindow->areaForMemo(memos().first())));
    ASSERT_TRUE(memo);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return QApplication::focusWidget() == memo->textView()->textInputView(); }));
    ASSERT_TRUE(typeAt(memo, 0, u"Some words"_s));
    memo->textView()->setSelectedRange(VKTNaturalRangeMake(0, 4));
    EXPECT_EQ(enabledItems(), QStringList()) << "a memo's text is not coded";
    ASSERT_TRUE(closeDiscarding());
}

// The File menu's Print… prints the editor in front: disabled with none, then the text
// document's editor, then the memo's once it is in front; each print is its own job.
TEST_F(MemoEditorInProjectWindow, ThePrintItemPrintsTheEditorInFront)
{
    class CancellingPanel : public Platform::PrintPanelPresenter
    {
    public:
        void beginSheet(Platform::PrintOperation &operation, QPrinter &, Platform::Window *,
                        std::function<void(bool)> done) override
        {
            titles.append(operation.jobTitle());
            done(false);
        }
        QStringList titles;
    };
    const auto panel = std::make_shared<CancellingPanel>();
    Platform::PrintOperation::setPrintPanelPresenter(panel);
    const auto unsetPanel
        = qScopeGuard([] { Platform::PrintOperation::setPrintPanelPresenter(nullptr); });
    Platform::Menu mainMenu;
    VKTMainMenu::build(mainMenu);
    Platform::MainMenu::setMenu(&mainMenu);
    const auto unsetMenu = qScopeGuard([] { Platform::MainMenu::setMenu(nullptr); });
    Platform::MenuItem *print = nullptr;
    for (Platform::MenuItem *item : mainMenu.items().at(1)->submenu()->items())
        if (item->selector() == u"printDocument:"_s)
            print = item;
    ASSERT_NE(print, nullptr);
    const auto choose = [&] {
        return Platform::UserInterfaceValidation::validateAction(print)
            && Platform::Application::shared().sendAction(print->selector(), nullptr, print);
    };

    ASSERT_TRUE(openAlphasWindow());
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_FALSE(Platform::UserInterfaceValidation::validateAction(print)) << "no editor";

    const QPointer<VKTTextDocumentEditorArea> text
        = openAndLoad(textDocumentWithoutTable(interviewHtml));
    ASSERT_TRUE(text);
    QWidget *input = text->textView()->textInputView();
    input->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return input->hasFocus(); }));
    ASSERT_TRUE(choose());
    ASSERT_EQ(panel->titles.size(), 1);
    EXPECT_TRUE(panel->titles.last().endsWith(u" - Interview 1"_s))
        << panel->titles.last().toStdString();
    EXPECT_FALSE(text->printingView()) << "the cancelled print leaves no printing view";

    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(windowed->performAction(u"newMemo:"_s, nullptr));
    ASSERT_EQ(memos().size(), 1);
    const QPointer<VKTMemoEditorArea> memo
        = loaded(qobject_cast<VKTMemoEditorArea *>(projectWindow->areaForMemo(memos().first())));
    ASSERT_TRUE(memo);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return QApplication::focusWidget() == memo->textView()->textInputView(); }));
    ASSERT_TRUE(choose());
    ASSERT_EQ(panel->titles.size(), 2);
    EXPECT_EQ(panel->titles.last(),
              u"%1 - %2"_s.arg(windowed->displayName(), memos().first()->name()));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !memo->printOperation(); }));
    ASSERT_TRUE(closeDiscarding());
}

// The formatting bar over a memo formats its text: typed text and a bold click are one edit,
// saved as one step that one undo takes back.
TEST_F(MemoEditorInProjectWindow, TheFormattingBarStylesTheMemoWithinTheEdit)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    VKTTextActionBar *bar = editor->textActionBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->target(), editor->textView());
    ASSERT_TRUE(typeAt(editor, 0, u"Hello memo"_s));
    EXPECT_TRUE(bar->isEnabled()) << "the editable text has the focus";
    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 5));
    bar->updateView();
    ASSERT_FALSE(bar->fontStyleControl()->isSelectedForSegment(0));
    bar->fontStyleControl()->clickSegment(0);
    bar->updateView();
    EXPECT_TRUE(bar->fontStyleControl()->isSelectedForSegment(0));
    Platform::UndoManager *undo = project->undoManager();
    EXPECT_EQ(undo->groupingLevel(), 1) << "the style joins the open edit";

    const auto create
        = std::make_shared<VKTCreateMemoAction>(project->project(), u"Other"_s, std::nullopt);
    ASSERT_TRUE(VKTActions::performAction(project, create)->hasCompleted());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(memo->plainText().trimmed(), u"Hello memo"_s);
    undo->undo();
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    undo->undo();
    EXPECT_EQ(memo->plainText().trimmed(), QString()) << "text and style were one step";
    EXPECT_EQ(undo->undoActionName(), u"Create Memo"_s);
    ASSERT_TRUE(closeDiscarding());
}

// Keys reach the text that has just opened without a click: a new text document's, then, with
// the document's edit still open, a new memo's. Typed keys go to the window's focus widget.
TEST_F(MemoEditorInProjectWindow, KeysTypedIntoWhatNewOpensLandThere)
{
    ASSERT_TRUE(openAlphasWindow());
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    const auto typeIntoFocus = [](const QString &keys) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClicks(focus, keys);
        return true;
    };

    ASSERT_TRUE(windowed->performAction(u"newTextDocument:"_s, nullptr));
    const QPointer<VKTTextDocumentEditorArea> document
        = qobject_cast<VKTTextDocumentEditorArea *>(projectWindow->activeWorkArea());
    ASSERT_TRUE(document);
    // Typed as soon as the text has the focus, while it may still load: the keys wait for it.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return QApplication::focusWidget() == document->textView()->textInputView();
    })) << "the new document's text has the focus";
    ASSERT_TRUE(typeIntoFocus(u"Some text."_s));
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return document->hasLoadedText() && document->textView()->isContentEditable(); },
        textPageWait));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return textOf(document) == u"Some text."_s; }));
    ASSERT_TRUE(document->isEdited());

    // Typed at once, while the memo's text still loads: the keys wait for it.
    ASSERT_TRUE(windowed->performAction(u"newMemo:"_s, nullptr));
    ASSERT_EQ(memos().size(), 1);
    const QPointer<VKTMemoEditorArea> memo
        = qobject_cast<VKTMemoEditorArea *>(projectWindow->areaForMemo(memos().first()));
    ASSERT_TRUE(memo);
    EXPECT_FALSE(document->isEdited()) << "the document was saved first";
    ASSERT_EQ(QApplication::focusWidget(), memo->textView()->textInputView())
        << "the new memo's text has the focus";
    ASSERT_TRUE(typeIntoFocus(u"A memo."_s));
    ASSERT_TRUE(loaded(memo));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(memo) == u"A memo."_s; }));

    // Shown again after another tab: the keys reach it without a click.
    projectWindow->openDocument(document->document());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return projectWindow->activeWorkArea() == document.data(); }));
    projectWindow->openMemo(memo->memo());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return QApplication::focusWidget() == memo->textView()->textInputView();
    })) << "the memo's text has the focus again";
    ASSERT_TRUE(typeIntoFocus(u" More."_s));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(memo) == u"A memo. More."_s; }));
    EXPECT_EQ(textOf(document), u"Some text."_s);
    ASSERT_TRUE(closeDiscarding());
}

// Undo while typing saves the edit, then takes all of it back; a discarded edit leaves nothing
// on the undo stack and shows the stored text again.
TEST_F(MemoEditorInProjectWindow, UndoWhileTypingAndDiscard)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(typeAt(editor, 0, u"One"_s));
    ASSERT_TRUE(typeText(editor, u" two"_s));
    editor->undoOrRedo(u"undo:"_s, nullptr);
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(memo->plainText().trimmed(), QString());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).isEmpty(); }, textPageWait));
    EXPECT_TRUE(undo->canRedo());
    EXPECT_EQ(undo->undoActionName(), u"Create Memo"_s) << "the edit was one step";

    undo->redo();
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor) == u"One two"_s; }, textPageWait));

    // Discarded: the stored text comes back, the undo stack is as it was.
    ASSERT_TRUE(typeAt(editor, 0, u"Gone "_s));
    ASSERT_TRUE(editor->isEdited());
    editor->VKTEditorHost::discardEditing();
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor) == u"One two"_s; }, textPageWait));
    EXPECT_EQ(memo->plainText().trimmed(), u"One two"_s);
    ASSERT_TRUE(closeDiscarding());
}

// A word typed key by key, with the Edit menu asking about Undo and Redo after every key, is one
// edit: saved once when the edit ends, one undo step.
TEST_F(MemoEditorInProjectWindow, AWordTypedKeyByKeyIsOneSaveAndOneStep)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); }));
    editor->textView()->textInputView()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->textView()->textInputView()->hasFocus(); }));
    Platform::UndoManager *undo = project->undoManager();
    const UndoStepCounter steps(undo);

    editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, 0));
    for (const QChar letter : u"Word"_s) {
        ASSERT_TRUE(typeText(editor, QString(letter)));
        validateUndoAndRedo();
    }
    EXPECT_EQ(textOf(editor), u"Word"_s);
    EXPECT_TRUE(editor->isEdited());
    EXPECT_EQ(steps.count, 0) << "nothing saved while typing";
    EXPECT_EQ(undo->groupingLevel(), 1);
    EXPECT_EQ(memo->plainText(), QString());

    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(steps.count, 1);
    EXPECT_EQ(memo->plainText().trimmed(), u"Word"_s);
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    undo->undo();
    EXPECT_EQ(memo->plainText().trimmed(), QString());
    EXPECT_EQ(undo->undoActionName(), u"Create Memo"_s) << "the word was one step";
    ASSERT_TRUE(closeDiscarding());
}

// Keys that arrive while the memo is being saved wait until the save is over, land after the
// text before them, and open the next edit.
TEST_F(MemoEditorInProjectWindow, KeysTypedDuringTheSaveFollowInOrder)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ASSERT_TRUE(typeAt(editor, 0, u"ab"_s));
    // Delivered by the first turn of the event loop: the save's, when it runs one.
    for (const QString &key : { u"c"_s, u"d"_s })
        QCoreApplication::postEvent(editor->textView()->textInputView(),
                                    new QKeyEvent(QEvent::KeyPress,
                                                  key == u"c"_s ? Qt::Key_C : Qt::Key_D,
                                                  Qt::NoModifier, key));
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(memo->plainText().trimmed(), u"ab"_s) << "the save stores the text before the keys";
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) == u"abcd"_s; }))
        << textOf(editor).toStdString();
    ASSERT_TRUE(editor->isEdited()) << "the keys opened the next edit";
    EXPECT_EQ(project->undoManager()->groupingLevel(), 1);
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(memo->plainText().trimmed(), u"abcd"_s);
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
    ASSERT_TRUE(closeDiscarding());
}

// A save that fails keeps the edit open, its group and its text: the next occasion saves all of
// it as one step.
TEST_F(MemoEditorInProjectWindow, AFailedSaveKeepsTheEditForTheNextCommit)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    Platform::UndoManager *undo = project->undoManager();
    convertTexts(false);
    ASSERT_TRUE(typeAt(editor, 0, u"Kept"_s));
    Platform::Error error;
    EXPECT_FALSE(editor->VKTEditorHost::commitEditingAndReturnError(&error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 512));
    EXPECT_EQ(error.localizedDescription(), u"Cannot save memo."_s);
    EXPECT_TRUE(
        error.localizedRecoverySuggestion().startsWith(u"Please change the memo or discard it."_s));
    EXPECT_TRUE(editor->isEdited()) << "the edit stays open";
    EXPECT_EQ(undo->groupingLevel(), 1);

    // Typing goes on in the same edit; the next commit stores everything.
    convertTexts(true);
    ASSERT_TRUE(typeText(editor, u" all"_s));
    EXPECT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(memo->plainText().trimmed(), u"Kept all"_s);
    EXPECT_EQ(undo->undoActionName(), u"Change Memo"_s);
    undo->undo();
    EXPECT_EQ(memo->plainText().trimmed(), QString());
    EXPECT_EQ(undo->undoActionName(), u"Create Memo"_s);
    ASSERT_TRUE(closeDiscarding());
}

// The title follows the memo's name, deleting the memo closes its editor, and a memo whose text
// is not rich text opens no editor.
// With the program's own converter: the typed text, its line break included, is stored as QHTML2
// and reads back the same in a new editor.
TEST_F(MemoEditorInProjectWindow, TheProgramsConverterStoresTheMemoAndItReadsBack)
{
    VKTQHTML2Converter::install();
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ASSERT_TRUE(typeAt(editor, 0, u"First"_s));
    ASSERT_TRUE(typeText(editor, u"\n"_s));
    ASSERT_TRUE(typeText(editor, u"second"_s));
    Platform::Error error;
    ASSERT_TRUE(editor->VKTEditorHost::commitEditingAndReturnError(&error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(project->undoManager()->undoActionName(), u"Change Memo"_s);

    VKTContent *content = memo->contentHandle() ? memo->contentHandle()->mainContent() : nullptr;
    ASSERT_TRUE(content);
    QFile file(content->currentURL().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(stored.startsWith(u"<!DOCTYPE html>\n<html>"_s)) << stored.toStdString();
    EXPECT_EQ(stored.count(u'\n'), 1) << stored.toStdString();
    EXPECT_FALSE(stored.contains(u"contenteditable"_s));
    EXPECT_TRUE(stored.contains(
        QRegularExpression(u"<body style=\"white-space: ?pre-wrap;?\" id=\"0\"><p id=\"1\">"_s)))
        << stored.toStdString();

    editor->removeFromParentArea();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    const QPointer<VKTMemoEditorArea> reopened
        = loaded(qobject_cast<VKTMemoEditorArea *>(windowed->openMemo(memo, true)));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(textOf(reopened), u"First\nsecond"_s);
    EXPECT_TRUE(reopened->textView()->isContentEditable());
    ASSERT_TRUE(closeDiscarding());
}

TEST_F(MemoEditorInProjectWindow, NameDeletionAndContentThatCannotBeEdited)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    const auto context = project->managedObjectContext();
    memo->setName(u"Renamed"_s);
    context->processPendingChanges();
    EXPECT_EQ(editor->title(), u"Renamed"_s);

    memo->contentHandle()->mainContent()->setType(u"public.plain-text"_s);
    Platform::Error error;
    EXPECT_FALSE(
        VKTMemoEditorArea::make(memo, VKTWindowedProjectController::from(project.get()), &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 141));
    EXPECT_EQ(error.localizedDescription(), u"Unable to open memo."_s);
    EXPECT_FALSE(error.localizedRecoverySuggestion().isEmpty());

    context->deleteObject(memo);
    context->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    ASSERT_TRUE(closeDiscarding());
}

// A memo deleted while its editor holds unsaved text: the editor goes, no undo group stays open,
// and one undo brings the memo back.
TEST_F(MemoEditorInProjectWindow, DeletingTheMemoDuringAnEditLeavesNoGroupOpen)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(typeAt(editor, 0, u"Unsaved"_s));
    ASSERT_TRUE(editor->isEdited());
    const auto context = project->managedObjectContext();
    context->deleteObject(memo);
    context->processPendingChanges();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return editor.isNull(); }));
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_TRUE(undo->groupsByEvent());
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    context->processPendingChanges();
    EXPECT_FALSE(memo->isDeleted());
    ASSERT_TRUE(closeDiscarding());
}

// Closing the project with a memo edit open saves it before the question about unsaved changes;
// an edit whose save is refused stops the close and stays open.
TEST_F(MemoEditorInProjectWindow, ClosingTheProjectSavesTheMemoFirst)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    bool asked = false;
    project->setCloseQuestion([&](const QString &) {
        asked = true;
        return VKTProjectController::CloseAnswerCancel;
    });
    convertTexts(false);
    ASSERT_TRUE(typeAt(editor, 0, u"Closing"_s));
    EXPECT_FALSE(library->closeAll());
    EXPECT_FALSE(asked);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isEdited());
    EXPECT_EQ(project->undoManager()->groupingLevel(), 1);

    convertTexts(true);
    EXPECT_FALSE(library->closeAll());
    EXPECT_TRUE(asked);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(memo->plainText().trimmed(), u"Closing"_s);
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
    EXPECT_EQ(project->undoManager()->undoActionName(), u"Change Memo"_s);
    ASSERT_TRUE(closeDiscarding());
}

// --- Comments ---

QString textOf(VKTCommentEditorArea *area)
{
    const auto table = area->textView() ? area->textView()->lookupTable() : nullptr;
    return table ? table->string() : QString();
}

// The comment popover of a memo: typed characters go into the comment without a click; the
// first save creates the comment named by its text's abstract, one undo removes it; emptying the
// text deletes the comment and shows "No Comment" again.
TEST_F(MemoEditorInProjectWindow, ACommentTypedIntoThePopoverComesAndGoesInOneStep)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ASSERT_FALSE(memo->currentComment());
    Platform::Window *window = projectWindow->window();
    window->show();
    window->activateWindow();
    std::unique_ptr<VKTPopoverController> popover
        = VKTCommentPopover::createPopoverControllerForEntity(memo, project.get());
    ASSERT_TRUE(popover);
    auto *content = qobject_cast<VKTCommentPopover *>(popover->contentViewController());
    ASSERT_TRUE(content);
    popover->presentPopoverFromView(window, Platform::Rect(0, 0, 10, 10));
    EXPECT_EQ(content->openButton()->text(), u"Open"_s);
    const QPointer<VKTCommentEditorArea> area = content->commentEditorArea();
    ASSERT_TRUE(area);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->hasLoadedText() && area->textView()->isContentEditable(); },
        textPageWait));
    EXPECT_EQ(area->placeholderView()->string(), u"No Comment"_s);

    // Typed without a click: the comment takes the focus once the popover shows.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->textView()->textInputView()->hasFocus(); }));
    EXPECT_TRUE(area->placeholderView()->isHidden());
    QTest::keyClicks(area->textView()->textInputView(), u"Note"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(area) == u"Note"_s; }));
    EXPECT_TRUE(area->isEdited());
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(area->VKTEditorHost::commitEditing());
    auto *comment = dynamic_cast<VKTComment *>(memo->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"Note"_s);
    EXPECT_EQ(undo->undoActionName(), u"Add Comment"_s);
    EXPECT_EQ(undo->groupingLevel(), 0);

    undo->undo();
    project->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(memo->currentComment()) << "one undo removes it";
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingText() && textOf(area).isEmpty(); }, textPageWait));
    undo->redo();
    project->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(memo->currentComment());
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !area->isLoadingText() && textOf(area) == u"Note"_s; }, textPageWait));

    // Emptied: the comment goes, and "No Comment" shows when the editing ends.
    area->textView()->setSelectedRange(VKTNaturalRangeMake(0, 4));
    area->textView()->deleteFunnel(false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(area).isEmpty(); }));
    area->textViewDidEndEditing(area->textView());
    EXPECT_FALSE(area->isEdited());
    project->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(memo->currentComment());
    EXPECT_FALSE(area->placeholderView()->isHidden());
    EXPECT_EQ(area->placeholderView()->string(), u"No Comment"_s);

    popover->disposePopover();
    popover.reset();
    EXPECT_TRUE(area.isNull());
    ASSERT_TRUE(closeDiscarding());
}

// The comment editor's view leaving the popover saves the typed comment and takes the focus from
// its text: the popover's window no longer sends keys and commands to it.
TEST_F(MemoEditorInProjectWindow, TheCommentLeavingThePopoverSavesAndGivesUpTheFocus)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ShownCommentPopover shown = showCommentPopover(memo, u"Later"_s);
    ASSERT_TRUE(shown.area);
    const QPointer<VKTCommentEditorArea> area = shown.area;
    ASSERT_TRUE(shown.controller->popover());
    Platform::Window *window = shown.controller->popover()->popoverWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->firstResponder(), area->textView());

    const QPointer<QWidget> view = area->view();
    const QPointer<Platform::View> superview = qobject_cast<Platform::View *>(view->parentWidget());
    ASSERT_TRUE(superview);
    area->view()->removeFromSuperview();
    EXPECT_FALSE(area->isEdited());
    project->managedObjectContext()->processPendingChanges();
    auto *comment = dynamic_cast<VKTComment *>(memo->currentComment());
    ASSERT_TRUE(comment) << "saved as the view left";
    EXPECT_EQ(comment->name(), u"Later"_s);
    EXPECT_NE(window->firstResponder(), area->textView());
    const QWidget *focused = QApplication::focusWidget();
    EXPECT_FALSE(focused && (focused == view || view->isAncestorOf(focused)));

    superview->addSubview(area->view());
    shown.controller->disposePopover();
    shown.controller.reset();
    ASSERT_TRUE(closeDiscarding());
}

// Closing the popover as the user does saves the typed comment first; a save that is refused
// keeps the popover open with the text.
TEST_F(MemoEditorInProjectWindow, ClosingThePopoverSavesTheComment)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ShownCommentPopover shown = showCommentPopover(memo, u"Later"_s);
    ASSERT_TRUE(shown.area);
    std::unique_ptr<VKTPopoverController> &popover = shown.controller;
    const QPointer<VKTCommentEditorArea> area = shown.area;
    ASSERT_TRUE(area->isEdited());

    convertTexts(false);
    ASSERT_TRUE(popover->popover());
    popover->popover()->performClose();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_TRUE(popover->popover()) << "the refused save keeps the popover";
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->isEdited());
    EXPECT_FALSE(memo->currentComment());

    convertTexts(true);
    popover->popover()->performClose();
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return !popover->popover(); }));
    project->managedObjectContext()->processPendingChanges();
    auto *comment = dynamic_cast<VKTComment *>(memo->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"Later"_s);
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
    popover.reset();
    ASSERT_TRUE(closeDiscarding());
}

// A popover that goes without being asked (its list replaces it, its window closes) still saves
// the typed comment.
TEST_F(MemoEditorInProjectWindow, APopoverDisposedOfSavesTheComment)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    ShownCommentPopover shown = showCommentPopover(memo, u"Gone"_s);
    ASSERT_TRUE(shown.area);
    std::unique_ptr<VKTPopoverController> &popover = shown.controller;
    const QPointer<VKTCommentEditorArea> area = shown.area;
    ASSERT_TRUE(area->isEdited());

    popover.reset();
    EXPECT_TRUE(area.isNull());
    project->managedObjectContext()->processPendingChanges();
    auto *comment = dynamic_cast<VKTComment *>(memo->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"Gone"_s);
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
    ASSERT_TRUE(closeDiscarding());
}

// Another entity while the typed comment cannot be saved: the edit does not carry over to the
// other entity (its group is closed, nothing is stored for either).
TEST_F(MemoEditorInProjectWindow, AnotherEntityAfterARefusedSaveStartsAfresh)
{
    const QPointer<VKTMemoEditorArea> editor = newMemo();
    ASSERT_TRUE(editor);
    VKTMemo *memo = editor->memo();
    const auto create
        = std::make_shared<VKTCreateMemoAction>(project->project(), u"Other"_s, std::nullopt);
    ASSERT_TRUE(VKTActions::performAction(project, create)->hasCompleted());
    VKTMemo *other = nullptr;
    for (VKTMemo *candidate : memos()) {
        if (candidate != memo)
            other = candidate;
    }
    ASSERT_TRUE(other);
    ShownCommentPopover shown = showCommentPopover(memo, u"Mine"_s);
    ASSERT_TRUE(shown.area);
    std::unique_ptr<VKTPopoverController> &popover = shown.controller;
    const QPointer<VKTCommentEditorArea> area = shown.area;

    convertTexts(false);
    area->setEntity(other);
    EXPECT_FALSE(area->isEdited());
    EXPECT_EQ(project->undoManager()->groupingLevel(), 0);
    EXPECT_TRUE(project->undoManager()->groupsByEvent());
    convertTexts(true);
    ASSERT_TRUE(area->VKTEditorHost::commitEditing());
    project->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(memo->currentComment());
    EXPECT_FALSE(other->currentComment());
    popover.reset();
    ASSERT_TRUE(closeDiscarding());
}

// Without an entity the text takes no typing; the open button follows the entity's kind.
TEST_F(MemoEditorInProjectWindow, CommentEditorWithoutEntityAndOpenButtons)
{
    VKTCommentEditorArea area;
    area.view();
    area.setEntity(nullptr);
    EXPECT_FALSE(area.textView()->isEnabled());
    EXPECT_FALSE(area.isEdited());

    const std::pair<VKTEntityType, QString> titles[] = {
        { VKTEntityTypeDocument, u"Open"_s },
        { VKTEntityTypeMemo, u"Open"_s },
        { VKTEntityTypeNetwork, u"Open"_s },
        { VKTEntityTypeUser, u"Open in Manager"_s },
        { VKTEntityTypeGroup, u"Open in Manager"_s },
        { VKTEntityTypeQuotation, u"Go to Quotation"_s },
        { VKTEntityTypeTag, u"Show Quotations"_s },
        { VKTEntityTypeLayer, QString() },
    };
    for (const auto &[type, title] : titles)
        EXPECT_EQ(VKTCommentPopover::openButtonTitleForEntityType(type), title) << int(type);
}
