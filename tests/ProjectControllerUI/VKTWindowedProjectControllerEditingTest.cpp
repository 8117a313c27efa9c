// The project as the editor registrar of its windows: the edited state, registration with the
// registrar above it, commits newest first (also the quiet one of every autosave), the change
// count, the rewriting of bundled validation errors, and the active entities of the key window.
// Project controllers are made without a store.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "InterfaceUI/EditorTestSupport.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "ProjectControllerUI/StandInWindowControllers.h"

#include "TestSupport/TavrelTest.h"

#include <QObject>

using namespace Qt::StringLiterals;
using InterfaceUITest::ScriptedEditor;

namespace {

// Puts a recording registrar above a project controller and scripted editors below it, then reads
// what passes between them. Editors reach the project through objectDidBeginEditing, write each
// commit into a shared log and answer as the test has set them, so the log shows both the order of
// a commit and how far it got. The registrar's lists and the editedChanged counter show what the
// project passes on. The tests after the fixture's own feed errors to willPresentError and show
// windows to see which project answers for the key window.
class EditedProject : public VKTWindowedProjectController
{
public:
    EditedProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
};

// The registrar above the project (the library controller in the application).
class Registrar : public Platform::Responder, public VKTEditorRegistrar
{
public:
    QObject *responderObject() override { return &object; }
    void objectDidBeginEditing(const std::shared_ptr<VKTProjectLibraryEditor> &editor) override
    {
        begun.append(editor.get());
    }
    void objectDidEndEditing(const std::shared_ptr<VKTProjectLibraryEditor> &editor) override
    {
        ended.append(editor.get());
    }

    QObject object;
    // Bare addresses, kept for comparison with project->editor(); these lists keep no editor
    // alive.
    QList<VKTProjectLibraryEditor *> begun;
    QList<VKTProjectLibraryEditor *> ended;
};

class Editing : public ::testing::Test
{
protected:
    Editing()
    {
        // The project finds its registrar through the responder chain, so the link has to be in
        // place before the first editor begins.
        project->setNextResponder(&registrar);
        // Signals are counted rather than flagged, so that one sent without a change of state
        // would be noticed.
        QObject::connect(project.get(), &VKTWindowedProjectController::editedChanged,
                         [this] { ++editedChanges; });
    }
    // Members are destroyed in reverse order of declaration, the registrar before the fixture's
    // reference to the project. Cutting the link first keeps the project from pointing to a
    // responder that is gone.
    ~Editing() override { project->setNextResponder(nullptr); }

    // The new editor knows its host but is not registered with it. Each test calls
    // objectDidBeginEditing itself and so decides the order in which the project learns of its
    // editors.
    std::shared_ptr<ScriptedEditor> editor(const QString &name)
    {
        auto made = std::make_shared<ScriptedEditor>(name, &log);
        made->host = project.get();
        editors.push_back(made);
        return made;
    }

    std::shared_ptr<EditedProject> project = std::make_shared<EditedProject>();
    Registrar registrar;
    QStringList log;
    std::vector<std::shared_ptr<ScriptedEditor>> editors;
    int editedChanges = 0;
};

TEST_F(Editing, TheFirstEditorRegistersTheProjectAndTheLastDeregistersIt)
{
    const auto first = editor(u"first"_s);
    const auto second = editor(u"second"_s);
    project->objectDidBeginEditing(first);
    EXPECT_EQ(editedChanges, 1);
    EXPECT_TRUE(project->isEdited());
    // The registrar is told of the project's own editor, not of first: the project answers upward
    // for all the editors below it.
    EXPECT_EQ(registrar.begun, QList<VKTProjectLibraryEditor *>({ project->editor().get() }));

    project->objectDidBeginEditing(second);
    // The repeated begin must count once. Otherwise editors() would hold three, and the single end
    // of second below would not empty it.
    project->objectDidBeginEditing(second);
    EXPECT_EQ(editedChanges, 1);
    EXPECT_EQ(registrar.begun.size(), 1);
    EXPECT_EQ(project->editors().size(), 2);

    project->objectDidEndEditing(first);
    EXPECT_TRUE(registrar.ended.isEmpty());
    project->objectDidEndEditing(second);
    // Three begin calls and two end calls give two signals, one for becoming edited and one for
    // becoming unedited.
    EXPECT_EQ(editedChanges, 2);
    EXPECT_EQ(registrar.ended, QList<VKTProjectLibraryEditor *>({ project->editor().get() }));
    EXPECT_FALSE(project->isEdited());
}

TEST_F(Editing, ACommitStopsAtTheFirstEditorThatRefusesNewestFirst)
{
    const auto oldest = editor(u"oldest"_s);
    const auto middle = editor(u"middle"_s);
    const auto newest = editor(u"newest"_s);
    for (const auto &each : { oldest, middle, newest })
        project->objectDidBeginEditing(each);
    // The newest editor accepts, so the commit moves on to middle. Its refusal becomes the answer
    // of the whole commit, and oldest never gets a log entry.
    middle->answer = false;
    EXPECT_FALSE(project->commitEditing());
    EXPECT_EQ(log, QStringList({ u"newest commit"_s, u"middle commit"_s }));
    // The refusing editor and the one not asked are still editing.
    EXPECT_TRUE(project->isEdited());
}

// The commit that opens every autosave hands each editor an error to fill instead of letting it
// present its own (an alert at every periodic autosave), and goes on quietly past a refusal.
TEST_F(Editing, TheAutosavesCommitAsksForErrorsAndPresentsNone)
{
    const auto oldest = editor(u"oldest"_s);
    const auto newest = editor(u"newest"_s);
    project->objectDidBeginEditing(oldest);
    project->objectDidBeginEditing(newest);
    newest->answer = false;
    project->commitEditorsBeforeAutosave();
    // The words "with error" mark a commit that was handed an error to fill, in contrast to the
    // plain "newest commit" of the test above. That oldest is missing shows that the refusal ended
    // this pass.
    EXPECT_EQ(log, QStringList { u"newest commit with error"_s });
    EXPECT_TRUE(project->hasUncommittedEdits());

    newest->answer = true;
    project->commitEditorsBeforeAutosave();
    // The log is not cleared between the passes; mid(1) drops the entry of the first.
    EXPECT_EQ(log.mid(1),
              QStringList({ u"newest commit with error"_s, u"oldest commit with error"_s }));
    EXPECT_FALSE(project->hasUncommittedEdits());
}

TEST_F(Editing, ACommitDuringACommitAnswersYesAndIsSkipped)
{
    const auto only = editor(u"only"_s);
    project->objectDidBeginEditing(only);
    // Starts as false, so the check below also proves that the inner call took place.
    bool inner = false;
    // Calls back into the project in the middle of its own commit. Without the skip the project
    // would ask the same editor again from inside that editor's commit.
    only->duringCommit = [&] { inner = project->commitEditing(); };
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    EXPECT_TRUE(project->commitEditing());
    EXPECT_TRUE(inner);
    QStringList messages;
    for (const auto &line : sink.lines())
        messages.append(line.message);
    EXPECT_TRUE(
        messages.contains(u"Skip commit editing, because already committing or discarding"_s));
}

TEST_F(Editing, AnAsynchronousCommitOverNoEditorsAnswersYesAtOnce)
{
    // Stays empty until the delegate is called, which tells a missing callback from a negative
    // one. No event loop runs here, so the callback has to come before the call returns.
    std::optional<bool> answer;
    project->commitEditingWithDelegate(
        [&](WZEditor *, bool didCommit, void *) { answer = didCommit; }, nullptr);
    EXPECT_EQ(answer, std::optional<bool>(true));
}

TEST_F(Editing, TheChangeCountCountsDoneAndUndoneChanges)
{
    project->updateChangeCount(VKTProjectController::ChangeDone);
    project->updateChangeCount(VKTProjectController::ChangeDone);
    project->updateChangeCount(VKTProjectController::ChangeUndone);
    // 1 + 1 - 1 = 1, which still counts as edited.
    EXPECT_EQ(project->changeCount(), 1);
    EXPECT_TRUE(project->isEdited());
    // Each of the three counted changes sends the signal, even those that leave the project edited
    // as before.
    EXPECT_EQ(editedChanges, 3);
    // Redone and autosaved changes (3, 4) leave it as it is.
    project->updateChangeCount(static_cast<VKTProjectController::ChangeKind>(3));
    project->updateChangeCount(static_cast<VKTProjectController::ChangeKind>(4));
    EXPECT_EQ(project->changeCount(), 1);
    // Clearing sets the count to 0 whatever was left. No editor is registered here, so isEdited
    // follows the count alone.
    project->updateChangeCount(VKTProjectController::ChangeCleared);
    EXPECT_EQ(project->changeCount(), 0);
    EXPECT_FALSE(project->isEdited());
}

TEST(ProjectDisplayName, AProjectWithoutNameIsUntitled)
{
    EXPECT_EQ(EditedProject().displayName(), u"Untitled"_s);
}

// Makes errors named "Error 1" up to "Error count" and combines them. A count of 1 yields the
// plain error itself, not a bundle, which the last error test depends on.
Platform::Error validationErrors(int count)
{
    QList<Platform::Error> errors;
    for (int index = 0; index < count; ++index)
        errors.append(Platform::Error::make(Platform::CocoaErrorDomain,
                                            Platform::ValidationMissingMandatoryPropertyError,
                                            u"Error %1"_s.arg(index + 1)));
    return Platform::Error::multipleErrors(errors);
}

TEST(ProjectErrors, BundledValidationErrorsOfferToCloseTheProject)
{
    const auto project = std::make_shared<EditedProject>();
    // Twelve is two more than the ten messages the suggestion lists, so errors 11 and 12 are
    // covered by the closing ellipsis line.
    const Platform::Error bundled = validationErrors(12);
    const Platform::Error rewritten = project->willPresentError(bundled);
    EXPECT_EQ(rewritten.code(), VKTErrorCodeProjectInvalid);
    EXPECT_EQ(rewritten.underlyingError(), bundled);
    EXPECT_EQ(rewritten.localizedDescription(), u"There are 12 validation errors"_s);
    QString expected = u"Unable to save project because of an invalid state. Please close the "
                       u"document and reopen it.\n\nErrors:"_s;
    for (int index = 1; index <= 10; ++index)
        expected += u"\nError %1"_s.arg(index);
    expected += u"\n[\u2026]"_s;
    EXPECT_EQ(rewritten.localizedRecoverySuggestion(), expected);
    EXPECT_EQ(rewritten.localizedRecoveryOptions(), QStringList({ u"Close"_s, u"Cancel"_s }));
    // What the options do: the closing tests, with a store.
}

TEST(ProjectErrors, OtherErrorsPassUnchanged)
{
    const auto project = std::make_shared<EditedProject>();
    const Platform::Error single = validationErrors(1);
    EXPECT_EQ(single.code(), Platform::ValidationMissingMandatoryPropertyError);
    EXPECT_EQ(project->willPresentError(single), single);
    const Platform::Error few = validationErrors(3);
    // Three messages stay below the ten that are listed, so nothing is cut and no ellipsis may
    // appear.
    EXPECT_FALSE(project->willPresentError(few).localizedRecoverySuggestion().contains(u"[…]"_s));
}

// A window whose first responder holds a selection.
class SelectingController : public VKTEntityBrowserWindowController, public VKTActiveEntitiesHolding
{
public:
    bool holdsActive(Kind kind) const override { return kind == Kind::Tags && !tags.isEmpty(); }
    QList<VKTTag *> activeTags() const override { return tags; }
    QList<VKTTag *> tags;
};

TEST(ProjectActiveEntities, OnlyTheKeyWindowOfTheProjectAnswers)
{
    const auto project = std::make_shared<EditedProject>();
    const auto other = std::make_shared<EditedProject>();
    SelectingController mine;
    SelectingController theirs;
    // The pointer is only copied and compared. No tag lies at this address, so nothing on the way
    // may read through it.
    auto *tag = reinterpret_cast<VKTTag *>(quintptr(0x10));
    mine.tags = { tag };
    theirs.tags = { tag };
    project->addWindowController(&mine);
    other->addWindowController(&theirs);

    // Both windows hold the same tag, so only the key status can make the two projects answer
    // differently.
    theirs.showWindow(nullptr);
    ASSERT_TRUE(theirs.window()->isKeyWindow());
    EXPECT_TRUE(project->activeTags().isEmpty());
    EXPECT_EQ(other->activeTags(), QList<VKTTag *>({ tag }));

    mine.showWindow(nullptr);
    ASSERT_TRUE(mine.window()->isKeyWindow());
    EXPECT_EQ(project->activeTags(), QList<VKTTag *>({ tag }));
    // The window knows no documents: the question reaches the project, which answers nothing
    // from inside, and no selection holds any.
    EXPECT_TRUE(project->activeDocuments().isEmpty());
    // The controllers are locals registered with projects that outlive them, and they are closed
    // while both sides still exist.
    mine.close();
    theirs.close();
}

} // namespace
