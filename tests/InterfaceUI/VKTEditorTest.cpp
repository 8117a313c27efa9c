// VKTEditor: the outcomes of a commit are a table of what the commit block does (stores,
// refuses with an error, raises the platform's exception, is absent), run through the three
// commit forms, because what differs is only whether the failure is presented (plain: through
// the view's window controller, as an alert; asynchronous: as a sheet on the view's window) or
// handed back (error form). Beside it: the guard (a discard while committing, a block that
// raises during a discard) and a second commit after a raise.

#include "InterfaceUI/VKTEditor.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "TestSupport/TavrelTest.h"

#include "Common/NSKeyedArchiver+VKTError.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a commit block for each kind of outcome, runs it through one of three commit calls and
// compares the answer, the number of runs, the alerts shown and the error handed back with one
// table row. The blocks count their runs in the fixture, and a scripted presenter records alerts
// and ends sheets on demand. The asynchronous form is therefore driven in two steps: the sheet is
// checked while open, then ended so that the delegate can answer. The separate tests use editors
// without a view and concentrate on the guard, on exceptions and on the call through the library
// editor type.
enum class BlockKind { Stores, Refuses, RefusesSilently, Raises, Absent };
enum class EditorCommitForm { Plain, WithError, Asynchronous };

// One row serves all three forms: the answer and the failure text are the same for each, and only
// the place where the failure turns up differs.
struct EditorCommitCase
{
    const char *name;
    BlockKind block;
    // Also true for an absent block: with nothing to run there is nothing that could refuse.
    bool committed;
    // The description of the failure, presented or handed back; empty: none.
    QString failure;
};

class EditorCommit : public ::testing::TestWithParam<std::tuple<EditorCommitCase, EditorCommitForm>>
{
protected:
    void SetUp() override
    {
        controller.setWindow(new Platform::Window);
        view = new Platform::View;
        // The view has to sit in the controller's window, since the asynchronous case expects its
        // sheet on exactly that window.
        controller.window()->setContentView(view);
    }

    // The blocks capture the fixture and count in runs, so they may only be called while the
    // fixture lives.
    VKTEditor::CommitBlock commitBlock(BlockKind kind)
    {
        switch (kind) {
        case BlockKind::Stores:
            return [this](VKTEditor &, Platform::Error *) {
                ++runs;
                return true;
            };
        case BlockKind::Refuses:
            return [this](VKTEditor &, Platform::Error *error) {
                ++runs;
                // The result of setError() is the block's own answer; the Refuses row expects a
                // failed commit, so it has to be false.
                return Platform::setError(error,
                                          Platform::Error::make(u"Test"_s, 3, u"Bad name"_s));
            };
        // Leaves the error untouched. The commit still fails, but there is nothing to present, so
        // no form shows an alert.
        case BlockKind::RefusesSilently:
            return [this](VKTEditor &, Platform::Error *) {
                ++runs;
                return false;
            };
        case BlockKind::Raises:
            // The return type is spelled out because the body only throws; it would otherwise be
            // deduced as void, which does not fit a block that answers bool.
            return [this](VKTEditor &, Platform::Error *) -> bool {
                ++runs;
                throw Platform::Exception(Platform::Exception::genericName(), u"broken"_s);
            };
        case BlockKind::Absent:
            return {};
        }
        // Reached only by a value outside the enumeration, as the switch returns for every
        // enumerator.
        return {};
    }

    // Declared before the controller and so destroyed after it.
    KitUITest::ScriptedAlertPresenter alerts;
    VKTWindowController controller;
    Platform::View *view = nullptr;
    int runs = 0;
};

TEST_P(EditorCommit, PresentsOrHandsBackTheFailure)
{
    const auto &[c, form] = GetParam();
    auto editor = std::make_shared<VKTEditor>(view, commitBlock(c.block), nullptr);

    // Stays empty until an answer arrives, which keeps "not answered yet" apart from "answered
    // false".
    std::optional<bool> committed;
    Platform::Error error;
    switch (form) {
    case EditorCommitForm::Plain:
        committed = editor->commitEditing();
        break;
    case EditorCommitForm::WithError:
        committed = editor->commitEditingAndReturnError(&error);
        break;
    case EditorCommitForm::Asynchronous:
        // The delegate writes to locals by reference, so it has to be heard before the test body
        // ends. Without a failure to present it must even be called before this call returns,
        // because no events are processed on that path.
        editor->commitEditingWithDelegate(
            [&](WZEditor *reported, bool didCommit, void *) {
                EXPECT_EQ(reported, static_cast<WZEditor *>(editor.get()));
                committed = didCommit;
            },
            nullptr);
        if (!c.failure.isEmpty()) {
            // A sheet on the view's window; the delegate hears when it has ended.
            EXPECT_FALSE(committed.has_value());
            // The guard is already released while the sheet is open: it covers the commit, not the
            // wait for the user.
            EXPECT_FALSE(editor->isCommittingOrDiscarding());
            ASSERT_EQ(alerts.openSheets(), 1);
            EXPECT_EQ(alerts.shown.first().window, controller.window());
            alerts.finish(0);
            // The answer may come through the event loop after the sheet has ended, so it is
            // waited for rather than read at once.
            EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return committed.has_value(); }));
        }
        break;
    }

    // An empty optional equals neither true nor false, so a delegate that was never called fails
    // here even in the rows that expect false.
    EXPECT_EQ(committed, c.committed);
    EXPECT_EQ(runs, c.block == BlockKind::Absent ? 0 : 1);
    // Refuses with Asynchronous gives true and one alert reading "Bad name"; Refuses with
    // WithError gives false, no alert, and the same text in the error.
    const bool presented = form != EditorCommitForm::WithError && !c.failure.isEmpty();
    ASSERT_EQ(alerts.shown.size(), presented ? 1 : 0);
    if (presented) {
        EXPECT_EQ(alerts.shown.first().message, c.failure);
    }
    if (form == EditorCommitForm::WithError) {
        // A null error counts as an empty text, which is what the Stores, RefusesSilently and
        // NoBlock rows expect.
        EXPECT_EQ(error.isNull() ? QString() : error.localizedDescription(), c.failure);
        // A raise is turned into an error with a general description; the exception's name and
        // reason survive only in the user info, joined as "name: reason".
        if (c.block == BlockKind::Raises) {
            EXPECT_EQ(error.domain(), VKTErrorDomain);
            EXPECT_EQ(error.code(), 129);
            EXPECT_EQ(error.userInfoValue(VKTThrownExceptionErrorKey).toString(),
                      u"NSGenericException: broken"_s);
        }
    }
    EXPECT_FALSE(editor->isCommittingOrDiscarding());
}

// Five outcomes times three forms make fifteen tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorCommit,
    ::testing::Combine(
        ::testing::Values(EditorCommitCase { "Stores", BlockKind::Stores, true, {} },
                          EditorCommitCase { "Refuses", BlockKind::Refuses, false, u"Bad name"_s },
                          EditorCommitCase {
                              "RefusesSilently", BlockKind::RefusesSilently, false, {} },
                          EditorCommitCase { "Raises", BlockKind::Raises, false,
                                             u"Changes couldn't be saved."_s },
                          EditorCommitCase { "NoBlock", BlockKind::Absent, true, {} }),
        ::testing::Values(EditorCommitForm::Plain, EditorCommitForm::WithError,
                          EditorCommitForm::Asynchronous)),
    [](const auto &info) {
        const EditorCommitForm form = std::get<1>(info.param);
        const char *name = form == EditorCommitForm::Plain ? "Plain"
            : form == EditorCommitForm::WithError          ? "WithError"
                                                           : "Asynchronous";
        // Gives names such as "Plain_Stores". The form has to be part of the name, since test
        // names within a suite must be unique.
        return std::string(name) + "_" + std::get<0>(info.param).name;
    });

TEST(VKTEditor, RaisingBlockRunsAgainOnTheNextCommit)
{
    KitUITest::ScriptedAlertPresenter alerts;
    int runs = 0;
    auto editor = std::make_shared<VKTEditor>(
        nullptr,
        [&](VKTEditor &, Platform::Error *) -> bool {
            ++runs;
            throw Platform::Exception(Platform::Exception::genericName(), u"broken"_s);
        },
        nullptr);
    EXPECT_FALSE(editor->commitEditing());
    // If the raise left the guard set, this commit would be answered true without running the
    // block, and runs would stay at 1.
    EXPECT_FALSE(editor->commitEditing());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(alerts.shown.size(), 2);
}

TEST(VKTEditor, DiscardWhileCommittingDoesNothing)
{
    int discards = 0;
    std::shared_ptr<VKTEditor> editor;
    editor = std::make_shared<VKTEditor>(
        nullptr,
        [&](VKTEditor &self, Platform::Error *) {
            // Called from inside the commit block, so the guard is set and the discard block must
            // not run.
            self.discardEditing();
            // A commit meanwhile is answered at once without running the block again.
            EXPECT_TRUE(self.commitEditing());
            return true;
        },
        [&](VKTEditor &) { ++discards; });
    EXPECT_TRUE(editor->commitEditing());
    EXPECT_EQ(discards, 0);
    // The same call after the commit does reach the discard block, so the zero above came from the
    // guard.
    editor->discardEditing();
    EXPECT_EQ(discards, 1);
}

TEST(VKTEditor, OtherExceptionsReachTheCallerWithTheGuardCleared)
{
    // These are not the platform's exception, so they are passed on to the caller instead of being
    // turned into an error.
    auto editor = std::make_shared<VKTEditor>(
        nullptr, [](VKTEditor &, Platform::Error *) -> bool { throw std::runtime_error("x"); },
        [](VKTEditor &) { throw std::runtime_error("y"); });
    EXPECT_THROW(editor->commitEditingAndReturnError(nullptr), std::runtime_error);
    EXPECT_FALSE(editor->isCommittingOrDiscarding());
    EXPECT_THROW(editor->discardEditing(), std::runtime_error);
    // The discard has to clear the guard on the way out of a throw just as the commit does.
    EXPECT_FALSE(editor->isCommittingOrDiscarding());
}

TEST(VKTEditor, LibraryFormsChooseBetweenPresentingAndHandingBack)
{
    KitUITest::ScriptedAlertPresenter alerts;
    auto editor = std::make_shared<VKTEditor>(
        nullptr,
        [](VKTEditor &, Platform::Error *error) {
            return Platform::setError(error, Platform::Error::make(u"Test"_s, 3, u"Bad name"_s));
        },
        nullptr);
    // This type's commitEditing() takes an error pointer, and the pointer decides: given one, the
    // failure is handed back; given null, it is presented as an alert.
    VKTProjectLibraryEditor &asLibraryEditor = *editor;
    Platform::Error error;
    EXPECT_FALSE(asLibraryEditor.commitEditing(&error));
    EXPECT_EQ(error.localizedDescription(), u"Bad name"_s);
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_FALSE(asLibraryEditor.commitEditing(nullptr));
    // One alert after two failed commits, so it belongs to the call with the null pointer.
    EXPECT_EQ(alerts.shown.size(), 1);
}

} // namespace
