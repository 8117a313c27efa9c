// A text document opened in the project window of a project opened from the library window, as
// the application opens it: the text editor shows the text; a table rebuilt on the way is stored
// without an undo step and leaves the user's own changes as they were; the same document opens
// once; deleting it closes its editor; the project closes with the editor open.

#include "LibraryWindowFixture.h"

#include "EditorsUI/VKTEditorsUI.h"
#include "EditorsUI/VKTTextDocumentEditorArea.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/UndoManager.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Shell/VKTConstants.h"

#include <QPointer>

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
    project->setCloseQuestion(
        [](const QString &) { return VKTProjectController::CloseAnswerDiscard; });
    ASSERT_TRUE(library->closeAll());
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
    project->setCloseQuestion(
        [](const QString &) { return VKTProjectController::CloseAnswerDiscard; });
    ASSERT_TRUE(library->closeAll());
}

} // namespace
