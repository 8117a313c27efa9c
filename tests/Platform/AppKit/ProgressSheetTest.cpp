// Progress sheets. With a scripted presenter: cancel reports to the caller once and leaves the
// sheet up until the caller ends it, the completion comes after the sheet has gone (from the
// timer, never inside end()) with the cancel response when cancelled, updates reach the
// presenter only while shown, and a sheet that goes while shown is ended. With the widget
// presenter, driven for real as a sheet: it attaches to the window, shows determinate progress
// (also for totals beyond int), its Cancel button cancels, and ending detaches it.

#include "Platform/AppKit/ProgressSheet.h"

#include "AppKitFixtures.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

class ScriptedProgressPresenter : public ProgressSheetPresenter
{
public:
    void beginSheet(ProgressSheet &, Window *, std::function<void(ModalResponse)> done) override
    {
        log.append(u"begin"_s);
        m_done = std::move(done);
    }
    void update(ProgressSheet &sheet) override
    {
        log.append(u"update %1/%2"_s.arg(sheet.progress()).arg(sheet.completeProgress()));
    }
    void endSheet(ProgressSheet &, ModalResponse response) override
    {
        log.append(u"end"_s);
        m_done(response);
    }
    QStringList log;

private:
    std::function<void(ModalResponse)> m_done;
};

class ProgressSheetTest : public ::testing::Test
{
protected:
    void SetUp() override { ProgressSheet::setPresenter(&presenter); }
    void TearDown() override { ProgressSheet::setPresenter(nullptr); }
    AppKitTest::ApplicationScope scope;
    ScriptedProgressPresenter presenter;
    Window window;
    QList<ModalResponse> responses;
    std::function<void(ModalResponse)> record()
    {
        return [this](ModalResponse response) { responses.append(response); };
    }
};

TEST_F(ProgressSheetTest, CancelReportsOnceAndCompletionComesAfterTheEnd)
{
    ProgressSheet sheet;
    int cancels = 0;
    int signalled = 0;
    sheet.setCancelHandler([&] { ++cancels; });
    QObject::connect(&sheet, &ProgressSheet::cancelled, [&] { ++signalled; });
    sheet.beginSheetModalForWindow(&window, record());
    sheet.cancel();
    sheet.cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(signalled, 1);
    EXPECT_TRUE(sheet.isCancelled());
    EXPECT_TRUE(sheet.isShown()); // up until the work has stopped and the caller ends it
    sheet.end(ModalResponseOK);
    EXPECT_FALSE(sheet.isShown());
    EXPECT_TRUE(responses.isEmpty());
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<ModalResponse> { ModalResponseCancel });
    sheet.end(); // not shown: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 1);
}

TEST_F(ProgressSheetTest, UpdatesReachThePresenterOnlyWhileShown)
{
    ProgressSheet sheet;
    sheet.setCompleteProgress(10);
    sheet.beginSheetModalForWindow(&window, record());
    EXPECT_FALSE(sheet.isIndeterminate());
    sheet.setProgress(4);
    sheet.end(ModalResponseOK);
    sheet.setProgress(5);
    EXPECT_EQ(presenter.log, (QStringList { u"begin"_s, u"update 4/10"_s, u"end"_s }));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<ModalResponse> { ModalResponseOK });
}

TEST_F(ProgressSheetTest, SheetThatGoesWhileShownIsEnded)
{
    auto sheet = std::make_unique<ProgressSheet>();
    sheet->beginSheetModalForWindow(&window, record());
    sheet.reset();
    EXPECT_EQ(presenter.log.last(), u"end"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<ModalResponse> { ModalResponseStop });
}

TEST(ProgressSheetWidget, ShowsAsASheetAndItsCancelButtonCancels)
{
    AppKitTest::ApplicationScope scope;
    Window window;
    window.resize(500, 300);
    window.show();
    ProgressSheet sheet;
    bool cancelled = false;
    QList<ModalResponse> responses;
    sheet.setCancelHandler([&] { cancelled = true; });
    sheet.setLabel(u"Importing"_s);
    sheet.setCompleteProgress(quint64(1) << 40);
    sheet.setProgress(quint64(1) << 39);
    sheet.beginSheetModalForWindow(&window, [&](ModalResponse r) { responses.append(r); });

    Window *shown = window.attachedSheet();
    ASSERT_NE(shown, nullptr);
    auto *bar = shown->findChild<QProgressBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value() * 2, bar->maximum());
    auto *button = shown->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(button->isEnabled());

    sheet.end();
    EXPECT_EQ(window.attachedSheet(), nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !responses.isEmpty(); }));
    EXPECT_EQ(responses, QList<ModalResponse> { ModalResponseCancel });
}

} // namespace
