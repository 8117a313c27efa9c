// The text field binding over an object whose key path answers values and selection markers,
// in a window of a window controller (the controller the binding registers with). Cases follow
// what the user does: types and presses Return, presses Escape, undoes while typing, switches
// windows with a refused value (one sheet, then "OK" or "Discard Change"), and what the owner
// configures: read-only, an update block that raises, no controller on the chain, an object
// that goes away, a value that is no text.

#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectModelBuilder.h"
#include "TestSupport/TavrelTest.h"

#include "Common/NSKeyedArchiver+VKTError.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An object whose "name" is whatever the test stores, markers included.
class NamedThing : public Platform::Object
{
public:
    // Only "name" is answered from the member, so a selection marker stored there reaches the
    // binding unchanged; other keys go to the base class.
    QVariant valueForKey(const QString &key) const override
    {
        return key == u"name"_s ? name : Platform::Object::valueForKey(key);
    }
    void setValueForKey(const QString &key, const QVariant &value) override
    {
        if (key != u"name"_s)
            return Platform::Object::setValueForKey(key, value);
        // The will and did calls have to enclose the assignment, since they tell observers such as
        // the binding that the value changed. A test that assigns the member directly skips both
        // the notification and the count, so it does so before it configures the binding.
        willChangeValueForKey(key);
        name = value;
        ++writes;
        didChangeValueForKey(key);
    }
    QVariant name;
    int writes = 0;
};

// A stored object whose validation trims names and refuses empty ones.
class TrimmedThing : public Platform::ManagedObject
{
    TAVREL_OBJECT(TrimmedThing, Platform::ManagedObject)
public:
    using ManagedObject::ManagedObject;
    // The value is replaced in place before it is checked, so a name of spaces alone counts as
    // empty and is refused. For "  New  " the caller gets "New" back and writes that.
    bool validateName(QVariant &value, Platform::Error *error)
    {
        value = value.toString().trimmed();
        if (value.toString().isEmpty())
            return Platform::setError(error, Platform::Error::make(u"Test"_s, 1, u"Empty name"_s));
        return true;
    }
};

const Platform::ObjectClass &TrimmedThing::staticObjectClass()
{
    // Built on the first call and shared from then on, so each caller gets a reference to the same
    // class description.
    static const Platform::ObjectClass info
        = Platform::ObjectClass::Builder<TrimmedThing>(u"TrimmedThing"_s).build();
    return info;
}

class UndoWindowController : public VKTWindowController
{
public:
    Platform::UndoManager *windowWillReturnUndoManager(Platform::Window *) const override
    {
        return manager;
    }
    // Null until a test sets it. The controller does not own the manager, which is a local of the
    // undo test.
    Platform::UndoManager *manager = nullptr;
};

// The thing and the alert presenter are declared before the controller, so they are destroyed
// after it and outlast whatever the controller still refers to while it goes.
class TextFieldBindingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.setWindow(new Platform::Window);
        content = new Platform::View;
        controller.window()->setContentView(content);
        field = new Platform::TextField(content);
        thing.name = u"Stored"_s;
    }
    void TearDown() override { controller.window()->closeWindow(); }

    // The binding is looked up from the field at each call, so a test that puts another field in
    // the member gets that field's binding from then on.
    VKTTextFieldBinding &binding() { return vkt_binding(field); }
    // Configured read-only with a counting update block that stores (or refuses with \a error).
    void bindCounting(std::optional<Platform::Error> refusal = std::nullopt)
    {
        // With the read-only flag set, the binding itself writes nothing to the object. Any write
        // in these tests comes from the block below, which makes the recorded values and the write
        // count easy to relate.
        binding().configureWithObject(&thing, u"name"_s, true);
        // The refusal is captured by copy because the block runs long after this function has
        // returned.
        binding().setUpdateBlock([this, refusal](const QVariant &value, Platform::Error *error) {
            // Recorded before the refusal is looked at, so the list counts the attempts to commit
            // and not just the values that were stored.
            handed.append(value);
            if (refusal)
                return Platform::setError(error, *refusal);
            thing.setValueForKey(u"name"_s, value);
            return true;
        });
    }
    bool registered() const
    {
        const QList<VKTEditorHost::EditorPtr> editors = controller.editors();
        return std::any_of(editors.begin(), editors.end(), [this](const auto &editor) {
            // The cast yields the address of the binding's editor base, which is what the
            // controller's list holds. That address can differ from the binding's own, so the two
            // are compared as the same type.
            return editor.get() == static_cast<VKTProjectLibraryEditor *>(&vkt_binding(field));
        });
    }
    // Posts the notification itself, so the tests do not depend on the window system moving the
    // key status. The sender is cast to a const window pointer, the type it is passed on as.
    void postResignKey()
    {
        Platform::NotificationCenter::defaultCenter().post(
            Platform::WindowDidResignKeyNotification,
            static_cast<const Platform::Window *>(controller.window()));
    }

    NamedThing thing;
    KitUITest::ScriptedAlertPresenter alerts;
    UndoWindowController controller;
    Platform::View *content = nullptr;
    Platform::TextField *field = nullptr;
    QVariantList handed;
};

TEST_F(TextFieldBindingFixture, SeveralValuesShowThePlaceholderAndReturnHandsTheNameOnce)
{
    // The marker is in place before the binding is configured, so the first display already has to
    // deal with it.
    thing.name = Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);
    bindCounting();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), u"Multiple Values"_s);
    EXPECT_FALSE(field->isEnabled()) << "markers disable the field by default";

    // The field has to be enabled by hand, or it would take no keys.
    field->setEnabled(true);
    QTest::keyClicks(field, u"Shared"_s);
    EXPECT_TRUE(binding().isEditing());
    EXPECT_TRUE(registered());
    QTest::keyClick(field, Qt::Key_Return);

    // Return both ends the field's edit and commits the value; the single entry shows that the two
    // do not each hand it over.
    EXPECT_EQ(handed, QVariantList({ u"Shared"_s }));
    EXPECT_FALSE(binding().isEditing());
    EXPECT_FALSE(registered());
    EXPECT_EQ(field->text(), u"Shared"_s);
    // The block stored a plain name over the marker, so there is no longer a reason for the
    // placeholder.
    EXPECT_TRUE(field->placeholderText().isEmpty());
}

TEST_F(TextFieldBindingFixture, EscapeRestoresTheStoredValueAndEndsTheRegistration)
{
    bindCounting();
    QTest::keyClicks(field, u" typed"_s);
    // Typing alone registers the editor with the controller; nothing has been handed to the block
    // at this point.
    ASSERT_TRUE(registered());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), u"Stored"_s);
    EXPECT_FALSE(binding().isEditing());
    EXPECT_FALSE(registered());
    // Escape goes back to the stored value without calling the block, so there is no write that
    // would have to be undone.
    EXPECT_TRUE(handed.isEmpty());
}

TEST_F(TextFieldBindingFixture, UndoWhileTypingAbortsTheEditFirst)
{
    Platform::UndoManager manager;
    controller.manager = &manager;
    manager.beginUndoGrouping();
    // The undo operation writes through the key, so observers are notified and the field can
    // follow the stored value.
    manager.registerUndoWithTarget(nullptr,
                                   [this] { thing.setValueForKey(u"name"_s, u"Before"_s); });
    manager.endUndoGrouping();
    bindCounting();

    QTest::keyClicks(field, u"x"_s);
    ASSERT_TRUE(binding().isActive());
    // The field holds "Storedx" when the keys arrive. The edit has to be dropped before the undo
    // runs; otherwise the typed text would still be waiting and a later commit would replace
    // "Before" with it.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);

    EXPECT_EQ(thing.name, QVariant(u"Before"_s)) << "the undo acts on the stored data";
    EXPECT_EQ(field->text(), u"Before"_s);
    EXPECT_FALSE(binding().isEditing());
    EXPECT_FALSE(binding().isActive());
    EXPECT_FALSE(registered());
    // A later commit writes nothing over the undone value.
    EXPECT_TRUE(binding().commitEditing(nullptr));
    EXPECT_TRUE(handed.isEmpty());
}

// One answer to the refusal's sheet and what follows from it. The button is an index into the
// sheet's buttons: 0 is "OK", 1 is "Discard Change".
struct RefusedChoiceCase
{
    const char *name;
    int button;
    QString shown;
    bool stillEditing;
    // What a waiting delegate is told. Discarding reports true although the typed value was never
    // stored, because no change is left pending that could hold the caller up.
    bool didCommit;
};

class TextFieldBindingRefused : public TextFieldBindingFixture,
                                public ::testing::WithParamInterface<RefusedChoiceCase>
{
};

TEST_P(TextFieldBindingRefused, SwitchingWindowsCommitsAndShowsOneSheet)
{
    const RefusedChoiceCase &c = GetParam();
    bindCounting(Platform::Error::make(u"Test"_s, 4, u"The name is taken."_s));
    QTest::keyClicks(field, u"!"_s);

    postResignKey();
    // Losing the key status only schedules the commit, so events have to run before the block is
    // called and the sheet appears.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return alerts.openSheets() == 1; }));
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(alerts.shown.first().message, u"The name is taken."_s);
    EXPECT_EQ(alerts.shown.first().buttons, QStringList({ u"OK"_s, u"Discard Change"_s }));
    EXPECT_TRUE(binding().isPresentingError());

    // The sheet itself takes the key status: no second commit while it is shown.
    postResignKey();
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.size(), 1);
    EXPECT_EQ(alerts.openSheets(), 1);

    alerts.finish(c.button);
    QCoreApplication::processEvents();
    // "OK" leaves "Stored!" in the field, still editing and registered, so that the user can
    // correct it. "Discard Change" brings back "Stored" and ends both.
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_EQ(binding().isEditing(), c.stillEditing);
    EXPECT_EQ(registered(), c.stillEditing);
    EXPECT_FALSE(binding().isPresentingError());

    // The same choice through a delegate waiting for the commit.
    if (!c.stillEditing)
        QTest::keyClicks(field, u"!"_s);
    // After a discard there is no change left to refuse, so another one was typed above; after
    // "OK" the old edit still stands. The optional keeps "not reported yet" apart from a reported
    // false.
    std::optional<bool> reported;
    binding().commitEditingWithDelegate(
        [&](WZEditor *, bool didCommit, void *) { reported = didCommit; }, nullptr);
    // This commit is asked for directly, so its sheet is up without waiting for events. The
    // delegate hears nothing until the sheet has been answered.
    ASSERT_EQ(alerts.openSheets(), 1);
    alerts.finish(c.button);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return reported.has_value(); }));
    EXPECT_EQ(*reported, c.didCommit);
}

// The case names become part of the test names, where googletest allows no spaces, hence
// "DiscardChange" for the button "Discard Change".
INSTANTIATE_TEST_SUITE_P(Cases, TextFieldBindingRefused,
                         ::testing::Values(RefusedChoiceCase { "OK", 0, u"Stored!"_s, true, false },
                                           RefusedChoiceCase { "DiscardChange", 1, u"Stored"_s,
                                                               false, true }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextFieldBindingFixture, ReadOnlyAcceptsEveryCommitWithoutWriting)
{
    binding().configureWithObject(&thing, u"name"_s, true);
    QTest::keyClicks(field, u"x"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // With neither write access nor an update block, a commit succeeds and the typed text is not
    // stored. Success here means that nothing stands in the way, not that a value was written.
    EXPECT_TRUE(binding().commitEditing(nullptr));
    EXPECT_FALSE(field->isEditing()) << "Return ended the field's edit";
    EXPECT_EQ(thing.writes, 0);
    EXPECT_EQ(thing.name, QVariant(u"Stored"_s));
}

TEST_F(TextFieldBindingFixture, WritableConfigurationSetsTheValue)
{
    binding().configureWithObject(&thing, u"name"_s, false);
    QTest::keyClicks(field, u"x"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Return causes exactly one write, made by the binding itself through the object's key, as no
    // block is set.
    EXPECT_EQ(thing.writes, 1);
    EXPECT_EQ(thing.name, QVariant(u"Storedx"_s));
}

TEST_F(TextFieldBindingFixture, AValueTheValidationReplacesIsWrittenReplaced)
{
    // The validator is registered for the class and not for one object, so the static makes sure
    // this happens once, even when the test is repeated in the same process.
    static const bool registered = [] {
        Platform::ManagedObject::registerKeyValidator<TrimmedThing>(u"name"_s,
                                                                    &TrimmedThing::validateName);
        return true;
    }();
    ASSERT_TRUE(registered);
    Platform::ObjectModelBuilder builder(u"Trimmed"_s, { u"1"_s });
    builder.entity(u"Thing"_s).attribute(u"name"_s, Platform::AttributeType::String);
    Platform::Error built;
    const Platform::ObjectModel model = builder.build(&built);
    const Platform::EntityDescription *entity = model.entityNamed(u"Thing"_s);
    ASSERT_NE(entity, nullptr) << built.debugDescription().toStdString();
    // The object is built from a description that it got from the model, so the model is declared
    // first and outlives it.
    TrimmedThing stored(*entity);
    stored.setValueForKey(u"name"_s, u"Old"_s);
    binding().configureWithObject(&stored, u"name"_s, false);

    field->selectAll();
    QTest::keyClicks(field, u"  New  "_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Validation runs before the write and may replace the value: "  New  " is stored as "New",
    // and the field then shows the stored form.
    EXPECT_EQ(stored.valueForKey(u"name"_s), QVariant(u"New"_s));
    EXPECT_EQ(field->text(), u"New"_s);

    field->selectAll();
    QTest::keyClicks(field, u"  "_s);
    Platform::Error error;
    // Two spaces trim to an empty name, so the commit fails and the earlier "New" stays in the
    // object.
    EXPECT_FALSE(binding().commitEditingAndReturnError(&error));
    EXPECT_EQ(error.localizedDescription(), u"Empty name"_s);
    // The validator's message can be read from the error the binding returns and from its
    // underlying error, so a caller can show the outer one without unpacking it.
    EXPECT_EQ(error.underlyingError().localizedDescription(), u"Empty name"_s);
    EXPECT_EQ(stored.valueForKey(u"name"_s), QVariant(u"New"_s));
    // Drops the refused edit while the object, a local of this test, is still there.
    binding().cancel();
}

// A commit from elsewhere while the user types (the autosave commits every editor) stores the
// cleaned value, but the field keeps the text as typed and its caret, so that the next word
// does not run into the last; the session's end shows the stored value. A change of the value
// from elsewhere still shows at once.
TEST_F(TextFieldBindingFixture, ACommitWhileTypingLeavesTheTypedTextAndTheCaret)
{
    binding().configureWithObject(&thing, u"name"_s, true);
    binding().setUpdateBlock([this](const QVariant &value, Platform::Error *) {
        thing.setValueForKey(u"name"_s, value.toString().trimmed());
        return true;
    });
    field->selectAll();
    QTest::keyClicks(field, u"Foo "_s);
    ASSERT_TRUE(binding().isActive());
    Platform::Error error;
    // Committing through the controller reaches the binding by way of its registration, as saving
    // from elsewhere does.
    ASSERT_TRUE(controller.commitEditingAndReturnError(&error));
    EXPECT_EQ(thing.name, QVariant(u"Foo"_s));
    EXPECT_EQ(field->text(), u"Foo "_s);
    EXPECT_EQ(field->cursorPosition(), 4);
    // The change is stored, so the registration ends although the user is still in the field. The
    // next key has to register it again, or a later commit through the controller would miss the
    // new text.
    EXPECT_FALSE(registered());

    QTest::keyClicks(field, u"Bar "_s);
    EXPECT_TRUE(registered());
    ASSERT_TRUE(controller.commitEditingAndReturnError(&error));
    // "Bar " was appended to the "Foo " left in the field. Had the commit put the stored "Foo"
    // there, the same keys would have given "FooBar".
    EXPECT_EQ(thing.name, QVariant(u"Foo Bar"_s));
    EXPECT_EQ(field->text(), u"Foo Bar "_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), u"Foo Bar"_s) << "the session's end shows what was stored";

    field->selectAll();
    QTest::keyClicks(field, u"Baz "_s);
    ASSERT_TRUE(controller.commitEditingAndReturnError(&error));
    EXPECT_EQ(field->text(), u"Baz "_s);
    // This write does not come from the binding's own commit, so the field takes the new name even
    // though "Baz " was left standing a moment before.
    thing.setValueForKey(u"name"_s, u"Renamed elsewhere"_s);
    EXPECT_EQ(field->text(), u"Renamed elsewhere"_s);
}

TEST_F(TextFieldBindingFixture, AnUpdateBlockThatRaisesIsARefusalWithCode129)
{
    binding().configureWithObject(&thing, u"name"_s, true);
    // The return type has to be spelled out: the body only throws, so the compiler would otherwise
    // deduce void.
    binding().setUpdateBlock([](const QVariant &, Platform::Error *) -> bool {
        throw Platform::Exception(Platform::Exception::genericName(), u"broken"_s);
    });
    QTest::keyClicks(field, u"x"_s);
    Platform::Error error;
    // The exception does not leave the commit; it comes back as a failure with an error of the
    // binding's own domain.
    EXPECT_FALSE(binding().commitEditingAndReturnError(&error));
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), 129);
    EXPECT_EQ(error.localizedDescription(), u"Changes couldn't be saved."_s);
    // A block that raises counts as a refusal, so the typed text stays under edit. The committing
    // flag must be cleared on this path too, or the binding would still take itself to be in the
    // middle of a commit.
    EXPECT_TRUE(binding().isEditing());
    EXPECT_FALSE(binding().isCommittingOrDiscarding());
}

TEST(TextFieldBinding, WithoutAControllerTheFieldStillCommits)
{
    // The sink has to exist before the first key is typed, as that is when the registration is
    // tried and the message logged.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    Platform::Window window;
    auto *content = new Platform::View;
    window.setContentView(content);
    auto *field = new Platform::TextField(content);
    NamedThing thing;
    thing.name = u"Stored"_s;
    vkt_binding(field).configureWithObject(&thing, u"name"_s, false);

    QTest::keyClicks(field, u"x"_s);
    const auto lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.message.contains(u"Expected controller for editor registration"_s);
    }));
    QTest::keyClick(field, Qt::Key_Return);
    // The missing controller costs the registration and nothing else: Return still writes the
    // value through the binding.
    EXPECT_EQ(thing.name, QVariant(u"Storedx"_s));
}

TEST_F(TextFieldBindingFixture, AGoneObjectReadsAsNoValueAndValuesThatAreNoTextShowNothing)
{
    auto gone = std::make_unique<NamedThing>();
    gone->name = u"Soon gone"_s;
    binding().configureWithObject(gone.get(), u"name"_s, false);
    EXPECT_EQ(field->text(), u"Soon gone"_s);
    gone.reset();
    // The object went without announcing a change, so the field is refreshed by hand. Its value
    // then reads as none and the field empties.
    binding().refresh();
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, u"x"_s);
    // A commit without an object succeeds, so a field left over from a deleted object cannot block
    // a save or a close.
    EXPECT_TRUE(binding().commitEditing(nullptr)) << "nothing to write to";

    thing.name = QVariantList { 1, 2 };
    binding().configureWithObject(&thing, u"name"_s, true);
    // A list is neither text nor a marker, so the field stays empty instead of showing some
    // converted form of it.
    EXPECT_TRUE(field->text().isEmpty());
}

TEST(TextFieldBinding, AMissingFetchBlockIsASoftAssertion)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    Platform::TextField field;
    field.setObjectValue(u"kept"_s);
    // This binding was never configured, so it has no block to ask for a value. It logs that and
    // leaves the text in the field as it was.
    vkt_binding(&field).updateView();
    EXPECT_EQ(field.text(), u"kept"_s);
    const auto lines = sink.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto &line) {
        return line.message.contains(u"Missing update block"_s);
    }));
}

} // namespace

namespace {

// The user closes the window with a value typed: the close waits for the commit; a refused
// value keeps the window open under its sheet, with the typed text still there.
TEST_F(TextFieldBindingFixture, ClosingTheWindowCommitsFirstAndARefusalKeepsItOpen)
{
    // The accepted round comes first: it closes the window, which the next round orders to the
    // front again. A refusal leaves the window open.
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        handed.clear();
        thing.name = u"Stored"_s;
        if (refused)
            bindCounting(Platform::Error::make(u"Test"_s, 4, u"The name is taken."_s));
        else
            bindCounting();
        controller.window()->makeKeyAndOrderFront();
        QTest::keyClicks(field, u"x"_s);
        controller.window()->performClose();
        // The result is not checked here because the refused round is expected to run out the 200
        // milliseconds with the window still visible.
        TavrelTest::processEventsUntil([&] { return !controller.window()->isVisible(); },
                                       std::chrono::milliseconds(200));
        // The refused round has this entry as well, because the block records a value before it
        // refuses it.
        EXPECT_EQ(handed, QVariantList({ u"Storedx"_s }));
        EXPECT_EQ(controller.window()->isVisible(), refused);
        EXPECT_EQ(alerts.openSheets(), refused ? 1 : 0);
        if (!refused)
            continue;
        alerts.finish(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(binding().isEditing());
        EXPECT_EQ(field->text(), u"Storedx"_s);
        // Without this the refused text would still be pending when TearDown closes the window.
        binding().discardEditing();
    }
}

// The field goes (its window is torn down) while a refusal's sheet is up or a commit is
// scheduled: the sheet's end and the scheduled commit find nothing to act on.
TEST_F(TextFieldBindingFixture, TheFieldGoingUnderAPendingCommitOrSheetIsHarmless)
{
    for (const bool underSheet : { true, false }) {
        SCOPED_TRACE(underSheet ? "under a sheet" : "with a commit scheduled");
        // Each round deletes its field, so each needs a new one, and with it a new binding to
        // configure.
        field = new Platform::TextField(content);
        handed.clear();
        if (underSheet)
            bindCounting(Platform::Error::make(u"Test"_s, 4, u"No."_s));
        else
            bindCounting();
        QTest::keyClicks(field, u"x"_s);
        postResignKey();
        if (underSheet) {
            ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return alerts.openSheets() == 1; }));
        }
        // Deleted without cancelling the edit first, so the binding has to end its registration
        // and drop its pending work as it goes.
        delete field;
        field = nullptr;
        if (underSheet)
            alerts.finish(1);
        QCoreApplication::processEvents();
        // Under the sheet the block had already run once before the field went. With the commit
        // only scheduled, it must not run at all once the field is gone.
        EXPECT_EQ(handed.size(), underSheet ? 1 : 0);
        // The controller must not keep a deleted editor on its list, or its next commit would call
        // into it.
        EXPECT_FALSE(controller.isEditing());
    }
}

} // namespace
