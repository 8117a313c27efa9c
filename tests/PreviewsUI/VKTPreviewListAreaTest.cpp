// The two preview lists over a real headless project: a code's quotations then its memos, two
// rows each (a title bar over the preview), the global filters, the title of a quotation, the
// open button, the same code again; and a set of entities listed documents, quotations, memos
// in that order whatever the set's order, without codes, with nothing for an empty set.

#include "PreviewsUI/VKTEntitiesPreviewArea.h"
#include "PreviewsUI/VKTTagQuotationsPreviewArea.h"

#include "../ActionsUI/PipelineFixture.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTEntityPreviewArea.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/TavrelTest.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

class PreviewLists : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
    }
    void TearDown() override
    {
        controller->setGlobalFilters({});
        delete list;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    void show(VKTPreviewListArea *area)
    {
        list = area;
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 300, 600));
        window->setContentView(content);
        window->resize(300, 600);
        area->view()->setParent(content);
        area->view()->setGeometry(0, 0, 300, 600);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->view()->isVisible(); }));
    }
    // Numbered as made, from 1.
    VKTDocument *document(const QString &name)
    {
        auto *made = VKTDocument::insertInManagedObjectContext(projectContext().get());
        made->setName(name);
        made->setNumberValue(++documents);
        made->setRendererType(VKTRendererTypeText);
        auto *layer = VKTLayer::insertInManagedObjectContext(projectContext().get());
        layer->setDocument(made);
        return made;
    }
    VKTQuotation *quotation(VKTDocument *of, quint32 at, const QString &name = {},
                            quint64 number = 1)
    {
        auto *made = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        made->setNumberValue(number);
        const auto locator = VKTTextLocator::locatorWithHTMLRange(
            VKTHTMLRangeMakeWithTextOffsetsInElement(1, at, at + 3), VKTNaturalRangeMake(at, 3));
        made->setLocatorObject(locator.get());
        made->setLayer(of->layers().first());
        if (!name.isEmpty())
            made->setName(name);
        return made;
    }
    VKTMemo *memo(const QString &name)
    {
        auto *made = VKTMemo::insertInManagedObjectContext(projectContext().get());
        made->setName(name);
        return made;
    }
    void link(VKTLinkType type, VKTEntity *source, VKTEntity *target)
    {
        Platform::ManagedObject *made
            = projectContext()->insertNewObject(VKTEntityNameFromLinkType(type));
        made->setToOne(u"source"_s, source);
        made->setToOne(u"target"_s, target);
    }
    QString titleOfRow(qint64 row)
    {
        QWidget *bar = list->tableView()->viewAtColumn(0, row, true);
        auto *title = bar ? bar->findChild<QLabel *>(u"title"_s) : nullptr;
        return title ? QTextDocumentFragment::fromHtml(title->text()).toPlainText() : QString();
    }

    VKTPreviewListArea *list = nullptr;
    std::unique_ptr<Platform::Window> window;
    quint64 documents = 0;
};

} // namespace

TEST_F(PreviewLists, ACodesQuotationsThenItsMemos)
{
    VKTDocument *notes = document(u"Notes"_s);
    VKTDocument *interviews = document(u"Interviews"_s);
    VKTQuotation *later = quotation(interviews, 20, u"later"_s, 12);
    VKTQuotation *earlier = quotation(notes, 2, u"earlier"_s, 3);
    auto *code = VKTTag::insertInManagedObjectContext(projectContext().get());
    code->setName(u"Coping"_s);
    VKTMemo *note = memo(u"Note"_s);
    link(VKTLinkTypeTagQuotation, code, later);
    link(VKTLinkTypeTagQuotation, code, earlier);
    link(VKTLinkTypeMemoTag, note, code);
    projectContext()->processPendingChanges();

    auto *area = new VKTTagQuotationsPreviewArea(controller, true, Qt::white);
    area->setTag(code);
    show(area);
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return area->quotations().size() == 2 && area->memos().size() == 1; }));
    // In their order: by document, then by place.
    EXPECT_EQ(area->quotations(), (QList<VKTEntity *> { earlier, later }));
    Platform::TableView *table = area->tableView();
    ASSERT_EQ(table->numberOfRows(), 6);
    for (qint64 row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table->isGroupRow(row), row % 2 == 0);
        EXPECT_EQ(area->entityForRow(row), (QList<VKTEntity *> { earlier, later, note })[row / 2]);
    }
    EXPECT_EQ(table->groupRowHeight(), 20);
    EXPECT_EQ(table->rowHeight(), 110);
    EXPECT_EQ(area->entityForRow(6), nullptr);

    // "<document>:<quotation> " in grey, then the name.
    const QString title = titleOfRow(0);
    EXPECT_EQ(title, u"1:3 earlier"_s);
    EXPECT_EQ(titleOfRow(2), u"2:12 later"_s);
    EXPECT_EQ(titleOfRow(4), u"Note"_s);
    auto *preview = table->viewAtColumn(0, 1, true);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->findChild<QWidget *>() != nullptr, true);

    // The same code again refreshes nothing; a global filter without the later one's document
    // drops it.
    const int updates = area->numberOfUpdates();
    area->setTag(code);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(area->numberOfUpdates(), updates);
    auto *group = VKTEntityGroup::insertInManagedObjectContext(projectContext().get());
    group->setName(u"Early"_s);
    group->setItemEntityTypeValue(3);
    group->setIncludedDocuments({ notes });
    projectContext()->processPendingChanges();
    controller->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(3), VKTEntityFilterModeAny) });
    area->updateView();
    EXPECT_EQ(area->quotations(), (QList<VKTEntity *> { earlier }));
    EXPECT_EQ(table->numberOfRows(), 4);
}

// Documents, quotations, memos in this order whatever the set's order; codes never; an empty
// set lists nothing (none), a set of codes only an empty list.
TEST_F(PreviewLists, EntitiesByKindInAFixedOrder)
{
    VKTDocument *second = document(u"B"_s);
    VKTDocument *first = document(u"A"_s);
    VKTQuotation *quoted = quotation(first, 0);
    VKTMemo *zeta = memo(u"Zeta"_s);
    VKTMemo *alpha = memo(u"Alpha"_s);
    auto *code = VKTTag::insertInManagedObjectContext(projectContext().get());
    code->setName(u"Code"_s);
    projectContext()->processPendingChanges();

    auto *area = new VKTEntitiesPreviewArea(controller, true, Qt::white);
    show(area);
    area->updateView();
    EXPECT_FALSE(area->filteredAndSortedEntities()) << "nothing given";
    EXPECT_EQ(area->tableView()->numberOfRows(), 0);

    area->setEntities({ zeta, code, quoted, second, alpha, first });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return area->numberOfUpdates() >= 2; }));
    const QList<VKTEntity *> expected { second, first, quoted, alpha, zeta };
    ASSERT_TRUE(area->filteredAndSortedEntities());
    // Documents by number (B is 1, A 2), then the quotation, then memos by name.
    EXPECT_EQ(*area->filteredAndSortedEntities(), expected);
    EXPECT_EQ(area->tableView()->numberOfRows(), 10);
    EXPECT_EQ(titleOfRow(0), u"B"_s);

    area->setEntities({ code });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return area->filteredAndSortedEntities() && area->filteredAndSortedEntities()->isEmpty();
    })) << "codes alone: an empty list, not none";
}

// Without scrolling the wheel over the list scrolls nothing of the list and goes on to the
// scroll view that holds it; a scrollable list takes it itself.
TEST_F(PreviewLists, TheWheelGoesOnWithoutScrolling)
{
    struct Holder : Platform::ScrollView
    {
        void scrollWheel(QWheelEvent *event) override
        {
            ++received;
            event->accept();
        }
        int received = 0;
    };
    QList<VKTEntity *> memos;
    for (int i = 0; i < 12; ++i)
        memos << memo(u"Memo %1"_s.arg(i));
    projectContext()->processPendingChanges();
    for (const bool scrollable : { false, true }) {
        SCOPED_TRACE(scrollable);
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 300, 400));
        window->setContentView(content);
        window->resize(300, 400);
        auto *holder = new Holder;
        holder->setParent(content);
        holder->setGeometry(0, 0, 300, 400);
        auto *area = new VKTEntitiesPreviewArea(controller, scrollable, Qt::white);
        area->setEntities(memos);
        list = area;
        area->view()->setParent(holder->viewport());
        area->view()->setGeometry(0, 0, 300, 400);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return area->view()->isVisible() && area->tableView()->numberOfRows() == 24; }));
        QWidget *viewport = area->tableView()->viewport();
        QWheelEvent down(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                         QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &down);
        EXPECT_EQ(holder->received, scrollable ? 0 : 1);
        EXPECT_EQ(area->tableView()->verticalScrollBar()->value() > 0, scrollable);
        delete list;
        list = nullptr;
        window.reset();
    }
}
