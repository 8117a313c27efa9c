// The go-to-page sheet: Cancel hands "not found" to the handler, Go the chosen index (also when
// it equals the current page); the field counts from 1, is kept within the pages, and a reused
// controller starts each request from the values it is given.

#include "ProjectControllerUI/VKTGoToPageWindowController.h"

#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"

#include "TestSupport/TavrelTest.h"

#include <QSpinBox>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

class GoToPageSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(600, 400);
        parent.makeKeyAndOrderFront();
    }

    // Shows the sheet, runs \a whileShown inside its modal loop, and answers the handler's index.
    std::optional<quint64> run(quint64 pages, quint64 index, std::function<void()> whileShown)
    {
        std::optional<quint64> answer;
        QTimer::singleShot(0, &parent, whileShown);
        controller.showSheetWithNumberOfPages(pages, index, &parent,
                                              [&](quint64 chosen) { answer = chosen; });
        TavrelTest::processEventsUntil([&] { return answer.has_value(); });
        return answer;
    }

    Platform::Window parent;
    VKTGoToPageWindowController controller;
};

TEST_F(GoToPageSheet, Cancel_HandsNotFound)
{
    EXPECT_EQ(run(10, 3, [&] { controller.cancelOperation(); }),
              VKTGoToPageWindowController::notFound);
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(GoToPageSheet, Go_HandsTheChosenIndex)
{
    EXPECT_EQ(run(10, 3, [&] { controller.done(); }), 3u);
    EXPECT_EQ(run(10, 3,
                  [&] {
                      EXPECT_EQ(controller.pageField()->value(), 4);
                      controller.pageField()->setValue(8);
                      controller.done();
                  }),
              7u);
}

TEST_F(GoToPageSheet, Field_KeptWithinThePages)
{
    EXPECT_EQ(run(5, 0,
                  [&] {
                      controller.pageField()->setValue(99);
                      controller.done();
                  }),
              4u);
    // Reused: the next request starts from its own values.
    EXPECT_EQ(run(2, 1,
                  [&] {
                      EXPECT_EQ(controller.pageField()->maximum(), 2);
                      controller.done();
                  }),
              1u);
}

} // namespace
