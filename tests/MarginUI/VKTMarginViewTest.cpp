// The margin in a window on a small project with a fake data source: the views it collects and
// removes, what reaches it from the project within one run-loop turn (and what does not), the
// delegate reports of deletions, the range and scroll-location setters with their bad values,
// the frame pass asked for again while it runs, and the layout placed as views.

#include "../Presentation/PresentationFixture.h"
#include "TestSupport/PointerDriver.h"

#include "EditingActions/VKTDropAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Interface/VKTRestorable.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "MarginUI/VKTAnnotationView.h"
#include "MarginUI/VKTMarginContentView.h"
#include "MarginUI/VKTMarginView.h"
#include "MarginUI/VKTSubAnnotationView.h"
#include "MarginUI/VKTTrackView.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "NetworksUI/VKTScrollWheelZoomForwardingClipView.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PasteboardItem.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

// Answers the margin from a table that the tests fill. A quotation without an entry gets the empty
// range 0 to 0, so a test that forgets to register an extent sees a bar of no length rather than a
// failure.
class MarginSource : public VKTMarginViewDataSource
{
public:
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *,
                                                         VKTQuotation *quotation) override
    {
        ++asked;
        return ranges.value(quotation, VKTLocationRange { 0, 0 });
    }
    const void *projectController(VKTMarginView *) override { return controller; }
    VKTEntityContextMenuProviding *contextMenuProvider(VKTMarginView *) override { return menus; }

    QHash<VKTQuotation *, VKTLocationRange> ranges;
    VKTEntityContextMenuProviding *menus = nullptr;
    // Compared by address alone, so a test may use the address of any local variable as a
    // controller's identity.
    const void *controller = nullptr;
    int asked = 0;
};

// Keeps each report in the order it came, so tests can check how often the margin told something
// as well as what it told. A cleared highlight arrives as a null entry and is recorded like the
// others, so a list such as coded, null is a highlight and its end.
class MarginRecorder : public VKTMarginViewDelegate
{
public:
    void marginViewDidSelectQuotations(VKTMarginView *, const QList<VKTQuotation *> &q) override
    {
        selections.append(q);
    }
    void marginViewDidSelectQuotationAssociations(VKTMarginView *, const LabelObjects &a) override
    {
        associationSelections.append(a);
    }
    // The margin asks these two before it reports a double click. Both start as false, and a test
    // switches them separately to see who gets a click on a label.
    bool answersDoubleClickOnQuotation() const override { return doubleClicksOnBars; }
    bool answersDoubleClickOnQuotationAssociation() const override { return doubleClicksOnLabels; }
    void marginViewDidDoubleClickQuotation(VKTMarginView *, VKTQuotation *q) override
    {
        doubleClicked.append(q);
    }
    void marginViewDidDoubleClickQuotationAssociation(
        VKTMarginView *, const std::shared_ptr<VKTEntityAssociation> &a) override
    {
        doubleClickedLabels.append(a);
    }
    void marginViewDidHighlightQuotation(VKTMarginView *, VKTQuotation *q) override
    {
        highlights.append(q);
    }
    void marginViewDidHighlightQuotationAssociation(
        VKTMarginView *, const std::shared_ptr<VKTEntityAssociation> &a) override
    {
        labelHighlights.append(a);
    }
    void marginViewDidChangeScrollLocation(VKTMarginView *margin, double location) override
    {
        scrollLocations.append(location);
        if (onScroll)
            onScroll(margin);
    }

    QList<QList<VKTQuotation *>> selections;
    QList<LabelObjects> associationSelections;
    QList<double> scrollLocations;
    // Runs inside the margin's scroll report, after the location has been recorded. A test can
    // call back into the margin from here; it must clear the function before the locals it
    // captures go out of scope.
    std::function<void(VKTMarginView *)> onScroll;
    bool doubleClicksOnBars = false;
    bool doubleClicksOnLabels = false;
    QList<VKTQuotation *> doubleClicked;
    LabelObjects doubleClickedLabels;
    QList<VKTQuotation *> highlights;
    LabelObjects labelHighlights;
};

// A project with one document and a margin of 300 by 400 points in a window that is not shown yet.
// Tests add quotations with quoted() and codings with coding(), list them with setQuotations(),
// and then call install(). The order matters to tests that look at what the margin does before it
// is installed.
class MarginViewTest : public PresentationTest::PresentationFixture
{
protected:
    void SetUp() override
    {
        PresentationFixture::SetUp();
        // The document's number is the first half of the names shown in the margin: quotation 12
        // of this document reads 3:12.
        interview = document(3, u"Interview"_s);
        content = new WZView(Rect(0, 0, 300, 400));
        margin = new VKTMarginView(Rect(0, 0, 300, 400));
        content->addSubview(margin);
        margin->setFlipped(true);
        margin->setManagedObjectContext(project()->shared_from_this());
        margin->setDataSource(&source);
        margin->setDelegate(&recorder);
        // Both ranges are 400 long and the margin is 400 points high, so one unit of location is
        // one point. Expected frames can be read from the extents: a quotation from 0 to 100 gets
        // a bar at 0 with height 100.
        margin->setLocationRange({ 0, 400 });
        margin->setScrollRange({ 0, 400 });
        window.setContentView(content);
        window.resize(300, 400);
    }

    void TearDown() override
    {
        // The window closes while the project still exists, because the base fixture's teardown
        // comes after it.
        window.close();
        PresentationFixture::TearDown();
    }

    // Shows the window, waits until the margin is installed, then gives it one more turn. That
    // last turn is needed because installation alone collects nothing: the first collection is
    // scheduled for the turn after. A failed wait leaves only this helper, and the calling test
    // goes on.
    void install()
    {
        window.show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return margin->isInstalled(); }));
        turn();
    }

    // One turn of the run loop: what was scheduled runs.
    static void turn() { QCoreApplication::processEvents(); }

    // Makes a quotation of the interview and registers its extent with the data source. It does
    // not list the quotation in the margin; that takes a call of setQuotations(). Without a name
    // the quotation keeps what the base fixture gave it.
    VKTQuotation *quoted(quint64 number, double from, double to, const QString &name = {})
    {
        VKTQuotation *q = quotation(interview, number);
        if (!name.isEmpty())
            q->setName(name);
        source.ranges.insert(q, { from, to });
        return q;
    }

    // Links a code to a quotation, with the code as source and the quotation as target. The change
    // stays pending until the caller runs processPendingChanges(), so several codings can be told
    // to the margin as one change.
    VKTTagQuotationLink *coding(VKTTag *tag, VKTQuotation *q)
    {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(project());
        link->setSource(tag);
        link->setTarget(q);
        return link;
    }

    // The visible bars in the order of the document view's children. Qt draws later siblings over
    // earlier ones, so the last entry is the topmost bar. Hidden bars are left out because the
    // margin keeps views that were scrolled away until its next collection.
    QList<Platform::View *> shownBars() const
    {
        QList<Platform::View *> bars;
        for (QObject *child : margin->documentView()->children())
            if (auto *bar = qobject_cast<VKTAnnotationView *>(child); bar && !bar->isHidden())
                bars.append(bar);
        return bars;
    }

    // The source and the recorder are declared before the window, so they are destroyed after it
    // and the margin's pointers to them hold while the window goes.
    MarginSource source;
    MarginRecorder recorder;
    Platform::Window window;
    WZView *content = nullptr;
    VKTMarginView *margin = nullptr;
    VKTDocument *interview = nullptr;
};

TEST_F(MarginViewTest, CollectsViewsAndRemovesThemWhenNoQuotationsAreLeft)
{
    VKTQuotation *first = quoted(12, 0, 100, u"Interview start"_s);
    VKTQuotation *second = quoted(13, 150, 200);
    coding(code(u"anger"_s), first);
    // Told before the quotations are listed, so the first collection finds the coding in place and
    // no change notice is left over to start another.
    project()->processPendingChanges();
    margin->setQuotations({ first, second });
    install();

    VKTAnnotationView *bar = margin->annotationViewForQuotation(first);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(margin->trackViewForQuotation(first), nullptr);
    // Document number 3, quotation number 12, then the quotation's own name.
    EXPECT_EQ(margin->trackViewForQuotation(first)->name(), u"3:12 Interview start"_s);
    EXPECT_EQ(margin->subAnnotationObjectsForQuotation(first).size(), 1);
    EXPECT_EQ(margin->subAnnotationObjectsForQuotation(second).size(), 0);
    EXPECT_EQ(shownBars().size(), 2);
    EXPECT_FALSE(margin->isLoadingMargin());

    // Becomes null by itself when the view is destroyed, which tells a view that was really
    // deleted from one that was merely taken out of the margin's tables.
    QPointer<VKTAnnotationView> gone(bar);
    margin->setQuotations({});
    turn();
    EXPECT_EQ(margin->annotationViewForQuotation(first), nullptr);
    EXPECT_EQ(margin->trackViewForQuotation(first), nullptr);
    EXPECT_TRUE(shownBars().isEmpty());
    // Deferred deletions are not carried out by a plain processEvents() call at this loop level,
    // so they are sent explicitly. Without this line the view would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// Counts collections to see which project changes the margin answers. One quotation is listed and
// a second one, with a code of its own, is not. Changes around the unlisted one must cost nothing.
TEST_F(MarginViewTest, ProjectChangesReachTheMarginWithinOneTurn)
{
    VKTQuotation *shown = quoted(1, 0, 100);
    VKTQuotation *hidden = quotation(interview, 2);
    VKTTag *shownCode = code(u"anger"_s);
    VKTTag *otherCode = code(u"joy"_s);
    coding(shownCode, shown);
    coding(otherCode, hidden);
    project()->processPendingChanges();
    margin->setQuotations({ shown });
    install();
    ASSERT_EQ(margin->subAnnotationObjectsForQuotation(shown).size(), 1);

    struct Case
    {
        const char *what;
        std::function<void()> change;
        // How many collections the change may cause: one for a change that touches what is shown,
        // none otherwise. A higher number would mean that a single change is worked off more than
        // once.
        quint64 collections;
    };
    // The cases build on each other. The third one puts the second code on the shown quotation,
    // after that code was renamed from joy to glee while no shown quotation carried it.
    const Case cases[] = {
        { "a code of a shown quotation renamed", [&] { shownCode->setName(u"rage"_s); }, 1 },
        { "a code of no shown quotation renamed", [&] { otherCode->setName(u"glee"_s); }, 0 },
        { "a coding added to a shown quotation", [&] { coding(otherCode, shown); }, 1 },
        { "a quotation not shown renamed", [&] { hidden->setName(u"elsewhere"_s); }, 0 },
        { "a relation created", [&] { VKTRelation::insertInManagedObjectContext(project()); }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counter runs on through the whole test, so each case looks at the difference it
        // makes.
        const quint64 before = margin->counters().collections;
        c.change();
        project()->processPendingChanges();
        turn();
        EXPECT_EQ(margin->counters().collections - before, c.collections);
    }
    // The first code, now called rage, and the second, now called glee, which the third case
    // added.
    EXPECT_EQ(margin->subAnnotationObjectsForQuotation(shown).size(), 2);
    // The label shows the new name.
    const auto labels = margin->subAnnotationObjectsForQuotation(shown);
    // Only the first label is examined, and either new name is accepted, so the check does not
    // depend on the order of the two labels. The old names anger and joy would both fail it.
    VKTSubAnnotationView *label = margin->viewForEntityAssociation(labels[0]);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->title().has_value());
    EXPECT_TRUE(label->title()->string().contains(u"glee"_s)
                || label->title()->string().contains(u"rage"_s));
}

// A change reads again only the labels of the quotations it touches; the others keep theirs. After
// each change every quotation's labels are those a margin made afresh collects.
TEST_F(MarginViewTest, LabelsAfterEachChangeAreThoseOfAFreshCollection)
{
    // Four quotations of 60 units with gaps of 30: 0 to 60, 90 to 150, 180 to 240 and 270 to 330.
    // None overlap and all lie within the location range of 400.
    QList<VKTQuotation *> shown;
    for (quint64 n = 1; n <= 4; ++n)
        shown.append(quoted(n, double(n - 1) * 90, double(n - 1) * 90 + 60));
    VKTTag *anger = code(u"anger"_s);
    VKTTag *bliss = code(u"bliss"_s);
    VKTTag *calm = code(u"calm"_s);
    coding(anger, shown[0]);
    coding(bliss, shown[1]);
    coding(calm, shown[1]);
    // Kept in a variable because a later case deletes exactly this coding, after other cases have
    // changed the labels around it.
    VKTTagQuotationLink *removed = coding(calm, shown[3]);
    coding(anger, shown[3]);
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    memo->setName(u"note"_s);
    project()->processPendingChanges();
    margin->setQuotations(shown);
    install();

    // Lists the targets in label order rather than as a set, so a comparison fails on a wrong
    // order as well as on a missing or extra label.
    const auto targets = [](VKTMarginView *m, VKTQuotation *q) {
        QList<Platform::ManagedObject *> out;
        for (const auto &object : m->subAnnotationObjectsForQuotation(q))
            out.append(object->target());
        return out;
    };
    struct Case
    {
        const char *what;
        std::function<void()> change;
    };
    // Run in this order on the same project, and no case is undone. The margin under examination
    // therefore carries labels through nine changes, while the margin it is compared with starts
    // anew after each.
    const Case cases[] = {
        { "a coding added", [&] { coding(calm, shown[0]); } },
        { "a code renamed, which orders its quotations' labels anew",
          [&] { bliss->setName(u"zest"_s); } },
        { "a memo linked",
          [&] {
              auto *link = VKTMemoQuotationLink::insertInManagedObjectContext(project());
              link->setSource(memo);
              link->setTarget(shown[2]);
          } },
        { "a hyperlink between two quotations",
          [&] {
              auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
              link->setSource(shown[0]);
              link->setTarget(shown[2]);
          } },
        { "a coding made in a context on the project's and saved into it",
          [&] {
              // A child context has its own instances of the objects. The code and the quotation
              // are looked up by ID in the child before they are linked, since an object of the
              // parent cannot be used in a relationship of the child.
              auto child = VKTManagedObjectContext::make(
                  Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
              child->setParentContext(project()->shared_from_this());
              auto *link = VKTTagQuotationLink::insertInManagedObjectContext(child.get());
              link->setSource(
                  dynamic_cast<VKTTag *>(child->existingObjectWithID(bliss->objectID())));
              link->setTarget(
                  dynamic_cast<VKTQuotation *>(child->existingObjectWithID(shown[3]->objectID())));
              Platform::Error error;
              // Saving a child context hands its changes to the parent and not to a file, so the
              // project learns of a link that none of its own code inserted.
              ASSERT_TRUE(child->save(&error));
          } },
        { "a quotation renamed, which orders the hyperlinks to it anew",
          [&] { shown[2]->setName(u"aaa"_s); } },
        { "a code renamed in the turn of a coding elsewhere",
          [&] {
              anger->setName(u"zzz"_s);
              coding(calm, shown[2]);
          } },
        { "a coding deleted", [&] { project()->deleteObject(removed); } },
        { "a code deleted", [&] { project()->deleteObject(anger); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        project()->processPendingChanges();
        turn();
        // The reference: a second margin with the same source, ranges and quotations but nothing
        // kept from earlier. Its flipping and ranges repeat those of the fixture, so a difference
        // can come only from what the first margin kept.
        auto *fresh = new VKTMarginView(Rect(0, 0, 300, 400));
        fresh->setFlipped(true);
        fresh->setManagedObjectContext(project()->shared_from_this());
        fresh->setDataSource(&source);
        fresh->setLocationRange({ 0, 400 });
        fresh->setScrollRange({ 0, 400 });
        fresh->setQuotations(shown);
        // A margin collects only after it is installed in a window, so the fresh one goes into the
        // same content view and is waited for just as install() does for the first.
        content->addSubview(fresh);
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return fresh->isInstalled(); }));
        turn();
        for (VKTQuotation *q : std::as_const(shown))
            EXPECT_EQ(targets(margin, q), targets(fresh, q)) << q->numberValue();
        // Deleting a child view also takes it out of its parent, so the next case again starts
        // with the one margin under examination.
        delete fresh;
    }
    // The second quotation carries bliss and calm. Bliss was renamed to zest, so calm now sorts
    // before it; with the old name the order would be the reverse.
    EXPECT_EQ(targets(margin, shown[1]), (QList<Platform::ManagedObject *> { calm, bliss }));
}

// Of three quotations two are selected, and the label of the third is selected as well. The test
// separates deletions that change a selection, which the delegate must hear of once, from
// deletions that only shorten the list.
TEST_F(MarginViewTest, DeletingSelectedQuotationsAndLabelsTellsTheDelegateOnce)
{
    VKTQuotation *selected = quoted(1, 0, 100);
    VKTQuotation *unselected = quoted(2, 150, 200);
    VKTQuotation *kept = quoted(3, 250, 300);
    VKTTagQuotationLink *link = coding(code(u"anger"_s), kept);
    project()->processPendingChanges();
    margin->setQuotations({ selected, unselected, kept });
    install();
    const auto keptLabels = margin->subAnnotationObjectsForQuotation(kept);
    ASSERT_EQ(keptLabels.size(), 1);
    margin->setSelectedQuotations({ selected, kept });
    margin->setSelectedQuotationAssociations(keptLabels);
    EXPECT_TRUE(margin->trackViewForQuotation(selected)->isSelected());
    EXPECT_TRUE(margin->viewForEntityAssociation(keptLabels[0])->isSelected());

    // Not part of the selection: the margin drops it from its quotations without a report.
    project()->deleteObject(unselected);
    project()->processPendingChanges();
    turn();
    EXPECT_TRUE(recorder.selections.isEmpty());
    EXPECT_EQ(margin->quotations(), (QList<VKTQuotation *> { selected, kept }));

    project()->deleteObject(selected);
    // Deleted together with the selected quotation and told in one notice, so each kind of
    // selection may be reported at most once. The quotation that carried the label stays.
    project()->deleteObject(link);
    project()->processPendingChanges();
    // A scroll before the new collection places the old layout without the deleted quotation's
    // views.
    margin->clipView()->scrollToPoint({ 0, 10 });
    turn();
    ASSERT_EQ(recorder.selections.size(), 1);
    // The report carries what is left of the selection, not what was removed.
    EXPECT_EQ(recorder.selections[0], QList<VKTQuotation *> { kept });
    EXPECT_EQ(margin->selectedQuotations(), QList<VKTQuotation *> { kept });
    ASSERT_EQ(recorder.associationSelections.size(), 1);
    // The only selected label went with its coding, so the report is there but its list is empty.
    EXPECT_TRUE(recorder.associationSelections[0].isEmpty());
    EXPECT_EQ(margin->quotations(), QList<VKTQuotation *> { kept });
    EXPECT_TRUE(margin->subAnnotationObjectsForQuotation(kept).isEmpty());
}

// A network gets a label on a quotation because something shown there belongs to it. Here that is
// the code alone, so switching code labels off must take the network's label away too.
TEST_F(MarginViewTest, NetworkLabelsFollowWhatTheLabelsShow)
{
    VKTQuotation *q = quoted(1, 0, 100);
    VKTTag *tag = code(u"anger"_s);
    coding(tag, q);
    auto *network = VKTNetwork::insertInManagedObjectContext(project());
    network->setName(u"Feelings"_s);
    // The node is what places the code in the network. The quotation itself has no node there, so
    // it gives no reason of its own for a network label.
    auto *node = VKTTagNode::insertInManagedObjectContext(project());
    node->setNetwork(network);
    node->setRepresentedEntity(tag);
    project()->processPendingChanges();
    margin->setQuotations({ q });
    margin->setShowNetworks(true);
    margin->setShowTagLinks(false);
    install();
    // Only the code is in the network, and code labels are off.
    EXPECT_TRUE(margin->subAnnotationObjectsForQuotation(q).isEmpty());

    margin->setShowTagLinks(true);
    turn();
    const auto labels = margin->subAnnotationObjectsForQuotation(q);
    ASSERT_EQ(labels.size(), 2);
    // Code labels come before network labels, so the network is the second of the two.
    EXPECT_EQ(labels[1]->target(), network);
    EXPECT_NE(margin->viewForEntityAssociation(labels[1]), nullptr);
}

TEST_F(MarginViewTest, GlobalFiltersOfItsOwnControllerOnly)
{
    // Two variables that serve only as distinct addresses for the sender of the notification.
    // Their values are not read.
    int controller = 0, other = 0;
    source.controller = &controller;
    margin->setQuotations({ quoted(1, 0, 100) });
    install();
    const struct
    {
        // A notification without a sender counts as foreign too: the margin must compare the
        // sender with its own controller and not take null to mean everybody.
        const void *sender;
        quint64 collections;
    } cases[] = { { &controller, 1 }, { &other, 0 }, { nullptr, 0 } };
    for (const auto &c : cases) {
        const quint64 before = margin->counters().collections;
        Platform::NotificationCenter::defaultCenter().post(
            u"VKTGlobalFiltersDidChangeNotification"_s, c.sender);
        turn();
        EXPECT_EQ(margin->counters().collections - before, c.collections);
    }
}

// Checks that range changes are laid out at once, without a turn between the call and the counter,
// and then the relation between scroll range, scroll location and clip view.
TEST_F(MarginViewTest, RangesAndScrollLocation)
{
    margin->setQuotations({ quoted(1, 0, 100) });
    install();

    // A change under the tolerance lays out nothing; one at it does.
    quint64 layouts = margin->counters().layouts;
    // Both ends move by 0.00005, which is under the tolerance, so the layout counter must stand
    // still.
    margin->setLocationRange({ 0.00005, 400.00005 });
    EXPECT_EQ(margin->counters().layouts, layouts);
    margin->setLocationRange({ 0, 200 });
    EXPECT_EQ(margin->counters().layouts, layouts + 1);
    margin->setScrollRange({ 0, 800 });
    EXPECT_EQ(margin->counters().layouts, layouts + 2);

    // The clip view follows the scroll location, and the location stays as set: the clip view's
    // scroll does not write it back (the delegate hears the value it set, nothing else).
    margin->setScrollRange({ 100, 900 });
    recorder.scrollLocations.clear();
    margin->setScrollLocation(150);
    // The clip view's origin is the location less the start of the scroll range: 150 - 100 = 50.
    EXPECT_EQ(margin->clipView()->bounds().origin.y, 50);
    EXPECT_EQ(margin->scrollLocation(), 150);
    // The number of reports is left open, including none. What counts is that no report carries
    // another value, such as one computed back from the clip view.
    for (const double told : std::as_const(recorder.scrollLocations))
        EXPECT_EQ(told, 150);

    // Scrolling the clip view tells the delegate the new location.
    recorder.scrollLocations.clear();
    margin->clipView()->scrollToPoint({ 0, 80 });
    ASSERT_FALSE(recorder.scrollLocations.isEmpty());
    // The way back adds the start of the range again: 80 + 100 = 180.
    EXPECT_EQ(recorder.scrollLocations.last(), 180);
    EXPECT_EQ(margin->scrollLocation(), 180);
}

// A scroll range taller than the margin (a map zoomed in, a long PDF) brings the vertical scroll
// bar, which narrows the clip view: the content follows it, so no horizontal bar comes with it.
TEST_F(MarginViewTest, AVerticalScrollBarBringsNoHorizontalOne)
{
    margin->setQuotations({ quoted(1, 0, 100) });
    install();
    margin->setScrollRange({ 0, 4000 });
    Platform::ScrollView *scroll = margin->scrollView();
    // The bar appears through later events, so the test waits for it. The turn that follows lets
    // the content take up the narrower clip view before the widths are compared.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        return scroll->verticalScrollBar()->isVisible() && margin->counters().collections > 0;
    }));
    turn();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
        << "content " << margin->documentView()->frame().size.width << ", clip "
        << margin->clipView()->bounds().size.width;
    // A hidden bar could still have a range to scroll in. A maximum of zero shows that the content
    // really fits.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(margin->documentView()->frame().size.width, margin->clipView()->bounds().size.width);
    // Back within the margin's height: the bar goes and the content takes the whole width.
    margin->setScrollRange({ 0, 400 });
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return !scroll->verticalScrollBar()->isVisible(); }));
    turn();
    // The full width of the margin, which the clip view has again once the vertical bar is gone.
    EXPECT_EQ(margin->documentView()->frame().size.width, 300);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

// The owner scrolls a margin that has not collected its labels yet (an editor opening on a text
// that is already scrolled): the clip view goes there at once, and the first collection leaves it
// there, so the delegate never hears a clamped location it would follow.
TEST_F(MarginViewTest, AScrollBeforeTheFirstCollectionHolds)
{
    margin->setQuotations({ quoted(1, 0, 100) });
    window.show();
    ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return margin->isInstalled(); }));
    // The state the rest of the test depends on: installed, but nothing collected. This is why the
    // test does not use install(), whose extra turn would run the collection.
    ASSERT_EQ(margin->counters().collections, 0u) << "the collection waits for the next turn";
    margin->setScrollRange({ 0, 4000 });
    margin->setScrollLocation(1500);
    // Checked without a turn in between: the position must hold at once. The range starts at 0 and
    // is 4000 long, so in a margin 400 high 1500 lies well within the 3600 that can be scrolled.
    EXPECT_EQ(margin->clipView()->bounds().origin.y, 1500);
    recorder.scrollLocations.clear();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([this] { return margin->counters().collections > 0; }));
    turn();
    EXPECT_EQ(margin->clipView()->bounds().origin.y, 1500);
    EXPECT_EQ(margin->scrollLocation(), 1500);
    for (const double told : std::as_const(recorder.scrollLocations))
        EXPECT_EQ(told, 1500);
}

// Tells the two kinds of bad number apart. A value that is not a number is reported and dropped;
// an infinite one is reported and kept, and the margin has to recover when a finite range follows.
TEST_F(MarginViewTest, NotANumberKeepsThePreviousValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    margin->setQuotations({ quoted(1, 0, 100) });
    install();
    Platform::CapturingDiagnosticsSink sink;
    // Compares only the end of a line, since the message may have other text in front of the
    // assertion.
    const auto failed = [&sink](const QString &message) {
        for (const auto &line : sink.lines())
            if (line.message.endsWith(u"FAILED ASSERTION: "_s + message))
                return true;
        return false;
    };

    // Each end is tried on its own: one bad end rejects the whole range, so the good value 10 is
    // not taken either.
    margin->setLocationRange({ nan, 10 });
    margin->setLocationRange({ 0, nan });
    EXPECT_EQ(margin->locationRange().minimum, 0);
    EXPECT_EQ(margin->locationRange().maximum, 400);
    margin->setScrollRange({ nan, nan });
    EXPECT_EQ(margin->scrollRange().maximum, 400);
    margin->setScrollLocation(nan);
    EXPECT_EQ(margin->scrollLocation(), 0);
    // Four bad calls, four events. The scroll range with two bad ends is reported once and not
    // twice.
    EXPECT_EQ(sink.events().size(), 4);
    EXPECT_TRUE(failed(u"Invalid value for minimum of location range"_s));

    // Infinite values are kept, with their own messages, and lay out nothing visible.
    margin->setLocationRange({ 0, inf });
    // Read back unchanged, so the owner sees the value it set although the margin can lay out
    // nothing with it.
    EXPECT_EQ(margin->locationRange().maximum, inf);
    EXPECT_TRUE(failed(u"Invalid location range: {0.000000, inf}"_s));
    margin->setScrollLocation(inf);
    EXPECT_TRUE(failed(u"Invalid scroll location: inf"_s));
    margin->setLocationRange({ 0, 400 });
    turn();
    // After the finite range returns the bar is there again, so the infinite one has left nothing
    // behind in the layout.
    EXPECT_EQ(shownBars().size(), 1);
}

// A clip view that follows its document's size at once, as a scroll area does that sets its
// scroll bars synchronously: the resize of the document tells the margin inside the pass.
class SynchronousClipView : public QObject
{
public:
    // Watches the document view of the given margin, which it does not own. Qt drops the filter
    // when either object is destroyed, so it can live on the stack of a test.
    explicit SynchronousClipView(VKTMarginView *margin)
        : m_margin(margin)
    {
        margin->documentView()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Posts the bounds change while the resize is still being delivered, which brings the
        // margin its own notification in the middle of its frame pass. The cast matters because
        // the sender is compared as an address, and a base class pointer may differ from that of
        // the derived object.
        if (event->type() == QEvent::Resize)
            Platform::NotificationCenter::defaultCenter().post(
                Platform::NSViewBoundsDidChangeNotification,
                static_cast<const Platform::View *>(m_margin->clipView()));
        // Lets the document view handle the resize as usual; returning true would swallow the
        // event.
        return false;
    }

private:
    VKTMarginView *m_margin;
};

// The frame pass resizes the document, and the resize comes back to the margin as a scroll. The
// request made there must be kept until the running pass is over, or the pass would work on frames
// that change under it.
TEST_F(MarginViewTest, AFramePassAskedForDuringAPassRunsAfterIt)
{
    margin->setQuotations({ quoted(1, 0, 100), quoted(2, 50, 300) });
    install();
    SynchronousClipView follower(margin);

    quint64 passesWhenTold = 0;
    bool toldDuringAPass = false;
    // Acts on the first report only. Its own request for a pass could otherwise lead to further
    // reports and spoil the count.
    recorder.onScroll = [&](VKTMarginView *m) {
        if (passesWhenTold)
            return;
        passesWhenTold = m->counters().framePasses;
        // A pass asked for now runs at once unless one is running.
        m->updateAnnotationViewFrames();
        // If the counter has not moved, the request was put off, which means a pass was still
        // running when the delegate was told.
        toldDuringAPass = m->counters().framePasses == passesWhenTold;
    };
    const quint64 before = margin->counters().framePasses;
    margin->setScrollRange({ 0, 2000 });
    // The function holds references to locals of this test, and the recorder outlives them.
    recorder.onScroll = nullptr;
    ASSERT_NE(passesWhenTold, 0u);
    // The report made inside the pass waited for it: the pass ran once more, then the delegate
    // was told.
    EXPECT_FALSE(toldDuringAPass);
    // One pass for the new scroll range and one for the request its resize made; both are done
    // when the delegate hears of it.
    EXPECT_EQ(passesWhenTold, before + 2);
    // The third pass is the one the callback asked for, which ran at once because none was
    // running.
    EXPECT_EQ(margin->counters().framePasses, before + 3);
    EXPECT_EQ(margin->documentView()->frame().size.height, 2000);
}

// Three bars that overlap in pairs, two labels on the first. The numbers pin the layout as it
// arrives in the views, so a change of a margin or a label height shows here first.
TEST_F(MarginViewTest, PlacesBarsInTracksWithLabelsBelowTheirTop)
{
    VKTQuotation *q1 = quoted(1, 0, 100);
    VKTQuotation *q2 = quoted(2, 50, 150);
    VKTQuotation *q3 = quoted(3, 20, 150);
    coding(code(u"anger"_s), q1);
    coding(code(u"joy"_s), q1);
    project()->processPendingChanges();
    margin->setQuotations({ q1, q2, q3 });
    install();

    const auto sorted = margin->sortedQuotations();
    ASSERT_EQ(sorted.size(), 3);
    const auto &layout = *margin->layout();
    QHash<VKTQuotation *, quint64> tracks;
    // The layout's tracks run parallel to sortedQuotations(), not to the list given to the margin,
    // so the two are paired by index here before anything is looked up.
    for (qsizetype i = 0; i < sorted.size(); ++i)
        tracks.insert(sorted[i], layout.tracks[size_t(i)]);
    EXPECT_EQ(tracks.value(q1), 0u);
    EXPECT_EQ(tracks.value(q2), 1u);
    // Divided by 20 as in the picture test below, the numbers give 0 for the first two quotations
    // (0 and 1) and 1 for the third (20). The third, from 20 to 150, overlaps both others and
    // lands in a track of its own.
    EXPECT_EQ(tracks.value(q3), 20u);

    VKTAnnotationView *bar = margin->annotationViewForQuotation(q1);
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_EQ(bar->frame().size.height, 100);
    const auto labels = margin->subAnnotationObjectsForQuotation(q1);
    ASSERT_EQ(labels.size(), 2);
    const Rect first = margin->viewForEntityAssociation(labels[0])->frame();
    const Rect second = margin->viewForEntityAssociation(labels[1])->frame();
    EXPECT_EQ(first.origin.x, 19);
    EXPECT_EQ(first.size.height, 15);
    // Labels hang from the top edge of a bar that is 100 high. The first spans 83 to 98, which
    // leaves 2 points above it; the second, at 66, ends at 81 and leaves the same gap below the
    // first.
    EXPECT_EQ(first.origin.y, 100 - 17);
    EXPECT_EQ(second.origin.y, 100 - 34);
    // Higher tracks lie above lower ones.
    const auto bars = shownBars();
    ASSERT_EQ(bars.size(), 3);
    // The third quotation has the highest track number, so its bar must be the last child of the
    // document view and lie on top.
    EXPECT_EQ(bars.last(), margin->annotationViewForQuotation(q3));
}

// A margin narrower than a track: the label ends inside the margin and its title is shortened
// with an ellipsis ("Studen…"), never cut by the margin's edge ("Student engagemen"); as wide as
// the track again, the whole title shows.
TEST_F(MarginViewTest, ALabelWiderThanTheMarginShortensItsTitle)
{
    VKTQuotation *q = quoted(1, 0, 100);
    coding(code(u"Student engagement"_s), q);
    project()->processPendingChanges();
    margin->setQuotations({ q });
    // Narrowed before installation, so the first layout already has to deal with a track wider
    // than the margin.
    margin->setFrame(Rect(0, 0, 100, 400));
    install();
    const auto labels = margin->subAnnotationObjectsForQuotation(q);
    ASSERT_EQ(labels.size(), 1);
    VKTSubAnnotationView *label = margin->viewForEntityAssociation(labels[0]);
    ASSERT_TRUE(label);
    ASSERT_GT(margin->layout()->maxWidth, 100) << "the track is wider than the margin";
    // Runs a turn on each call, because the title is set again only after the label's width has
    // changed. A label without a title counts as empty text.
    const auto shown = [&] {
        turn();
        return label->title() ? label->title()->string() : QString();
    };
    // The label's own frame is relative to its bar, so it is converted to the margin's coordinates
    // before it is compared with the margin's right edge. At most 97 of the 100 points may be
    // used.
    const Rect inMargin = label->convertRectToView(label->bounds(), margin);
    EXPECT_LE(inMargin.maxX(), 100 - 3);
    EXPECT_TRUE(shown().startsWith(u"Stud"_s) && shown().contains(u"\u2026"_s))
        << shown().toStdString();

    margin->setFrame(Rect(0, 0, 300, 400));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return shown() == u"Student engagement"_s; }))
        << shown().toStdString();
}

// Both requests come before there are any bars and are kept in order. The empty quotation at 10 is
// asked for first and the far one second, so the far one must be in view at the end.
TEST_F(MarginViewTest, ScrollingToAQuotationWaitsForTheBars)
{
    VKTQuotation *far = quoted(1, 3000, 3100);
    // An extent of no length, to see that a request for it does not hold up the one behind it.
    VKTQuotation *empty = quoted(2, 10, 10);
    margin->setLocationRange({ 0, 4000 });
    margin->setScrollRange({ 0, 4000 });
    margin->setQuotations({ far, empty });
    margin->scrollToQuotation(empty, false);
    margin->scrollToQuotation(far, false);
    install();
    turn();
    const Rect visible = margin->clipView()->bounds();
    // The visible part has to contain the whole bar from 3000 to 3100. The test leaves open where
    // in the visible part it lands.
    EXPECT_LE(visible.origin.y, 3000);
    EXPECT_GE(visible.origin.y + visible.size.height, 3100);
    // The waiting scrolls ran at the end of the first collection, which they did not start again.
    EXPECT_EQ(margin->counters().collections, 1u);
}

// The margin does not own its data source. The inner block ends the source's life while the margin
// still has it set, and the margin must afterwards hold null rather than the old address.
TEST_F(MarginViewTest, ADataSourceDestroyedFirstIsForgotten)
{
    margin->setQuotations({ quoted(1, 0, 100) });
    {
        MarginSource shortLived;
        margin->setDataSource(&shortLived);
    }
    EXPECT_EQ(margin->dataSource(), nullptr);
    install();
    // With no source there are no extents to ask for, so the reload has to leave the margin
    // without bars.
    margin->reloadLocations();
    EXPECT_TRUE(shownBars().isEmpty());
}

// Coding one more passage among coded quotations, and taking the coding back: the margin gathers
// and measures only the new quotation's label, also though every link names the one relation
// each coding changes; the other quotations keep their labels and widths.
TEST_F(MarginViewTest, ANewCodedQuotationCollectsAndMeasuresOnlyItsOwnLabel)
{
    // The one relation that all the codings share. Each new coding changes it, so a margin that
    // collected again for every label whose relation changed would do all ten quotations over.
    auto *relation = VKTRelation::insertInManagedObjectContext(project());
    relation->setName(u"is coded with"_s);
    QList<VKTQuotation *> listed;
    // Ten quotations of 50 units from 100 to 1050, so the space from 0 to 100 stays free for the
    // one that is added.
    for (int i = 0; i < 10; ++i) {
        VKTQuotation *q = quoted(quint64(i + 1), i * 100 + 100, i * 100 + 150);
        coding(code(u"code %1"_s.arg(i)), q)->setRelation(relation);
        listed.append(q);
    }
    project()->processPendingChanges();
    margin->setQuotations(listed);
    install();
    // Waits for the margin's delayed update itself instead of counting turns, so the counters are
    // read when no collection is outstanding.
    const auto settled = [this] {
        return TavrelTest::processEventsUntil(
            [this] { return !margin->updateAnnotationViewsInvocation()->isPending(); });
    };

    struct Case
    {
        const char *what;
        // Whether the new quotation is listed before the context tells of the coding.
        bool listedFirst;
    };
    const Case cases[] = { { "listed after the change is told", false },
                           { "listed before the change is told", true } };
    quint64 number = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of all the counters, taken before the quotation is made, so that the differences
        // cover everything the coding causes.
        const VKTMarginView::Counters before = margin->counters();
        // At the top, where the margin makes views.
        VKTQuotation *added = quoted(++number, 0, 50);
        coding(code(u"new %1"_s.arg(number)), added)->setRelation(relation);
        QList<VKTQuotation *> withAdded = listed;
        withAdded.append(added);
        if (c.listedFirst)
            margin->setQuotations(withAdded);
        project()->processPendingChanges();
        // Given again in the case that listed it earlier: repeating the same list must not cost a
        // further collection.
        margin->setQuotations(withAdded);
        ASSERT_TRUE(settled());
        const VKTMarginView::Counters after = margin->counters();
        EXPECT_EQ(after.collections - before.collections, 1);
        // One quotation collected and one label measured, although eleven quotations are listed by
        // now.
        EXPECT_EQ(after.quotationsCollected - before.quotationsCollected, 1);
        EXPECT_EQ(after.labelsMeasured - before.labelsMeasured, 1);
        ASSERT_EQ(margin->subAnnotationObjectsForQuotation(added).size(), 1);
        EXPECT_NE(margin->viewForEntityAssociation(
                      margin->subAnnotationObjectsForQuotation(added).first()),
                  nullptr);
        // The ones left alone must still have their labels; low counters would mean little if the
        // labels had been dropped.
        for (VKTQuotation *q : std::as_const(listed))
            EXPECT_EQ(margin->subAnnotationObjectsForQuotation(q).size(), 1);

        // The coding taken back: the margin lets go of the quotation and measures nothing.
        project()->deleteObject(added);
        project()->processPendingChanges();
        margin->setQuotations(listed);
        ASSERT_TRUE(settled());
        // Compared with the count after the coding was added: taking a quotation out measures
        // nothing for those that remain.
        EXPECT_EQ(margin->counters().labelsMeasured, after.labelsMeasured);
        EXPECT_TRUE(margin->subAnnotationObjectsForQuotation(added).isEmpty());
        EXPECT_EQ(margin->annotationViewForQuotation(added), nullptr);
    }
}

// Widths of labels are kept between collections. A renamed code must drop its own, or its track
// would stay as narrow as the old name.
TEST_F(MarginViewTest, ARenamedCodeIsMeasuredAgain)
{
    VKTQuotation *q = quoted(1, 0, 100);
    VKTQuotation *other = quoted(2, 200, 300);
    VKTTag *tag = code(u"a"_s);
    VKTTag *untouched = code(u"b"_s);
    coding(tag, q);
    coding(untouched, other);
    project()->processPendingChanges();
    margin->setQuotations({ q, other });
    install();
    // Both names have one letter, so the track starts out narrow and the growth can come only from
    // the rename.
    const double narrow = margin->layout()->trackWidths[0];

    tag->setName(u"a name long enough to need a much wider track than one letter"_s);
    project()->processPendingChanges();
    turn();
    EXPECT_GT(margin->layout()->trackWidths[0], narrow);
    // The long name reaches the widest a track gets. The test on the ignored network name further
    // down ends at the same 200.
    EXPECT_EQ(margin->layout()->trackWidths[0], 200);
}

// The relation's name is part of a hyperlink's label although neither quotation changes, so a
// margin that looked only at the link's two ends would miss the rename.
TEST_F(MarginViewTest, ARenamedRelationIsMeasuredAgain)
{
    VKTQuotation *q = quoted(1, 0, 100);
    VKTQuotation *other = quoted(2, 200, 300);
    auto *relation = VKTRelation::insertInManagedObjectContext(project());
    relation->setName(u"is"_s);
    relation->setRelationType(quint64(2));
    auto *hyperlink = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
    // Both ends are listed, so the hyperlink has a label at each of them and both depend on the
    // relation's name.
    hyperlink->setSource(q);
    hyperlink->setTarget(other);
    hyperlink->setRelation(relation);
    project()->processPendingChanges();
    margin->setQuotations({ q, other });
    install();
    const double narrow = margin->layout()->trackWidths[0];

    // Only the relation changes: the labels whose links carry it are measured again.
    relation->setName(u"explains in more words than the label had room for"_s);
    project()->processPendingChanges();
    turn();
    EXPECT_GT(margin->layout()->trackWidths[0], narrow);
}

// Every label that shows a renamed code or a renamed relation shows the new name afterwards, also
// where another label shows the same title under a code left alone.
TEST_F(MarginViewTest, EveryLabelOfARenamedCodeOrRelationShowsTheNewName)
{
    VKTQuotation *q = quoted(1, 0, 100);
    VKTQuotation *other = quoted(2, 200, 300);
    VKTQuotation *third = quoted(3, 400, 500);
    VKTTag *tag = code(u"a"_s);
    // A second code with the same name. Its label shows the same text as the first one's, so a
    // margin that found labels by their title would rename this one too.
    VKTTag *twin = code(u"a"_s);
    coding(tag, q);
    coding(tag, other);
    coding(twin, third);
    auto *relation = VKTRelation::insertInManagedObjectContext(project());
    relation->setName(u"is"_s);
    relation->setRelationType(quint64(2));
    auto *hyperlink = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
    hyperlink->setSource(q);
    hyperlink->setTarget(third);
    hyperlink->setRelation(relation);
    project()->processPendingChanges();
    margin->setQuotations({ q, other, third });
    install();
    // The titles as the views really show them, not as the model has them. A label without a view
    // or a title gives a dash, so it fails the count instead of going unnoticed. Sorting makes the
    // result independent of label order.
    const auto shown = [this](VKTQuotation *quotation) {
        QStringList titles;
        for (const auto &object : margin->subAnnotationObjectsForQuotation(quotation)) {
            VKTSubAnnotationView *view = margin->viewForEntityAssociation(object);
            titles.append(view && view->title() ? view->title()->string() : u"-"_s);
        }
        titles.sort();
        return titles;
    };
    const auto mentions = [](const QStringList &titles, const QString &text) {
        return std::count_if(titles.cbegin(), titles.cend(),
                             [&](const QString &title) { return title.contains(text); });
    };
    // Only the hyperlink's label holds this text at the start: the code is called a, which does
    // not contain it.
    ASSERT_EQ(mentions(shown(q), u"is"_s), 1);

    tag->setName(u"renamed"_s);
    project()->processPendingChanges();
    turn();
    EXPECT_EQ(mentions(shown(q), u"renamed"_s), 1);
    EXPECT_EQ(mentions(shown(other), u"renamed"_s), 1);
    EXPECT_EQ(mentions(shown(third), u"renamed"_s), 0) << "the other code named a";

    relation->setName(u"explains"_s);
    project()->processPendingChanges();
    turn();
    EXPECT_EQ(mentions(shown(q), u"explains"_s), 1);
    // The hyperlink runs from the first quotation to the third, so the new relation name has to
    // appear at its target as well as at its source.
    EXPECT_EQ(mentions(shown(third), u"explains"_s), 1);
    // The second rename must leave the result of the first in place.
    EXPECT_EQ(mentions(shown(q), u"renamed"_s), 1);
}

// A change the margin ignores (a network renamed) still counts when a later change collects: the
// network label is measured again then, as it would be had every width been dropped.
TEST_F(MarginViewTest, AnIgnoredRenameIsMeasuredAtTheNextCollection)
{
    VKTQuotation *q = quoted(1, 0, 100);
    VKTTag *tag = code(u"a"_s);
    coding(tag, q);
    auto *network = VKTNetwork::insertInManagedObjectContext(project());
    network->setName(u"n"_s);
    // This time the quotation itself is in the network, so its label does not depend on the code.
    auto *node = VKTQuotationNode::insertInManagedObjectContext(project());
    node->setNetwork(network);
    node->setRepresentedEntity(q);
    project()->processPendingChanges();
    margin->setShowNetworks(true);
    margin->setQuotations({ q });
    install();
    ASSERT_EQ(margin->subAnnotationObjectsForQuotation(q).size(), 2);
    const double narrow = margin->layout()->trackWidths[0];
    // Guards the rest of the test: if the track were at its full width already, the long name
    // could not widen it.
    ASSERT_LT(narrow, 200);

    const quint64 before = margin->counters().collections;
    network->setName(u"a network name long enough to need the widest track there is"_s);
    project()->processPendingChanges();
    turn();
    // The rename alone starts no collection. The margin only has to remember that the width it
    // keeps for this label is out of date.
    EXPECT_EQ(margin->counters().collections, before);

    // From one letter to another, which cannot widen the track. The jump to 200 below therefore
    // comes from the network's name and shows that the earlier rename was remembered.
    tag->setName(u"b"_s);
    project()->processPendingChanges();
    turn();
    EXPECT_EQ(margin->counters().collections, before + 1);
    EXPECT_EQ(margin->layout()->trackWidths[0], 200);
}

// Content coordinates that grow upwards: the bars are made and shown, and the labels still hang
// from the top of their bar.
TEST_F(MarginViewTest, AnUnflippedMarginPlacesItsBars)
{
    // Set before installation, so the bars are made in this direction from the start and not
    // turned over later.
    margin->setFlipped(false);
    VKTQuotation *q = quoted(1, 0, 100);
    coding(code(u"anger"_s), q);
    project()->processPendingChanges();
    margin->setQuotations({ q });
    install();
    VKTAnnotationView *bar = margin->annotationViewForQuotation(q);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(margin->documentView()->isFlipped());
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_EQ(bar->frame().size.height, 100);
    const auto labels = margin->subAnnotationObjectsForQuotation(q);
    ASSERT_EQ(labels.size(), 1);
    // The same 83 as in the flipped margin: a label's place is counted from the top of its bar,
    // whichever way the content grows.
    EXPECT_EQ(margin->viewForEntityAssociation(labels[0])->frame().origin.y, 100 - 17);
}

// Follows the life of a view over a long document: made when its bar comes near the visible part,
// hidden when it leaves, removed at the next collection, made again on return. The layout knows
// every bar throughout.
TEST_F(MarginViewTest, ViewsAreMadeForBarsNearTheVisiblePart)
{
    margin->setLocationRange({ 0, 10000 });
    margin->setScrollRange({ 0, 10000 });
    // One bar at the very top and one at 9000, more than twenty times the height of the margin
    // away, so the two are not near the visible part together.
    VKTQuotation *near = quoted(1, 0, 100);
    VKTQuotation *far = quoted(2, 9000, 9100);
    coding(code(u"anger"_s), far);
    project()->processPendingChanges();
    margin->setQuotations({ near, far });
    install();
    EXPECT_NE(margin->annotationViewForQuotation(near), nullptr);
    EXPECT_EQ(margin->annotationViewForQuotation(far), nullptr);
    // The layout holds both all the same.
    EXPECT_EQ(margin->sortedQuotations().size(), 2);

    margin->setScrollLocation(8800);
    // Scrolled to 8800, the margin shows up to 9200, which contains the far bar. There is no turn
    // in between, so the scroll itself has to make the view.
    ASSERT_NE(margin->annotationViewForQuotation(far), nullptr);
    EXPECT_FALSE(margin->annotationViewForQuotation(far)->isHidden());
    // Still there but hidden. Scrolling removes no views; that is left to the next collection.
    EXPECT_TRUE(margin->annotationViewForQuotation(near)->isHidden());
    const auto labels = margin->subAnnotationObjectsForQuotation(far);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_NE(margin->viewForEntityAssociation(labels[0]), nullptr);

    // The next collection keeps only the views in use: those scrolled away go.
    margin->setShowMemoLinks(false);
    // Switching off a kind of label is used here merely to cause a collection. No memo is linked,
    // so no label changes by it.
    turn();
    EXPECT_EQ(margin->annotationViewForQuotation(near), nullptr);
    EXPECT_NE(margin->annotationViewForQuotation(far), nullptr);
    // Scrolling back makes them again.
    margin->setScrollLocation(0);
    ASSERT_NE(margin->annotationViewForQuotation(near), nullptr);
    EXPECT_FALSE(margin->annotationViewForQuotation(near)->isHidden());
}

// Three quotations, two of them overlapping and one with three codes, drawn offscreen: three
// bars in two tracks, the code labels in their colours, the name strip of the first.
TEST_F(MarginViewTest, ThePictureShowsBarsInTracksWithColouredLabels)
{
    VKTQuotation *first = quoted(2, 0, 120, u"Opening"_s);
    VKTQuotation *overlapping = quoted(3, 40, 200, u"Middle"_s);
    VKTQuotation *alone = quoted(4, 260, 320, u"End"_s);
    // Each string serves as the name of a code and as its colour.
    const char *colours[] = { "#FF0000", "#00A000", "#0000FF" };
    QList<VKTTag *> codes;
    for (const char *colour : colours) {
        VKTTag *tag = code(QString::fromLatin1(colour));
        tag->setColor(VKTColor::colorFromString(QString::fromLatin1(colour), project()));
        coding(tag, first);
        codes.append(tag);
    }
    coding(codes[0], overlapping);
    coding(codes[1], alone);
    // Changes the document's number from 3 to 1, so the name strip checked below has to read 1:2
    // and not 3:2.
    interview->setNumberValue(1);
    project()->processPendingChanges();
    margin->setQuotations({ first, overlapping, alone });
    install();

    const auto sorted = margin->sortedQuotations();
    // Dividing by 20 turns the track numbers into the tracks seen in the picture. Three bars in
    // two of them mean that only the overlapping pair was moved apart.
    QSet<quint64> trackIndexes;
    for (qsizetype i = 0; i < sorted.size(); ++i)
        trackIndexes.insert(margin->layout()->tracks[size_t(i)] / 20);
    EXPECT_EQ(trackIndexes.size(), 2);
    EXPECT_EQ(shownBars().size(), 3);
    EXPECT_TRUE(margin->trackViewForQuotation(first)->name().startsWith(u"1:2 "_s));

    const QImage picture = margin->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Written to the temporary directory for somebody who wants to look at it. The checks use the
    // picture in memory, and a failed save does not fail the test.
    picture.save(QDir::temp().filePath(u"tavrel-margin.png"_s));
    // Each code label shows its colour somewhere inside its frame.
    const auto labels = margin->subAnnotationObjectsForQuotation(first);
    ASSERT_EQ(labels.size(), 3);
    for (const auto &label : labels) {
        VKTSubAnnotationView *view = margin->viewForEntityAssociation(label);
        ASSERT_NE(view, nullptr);
        const QColor wanted(static_cast<VKTTag *>(label->target())->color()->backgroundNSColor());
        // The label's rectangle in the coordinates of the margin, which are those of the picture.
        const QRect area = view->rect().translated(view->mapTo(margin, QPoint()));
        bool found = false;
        // Stops at the first pixel that fits. Each channel may differ by less than 40, so text
        // smoothing or a light blend with the background does not hide the colour.
        for (int y = area.top(); y <= area.bottom() && !found; ++y)
            for (int x = area.left(); x <= area.right() && !found; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                found = std::abs(pixel.red() - wanted.red()) < 40
                    && std::abs(pixel.green() - wanted.green()) < 40
                    && std::abs(pixel.blue() - wanted.blue()) < 40;
            }
        EXPECT_TRUE(found) << qPrintable(wanted.name());
    }
}

// Three codes on one quotation, and three groups: a with b, b with c, and c alone. Filters given
// together narrow each other down, and the group labels have to follow the codes that remain.
TEST_F(MarginViewTest, CodeFiltersLimitCodeAndCodeGroupLabels)
{
    VKTQuotation *q = quoted(1, 0, 100);
    VKTTag *a = code(u"a"_s), *b = code(u"b"_s), *c = code(u"c"_s);
    for (VKTTag *tag : { a, b, c })
        coding(tag, q);
    const auto group = [this](const QString &name, const QList<VKTTag *> &tags) {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(project());
        made->setName(name);
        // The type says what kind of entity the group holds; it is set before the codes are put
        // in.
        made->setItemEntityTypeValue(VKTEntityTypeTag);
        made->setIncludedTags(tags);
        return made;
    };
    VKTEntityGroup *ab = group(u"ab"_s, { a, b });
    VKTEntityGroup *bc = group(u"bc"_s, { b, c });
    VKTEntityGroup *onlyC = group(u"only c"_s, { c });
    project()->processPendingChanges();
    const VKTResultType groupsOfCodes { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
    const VKTResultType codes { VKTEntityTypeTag, 0, 0, 0 };
    // Wraps a group in two steps: an inner filter of codes by that group, then a concrete filter
    // that yields codes.
    const auto filterFor = [&](VKTEntityGroup *g) {
        return VKTConcreteEntityFilter::make(VKTEntityFilter::make({ g }, groupsOfCodes, 0), codes);
    };
    // A set, since this test is about which labels there are and not about their order.
    const auto targets = [this, q] {
        QSet<Platform::ManagedObject *> shown;
        for (const auto &label : margin->subAnnotationObjectsForQuotation(q))
            shown.insert(label->target());
        return shown;
    };
    margin->setQuotations({ q });
    install();

    // Two code filters: the codes in both.
    margin->setConcreteEntityFilters({ filterFor(ab), filterFor(bc) });
    turn();
    // The filters are evaluated outside the margin, so their result needs time to arrive; the turn
    // after it lets the margin collect with the result.
    settle();
    turn();
    // The groups ab and bc have only b in common, so a and c lose their labels.
    EXPECT_EQ(targets(), (QSet<Platform::ManagedObject *> { b }));

    // One filter with group labels on: groups only of codes outside it get no label.
    margin->setConcreteEntityFilters({ filterFor(ab) });
    margin->setShowTagGroups(true);
    // The quotation's codes, then their groups, are computed by passes of the query context,
    // each of which makes the margin collect again.
    for (int pass = 0; pass < 3; ++pass) {
        turn();
        settle();
    }
    turn();
    // The filter leaves a and b. Group ab holds both and group bc holds b, so both groups get a
    // label, although bc also holds the filtered c.
    EXPECT_EQ(targets(), (QSet<Platform::ManagedObject *> { a, b, ab, bc }));
    // The third group holds nothing but c, which the filter excludes, so the group goes with it.
    EXPECT_FALSE(targets().contains(onlyC));
}

// Four extents that a layout cannot use as they are: a start that is not a number, an infinite
// end, ends in reverse order, and a place far beyond the range. One of them can still be drawn.
TEST_F(MarginViewTest, BadExtentsFromTheDataSourceBreakNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    VKTQuotation *notANumber = quoted(1, nan, 50);
    VKTQuotation *infinite = quoted(2, 0, inf);
    VKTQuotation *reversed = quoted(3, 100, 0);
    VKTQuotation *farOutside = quoted(4, 1e12, 1e12 + 10);
    margin->setQuotations({ notANumber, infinite, reversed, farOutside });
    install();
    ASSERT_TRUE(margin->layout().has_value());
    EXPECT_EQ(shownBars().size(), 1);
    // From 100 to 0 is read as from 0 to 100, so this one gets an ordinary bar of height 100. The
    // other three get none.
    VKTAnnotationView *bar = margin->annotationViewForQuotation(reversed);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_EQ(bar->frame().size.height, 100);
}

} // namespace

// --- Interaction -----------------------------------------------------------------------------

namespace {

// Stands in for whoever builds context menus. It answers any question with the same single item
// and records what was asked, so tests can see which object the margin passes on and whom it names
// as the target.
class MenuProvider : public VKTEntityContextMenuProviding
{
public:
    QList<Platform::MenuItem *>
    contextMenuItemsForEntities(const QList<Platform::Object *> &objects, qint64 context,
                                QObject *target) override
    {
        asked.append(objects);
        contexts.append(context);
        targets.append(target);
        return { new Platform::MenuItem(u"Open"_s, u"openEntities:"_s) };
    }
    QList<QList<Platform::Object *>> asked;
    QList<qint64> contexts;
    QList<QObject *> targets;
};

// Writes a separator as a dash, so the grouping of a menu can be compared along with its titles.
QStringList titlesOf(Platform::Menu *menu)
{
    QStringList titles;
    for (Platform::MenuItem *item : menu->items())
        titles.append(item->isSeparator() ? u"-"_s : item->title());
    return titles;
}

} // namespace

// An installed margin with two bars: one from 0 to 100 with a single code label, one from 150 to
// 250 without labels. Points are worked out from the views' real frames, so the tests do not
// depend on where the layout puts a bar horizontally.
class MarginInteractionTest : public MarginViewTest
{
protected:
    void SetUp() override
    {
        MarginViewTest::SetUp();
        coded = quoted(1, 0, 100, u"coded"_s);
        plain = quoted(2, 150, 250, u"plain"_s);
        coding(code(u"anger"_s), coded);
        project()->processPendingChanges();
        // Listed before install(), so the label taken below comes from the first collection.
        margin->setQuotations({ coded, plain });
        install();
        ASSERT_EQ(margin->subAnnotationObjectsForQuotation(coded).size(), 1);
        label = margin->subAnnotationObjectsForQuotation(coded).first();
    }

    // A point on the bar of \a q away from its labels, in the margin's coordinates.
    Platform::Point onBar(VKTQuotation *q) const
    {
        VKTAnnotationView *bar = margin->annotationViewForQuotation(q);
        // The point 8, 8 in the bar's own coordinates. Labels start 19 to the right and the first
        // one on a bar 100 high begins at 83, so the point is on the bar and misses the label.
        return margin->convertPointFromView({ 8, 8 }, bar);
    }
    Platform::Point onLabel() const
    {
        VKTSubAnnotationView *view = margin->viewForEntityAssociation(label);
        return margin->convertPointFromView({ view->bounds().midX(), view->bounds().midY() }, view);
    }
    // Beneath both bars, the lower of which ends at 250, and still inside the margin.
    Platform::Point onEmptyMargin() const { return { 150, 390 }; }

    // A pasteboard carrying \a dragged and, when given, the quotation it was dragged from.
    static Platform::Pasteboard *dragPasteboard(VKTEntity *dragged, VKTQuotation *from = nullptr)
    {
        // A name of its own for each call, so drags in different tests do not read each other's
        // contents.
        Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
        VKTManagedObjectPasteboardSupport::putManagedObject(dragged, pasteboard,
                                                            VKTPasteboardTypeManagedObjects);
        // The margin reads the origin to tell a code moved between bars from one that is new to
        // the margin.
        if (from)
            VKTManagedObjectPasteboardSupport::putManagedObject(
                from, pasteboard, VKTPasteboardTypeDragSourceManagedObjects);
        return pasteboard;
    }
    // Starts \a session and moves it over the plain bar, highlighted before the drag.
    void dragOverPlainBar(Platform::DraggingSession &session)
    {
        session.begin(QPointF(margin->mapToGlobal(QPoint(0, 0))));
        // The first move of a drag is answered from the highlight that was there before it.
        // Without this line the margin would answer it with no destination.
        margin->updateHighlightForPoint(onBar(plain));
        session.moveOver(margin, margin, QPointF(onBar(plain).x, onBar(plain).y));
    }

    VKTQuotation *coded = nullptr;
    VKTQuotation *plain = nullptr;
    VKTMarginView::LabelObject label;
};

TEST_F(MarginInteractionTest, PointsFindBarsAndLabels)
{
    // An association is reported only where a label lies, while a quotation is found on its bar
    // and on its labels alike.
    EXPECT_EQ(margin->quotationForPoint(onBar(coded)), coded);
    EXPECT_EQ(margin->quotationForPoint(onBar(plain)), plain);
    EXPECT_EQ(margin->quotationAssociationForPoint(onBar(coded)), nullptr);
    // A label gives its own quotation as well.
    EXPECT_EQ(margin->quotationForPoint(onLabel()), coded);
    EXPECT_EQ(margin->quotationAssociationForPoint(onLabel()), label);
    EXPECT_EQ(margin->quotationForPoint(onEmptyMargin()), nullptr);
    EXPECT_EQ(margin->quotationAssociationForPoint(onEmptyMargin()), nullptr);
}

// One sequence of presses, each starting from the selection the last one left. Besides the
// selection itself it pins how many reports a press causes: one for each kind that really changed,
// none for a kind that stayed the same.
TEST_F(MarginInteractionTest, PressesSelectBarsAndLabels)
{
    // Used for the place of the press and also for the expected selection, where the last two
    // names take on the meaning noted at the field below.
    enum Where { Coded, Plain, Label, Empty };
    struct Step
    {
        const char *what;
        Where where;
        Qt::KeyboardModifiers modifiers;
        bool multiple;
        Where quotations; // Empty: none, Label: plain and coded
        qsizetype labels;
        qsizetype quotationReports; // delegate reports of this step
        qsizetype labelReports;
    };
    // clang-format off
    const Step steps[] = {
        { "a label selects just that label",           Label, {},                  false, Empty, 1, 0, 1 },
        { "its bar selects it and clears the label",   Coded, {},                  false, Coded, 0, 1, 1 },
        { "the only selected bar again tells nothing", Coded, {},                  false, Coded, 0, 0, 0 },
        { "a label clears the selected quotation",     Label, {},                  false, Empty, 1, 1, 1 },
        { "the bar again clears the selected label",   Coded, {},                  false, Coded, 0, 1, 1 },
        { "without multiple selection Shift is plain", Plain, Qt::ShiftModifier,   false, Plain, 0, 1, 0 },
        { "Control adds with multiple selection",      Coded, Qt::ControlModifier, true,  Label, 0, 1, 0 },
        { "Shift removes with multiple selection",     Coded, Qt::ShiftModifier,   true,  Plain, 0, 1, 0 },
        { "Shift on empty margin keeps the selection", Empty, Qt::ShiftModifier,   true,  Plain, 0, 0, 0 },
        { "a plain click on empty margin clears it",   Empty, {},                  true,  Empty, 0, 1, 0 },
    };
    // clang-format on
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        margin->setAllowsMultipleSelection(step.multiple);
        // The recorder is not cleared between steps, so each step compares its own growth.
        const auto quotationReports = recorder.selections.size();
        const auto labelReports = recorder.associationSelections.size();
        const Platform::Point point = step.where == Coded ? onBar(coded)
            : step.where == Plain                         ? onBar(plain)
            : step.where == Label                         ? onLabel()
                                                          : onEmptyMargin();
        margin->mouseDownAt(point, step.modifiers);
        // With both bars selected the list is in the order of selection: the plain bar was there
        // first and Control added the coded one.
        const QList<VKTQuotation *> expected = step.quotations == Coded
            ? QList<VKTQuotation *> { coded }
            : step.quotations == Plain ? QList<VKTQuotation *> { plain }
            : step.quotations == Label ? QList<VKTQuotation *> { plain, coded }
                                       : QList<VKTQuotation *>();
        EXPECT_EQ(margin->selectedQuotations(), expected);
        EXPECT_EQ(margin->selectedQuotationAssociations().size(), step.labels);
        EXPECT_EQ(recorder.selections.size() - quotationReports, step.quotationReports);
        // A press on a bar while a label is selected changes both kinds, so the second step
        // expects one report of each; the third changes neither and expects none.
        EXPECT_EQ(recorder.associationSelections.size() - labelReports, step.labelReports);
    }
    // The display follows: the selected bar's name strip shows it.
    EXPECT_FALSE(margin->trackViewForQuotation(coded)->isSelected());
}

// A label lies on its bar, so a double click there could be taken for one on the quotation. The
// return value says whether the click was dealt with.
TEST_F(MarginInteractionTest, DoubleClicksOnALabelAreNeverOnItsQuotation)
{
    EXPECT_FALSE(margin->mouseUpAt(onBar(coded), 2)) << "the delegate answers neither";
    recorder.doubleClicksOnBars = true;
    // The label's click is dealt with even though the delegate answers only clicks on bars. It is
    // not passed on to the bar underneath, as the empty list shows.
    EXPECT_TRUE(margin->mouseUpAt(onLabel(), 2));
    EXPECT_TRUE(recorder.doubleClicked.isEmpty());
    EXPECT_TRUE(margin->mouseUpAt(onBar(coded), 2));
    EXPECT_EQ(recorder.doubleClicked, QList<VKTQuotation *> { coded });
    // A single click is no double click, whatever the delegate answers.
    EXPECT_FALSE(margin->mouseUpAt(onBar(coded), 1));
    recorder.doubleClicksOnLabels = true;
    EXPECT_TRUE(margin->mouseUpAt(onLabel(), 2));
    ASSERT_EQ(recorder.doubleClickedLabels.size(), 1);
    EXPECT_EQ(recorder.doubleClickedLabels.first(), label);
    // Still the one from the bar: the reported click on the label added none here.
    EXPECT_EQ(recorder.doubleClicked.size(), 1);
}

TEST_F(MarginInteractionTest, HoverHighlightsLabelAndQuotationAndClearsBoth)
{
    margin->updateHighlightForPoint(onLabel());
    EXPECT_EQ(margin->highlightedQuotation(), coded);
    EXPECT_EQ(margin->highlightedQuotationAssociation(), label);
    // A label also highlights its quotation, but the entity under the pointer is then the one the
    // label shows, here the code.
    EXPECT_EQ(margin->highlightedEntity(), label->target());
    EXPECT_TRUE(margin->viewForEntityAssociation(label)->isHighlighted());
    margin->updateHighlightForPoint(onLabel());
    EXPECT_EQ(recorder.highlights.size(), 1) << "no report while nothing changes";

    margin->updateHighlightForPoint(onEmptyMargin());
    // Leaving the label reports null once for the quotation, and the label's own list grows by one
    // null in the same way.
    EXPECT_EQ(recorder.highlights, (QList<VKTQuotation *> { coded, nullptr }));
    ASSERT_EQ(recorder.labelHighlights.size(), 2);
    EXPECT_EQ(recorder.labelHighlights.last(), nullptr);
    EXPECT_EQ(margin->highlightedEntity(), nullptr);

    margin->updateHighlightForPoint(onBar(plain));
    // With no label under the pointer the entity is the quotation itself.
    EXPECT_EQ(margin->highlightedEntity(), plain);
    // Leaving the margin has to clear what a move onto empty margin would, since no further move
    // comes to do it.
    margin->mouseExited();
    EXPECT_EQ(recorder.highlights.last(), nullptr);
    EXPECT_EQ(margin->highlightedQuotation(), nullptr);
}

TEST_F(MarginInteractionTest, ContextMenusSelectFirstAndAskTheProviderForOneObject)
{
    // The caller takes over the menu that is returned, so each one goes into a unique pointer.
    std::unique_ptr<Platform::Menu> own(margin->menuForPoint(onEmptyMargin(), {}));
    ASSERT_TRUE(own);
    EXPECT_EQ(titlesOf(own.get()),
              (QStringList { u"Show Codes"_s, u"Show Memos"_s, u"Show Hyperlinks"_s, u"-"_s,
                             u"Show Code Groups"_s, u"Show Memo Groups"_s, u"Show Networks"_s }));

    // No provider: a label's menu is empty, but the press still selected the label.
    std::unique_ptr<Platform::Menu> bare(margin->menuForPoint(onLabel(), {}));
    // Empty rather than null, so the caller can open the menu without asking.
    EXPECT_TRUE(bare->items().isEmpty());
    EXPECT_EQ(margin->selectedQuotationAssociations().size(), 1);

    MenuProvider provider;
    source.menus = &provider;
    std::unique_ptr<Platform::Menu> onBarMenu(margin->menuForPoint(onBar(plain), {}));
    EXPECT_EQ(titlesOf(onBarMenu.get()), QStringList { u"Open"_s });
    // The press on the bar replaces the label that the previous menu had selected.
    EXPECT_EQ(margin->selectedQuotations(), QList<VKTQuotation *> { plain });
    EXPECT_TRUE(margin->selectedQuotationAssociations().isEmpty());
    std::unique_ptr<Platform::Menu> onLabelMenu(margin->menuForPoint(onLabel(), {}));
    ASSERT_EQ(provider.asked.size(), 2);
    EXPECT_EQ(provider.asked[0], QList<Platform::Object *> { plain });
    // The provider is given the label's association and not the code it points to, so it can offer
    // commands for the link as well.
    EXPECT_EQ(provider.asked[1], QList<Platform::Object *> { label.get() });
    EXPECT_EQ(provider.contexts, (QList<qint64> { 1, 1 }));
    // The margin names itself as the target, so the items act on its selection.
    EXPECT_EQ(provider.targets.last(), margin);
}

TEST_F(MarginInteractionTest, TogglesValidationAndSavedState)
{
    int invalidated = 0;
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        VKTRestorableStateInvalidNotification, margin,
        [&invalidated](const Platform::Notification &) { ++invalidated; });
    // Triggered by the name of the action, as a menu would do it. One toggle must mark the saved
    // state as out of date exactly once.
    EXPECT_TRUE(margin->performAction(u"toggleTagGroups:"_s, nullptr));
    EXPECT_TRUE(margin->showTagGroups());
    EXPECT_EQ(invalidated, 1);
    // The observer refers to a local counter. Taking it off here also keeps the changes made by
    // restoring out of the count.
    Platform::NotificationCenter::defaultCenter().removeObserver(token);

    Platform::MenuItem item(u"Show Code Groups"_s, u"toggleTagGroups:"_s);
    Platform::ActionItem validated(&item);
    // The answer says that the command is available; the check mark is set on the item on the way,
    // so a menu shows the state as soon as it is validated.
    EXPECT_TRUE(margin->validateUserInterfaceItem(validated));
    EXPECT_TRUE(item.isChecked());

    const QVariantMap written = *margin->stateDataForRestoration();
    EXPECT_EQ(written.value(u"ShowTagGroups"_s), QVariant(true));
    // One entry for each of the six toggles in the margin's own menu. The icon setting is not
    // among them.
    EXPECT_EQ(written.size(), 6);
    EXPECT_FALSE(written.contains(u"ShowIcons"_s));

    // Missing keys and values of the wrong kind change nothing.
    margin->restoreStateWithData({ { u"ShowTagLinks"_s, false },
                                   { u"ShowMemoLinks"_s, u"no"_s },
                                   { u"ShowIcons"_s, true } });
    // A real Boolean is taken over. The text for memo links is no Boolean and leaves that setting
    // on, and the missing key for code groups leaves them as the toggle above set them.
    EXPECT_FALSE(margin->showTagLinks());
    EXPECT_TRUE(margin->showMemoLinks());
    EXPECT_TRUE(margin->showTagGroups());
    // The key is not one the margin restores, so it has no effect even with a good value.
    EXPECT_FALSE(margin->showIcons());
}

TEST_F(MarginInteractionTest, FlippingLinksIsEnabledOnlyForDirectedRelations)
{
    // Given an extent but not listed in the margin. The hyperlink still gets a label at its
    // source, which is all this test needs.
    auto *other = quoted(3, 300, 350, u"other"_s);
    auto *symmetric = VKTRelation::insertInManagedObjectContext(project());
    symmetric->setName(u"is like"_s);
    symmetric->setRelationType(quint64(2));
    symmetric->setFormalType(0);
    auto *hyperlink = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
    hyperlink->setSource(coded);
    hyperlink->setTarget(other);
    project()->processPendingChanges();
    turn();
    VKTMarginView::LabelObjects codes, links;
    // Sorts the labels by the link behind them: the hyperlink's own go into one list, the coding's
    // into the other. Each label here is a directed link, since groups and networks are off.
    for (const auto &object : margin->subAnnotationObjectsForQuotation(coded))
        (dynamic_cast<VKTDirectedLink *>(object.get())->link() == hyperlink ? links : codes)
            .append(object);
    ASSERT_EQ(links.size(), 1);

    Platform::MenuItem item(u"Flip"_s, u"flipLinks:"_s);
    Platform::ActionItem flip(&item);
    struct Case
    {
        const char *what;
        VKTMarginView::LabelObjects selected;
        VKTRelation *relation;
        bool enabled;
    };
    // The last two cases select the same label and differ only in the relation. A code label alone
    // does not enable the command.
    const Case cases[] = {
        { "nothing selected", {}, nullptr, false },
        { "only a code label", codes, nullptr, false },
        { "a hyperlink without relation", links, nullptr, true },
        { "a hyperlink of a symmetric relation", links, symmetric, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set while the label is already collected and without telling the context, so validation
        // has to read the relation from the link at that moment.
        hyperlink->setRelation(c.relation);
        margin->setSelectedQuotationAssociations(c.selected);
        EXPECT_EQ(margin->validateUserInterfaceItem(flip), c.enabled);
    }

    std::unique_ptr<Platform::Menu> relations(margin->menuForQuotationQuotationRelations());
    EXPECT_EQ(relations->title(), u"Quotation-Quotation Relations"_s);
    // The relation made above has the type that belongs to this menu, so it is the one item in it.
    EXPECT_EQ(titlesOf(relations.get()), QStringList { u"is like"_s });
    std::unique_ptr<Platform::Menu> codeRelations(margin->menuForTagTagRelations());
    EXPECT_EQ(codeRelations->title(), u"Code-Code Relations"_s);
}

// Work that needs the bars can be handed over before there are any. It waits for the end of the
// first collection, keeps its order, and is not run again by later turns.
TEST_F(MarginViewTest, CallbacksGivenBeforeInstallationRunOnceInOrderAfterTheBars)
{
    margin->setQuotations({ quoted(1, 0, 100) });
    QStringList ran;
    margin->performAfterLoading([&ran] { ran.append(u"first"_s); });
    margin->performAfterLoading([&ran, this] {
        ran.append(u"second"_s);
        // By the time the second callback runs the margin counts as loaded, so what is given here
        // does not wait for another turn and comes straight after it.
        margin->performAfterLoading([&ran] { ran.append(u"at once"_s); });
    });
    EXPECT_TRUE(ran.isEmpty());
    install();
    EXPECT_EQ(ran, (QStringList { u"first"_s, u"second"_s, u"at once"_s }));
    turn();
    EXPECT_EQ(ran.size(), 3);
}

// --- Drops -----------------------------------------------------------------------------------

TEST_F(MarginInteractionTest, DropsLandOnTheHighlightedLabelOrBar)
{
    VKTTag *dragged = code(u"joy"_s);
    project()->processPendingChanges();
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    VKTManagedObjectPasteboardSupport::putManagedObject(dragged, pasteboard,
                                                        VKTPasteboardTypeManagedObjects);
    // The source allows every operation, so what comes out is the margin's own decision and not a
    // limit set by the drag.
    Platform::DraggingSession session(pasteboard, Platform::DragOperation(~0ull));
    session.begin(QPointF(margin->mapToGlobal(QPoint(0, 0))));
    const auto over = [&](const Platform::Point &point) {
        session.moveOver(margin, margin, QPointF(point.x, point.y));
    };

    // The first answer comes from the highlight before the drag: the plain bar.
    margin->updateHighlightForPoint(onBar(plain));
    // The pointer is on the label of the other bar, yet the answer is still the plain one.
    over(onLabel());
    EXPECT_EQ(margin->dragDestinationEntity(), plain);
    EXPECT_EQ(margin->dragDestinationLink(), nullptr);

    // From then on the pointer decides: over a code label, the code and its coding.
    over(Platform::Point(onLabel().x + 1, onLabel().y));
    EXPECT_EQ(margin->dragDestinationEntity(), label->target());
    auto *directed = dynamic_cast<VKTDirectedLink *>(label.get());
    // A label of a code gives its coding too, so that a drop can act on that one link and not on
    // the code in general.
    EXPECT_EQ(margin->dragDestinationLink(), directed->link());

    over(onBar(coded));
    EXPECT_EQ(margin->dragDestinationEntity(), coded);
    EXPECT_EQ(margin->dragDestinationLink(), nullptr);
    // A code over a quotation is offered as the drop action decides for the margin.
    EXPECT_EQ(margin->dragOperationForDestinationEntity(),
              quint64(VKTDropAction::dragOperationWithDestinationEntity(
                  coded, vkt_dropPasteboardFromPasteboard(pasteboard), true, false, *project())));
    // Rules out that the comparison above holds merely because both sides are zero.
    EXPECT_NE(margin->dragOperationForDestinationEntity(), 0u);

    // Empty margin refuses the drop; the highlight follows the pointer there as well.
    over(onEmptyMargin());
    EXPECT_EQ(margin->dragDestinationEntity(), nullptr);
    EXPECT_EQ(margin->dragOperationForDestinationEntity(), 0u);
    EXPECT_EQ(margin->highlightedQuotation(), nullptr);
    // The refusal has to reach the drag session as well, so the pointer shows it.
    EXPECT_EQ(session.currentOperation(), Platform::DragOperationNone);
    session.cancel();
}

TEST_F(MarginInteractionTest, ForeignOrMalformedDragsAreRefused)
{
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    // Announces a type the margin accepts but puts bytes under it that cannot be read back.
    // Looking at the type alone would make the margin promise a drop it cannot carry out.
    pasteboard->declareTypes({ VKTPasteboardTypeManagedObjects });
    pasteboard->setData(QByteArrayLiteral("not an archive"), VKTPasteboardTypeManagedObjects);
    Platform::DraggingSession session(pasteboard, Platform::DragOperation(~0ull));
    session.begin(QPointF(margin->mapToGlobal(QPoint(0, 0))));
    session.moveOver(margin, margin, QPointF(onBar(coded).x, onBar(coded).y));
    // A second move one point further on, since the first is answered from the highlight before
    // the drag, and there was none.
    session.moveOver(margin, margin, QPointF(onBar(coded).x, onBar(coded).y + 1));
    // The destination is still found, because it depends on the pointer; only the operation
    // depends on what is being dragged.
    EXPECT_EQ(margin->dragDestinationEntity(), coded);
    EXPECT_EQ(margin->dragOperationForDestinationEntity(), 0u);
    session.release();
    EXPECT_EQ(session.endedOperation(), Platform::DragOperationNone);
}

// Between the last move and the release the quotation under the pointer is deleted. The margin has
// to notice this from the project's change and must not rely on the destination it found before.
TEST_F(MarginInteractionTest, ADropOnAQuotationDeletedBeforeTheReleasePerformsNothing)
{
    VKTTag *dragged = code(u"joy"_s);
    project()->processPendingChanges();
    // Counts the codings in the whole project, so a coding made on any quotation would show.
    const auto codings = [this] {
        return Platform::ObjectStoreConvenience::findAll(*project(),
                                                         VKTTagQuotationLink::entityName(),
                                                         Platform::Predicate::truePredicate())
            .size();
    };
    const qsizetype before = codings();
    Platform::DraggingSession session(dragPasteboard(dragged), Platform::DragOperation(~0ull));
    dragOverPlainBar(session);
    ASSERT_EQ(margin->dragDestinationEntity(), plain);
    // The drop was really on offer before the deletion, so the refusal afterwards is due to the
    // deletion.
    ASSERT_NE(margin->dragOperationForDestinationEntity(), 0u);

    project()->deleteObject(plain);
    project()->processPendingChanges();
    // The undo stack keeps the deleted quotation alive: the drop must not be tried on it.
    Platform::CapturingDiagnosticsSink sink;
    session.release();
    EXPECT_EQ(session.endedOperation(), Platform::DragOperationNone);
    // A drop action that was tried and failed would leave its name in a diagnostic; the unchanged
    // count alone would not show that.
    for (const auto &line : sink.lines())
        EXPECT_FALSE(line.message.contains(u"VKTDropAction"_s)) << "no drop action was tried";
    EXPECT_EQ(margin->dragDestinationEntity(), nullptr);
    EXPECT_EQ(codings(), before) << "no coding of a deleted quotation";
}

TEST_F(MarginInteractionTest, SavedStateOfOddNumbersAndKeysIsReadSafely)
{
    struct Case
    {
        const char *what;
        QVariant value;
        bool shown; // ShowTagGroups afterwards; it starts off
    };
    // Numbers are read as Booleans, with anything but zero as true, however large or negative.
    // Strings, lists, maps and invalid values are no answer and leave the setting as it is.
    const Case cases[] = {
        { "a Boolean", true, true },
        { "a negative number", -1, true },
        { "a huge number", std::numeric_limits<double>::max(), true },
        { "zero", 0, false },
        { "a string", u"1"_s, false },
        { "a list", QVariantList { true }, false },
        { "a map", QVariantMap { { u"ShowTagGroups"_s, true } }, false },
        { "an invalid value", QVariant(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Put back to off for each case, so a true from the case before cannot be mistaken for
        // this one's. It also means that an ignored value and a zero look alike here.
        margin->setShowTagGroups(false);
        margin->restoreStateWithData(
            { { u"ShowTagGroups"_s, c.value }, { u"SomethingElse"_s, true } });
        EXPECT_EQ(margin->showTagGroups(), c.shown);
    }
    // A key the margin does not know is not carried along into the state it writes later.
    EXPECT_FALSE(margin->stateDataForRestoration()->contains(u"SomethingElse"_s));
}

// Dragging a code from one bar to another moves its coding; with Alt held it copies it. The key
// can change during the drag, so the margin has to decide again at each move.
TEST_F(MarginInteractionTest, AltChangesTheOperationOfACodeMovedBetweenBars)
{
    struct Option : Platform::ModifierSource
    {
        Platform::ModifierFlags currentModifierFlags() const override
        {
            return held ? Platform::ModifierFlags(Platform::ModifierFlag::Option)
                        : Platform::ModifierFlags();
        }
        bool held = false;
    } option;
    // The source applies to the whole program and is a local of this test, so it is taken back in
    // the last line, before the local goes.
    Platform::ModifierSource::setCurrent(&option);
    auto *dragged = dynamic_cast<VKTEntity *>(label->target());
    // The bar the code comes from is on the pasteboard too. Without it there would be no origin to
    // move the code away from.
    Platform::DraggingSession session(dragPasteboard(dragged, coded),
                                      Platform::DragOperation(~0ull));
    dragOverPlainBar(session);
    EXPECT_EQ(margin->dragOperationForDestinationEntity(), quint64(VKTDragOperationMove));
    option.held = true;
    // One point further on, so that the session has a new move to pass on and the margin looks at
    // the key again.
    session.moveOver(margin, margin, QPointF(onBar(plain).x, onBar(plain).y + 1));
    EXPECT_EQ(margin->dragOperationForDestinationEntity(), quint64(VKTDragOperationCopy));
    // Back on the bar it came from, the code is not offered at all.
    session.moveOver(margin, margin, QPointF(onBar(coded).x, onBar(coded).y));
    EXPECT_EQ(margin->dragOperationForDestinationEntity(), 0u);
    session.cancel();
    Platform::ModifierSource::setCurrent(nullptr);
}

// --- Drags -----------------------------------------------------------------------------------

namespace {

// Drags from the margin: the runner stands in for the system's drag loop and drives the session
// the margin made, as the pointer would.
class MarginDragTest : public MarginInteractionTest
{
protected:
    void SetUp() override
    {
        MarginInteractionTest::SetUp();
        // The runner is shared by all margins and refers to this fixture, so the teardown has to
        // take it away again. A runner left behind would be called with a fixture that no longer
        // exists.
        VKTMarginView::setDragRunner(
            [this](Platform::DraggingSession &session, const QPixmap &picture, const QPoint &at) {
                ++runs;
                image = picture;
                hotSpot = at;
                session.begin(QPointF(margin->mapToGlobal(QPoint(0, 0))));
                // The test's own part of the drag, run while the margin still holds its drag
                // source. Checks of the source belong there, because the margin clears it when the
                // runner returns.
                if (during)
                    during(session);
                // Read before the runner returns, as the session belongs to the margin's drag and
                // is only lent to it.
                ended = session.endedOperation();
            });
    }
    void TearDown() override
    {
        VKTMarginView::setDragRunner({});
        MarginInteractionTest::TearDown();
    }

    // A press at \a from, then a move by (dx, dy) with the button held: true when a drag started.
    bool pressAndMove(const Platform::Point &from, double dx, double dy)
    {
        margin->mouseDownAt(from, {});
        return margin->mouseDraggedAt({ from.x + dx, from.y + dy });
    }
    Platform::Point onLabelOf(const VKTMarginView::LabelObject &object) const
    {
        VKTSubAnnotationView *view = margin->viewForEntityAssociation(object);
        return margin->convertPointFromView({ view->bounds().midX(), view->bounds().midY() }, view);
    }
    // Looks only at the labels of the coded bar and gives null when none of them shows the target.
    VKTMarginView::LabelObject labelWithTarget(const Platform::ManagedObject *target) const
    {
        for (const auto &object : margin->subAnnotationObjectsForQuotation(coded))
            if (object->target() == target)
                return object;
        return nullptr;
    }
    static Platform::Pasteboard *thePasteboard()
    {
        // The margin fills the system's drag pasteboard, which is found by name; it does not hand
        // over one of its own.
        return Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameDrag);
    }
    // Everything a drag leaves behind on either side. It has to be empty after each drag, or the
    // next press or drop would act on the objects of the last one.
    bool sourceAndDestinationCleared() const
    {
        return !margin->dragSourceEntity() && !margin->dragSourceLink()
            && !margin->dragSourceQuotation() && !margin->dragDestinationEntity()
            && !margin->dragDestinationLink() && margin->dragOperationForDestinationEntity() == 0;
    }

    int runs = 0;
    QPixmap image;
    QPoint hotSpot;
    Platform::DragOperation ended = Platform::DragOperationNone;
    std::function<void(Platform::DraggingSession &)> during;
};

TEST_F(MarginDragTest, ADragStartsOnePointFromAPressOnABarOrLabelOncePerPress)
{
    enum Where { Bar, Label, Empty };
    struct Case
    {
        const char *what;
        Where where;
        double dx, dy;
        bool starts;
        bool laterMoveStarts; // a move 10 points away after the first
    };
    // clang-format off
    const Case cases[] = {
        { "half a point",                 Bar,   0.5, 0,    false, true  },
        { "0.99 points diagonally",       Bar,   0.7, 0.7,  false, true  },
        { "one point to the right",       Bar,   1.0, 0,    true,  false },
        { "one point diagonally",         Bar,   0.6, 0.8,  true,  false },
        { "one point up from a label",    Label, 0,   -1.0, true,  false },
        { "far from a press on nothing",  Empty, 20,  20,   false, false },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runs = 0;
        const Platform::Point from = c.where == Bar ? onBar(plain)
            : c.where == Label                      ? onLabel()
                                                    : onEmptyMargin();
        EXPECT_EQ(pressAndMove(from, c.dx, c.dy), c.starts);
        EXPECT_EQ(runs, c.starts ? 1 : 0);
        // A press whose first move was too short can still start a drag. After a drag has run the
        // same press cannot start a second one, and a press on empty margin starts none at any
        // distance.
        EXPECT_EQ(margin->mouseDraggedAt({ from.x + 10, from.y + 10 }), c.laterMoveStarts);
        EXPECT_TRUE(sourceAndDestinationCleared());
    }
}

TEST_F(MarginDragTest, QtMouseEventsDragTheLabelUnderThePress)
{
    VKTSubAnnotationView *view = margin->viewForEntityAssociation(label);
    const QPointF at = view->mapTo(margin, QPointF(view->width() / 2.0, view->height() / 2.0));
    // Sends real Qt events to the margin, so the way from the event handlers to the drag is
    // covered as well. A move has no button of its own and names the held ones separately, as Qt
    // delivers it.
    const auto send = [this](QEvent::Type type, const QPointF &position, Qt::MouseButtons held) {
        QMouseEvent event(type, position, margin->mapToGlobal(position),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        QCoreApplication::sendEvent(margin, &event);
    };
    VKTEntity *dragged = nullptr;
    // Read inside the drag, since the margin has forgotten its source by the time the last event
    // returns.
    during = [&](Platform::DraggingSession &) { dragged = margin->dragSourceEntity(); };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPointF(0.5, 0), Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    // One point straight down from the press: just enough.
    send(QEvent::MouseMove, at + QPointF(0, 1), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dragged, label->target());
    send(QEvent::MouseMove, at + QPointF(0, 8), Qt::LeftButton);
    EXPECT_EQ(runs, 1) << "one drag per press";
    send(QEvent::MouseButtonRelease, at + QPointF(0, 8), Qt::NoButton);
}

// Checks what a reader of the pasteboard finds for each thing that can be dragged. Types are
// promised at the start and their data is written when somebody asks, so the contents are read
// while the drag is going on.
TEST_F(MarginDragTest, OnePasteboardItemPromisesWhatThePressedBarOrLabelShows)
{
    auto *anna = VKTUser::insertInManagedObjectContext(project());
    anna->setName(u"Anna"_s);
    auto *codingLink
        = dynamic_cast<VKTTagQuotationLink *>(dynamic_cast<VKTDirectedLink *>(label.get())->link());
    ASSERT_TRUE(codingLink);
    // The coding's user is part of the text that a code label is dragged with, here anger (Anna).
    codingLink->setCreatingUser(anna);
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    memo->setName(u"Field note"_s);
    auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(project());
    memoLink->setSource(memo);
    memoLink->setTarget(coded);
    VKTQuotation *other = quoted(3, 300, 350, u"other"_s);
    auto *hyperlink = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
    hyperlink->setSource(coded);
    hyperlink->setTarget(other);
    project()->processPendingChanges();
    margin->setQuotations({ coded, plain, other });
    turn();
    auto *anger = dynamic_cast<VKTEntity *>(label->target());
    ASSERT_TRUE(labelWithTarget(memo) && labelWithTarget(other));

    // The order counts, as the types are compared as a list: plain text first, then the object,
    // then where it came from.
    const QStringList withoutLink { Platform::PasteboardTypeString, VKTPasteboardTypeManagedObjects,
                                    VKTPasteboardTypeDragSourceManagedObjects };
    struct Case
    {
        const char *what;
        Platform::Point from;
        QStringList types;
        QString text;
        VKTEntity *dragged;
        VKTQuotation *source;
        Platform::ManagedObject *link;
    };
    // A code label alone also promises its link; the memo and the linked quotation are dragged
    // without one. A bar is its own source, while a label's source is the quotation it sits on.
    const Case cases[] = {
        { "a code label", onLabel(), withoutLink + QStringList { VKTPasteboardTypeDragSourceLink },
          u"anger (Anna)"_s, anger, coded, codingLink },
        { "a memo label", onLabelOf(labelWithTarget(memo)), withoutLink, u"Field note"_s, memo,
          coded, nullptr },
        { "a linked-quotation label", onLabelOf(labelWithTarget(other)), withoutLink,
          other->displayName(), other, coded, nullptr },
        { "a bar", onBar(plain), withoutLink, plain->displayName(), plain, plain, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reads the objects back through the project, so the check covers the written data and not
        // just the names of the types. A type that is absent gives an empty list.
        const auto objectsUnder = [this](const QString &type) {
            return VKTManagedObjectPasteboardSupport::managedObjectsFromPasteboard(thePasteboard(),
                                                                                   project(), type)
                .values();
        };
        during = [&](Platform::DraggingSession &) {
            EXPECT_EQ(margin->dragSourceEntity(), c.dragged);
            EXPECT_EQ(margin->dragSourceQuotation(), c.source);
            EXPECT_EQ(margin->dragSourceLink(), c.link);
            const QList<Platform::PasteboardItem> items = thePasteboard()->pasteboardItems();
            ASSERT_EQ(items.size(), 1);
            EXPECT_EQ(items.first().types(), c.types);
            EXPECT_EQ(thePasteboard()->stringForType(Platform::PasteboardTypeString), c.text);
            EXPECT_EQ(objectsUnder(VKTPasteboardTypeManagedObjects),
                      QList<Platform::ManagedObject *> { c.dragged });
            EXPECT_EQ(objectsUnder(VKTPasteboardTypeDragSourceManagedObjects),
                      QList<Platform::ManagedObject *> { c.source });
            EXPECT_EQ(objectsUnder(VKTPasteboardTypeDragSourceLink),
                      c.link ? QList<Platform::ManagedObject *> { c.link }
                             : QList<Platform::ManagedObject *>());
        };
        runs = 0;
        ASSERT_TRUE(pressAndMove(c.from, 0, 3));
        EXPECT_EQ(runs, 1);
        // The entity's picture, centred on the pointer.
        const QImage expected = VKTEntityView::dragImageForEntities({ c.dragged });
        EXPECT_EQ(image.size(), expected.size());
        // Halved in device-independent points, so the picture sits centred on the pointer on a
        // screen with a higher pixel ratio too.
        EXPECT_EQ(hotSpot,
                  QPoint(qRound(image.deviceIndependentSize().width() / 2),
                         qRound(image.deviceIndependentSize().height() / 2)));
        EXPECT_TRUE(sourceAndDestinationCleared());
    }
}

// Another program may report whatever it did, but the margin allows only a copy outside. A move
// reported from there must not count, or the original might be taken for moved away.
TEST_F(MarginDragTest, OutsideTheProgramOnlyACopyIsOffered)
{
    struct Case
    {
        const char *what;
        Platform::DragOperation done; // what the other program did
        Platform::DragOperation performed;
    };
    const Case cases[] = {
        { "a move", Platform::DragOperationMove, Platform::DragOperationNone },
        { "a link", Platform::DragOperationLink, Platform::DragOperationNone },
        { "a copy", Platform::DragOperationCopy, Platform::DragOperationCopy },
        { "a copy or a move", Platform::DragOperationCopy | Platform::DragOperationMove,
          Platform::DragOperationCopy },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        during = [&](Platform::DraggingSession &session) {
            session.moveOutside(QPointF(-500, -500));
            EXPECT_EQ(margin->dragSourceEntity(), plain);
            // Of a copy and a move together only the copy is left; a move or a link alone comes
            // out as nothing.
            session.endOutside(c.done);
        };
        ASSERT_TRUE(pressAndMove(onBar(plain), 2, 0));
        EXPECT_EQ(ended, c.performed);
        EXPECT_TRUE(sourceAndDestinationCleared());
    }
}

TEST_F(MarginDragTest, TheDropActionReadsWhereADraggedCodeCameFrom)
{
    // The margin as its own destination: the drop action reads the promised quotation the code
    // was dragged from, and every operation is allowed within the program.
    during = [&](Platform::DraggingSession &session) {
        margin->updateHighlightForPoint(onBar(plain));
        session.moveOver(margin, margin, QPointF(onBar(plain).x, onBar(plain).y));
        // The second move is the one that is decided by the pointer, the first by the highlight
        // set above. The operation is read after it.
        session.moveOver(margin, margin, QPointF(onBar(plain).x, onBar(plain).y + 1));
        EXPECT_EQ(margin->dragDestinationEntity(), plain);
        EXPECT_EQ(session.currentOperation(), Platform::DragOperationMove) << "moved elsewhere";
        session.moveOver(margin, margin, QPointF(onBar(coded).x, onBar(coded).y));
        EXPECT_EQ(margin->dragDestinationEntity(), coded);
        EXPECT_EQ(session.currentOperation(), Platform::DragOperationNone) << "back where it was";
        // The session is ended by hand because the runner does nothing on its own. A cancelled
        // drag ends with no operation, whatever was on offer last.
        session.cancel();
    };
    ASSERT_TRUE(pressAndMove(onLabel(), 0, 2));
    EXPECT_EQ(ended, Platform::DragOperationNone);
    EXPECT_TRUE(sourceAndDestinationCleared()) << "the end clears the destination as well";
}

// The pasteboard can ask for promised data late, or for a type nobody promised. The margin writes
// only while a drag is going on, for its own types, and for objects that still exist.
TEST_F(MarginDragTest, PromisedDataIsWrittenOnlyForALiveDragOfAKnownType)
{
    Platform::PasteboardItem loose;
    margin->provideDataForType(nullptr, loose, VKTPasteboardTypeManagedObjects);
    EXPECT_TRUE(loose.types().isEmpty()) << "no drag under way";

    during = [&](Platform::DraggingSession &session) {
        Platform::PasteboardItem probe;
        // Asked for with a drag under way, so the refusal is due to the type and not to the
        // missing drag as above.
        margin->provideDataForType(nullptr, probe, u"public.png"_s);
        EXPECT_TRUE(probe.types().isEmpty()) << "a type the margin never promised";
        // The dragged code is deleted before anybody reads: nothing is written, also not the
        // quotation, which is still there.
        project()->deleteObject(label->target());
        project()->processPendingChanges();
        // The promised types remain on the item after the deletion; it is their data that has to
        // be empty.
        const Platform::PasteboardItem item = thePasteboard()->pasteboardItems().first();
        for (const QString &type : item.types())
            EXPECT_TRUE(item.dataForType(type).isEmpty()) << qPrintable(type);
        session.cancel();
    };
    ASSERT_TRUE(pressAndMove(onLabel(), 3, 0));
    EXPECT_TRUE(sourceAndDestinationCleared());
}

} // namespace

namespace {

// A real drag under X: the pointer driven by xdotool, Qt's drag loop, the margin's drop target.
// Run as MarginUIXcbDragTests under xvfb-run; skipped elsewhere.
class MarginDragXcbTest : public MarginInteractionTest
{
protected:
    void SetUp() override
    {
        // Checked before the base fixture makes a window. Skipping returns from here, so nothing
        // of the fixture exists then.
        if (const QString reason
            = TavrelTest::xcbPointerUnavailableReason(u"MarginUIXcbDragTests"_s);
            !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        MarginInteractionTest::SetUp();
        // A pointer event reaches a window only once it is on the screen, so the test waits for
        // that and not just for the call that shows it.
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        QCoreApplication::processEvents();
    }
    // GoogleTest calls this after a skip too. The margin's pointer is null until the fixture is
    // set up, and so tells the two cases apart.
    void TearDown() override
    {
        // Skipped before the fixture was set up: nothing to take down.
        if (margin)
            MarginInteractionTest::TearDown();
    }
};

TEST_F(MarginDragXcbTest, ALabelDraggedOverABarHighlightsItAndEndsClearOnEmptyMargin)
{
    VKTSubAnnotationView *view = margin->viewForEntityAssociation(label);
    // Positions on the whole screen, because xdotool moves the real pointer.
    const QPoint from = view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    const QPoint over = margin->mapToGlobal(QPoint(int(onBar(plain).x), int(onBar(plain).y)));
    const QPoint empty
        = margin->mapToGlobal(QPoint(int(onEmptyMargin().x), int(onEmptyMargin().y)));
    // The first move goes 6 points from the press, well past the one point that starts a drag. The
    // bar and the empty margin are each visited twice, 2 points apart, since the first move of a
    // drag is answered from the old highlight. The pauses give the drag loop time between the
    // steps.
    const QString steps
        = u"mousemove %1 %2 sleep 0.3 mousedown 1 sleep 0.2 mousemove %1 %3 "
          "sleep 0.3 mousemove %4 %5 sleep 0.3 mousemove %4 %6 sleep 0.3 "
          "mousemove %7 %8 sleep 0.3 mousemove %7 %9 sleep 0.3 mouseup 1"_s.arg(from.x())
              .arg(from.y())
              .arg(from.y() + 6)
              .arg(over.x())
              .arg(over.y())
              .arg(over.y() + 2)
              .arg(empty.x())
              .arg(empty.y())
              .arg(empty.y() - 2);
    ASSERT_TRUE(TavrelTest::runXdotool(steps));
    // The source is cleared when the drag ends, so a null source means that the drag loop has
    // returned. The long limit leaves room for the pauses of the script.
    ASSERT_TRUE(TavrelTest::processEventsUntil([this] { return !margin->dragSourceEntity(); },
                                               std::chrono::seconds(30)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.highlights.contains(plain)) << "the drag reached the margin's drop target";
    EXPECT_EQ(margin->dragDestinationEntity(), nullptr);
    EXPECT_EQ(margin->dragOperationForDestinationEntity(), 0u);
    // The release was on empty margin, so the code must still be on its bar, neither moved nor
    // removed.
    EXPECT_EQ(margin->subAnnotationObjectsForQuotation(coded).size(), 1) << "nothing was dropped";
}

} // namespace
