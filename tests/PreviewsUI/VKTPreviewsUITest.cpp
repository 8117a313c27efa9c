// What the module installs for the lists' preview rows: without it a row shows the title
// preview, with it the entity preview (a memo's text in the wrapping form); the row's click
// handler is asked on a press into a text preview and can keep the click from it; the same
// entity again changes nothing.

#include "PreviewsUI/VKTPreviewsUI.h"

#include "../ActionsUI/PipelineFixture.h"

#include "EntityListsUI/VKTEntityRowPreview.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTMemo.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTWrappingTextPreviewField.h"
#include "TestSupport/TavrelTest.h"

#include <QMouseEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class RowPreview : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
    }
    void TearDown() override
    {
        VKTEntityRowPreview::setMaker({});
        row.reset();
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    void show()
    {
        row = VKTEntityRowPreview::make(controller.get(), Qt::transparent);
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 300, 120));
        window->setContentView(content);
        window->resize(300, 120);
        row->view()->setParent(content);
        row->view()->setGeometry(0, 0, 300, 90);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return row->view()->isVisible(); }));
    }
    VKTMemo *memo()
    {
        auto *made = VKTMemo::insertInManagedObjectContext(projectContext().get());
        made->setName(u"Memo"_s);
        made->setPlainText(u"first visit notes"_s);
        projectContext()->processPendingChanges();
        return made;
    }

    std::unique_ptr<VKTEntityRowPreview> row;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

TEST_F(RowPreview, WithoutTheModuleARowShowsTheTitle)
{
    show();
    row->setEntity(memo());
    EXPECT_EQ(row->view()->findChild<VKTWrappingTextPreviewField *>(), nullptr);
}

TEST_F(RowPreview, TheEntityPreviewWithItsHostAskedAboutClicks)
{
    VKTPreviewsUI::install();
    show();
    VKTMemo *notes = memo();
    row->setEntity(notes);
    VKTWrappingTextPreviewField *field = nullptr;
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        field = row->view()->findChild<VKTWrappingTextPreviewField *>();
        return field && field->isVisible() && field->stringValue() == u"first visit notes"_s;
    }));
    EXPECT_EQ(row->entity(), notes);
    const quint64 changes = row->numberOfEntityChanges();
    row->setEntity(notes);
    EXPECT_EQ(row->numberOfEntityChanges(), changes);

    int asked = 0;
    bool answer = true;
    row->setClickHandler([&](QMouseEvent *) {
        ++asked;
        return answer;
    });
    // The press goes through the text to the row's preview, which asks once.
    QWidget *under = window->contentView()->childAt(QPoint(40, 40));
    ASSERT_EQ(under, row->view()) << "the text lets the click through to the row's preview";
    QTest::mouseClick(under, Qt::LeftButton, {},
                      under->mapFrom(window->contentView(), QPoint(40, 40)));
    QTest::mouseClick(under, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, 1) << "only the left button asks";
    answer = false;
    QTest::mouseClick(under, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, 2);
}
