// The agreement window on an opened project in the intercoder agreement mode, with the session's
// runs held by the test: coders, documents and a domain dropped on a document, each coefficient
// chosen through the window's commands; the quotation list and the comment editor following the
// columns and the strips; the toolbar's validation; the progress cover; the saved state and bad
// saved states; entities deleted while they are shown; the minimum size.

#include "../Agreement/AgreementSessionFixture.h"
#include "../ProjectController/ProjectControllerFixture.h"

#include "Agreement/VKTAgreementSession.h"
#include "AgreementUI/Documents/VKTAgreementDocumentViewController.h"
#include "AgreementUI/Documents/VKTAgreementDocumentsViewController.h"
#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/General/VKTAgreementArea.h"
#include "AgreementUI/General/VKTAgreementCoefficientViewController.h"
#include "AgreementUI/General/VKTAgreementWindowController.h"
#include "AgreementUI/SemanticDomains/VKTAgreementSemanticDomainViewController.h"
#include "AgreementUI/Tag/VKTAgreementObserverResultsViewController.h"
#include "AgreementUI/Tag/VKTAgreementTagViewController.h"
#include "AgreementUI/Tag/VKTUnitizedContinuumObserverDataView.h"
#include "AgreementUI/Users/VKTAgreementUsersView.h"
#include "AgreementUI/Users/VKTAgreementUsersViewController.h"
#include "AgreementUI/VKTAgreementUI.h"
#include "EditorsUI/VKTCommentEditorArea.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryModelHooks.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class Beeps : public Platform::BeepSink
{
public:
    Beeps() { Platform::Application::shared().setBeepSink(this); }
    ~Beeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class Item : public Platform::UserInterfaceItem
{
public:
    explicit Item(QString selector)
        : m_selector(std::move(selector))
    { }
    QString action() const override { return m_selector; }
    void setState(Platform::ControlState value) override { state = value; }
    void setTitle(const QString &value) override { title = value; }

    std::optional<Platform::ControlState> state;
    QString title;

private:
    QString m_selector;
};

// The lookup table and locator helpers of the content fixture.
struct Content : LibraryTest::ContentActionFixture
{
    using LibraryTest::ContentActionFixture::archived;
    using LibraryTest::ContentActionFixture::tableFor;
    using LibraryTest::ContentActionFixture::textLocator;
};

class AgreementWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTWindowedProjectController::install();
        VKTProjectWindowKinds::registerProjectWindowKind();
        VKTAgreementUI::install();
        fixture.makeSavedProject(0, u"Coders"_s);
        VKTModel::setDataURL(fixture.library->managedObjectContext().get(), fixture.dataURL());
        controller = fixture.open(VKTProjectControllerOptionSkipPassword);
        ASSERT_NE(controller, nullptr);
        windowed = VKTWindowedProjectController::from(controller.get());
        ASSERT_NE(windowed, nullptr);
        context = controller->managedObjectContext();
        change([&] {
            project = controller->project();
            project->setInIntercoderAgreementMode(true);
            VKTRelation::createDefaultRelationsForManagedObjectContext(context.get(), nullptr);
            for (const QString &name : { u"Ann"_s, u"Bob"_s, u"Cem"_s }) {
                auto *coder = VKTUser::insertInManagedObjectContext(context.get());
                coder->setName(name);
                coder->setProject(project);
                coders.append(coder);
            }
            project->setCurrentUser(coders[0]);
            for (const QString &name : { u"A"_s, u"B"_s }) {
                auto *tag = VKTTag::insertInManagedObjectContext(context.get());
                tag->setName(name);
                tag->setProject(project);
                tags.append(tag);
            }
            for (quint64 number : { 1, 2 })
                documents.append(codedText(number));
        });
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
        runner = std::make_shared<AgreementTest::HeldRunner>(context.get());
    }
    void TearDown() override
    {
        if (agreement && agreement->isWindowLoaded() && agreement->window()->isVisible())
            agreement->close();
        VKTAgreementUI::uninstall();
        if (controller && !controller->isClosed())
            controller->closeImmediately();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
        VKTProjectController::setMaker({});
    }

    template<class F> void change(F &&body)
    {
        context->performAndWait([&] {
            body();
            context->processPendingChanges();
        });
    }
    // A text document of 20 letters: A on [0, 5) by Ann and Bob, B on [5, 10) by Ann.
    VKTDocument *codedText(quint64 number)
    {
        const QString html
            = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(20, u'x'));
        Platform::ManagedObjectContext *library
            = VKTModel::libraryManagedObjectContext(context.get()).get();
        auto *document = VKTDocument::insertInManagedObjectContext(context.get());
        document->setNumberValue(number);
        document->setName(u"Interview %1"_s.arg(number));
        document->setRendererType(VKTRendererTypeText);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(context.get());
        medium->setName(document->name());
        medium->setContentHandle(VKTContentHandle::contentHandleWithData(
            html.toUtf8(), QString(), u"com.tavrel.qhtml2"_s, library));
        document->setMedium(medium);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(context.get());
        metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
        metadatum->setMedium(medium);
        const auto table = Content::tableFor(html);
        metadatum->setContentHandle(VKTContentHandle::contentHandleWithData(
            Content::archived(table), QString(), u"public.data"_s, library));
        auto *layer = VKTLayer::insertInManagedObjectContext(context.get());
        layer->setDocument(document);
        const auto quote = [&](quint64 location) {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(context.get());
            quotation->setLayer(layer);
            quotation->setNumberValue(++m_quotations);
            quotation->setLocatorObject(Content::textLocator(*table, location, 5).get());
            quotations.append(quotation);
            return quotation;
        };
        VKTQuotation *first = quote(0);
        VKTQuotation *second = quote(5);
        code(tags[0], first, coders[0]);
        code(tags[0], first, coders[1]);
        code(tags[1], second, coders[0]);
        return document;
    }
    VKTTagQuotationLink *code(VKTTag *tag, VKTQuotation *target, VKTUser *creator)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context.get());
        link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(context.get()));
        link->setSource(tag);
        link->setTarget(target);
        link->setCreatingUser(creator);
        return link;
    }
    // Runs every run the session started until none is held.
    void releaseRuns()
    {
        for (int guard = 0; guard < 10 && runner->holdsRun(); ++guard)
            runner->release();
    }
    VKTAgreementWindowController *open()
    {
        agreement = new VKTAgreementWindowController(
            std::make_unique<VKTAgreementSession>(project, runner));
        windowed->addWindowController(agreement);
        agreement->showWindow(nullptr);
        TavrelTest::processEventsUntil([&] { return agreement->window()->isVisible(); });
        return agreement;
    }
    // Two coders, both documents and the domain {A, B} dropped on the first document's item.
    void fill()
    {
        VKTAgreementSession *session = agreement->session();
        session->addUsers({ coders[0], coders[1] });
        session->addDocuments(documents);
        releaseRuns();
        // Two documents: their items start collapsed under the item over all documents.
        agreement->performAction(u"toggleDocumentDetails:"_s, nullptr);
        VKTAgreementDocumentViewController *item = documentItem(documents[0]);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->performDragOperationWithItemsForDrop({ tags[0], tags[1] }));
        releaseRuns();
    }
    VKTAgreementDocumentViewController *documentItem(VKTDocument *document) const
    {
        for (VKTAgreementDocumentViewController *item :
             agreement->agreementArea()->documentViewControllers())
            if (item->document() == document)
                return item;
        return nullptr;
    }
    VKTAgreementDocumentViewController *aggregatedItem() const { return documentItem(nullptr); }
    static VKTAgreementSemanticDomainViewController *domainItem(VKTAgreementItemViewController *doc)
    {
        return doc && !doc->itemViewControllers().isEmpty()
            ? qobject_cast<VKTAgreementSemanticDomainViewController *>(
                doc->itemViewControllers().first())
            : nullptr;
    }
    static QString coefficientText(VKTAgreementDocumentViewController *item)
    {
        return item->addSemanticDomainContainer()->coefficientViewController()->text();
    }
    bool validate(const QString &selector, Item *out = nullptr)
    {
        Item item(selector);
        const bool enabled = agreement->validateUserInterfaceItem(item);
        if (out)
            *out = item;
        return enabled;
    }
    // The list's quotations once they are \a expected (the list loads on later passes).
    QList<VKTEntity *> listed(QList<VKTEntity *> expected) const
    {
        std::sort(expected.begin(), expected.end());
        const auto shown = [&] {
            QList<VKTEntity *> entities = agreement->quotationsArea()->entities();
            std::sort(entities.begin(), entities.end());
            return entities;
        };
        TavrelTest::processEventsUntil([&] { return shown() == expected; },
                                       std::chrono::milliseconds(2000));
        return shown();
    }

    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    VKTWindowedProjectController *windowed = nullptr;
    std::shared_ptr<VKTManagedObjectContext> context;
    VKTProject *project = nullptr;
    QList<VKTUser *> coders;
    QList<VKTTag *> tags;
    QList<VKTDocument *> documents;
    QList<VKTQuotation *> quotations;
    std::shared_ptr<AgreementTest::HeldRunner> runner;
    QPointer<VKTAgreementWindowController> agreement;
    quint64 m_quotations = 0;
};

} // namespace

// The window through its commands: two coders, two documents, a domain by a drop of two codes,
// then each coefficient, shown per document and over all documents.
TEST_F(AgreementWindow, EachCoefficientShowsItsValue)
{
    open();
    // The area host fills the content under the toolbar.
    TavrelTest::processEventsUntil([&] {
        return agreement->areaHost()->size() == agreement->window()->contentView()->size();
    });
    EXPECT_EQ(agreement->areaHost()->size(), agreement->window()->contentView()->size());
    EXPECT_GT(agreement->agreementArea()->view()->width(), 0);
    EXPECT_EQ(agreement->window()->windowTitle(), u"Intercoder Agreement"_s);
    EXPECT_FALSE(validate(u"calculatePercentAgreement:"_s)) << "nothing to calculate yet";
    fill();
    ASSERT_NE(domainItem(documentItem(documents[0])), nullptr);
    ASSERT_NE(aggregatedItem(), nullptr);

    // Ann coded [0, 10) with A then B, Bob [0, 5) with A, in each document of 20 letters.
    const struct
    {
        const char *selector;
        quint64 type;
        QString pattern;
    } cases[] = {
        { "calculatePercentAgreement:", 1, u"^Simple Percent Agreement: 50\\.0 %$"_s },
        { "calculateHolstiIndex:", 2, u"^Holsti Index: 66\\.7 %$"_s },
        { "calculateKrippendorff_c_alpha_binary:", 3,
          u"^Krippendorff’s c-α-binary: (-?\\d\\.\\d{3}|Undefined)$"_s },
        { "calculateKrippendorff_Cu_alpha_cu_alpha:", 4,
          u"^Krippendorff’s (Cu-α/cu-α|Cu-α|cu-α): (-?\\d\\.\\d{3}|Undefined)$"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selector);
        const QString selector = QString::fromLatin1(c.selector);
        ASSERT_TRUE(validate(selector));
        EXPECT_TRUE(agreement->performAction(selector, nullptr));
        releaseRuns();
        EXPECT_EQ(agreement->session()->coefficientType(), c.type);
        const QRegularExpression expected(c.pattern);
        for (VKTAgreementDocumentViewController *item :
             { documentItem(documents[0]), aggregatedItem() }) {
            const QString text = coefficientText(item);
            EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
        }
        // The check mark is on the chosen coefficient only.
        for (const auto &other : cases) {
            Item item(QString::fromLatin1(other.selector));
            agreement->validateUserInterfaceItem(item);
            EXPECT_EQ(item.state,
                      other.type == c.type ? Platform::ControlState::On
                                           : Platform::ControlState::Off)
                << other.selector;
        }
    }
    // Types 5 and 6 are reached through type 4 and check its item.
    agreement->session()->setCoefficientType(5);
    Item cu(u"calculateKrippendorff_Cu_alpha_cu_alpha:"_s);
    agreement->validateUserInterfaceItem(cu);
    EXPECT_EQ(cu.state, Platform::ControlState::On);
    EXPECT_FALSE(validate(u"coefficientGroupDummyAction:"_s));
    EXPECT_TRUE(validate(u"exportAgreementResults:"_s));
}

// While continua are pending (a coding changed), the coefficients and the export wait; the cover
// lies over the content with the run's title and takes the clicks.
TEST_F(AgreementWindow, ResultCommandsAndTheCoverFollowTheRuns)
{
    open();
    fill();
    ASSERT_TRUE(validate(u"exportAgreementResults:"_s));
    VKTPlaceholderView *cover = agreement->placeholderView();
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isVisible());

    agreement->session()->removeUsers({ coders[1] });
    agreement->session()->addUsers({ coders[1] });
    ASSERT_TRUE(runner->holdsRun());
    EXPECT_FALSE(validate(u"exportAgreementResults:"_s));
    EXPECT_FALSE(validate(u"calculateHolstiIndex:"_s));
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->string(), u"Generating Unitized Continua"_s);
    EXPECT_EQ(cover->geometry(), agreement->window()->contentView()->rect());
    EXPECT_EQ(cover->parentWidget(), agreement->window()->contentView());

    releaseRuns();
    EXPECT_FALSE(cover->isVisible());
    EXPECT_TRUE(validate(u"exportAgreementResults:"_s));
    agreement->performAction(u"calculateHolstiIndex:"_s, nullptr);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->string(), u"Calculating Agreement Coefficients"_s);
    releaseRuns();
    EXPECT_FALSE(cover->isVisible());
}

// "Show Document Details" / "Hide Document Details" over two documents, disabled over one;
// "Toggle Quotations" collapses and brings back the right side.
TEST_F(AgreementWindow, DocumentDetailsAndQuotationsToggle)
{
    open();
    VKTAgreementSession *session = agreement->session();
    session->addUsers({ coders[0], coders[1] });
    session->addDocuments({ documents[0] });
    releaseRuns();
    EXPECT_FALSE(validate(u"toggleDocumentDetails:"_s)) << "one document";
    session->addDocuments({ documents[1] });
    releaseRuns();
    Item details(u"toggleDocumentDetails:"_s);
    EXPECT_TRUE(agreement->validateUserInterfaceItem(details));
    QList<VKTAgreementDocumentViewController *> items
        = agreement->agreementArea()->documentViewControllers();
    ASSERT_EQ(items.size(), 3);
    // The item over all documents stays expanded.
    items.removeIf([](auto *i) { return !i->isCollapsible(); });
    ASSERT_EQ(items.size(), 2);
    const bool anyCollapsed
        = std::any_of(items.cbegin(), items.cend(), [](auto *i) { return i->isCollapsed(); });
    EXPECT_EQ(details.title,
              anyCollapsed ? u"Show Document Details"_s : u"Hide Document Details"_s);
    agreement->performAction(u"toggleDocumentDetails:"_s, nullptr);
    for (VKTAgreementDocumentViewController *item : items)
        EXPECT_EQ(item->isCollapsed(), !anyCollapsed);
    agreement->validateUserInterfaceItem(details);
    EXPECT_EQ(details.title,
              anyCollapsed ? u"Hide Document Details"_s : u"Show Document Details"_s);
    agreement->performAction(u"toggleDocumentDetails:"_s, nullptr);
    for (VKTAgreementDocumentViewController *item : items)
        EXPECT_EQ(item->isCollapsed(), anyCollapsed);

    Item quotationsItem(u"toggleQuotations:"_s);
    EXPECT_TRUE(agreement->validateUserInterfaceItem(quotationsItem));
    EXPECT_EQ(quotationsItem.state, Platform::ControlState::On);
    agreement->performAction(u"toggleQuotations:"_s, nullptr);
    agreement->validateUserInterfaceItem(quotationsItem);
    EXPECT_EQ(quotationsItem.state, Platform::ControlState::Off);
    agreement->performAction(u"toggleLeftArea:"_s, nullptr);
    agreement->validateUserInterfaceItem(quotationsItem);
    EXPECT_EQ(quotationsItem.state, Platform::ControlState::On);
}

// The list follows the columns' selection; a click on a strip's mark selects its quotation in
// the list and shows its comment; a change of the documents lists the current documents again.
TEST_F(AgreementWindow, TheQuotationListAndTheCommentFollowTheSelection)
{
    open();
    fill();
    const auto set = [](QList<VKTEntity *> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    const QList<VKTEntity *> all(quotations.cbegin(), quotations.cend());
    EXPECT_EQ(listed(all), set(all)) << "the current documents";

    VKTAgreementDocumentViewController *first = documentItem(documents[0]);
    first->backgroundMouseDown();
    EXPECT_EQ(listed({ quotations[0], quotations[1] }), set({ quotations[0], quotations[1] }))
        << "the first document";
    VKTAgreementSemanticDomainViewController *domain = domainItem(first);
    ASSERT_NE(domain, nullptr);
    auto *codeA = domain->itemViewControllers().at(0);
    codeA->backgroundMouseDown();
    EXPECT_EQ(listed({ quotations[0] }), (QList<VKTEntity *> { quotations[0] }))
        << "A in the first document";
    domain->backgroundMouseDown();
    EXPECT_EQ(listed({ quotations[0], quotations[1] }), set({ quotations[0], quotations[1] }))
        << "A or B there";
    VKTAgreementSemanticDomainViewController *aggregatedDomain = domainItem(aggregatedItem());
    ASSERT_NE(aggregatedDomain, nullptr);
    aggregatedDomain->itemViewControllers().at(1)->backgroundMouseDown();
    EXPECT_EQ(listed({ quotations[1], quotations[3] }), set({ quotations[1], quotations[3] }))
        << "B in every document";
    aggregatedItem()->backgroundMouseDown();
    EXPECT_EQ(listed(all), set(all)) << "the item over all documents represents none";
    agreement->agreementArea()
        ->usersViewController()
        ->itemViewControllers()
        .first()
        ->backgroundMouseDown();
    EXPECT_EQ(listed(all), set(all)) << "a coder: every quotation of the project";

    // Ann's strip of A in the first document: a click on its mark.
    codeA = domainItem(documentItem(documents[0]))->itemViewControllers().at(0);
    auto *row = qobject_cast<VKTAgreementObserverResultsViewController *>(
        codeA->itemViewControllers().first());
    ASSERT_NE(row, nullptr);
    VKTUnitizedContinuumObserverDataView *strip = row->dataViewController()->observerDataView();
    TavrelTest::processEventsUntil([&] { return strip->width() > 100; });
    const double scale = (strip->width() - 25.0) / 20.0;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(int(25 + 2 * scale), 8));
    EXPECT_EQ(agreement->quotationsArea()->selectedEntities(),
              (QList<VKTEntity *> { quotations[0] }));
    EXPECT_EQ(agreement->selectedQuotation(), quotations[0]);
    EXPECT_EQ(agreement->commentEditorArea()->entity(), quotations[0]);

    // The list's own selection is the comment editor's.
    agreement->quotationsArea()->setSelectedEntities({ quotations[1] });
    agreement->didChangeSelectedEntities(agreement->quotationsArea(), { quotations[1] });
    EXPECT_EQ(agreement->commentEditorArea()->entity(), quotations[1]);
    EXPECT_EQ(strip->selectedQuotation(), quotations[1]) << "the strips follow the list";

    // A document leaves: the current documents are listed, whatever was selected.
    codeA->backgroundMouseDown();
    agreement->session()->removeDocuments({ documents[1] });
    releaseRuns();
    EXPECT_EQ(listed({ quotations[0], quotations[1] }), set({ quotations[0], quotations[1] }));
}

TEST_F(AgreementWindow, DoubleClickingAQuotationOpensItAndAnythingElseBeeps)
{
    open();
    Beeps beeps;
    agreement->didChooseEntities(agreement->quotationsArea(), { tags[0] });
    EXPECT_EQ(beeps.count, 1);
    agreement->didChooseEntities(agreement->quotationsArea(), {});
    EXPECT_EQ(beeps.count, 2);
}

// The state comes back: frame, coders, documents, domains and the right side collapsed.
TEST_F(AgreementWindow, TheStateComesBack)
{
    open();
    fill();
    agreement->performAction(u"toggleQuotations:"_s, nullptr);
    agreement->window()->setGeometry(QRect(40, 50, 1100, 720));
    const std::optional<QVariantMap> state = agreement->stateDataForRestoration();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->contains(u"Frame"_s));
    EXPECT_TRUE(state->contains(u"Session"_s));
    EXPECT_TRUE(state->contains(u"AreaHost"_s));
    agreement->close();
    EXPECT_TRUE(!agreement || !agreement->session()) << "closing lets the session go";

    open();
    agreement->restoreStateWithData(*state);
    releaseRuns();
    EXPECT_EQ(agreement->window()->geometry().size(), QSize(1100, 720));
    VKTAgreementSession *session = agreement->session();
    EXPECT_EQ(session->currentUsers(), (QList<VKTUser *> { coders[0], coders[1] }));
    EXPECT_EQ(session->currentDocuments(), documents);
    ASSERT_EQ(session->semanticDomains().size(), 1);
    EXPECT_EQ(session->semanticDomains().first()->count(), 2u);
    Item quotationsItem(u"toggleQuotations:"_s);
    agreement->validateUserInterfaceItem(quotationsItem);
    EXPECT_EQ(quotationsItem.state, Platform::ControlState::Off);

    // Through the project's own saving and restoring of its windows.
    const QVariant saved = windowed->stateDataForRestoration();
    bool found = false;
    for (const QVariant &entry : saved.toMap().value(u"WindowControllers"_s).toList())
        found
            = found || entry.toMap().value(u"Type"_s).toString() == u"AgreementWindowController"_s;
    EXPECT_TRUE(found);
}

// Bad saved states: each part falls back to its default, nothing fails.
TEST_F(AgreementWindow, BadSavedStatesKeepTheDefaults)
{
    open();
    const QRect initial = agreement->window()->geometry();
    const struct
    {
        const char *name;
        QVariantMap state;
    } cases[] = {
        { "no frame", {} },
        { "frame of another type", { { u"Frame"_s, 12 } } },
        { "frame not a rectangle", { { u"Frame"_s, u"wide"_s } } },
        { "frame of size 0", { { u"Frame"_s, VKTStringFromRect(QRectF(10, 10, 0, 300)) } } },
        { "session of another type", { { u"Session"_s, u"Ann, Bob"_s } } },
        { "session with bad entries",
          { { u"Session"_s,
              QVariantMap { { u"UserIDs"_s, QVariantList { 1, u"no uuid"_s } },
                            { u"SemanticDomains"_s, u"A"_s } } } } },
        { "area host of another type", { { u"AreaHost"_s, QVariantList { 1, 2 } } } },
        { "area host malformed", { { u"AreaHost"_s, QVariantMap { { u"Area"_s, 7 } } } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        agreement->restoreStateWithData(c.state);
        releaseRuns();
        EXPECT_EQ(agreement->window()->geometry().size(), initial.size());
        EXPECT_TRUE(agreement->session()->currentUsers().isEmpty());
        EXPECT_TRUE(agreement->session()->semanticDomains().isEmpty());
        Item quotationsItem(u"toggleQuotations:"_s);
        agreement->validateUserInterfaceItem(quotationsItem);
        EXPECT_EQ(quotationsItem.state, Platform::ControlState::On);
    }
}

// Entities deleted while shown: each item goes, the selection goes with it, the comment editor
// empties, and no coefficient of data no longer in the analysis stays.
TEST_F(AgreementWindow, EntitiesDeletedWhileShownLeaveTheWindow)
{
    open();
    fill();
    agreement->performAction(u"calculatePercentAgreement:"_s, nullptr);
    releaseRuns();

    // The selected quotation.
    agreement->quotationsArea()->setSelectedEntities({ quotations[2] });
    agreement->didChangeSelectedEntities(agreement->quotationsArea(), { quotations[2] });
    ASSERT_EQ(agreement->commentEditorArea()->entity(), quotations[2]);
    change([&] { context->deleteObject(quotations[2]); });
    releaseRuns();
    TavrelTest::processEventsUntil(
        [&] { return agreement->commentEditorArea()->entity() == nullptr; });
    EXPECT_EQ(agreement->commentEditorArea()->entity(), nullptr);
    EXPECT_EQ(agreement->selectedQuotation(), nullptr);

    // A document.
    change([&] { context->deleteObject(documents[1]); });
    releaseRuns();
    EXPECT_EQ(agreement->session()->currentDocuments(), (QList<VKTDocument *> { documents[0] }));
    EXPECT_EQ(documentItem(documents[1]), nullptr);
    EXPECT_EQ(aggregatedItem(), nullptr) << "one document: no item over all";

    // A domain's last code: B, then A.
    change([&] { context->deleteObject(tags[1]); });
    releaseRuns();
    VKTAgreementSemanticDomainViewController *domain = domainItem(documentItem(documents[0]));
    ASSERT_NE(domain, nullptr);
    EXPECT_EQ(domain->itemViewControllers().size(), 1);
    domain->itemViewControllers().first()->backgroundMouseDown();
    change([&] { context->deleteObject(tags[0]); });
    releaseRuns();
    domain = domainItem(documentItem(documents[0]));
    EXPECT_TRUE(!domain || domain->itemViewControllers().isEmpty());
    EXPECT_FALSE(validate(u"calculatePercentAgreement:"_s)) << "no code left";

    // A coder.
    change([&] { context->deleteObject(coders[1]); });
    releaseRuns();
    EXPECT_EQ(agreement->session()->currentUsers(), (QList<VKTUser *> { coders[0] }));
    EXPECT_EQ(agreement->agreementArea()->usersViewController()->itemViewControllers().size(), 1);
}

// A window smaller than the areas need grows to their minimum at once; the add-domain bar of a
// document item fits the agreement area at its minimum width.
TEST_F(AgreementWindow, TheWindowKeepsTheAreasMinimumSize)
{
    open();
    fill();
    agreement->window()->resize(200, 150);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    const QSizeF minimum = agreement->areaHost()->area()->minSize();
    EXPECT_GE(agreement->window()->width(), int(minimum.width()));
    EXPECT_GE(agreement->areaHost()->height(), int(minimum.height()));

    // The bar, with the insets around it, fits the agreement area at its minimum width.
    QWidget *bar = documentItem(documents[0])->addSemanticDomainContainer()->view();
    QWidget *area = agreement->agreementArea()->view();
    TavrelTest::processEventsUntil([&] { return bar->isVisible() && bar->width() > 0; });
    const int inset = bar->mapTo(area, QPoint(0, 0)).x();
    EXPECT_GT(inset, 0);
    EXPECT_GE(agreement->agreementArea()->minSize().width(),
              2 * inset + bar->minimumSizeHint().width());
}

// The first coder's chip, added to a shown window, is drawn in the coders column: it is shown
// only once it is a child of the column's flow, never as a window of its own first (such a
// chip kept its place in the flow but was not drawn until the next coder came).
TEST_F(AgreementWindow, TheFirstCodersChipIsShownInTheColumnOnly)
{
    open();
    VKTAgreementUsersViewController *column = agreement->agreementArea()->usersViewController();
    class ShownWindows : public QObject
    {
    public:
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isWindow())
                    shown.append(widget);
            return false;
        }
        QList<QPointer<QWidget>> shown;
    } windows;
    qApp->installEventFilter(&windows);
    agreement->session()->addUsers({ coders[0] });
    qApp->removeEventFilter(&windows);
    ASSERT_EQ(column->itemViewControllers().size(), 1);
    QWidget *chip = column->itemViewControllers().first()->view();
    TavrelTest::processEventsUntil([&] { return chip->isVisible() && chip->width() > 0; });
    EXPECT_FALSE(windows.shown.contains(chip)) << "the chip was shown as a window";
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->parentWidget(), static_cast<QWidget *>(column->usersView()));
}

// A selected item whose model is deleted leaves no selection behind it: the list shows the
// current documents' quotations again, not those of a code or a coder no longer analysed.
TEST_F(AgreementWindow, ASelectedItemDeletedListsTheCurrentDocumentsAgain)
{
    open();
    fill();
    const auto set = [](QList<VKTEntity *> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto selected = [&] {
        QList<VKTAgreementItemViewController *> items;
        for (VKTAgreementItemViewController *column :
             { static_cast<VKTAgreementItemViewController *>(
                   agreement->agreementArea()->usersViewController()),
               static_cast<VKTAgreementItemViewController *>(
                   agreement->agreementArea()->documentsViewController()) })
            for (VKTAgreementItemViewController *item : column->recursiveItemViewControllers())
                if (item->isSelected())
                    items.append(item);
        return items;
    };

    // The code B under the first document, selected, then deleted with its codings.
    VKTAgreementSemanticDomainViewController *domain = domainItem(documentItem(documents[0]));
    ASSERT_NE(domain, nullptr);
    ASSERT_EQ(domain->itemViewControllers().size(), 2);
    domain->itemViewControllers().at(1)->backgroundMouseDown();
    ASSERT_EQ(listed({ quotations[1] }), (QList<VKTEntity *> { quotations[1] }));
    change([&] { context->deleteObject(tags[1]); });
    releaseRuns();
    const QList<VKTEntity *> all(quotations.cbegin(), quotations.cend());
    EXPECT_EQ(listed(all), set(all)) << "after the selected code";
    EXPECT_TRUE(selected().isEmpty());

    // Bob's chip with only the first document current: a coder lists every quotation; once
    // Bob is deleted, the first document's.
    agreement->session()->removeDocuments({ documents[1] });
    releaseRuns();
    agreement->agreementArea()
        ->usersViewController()
        ->itemViewControllers()
        .at(1)
        ->backgroundMouseDown();
    ASSERT_EQ(listed(all), set(all));
    change([&] { context->deleteObject(coders[1]); });
    releaseRuns();
    EXPECT_EQ(listed({ quotations[0], quotations[1] }), set({ quotations[0], quotations[1] }))
        << "after the selected coder";
    EXPECT_TRUE(selected().isEmpty());
}

// The project closing with the window open and a run pending: the window closes with it, its run
// is cancelled, and the run's late end touches nothing gone.
TEST_F(AgreementWindow, TheProjectClosesWithTheWindowOpenAndARunPending)
{
    open();
    fill();
    agreement->performAction(u"calculatePercentAgreement:"_s, nullptr);
    ASSERT_TRUE(runner->holdsRun());
    controller->closeImmediately();
    TavrelTest::processEventsUntil([&] { return !agreement || !agreement->session(); });
    EXPECT_TRUE(!agreement || !agreement->session());
    releaseRuns();
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
}
