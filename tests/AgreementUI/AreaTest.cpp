// The agreement area and the toolbar: one selection over both columns; the stack scrolls only
// vertically and fills the visible area; the toolbar's items, the pull-down's menu and its face;
// the pull-down and "Export Results" go grey while a continua run is pending, and a coefficient
// chosen meanwhile is computed on the new continua.

#include "../Agreement/AgreementSessionFixture.h"

#include "InterfaceUI/VKTWindowController.h"

#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/Documents/VKTAgreementDocumentsViewController.h"
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/General/VKTAgreementArea.h"
#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"
#include "AgreementUI/General/VKTAgreementToolbarController.h"
#include "AgreementUI/General/VKTCoveringProgressViewController.h"
#include "AgreementUI/Users/VKTAgreementUsersViewController.h"

#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"

#include "TestSupport/TavrelTest.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window answering the commands of the toolbar, available as the area says.
class CommandWindow : public VKTWindowController
{
public:
    // Each handler only records its selector, so triggering a command computes nothing. The
    // selector is captured by value because the loop variable and its list are gone by the time a
    // handler can run. The list holds the menu's four coefficient commands and the export command;
    // the group headings' coefficientGroupDummyAction: gets no handler.
    CommandWindow()
        : VKTWindowController(new Platform::Window)
    {
        for (const QString &selector :
             { u"calculatePercentAgreement:"_s, u"calculateHolstiIndex:"_s,
               u"calculateKrippendorff_c_alpha_binary:"_s,
               u"calculateKrippendorff_Cu_alpha_cu_alpha:"_s, u"exportAgreementResults:"_s })
            addActionHandler(selector, [this, selector](QObject *) { performed.append(selector); });
    }
    // One answer serves whichever item asks, since the item itself is ignored. Until SetUp has
    // assigned the area, the answer is false.
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &) override
    {
        return area && area->areResultCommandsAvailable();
    }
    // Not owned: the fixture holds the area and must destroy this window first.
    VKTAgreementArea *area = nullptr;
    QStringList performed;
};

// Gives each test a session with two coders, one document and one domain holding a single tag, its
// continua already computed, and shows the session's area in a visible window.
class AgreementAreaTest : public AgreementTest::AgreementSession
{
protected:
    void SetUp() override
    {
        AgreementTest::AgreementSession::SetUp();
        document = codedText(1, 20);
        // The coded document is saved before the session is created on the project.
        save();
        session = std::make_unique<VKTAgreementSession>(project, runner);
        session->addUsers({ coders[0], coders[1] });
        session->addDocuments({ document });
        session->addSemanticDomains({ domainOf({ tags[0] }) });
        // The runner holds the run started by the additions above until it is released. Releasing
        // it here means the area is built on finished continua, which is why result commands are
        // available at the start of a test.
        runner->release();
        area = std::make_unique<VKTAgreementArea>(session.get());
        windowController = std::make_unique<CommandWindow>();
        windowController->area = area.get();
        auto *content = new Platform::View;
        auto *layout = new QVBoxLayout(content);
        // Without margins the area gets the full content view, so the window's 480 by 400 leaves
        // room for the area's minimum of 390 by 200.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area->view());
        windowController->window()->setContentView(content);
        windowController->window()->resize(480, 400);
        windowController->window()->makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([&] { return windowController->window()->isVisible(); });
    }
    // Takes things down in the reverse of their creation: the window controller points at the
    // area, the area was built on the session, and the session uses the project and runner of the
    // base fixture, which therefore goes last.
    void TearDown() override
    {
        windowController->window()->orderOut();
        windowController.reset();
        area.reset();
        session.reset();
        AgreementTest::AgreementSession::TearDown();
    }
    // Descends from the first document to its first item and then to that item's first child,
    // which is the code named "A". Every level must be non-empty, as first() on an empty list is
    // undefined.
    VKTAgreementItemViewController *codeItem() const
    {
        return area->documentViewControllers()
            .first()
            ->itemViewControllers()
            .first()
            ->itemViewControllers()
            .first();
    }

    VKTDocument *document = nullptr;
    // The declaration order matters too: members are destroyed in reverse, so the window
    // controller would still go before the area and the area before the session.
    std::unique_ptr<VKTAgreementSession> session;
    std::unique_ptr<VKTAgreementArea> area;
    std::unique_ptr<CommandWindow> windowController;
};

} // namespace

TEST_F(AgreementAreaTest, OneSelectionOverBothColumns)
{
    ASSERT_TRUE(area->usersViewController());
    // Also guards the first() calls below, which need a document to be there.
    ASSERT_EQ(area->documentViewControllers().size(), 1);
    VKTAgreementItemViewController *chip
        = area->usersViewController()->itemViewControllers().first();
    VKTAgreementItemViewController *code = codeItem();
    EXPECT_EQ(code->name(), u"A"_s);

    // The handlers are called directly, so the test depends on neither mouse events nor the
    // position of the views. Selection is moved back and forth because clearing the other column
    // could work in one direction only.
    chip->backgroundMouseDown();
    EXPECT_TRUE(chip->isSelected());
    code->backgroundMouseDown();
    EXPECT_TRUE(code->isSelected());
    EXPECT_FALSE(chip->isSelected()) << "a click in the documents column deselects the coders'";
    chip->backgroundMouseDown();
    EXPECT_TRUE(chip->isSelected());
    EXPECT_FALSE(code->isSelected()) << "and the reverse";
    // The document's own item takes part in the same selection as the codes nested inside it.
    VKTAgreementDocumentViewController *item = area->documentViewControllers().first();
    item->backgroundMouseDown();
    EXPECT_FALSE(chip->isSelected());
    EXPECT_TRUE(item->isSelected());
}

TEST_F(AgreementAreaTest, TheStackFillsTheVisibleAreaAndScrollsVertically)
{
    QScrollArea *scroll = area->scrollView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(scroll->widgetResizable());
    // The widget gets its final width only once pending layout events have run. The same equality
    // is expected again below, so the result of the wait is itself checked.
    TavrelTest::processEventsUntil(
        [&] { return scroll->widget()->width() == scroll->viewport()->width(); });
    // The height may exceed the viewport, and the excess is scrolled; the width must match
    // exactly, because with the horizontal bar off anything wider would be cut off.
    EXPECT_GE(scroll->widget()->height(), scroll->viewport()->height());
    EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
    EXPECT_EQ(area->minSize(), QSizeF(390, 200));
}

TEST(AgreementToolbar, ItemsAndTheCoefficientMenu)
{
    const QStringList identifiers { VKTToolbarMethodsItemIdentifier,
                                    VKTToolbarSpaceItemIdentifier,
                                    VKTToolbarToggleDocumentDetailsItemIdentifier,
                                    VKTToolbarExportAgreementItemIdentifier,
                                    VKTToolbarFlexibleSpaceItemIdentifier,
                                    VKTToolbarToggleQuotationsItemIdentifier };
    EXPECT_EQ(VKTAgreementToolbarController::toolbarAllowedItemIdentifiers(), identifiers);
    EXPECT_EQ(VKTAgreementToolbarController::toolbarDefaultItemIdentifiers(), identifiers);
    EXPECT_EQ(VKTAgreementToolbarController::itemForItemIdentifier(u"Other"_s), nullptr);

    // The test takes ownership of the item it gets back, and with it the duty to delete it.
    const std::unique_ptr<Platform::ToolbarItem> methods(
        VKTAgreementToolbarController::itemForItemIdentifier(VKTToolbarMethodsItemIdentifier));
    auto *popUp = qobject_cast<Platform::PopUpButton *>(methods->view());
    ASSERT_TRUE(popUp);
    EXPECT_EQ(methods->label(), u"Agreement Measure"_s);
    // The face is an item of its own rather than the chosen row, so the button keeps showing
    // "Agreement Measure" whichever coefficient is picked.
    EXPECT_FALSE(popUp->usesItemFromMenu());
    EXPECT_EQ(popUp->faceItem()->title(), u"Agreement Measure"_s);
    QStringList rows;
    // Flattens each row to one string, so order, title, selector and indentation are compared
    // together. A separator becomes a lone dash; a row at indentation level 1 gets a suffix, as in
    // "Holsti Index calculateHolstiIndex: (indented)". A missing property reads as 0 and adds
    // nothing, which is how the two group headings appear.
    for (Platform::MenuItem *item : popUp->itemArray())
        rows.append(item->isSeparator() ? u"—"_s
                                        : item->title() + u" "_s + item->selector()
                            + (item->property("indentationLevel").toInt() == 1 ? u" (indented)"_s
                                                                               : QString()));
    EXPECT_EQ(
        rows,
        (QStringList {
            u"Percent Agreement coefficientGroupDummyAction:"_s,
            u"Simple Percent Agreement calculatePercentAgreement: (indented)"_s,
            u"Holsti Index calculateHolstiIndex: (indented)"_s, u"—"_s,
            u"Krippendorff’s Alpha coefficientGroupDummyAction:"_s,
            u"Krippendorff’s c-α-binary calculateKrippendorff_c_alpha_binary: (indented)"_s,
            u"Krippendorff’s Cu-α/cu-α calculateKrippendorff_Cu_alpha_cu_alpha: (indented)"_s }));
    // A type with no coefficient behind it yields no item, even when a selector is supplied.
    EXPECT_EQ(VKTAgreementToolbarController::createCoefficientMenuItem(7, u"x:"_s), nullptr);

    const std::unique_ptr<Platform::ToolbarItem> quotations(
        VKTAgreementToolbarController::itemForItemIdentifier(
            VKTToolbarToggleQuotationsItemIdentifier));
    auto *toggle = qobject_cast<QPushButton *>(quotations->view());
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_EQ(toggle->text(), u"Toggle Quotations"_s);
    const std::unique_ptr<Platform::ToolbarItem> details(
        VKTAgreementToolbarController::itemForItemIdentifier(
            VKTToolbarToggleDocumentDetailsItemIdentifier));
    EXPECT_EQ(qobject_cast<QPushButton *>(details->view())->text(), u"Show Document Details"_s);
}

// While a continua run is pending, the pull-down and "Export Results" are grey; a coefficient
// chosen then waits for the new continua, and the coefficient shown is never one of the old.
TEST_F(AgreementAreaTest, ResultCommandsWaitWhileContinuaArePending)
{
    const std::unique_ptr<Platform::ToolbarItem> methods(
        VKTAgreementToolbarController::itemForItemIdentifier(VKTToolbarMethodsItemIdentifier));
    auto *popUp = qobject_cast<Platform::PopUpButton *>(methods->view());
    // The enabled state is read only after validate(), which is called again after every change of
    // the session below.
    methods->validate();
    EXPECT_TRUE(popUp->isEnabled());
    EXPECT_TRUE(area->areResultCommandsAvailable());
    session->setCoefficientType(VKTAgreementCoefficientTypeHolstiIndex);
    session->calculateCoefficientsResult();
    runner->release();
    VKTAgreementCoefficientViewController *coefficient = area->documentViewControllers()
                                                             .first()
                                                             ->addSemanticDomainContainer()
                                                             ->coefficientViewController();
    // Establishes that a coefficient is on display; otherwise its disappearance further down would
    // prove nothing.
    ASSERT_TRUE(coefficient->text().startsWith(u"Holsti Index: "_s));

    // A coding change starts new continua: the old coefficients go, the commands wait.
    code(tags[1],
         quotation(
             document,
             *textLocator(
                 *tableFor(u"<html><body><p id=\"1\">xxxxxxxxxxxxxxxxxxxx</p></body></html>"_s), 10,
                 5)),
         coders[1]);
    // The session's domain was built with tags[0] alone, so the new coding starts to count only
    // when its tag joins the domain here.
    session->semanticDomains().first()->addTags({ tags[1] });
    // The run must still be held, or the checks that follow would look at finished continua
    // instead of pending ones.
    ASSERT_TRUE(runner->holdsRun());
    EXPECT_FALSE(area->areResultCommandsAvailable());
    methods->validate();
    EXPECT_FALSE(popUp->isEnabled());
    // Row 2 is the Holsti Index: row 0 is the group heading and row 1 Simple Percent Agreement.
    Platform::MenuItem *holsti = popUp->itemArray().at(2);
    EXPECT_FALSE(holsti->isEnabled());
    EXPECT_EQ(coefficient->text(), u"No coefficient calculated"_s);

    // Chosen just before the continua arrive: computed on them once they are there.
    session->setCoefficientType(VKTAgreementCoefficientTypeSimplePercentAgreement);
    // The request is accepted while the continua are pending, but nothing is computed on the old
    // ones, so the text stays empty of a result. The type differs from the earlier Holsti Index,
    // so the prefix checked below can only come from this request.
    session->calculateCoefficientsResult();
    EXPECT_EQ(coefficient->text(), u"No coefficient calculated"_s);
    // Two releases are needed because the second run depends on the first: the coefficients can be
    // computed only after the new continua have been delivered.
    runner->release(); // the continua
    runner->release(); // the coefficients waiting for them
    EXPECT_TRUE(coefficient->text().startsWith(u"Simple Percent Agreement: "_s))
        << coefficient->text().toStdString();
    ASSERT_TRUE(session->coefficientsResult());
    // There is one coefficient for each entry of the current continua, which ties the result to
    // the new run rather than the old one.
    EXPECT_EQ(session->coefficientsResult()->coefficients.size(),
              session->continuaResult()->entries().size());
    methods->validate();
    EXPECT_TRUE(popUp->isEnabled());
}
