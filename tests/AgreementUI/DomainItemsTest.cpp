// The semantic domain and code items of a document item and the coders' strips under each code:
// titles and code items follow the domain in every document item; drops take codes in no domain
// only; Delete removes a code from its domain and beeps among the coders' rows; the rows follow
// the continua; a click on a strip's mark selects its quotation in every strip, beside the marks
// it clears the selection; a mark whose coding or quotation was deleted since the continua were
// built is skipped with a beep and leaves with the next continua.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/General/VKTAgreementAddSemanticDomainViewController.h"
#include "AgreementUI/SemanticDomains/VKTAgreementSemanticDomainViewController.h"
#include "AgreementUI/Tag/VKTAgreementObserverResultsViewController.h"
#include "AgreementUI/Tag/VKTAgreementTagViewController.h"
#include "AgreementUI/Tag/VKTUnitizedContinuumObserverDataView.h"

#include "ModelKit/Model/VKTColor.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"

#include "TestSupport/TavrelTest.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class DomainBeeps : public Platform::BeepSink
{
public:
    DomainBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~DomainBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// Ann and Bob code one text of 20 letters: both A on [0, 5) (one quotation), Ann B on [5, 10).
// The session has both coders, the text and one domain; the items lie in a shown window.
class DomainItems : public AgreementTest::AgreementSession
{
protected:
    void SetUp() override
    {
        AgreementTest::AgreementSession::SetUp();
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString html
            = u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(20, u'x'));
        document = textDocument(html);
        document->setNumberValue(1);
        const auto table = tableFor(html);
        quotationA = quotation(document, *textLocator(*table, 0, 5));
        quotationB = quotation(document, *textLocator(*table, 5, 5));
        annCodesA = code(tags[0], quotationA, coders[0]);
        code(tags[0], quotationA, coders[1]);
        code(tags[1], quotationB, coders[0]);
        stores.project()->processPendingChanges();
        save();
        session = std::make_unique<VKTAgreementSession>(project, runner);
        session->addUsers({ coders[0], coders[1] });
        session->addDocuments({ document });
        session->addSemanticDomains({ VKTSemanticDomain::make() });
        runner->release();
        domain = session->semanticDomains().first();
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTAgreementWindowSelectedQuotationDidChangeNotification, nullptr,
            [this](const Platform::Notification &notice) {
                auto *object = notice.userInfo.value(VKTAgreementWindowSelectedQuotationKey)
                                   .value<Platform::Object *>();
                notices.append(dynamic_cast<VKTQuotation *>(object));
            });
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
        window.reset();
        items.clear();
        session.reset();
        QLocale::setDefault(previousLocale);
        AgreementTest::AgreementSession::TearDown();
    }
    // A domain item for \a documentKey, shown in the window under the ones before.
    VKTAgreementSemanticDomainViewController *show(const QString &documentKey)
    {
        items.push_back(std::make_unique<VKTAgreementSemanticDomainViewController>(
            session.get(), domain, documentKey));
        if (!window) {
            window = std::make_unique<Platform::Window>();
            auto *content = new Platform::View;
            new QVBoxLayout(content);
            window->setContentView(content);
            window->resize(425, 500);
        }
        window->contentView()->layout()->addWidget(items.back()->view());
        window->makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([&] { return window->isVisible(); });
        return items.back().get();
    }
    static QStringList codeNames(const VKTAgreementSemanticDomainViewController *item)
    {
        QStringList names;
        for (const VKTAgreementItemViewController *child : item->itemViewControllers())
            names.append(child->name());
        return names;
    }
    static QList<VKTAgreementObserverResultsViewController *>
    rows(const VKTAgreementSemanticDomainViewController *item, int code)
    {
        QList<VKTAgreementObserverResultsViewController *> list;
        for (VKTAgreementItemViewController *row :
             item->itemViewControllers().at(code)->itemViewControllers())
            list.append(qobject_cast<VKTAgreementObserverResultsViewController *>(row));
        return list;
    }
    static VKTUnitizedContinuumObserverDataView *
    strip(VKTAgreementObserverResultsViewController *row)
    {
        return row->dataViewController()->observerDataView();
    }
    // A click at unit \a unit of a strip's 20 units.
    static void clickAtUnit(VKTUnitizedContinuumObserverDataView *view, double unit)
    {
        const double scale = (view->width() - 25.0) / 20.0;
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(25 + unit * scale), 8));
    }
    void layOut()
    {
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    QLocale previousLocale;
    VKTDocument *document = nullptr;
    VKTQuotation *quotationA = nullptr;
    VKTQuotation *quotationB = nullptr;
    VKTTagQuotationLink *annCodesA = nullptr;
    std::unique_ptr<VKTAgreementSession> session;
    VKTSemanticDomainPointer domain;
    std::vector<std::unique_ptr<VKTAgreementSemanticDomainViewController>> items;
    std::unique_ptr<Platform::Window> window;
    QList<VKTQuotation *> notices;
    Platform::NotificationCenter::ObserverToken token = 0;
};

} // namespace

// An empty domain is titled "Semantic Domain" and shows its add bar alone; codes added through
// the domain show in every document item in adding order; Delete on a code item, the key or its
// button, takes the code out of the domain everywhere and makes it available again.
TEST_F(DomainItems, CodeItemsFollowTheDomainInEveryDocumentItem)
{
    VKTAgreementSemanticDomainViewController *inText = show(VKTDocumentIdentifier(document));
    VKTAgreementSemanticDomainViewController *overAll = show(VKTAggregatedDocumentIdentifier);
    EXPECT_EQ(inText->name(), u"Semantic Domain"_s);
    EXPECT_EQ(inText->nameLabel()->text(), u"Semantic Domain"_s);
    EXPECT_TRUE(inText->itemViewControllers().isEmpty());
    ASSERT_TRUE(inText->addTagsContainerViewController());
    EXPECT_EQ(inText->auxiliaryViewController(), inText->addTagsContainerViewController());
    EXPECT_FALSE(inText->addTagsContainerViewController()->view()->isHidden());
    EXPECT_EQ(inText->addTagsContainerViewController()->documentIdentifier(),
              VKTDocumentIdentifier(document));

    domain->addTags({ tags[0] });
    domain->addTags({ tags[1] });
    runner->release();
    for (const auto *item : { inText, overAll }) {
        EXPECT_EQ(item->nameLabel()->text(), u"Semantic Domain: A, B"_s);
        EXPECT_EQ(codeNames(item), (QStringList { u"A"_s, u"B"_s }));
    }

    DomainBeeps beeps;
    VKTAgreementItemViewController *codeA = inText->itemViewControllers().at(0);
    codeA->setSelected(true);
    ASSERT_TRUE(codeA->performAction(u"deleteBackward:"_s, nullptr));
    EXPECT_EQ(domain->orderedTagIDs(), (QList<VKTTagID> { tags[1]->objectID() }));
    EXPECT_EQ(codeNames(overAll), (QStringList { u"B"_s }));
    EXPECT_EQ(overAll->nameLabel()->text(), u"Semantic Domain: B"_s);
    EXPECT_TRUE(session->remainingTags().contains(tags[0]));

    overAll->itemViewControllers().at(0)->deleteItem();
    EXPECT_TRUE(domain->isEmpty());
    EXPECT_TRUE(codeNames(inText).isEmpty());
    EXPECT_EQ(beeps.count, 0);
    // Delete with no code item selected removes nothing.
    domain->addTags({ tags[0] });
    ASSERT_TRUE(inText->itemViewControllers().at(0)->performAction(u"deleteForward:"_s, nullptr));
    EXPECT_EQ(domain->count(), 1u);
    EXPECT_EQ(beeps.count, 1);
}

// Drops take codes in no domain, each once; codes of this or another domain and other entities
// are refused.
TEST_F(DomainItems, DropsTakeCodesInNoDomainOnly)
{
    auto *tagC = VKTTag::insertInManagedObjectContext(stores.project());
    tagC->setName(u"C"_s);
    tagC->setProject(project);
    stores.project()->processPendingChanges();
    domain->addTags({ tags[0] });
    session->addSemanticDomains({ VKTSemanticDomain::make() });
    session->semanticDomains().last()->addTags({ tags[1] });
    runner->release();
    ASSERT_TRUE(session->remainingTags().contains(tagC));

    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    EXPECT_EQ(item->draggingDestinationView()->draggingDelegate(), item);
    const QList<Platform::ManagedObject *> offered { tagC, tags[0], tags[1], coders[0], tagC };
    EXPECT_EQ(item->validItemsForDropInItems(offered), (QList<Platform::ManagedObject *> { tagC }));
    EXPECT_FALSE(item->performDragOperationWithItemsForDrop({ tags[1] }));
    EXPECT_TRUE(item->performDragOperationWithItemsForDrop({ tagC }));
    EXPECT_EQ(codeNames(item), (QStringList { u"A"_s, u"C"_s }));
}

// The rows under a code: none before the continua, then one per coder with data for the domain
// and the item's document, each with its strip and statistics; the next continua rebuild them.
TEST_F(DomainItems, CoderRowsFollowTheContinua)
{
    domain->addTags({ tags[0], tags[1] });
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    VKTAgreementSemanticDomainViewController *overAll = show(VKTAggregatedDocumentIdentifier);
    ASSERT_TRUE(runner->holdsRun());
    EXPECT_TRUE(rows(item, 0).isEmpty()) << "no continua of this domain yet";
    runner->release();

    const auto statisticsOf = [](const QList<VKTAgreementObserverResultsViewController *> &list) {
        QStringList lines;
        for (auto *row : list)
            lines.append(row->statisticsViewController()->statisticsString());
        return lines;
    };
    // The label shows the same line in characters its font has (no box for a missing glyph):
    // only the big solidus may give way to another slash.
    const auto shownOf = [](const QList<VKTAgreementObserverResultsViewController *> &list) {
        QStringList lines;
        for (auto *row : list) {
            const QLabel *label = row->statisticsViewController()->label();
            const QFontMetrics metrics(label->font());
            for (const char32_t character : label->text().toUcs4())
                EXPECT_TRUE(character == u' ' || metrics.inFontUcs4(character))
                    << "no glyph for U+" << QString::number(uint(character), 16).toStdString();
            QString line = label->text();
            lines.append(line.replace(u'\u2215', u'\u29F8').replace(u'/', u'\u29F8'));
        }
        return lines;
    };
    ASSERT_EQ(rows(item, 0).size(), 2);
    EXPECT_EQ(statisticsOf(rows(item, 0)),
              (QStringList { u"1× · 5 ⧸ 20 · 25.0 %"_s, u"1× · 5 ⧸ 20 · 25.0 %"_s }));
    EXPECT_EQ(statisticsOf(rows(item, 1)),
              (QStringList { u"1× · 5 ⧸ 20 · 25.0 %"_s, u"0× · 0 ⧸ 20 · 0.0 %"_s }));
    EXPECT_EQ(shownOf(rows(item, 0)), statisticsOf(rows(item, 0)));
    EXPECT_EQ(shownOf(rows(item, 1)), statisticsOf(rows(item, 1)));
    EXPECT_FALSE(rows(item, 0).at(0)->isSelectable());
    VKTUnitizedContinuumObserverDataView *annStrip = strip(rows(item, 0).at(0));
    EXPECT_EQ(annStrip->observerColor(), session->colorForUserID(coders[0]->objectID()));
    EXPECT_EQ(strip(rows(item, 0).at(1))->observerColor(),
              session->colorForUserID(coders[1]->objectID()));
    EXPECT_EQ(annStrip->height(), 17);
    EXPECT_EQ(annStrip->quotationRects().entries().size(), 1u);
    EXPECT_TRUE(rows(overAll, 0).isEmpty()) << "one document: no continuum over all documents";

    const VKTUnitizedContinuumObserverDataPointer annData = annStrip->observerData();
    session->removeUsers({ coders[1] });
    runner->release();
    ASSERT_EQ(rows(item, 0).size(), 1);
    // New continua: the coder's row stays (nothing is shown anew) and shows the new ones.
    EXPECT_EQ(strip(rows(item, 0).at(0)), annStrip);
    EXPECT_NE(annStrip->observerData(), annData);
    EXPECT_EQ(annStrip->observerData(),
              session->continuaResult()
                  ->value(*domain, VKTDocumentIdentifier(document))
                  ->observerDataForUserID(coders[0]->objectID()));
    EXPECT_EQ(shownOf(rows(item, 0)), statisticsOf(rows(item, 0)));

    // A coding of the coder's: the same strip, its marks and its line follow.
    code(tags[0], quotationB, coders[0]);
    stores.project()->processPendingChanges();
    runner->release();
    ASSERT_EQ(rows(item, 0).size(), 1);
    EXPECT_EQ(strip(rows(item, 0).at(0)), annStrip);
    EXPECT_EQ(annStrip->quotationRects().entries().size(), 2u);
    EXPECT_EQ(statisticsOf(rows(item, 0)), (QStringList { u"2× · 10 ⧸ 20 · 50.0 %"_s }));
    EXPECT_EQ(shownOf(rows(item, 0)), statisticsOf(rows(item, 0)));
}

// A click on a mark selects its quotation in every strip, through the window's notification;
// a click beside every mark clears it, and with nothing selected passes the click on.
TEST_F(DomainItems, AClickOnAMarkSelectsItsQuotationInEveryStrip)
{
    domain->addTags({ tags[0], tags[1] });
    runner->release();
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    layOut();
    VKTUnitizedContinuumObserverDataView *annA = strip(rows(item, 0).at(0));
    VKTUnitizedContinuumObserverDataView *bobA = strip(rows(item, 0).at(1));
    VKTUnitizedContinuumObserverDataView *annB = strip(rows(item, 1).at(0));
    ASSERT_GT(annA->width(), 100);

    clickAtUnit(annA, 2.5);
    EXPECT_EQ(notices, (QList<VKTQuotation *> { quotationA }));
    for (auto *view : { annA, bobA, annB })
        EXPECT_EQ(view->selectedQuotation(), quotationA);
    const double scale = (annA->width() - 25.0) / 20.0;
    EXPECT_EQ(bobA->selectionRect(), QRectF(25, 0, std::round(25 + 5 * scale) - 25, 17));
    EXPECT_EQ(annB->selectionRect(), bobA->selectionRect()) << "the stretch in every strip";

    clickAtUnit(annB, 7);
    EXPECT_EQ(notices.last(), quotationB);
    EXPECT_EQ(bobA->selectedQuotation(), quotationB);

    clickAtUnit(annA, 15);
    EXPECT_EQ(notices.size(), 3);
    EXPECT_EQ(notices.last(), nullptr);
    EXPECT_EQ(annA->selectedQuotation(), nullptr);
    EXPECT_TRUE(annB->selectionRect().isNull());
    clickAtUnit(annA, 15);
    EXPECT_EQ(notices.size(), 3) << "nothing was selected: nothing to tell";
}

// A coding deleted after the continua were built: its mark beeps and selects nothing; the next
// continua draw the strip without it. A quotation deleted meanwhile is left out when the strip
// lays out its marks again.
TEST_F(DomainItems, AMarkOfADeletedCodingIsSkipped)
{
    domain->addTags({ tags[0], tags[1] });
    runner->release();
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    layOut();
    VKTUnitizedContinuumObserverDataView *annA = strip(rows(item, 0).at(0));
    DomainBeeps beeps;

    stores.project()->deleteObject(annCodesA);
    stores.project()->processPendingChanges();
    ASSERT_TRUE(runner->holdsRun()) << "the deletion starts new continua";
    clickAtUnit(annA, 2.5);
    EXPECT_EQ(beeps.count, 1);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(annA->selectedQuotation(), nullptr);
    runner->release();
    VKTUnitizedContinuumObserverDataView *redrawn = strip(rows(item, 0).at(0));
    EXPECT_TRUE(redrawn->quotationRects().isEmpty());
    EXPECT_EQ(strip(rows(item, 0).at(1))->quotationRects().entries().size(), 1u) << "Bob's stays";

    VKTUnitizedContinuumObserverDataView *annB = strip(rows(item, 1).at(0));
    ASSERT_EQ(annB->quotationRects().entries().size(), 1u);
    stores.project()->deleteObject(quotationB);
    stores.project()->processPendingChanges();
    annB->resize(annB->width() - 10, annB->height());
    EXPECT_TRUE(annB->quotationRects().isEmpty());
    clickAtUnit(annB, 7);
    EXPECT_TRUE(notices.isEmpty());
    runner->release();
}

// Delete among a code's coder rows, by key or asked directly, removes nothing and beeps.
TEST_F(DomainItems, DeleteAmongTheCoderRowsBeeps)
{
    domain->addTags({ tags[0] });
    runner->release();
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    VKTAgreementObserverResultsViewController *row = rows(item, 0).at(0);
    DomainBeeps beeps;
    ASSERT_TRUE(row->performAction(u"deleteBackward:"_s, nullptr));
    EXPECT_EQ(beeps.count, 1);
    row->removeModelsForItemViewControllers({});
    EXPECT_EQ(beeps.count, 2);
    row->deleteItem();
    EXPECT_EQ(beeps.count, 3);
    EXPECT_EQ(domain->count(), 1u);
    EXPECT_EQ(rows(item, 0).size(), 2);
}

// Marks of one coder that overlap (a passage coded again inside a longer one) are filled
// throughout, the overlap too.
TEST_F(DomainItems, OverlappingMarksAreFilledThroughout)
{
    const auto table
        = tableFor(u"<html><body><p id=\"1\">%1</p></body></html>"_s.arg(QString(20, u'x')));
    code(tags[0], quotation(document, *textLocator(*table, 0, 10)), coders[0]);
    stores.project()->processPendingChanges();
    domain->addTags({ tags[0] });
    while (runner->holdsRun())
        runner->release();
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    layOut();
    VKTUnitizedContinuumObserverDataView *annA = strip(rows(item, 0).at(0));
    ASSERT_EQ(annA->quotationRects().entries().size(), 2u) << "[0, 5) and [0, 10)";
    const QImage image = annA->grab().toImage();
    const double scale = (annA->width() - 25.0) / 20.0;
    // The coder has no colour: black at 80 % over the strip's light ground.
    for (const double unit : { 2.5, 7.5 })
        EXPECT_LT(qGray(image.pixel(int(25 + unit * scale), 5)), 128) << "at unit " << unit;
}

namespace {

// Counts the paint events of the watched widgets.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched];
        return false;
    }
    std::map<QObject *, int> counts;
};

} // namespace

// New continua over unchanged codings leave every strip unpainted (each keeps its marks and
// takes the new data); a new coding of Ann's paints her strip of that code again, and only it.
TEST_F(DomainItems, AStripIsPaintedAgainOnlyWhenItsMarksChange)
{
    domain->addTags({ tags[0], tags[1] });
    runner->release();
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    layOut();
    VKTUnitizedContinuumObserverDataView *annA = strip(rows(item, 0).at(0));
    VKTUnitizedContinuumObserverDataView *bobA = strip(rows(item, 0).at(1));
    VKTUnitizedContinuumObserverDataView *annB = strip(rows(item, 1).at(0));
    PaintCounter painted;
    for (auto *view : { annA, bobA, annB })
        view->installEventFilter(&painted);

    const VKTUnitizedContinuumObserverDataPointer before = annA->observerData();
    session->generateContinuaResult();
    runner->release();
    layOut();
    EXPECT_NE(annA->observerData(), before) << "the strip shows the new continua";
    EXPECT_TRUE(painted.counts.empty());

    code(tags[0], quotationB, coders[0]);
    stores.project()->processPendingChanges();
    while (runner->holdsRun())
        runner->release();
    layOut();
    EXPECT_EQ(annA->quotationRects().entries().size(), 2u);
    EXPECT_GE(painted.counts[annA], 1);
    EXPECT_EQ(painted.counts[bobA], 0);
    EXPECT_EQ(painted.counts[annB], 0);
}

// A strip without marks is painted again when its ticks move (the same continuum split otherwise
// between its documents, or a longer one; the same ticks again leave it unpainted) and when its
// coder takes another colour.
TEST_F(DomainItems, AStripWithoutMarksIsPaintedAgainWhenItsTicksMoveOrItsColourChanges)
{
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    stores.project()->processPendingChanges();
    domain->addTags({ tags[0], tags[1] });
    runner->release();
    VKTAgreementSemanticDomainViewController *item = show(VKTDocumentIdentifier(document));
    layOut();
    VKTUnitizedContinuumObserverDataView *bobB = strip(rows(item, 1).at(1));
    ASSERT_TRUE(bobB->observerData());
    ASSERT_TRUE(bobB->quotationRects().isEmpty());
    const VKTUserID bob = bobB->observerData()->userID();
    const QList<VKTDocumentID> documentIDs {
        VKTDocumentID(document->objectID()), VKTDocumentID(textDocument(u"<p>y</p>"_s)->objectID())
    };
    const auto over = [&](const QList<quint64> &lengths) {
        return std::make_shared<VKTUnitizedContinuumObserverData>(
            bob, domain, documentIDs, lengths, QList<QList<VKTAgreementCoding>>(2));
    };
    bobB->setObserverData(over({ 10, 10 }));
    layOut();
    PaintCounter painted;
    bobB->installEventFilter(&painted);

    const struct
    {
        QList<quint64> lengths;
        bool paints;
        const char *what;
    } cases[] = {
        { { 10, 10 }, false, "the same ticks" },
        { { 5, 15 }, true, "the first document's end moved" },
        { { 5, 25 }, true, "a longer continuum" },
        { { 5, 25 }, false, "the same ticks again" },
    };
    for (const auto &entry : cases) {
        painted.counts.clear();
        bobB->setObserverData(over(entry.lengths));
        layOut();
        EXPECT_EQ(painted.counts[bobB] > 0, entry.paints) << entry.what;
    }

    // Without Ann, Bob is the first coder and takes the first coder's colour. A strip of its
    // own, which no change of rows moves.
    VKTUnitizedContinuumObserverDataView alone;
    alone.setSession(session.get());
    alone.setAgreementTag(tags[1]);
    alone.setObserverData(bobB->observerData());
    alone.resize(200, 17);
    alone.show();
    TavrelTest::processEventsUntil([&] { return alone.isVisible(); });
    layOut();
    const QColor before = alone.observerColor();
    alone.installEventFilter(&painted);
    painted.counts.clear();
    session->removeUsers({ coders[0] });
    layOut();
    EXPECT_NE(alone.observerColor(), before);
    EXPECT_EQ(alone.observerColor(), session->colorForUserID(bob));
    EXPECT_GE(painted.counts[&alone], 1);
}
