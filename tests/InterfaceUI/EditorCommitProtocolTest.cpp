// The editor commit protocol of the controller bases. The commit order is a table of editor
// answers (the newest is asked first and the walk stops at the first refusal), run through the
// plain, the error and the asynchronous commit, whose cases differ only in data. The other
// cases each show one rule: the registration chain from a view controller in a window up to
// the library controller, discard, editors that go away without ending (cleared slots), the
// re-entry guard, the asynchronous commit's callbacks, the "editing" announcements,
// doNotRegisterAsEditor and a host above that would lead back to this one.

#include "EditorTestSupport.h"
#include "InterfaceUI/VKTViewController.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "TestSupport/TavrelTest.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using InterfaceUITest::ScriptedEditor;

namespace {

// A view controller host without a view: its chain is empty, so it registers with the
// library controller (when one is shared).
class HostController : public VKTViewController
{
public:
    HostController() = default;
};

// Registration goes through objectDidBeginEditing, as a real editor's would. The caller must keep
// the returned pointer for as long as the editor should count: the host does not keep it alive,
// and the cleared slot tests rely on that by resetting it.
std::shared_ptr<ScriptedEditor> addEditor(VKTEditorHost &host, const QString &name,
                                          QStringList *log, bool answer = true)
{
    auto editor = std::make_shared<ScriptedEditor>(name, log);
    editor->answer = answer;
    // Set before the registration, because the scripted editor ends its editing through this raw
    // pointer and does nothing when it is null. Whoever destroys the host first must not let the
    // editor end its editing afterwards.
    editor->host = &host;
    host.objectDidBeginEditing(editor);
    return editor;
}

// Takes the message of each captured line and does no filtering by level; what is captured depends
// on the level given to the sink.
QStringList infoLines(const Platform::CapturingDiagnosticsSink &sink)
{
    QStringList lines;
    for (const auto &line : sink.lines())
        lines.append(line.message);
    return lines;
}

// Collects the announced values in order, so a repeated or missing announcement shows in the list:
// two editors that come and go must leave exactly true, false.
class EditingObserver : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *,
                                const Platform::KeyValueChangeRecord &change, void *) override
    {
        // The key path and the object are ignored, so one observer should be added to one object
        // for one key only. The new value is there to read because the tests register with
        // KeyValueObservingOptionNew.
        values.append(change.rawNewValue().toBool());
    }
    QList<bool> values;
};

// --- The order of a commit ---

enum class CommitMode { Plain, WithError, Asynchronous };

// One row of the table. Editors are named by their index in answers, 0 being A, while asked runs
// the other way. With answers true, false, true the editors are A, B and C: C commits, B refuses,
// and A is not asked, so asked is C, B.
struct CommitOrderCase
{
    const char *name;
    QList<bool> answers; // oldest first
    QStringList asked; // expected, in order
    bool committed;
    CommitMode mode;
};

// Shares no library controller, unlike EditorHostFixture below, so these cases look at one host on
// its own.
class CommitOrder : public ::testing::TestWithParam<CommitOrderCase>
{
};

TEST_P(CommitOrder, NewestFirstStoppingAtTheFirstRefusal)
{
    const CommitOrderCase &c = GetParam();
    QStringList log;
    HostController host;
    // Holds the editors for the whole test. Without it each would be destroyed at the end of its
    // loop pass and the host would have nobody to ask.
    QList<std::shared_ptr<ScriptedEditor>> editors;
    for (qsizetype i = 0; i < c.answers.size(); ++i)
        editors.append(addEditor(host, QString(QChar(char16_t(u'A' + i))), &log, c.answers.at(i)));

    // Starts as the opposite of the expected answer, so a callback that never runs cannot pass for
    // the right result.
    bool committed = !c.committed;
    Platform::Error error;
    switch (c.mode) {
    case CommitMode::Plain:
        committed = host.commitEditing();
        break;
    case CommitMode::WithError:
        committed = host.commitEditingAndReturnError(&error);
        break;
    case CommitMode::Asynchronous: {
        // The scripted editors answer at once here, so the callback has run by the time the call
        // returns. Exactly one call is expected whatever the number of editors, including none.
        int calls = 0;
        host.commitEditingWithDelegate(
            [&](WZEditor *editor, bool didCommit, void *context) {
                ++calls;
                committed = didCommit;
                // The callback names the host that was asked to commit, not the scripted editor
                // that gave the last answer, and the context pointer comes back unchanged.
                EXPECT_EQ(editor, static_cast<WZEditor *>(&host));
                EXPECT_EQ(context, &log);
            },
            &log);
        EXPECT_EQ(calls, 1);
        break;
    }
    }

    // The scripted editor logs a different text for each way of being asked, so the log also
    // proves that the host passes the same form of commit on to its editors and does not fall back
    // to another.
    const QString suffix = c.mode == CommitMode::Plain ? u" commit"_s
        : c.mode == CommitMode::WithError              ? u" commit with error"_s
                                                       : u" commit async"_s;
    QStringList expected;
    for (const QString &name : c.asked)
        expected.append(name + suffix);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(committed, c.committed);
    if (c.mode == CommitMode::WithError) {
        // A successful commit must leave the caller's error null. After a refusal it carries the
        // error of the editor that refused, which is the last one asked: "B failed" for
        // MiddleRefuses.
        EXPECT_EQ(error.isNull(), c.committed);
        if (!c.committed) {
            EXPECT_EQ(error.localizedDescription(), c.asked.last() + u" failed"_s);
        }
    }
    EXPECT_FALSE(host.isCommittingOrDiscardingEditors());
    // Those that committed ended their editing; the one that refused and those below remain.
    EXPECT_EQ(host.isEditing(), !c.committed);
}

// Crosses the five shapes with the three modes, which gives fifteen cases. A new shape is thereby
// tested in every mode.
std::vector<CommitOrderCase> commitOrderCases()
{
    const std::vector<CommitOrderCase> shapes {
        { "NoEditors", {}, {}, true, CommitMode::Plain },
        { "AllCommit", { true, true, true }, { u"C"_s, u"B"_s, u"A"_s }, true, CommitMode::Plain },
        { "NewestRefuses", { true, false }, { u"B"_s }, false, CommitMode::Plain },
        { "MiddleRefuses", { true, false, true }, { u"C"_s, u"B"_s }, false, CommitMode::Plain },
        { "OldestRefuses", { false, true }, { u"B"_s, u"A"_s }, false, CommitMode::Plain },
    };
    std::vector<CommitOrderCase> cases;
    for (CommitMode mode : { CommitMode::Plain, CommitMode::WithError, CommitMode::Asynchronous }) {
        // Copied by value because the shapes are const and are used again for the next mode; the
        // mode written in the table is overwritten here.
        for (CommitOrderCase c : shapes) {
            c.mode = mode;
            cases.push_back(c);
        }
    }
    return cases;
}

// Test names must be unique within the suite, and each shape occurs once per mode, so the mode
// goes in front, as in WithError_MiddleRefuses. Only letters, digits and underscores may be used
// in these names.
INSTANTIATE_TEST_SUITE_P(Cases, CommitOrder, ::testing::ValuesIn(commitOrderCases()),
                         [](const ::testing::TestParamInfo<CommitOrderCase> &info) {
                             const char *mode = info.param.mode == CommitMode::Plain ? "Plain"
                                 : info.param.mode == CommitMode::WithError          ? "WithError"
                                                                            : "Asynchronous";
                             return std::string(mode) + "_" + info.param.name;
                         });

// --- Registration, discard, cleared slots ---

class EditorHostFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared library controller is the last place a host looks for somewhere to register,
        // so it has to be shared before a test adds its first editor.
        library = VKTProjectLibraryController::make(VKTProjectLibraryControllerOptionHeadless);
        VKTProjectLibraryController::setSharedProjectLibraryController(library);
    }
    void TearDown() override
    {
        // The shared controller is global state. Taking it back keeps hosts of later tests from
        // registering with this one.
        VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    }

    std::shared_ptr<VKTProjectLibraryController> library;
    QStringList log;
};

// A window controller whose window's content view holds the view of a view controller.
struct NestedHosts
{
    // Builds the chain that registration climbs: the view controller's view, the content view, the
    // window, its window controller and, past the end of the chain, the shared library controller.
    NestedHosts()
    {
        windowController.setWindow(new Platform::Window);
        auto *content = new Platform::View;
        windowController.window()->setContentView(content);
        viewController.setView(new Platform::View);
        content->addSubview(viewController.view());
    }
    // Takes the view out of the content view while both controllers still exist. The members go in
    // reverse order, the view controller first, and by then its view is no longer part of the
    // window's tree.
    ~NestedHosts() { viewController.view()->removeFromSuperview(); }

    VKTWindowController windowController;
    VKTViewController viewController;
};

TEST_F(EditorHostFixture, Registration_FirstEditorMakesEveryHostAboveEditing)
{
    NestedHosts hosts;
    auto editor = addEditor(hosts.viewController, u"A"_s, &log);

    EXPECT_TRUE(hosts.viewController.isEditing());
    EXPECT_TRUE(hosts.windowController.isEditing());
    EXPECT_TRUE(library->isEditing());
    // Each host registers itself with the next one above, not the editor. The view controller
    // therefore points to the window controller, and only the window controller points to the
    // library. The casts make both sides the same base class pointer.
    EXPECT_EQ(hosts.viewController.editingRegistration(),
              static_cast<VKTEditorRegistrar *>(&hosts.windowController));
    EXPECT_EQ(hosts.windowController.editingRegistration(),
              static_cast<VKTEditorRegistrar *>(library.get()));

    // Committing the top commits the editor, which ends its editing all the way up.
    EXPECT_TRUE(library->commitEditing());
    EXPECT_EQ(log, QStringList { u"A commit"_s });
    EXPECT_FALSE(hosts.viewController.isEditing());
    EXPECT_FALSE(hosts.windowController.isEditing());
    EXPECT_FALSE(library->isEditing());
    // With its last editor gone a host also forgets where it was registered, so the next first
    // editor searches the chain anew.
    EXPECT_EQ(hosts.windowController.editingRegistration(), nullptr);
}

TEST_F(EditorHostFixture, Registration_ErrorOfTheTopCommitComesFromTheEditor)
{
    NestedHosts hosts;
    auto editor = addEditor(hosts.viewController, u"A"_s, &log, false);

    Platform::Error error;
    // The error travels through library, window controller and view controller down to the editor
    // and back. The log line with "commit with error" shows that no host on the way dropped to the
    // plain form.
    EXPECT_FALSE(library->commitEditingAndReturnError(&error));
    EXPECT_EQ(error.localizedDescription(), u"A failed"_s);
    EXPECT_EQ(log, QStringList { u"A commit with error"_s });
    EXPECT_TRUE(library->isEditing());
}

TEST_F(EditorHostFixture, Registration_AsynchronousCommitOfTheTopGoesThroughTheHosts)
{
    NestedHosts hosts;
    auto editor = addEditor(hosts.viewController, u"A"_s, &log);
    // An optional tells a callback that never came from one that answered false.
    std::optional<bool> answer;
    library->commitEditingWithDelegate(
        [&](VKTProjectLibraryEditor *, bool committed) { answer = committed; });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(log, QStringList { u"A commit async"_s });
    EXPECT_FALSE(library->isEditing());
}

TEST_F(EditorHostFixture, Discard_EveryEditorNewestFirstWithoutStopping)
{
    NestedHosts hosts;
    auto a = addEditor(hosts.viewController, u"A"_s, &log);
    auto b = addEditor(hosts.windowController, u"B"_s, &log);
    // C comes after B, but the view controller is already registered since A, so its place in the
    // window controller's list does not move. That is why C is discarded after B although it is
    // the newest of the three.
    auto c = addEditor(hosts.viewController, u"C"_s, &log);

    library->discardEditing();
    // The library asks the window controller, whose list is the view controller (registered
    // with A) and then B: B first, then the view controller's own list, newest first.
    EXPECT_EQ(log, (QStringList { u"B discard"_s, u"C discard"_s, u"A discard"_s }));
    EXPECT_FALSE(library->isEditing());
}

TEST_F(EditorHostFixture, Registration_SameEditorTwiceIsListedOnce)
{
    HostController host;
    auto editor = addEditor(host, u"A"_s, &log);
    // Registrations are not counted: two begins are undone by a single end, and the host then
    // leaves the library too.
    host.objectDidBeginEditing(editor);
    EXPECT_EQ(host.editors().size(), 1);
    host.objectDidEndEditing(editor);
    EXPECT_FALSE(host.isEditing());
    EXPECT_FALSE(library->isEditing());
}

TEST_F(EditorHostFixture, ClearedSlot_EditorGoneWithoutEndingLeavesNobodyEditing)
{
    NestedHosts hosts;
    auto editor = addEditor(hosts.viewController, u"A"_s, &log);
    // This was the only strong reference, so the editor is destroyed here. Its destructor tells
    // nobody, which leaves the host with a slot that has to be recognised as empty.
    editor.reset();

    EXPECT_FALSE(hosts.viewController.isEditing());
    // The registration went with the last editor, so nothing above stays editing for it.
    EXPECT_FALSE(hosts.windowController.isEditing());
    EXPECT_FALSE(library->isEditing());
    // A commit with only cleared slots behaves as one without editors: it succeeds and asks
    // nobody.
    EXPECT_TRUE(hosts.viewController.commitEditing());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(EditorHostFixture, ClearedSlot_NewEditorBeforeCompactionAnnouncesNothing)
{
    HostController host;
    EditingObserver observer;
    host.addObserver(&observer, u"editing"_s, Platform::KeyValueObservingOptionNew, nullptr);
    auto a = addEditor(host, u"A"_s, &log);
    a.reset(); // a cleared slot, not yet compacted
    // The host has announced true for A and nothing since, as A never ended. B takes over that
    // state, so the observer must see neither a second true nor a false in between.
    auto b = addEditor(host, u"B"_s, &log);
    EXPECT_EQ(observer.values, QList<bool> { true });
    EXPECT_TRUE(library->isEditing());

    // The last live editor ends: the host withdraws although a cleared slot was left.
    b->endEditing();
    EXPECT_EQ(observer.values, (QList<bool> { true, false }));
    EXPECT_FALSE(library->isEditing());
    // The observer is declared after the host and is destroyed before it, so it has to be removed
    // first.
    host.removeObserver(&observer, u"editing"_s, nullptr);
}

TEST_F(EditorHostFixture, DestroyedHost_LeavesTheHostAbove)
{
    auto host = std::make_unique<HostController>();
    auto editor = addEditor(*host, u"A"_s, &log);
    EXPECT_TRUE(library->isEditing());
    // The host goes while its editor is still alive and registered, so it must withdraw from the
    // library itself. The editor's host pointer is stale from here on, and nothing may call
    // endEditing() on it.
    host.reset();
    EXPECT_FALSE(library->isEditing());
}

// --- "editing" ---

TEST_F(EditorHostFixture, Editing_AnnouncedOnlyForTheFirstAndTheLastEditor)
{
    for (bool windowHost : { false, true }) {
        SCOPED_TRACE(windowHost ? "window controller" : "view controller");
        VKTWindowController windowController;
        HostController viewController;
        // Two references to one object: one base class takes the editors, the other the observers
        // and the key lookups. They let the same steps run for both kinds of controller.
        VKTEditorHost &host = windowHost ? static_cast<VKTEditorHost &>(windowController)
                                         : static_cast<VKTEditorHost &>(viewController);
        Platform::Object &object = windowHost ? static_cast<Platform::Object &>(windowController)
                                              : static_cast<Platform::Object &>(viewController);
        EditingObserver observer;
        object.addObserver(&observer, u"editing"_s, Platform::KeyValueObservingOptionNew, nullptr);

        auto a = addEditor(host, u"A"_s, &log);
        auto b = addEditor(host, u"B"_s, &log);
        EXPECT_EQ(observer.values, QList<bool> { true });
        EXPECT_EQ(object.valueForKey(u"editing"_s), QVariant(true));
        a->endEditing();
        // B is still editing, so the end of A must not be announced.
        EXPECT_EQ(observer.values, QList<bool> { true });
        b->endEditing();
        EXPECT_EQ(observer.values, (QList<bool> { true, false }));
        EXPECT_EQ(object.valueForKey(u"editing"_s), QVariant(false));
        object.removeObserver(&observer, u"editing"_s, nullptr);
    }
}

// --- doNotRegisterAsEditor ---

TEST_F(EditorHostFixture, DoNotRegister_KeepsEditorsToItselfAndSwitchesAtOnce)
{
    HostController host;
    host.setDoNotRegisterAsEditor(true);
    auto editor = addEditor(host, u"A"_s, &log);
    EXPECT_TRUE(host.isEditing());
    EXPECT_FALSE(library->isEditing());

    // The setting acts on a host that already has a live editor: clearing it registers the host at
    // once, and setting it again withdraws it, without the editor beginning or ending anything.
    host.setDoNotRegisterAsEditor(false);
    EXPECT_TRUE(library->isEditing());
    host.setDoNotRegisterAsEditor(true);
    EXPECT_FALSE(library->isEditing());

    // The top commit does not reach it.
    EXPECT_TRUE(library->commitEditing());
    // The library has no editors left, so its commit succeeds without asking A, which stays with
    // its host.
    EXPECT_TRUE(log.isEmpty());
    editor->endEditing();
    EXPECT_FALSE(host.isEditing());
}

// A host above whose own chain leads back to this host is not registered with.
class LoopingHost : public QObject, public Platform::Responder, public VKTEditorRegistrar
{
public:
    QObject *responderObject() override { return this; }
    // Only counts; nothing is kept or passed further up. A host registered here therefore does not
    // make the library editing.
    void objectDidBeginEditing(const std::shared_ptr<VKTProjectLibraryEditor> &) override
    {
        ++begun;
    }
    void objectDidEndEditing(const std::shared_ptr<VKTProjectLibraryEditor> &) override { }
    int begun = 0;
};

TEST_F(EditorHostFixture, Registration_HostAboveWithThisHostOnItsChainIsRefused)
{
    HostController host;
    LoopingHost above;
    host.setNextResponder(&above);
    above.setNextResponder(&host);
    auto editor = addEditor(host, u"A"_s, &log);
    // The walk from the host finds above as the first registrar, but going on from there leads
    // back to the host. Registering would let a commit run in a circle. The host does not turn to
    // the library instead: it stays unregistered.
    EXPECT_EQ(above.begun, 0);
    EXPECT_EQ(host.editingRegistration(), nullptr);
    EXPECT_FALSE(library->isEditing());
    // Opens the loop again before the two locals are destroyed.
    above.setNextResponder(nullptr);
}

TEST_F(EditorHostFixture, Registration_FirstRegistrarOnTheChainIsTaken)
{
    HostController host;
    LoopingHost above;
    host.setNextResponder(&above);
    auto editor = addEditor(host, u"A"_s, &log);
    EXPECT_EQ(above.begun, 1);
    EXPECT_EQ(host.editingRegistration(), static_cast<VKTEditorRegistrar *>(&above));
    // A host registers in one place. Once a registrar is found on the chain the shared library is
    // not told by this host.
    EXPECT_FALSE(library->isEditing());
}

// --- Re-entry ---

TEST_F(EditorHostFixture, ReEntry_CommitAndDiscardDuringACommitAreSkipped)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    HostController host;
    auto editor = addEditor(host, u"A"_s, &log);
    // Starts false, so the later check proves both that the nested commit ran and that it was
    // answered with true.
    bool nested = false;
    // Runs after the editor has logged the request and before it ends its editing, so the host is
    // in the middle of its walk. Without the guard the nested calls would ask A again and the log
    // would hold more than one line.
    editor->duringCommit = [&] {
        nested = host.commitEditing();
        host.discardEditing();
    };
    EXPECT_TRUE(host.commitEditing());
    EXPECT_TRUE(nested);
    EXPECT_EQ(log, QStringList { u"A commit"_s });
    EXPECT_TRUE(infoLines(sink).contains(
        u"Skip commit editing, because already committing or discarding"_s));
    EXPECT_TRUE(infoLines(sink).contains(
        u"Skip discard editing, because already committing or discarding"_s));
    EXPECT_FALSE(host.isCommittingOrDiscardingEditors());
}

TEST_F(EditorHostFixture, ReEntry_GuardIsClearedWhenAnEditorRaises)
{
    HostController host;
    auto editor = addEditor(host, u"A"_s, &log);
    editor->duringCommit = [] { throw std::runtime_error("editor failure"); };
    EXPECT_THROW(host.commitEditing(), std::runtime_error);
    // The guard has to be cleared while the exception unwinds. If it stayed set, each later commit
    // would be skipped and still answer true, although nothing was committed.
    EXPECT_FALSE(host.isCommittingOrDiscardingEditors());
}

// --- The asynchronous commit ---

TEST_F(EditorHostFixture, Asynchronous_WaitsForEachEditorAndAnswersOtherCommitsMeanwhile)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    HostController host;
    auto a = addEditor(host, u"A"_s, &log);
    auto b = addEditor(host, u"B"_s, &log);
    // With answerLater the editors keep the callback until answerNow is called, which lets the
    // test look at the host between two steps of the walk.
    a->answerLater = true;
    b->answerLater = true;
    QList<bool> answers;
    host.commitEditingWithDelegate(
        [&](WZEditor *, bool committed, void *) { answers.append(committed); }, nullptr);
    // A is not asked yet: the walk goes on only when B has answered, and the guard stays set while
    // it waits.
    EXPECT_EQ(log, QStringList { u"B commit async"_s });
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(host.isCommittingOrDiscardingEditors());

    // Meanwhile: a commit is answered YES at once, a discard is skipped.
    bool other = false;
    host.commitEditingWithDelegate([&](WZEditor *, bool committed, void *) { other = committed; },
                                   nullptr);
    EXPECT_TRUE(other);
    host.discardEditing();
    EXPECT_EQ(log, QStringList { u"B commit async"_s });

    // answerNow ends B's editing first and then calls the held callback, from which the host goes
    // on to A. The order matters, as an editor that answers true while still registered stops the
    // chain.
    b->answerNow(true);
    EXPECT_EQ(log, (QStringList { u"B commit async"_s, u"A commit async"_s }));
    a->answerNow(true);
    // One answer only: the commit that was skipped meanwhile went to its own callback and did not
    // touch this one.
    EXPECT_EQ(answers, QList<bool> { true });
    EXPECT_FALSE(host.isCommittingOrDiscardingEditors());
    EXPECT_FALSE(host.isEditing());
}

TEST_F(EditorHostFixture, Asynchronous_EditorThatCommitsButStaysStopsTheChain)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    HostController host;
    auto a = addEditor(host, u"A"_s, &log);
    auto b = addEditor(host, u"B"_s, &log);
    // Makes B answer true while it stays registered. The setting works only for the asynchronous
    // commit; the scripted editor's plain commit ends its editing regardless.
    b->endsEditingOnCommit = false;
    std::optional<bool> answer;
    host.commitEditingWithDelegate([&](WZEditor *, bool committed, void *) { answer = committed; },
                                   nullptr);
    EXPECT_EQ(answer, false);
    // The overall answer is false although no editor refused, and A is never asked.
    EXPECT_EQ(log, QStringList { u"B commit async"_s });
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_TRUE(
        sink.lines().first().message.startsWith(u"Editor did commit, but doesn't end editing: "_s));
    EXPECT_FALSE(host.isCommittingOrDiscardingEditors());
}

TEST_F(EditorHostFixture, Asynchronous_RefusalIsReportedAndTheGuardCleared)
{
    HostController host;
    auto a = addEditor(host, u"A"_s, &log);
    auto b = addEditor(host, u"B"_s, &log, false);
    std::optional<bool> answer;
    host.commitEditingWithDelegate([&](WZEditor *, bool committed, void *) { answer = committed; },
                                   nullptr);
    EXPECT_EQ(answer, false);
    EXPECT_FALSE(host.isCommittingOrDiscardingEditors());
    // The delegate may commit again at once.
    b->answer = true;
    // This plain commit asks B and then A, and both agree now. A guard left set would also answer
    // true here, which is why the guard is checked on its own above.
    EXPECT_TRUE(host.commitEditing());
}

TEST_F(EditorHostFixture, Asynchronous_HostGoneBeforeTheAnswerReportsNoHost)
{
    auto host = std::make_unique<HostController>();
    auto a = addEditor(*host, u"A"_s, &log);
    a->answerLater = true;
    // answerNow would otherwise end the editing with a host that has been destroyed by then.
    a->host = nullptr;
    int calls = 0;
    // A pointer that is neither null nor the host, to be compared and never followed. The null
    // expected at the end can then only come from the callback.
    WZEditor *reported = reinterpret_cast<WZEditor *>(1);
    host->commitEditingWithDelegate(
        [&](WZEditor *editor, bool committed, void *) {
            ++calls;
            reported = editor;
            EXPECT_TRUE(committed);
        },
        nullptr);
    host.reset();
    // The held callback outlives the host. A was the only editor, so its answer settles the
    // commit, and the delegate still gets it, with null in place of the host.
    a->answerNow(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, nullptr);
}

TEST_F(EditorHostFixture, Asynchronous_KitCompletionWrapsTheHost)
{
    HostController host;
    auto a = addEditor(host, u"A"_s, &log);
    std::optional<bool> answer;
    // The completion gets the answer alone, without editor or context. The log shows that the
    // host's asynchronous commit runs underneath.
    WZEditorAdditions::commitEditingWithCompletion(host,
                                                   [&](bool committed) { answer = committed; });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(log, QStringList { u"A commit async"_s });
}

} // namespace
