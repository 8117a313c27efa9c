// The add buttons: enabled while something can still be added; the list in a popover under the
// button (by name, documents by number) adds the chosen entities and closes; a click elsewhere
// closes it adding nothing; the code variant adds to its own domain; documents that cannot be
// measured are named in an alert.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/General/VKTAgreementAddEntitiesViewController.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Popover.h"
#include "Platform/AppKit/Window.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using AgreementTest::AgreementSession;

class UnplayableAlerts : public Platform::AlertPresenter
{
public:
    UnplayableAlerts() { Platform::Alert::setPresenter(this); }
    ~UnplayableAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        shown.append(alert.messageText() + u" | "_s + alert.informativeText());
        return Platform::ModalResponseFirstButton;
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        done(runModal(alert));
    }
    QStringList shown;
};

class AddEntities : public AgreementSession
{
protected:
    void SetUp() override
    {
        AgreementSession::SetUp();
        Platform::AnimationContext::setDurationScale(0);
    }
    // No window left active: the window system tells of the deactivation later, and a list
    // opened in the next test closes when it hears that the application went inactive.
    void TearDown() override
    {
        closeWindow();
        elsewhere.hide();
        EXPECT_TRUE(TavrelTest::processEventsUntil([] {
            return QGuiApplication::focusWindow() == nullptr
                && QApplication::activeModalWidget() == nullptr;
        }));
        AgreementSession::TearDown();
    }
    // \a add's view in a shown window; its list opened with the button.
    void open(VKTAgreementAddEntitiesViewController &add)
    {
        window = std::make_unique<Platform::Window>();
        auto *content = new Platform::View;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(add.view());
        window->setContentView(content);
        window->resize(300, 200);
        window->makeKeyAndOrderFront();
        // Active as the window system tells it, before the list listens for the application's
        // state.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return window->isVisible() && QGuiApplication::focusWindow() == window->windowHandle();
        }));
        ASSERT_TRUE(add.button()->isEnabled());
        add.button()->click();
        ASSERT_TRUE(add.popover() && add.popover()->isShown());
    }
    void closeWindow() { window.reset(); }
    static QStringList names(const QList<VKTEntity *> &entities)
    {
        QStringList list;
        for (const VKTEntity *entity : entities)
            list.append(entity->name());
        return list;
    }

    // Goes before the controller shown in it (closeWindow()), with its view.
    std::unique_ptr<Platform::Window> window;
    Platform::Window elsewhere;
};

} // namespace

TEST_F(AddEntities, TheChosenCodersAreAddedAndTheListCloses)
{
    VKTAgreementSession session(project, runner);
    VKTAgreementAddUsersViewController add(&session);
    open(add);
    VKTAgreementEntitySelectionViewController *list = add.selectionViewController();
    EXPECT_EQ(list->confirmButton()->text(), u"Add Users"_s);
    EXPECT_EQ(names(list->shownEntities()), (QStringList { u"Ann"_s, u"Bob"_s, u"Editor"_s }));
    list->searchField()->setText(u"b"_s);
    EXPECT_EQ(names(list->shownEntities()), (QStringList { u"Bob"_s }));
    list->searchField()->clear();
    list->selectEntities({ coders[1], user });
    list->confirmButton()->click();
    EXPECT_FALSE(add.popover()->isShown());
    EXPECT_EQ(session.currentUsers(), (QList<VKTUser *> { coders[1], user }))
        << "in the list's order";
    EXPECT_TRUE(add.button()->isEnabled()) << "Ann can still be added";
    session.addUsers({ coders[0] });
    EXPECT_FALSE(add.button()->isEnabled());
    closeWindow();
}

// The list opens wide and tall enough for its rows and their longest name, with neither cut.
TEST_F(AddEntities, TheListOpensAtTheSizeOfItsContent)
{
    coders[0]->setName(u"Annemarie Vandenberghe-Oosterhuis"_s);
    stores.project()->processPendingChanges();
    VKTAgreementSession session(project, runner);
    VKTAgreementAddUsersViewController add(&session);
    open(add);
    VKTAgreementEntitySelectionViewController *list = add.selectionViewController();
    Platform::Window *shown = add.popover()->popoverWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return list->tableView()->isVisible(); }));
    QTableWidget *table = list->tableView();
    EXPECT_GE(shown->width(), 260);
    EXPECT_GE(table->viewport()->width(), table->fontMetrics().horizontalAdvance(coders[0]->name()))
        << "the longest name fits";
    EXPECT_EQ(table->verticalScrollBar()->maximum(), 0) << "every row shows";
    EXPECT_GE(list->confirmButton()->width(), list->confirmButton()->sizeHint().width());
    closeWindow();
}

TEST_F(AddEntities, AClickElsewhereClosesTheListAddingNothing)
{
    VKTAgreementSession session(project, runner);
    VKTAgreementAddUsersViewController add(&session);
    open(add);
    elsewhere.resize(100, 100);
    elsewhere.makeKeyAndOrderFront();
    QTest::mousePress(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !add.popover()->isShown(); }));
    EXPECT_TRUE(session.currentUsers().isEmpty());
    closeWindow();
}

TEST_F(AddEntities, DocumentsAreListedByNumberAndCodesGoToTheirDomain)
{
    VKTDocument *nine = codedText(9, 10);
    VKTDocument *two = codedText(2, 10);
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0] });
    {
        VKTAgreementAddDocumentsViewController add(&session);
        open(add);
        VKTAgreementEntitySelectionViewController *list = add.selectionViewController();
        EXPECT_EQ(list->confirmButton()->text(), u"Add Documents"_s);
        EXPECT_EQ(list->tableView()->columnCount(), 2) << "with the number column";
        EXPECT_EQ(list->shownEntities(), (QList<VKTEntity *> { two, nine }));
        list->selectEntities({ nine });
        list->confirmButton()->click();
        EXPECT_EQ(session.currentDocuments(), (QList<VKTDocument *> { nine }));
        closeWindow();
    }
    auto domain = VKTSemanticDomain::make();
    session.addSemanticDomains({ domain });
    VKTAgreementAddTagsViewController add(&session, domain);
    open(add);
    VKTAgreementEntitySelectionViewController *list = add.selectionViewController();
    EXPECT_EQ(list->confirmButton()->text(), u"Add Codes"_s);
    EXPECT_EQ(names(list->shownEntities()), (QStringList { u"A"_s, u"B"_s }));
    list->selectEntities({ tags[1] });
    list->confirmButton()->click();
    EXPECT_EQ(domain->orderedTagIDs(), (QList<VKTTagID> { tags[1]->objectID() }));
    closeWindow();
}

// A document whose length cannot be measured (here a text without its lookup table) is left out
// by the session; the add button names it in an alert instead of dropping it silently.
TEST_F(AddEntities, DocumentsThatCannotBeMeasuredAreNamedInAnAlert)
{
    VKTDocument *measured = codedText(1, 10);
    VKTDocument *broken = codedText(2, 10);
    for (VKTMediumMetadatum *metadatum : broken->medium()->metadata())
        stores.project()->deleteObject(metadatum);
    stores.project()->processPendingChanges();
    save();
    VKTAgreementSession session(project, runner);
    session.addUsers({ coders[0] });
    UnplayableAlerts alerts;
    VKTAgreementAddDocumentsViewController add(&session);
    open(add);
    VKTAgreementEntitySelectionViewController *list = add.selectionViewController();
    list->selectEntities({ measured, broken });
    list->confirmButton()->click();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown,
              QStringList { u"Some documents are unplayable and could not be added. | The "
                            "following unplayable documents were not added:\n\nInterview 2"_s });
    EXPECT_EQ(session.currentDocuments(), (QList<VKTDocument *> { measured }));

    // Every document measured: no alert.
    alerts.shown.clear();
    session.removeDocuments({ measured });
    VKTAgreementAddDocumentsViewController::addDocumentsReportingUnplayable(session, { measured });
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return session.currentDocuments() == QList<VKTDocument *> { measured }; }));
    EXPECT_TRUE(alerts.shown.isEmpty());
    closeWindow();
}

// The list takes the keys once it shows; Down in the search field goes back to it, and the Find
// commands to the search field.
TEST_F(AddEntities, TheListTakesTheKeysAndFindGoesToTheSearchField)
{
    VKTAgreementSession session(project, runner);
    VKTAgreementAddUsersViewController add(&session);
    open(add);
    VKTAgreementEntitySelectionViewController *list = add.selectionViewController();
    QTableWidget *table = list->tableView();
    // The focus within the list's own window. Which window is active is told by the window system
    // later: the deactivation of a list closed just before can arrive after this one's activation.
    const auto focused = [&](QWidget *widget) { return widget->window()->focusWidget() == widget; };
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return focused(table); }));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(0, QModelIndex()));

    for (const char *selector : { "performFindPanelAction:", "performTextFinderAction:" }) {
        SCOPED_TRACE(selector);
        table->setFocus();
        ASSERT_TRUE(list->performAction(QString::fromLatin1(selector), nullptr));
        EXPECT_TRUE(focused(list->searchField()));
    }
    list->selectEntities({ coders[0], coders[1] });
    QTest::keyClick(list->searchField(), Qt::Key_Down);
    EXPECT_TRUE(focused(table));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1) << "the first row alone";
    EXPECT_TRUE(table->selectionModel()->isRowSelected(0, QModelIndex()));
    closeWindow();
}
