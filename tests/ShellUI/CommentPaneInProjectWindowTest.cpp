// The inspector's Comment pane in a project window, with the application's editors installed:
// its editor is the rich comment editor, made only once the pane shows; typing stores the
// inspected entity's comment in one undo step, saved when the focus leaves or undo is chosen; an
// emptied text deletes the comment; another selection shows that entity's comment; a comment
// changed elsewhere shows at once; what cannot be edited takes no typing.

#include "LibraryWindowFixture.h"

#include "Actions/VKTAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditorsUI/VKTCommentEditorArea.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "Inspectors/Selection/VKTSelectedObject.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTInspectorArea.h"
#include "InspectorsUI/VKTInspectorWindowController.h"
#include "InspectorsUI/VKTMemoInspector.h"
#include "InterfaceUI/VKTEditor.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "Library/VKTCreateCommentAction.h"
#include "Library/VKTUpdateCommentAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "TextViewUI/VKTTextInputView.h"
#include "TextViewUI/VKTTextView.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace ShellUITest;

namespace {

constexpr std::chrono::seconds commentPageWait(30);

class CommentPaneInProjectWindow : public ::testing::Test, public LibraryWindowFixture
{
protected:
    CommentPaneInProjectWindow()
    {
        VKTWindowedProjectController::install();
        VKTProjectWindowController::install();
        VKTEditorsUI::install();
        VKTQHTML2Converter::install();
    }
    ~CommentPaneInProjectWindow() override
    {
        VKTProjectAction::setQHTML2ConverterFactory(nullptr);
        VKTCommentInspector::setEditorFactory({});
        VKTEditorAreas::registerDocumentEditorMaker(VKTRendererTypeText, {});
        VKTEditorAreas::registerMemoEditorMaker({});
        VKTProjectController::setMaker({});
    }

    // Alpha's window, shown and active, with the memos "One" and "Two"; false when that fails.
    bool openAlphasWindowWithTwoMemos()
    {
        project = openAlpha();
        VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
        if (!windowed || windowed->projectWindowControllers().size() != 1)
            return false;
        projectWindow = dynamic_cast<VKTProjectWindowController *>(
            windowed->projectWindowControllers().first());
        if (!projectWindow)
            return false;
        for (const QString &name : { u"One"_s, u"Two"_s }) {
            const auto create
                = std::make_shared<VKTCreateMemoAction>(project->project(), name, std::nullopt);
            if (!VKTActions::performAction(project, create)->hasCompleted())
                return false;
            memos.append(create->memo());
        }
        inspector = qobject_cast<VKTInspectorArea *>(projectWindow->inspectorArea());
        if (!inspector)
            return false;
        Platform::Window *window = projectWindow->window();
        window->show();
        window->activateWindow();
        return TavrelTest::processEventsUntil([&] { return window->isActiveWindow(); });
    }

    VKTCommentInspector *commentPane() const
    {
        for (VKTInspector *candidate : inspector->inspectors()) {
            if (auto *found = dynamic_cast<VKTCommentInspector *>(candidate))
                return found;
        }
        return nullptr;
    }

    // Inspects \a entity alone; the pane's editor once it shows that entity's text, or null.
    VKTCommentEditorArea *inspect(VKTEntity *entity)
    {
        inspector->setUseActiveSelection(false);
        inspector->setSelection({ VKTSelectedObject(static_cast<Platform::Object *>(entity)) });
        VKTCommentInspector *pane = commentPane();
        if (!pane)
            return nullptr;
        const bool shown = TavrelTest::processEventsUntil(
            [&] {
                auto *editor = qobject_cast<VKTCommentEditorArea *>(pane->commentEditorArea());
                return editor && editor->entity() == entity && editor->hasLoadedText()
                    && !editor->isLoadingText();
            },
            commentPageWait);
        return shown ? qobject_cast<VKTCommentEditorArea *>(pane->commentEditorArea()) : nullptr;
    }

    static QString textOf(VKTCommentEditorArea *editor)
    {
        const auto table = editor->textView() ? editor->textView()->lookupTable() : nullptr;
        return table ? table->string() : QString();
    }

    // Types \a text into the editor's text, which takes the focus first.
    static bool type(VKTCommentEditorArea *editor, const QString &text)
    {
        VKTTextInputView *input = editor->textView()->textInputView();
        input->setFocus(Qt::MouseFocusReason);
        if (!TavrelTest::processEventsUntil([&] { return input->hasFocus(); }))
            return false;
        const QString before = textOf(editor);
        QTest::keyClicks(input, text);
        return TavrelTest::processEventsUntil([&] { return textOf(editor) == before + text; });
    }

    // Gives \a entity the stored comment \a text.
    VKTComment *storeComment(VKTEntity *entity, const QString &text)
    {
        const auto create = std::make_shared<VKTCreateCommentAction>(
            entity, u"<html><body><p>%1</p></body></html>"_s.arg(text), text, text,
            project->project());
        if (!VKTActions::performAction(project, create)->hasCompleted())
            return nullptr;
        project->managedObjectContext()->processPendingChanges();
        return dynamic_cast<VKTComment *>(entity->currentComment());
    }

    // The focus leaves the comment for the memo pane's name field, as a click there does.
    bool leaveTheComment()
    {
        VKTMemoInspector *memoPane = nullptr;
        for (VKTInspector *candidate : inspector->inspectors()) {
            if (auto *found = dynamic_cast<VKTMemoInspector *>(candidate))
                memoPane = found;
        }
        Platform::TextField *field = memoPane ? memoPane->nameTextField() : nullptr;
        if (!field)
            return false;
        field->setFocus(Qt::MouseFocusReason);
        return TavrelTest::processEventsUntil([&] { return field->hasFocus(); });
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
    VKTInspectorArea *inspector = nullptr;
    QList<VKTMemo *> memos;
};

// Undo groups closed at the top level: one per undo step.
struct UndoSteps
{
    explicit UndoSteps(Platform::UndoManager *undo)
    {
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSUndoManagerDidCloseUndoGroupNotification, undo,
            [this, undo](const Platform::Notification &) {
                if (undo->groupingLevel() == 0)
                    ++count;
            },
            u"CommentPaneInProjectWindowTest"_s);
    }
    ~UndoSteps() { Platform::NotificationCenter::defaultCenter().removeObserver(token); }
    UndoSteps(const UndoSteps &) = delete;
    UndoSteps &operator=(const UndoSteps &) = delete;

    int count = 0;
    quint64 token = 0;
};

} // namespace

// No web page for a pane never shown; once shown, the pane keeps one rich editor for every
// selection after it, saving to the window's project.
TEST_F(CommentPaneInProjectWindow, ThePaneMakesItsRichEditorWhenItFirstShows)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    VKTCommentInspector *pane = commentPane();
    ASSERT_TRUE(pane);
    inspector->setUseActiveSelection(false);
    inspector->setSelection({});
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(pane->hasInspectedObjects());
    EXPECT_EQ(pane->commentEditorArea(), nullptr) << "nothing to show, no web page";

    const QPointer<VKTCommentEditorArea> editor = inspect(memos[0]);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->view()->window(), projectWindow->window());
    EXPECT_EQ(inspect(memos[1]), editor.data()) << "the same editor for the next entity";

    // Several entities: the editor stays, empty and disabled.
    inspector->setSelection({ VKTSelectedObject(static_cast<Platform::Object *>(memos[0])),
                              VKTSelectedObject(static_cast<Platform::Object *>(memos[1])) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->entity() == nullptr; }));
    EXPECT_EQ(pane->commentEditorArea(), editor.data());
    EXPECT_FALSE(editor->textView()->isEnabled());
    ASSERT_TRUE(closeDiscarding());
}

// Typing into the pane stores the inspected memo's comment as one save and one undo step; undo
// and redo show at once; another memo shows its own (empty) comment under "No Comment", and
// coming back shows the stored text.
TEST_F(CommentPaneInProjectWindow, TypingStoresTheCommentInOneStepAndSelectionsFollow)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    const QPointer<VKTCommentEditorArea> editor = inspect(memos[0]);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->placeholderView()->string(), u"No Comment"_s);
    EXPECT_FALSE(editor->placeholderView()->isHidden());
    EXPECT_TRUE(editor->textView()->isContentEditable());

    Platform::UndoManager *undo = project->undoManager();
    const UndoSteps steps(undo);
    for (const QChar letter : u"Note"_s)
        ASSERT_TRUE(type(editor, QString(letter)));
    EXPECT_TRUE(editor->placeholderView()->isHidden());
    EXPECT_EQ(steps.count, 0) << "nothing saved while typing";
    EXPECT_FALSE(memos[0]->currentComment());
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(steps.count, 1);
    project->managedObjectContext()->processPendingChanges();
    auto *comment = dynamic_cast<VKTComment *>(memos[0]->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"Note"_s);
    EXPECT_EQ(undo->undoActionName(), u"Add Comment"_s);

    undo->undo();
    project->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(memos[0]->currentComment()) << "one undo removes the whole word";
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).isEmpty(); }, commentPageWait));
    undo->redo();
    project->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(memos[0]->currentComment());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor) == u"Note"_s; }, commentPageWait));

    ASSERT_EQ(inspect(memos[1]), editor.data());
    EXPECT_TRUE(textOf(editor).isEmpty());
    EXPECT_FALSE(editor->placeholderView()->isHidden());
    EXPECT_EQ(editor->placeholderView()->string(), u"No Comment"_s);
    ASSERT_EQ(inspect(memos[0]), editor.data());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) == u"Note"_s; }));
    EXPECT_TRUE(editor->placeholderView()->isHidden());
    ASSERT_TRUE(closeDiscarding());
}

// A comment typed when the selection moves on is stored for the entity it was typed for; a
// change of the shown comment made elsewhere (another editor, an action) shows at once.
TEST_F(CommentPaneInProjectWindow, ATypedCommentStaysWithItsEntityAndChangesElsewhereShow)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    QPointer<VKTCommentEditorArea> editor = inspect(memos[1]);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(type(editor, u"Bee"_s));
    ASSERT_EQ(inspect(memos[0]), editor.data());
    project->managedObjectContext()->processPendingChanges();
    auto *typed = dynamic_cast<VKTComment *>(memos[1]->currentComment());
    ASSERT_TRUE(typed) << "saved to the memo it was typed for";
    EXPECT_EQ(typed->name(), u"Bee"_s);
    EXPECT_FALSE(memos[0]->currentComment());
    EXPECT_TRUE(textOf(editor).isEmpty());

    ASSERT_EQ(inspect(memos[1]), editor.data());
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) == u"Bee"_s; }));
    const auto update = std::make_shared<VKTUpdateCommentAction>(
        typed, u"<html><body><p>Changed</p></body></html>"_s, u"Changed"_s, u"Changed"_s,
        project->project());
    ASSERT_TRUE(VKTActions::performAction(project, update)->hasCompleted());
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor) == u"Changed"_s; },
        commentPageWait));
    EXPECT_EQ(editor->entity(), memos[1]);
    ASSERT_TRUE(closeDiscarding());
}

// The focus leaving the text ends the edit and saves it; a text left with nothing visible (empty,
// blanks, line breaks) deletes the entity's comment and shows "No Comment" again, and stores
// nothing for an entity that had none.
TEST_F(CommentPaneInProjectWindow, LeavingTheTextSavesAndAnEmptiedCommentGoes)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    const QPointer<VKTCommentEditorArea> editor = inspect(memos[0]);
    ASSERT_TRUE(editor);
    Platform::UndoManager *undo = project->undoManager();
    ASSERT_TRUE(type(editor, u"Kept"_s));
    ASSERT_TRUE(leaveTheComment());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    project->managedObjectContext()->processPendingChanges();
    auto *saved = dynamic_cast<VKTComment *>(memos[0]->currentComment());
    ASSERT_TRUE(saved) << "saved when the focus left";
    EXPECT_EQ(saved->name(), u"Kept"_s);
    EXPECT_EQ(undo->undoActionName(), u"Add Comment"_s);

    struct Case
    {
        const char *name;
        bool commented;
        // Typed over the whole text ("" deletes it): "\n" is Return, "\b" Backspace.
        QString typed;
    };
    const Case cases[] = {
        { "emptied", true, QString() },
        { "blanks", true, u"   "_s },
        { "line breaks", true, u"\n\n"_s },
        { "never commented, a line break", false, u"x\b\n"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTMemo *memo = memos[1];
        if (c.commented) {
            ASSERT_TRUE(storeComment(memo, u"Old"_s));
        }
        ASSERT_EQ(inspect(memo), editor.data());
        // (Left uncommented by the case before, the text may still hold its blanks.)
        if (c.commented) {
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) == u"Old"_s; }));
        }
        EXPECT_EQ(textOf(editor).trimmed(), c.commented ? u"Old"_s : QString());
        const QString undoName = undo->undoActionName();
        const UndoSteps steps(undo);
        VKTTextInputView *input = editor->textView()->textInputView();
        input->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return input->hasFocus(); }));
        const quint64 length = quint64(textOf(editor).size());
        if (length > 0) {
            editor->textView()->setSelectedRange(VKTNaturalRangeMake(0, length));
            editor->textView()->deleteFunnel(false);
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor).isEmpty(); }));
        }
        for (const QChar character : c.typed) {
            if (character == u'\n')
                QTest::keyClick(input, Qt::Key_Return);
            else if (character == u'\b')
                QTest::keyClick(input, Qt::Key_Backspace);
            else
                QTest::keyClicks(input, QString(character));
        }
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        // Blanks typed into the empty text are text (the text view once dropped them).
        const QString left = QString(c.typed).remove(u'x').remove(u'\b');
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) == left; }))
            << qPrintable(textOf(editor));
        EXPECT_TRUE(textOf(editor).trimmed().isEmpty());
        ASSERT_TRUE(editor->isEdited());
        ASSERT_TRUE(leaveTheComment());
        EXPECT_FALSE(editor->isEdited());
        EXPECT_EQ(undo->groupingLevel(), 0);
        project->managedObjectContext()->processPendingChanges();
        EXPECT_FALSE(memo->currentComment());
        EXPECT_FALSE(editor->placeholderView()->isHidden());
        EXPECT_EQ(editor->placeholderView()->string(), u"No Comment"_s);
        if (c.commented) {
            EXPECT_EQ(steps.count, 1);
            EXPECT_EQ(undo->undoActionName(), u"Delete Comment(s)"_s);
        } else {
            // The edit's own group closes empty: no undo step.
            EXPECT_EQ(undo->undoActionName(), undoName) << "nothing to store";
        }
        EXPECT_EQ(memos[0]->currentComment(), saved) << "the other memo's comment stays";
    }
    ASSERT_TRUE(closeDiscarding());
}

// The editor's view leaving a window in the background (the pane goes) saves the typed text and
// takes the focus from the text: the window no longer sends keys and commands to it.
TEST_F(CommentPaneInProjectWindow, LeavingTheWindowSavesAndGivesUpTheFocus)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    const QPointer<VKTCommentEditorArea> editor = inspect(memos[0]);
    ASSERT_TRUE(editor);
    // The focus given as the popover gives it, then typing.
    editor->makeTextWebViewFirstResponder();
    VKTTextInputView *input = editor->textView()->textInputView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return input->hasFocus(); }));
    QTest::keyClicks(input, u"Kept"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return textOf(editor) == u"Kept"_s; }));
    Platform::Window *window = projectWindow->window();
    ASSERT_EQ(window->firstResponder(), editor->textView());
    // Another window in front: there Qt moves no focus of the window behind it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !window->isActiveWindow(); }));

    const QPointer<QWidget> view = editor->view();
    const QPointer<Platform::View> superview = qobject_cast<Platform::View *>(view->parentWidget());
    ASSERT_TRUE(superview);
    editor->view()->removeFromSuperview();
    EXPECT_FALSE(editor->isEdited());
    project->managedObjectContext()->processPendingChanges();
    auto *saved = dynamic_cast<VKTComment *>(memos[0]->currentComment());
    ASSERT_TRUE(saved) << "saved as the view left";
    EXPECT_EQ(saved->name(), u"Kept"_s);
    EXPECT_NE(window->firstResponder(), editor->textView());
    const QWidget *focused = QApplication::focusWidget();
    EXPECT_FALSE(focused && (focused == view || view->isAncestorOf(focused)));

    superview->addSubview(editor->view());
    ASSERT_TRUE(closeDiscarding());
}

// Undo chosen while typing (the Edit menu's item, through the focused text) saves the edit first
// and takes all of it back as one step; redo brings it back.
TEST_F(CommentPaneInProjectWindow, UndoWhileTypingSavesThenTakesTheWholeEditBack)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    const QPointer<VKTCommentEditorArea> editor = inspect(memos[0]);
    ASSERT_TRUE(editor);
    Platform::UndoManager *undo = project->undoManager();
    const QString before = undo->undoActionName();
    ASSERT_TRUE(type(editor, u"One"_s));
    ASSERT_TRUE(type(editor, u" two"_s));
    ASSERT_TRUE(editor->isEdited());
    ASSERT_TRUE(Platform::Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_TRUE(undo->groupsByEvent());
    project->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(memos[0]->currentComment());
    EXPECT_EQ(undo->undoActionName(), before) << "the edit was one step";
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor).isEmpty(); }, commentPageWait));

    ASSERT_TRUE(Platform::Application::shared().sendAction(u"redo:"_s, nullptr, nullptr));
    project->managedObjectContext()->processPendingChanges();
    auto *comment = dynamic_cast<VKTComment *>(memos[0]->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"One two"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor->isLoadingText() && textOf(editor) == u"One two"_s; },
        commentPageWait));
    ASSERT_TRUE(closeDiscarding());
}

// What cannot be edited takes no typing and stores nothing: a comment stored in another format
// ("Unable to display comment"), and several entities at once.
TEST_F(CommentPaneInProjectWindow, ACommentOfAnotherFormatAndSeveralEntitiesTakeNoTyping)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    VKTComment *other = storeComment(memos[0], u"Plain"_s);
    ASSERT_TRUE(other);
    other->contentHandle()->mainContent()->setType(u"public.plain-text"_s);
    project->managedObjectContext()->processPendingChanges();
    const QPointer<VKTCommentEditorArea> editor = inspect(memos[0]);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->placeholderView()->string(), u"Unable to display comment"_s);
    EXPECT_FALSE(editor->placeholderView()->isHidden());
    EXPECT_FALSE(editor->textView()->isContentEditable());

    Platform::UndoManager *undo = project->undoManager();
    const UndoSteps steps(undo);
    VKTTextInputView *input = editor->textView()->textInputView();
    input->setFocus(Qt::MouseFocusReason);
    TavrelTest::processEventsUntil([&] { return input->hasFocus(); });
    QTest::keyClicks(input, u"x"_s);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(textOf(editor).isEmpty());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(editor->placeholderView()->string(), u"Unable to display comment"_s);
    EXPECT_FALSE(editor->placeholderView()->isHidden());
    ASSERT_TRUE(leaveTheComment());
    EXPECT_EQ(memos[0]->currentComment(), other);
    EXPECT_EQ(steps.count, 0);

    inspector->setSelection({ VKTSelectedObject(static_cast<Platform::Object *>(memos[0])),
                              VKTSelectedObject(static_cast<Platform::Object *>(memos[1])) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->entity() == nullptr; }));
    EXPECT_FALSE(editor->textView()->isEnabled());
    EXPECT_FALSE(editor->textView()->isContentEditable());
    input->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(input, u"y"_s);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(textOf(editor).isEmpty());
    EXPECT_FALSE(editor->isEdited());
    EXPECT_EQ(steps.count, 0);
    EXPECT_FALSE(memos[1]->currentComment());
    ASSERT_TRUE(closeDiscarding());
}

// Closing the project or the project window with a comment typed in the pane saves it first, as
// one step, before the question about the unsaved changes.
TEST_F(CommentPaneInProjectWindow, ClosingTheProjectOrTheWindowSavesTheTypedCommentFirst)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    Platform::UndoManager *undo = project->undoManager();
    struct Case
    {
        const char *name;
        VKTMemo *memo;
        QString typed;
        std::function<void()> close;
    };
    int asked = 0;
    project->setCloseQuestion([&](const QString &) {
        ++asked;
        return VKTProjectController::CloseAnswerCancel;
    });
    const Case cases[] = {
        { "project closed", memos[0], u"Closing"_s, [&] { EXPECT_FALSE(library->closeAll()); } },
        // the window's own close last: it may take the window along
        { "window closed", memos[1], u"Shut"_s, [&] { projectWindow->window()->performClose(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointer<VKTCommentEditorArea> editor = inspect(c.memo);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(type(editor, c.typed));
        ASSERT_TRUE(editor->isEdited());
        ASSERT_EQ(undo->groupingLevel(), 1);
        const int askedBefore = asked;
        c.close();
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return editor.isNull() || !editor->isEdited(); }));
        EXPECT_EQ(asked, askedBefore + 1) << "the close asked about the unsaved changes";
        EXPECT_EQ(undo->groupingLevel(), 0);
        project->managedObjectContext()->processPendingChanges();
        auto *comment = dynamic_cast<VKTComment *>(c.memo->currentComment());
        ASSERT_TRUE(comment) << "saved before the question";
        EXPECT_EQ(comment->name(), c.typed);
        EXPECT_EQ(undo->undoActionName(), u"Add Comment"_s);
    }
    ASSERT_TRUE(closeDiscarding());
}

// The floating project inspector edits the project's comment through its own pane, saving to the
// project; closing that window with an edit open saves the edit first.
TEST_F(CommentPaneInProjectWindow, TheFloatingInspectorEditsTheProjectsComment)
{
    ASSERT_TRUE(openAlphasWindowWithTwoMemos());
    VKTWindowedProjectController *windowed = VKTWindowedProjectController::from(project.get());
    ASSERT_TRUE(windowed);
    windowed->showProjectInfo(nullptr);
    auto *floating = dynamic_cast<VKTInspectorWindowController *>(
        windowed->activeProjectInspectorWindowController());
    ASSERT_TRUE(floating);
    VKTProject *alpha = project->project();
    VKTCommentInspector *pane = nullptr;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        VKTInspectorArea *area = floating->inspectorArea();
        for (VKTInspector *candidate : area ? area->inspectors() : QList<VKTInspector *>()) {
            if (auto *found = dynamic_cast<VKTCommentInspector *>(candidate))
                pane = found;
        }
        return pane != nullptr;
    }));
    QPointer<VKTCommentEditorArea> editor;
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] {
            editor = qobject_cast<VKTCommentEditorArea *>(pane->commentEditorArea());
            return editor && editor->entity() == alpha && editor->hasLoadedText()
                && !editor->isLoadingText();
        },
        commentPageWait));
    EXPECT_EQ(editor->view()->window(), floating->window());
    // The project window's pane keeps an editor of its own.
    EXPECT_NE(inspect(memos[0]), editor.data());

    Platform::UndoManager *undo = project->undoManager();
    floating->window()->show();
    floating->window()->activateWindow();
    TavrelTest::processEventsUntil([&] { return floating->window()->isActiveWindow(); });
    ASSERT_TRUE(type(editor, u"About"_s));
    ASSERT_TRUE(editor->VKTEditorHost::commitEditing());
    EXPECT_EQ(undo->groupingLevel(), 0);
    project->managedObjectContext()->processPendingChanges();
    auto *comment = dynamic_cast<VKTComment *>(alpha->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"About"_s);
    EXPECT_EQ(undo->undoActionName(), u"Add Comment"_s);

    ASSERT_TRUE(type(editor, u" it"_s));
    ASSERT_TRUE(editor->isEdited());
    floating->window()->performClose();
    EXPECT_TRUE(
        TavrelTest::processEventsUntil([&] { return editor.isNull() || !editor->isEdited(); }));
    EXPECT_EQ(undo->groupingLevel(), 0);
    project->managedObjectContext()->processPendingChanges();
    comment = dynamic_cast<VKTComment *>(alpha->currentComment());
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->name(), u"About it"_s) << "saved when the window closed";
    EXPECT_EQ(undo->undoActionName(), u"Change Comment"_s);
    ASSERT_TRUE(closeDiscarding());
}
