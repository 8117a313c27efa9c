// The create-codes sheet: its names are the field's lines cleaned, without the empty ones and
// the repeats, Cancel hands no list at all, the mode names the sheet, Add waits for a name, and
// the sheet is a window-modal sheet on its parent. A missing context or parent fails its
// parameter assertion.

#include "ProjectControllerUI/VKTCreateTagsWindowController.h"

#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class CreateTagsSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(600, 400);
        parent.makeKeyAndOrderFront();
    }

    // Shows the sheet in \a mode, runs \a whileShown once it is up, and answers what the
    // handler got (the outer optional: whether it ran).
    std::optional<std::optional<QStringList>> run(qint64 mode, std::function<void()> whileShown)
    {
        std::optional<std::optional<QStringList>> answer;
        controller.showSheetWithContext(
            context, &parent, mode,
            [&](const std::optional<QStringList> &names) { answer = names; });
        EXPECT_EQ(controller.managedObjectContext(), context);
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return parent.attachedSheet(); }));
        whileShown();
        TavrelTest::processEventsUntil([&] { return answer.has_value(); });
        return answer;
    }

    Platform::Window parent;
    std::shared_ptr<VKTManagedObjectContext> context
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    VKTCreateTagsWindowController controller;
};

} // namespace

TEST_F(CreateTagsSheet, AddHandsTheTrimmedLinesWithoutEmptiesAndCancelHandsNone)
{
    const struct
    {
        const char *text;
        QStringList names;
    } cases[] = {
        { "Joy", { u"Joy"_s } },
        { "  Joy \n\n\tFear\t\n   \nHope", { u"Joy"_s, u"Fear"_s, u"Hope"_s } },
        // The actions take distinct names: a repeat, in any case, is left out.
        { "Same\nsame\nOther\nSAME", { u"Same"_s, u"Other"_s } },
        // Cleaned as every entity name: invisible and control characters go.
        { "\u200BJoy\x01\n\u200B", { u"Joy"_s } },
        { "\n  \n", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
            controller.namesField()->setPlainText(QString::fromUtf8(c.text));
            EXPECT_EQ(controller.addButton()->isEnabled(), !c.names.isEmpty());
            controller.done();
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::optional<QStringList>(c.names));
        EXPECT_FALSE(controller.managedObjectContext()) << "forgotten once the sheet has ended";
        EXPECT_FALSE(controller.tagNames().has_value());
    }

    // Cancel hands nothing, also after names were typed; so does Escape.
    for (const QString &selector : { u"cancel:"_s, u"cancelOperation:"_s }) {
        SCOPED_TRACE(selector.toStdString());
        const auto answer = run(VKTCreateTagsWindowController::ModeAddCoding, [&] {
            controller.namesField()->setPlainText(u"Joy"_s);
            controller.performAction(selector, nullptr);
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::nullopt);
    }
    // Escape pressed in the field: the field leaves the key to the sheet.
    const auto answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        controller.namesField()->setPlainText(u"Joy"_s);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(controller.namesField(), &escape);
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(CreateTagsSheet, TheModeNamesTheSheetAndEachShowingStartsEmpty)
{
    const struct
    {
        qint64 mode;
        QString title;
    } cases[] = {
        { VKTCreateTagsWindowController::ModeCreateTags, u"New Code(s)"_s },
        { VKTCreateTagsWindowController::ModeAddCoding, u"Add Coding to Quotation(s)"_s },
        { 7, u"New Code(s)"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        run(c.mode, [&] {
            EXPECT_EQ(controller.titleLabel()->text(), c.title);
            EXPECT_TRUE(controller.namesField()->toPlainText().isEmpty());
            EXPECT_EQ(parent.attachedSheet(), controller.window());
            EXPECT_TRUE(parent.isVisible()) << "the sheet belongs to its window";
            controller.namesField()->setPlainText(u"left over"_s);
            controller.addButton()->click();
        });
        EXPECT_FALSE(controller.window()->isVisible());
    }
}

TEST_F(CreateTagsSheet, AMissingContextOrParentFailsItsAssertion)
{
    const struct
    {
        std::shared_ptr<VKTManagedObjectContext> context;
        Platform::Window *window;
        QString reason;
    } cases[] = {
        { nullptr, &parent, u"Invalid parameter not satisfying: context"_s },
        { context, nullptr, u"Invalid parameter not satisfying: parentWindow"_s },
    };
    for (const auto &c : cases) {
        try {
            controller.showSheetWithContext(c.context, c.window, 0, {});
            ADD_FAILURE() << "no assertion";
        } catch (const Platform::InternalInconsistency &failure) {
            EXPECT_EQ(failure.reason(), c.reason);
        }
    }
    EXPECT_FALSE(controller.isWindowLoaded() && controller.window()->isVisible());
}
