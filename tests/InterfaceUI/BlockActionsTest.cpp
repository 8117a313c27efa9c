// Block controls, the message popover and the workspace additions. Controls follow the menu
// items' rules: a table of (validation block, item asked about) -> enabled, a click runs the
// block with the control, the action from another sender does nothing. The popover's widening
// is checked at the design's 100-point example and on a shown popover; the conformance test at
// its three outcomes (conforms, shares the extension, a type without one).

#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "InterfaceUI/Controls/NSControl+VKTBlocks.h"
#include "InterfaceUI/Controls/NSPopover+VKTMessage.h"
#include "InterfaceUI/Controls/NSWorkspace+VKTAdditions.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/NSMenuItem+VKTBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Error.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// None is kept apart from Enables although both end up enabled: with None no validation block is
// installed at all.
enum class ControlValidation { None, Enables, Disables };

struct ControlBlockCase
{
    const char *name;
    ControlValidation validation;
    // When set, the button's target is asked about a second control that has no blocks of its own.
    bool askAboutOtherControl;
    bool enabled;
};

class ControlBlockValidation : public ::testing::TestWithParam<ControlBlockCase>
{
};

// Gives the button an action block, adds a validation block if the row wants one, then puts the
// question to the button's target the way a validation pass would.
TEST_P(ControlBlockValidation, OnlyTheControlItselfIsDecidedByItsBlock)
{
    const ControlBlockCase &c = GetParam();
    WZValidatedButton button(u"Help"_s);
    WZValidatedButton other(u"Other"_s);
    // The block is empty because it never runs here. In the row without a validation block this is
    // the only call made on the button, so it alone has to supply the target and action checked
    // below.
    VKTBlocks::setVkt_block(button, [](WZValidatedControl &) {});
    if (c.validation != ControlValidation::None)
        VKTBlocks::setVkt_validationBlock(button, [&c](WZValidatedControl &) {
            return c.validation == ControlValidation::Enables;
        });
    Platform::Responder *target = button.weakTarget();
    // Stops the test here, as the target is dereferenced below.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(button.action(), VKTBlocks::vkt_performBlockSelector());
    EXPECT_EQ(target->validateUserInterfaceItem(c.askAboutOtherControl ? other : button),
              c.enabled);
}

// In OtherControlAsked the block would answer false, yet the expected answer is true: the target
// must notice that the item is not its own control and leave it enabled without applying the
// block.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlBlockValidation,
    ::testing::Values(
        ControlBlockCase { "NoValidationBlock", ControlValidation::None, false, true },
        ControlBlockCase { "BlockEnables", ControlValidation::Enables, false, true },
        ControlBlockCase { "BlockDisables", ControlValidation::Disables, false, false },
        ControlBlockCase { "OtherControlAsked", ControlValidation::Disables, true, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ControlBlocks, ClickRunsTheBlockButAnotherSenderDoesNothing)
{
    WZValidatedButton button(u"Help"_s);
    QList<WZValidatedControl *> ran;
    // Stores the address of the control it receives, so the check shows that the block was given
    // this very button and ran once.
    VKTBlocks::setVkt_block(button, [&](WZValidatedControl &control) { ran.append(&control); });
    button.click();
    EXPECT_EQ(ran, QList<WZValidatedControl *> { &button });

    QObject stranger;
    // The target still reports the action as performed when the sender is not its control. The
    // unchanged count below is what shows that the block was skipped.
    EXPECT_TRUE(
        button.weakTarget()->tryToPerform(VKTBlocks::vkt_performBlockSelector(), &stranger));
    EXPECT_EQ(ran.size(), 1);
}

TEST(MessagePopover, WidensTheTextAreaAndAddsTheMargins)
{
    // A text width of 100 is widened to about 124.51. The content size then adds 8 to the width,
    // giving 132.51, and 20 to the height, so 16 becomes 36.
    EXPECT_NEAR(VKTMessage::widenedTextWidth(100), 124.51, 0.01);
    const Platform::Size content = VKTMessage::contentSizeForTextSize(Platform::Size(100, 16));
    EXPECT_NEAR(content.width, 132.51, 0.01);
    EXPECT_EQ(content.height, 36);

    Platform::Window window;
    auto *view = new Platform::View;
    window.setContentView(view);
    window.resize(400, 300);
    window.show();
    const QString message = u"Drop codes here to link them"_s;
    // QPointer becomes null when the popover is destroyed, which is how the end of this test sees
    // the deletion.
    QPointer<Platform::Popover> popover = VKTMessage::showRelativeToRect(
        Platform::Rect(10, 10, 40, 20), view, Platform::RectEdge::MaxY, message, 200);
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->behavior(), Platform::PopoverBehavior::Transient);
    // Measured with the application font and the same limit of 200, so the expected size follows
    // the fonts of the machine instead of fixed numbers.
    const Platform::Size text = VKTMessage::measuredTextSize(message, QApplication::font(), 200);
    EXPECT_NEAR(popover->contentSize().width, VKTMessage::widenedTextWidth(text.width) + 8, 0.01);
    EXPECT_NEAR(popover->contentSize().height, text.height + 20, 0.01);
    popover->close();
    // It deletes itself once closed.
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
        // Deferred deletions are not delivered by plain event processing outside a running event
        // loop, so they are sent explicitly on each try.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popover.isNull();
    }));
}

struct ConformanceCase
{
    const char *name;
    QString type;
    bool conforms;
    // Whether the check is expected to log a warning; the text of the warning is not compared.
    bool warns;
};

class FileTypeConformance : public ::testing::TestWithParam<ConformanceCase>
{
};

// Creates a real codes.csv in a folder of its own, asks whether it is of the row's type, and looks
// at both the answer and the log.
TEST_P(FileTypeConformance, FallsBackToThePreferredExtension)
{
    const ConformanceCase &c = GetParam();
    QTemporaryDir folder(TavrelTest::sandboxPath() + u"/conformance-XXXXXX"_s);
    QFile file(folder.filePath(u"codes.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a,b\n");
    // Closed before the question is asked, so the content is on disk by then.
    file.close();
    // Created just before the call, so warnings from setting up the file are not counted.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    EXPECT_EQ(VKTAdditions::typeOfURL(Platform::Workspace::sharedWorkspace(),
                                      QUrl::fromLocalFile(file.fileName()), c.type),
              c.conforms);
    EXPECT_EQ(!sink.lines().isEmpty(), c.warns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileTypeConformance,
    ::testing::Values(ConformanceCase { "Conforms", u"public.text"_s, true, false },
                      ConformanceCase { "SameExtensionOtherDeclaration", u"dyn.ext.CSV"_s, true,
                                        false },
                      ConformanceCase { "OtherExtension", u"public.xml"_s, false, false },
                      ConformanceCase { "TypeWithoutExtension", u"public.folder"_s, false, true }),
    [](const auto &info) { return std::string(info.param.name); });

// This form of typeOfURL takes an error pointer instead of a type; a missing file must give an
// empty result and fill in the error.
TEST(FileType, MissingFileHasNoTypeAndAnError)
{
    Platform::Error error;
    EXPECT_FALSE(VKTAdditions::typeOfURL(Platform::Workspace::sharedWorkspace(),
                                         QUrl::fromLocalFile(u"/nonexistent/x.csv"_s), &error));
    EXPECT_FALSE(error.isNull());
}

} // namespace
