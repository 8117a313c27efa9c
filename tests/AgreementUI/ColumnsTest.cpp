// The two columns of the agreement area: the coders' chips flow in rows of 24 points with gaps
// of 8 (a chip wider than the row alone in its row), follow the session's coders, take dropped
// users and give up deleted ones; the documents column shows "All Documents" from two documents
// on with the collapse rules of 1 → 2 → 1 documents, takes dropped documents of the analysis'
// kind with the users who coded them, and its "All Documents" coefficient survives domain edits.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/Documents/VKTAgreementDocumentsViewController.h"
#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"
#include "AgreementUI/General/VKTCoveringProgressViewController.h"
#include "AgreementUI/SemanticDomains/VKTAgreementSemanticDomainViewController.h"
#include "AgreementUI/Users/VKTAgreementUsersView.h"
#include "AgreementUI/Users/VKTAgreementUsersViewController.h"

#include "ModelKit/Model/VKTColor.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct FlowCase
{
    const char *name;
    QList<int> widths;
    int width;
    int rows;
    QList<QRect> frames; // checked when given
};

class UsersFlow : public ::testing::TestWithParam<FlowCase>
{
};

const FlowCase FlowCases[] = {
    { "OneChipIn100", { 60 }, 100, 1, { { 0, 0, 60, 24 } } },
    { "TwoChipsIn100", { 60, 60 }, 100, 2, { { 0, 0, 60, 24 }, { 0, 32, 60, 24 } } },
    { "FiveChipsIn100", { 60, 60, 60, 60, 60 }, 100, 5, {} },
    { "OneChipIn300", { 60 }, 300, 1, {} },
    { "TwoChipsIn300", { 60, 60 }, 300, 1, { { 0, 0, 60, 24 }, { 68, 0, 60, 24 } } },
    { "FiveChipsIn300",
      { 60, 60, 60, 60, 60 },
      300,
      2,
      { { 0, 0, 60, 24 },
        { 68, 0, 60, 24 },
        { 136, 0, 60, 24 },
        { 204, 0, 60, 24 },
        { 0, 32, 60, 24 } } },
    { "AWideChipStandsAloneAndTheNextStartsARow",
      { 150, 40 },
      100,
      2,
      { { 0, 0, 150, 24 }, { 0, 32, 40, 24 } } },
    { "AWideLastChipAddsNoEmptyRow",
      { 40, 150 },
      100,
      2,
      { { 0, 0, 40, 24 }, { 0, 32, 150, 24 } } },
    { "AWideChipAloneIsOneRow", { 150 }, 100, 1, { { 0, 0, 150, 24 } } },
    { "NothingIsOneRow", {}, 100, 1, {} },
};

} // namespace

TEST_P(UsersFlow, FlowsInRowsOf24WithGapsOf8)
{
    const FlowCase &row = GetParam();
    const VKTAgreementUsersFlow flow = VKTAgreementUsersFlow::layOut(row.widths, row.width);
    EXPECT_EQ(flow.numberOfRows, row.rows);
    EXPECT_EQ(VKTAgreementUsersFlow::heightForRows(flow.numberOfRows),
              24 * row.rows + 8 * (row.rows - 1));
    if (!row.frames.isEmpty())
        EXPECT_EQ(flow.frames, row.frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsersFlow, ::testing::ValuesIn(FlowCases),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// A view of a given width, as a chip is.
class FixedWidthView : public QWidget
{
public:
    explicit FixedWidthView(int width)
        : m_width(width)
    { }
    QSize sizeHint() const override { return { m_width, 20 }; }

private:
    int m_width;
};

class ColumnBeeps : public Platform::BeepSink
{
public:
    ColumnBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~ColumnBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

} // namespace

// The view asks its layout for the height of a width, and lays its views out at that width.
TEST(UsersView, TakesTheHeightOfItsRows)
{
    VKTAgreementUsersView view;
    QList<QWidget *> views;
    for (int i = 0; i < 5; ++i)
        views.append(new FixedWidthView(60));
    view.setViews(views);
    EXPECT_EQ(view.views(), views);
    EXPECT_EQ(view.heightForWidth(100), 152);
    EXPECT_EQ(view.heightForWidth(300), 56);
    view.resize(300, 56);
    view.show();
    TavrelTest::processEventsUntil([&] { return views.last()->geometry().y() == 32; });
    EXPECT_EQ(views.last()->geometry(), QRect(0, 32, 60, 24));
    EXPECT_EQ(view.numberOfRows(), 2);

    view.removeView(views.first());
    EXPECT_EQ(view.views().size(), 4);
    EXPECT_TRUE(views.first()->isHidden());
    // A view that is not one of the rows is refused with the hard assertion's exception and its
    // log line, which the sink keeps out of the test's output.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Error);
    EXPECT_THROW(view.removeView(views.first()), Platform::InternalInconsistency);
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_TRUE(sink.lines().first().message.contains(u"receiver’s subviews"_s));
}

namespace {

// Ann and Bob coded text 1 (20 letters) and text 2 (10 letters); the columns in a shown window.
class Columns : public AgreementTest::AgreementSession
{
protected:
    void SetUp() override
    {
        AgreementTest::AgreementSession::SetUp();
        first = codedText(1, 20);
        second = codedText(2, 10);
        third = codedText(3, 12);
        first->setName(u"One"_s);
        second->setName(u"Two"_s);
        third->setName(u"Three"_s);
        stores.project()->processPendingChanges();
        save();
        session = std::make_unique<VKTAgreementSession>(project, runner);
        window = std::make_unique<Platform::Window>();
        auto *content = new Platform::View;
        new QVBoxLayout(content);
        window->setContentView(content);
        window->resize(500, 600);
    }
    void TearDown() override
    {
        window.reset();
        documents.reset();
        users.reset();
        session.reset();
        AgreementTest::AgreementSession::TearDown();
    }
    template<class Column> Column *show(std::unique_ptr<Column> &column)
    {
        column = std::make_unique<Column>(session.get());
        window->contentView()->layout()->addWidget(column->view());
        window->makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([&] { return window->isVisible(); });
        return column.get();
    }
    QStringList documentItems() const
    {
        QStringList names;
        for (VKTAgreementDocumentViewController *item : documents->documentViewControllers())
            names.append(item->name() + (item->isCollapsed() ? u" (collapsed)"_s : QString()));
        return names;
    }
    QStringList chips() const
    {
        QStringList names;
        for (VKTAgreementItemViewController *chip : users->itemViewControllers())
            names.append(chip->name());
        return names;
    }

    VKTDocument *first = nullptr;
    VKTDocument *second = nullptr;
    VKTDocument *third = nullptr;
    std::unique_ptr<VKTAgreementSession> session;
    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<VKTAgreementUsersViewController> users;
    std::unique_ptr<VKTAgreementDocumentsViewController> documents;
};

} // namespace

TEST_F(Columns, TheCodersColumnFollowsTheSessionsCoders)
{
    show(users);
    ASSERT_TRUE(users->usersView());
    ASSERT_EQ(users->usersView()->views().size(), 1) << "the add button alone";
    EXPECT_EQ(users->usersView()->views().last(), users->auxiliaryViewController()->view());
    EXPECT_FALSE(users->isSelectable());

    // Dropped users that are no coders yet, each once, in the drop's order.
    const QList<Platform::ManagedObject *> dropped { coders[1], tags[0], coders[1], coders[0] };
    EXPECT_EQ(users->validItemsForDropInItems(dropped),
              (QList<Platform::ManagedObject *> { coders[1], coders[0] }));
    EXPECT_TRUE(users->performDragOperationWithItemsForDrop({ coders[1], coders[0] }));
    EXPECT_EQ(chips(), (QStringList { u"Bob"_s, u"Ann"_s }));
    EXPECT_TRUE(users->validItemsForDropInItems(dropped).isEmpty()) << "both are coders now";
    EXPECT_EQ(users->usersView()->views().size(), 3);
    EXPECT_EQ(users->usersView()->views().last(), users->auxiliaryViewController()->view())
        << "the button flows last";
    EXPECT_FALSE(users->itemViewControllers().first()->iconImage().isNull());

    // A chip that stays is the same chip; a deleted chip's coder leaves the analysis.
    VKTAgreementItemViewController *ann = users->itemViewControllers().last();
    VKTAgreementItemViewController *bob = users->itemViewControllers().first();
    bob->setSelected(true);
    ASSERT_TRUE(bob->performAction(u"deleteBackward:"_s, nullptr));
    EXPECT_EQ(session->currentUsers(), (QList<VKTUser *> { coders[0] }));
    EXPECT_EQ(chips(), (QStringList { u"Ann"_s }));
    EXPECT_EQ(users->itemViewControllers().first(), ann);
    EXPECT_EQ(users->usersView()->views().size(), 2);
}

// One document is shown expanded; with a second "All Documents" comes first and the document
// items collapse; a third arrives collapsed; back to one the remaining item opens.
TEST_F(Columns, TheDocumentsColumnShowsAllDocumentsFromTwoOn)
{
    session->addUsers({ coders[0], coders[1] });
    session->addDocuments({ first });
    session->addSemanticDomains({ domainOf({ tags[0] }) });
    runner->release();
    show(documents);
    EXPECT_EQ(documentItems(), (QStringList { first->name() }));
    VKTAgreementDocumentViewController *firstItem = documents->documentViewControllers().first();
    EXPECT_EQ(firstItem->itemViewControllers().size(), 1) << "its semantic domain";
    EXPECT_FALSE(firstItem->deleteButton()->isHidden());

    session->addDocuments({ second });
    runner->release();
    const QString all = u"All Documents"_s;
    EXPECT_EQ(documentItems(),
              (QStringList { all, first->name() + u" (collapsed)"_s,
                             second->name() + u" (collapsed)"_s }));
    VKTAgreementDocumentViewController *aggregated = documents->documentViewControllers().first();
    EXPECT_TRUE(aggregated->isAggregatedDocument());
    EXPECT_EQ(aggregated->documentIdentifier(), VKTAggregatedDocumentIdentifier);
    EXPECT_FALSE(aggregated->isDeletable());
    EXPECT_FALSE(aggregated->isCollapsible());
    EXPECT_TRUE(aggregated->deleteButton()->isHidden());
    EXPECT_EQ(aggregated->itemViewControllers().size(), 1);
    EXPECT_TRUE(firstItem->itemViewControllers().isEmpty()) << "a collapsed item holds none";
    EXPECT_EQ(documents->documentViewControllers().at(1), firstItem) << "the same item";

    // Expanding one builds its domains again; a third document arrives collapsed.
    firstItem->setCollapsed(false);
    EXPECT_EQ(firstItem->itemViewControllers().size(), 1);
    session->addDocuments({ third });
    runner->release();
    EXPECT_EQ(documentItems(),
              (QStringList { all, first->name(), second->name() + u" (collapsed)"_s,
                             third->name() + u" (collapsed)"_s }));

    // Deleting document items takes their documents out; "All Documents" is never handed over.
    ColumnBeeps beeps;
    for (VKTAgreementDocumentViewController *item : documents->documentViewControllers())
        item->setSelected(item->document() != first);
    ASSERT_TRUE(firstItem->performAction(u"deleteBackward:"_s, nullptr));
    runner->release();
    EXPECT_EQ(session->currentDocuments(), (QList<VKTDocument *> { first }));
    EXPECT_EQ(documentItems(), (QStringList { first->name() })) << "the remaining item opens";
    EXPECT_EQ(documents->documentViewControllers().first(), firstItem);
    EXPECT_EQ(firstItem->itemViewControllers().size(), 1);
    EXPECT_EQ(beeps.count, 0);

    // Deleting a domain item inside a document item takes the domain out of the session.
    VKTAgreementItemViewController *domainItem = firstItem->itemViewControllers().first();
    domainItem->deleteItem();
    EXPECT_TRUE(session->semanticDomains().isEmpty());
    EXPECT_TRUE(firstItem->itemViewControllers().isEmpty());
}

// The "All Documents" item's bar shows the coefficient of all domains together after a domain
// edit made that domain anew.
TEST_F(Columns, TheAllDocumentsCoefficientSurvivesADomainEdit)
{
    session->addUsers({ coders[0], coders[1] });
    session->addDocuments({ first, second });
    session->addSemanticDomains({ domainOf({ tags[0] }) });
    runner->release();
    show(documents);
    VKTAgreementDocumentViewController *aggregated = documents->documentViewControllers().first();
    ASSERT_TRUE(aggregated->isAggregatedDocument());
    VKTAgreementCoefficientViewController *coefficient
        = aggregated->addSemanticDomainContainer()->coefficientViewController();
    session->setCoefficientType(VKTAgreementCoefficientTypeHolstiIndex);
    session->calculateCoefficientsResult();
    runner->release();
    EXPECT_TRUE(coefficient->text().startsWith(u"Holsti Index: "_s));

    session->semanticDomains().first()->addTags({ tags[1] });
    runner->release();
    session->calculateCoefficientsResult();
    runner->release();
    EXPECT_TRUE(coefficient->text().startsWith(u"Holsti Index: "_s))
        << coefficient->text().toStdString();
}

// Documents dropped on the column: only those of the analysis' kind; their coders that are no
// coders yet join first. Codes in no domain dropped on a document item form one new domain.
TEST_F(Columns, DropsOfDocumentsAndCodes)
{
    auto *pdf = VKTDocument::insertInManagedObjectContext(stores.project());
    pdf->setRendererType(VKTRendererTypePDF);
    pdf->setProject(project);
    stores.project()->processPendingChanges();
    show(documents);
    EXPECT_TRUE(documents->validItemsForDropInItems({ coders[0], tags[0] }).isEmpty());
    EXPECT_EQ(documents->validItemsForDropInItems({ first }),
              (QList<Platform::ManagedObject *> { first }));

    EXPECT_TRUE(documents->performDragOperationWithItemsForDrop({ first }));
    runner->release();
    EXPECT_EQ(session->currentUsers().size(), 2) << "Ann and Bob coded it";
    EXPECT_EQ(session->currentDocuments(), (QList<VKTDocument *> { first }));
    EXPECT_EQ(documents->validItemsForDropInItems({ pdf, second }),
              (QList<Platform::ManagedObject *> { second }))
        << "the analysis holds texts";
    EXPECT_FALSE(documents->performDragOperationWithItemsForDrop({ tags[0] }));

    VKTAgreementDocumentViewController *item = documents->documentViewControllers().first();
    EXPECT_EQ(item->validItemsForDropInItems({ tags[0], tags[1], tags[0], coders[0] }).size(), 2);
    EXPECT_TRUE(item->performDragOperationWithItemsForDrop({ tags[0], tags[1] }));
    ASSERT_EQ(session->semanticDomains().size(), 1);
    EXPECT_EQ(session->semanticDomains().first()->count(), 2u);
    EXPECT_TRUE(item->validItemsForDropInItems({ tags[0], tags[1] }).isEmpty())
        << "both are in a domain now";
    EXPECT_FALSE(item->performDragOperationWithItemsForDrop({ tags[0] }));
    runner->release();
    EXPECT_EQ(item->itemViewControllers().size(), 1);
}

// While document lengths are measured the window's content is covered; when they are in, the
// cover is gone from the screen at once (its deletion waits for the event loop).
TEST_F(Columns, TheProgressCoverLiesOverTheWindowWhileLengthsAreMeasured)
{
    session->addUsers({ coders[0], coders[1] });
    show(documents);
    QPointer<QWidget> cover;
    bool coveredWindow = false;
    bool coveredResizedWindow = false;
    const quint64 observer = session->addObserver([&](const QString &keyPath) {
        if (keyPath != VKTAgreementSessionCalculatingDocumentLengthsKeyPath
            || !session->isCalculatingDocumentLengths())
            return;
        VKTCoveringProgressViewController *shown = documents->coveringProgressViewController();
        cover = shown ? shown->view() : nullptr;
        QWidget *content = window->contentView();
        coveredWindow = cover && cover->parentWidget() == content
            && cover->geometry() == content->rect() && cover->isVisible();
        // The user makes the window larger while the lengths are measured.
        const QSize before = content->size();
        window->resize(window->width() + 120, window->height() + 80);
        TavrelTest::processEventsUntil([&] { return content->size() != before; });
        coveredResizedWindow
            = content->size() != before && cover && cover->geometry() == content->rect();
    });
    session->addDocuments({ first });
    session->removeObserver(observer);
    EXPECT_TRUE(coveredWindow);
    EXPECT_TRUE(coveredResizedWindow) << "the cover follows the window's size";
    EXPECT_EQ(documents->coveringProgressViewController(), nullptr);
    ASSERT_TRUE(cover) << "deleted later";
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(session->currentDocuments(), (QList<VKTDocument *> { first }));
}

namespace {

// The colour of the most opaque pixel of \a icon.
QColor tintOf(const QIcon &icon)
{
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    best.setAlpha(255);
    return best;
}

} // namespace

// The chips' icons take the coders' colours, which follow their positions: removing the first
// of three coders recolours the chips that stay.
TEST_F(Columns, ChipsFollowTheCodersColours)
{
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    stores.project()->processPendingChanges();
    session->addUsers({ user, coders[0], coders[1] });
    show(users);
    const QColor one = VKTColor::colorForPreset(1, stores.project())->foregroundNSColor();
    const QColor three = VKTColor::colorForPreset(3, stores.project())->foregroundNSColor();
    ASSERT_NE(one.rgb(), three.rgb());
    VKTAgreementItemViewController *ann = users->itemViewControllers().at(1);
    EXPECT_EQ(tintOf(ann->iconImage()).rgb(), three.rgb());
    session->removeUsers({ user });
    ASSERT_EQ(users->itemViewControllers().first(), ann);
    EXPECT_EQ(tintOf(ann->iconImage()).rgb(), one.rgb());
}
