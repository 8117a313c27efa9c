// The library controller's registries and error presentation: the open-project list (one
// change per assignment, identity lookups), the window walk through sheets and child windows,
// the editor registry (newest first, the re-entrance guard, an editor that commits but stays)
// and the readable form of several validation errors.

#include "TestSupport/TavrelTest.h"

#include "Library/VKTProjectControlling.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/Foundation/Error.h"

#include <QObject>

#include <map>
#include <memory>

using Platform::Error;

namespace {

// Drives the library controller with fakes in place of projects, windows, editors, the registrar
// and the error presenter. The fakes and observers write what they are asked into lists, and the
// tests compare these lists with the expected order of calls. An editor enters the registry when
// it begins editing and leaves it by calling back from inside its own commit; an asynchronous
// commit goes on only when the editor answers through its callback. Each test makes its own
// controller, and the last one also sets and clears the shared instance.
class FakeProjectController : public VKTProjectControlling
{
public:
    explicit FakeProjectController(VKTProjectProxy *proxy = nullptr, bool edited = false)
        : m_proxy(proxy)
        , m_edited(edited)
    { }
    VKTProjectProxy *projectProxy() const override { return m_proxy; }
    bool isEdited() const override { return m_edited; }
    bool autosave() override { return true; }

private:
    VKTProjectProxy *m_proxy;
    bool m_edited;
};

// Each call makes a separate object, so lists of these pointers compare by identity even when the
// projects hold equal values.
std::shared_ptr<FakeProjectController> project(VKTProjectProxy *proxy = nullptr,
                                               bool edited = false)
{
    return std::make_shared<FakeProjectController>(proxy, edited);
}

// The factor gives distinct, aligned addresses: 1 becomes 0x10 and 2 becomes 0x20. Pass 1 or more,
// since 0 would give a null pointer, the same as a project without a proxy.
VKTProjectProxy *proxyNumber(quintptr n)
{
    // Only compared by identity, never used.
    return reinterpret_cast<VKTProjectProxy *>(n * 16);
}

TEST(ProjectLibraryControllerRegistry, EveryChangeAssignsANewListAndIsSeenOnce)
{
    auto controller = VKTProjectLibraryController::make();
    // One pair of old and new list size for each notification, so a missing or an extra assignment
    // shows up as a wrong number of pairs.
    QList<std::pair<qsizetype, qsizetype>> changes;
    controller->addProjectControllersObserver([&](const auto &oldValue, const auto &newValue) {
        changes.append({ oldValue.size(), newValue.size() });
    });
    const auto a = project(), b = project(), c = project();
    controller->addProjectController(a);
    const auto before = controller->projectControllers();
    // Adds two projects in one assignment: the observer sees 1 to 3 once, not 1 to 2 and then 2 to
    // 3.
    controller->addProjectControllersFromArray(
        VKTProjectLibraryController::ProjectControllers { b, c });
    EXPECT_EQ(before.size(), 1) << "a list handed out earlier is never changed";
    EXPECT_EQ(controller->projectControllers(),
              (VKTProjectLibraryController::ProjectControllers { a, b, c }));
    controller->removeProjectControllersInArray({ a, c });
    EXPECT_EQ(controller->projectControllers(),
              (VKTProjectLibraryController::ProjectControllers { b }));
    // Removing null is accepted and assigns nothing. The list still holds b here, so an assignment
    // would add a pair of 1 and 1 to the changes below.
    controller->removeProjectController(nullptr);
    controller->removeProjectController(b);
    controller->removeProjectController(b); // the list is empty: nothing is assigned
    EXPECT_EQ(changes,
              (QList<std::pair<qsizetype, qsizetype>> { { 0, 1 }, { 1, 3 }, { 3, 1 }, { 1, 0 } }));
}

TEST(ProjectLibraryControllerRegistry, NullArgumentsAreProgrammingErrors)
{
    auto controller = VKTProjectLibraryController::make();
    EXPECT_EQ(TavrelTest::reasonOf([&] { controller->addProjectController(nullptr); }),
              QStringLiteral("Invalid parameter not satisfying: projectController"));
    // No array at all is an error, unlike adding null to the remove call, which is let through.
    EXPECT_EQ(
        TavrelTest::reasonOf([&] { controller->addProjectControllersFromArray(std::nullopt); }),
        QStringLiteral("Invalid parameter not satisfying: projectControllers"));
}

TEST(ProjectLibraryControllerRegistry, LooksUpProjectsByTheIdentityOfTheirRecord)
{
    auto controller = VKTProjectLibraryController::make();
    const auto first = project(proxyNumber(1));
    // One edited project out of two is enough for the question at the end of the test.
    const auto second = project(proxyNumber(2), true);
    EXPECT_FALSE(controller->hasEditedProjectControllers());
    controller->addProjectControllersFromArray(
        VKTProjectLibraryController::ProjectControllers { first, second });
    EXPECT_EQ(controller->projectControllerForProjectProxy(proxyNumber(2)), second);
    EXPECT_EQ(controller->projectControllerForProjectProxy(proxyNumber(3)), nullptr);
    EXPECT_TRUE(controller->hasEditedProjectControllers());
}

// Windows as plain objects: a project window, a sheet on it, a sheet on that sheet, and a child
// window of the project window; another window without a project.
struct WindowTree
{
    // The windows have no QObject parents. Their relations stand only in the two maps below, so a
    // walk that used QObject::parent() would find nothing.
    QObject projectWindow, sheet, sheetOnSheet, childWindow, otherWindow;
    // The second sheet reaches the project window in two steps, which a lookup of just one level
    // would miss.
    std::map<QObject *, QObject *> sheetParents { { &sheet, &projectWindow },
                                                  { &sheetOnSheet, &sheet } };
    std::map<QObject *, QObject *> parentWindows { { &childWindow, &projectWindow } };
    std::shared_ptr<FakeProjectController> owner = project();
    // Null stands for no main window.
    QObject *main = nullptr;

    // The hooks capture this tree by pointer, so it must outlive the controller's use of them; the
    // test declares it before the controller for that reason to hold. The main window is read at
    // each call, so a later change of it counts without installing the hooks again.
    VKTProjectLibraryController::WindowHooks hooks()
    {
        VKTProjectLibraryController::WindowHooks h;
        // Only the project window itself answers with its owner. For the other windows the
        // controller has to climb.
        h.projectControllerOfWindow
            = [this](QObject *window) { return window == &projectWindow ? owner : nullptr; };
        h.sheetParent = [this](QObject *window) {
            const auto it = sheetParents.find(window);
            // A window without an entry has no sheet parent. The null answer is what lets the walk
            // end.
            return it == sheetParents.end() ? nullptr : it->second;
        };
        h.parentWindow = [this](QObject *window) {
            const auto it = parentWindows.find(window);
            return it == parentWindows.end() ? nullptr : it->second;
        };
        h.mainWindow = [this] { return main; };
        return h;
    }
};

TEST(ProjectLibraryControllerWindows, FindsTheProjectAboveSheetsAndChildWindows)
{
    WindowTree tree;
    auto controller = VKTProjectLibraryController::make();
    EXPECT_EQ(controller->projectControllerForWindow(&tree.sheetOnSheet), nullptr)
        << "without the window layer no window belongs to a project";
    controller->setWindowHooks(tree.hooks());
    // The walk goes from the second sheet to the first, then to the project window, whose owner is
    // returned.
    EXPECT_EQ(controller->projectControllerForWindow(&tree.sheetOnSheet), tree.owner);
    EXPECT_EQ(controller->projectControllerForWindow(&tree.childWindow), tree.owner);
    EXPECT_EQ(controller->projectControllerForWindow(&tree.otherWindow), nullptr);
    EXPECT_EQ(controller->projectControllerForWindow(nullptr), nullptr);
    EXPECT_EQ(controller->currentProjectController(), nullptr);
    // The current project is found from the main window by the same walk, so a sheet as main
    // window still gives the project below it.
    tree.main = &tree.sheet;
    EXPECT_EQ(controller->currentProjectController(), tree.owner);
}

// An editor that records the order it is asked in. It ends its edit when it commits unless
// told to stay; an asynchronous answer can be held back and given later.
class FakeEditor : public VKTProjectLibraryEditor, public std::enable_shared_from_this<FakeEditor>
{
public:
    // The log and the registry are plain pointers that the editor does not own, so both must
    // outlive the calls made on it.
    FakeEditor(QString name, QStringList *log, VKTProjectLibraryController *registry)
        : m_name(std::move(name))
        , m_log(log)
        , m_registry(registry)
    { }
    // Writes to the log before it decides, so a refused commit is logged too. A refusing editor
    // does not report the end of its edit and so stays registered.
    bool commitEditing(Error *error) override
    {
        m_log->append(u"commit " + m_name);
        if (!m_commits) {
            // The editor's name serves as the error text, which lets a test tell whose error came
            // back.
            Platform::setError(error, Error::make(QStringLiteral("Test"), 1, m_name));
            return false;
        }
        // Calls back into the registry while the registry is still in the middle of its commit, so
        // the list of editors changes under it. The call to shared_from_this() needs an editor
        // owned by a shared pointer, as the fixture makes them.
        if (!m_staysAfterCommit)
            m_registry->objectDidEndEditing(shared_from_this());
        return true;
    }
    void discardEditing() override { m_log->append(u"discard " + m_name); }
    // Without a held answer the commit and the callback both run before this returns, and the log
    // gets "ask A" and then "commit A".
    void commitEditingWithDelegate(const DidCommit &didCommit) override
    {
        m_log->append(u"ask " + m_name);
        if (m_holdAnswer) {
            // Keeps the callback and returns without an answer, so the registry's commit stays
            // open until answerHeld() is called.
            m_heldAnswer = didCommit;
            return;
        }
        const bool committed = commitEditing(nullptr);
        didCommit(this, committed);
    }
    // Call it only after a held request has stored a callback. The commit runs first, so the
    // editor has left the registry by the time the registry hears the answer.
    void answerHeld()
    {
        const bool committed = commitEditing(nullptr);
        m_heldAnswer(this, committed);
    }

    // The three switches are public so that a test can set them after the editor is registered.
    bool m_commits = true;
    bool m_staysAfterCommit = false;
    bool m_holdAnswer = false;

private:
    QString m_name;
    QStringList *m_log;
    VKTProjectLibraryController *m_registry;
    DidCommit m_heldAnswer;
};

class ProjectLibraryControllerEditors : public ::testing::Test
{
protected:
    // Registers the editor at once, so the order of these calls is the order of the registry. Keep
    // the returned pointer: an editor whose last owner lets go no longer counts as editing.
    std::shared_ptr<FakeEditor> editor(const QString &name)
    {
        auto made = std::make_shared<FakeEditor>(name, &log, controller.get());
        controller->objectDidBeginEditing(made);
        return made;
    }

    std::shared_ptr<VKTProjectLibraryController> controller = VKTProjectLibraryController::make();
    // Shared by the editors of a test, so it shows the order across them and not just within one.
    QStringList log;
};

TEST_F(ProjectLibraryControllerEditors, CommitAsksTheNewestFirstAndStopsAtTheFirstRefusal)
{
    const auto oldest = editor(QStringLiteral("A"));
    const auto middle = editor(QStringLiteral("B"));
    const auto newest = editor(QStringLiteral("C"));
    controller->objectDidBeginEditing(newest); // registered once
    middle->m_commits = false;
    Error error;
    // C commits and leaves, B refuses, and A is not asked any more.
    EXPECT_FALSE(controller->commitEditingAndReturnError(&error));
    EXPECT_EQ(log, (QStringList { QStringLiteral("commit C"), QStringLiteral("commit B") }));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("B")) << "the refusing editor's error";
    // The guard has to be cleared after a refusal as well, or each later commit would answer yes
    // without asking anyone.
    EXPECT_FALSE(controller->isCommittingOrDiscardingEditors());
    EXPECT_TRUE(controller->isEditing());

    log.clear();
    controller->discardEditing();
    // C is missing because its commit had already ended its edit; the two that remain are asked
    // newest first.
    EXPECT_EQ(log, (QStringList { QStringLiteral("discard B"), QStringLiteral("discard A") }));
}

TEST_F(ProjectLibraryControllerEditors, ReleasedEditorsLeaveTheRegistry)
{
    auto kept = editor(QStringLiteral("A"));
    {
        // The only owner ends with this block, without any call to objectDidEndEditing().
        auto released = editor(QStringLiteral("B"));
    }
    EXPECT_TRUE(controller->isEditing());
    EXPECT_TRUE(controller->commitEditing());
    // B was the newest and would have been asked first if the registry still counted it.
    EXPECT_EQ(log, (QStringList { QStringLiteral("commit A") }));
    EXPECT_FALSE(controller->isEditing());
    EXPECT_TRUE(controller->commitEditing()) << "no editor: committed";
}

TEST_F(ProjectLibraryControllerEditors, ACommitDuringACommitAnswersYesWithoutAskingAnyone)
{
    const auto first = editor(QStringLiteral("A"));
    // B is the newest, so it is asked first, and its held answer keeps the commit open for the
    // calls below.
    const auto held = editor(QStringLiteral("B"));
    held->m_holdAnswer = true;
    // An optional tells a callback that has not run from one that answered no.
    std::optional<bool> answer;
    controller->commitEditingWithDelegate(
        [&](VKTProjectLibraryEditor *, bool committed) { answer = committed; });
    EXPECT_TRUE(controller->isCommittingOrDiscardingEditors());
    // Drops "ask B", so that the empty log below proves that none of the three nested calls
    // reached an editor.
    log.clear();
    EXPECT_TRUE(controller->commitEditing());
    controller->discardEditing();
    std::optional<bool> nested;
    controller->commitEditingWithDelegate(
        [&](VKTProjectLibraryEditor *, bool committed) { nested = committed; });
    EXPECT_EQ(nested, true);
    EXPECT_TRUE(log.isEmpty()) << log.join(u", ").toStdString();
    EXPECT_TRUE(controller->isCommittingOrDiscardingEditors()) << "the guard stays set";

    // B now commits and ends its edit, the registry moves on to A, and only then does the outer
    // callback get its answer.
    held->answerHeld();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(log,
              (QStringList { QStringLiteral("commit B"), QStringLiteral("ask A"),
                             QStringLiteral("commit A") }));
    EXPECT_FALSE(controller->isCommittingOrDiscardingEditors());
}

TEST_F(ProjectLibraryControllerEditors, AnEditorThatCommitsButStaysEndsTheAsynchronousCommitWithNo)
{
    const auto below = editor(QStringLiteral("A"));
    const auto stays = editor(QStringLiteral("B"));
    stays->m_staysAfterCommit = true;
    std::optional<bool> answer;
    controller->commitEditingWithDelegate(
        [&](VKTProjectLibraryEditor *, bool committed) { answer = committed; });
    // B said yes but is still registered, so the whole commit counts as refused and A is not
    // asked.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(log, (QStringList { QStringLiteral("ask B"), QStringLiteral("commit B") }));
    EXPECT_FALSE(controller->isCommittingOrDiscardingEditors());
}

// Counts the calls without looking at the editor, since the tests only need to know how often the
// registration begins and ends.
class RecordingRegistrar : public VKTEditorRegistrar
{
public:
    void objectDidBeginEditing(const std::shared_ptr<VKTProjectLibraryEditor> &) override
    {
        ++begun;
    }
    void objectDidEndEditing(const std::shared_ptr<VKTProjectLibraryEditor> &) override { ++ended; }
    int begun = 0;
    int ended = 0;
};

TEST_F(ProjectLibraryControllerEditors, TheFirstAndLastEditorChangeEditingAndTheRegistration)
{
    auto registrar = std::make_shared<RecordingRegistrar>();
    controller->setEditorRegistrar(registrar);
    QList<bool> editing;
    controller->setEditingObserver([&](bool value) { editing.append(value); });
    const auto a = editor(QStringLiteral("A"));
    const auto b = editor(QStringLiteral("B"));
    EXPECT_EQ(controller->editingRegistration(), registrar);
    controller->objectDidEndEditing(a);
    // B is still editing, so the end of A does not touch the registration.
    EXPECT_EQ(registrar->ended, 0);
    controller->objectDidEndEditing(b);
    // The observer is told the old value and then the new one: the first begin gives false and
    // true, the last end gives true and false. The begin of B and the end of A add nothing.
    EXPECT_EQ(editing, (QList<bool> { false, true, true, false }));
    EXPECT_EQ(registrar->begun, 1);
    EXPECT_EQ(registrar->ended, 1);
    EXPECT_EQ(controller->editingRegistration(), nullptr);
}

TEST_F(ProjectLibraryControllerEditors, AnEditorReleasedDuringItsEditDoesNotKeepTheRegistration)
{
    auto registrar = std::make_shared<RecordingRegistrar>();
    controller->setEditorRegistrar(registrar);
    QList<bool> editing;
    controller->setEditingObserver([&](bool value) { editing.append(value); });
    const auto a = editor(QStringLiteral("A"));
    {
        auto released = editor(QStringLiteral("B"));
    }
    // B went away without ending its edit. Its leftover entry must not count here, or the
    // registration would never end.
    controller->objectDidEndEditing(a);
    EXPECT_EQ(registrar->ended, 1) << "the last live editor ended";
    EXPECT_EQ(controller->editingRegistration(), nullptr);

    {
        // C begins a new registration and is released without ending it, so the registration
        // outlives its editor.
        auto released = editor(QStringLiteral("C"));
    }
    const auto d = editor(QStringLiteral("D"));
    // C no longer counts, so editing goes from false to true once more for D, while the
    // registration left by C is used again and not begun a third time.
    EXPECT_EQ(editing.mid(editing.size() - 2), (QList<bool> { false, true }))
        << "D is the first live editor again";
    EXPECT_EQ(registrar->begun, 2) << "still registered since C";
    controller->objectDidEndEditing(d);
    EXPECT_EQ(registrar->ended, 2);
    EXPECT_EQ(controller->editingRegistration(), nullptr);
}

// The numbers start at 1, so code and text agree: the third error has code 3 and reads "Problem
// 3".
Error validationErrors(int count)
{
    QList<Error> errors;
    for (int i = 1; i <= count; ++i)
        errors.append(Error::make(QStringLiteral("Test"), i, QStringLiteral("Problem %1").arg(i)));
    return Error::multipleErrors(errors);
}

TEST(ProjectLibraryControllerErrors, SeveralValidationErrorsListTenOfThem)
{
    auto controller = VKTProjectLibraryController::make();
    // Twelve is two more than the list shows, so problems 11 and 12 appear only in the count of
    // the title.
    const Error original = validationErrors(12);
    const Error presented = controller->willPresentError(original);
    EXPECT_EQ(presented.code(), 132);
    EXPECT_EQ(presented.localizedDescription(), QStringLiteral("There are 12 validation errors"));
    QString expected
        = QStringLiteral("Unable to save project because of an invalid state.\n\nErrors:");
    for (int i = 1; i <= 10; ++i)
        expected += QStringLiteral("\nProblem %1").arg(i);
    expected += QStringLiteral("\n[…]");
    EXPECT_EQ(presented.localizedRecoverySuggestion(), expected);
    EXPECT_EQ(presented.localizedRecoveryOptions(), QStringList { QStringLiteral("OK") });
    EXPECT_EQ(presented.underlyingError(), original);
    // Stops the test here if there is no attempter, since the next line calls through it.
    ASSERT_TRUE(presented.recoveryAttempter());
    // Index 0 is the sole option, OK. It just dismisses the message, so nothing counts as
    // recovered.
    EXPECT_FALSE(presented.recoveryAttempter()->attemptRecovery(presented, 0));

    const Error few = controller->willPresentError(validationErrors(2));
    EXPECT_FALSE(few.localizedRecoverySuggestion().contains(QStringLiteral("[…]")));
    const Error other = Error::make(Platform::CocoaErrorDomain, 1570, QStringLiteral("one"));
    EXPECT_EQ(controller->willPresentError(other), other) << "other errors pass unchanged";
}

TEST(ProjectLibraryControllerErrors, PresentsThroughTheInstalledPresenter)
{
    auto controller = VKTProjectLibraryController::make();
    EXPECT_FALSE(controller->presentError(validationErrors(2))) << "no presenter: nothing recovers";
    QList<qint64> presented;
    controller->setErrorPresenter([&](const Error &error, QObject *) {
        presented.append(error.code());
        return true;
    });
    EXPECT_TRUE(controller->presentError(validationErrors(2)));
    // The presenter gets code 132, so presentError() has already put the error into its readable
    // form before handing it over.
    EXPECT_EQ(presented, QList<qint64> { 132 });
}

TEST(ProjectLibraryControllerShared, IsSetAndClearedByItsOwner)
{
    auto controller = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
    EXPECT_TRUE(controller->isHeadless());
    EXPECT_TRUE(controller->isAutosaveEnabled());
    VKTProjectLibraryController::setSharedProjectLibraryController(controller);
    EXPECT_EQ(VKTProjectLibraryController::sharedProjectLibraryController(), controller);
    // The shared instance outlives a single test and so has to be cleared. The local pointer still
    // holds the controller, which is why it can be used below.
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    EXPECT_EQ(VKTProjectLibraryController::sharedProjectLibraryController(), nullptr);
    Error error;
    EXPECT_FALSE(controller->save(&error)) << "no library store";
    EXPECT_EQ(error.code(), 133);
}

} // namespace
