// Networks and their nodes through the pipeline on a headless project: naming a new network
// (from the rule, from the entities' titles, a given name), the neighbours each kind of entity
// brings, where new nodes go (the circle's and the cascade's formulas, a single node centred on
// the point), the flags, heights and z-indices of new nodes, the node actions' changes and the
// nodes they pass over, grouping nodes, duplicating networks, and the ways a run meets data that
// vanished before it. The fixture holds three documents, codes Anger, Joy and Calm, memos
// Minutes and Ideas, the ad hoc network "Sketch", a quotation of the first document coded with
// Anger and the memo Minutes linked with Joy.

#include "EditingActions/VKTChangeNetworkNodesAction.h"
#include "EditingActions/VKTChangeNodePositionedManuallyAction.h"
#include "EditingActions/VKTChangeShowNodeCommentAction.h"
#include "EditingActions/VKTChangeShowNodePreviewAction.h"
#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTDuplicateNetworksAction.h"
#include "EditingActions/VKTGroupNodesAction.h"

#include "GroupFixture.h"

#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Networks/VKTNKNodeViewMeasures.h"
#include "Presentation/VKTEntity+VKTNodeView.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Presentation/VKTPresentationModelHooks.h"

#include <QSet>

#include <cmath>

using namespace GroupTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Sets up networks, nodes and links directly in the store, then runs one action at a time and
// checks the nodes, names and flags it leaves. The node-creating action works out its layout
// records when it is constructed, so tests read them before perform(); the resulting network or
// nodes are asked for after the run. Constructing and performing are separate steps, and several
// tests delete data between the two. Neighbours reuses this fixture for a table of cases, while
// CircleCentres needs no project because it calls a static formula.
class Networks : public Groups
{
protected:
    void SetUp() override
    {
        // As the application does at start: titles and icons of the nodes.
        VKTPresentationModelHooks::install();
        // Has to come before the block below, which uses the documents, codes and memos of the
        // base fixture.
        Groups::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            // Has to come first in this block: the links made further down look up their relation
            // in the same context.
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            auto *layer = VKTLayer::insertInManagedObjectContext(c);
            // The layer is what ties the quotation to its document. The tests in which a document
            // brings codes, or a quotation counts as its document, rest on this path.
            layer->setDocument(documents[0]);
            quotation = VKTQuotation::insertInManagedObjectContext(c);
            quotation->setLayer(layer);
            quotation->setNumberValue(1);
            quotation->setName(u"First answer"_s);
            auto *coding = VKTTagQuotationLink::insertInManagedObjectContext(c);
            coding->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(c));
            // The code is the source and the quotation the target; in the link below the memo is
            // the source and the code the target.
            coding->setSource(codes[0]);
            coding->setTarget(quotation);
            auto *memoLink = VKTMemoTagLink::insertInManagedObjectContext(c);
            memoLink->setRelation(VKTRelation::memoTagRelationForManagedObjectContext(c));
            memoLink->setSource(memos[0]);
            memoLink->setTarget(codes[1]);
        });
    }

    // A stored node of \a entity in \a in with \a attributes.
    VKTNode *node(VKTEntity *entity, VKTNetwork *in, const VKTNodeLayoutAttributes &attributes)
    {
        VKTNode *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            // The node's entity depends on what it represents, a code getting a "TagNode" for
            // example, so it is inserted by name and cast to the common class.
            made = dynamic_cast<VKTNode *>(
                c->insertNewObject(VKTNode::nodeEntityNameForEntity(entity)));
            VKTNodeView::setLayoutAttributes(*made, attributes);
            made->setToOne(u"representedEntity"_s, entity);
            made->setToOne(u"network"_s, in);
        });
        return made;
    }
    VKTNetwork *storedNetwork(const QString &name, bool adHoc = false)
    {
        VKTNetwork *made = nullptr;
        stored([&](Platform::ManagedObjectContext *c) {
            made = VKTNetwork::insertInManagedObjectContext(c);
            made->setName(name);
            made->setAdHocValue(adHoc);
            made->setProject(project());
        });
        return made;
    }
    // Counts the fixture's own network too, so a test that has added none starts at 1.
    qint64 networks() const { return Store::countOf(*projectContext(), VKTNetwork::entityName()); }
    // Being a set, it ignores the order of the nodes and folds equal titles into one; tests that
    // care about the number check numberOfAllNodes() as well.
    static QSet<QString> shownNames(const VKTNetwork *network)
    {
        QSet<QString> names;
        for (VKTNode *shown : network->allNodes())
            names.insert(VKTEntityNodeView::nodeTitle(shown->representedEntity()));
        return names;
    }
    // The height a new node of \a entity gets without preview or comment.
    static qint64 plainHeight(VKTEntity *entity)
    {
        const QImage image = VKTEntityNodeView::nodeIconImage(entity);
        // Three cases: an entity that does not answer the icon key counts as 16 wide, one that
        // answers with a null image as 0, and otherwise the image's own width counts. The width
        // matters because the title is measured beside the icon.
        const double icon = !VKTPresentationKeys::answersKey(*entity, u"iconImage"_s) ? 16.0
            : image.isNull()                                                          ? 0
                             : image.deviceIndependentSize().width();
        // 34 for the insets plus the title's height at a node width of 155, rounded up: a title of
        // 10 gives 44.
        return qint64(34.0
                      + std::ceil(VKTNKNodeViewMeasures::titleHeightForPrefix(
                          VKTEntityNodeView::nodeTitlePrefix(entity),
                          VKTEntityNodeView::nodeTitle(entity), 155.0, icon)));
    }
    static VKTNodeLayoutAttributes layoutOf(const QVariant &boxed)
    {
        return VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(boxed);
    }

    VKTQuotation *quotation = nullptr;
};

// Creating networks: names, flags, undo names and usage events.

TEST_F(Networks, NewNetworkWithoutNameTakesTheRulesNextName)
{
    // Takes the plain name, so the rule has to move on to "Network (2)".
    storedNetwork(u"Network"_s);
    const auto action = std::make_shared<VKTCreateNetworkAction>(project(), std::nullopt, false);

    ASSERT_TRUE(perform(action)->isSuccess());

    VKTNetwork *made = action->network();
    ASSERT_TRUE(made);
    // The network handed back belongs to the project's context, so callers can use it there
    // directly.
    EXPECT_EQ(made->managedObjectContext(), projectContext().get());
    EXPECT_EQ(made->name(), u"Network (2)"_s);
    EXPECT_FALSE(made->adHocValue());
    EXPECT_FALSE(made->dirtyValue());
    EXPECT_EQ(made->creatingUser(), me);
    EXPECT_EQ(undoName(), u"Create Network"_s);
    EXPECT_EQ(action->metricEventName(), u"VKTCreateNetworkAction"_s);
    // "Network (2)" has 11 characters.
    EXPECT_EQ(action->metricMeasurements().value(u"NameLength"_s).toInt(), 11);
    expectSaves();

    controller->undoManager()->undo();
    expectSaves();
    // The fixture's network and the one stored above remain; redo brings the third back.
    EXPECT_EQ(networks(), 2);
    controller->undoManager()->redo();
    expectSaves();
    EXPECT_EQ(networks(), 3);
}

TEST_F(Networks, ShowingTwoCodesMakesACleanAdHocNetworkNamedAfterThem)
{
    // The name is left open, the network is ad hoc, and the last argument turns neighbours off, so
    // only the two codes get nodes.
    const auto action = std::make_shared<VKTCreateNetworkAction>(
        project(), std::nullopt, true, QList<VKTEntity *> { codes[1], codes[0] }, false);

    ASSERT_TRUE(perform(action)->isSuccess());

    VKTNetwork *made = action->network();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), u"Joy, Anger"_s) << "in the order given";
    EXPECT_TRUE(made->adHocValue());
    EXPECT_FALSE(made->dirtyValue()) << "the node step's dirty flag is taken back";
    EXPECT_EQ(made->numberOfAllNodes(), 2);
    EXPECT_EQ(undoName(), u"Show in Network"_s);
    EXPECT_EQ(action->metricEventName(), u"VKTCreateAdHocNetworkAction"_s);
    EXPECT_TRUE(events->events().contains(u"VKTCreateAdHocNetworkAction success"_s));
    expectSaves();

    // The same entities in the same order join to the same title, which is now taken, so the
    // number is added to the joined name.
    const auto again = std::make_shared<VKTCreateNetworkAction>(
        project(), std::nullopt, true, QList<VKTEntity *> { codes[1], codes[0] }, false);
    ASSERT_TRUE(perform(again)->isSuccess());
    EXPECT_EQ(again->network()->name(), u"Joy, Anger (2)"_s);
}

TEST_F(Networks, JoinedTitlesAreCleanedAndCutBeforeTheNumber)
{
    QList<VKTEntity *> many;
    stored([&](Platform::ManagedObjectContext *c) {
        // Stored as an older version or an import left them: not cleaned.
        codes[0]->setName(u"An\u0007ger\u200B"_s);
        for (int i = 0; i < 30; ++i) {
            auto *code = VKTTag::insertInManagedObjectContext(c);
            // The letter repeats after 26 codes, and the number keeps the names distinct. Thirty
            // names of 61 or 62 characters make 1850 even without separators, well over the limit
            // checked below.
            code->setName(QString(60, QChar(u'a' + i % 26)) + QString::number(i));
            code->setProject(project());
            many.append(code);
        }
    });
    const auto cleaned = std::make_shared<VKTCreateNetworkAction>(
        project(), std::nullopt, true, QList<VKTEntity *> { codes[0], codes[1] }, false);
    ASSERT_TRUE(perform(cleaned)->isSuccess());
    // The control character and the zero-width space of the stored title are gone from the name.
    EXPECT_EQ(cleaned->network()->name(), u"Anger, Joy"_s);

    const auto first
        = std::make_shared<VKTCreateNetworkAction>(project(), std::nullopt, true, many, false);
    ASSERT_TRUE(perform(first)->isSuccess());
    EXPECT_EQ(first->network()->name().size(), 1000);
    const auto second
        = std::make_shared<VKTCreateNetworkAction>(project(), std::nullopt, true, many, false);
    ASSERT_TRUE(perform(second)->isSuccess());
    // The title is cut first and numbered afterwards, so this name has 1004 characters. Cutting
    // last would drop the number and leave two equal names.
    EXPECT_EQ(second->network()->name(), first->network()->name() + u" (2)"_s);
    expectSaves();
}

TEST_F(Networks, GivenNameIsCleanedAndATakenOneRefused)
{
    const auto named
        = std::make_shared<VKTCreateNetworkAction>(project(), u"  Map\tof joy "_s, false);
    ASSERT_TRUE(perform(named)->isSuccess());
    // The tab inside the name becomes a space and the spaces around it go.
    EXPECT_EQ(named->network()->name(), u"Map of joy"_s);

    const qint64 before = networks();
    // The fixture's network is called "Sketch"; the comparison of names ignores case.
    const auto taken = std::make_shared<VKTCreateNetworkAction>(project(), u"SKETCH"_s, false);
    const VKTActionResultPtr result = perform(taken);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), VKTErrorCodeNameTaken);
    EXPECT_EQ(networks(), before);
    // After a failure the action has no network to offer, so callers must check before using it.
    EXPECT_FALSE(taken->network());
}

TEST_F(Networks, EntityDeletedBeforeTheRunFailsWithoutANetwork)
{
    const auto action = std::make_shared<VKTCreateNetworkAction>(
        project(), std::nullopt, true, QList<VKTEntity *> { codes[0], codes[2] }, false);
    // The code goes after the action was constructed with it and before the run, so the run itself
    // has to notice.
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(codes[2]); });
    const qint64 before = networks();

    const VKTActionResultPtr result = perform(action);

    EXPECT_TRUE(result->isFailure());
    // codes[0] is still there, yet no network is made for it alone: one missing entity fails the
    // whole run.
    EXPECT_EQ(networks(), before);
    EXPECT_FALSE(action->network());
}

// Neighbours: what each kind of entity brings along, by the derived sets of the query engine.

struct NeighbourCase
{
    const char *name;
    // A function and not an entity, because the table is built before any fixture exists. The test
    // calls it once its own project is filled.
    VKTEntity *(*shown)(const Networks &fixture, VKTEntityGroup *group, VKTNetwork *other);
    QStringList expected; // the titles of the nodes besides the shown entity's
};

class Neighbours : public Networks, public ::testing::WithParamInterface<NeighbourCase>
{
public:
    // The fixture's members are protected, so the functions in the table reach them through these
    // public accessors.
    VKTQuotation *theQuotation() const { return quotation; }
    VKTTag *code(int i) const { return codes[i]; }
    VKTDocument *document(int i) const { return documents[i]; }
};

TEST_P(Neighbours, AddsWhatTheKindLinksTo)
{
    // Made for every case, also when codes[0] is the shown entity; the empty list expected there
    // shows that a code does not bring a group it belongs to.
    VKTEntityGroup *codeGroup = group(u"Feelings"_s, VKTEntityTypeTag, { codes[0], codes[2] });
    VKTNetwork *other = storedNetwork(u"Overview"_s);
    VKTEntity *shown = GetParam().shown(*this, codeGroup, other);
    const auto action = std::make_shared<VKTCreateNetworkAction>(
        project(), std::nullopt, true, QList<VKTEntity *> { shown }, true);

    ASSERT_TRUE(perform(action)->isSuccess());

    QSet<QString> expected(GetParam().expected.begin(), GetParam().expected.end());
    // The shown entity has a node in every case, so its title is added here and the table lists
    // only the neighbours.
    expected.insert(VKTEntityNodeView::nodeTitle(shown));
    EXPECT_EQ(shownNames(action->network()), expected);
    expectSaves();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Neighbours,
    ::testing::Values(
        NeighbourCase { "DocumentBringsItsCodesNotItsQuotations",
                        [](const Networks &f, VKTEntityGroup *, VKTNetwork *) -> VKTEntity * {
                            // The cast holds because the test passes itself, a Neighbours, as the
                            // fixture. The return type is spelled out since a function returning
                            // VKTDocument * would not convert to the table's pointer type.
                            return static_cast<const Neighbours &>(f).document(0);
                        },
                        { u"Anger"_s } },
        NeighbourCase { "QuotationBringsItsCodes",
                        [](const Networks &f, VKTEntityGroup *, VKTNetwork *) -> VKTEntity * {
                            return static_cast<const Neighbours &>(f).theQuotation();
                        },
                        { u"Anger"_s } },
        NeighbourCase { "CodeBringsItsQuotationsNot",
                        [](const Networks &f, VKTEntityGroup *, VKTNetwork *) -> VKTEntity * {
                            return static_cast<const Neighbours &>(f).code(0);
                        },
                        {} },
        NeighbourCase { "CodeBringsItsMemo",
                        [](const Networks &f, VKTEntityGroup *, VKTNetwork *) -> VKTEntity * {
                            // codes[1] is the target of the memo link, so the memo is found from
                            // the link's far end.
                            return static_cast<const Neighbours &>(f).code(1);
                        },
                        { u"Minutes"_s } },
        NeighbourCase { "GroupBringsItsMembers",
                        [](const Networks &, VKTEntityGroup *group, VKTNetwork *) -> VKTEntity * {
                            // The group holds codes[0] and codes[2], and just these two are
                            // expected.
                            return group;
                        },
                        { u"Anger"_s, u"Calm"_s } },
        NeighbourCase { "NetworkBringsNothing",
                        [](const Networks &, VKTEntityGroup *, VKTNetwork *other) -> VKTEntity * {
                            return other;
                        },
                        {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Networks, QuotationsAndMemosBringTheirLinkedQuotations)
{
    // A second quotation in another document linked with the first, and the memo Ideas linked
    // with the first: quotations and memos bring linked quotations, whichever end they are at.
    VKTQuotation *answer = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        auto *layer = VKTLayer::insertInManagedObjectContext(c);
        layer->setDocument(documents[1]);
        answer = VKTQuotation::insertInManagedObjectContext(c);
        answer->setLayer(layer);
        answer->setNumberValue(2);
        answer->setName(u"Second answer"_s);
        auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(c);
        // Takes the first of the default relations, which exist because SetUp() created them.
        link->setRelation(
            *VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(c).begin());
        // The new quotation is the source and the fixture's the target, so showing each of them in
        // turn follows the link from both ends.
        link->setSource(answer);
        link->setTarget(quotation);
        auto *memoLink = VKTMemoQuotationLink::insertInManagedObjectContext(c);
        memoLink->setRelation(VKTRelation::memoQuotationRelationForManagedObjectContext(c));
        memoLink->setSource(memos[1]);
        memoLink->setTarget(quotation);
    });
    // Unlike in the table above, the titles here include the shown entity's own.
    const struct
    {
        VKTEntity *shown;
        QSet<QString> titles;
    } cases[] = {
        { quotation, { u"First answer"_s, u"Anger"_s, u"Ideas"_s, u"Second answer"_s } },
        { answer, { u"Second answer"_s, u"First answer"_s } },
        { memos[1], { u"Ideas"_s, u"First answer"_s } },
    };
    // The second and third rows also show that neighbours reach one link far: the memo Ideas
    // brings the quotation but not the code Anger on it.
    for (const auto &c : cases) {
        // Names the shown entity in a failure message, since the three rows share the same checks.
        SCOPED_TRACE(VKTEntityNodeView::nodeTitle(c.shown).toStdString());
        const auto action = std::make_shared<VKTCreateNetworkAction>(
            project(), std::nullopt, true, QList<VKTEntity *> { c.shown }, true);
        ASSERT_TRUE(perform(action)->isSuccess());
        EXPECT_EQ(shownNames(action->network()), c.titles);
    }
}

TEST_F(Networks, SingleNeighbourGoesBelowTheEntity)
{
    const auto action = std::make_shared<VKTCreateNetworkAction>(
        project(), std::nullopt, true, QList<VKTEntity *> { codes[1] }, true);
    ASSERT_TRUE(perform(action)->isSuccess());

    VKTNetwork *made = action->network();
    ASSERT_EQ(made->numberOfAllNodes(), 2);
    auto *codeNode = dynamic_cast<VKTNode *>(codes[1]->nodeInNetwork(made));
    auto *memoNode = dynamic_cast<VKTNode *>(memos[0]->nodeInNetwork(made));
    // Checked before use: the casts give null when an entity has no node in the network.
    ASSERT_TRUE(codeNode && memoNode);
    const VKTNodeLayoutAttributes code = VKTNodeView::layoutAttributes(*codeNode);
    const VKTNodeLayoutAttributes memo = VKTNodeView::layoutAttributes(*memoNode);
    EXPECT_EQ(code.x, -78);
    // The entity is centred on the origin: a width of 155 puts x at -77.5, rounded to -78, and a
    // height of 44 would put y at -22.
    EXPECT_EQ(code.y, qint64(std::round(-double(code.height) / 2)));
    EXPECT_EQ(memo.x, -78);
    // The only neighbour is centred 100 below the entity in the same column: with a height of 44
    // its y would be 100 - 22 = 78.
    EXPECT_EQ(memo.y, qint64(std::round(100 - double(memo.height) / 2)));
}

// Placing new nodes.

struct CentreCase
{
    const char *name;
    quint64 index;
    quint64 count;
    QPointF expected;
};

class CircleCentres : public ::testing::TestWithParam<CentreCase>
{
};

TEST_P(CircleCentres, LieOnTheEllipseClockwiseFromTheTop)
{
    const CentreCase &row = GetParam();
    // The ellipse reaches 300 to each side and 120 up and down, with y growing downwards. Index 1
    // of 4 is a quarter turn from the top, so it lies at (300, 0).
    const QPointF centre = VKTCreateNetworkNodesAction::circularLayoutNodeCenterForEntityAtIndex(
        row.index, QPointF(0, 0), row.count);
    // Compared with a tolerance, because a computed sine or cosine need not come out as an exact
    // zero.
    EXPECT_NEAR(centre.x(), row.expected.x(), 1e-9);
    EXPECT_NEAR(centre.y(), row.expected.y(), 1e-9);
}

// A single node is a case of its own: it takes the centre, not the top of the ellipse at (0,
// -120).
INSTANTIATE_TEST_SUITE_P(Cases, CircleCentres,
                         ::testing::Values(CentreCase { "Alone", 0, 1, { 0, 0 } },
                                           CentreCase { "FirstOfFour", 0, 4, { 0, -120 } },
                                           CentreCase { "SecondOfFour", 1, 4, { 300, 0 } },
                                           CentreCase { "ThirdOfFour", 2, 4, { 0, 120 } },
                                           CentreCase { "FourthOfFour", 3, 4, { -300, 0 } }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Networks, OneNodeIsCentredOnThePoint)
{
    VKTNetwork *target = storedNetwork(u"Plain"_s);
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { codes[0] }, QPointF(0, 0));
    // Read before perform(): the frame and flags are already settled when the action is
    // constructed.
    const VKTNodeLayoutAttributes record = layoutOf(action->layoutAttributes().first());
    EXPECT_EQ(record.width, 155);
    EXPECT_EQ(record.x, -78) << "-77.5 rounded away from zero";
    EXPECT_EQ(record.height, plainHeight(codes[0])) << "an empty network: no preview, no comment";
    // The insets and one title line (its cap height, rounded up), centred: a program without
    // fonts gives the same frame.
    EXPECT_EQ(record.height, 34 + 10);
    // Half of the height of 44 above the point: 0 - 22.
    EXPECT_EQ(record.y, -22);
    EXPECT_TRUE(record.positionedManually);
    EXPECT_TRUE(record.resizedManually);
    EXPECT_FALSE(record.showsPreview);
    EXPECT_FALSE(record.showsComment);

    ASSERT_TRUE(perform(action)->isSuccess());
    ASSERT_EQ(action->nodes().size(), 1);
    VKTNode *made = action->nodes().first();
    EXPECT_EQ(made->managedObjectContext(), projectContext().get());
    EXPECT_EQ(made->representedEntity(), codes[0]);
    // The run stores the record as it was announced, without working out a new one.
    EXPECT_EQ(VKTNodeView::layoutAttributes(*made), record);
    EXPECT_EQ(undoName(), u"Create Node(s)"_s);
    EXPECT_FALSE(target->dirtyValue()) << "only an ad hoc network is marked";
    expectSaves();
}

TEST_F(Networks, CascadePutsTheCornersOnADiagonal)
{
    VKTNetwork *target = storedNetwork(u"Plain"_s);
    // This constructor takes a layout and a point, here the corner of the first node rather than a
    // centre.
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { codes[0], codes[1], memos[0] },
        VKTCreateNetworkNodesAction::CascadeLayout, QPointF(10.5, -20));
    const QList<QVariant> records = action->layoutAttributes();
    ASSERT_EQ(records.size(), 3);
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Each step adds 47: x is 10.5, 57.5 and 104.5, rounded away from zero to 11, 58 and 105,
        // while y is -20, 27 and 74.
        EXPECT_EQ(layoutOf(records[i]).x, qint64(std::round(10.5 + 47.0 * double(i))));
        EXPECT_EQ(layoutOf(records[i]).y, -20 + 47 * i);
    }
    // A layout value of 2 is refused by the constructor itself, so no action comes into being.
    EXPECT_THROW(std::make_shared<VKTCreateNetworkNodesAction>(
                     target, QList<VKTEntity *> { codes[0] }, 2, QPointF()),
                 Platform::InternalInconsistency);
}

TEST_F(Networks, NewNodesTakeTheSharedFlagsAndTheNextZIndices)
{
    VKTNetwork *target = storedNetwork(u"Plain"_s);
    VKTNodeLayoutAttributes shows;
    shows.showsPreview = true;
    shows.showsComment = true;
    // The highest z-index in the network, on the node stored first; the later nodes have 3, so
    // taking the last one's would give the wrong start.
    shows.zIndex = 7;
    node(memos[1], target, shows);
    VKTNodeLayoutAttributes hidden;
    hidden.zIndex = 3;
    // In spite of the variable's name these nodes do show their preview; what they lack is the
    // comment.
    hidden.showsPreview = true;
    node(codes[2], target, hidden);
    node(documents[1], target, hidden);
    stored([&](Platform::ManagedObjectContext *c) {
        auto *comment = VKTComment::insertInManagedObjectContext(c);
        // The spaces at both ends do not count when the node is measured, but the line break
        // inside does; the expected height below uses the trimmed text.
        comment->setPlainText(u"  Who was there\nand why  "_s);
        comment->setMemo(memos[0]);
    });

    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { memos[0], codes[0], documents[2] }, QPointF(0, 0));
    const QList<QVariant> records = action->layoutAttributes();

    // The records follow the order of the entities given to the action.
    const VKTNodeLayoutAttributes memo = layoutOf(records[0]);
    EXPECT_TRUE(memo.showsPreview);
    EXPECT_TRUE(memo.showsComment);
    // The preview adds 110 to the plain height, and the comment adds its own measured height,
    // rounded up, plus 2.
    EXPECT_EQ(memo.height,
              qint64(double(plainHeight(memos[0]) + 110)
                     + std::ceil(VKTNKNodeViewMeasures::commentHeightForComment(
                         u"Who was there\nand why"_s, 155.0, true))
                     + 2.0));
    const VKTNodeLayoutAttributes code = layoutOf(records[1]);
    EXPECT_TRUE(code.showsPreview) << "the one code node shows its preview";
    // The flags go by kind: the memo already in the network shows its comment, but that does not
    // carry over to a code.
    EXPECT_FALSE(code.showsComment);
    EXPECT_EQ(code.height, plainHeight(codes[0]) + 110);
    EXPECT_TRUE(layoutOf(records[2]).showsPreview);
    // One above the highest existing index, 7, and then counting on in the order given.
    EXPECT_EQ(memo.zIndex, 8u);
    EXPECT_EQ(code.zIndex, 9u);
    EXPECT_EQ(layoutOf(records[2]).zIndex, 10u);

    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(target->numberOfAllNodes(), 6);
    expectSaves();
}

TEST_F(Networks, ShownEntitiesKeepTheirNodeAndKindsWithoutNodesArePassedOver)
{
    VKTNetwork *target = storedNetwork(u"Plain"_s);
    VKTNode *existing = node(codes[0], target, {});
    // codes[0] already has a node here and me is a user, a kind that gets none, so nothing is left
    // to create.
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { codes[0], me }, QPointF(0, 0));

    ASSERT_TRUE(perform(action)->isUnchanged());
    // The existing node is still reported, so a caller finds the node of an entity whether or not
    // the run made it.
    EXPECT_EQ(action->nodes(), QList<VKTNode *> { existing });
    EXPECT_EQ(target->numberOfAllNodes(), 1);
}

TEST_F(Networks, NetworkShownAsANodeStopsBeingAdHoc)
{
    VKTNetwork *target = storedNetwork(u"Overview"_s, true);
    // Both networks are ad hoc at this point: the fixture's is shown as a node, the new one
    // receives it.
    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { network }, QPointF(0, 0));

    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_FALSE(network->adHocValue());
    // Losing the ad hoc flag does not mark the shown network as changed.
    EXPECT_FALSE(network->dirtyValue());
    EXPECT_TRUE(target->dirtyValue()) << "the ad hoc target is marked";
    expectSaves();
}

TEST_F(Networks, EntityOrNetworkGoneBeforeTheRunFails)
{
    VKTNetwork *target = storedNetwork(u"Plain"_s);
    const auto gone = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { codes[0], codes[2] }, QPointF(0, 0));
    // Constructed while its network still exists; the network is deleted further down, between the
    // two runs.
    const auto goneNetwork = std::make_shared<VKTCreateNetworkNodesAction>(
        target, QList<VKTEntity *> { codes[0] }, QPointF(0, 0));
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(codes[2]); });
    EXPECT_TRUE(perform(gone)->isFailure());
    // codes[0] could have been shown, but the run gives no nodes at all once one entity is
    // missing.
    EXPECT_TRUE(gone->nodes().isEmpty());

    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(target); });
    EXPECT_TRUE(perform(goneNetwork)->isFailure());
    // Neither failed run left a node behind, not even for codes[0], which still exists.
    EXPECT_EQ(Store::countOf(*projectContext(), u"TagNode"_s), 0);
}

// Changing nodes.

TEST_F(Networks, LayoutChangesWriteOnlyWhatDiffers)
{
    VKTNodeLayoutAttributes start;
    start.x = 5;
    start.y = 6;
    start.width = 155;
    start.height = 60;
    start.zIndex = 2;
    VKTNode *shown = node(codes[0], network, start);
    // Cleared first, so that the check further down can only find the flag set by the action.
    stored([&](Platform::ManagedObjectContext *) { network->setDirtyValue(false); });
    const QVariant same = VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(start);
    // Nodes and boxed records are matched by position, so the two lists need the same order and
    // length.
    const auto unchanged
        = std::make_shared<VKTChangeNetworkNodesAction>(QList { shown }, QList { same });
    EXPECT_TRUE(perform(unchanged)->isUnchanged());

    VKTNodeLayoutAttributes raised = start;
    // A copy with one field changed; the comparison after the run covers the other fields, which
    // must keep their values.
    raised.zIndex = 9;
    const auto action = std::make_shared<VKTChangeNetworkNodesAction>(
        QList { shown },
        QList { VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(raised) });
    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(VKTNodeView::layoutAttributes(*shown), raised);
    EXPECT_TRUE(network->dirtyValue());
    EXPECT_EQ(undoName(), u"Change Node(s)"_s);
    expectSaves();

    controller->undoManager()->undo();
    // Lets the context process what undo changed before the node is read again: the index goes
    // from 9 back to 2, and redo returns it to 9.
    projectContext()->processPendingChanges();
    EXPECT_EQ(VKTNodeView::layoutAttributes(*shown).zIndex, 2u);
    controller->undoManager()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(VKTNodeView::layoutAttributes(*shown).zIndex, 9u);
    expectSaves();
}

TEST_F(Networks, ResettingManualPositionsServesDocumentsQuotationsAndMemos)
{
    VKTNodeLayoutAttributes manual;
    manual.positionedManually = true;
    VKTNode *codeNode = node(codes[0], network, manual);
    VKTNode *memoNode = node(memos[0], network, manual);
    VKTNode *quotationNode = node(quotation, network, manual);
    VKTNode *networkNode = node(storedNetwork(u"Inner"_s), network, manual);
    // Four nodes of different kinds go in with the same flag. The action changes the memo's and
    // the quotation's and passes over the code's and the network's without failing.
    const auto action = std::make_shared<VKTChangeNodePositionedManuallyAction>(
        QList { codeNode, memoNode, quotationNode, networkNode }, false);

    ASSERT_TRUE(perform(action)->isSuccess());

    EXPECT_TRUE(VKTNodeView::layoutAttributes(*codeNode).positionedManually);
    EXPECT_TRUE(VKTNodeView::layoutAttributes(*networkNode).positionedManually);
    EXPECT_FALSE(VKTNodeView::layoutAttributes(*memoNode).positionedManually);
    EXPECT_FALSE(VKTNodeView::layoutAttributes(*quotationNode).positionedManually);
    EXPECT_EQ(undoName(), u"Change Node(s)"_s);
    expectSaves();
}

TEST_F(Networks, PreviewsOnlyForNodesThatHaveOneComments_ForEveryNode)
{
    VKTNodeLayoutAttributes comment;
    comment.showsComment = true;
    VKTNode *codeNode = node(codes[0], network, {});
    VKTNode *memoNode = node(memos[0], network, comment);

    const auto onCode = std::make_shared<VKTChangeShowNodePreviewAction>(QList { codeNode }, true);
    // The code's node is the only one given and is passed over, so the run has nothing to change.
    EXPECT_TRUE(perform(onCode)->isUnchanged());
    EXPECT_FALSE(VKTNodeView::layoutAttributes(*codeNode).showsPreview);

    const auto onMemo = std::make_shared<VKTChangeShowNodePreviewAction>(QList { memoNode }, true);
    ASSERT_TRUE(perform(onMemo)->isSuccess());
    EXPECT_TRUE(VKTNodeView::layoutAttributes(*memoNode).showsPreview);
    // Turning the preview on leaves the node's other flag as it was.
    EXPECT_TRUE(VKTNodeView::layoutAttributes(*memoNode).showsComment);

    // The memo's node already shows its comment; the code's does not, and that one change is
    // enough for a success.
    const auto comments
        = std::make_shared<VKTChangeShowNodeCommentAction>(QList { codeNode, memoNode }, true);
    ASSERT_TRUE(perform(comments)->isSuccess());
    EXPECT_TRUE(VKTNodeView::layoutAttributes(*codeNode).showsComment);
    expectSaves();
}

TEST_F(Networks, NodeGoneBeforeTheRunFailsTheNodeActions)
{
    VKTNode *kept = node(memos[0], network, {});
    VKTNode *removed = node(memos[1], network, {});
    // The node that stays comes first in the list, so a run that kept its changes as it went would
    // leave it altered.
    const auto flag
        = std::make_shared<VKTChangeShowNodeCommentAction>(QList { kept, removed }, true);
    const auto layout = std::make_shared<VKTChangeNetworkNodesAction>(
        QList { removed },
        QList { VKTNodeLayoutAttributesBoxing::valueWithNodeLayoutAttributes(
            VKTNodeLayoutAttributes { .x = 4 }) });
    const auto grouping = std::make_shared<VKTGroupNodesAction>(QList { kept, removed });
    // All three actions were made while the node existed, and each has to find out for itself that
    // it is gone.
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(removed); });

    EXPECT_TRUE(perform(flag)->isFailure());
    EXPECT_FALSE(VKTNodeView::layoutAttributes(*kept).showsComment) << "nothing of the run kept";
    EXPECT_TRUE(perform(layout)->isFailure());
    EXPECT_TRUE(perform(grouping)->isFailure());
    EXPECT_EQ(groups(), 0);
}

// Grouping nodes.

TEST_F(Networks, GroupingTwoCodesAndAMemoMakesACodeGroupWithItsNode)
{
    VKTNode *anger = node(codes[0], network, {});
    VKTNode *joy = node(codes[1], network, {});
    VKTNode *memo = node(memos[0], network, {});
    // The memo stands between the codes: with two codes and one memo the group becomes one of
    // codes, and the memo is left out of it.
    const auto action = std::make_shared<VKTGroupNodesAction>(QList { anger, memo, joy });

    ASSERT_TRUE(perform(action)->isSuccess());

    VKTNode *groupNode = action->groupNode();
    ASSERT_TRUE(groupNode);
    EXPECT_EQ(groupNode->managedObjectContext(), projectContext().get());
    auto *made = dynamic_cast<VKTEntityGroup *>(groupNode->representedEntity());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->itemEntityTypeValue(), quint64(VKTEntityTypeTag));
    const QList<VKTTag *> members = made->includedTags();
    // Compared as sets because the order of the members is not part of the result.
    EXPECT_EQ(QSet<VKTTag *>(members.begin(), members.end()),
              (QSet<VKTTag *> { codes[0], codes[1] }));
    // Three nodes were there and the group's node is added: 3 + 1.
    EXPECT_EQ(network->numberOfAllNodes(), 4) << "the grouped nodes stay";
    EXPECT_EQ(VKTNodeView::layoutAttributes(*groupNode).x, -78);
    EXPECT_EQ(undoName(), u"Create Node(s)"_s);
    expectSaves();
}

TEST_F(Networks, GroupingAQuotationNodeCountsItsDocument)
{
    VKTNode *quotationNode = node(quotation, network, {});
    VKTNode *documentNode = node(documents[1], network, {});
    // The quotation counts as documents[0], which its layer belongs to; with documents[1] that
    // makes two documents, enough for a group.
    const auto action
        = std::make_shared<VKTGroupNodesAction>(QList { quotationNode, documentNode });

    ASSERT_TRUE(perform(action)->isSuccess());

    auto *made = dynamic_cast<VKTEntityGroup *>(action->groupNode()->representedEntity());
    ASSERT_TRUE(made);
    const QList<VKTDocument *> members = made->includedDocuments();
    EXPECT_EQ(QSet<VKTDocument *>(members.begin(), members.end()),
              (QSet<VKTDocument *> { documents[0], documents[1] }));
}

TEST_F(Networks, GroupingFewerThanTwoEntriesIsUnchanged)
{
    VKTNode *single = node(codes[0], network, {});
    // The node of a group is not an entry for a new group, so only the single code counts, one
    // short of the two needed.
    VKTNode *groupOnly = node(group(u"Topics"_s, VKTEntityTypeTag), network, {});
    // Taken after the group above was stored, so that group is part of the count.
    const qint64 before = groups();
    const auto action = std::make_shared<VKTGroupNodesAction>(QList { single, groupOnly });

    EXPECT_TRUE(perform(action)->isUnchanged());
    EXPECT_FALSE(action->groupNode());
    EXPECT_EQ(groups(), before);
}

// Duplicating networks.

TEST_F(Networks, CopiesAreNamedAfterTheirSource)
{
    VKTNetwork *interviews = storedNetwork(u"Interviews"_s);
    // Takes the first free number of its neighbour, so the copy of "Interviews" has to become
    // "Interviews (3)".
    VKTNetwork *second = storedNetwork(u"Interviews (2)"_s);
    const auto action = std::make_shared<VKTDuplicateNetworksAction>(QList { interviews, second });

    ASSERT_TRUE(perform(action)->isSuccess());

    QStringList names;
    for (VKTNetwork *copy : action->networks())
        names.append(copy->name());
    // The number in a source's name is treated as part of it: the copy of "Interviews (2)" gets a
    // second number instead of counting on to the next.
    EXPECT_EQ(names, (QStringList { u"Interviews (3)"_s, u"Interviews (2) (2)"_s }));
    ASSERT_EQ(action->networks().size(), 2);
    // Both copies carry one creation date, taken for the run and not for each copy.
    EXPECT_EQ(action->networks()[0]->creationDate(), action->networks()[1]->creationDate());
    EXPECT_EQ(undoName(), u"Duplicate Network(s)"_s);
    EXPECT_EQ(action->metricMeasurements().value(u"ItemCount"_s).toInt(), 2);
    expectSaves();
}

TEST_F(Networks, CopyShowsTheSameNodesAndCommentsWithTheFlagsOfANewNetwork)
{
    VKTNodeLayoutAttributes placed;
    placed.x = -40;
    placed.y = 12;
    placed.width = 155;
    placed.height = 51;
    placed.zIndex = 4;
    placed.showsComment = true;
    VKTNode *codeNode = node(codes[0], network, placed);
    node(quotation, network, {});
    QByteArray contentHandle = QByteArray(16, '\x2a');
    stored([&](Platform::ManagedObjectContext *c) {
        // Gives the node a colour object, so the comparison below has something to find on both
        // nodes.
        codeNode->setToOne(u"color"_s, VKTColor::insertInManagedObjectContext(c));
        auto *comment = VKTComment::insertInManagedObjectContext(c);
        comment->setName(u"Note"_s);
        comment->setPlainText(u"Why this map"_s);
        comment->setContentHandleUUIDData(contentHandle);
        comment->setCreatingUser(me);
        comment->setNetwork(network);
        // The source is now both ad hoc and dirty, so finding both flags off in the copy shows
        // that they are not copied.
        network->setDirtyValue(true);
    });
    // Puts the source into a group, so the check for an empty list on the copy means something.
    VKTEntityGroup *sets = group(u"Maps"_s, VKTEntityTypeNetwork, { network });
    ASSERT_TRUE(sets);
    const auto action = std::make_shared<VKTDuplicateNetworksAction>(QList { network });

    ASSERT_TRUE(perform(action)->isSuccess());

    ASSERT_EQ(action->networks().size(), 1);
    VKTNetwork *copy = action->networks().first();
    EXPECT_EQ(copy->name(), u"Sketch (2)"_s);
    EXPECT_FALSE(copy->adHocValue());
    EXPECT_FALSE(copy->dirtyValue());
    EXPECT_TRUE(copy->entityGroupsIncludedIn().isEmpty());
    EXPECT_EQ(copy->creatingUser(), me);
    EXPECT_EQ(shownNames(copy), shownNames(network));
    auto *copiedNode = dynamic_cast<VKTNode *>(codes[0]->nodeInNetwork(copy));
    ASSERT_TRUE(copiedNode);
    // The copy has a node of its own, which can be moved without moving the source's, although its
    // layout starts out equal.
    EXPECT_NE(copiedNode, codeNode);
    EXPECT_EQ(VKTNodeView::layoutAttributes(*copiedNode), placed);
    // The colour is shared: both nodes refer to the same object.
    EXPECT_EQ(copiedNode->toOne(u"color"_s), codeNode->toOne(u"color"_s));
    ASSERT_EQ(copy->comments().size(), 1);
    VKTComment *copied = copy->comments().first();
    EXPECT_EQ(copied->contentHandleUUIDData(), contentHandle) << "the same stored text";
    EXPECT_EQ(copied->plainText(), u"Why this map"_s);
    EXPECT_EQ(copied->creatingUser(), me);
    // The comment is an object with its own identity, although it refers to the same stored
    // content as the source's.
    EXPECT_NE(copied->uuidData(), network->comments().first()->uuidData());
    // The source keeps its comment; it was copied, not moved.
    EXPECT_EQ(network->comments().size(), 1);
    expectSaves();

    controller->undoManager()->undo();
    expectSaves();
    EXPECT_EQ(networks(), 1);
    // A single undo takes the copied comment away together with the network, leaving just the
    // source's.
    EXPECT_EQ(Store::countOf(*projectContext(), VKTComment::entityName()), 1);
    controller->undoManager()->redo();
    expectSaves();
    EXPECT_EQ(networks(), 2);
}

TEST_F(Networks, DuplicatingNothingOrOnlyGoneNetworksIsUnchanged)
{
    EXPECT_TRUE(perform(std::make_shared<VKTDuplicateNetworksAction>(QList<VKTNetwork *>()))
                    ->isUnchanged());
    VKTNetwork *gone = storedNetwork(u"Gone"_s);
    const auto action = std::make_shared<VKTDuplicateNetworksAction>(QList { gone });
    // Deleted after the action was made, so its list still names a network that no longer exists
    // at the run.
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(gone); });
    // Counted after the deletion, so an equal count means that no copy was made.
    const qint64 before = networks();

    EXPECT_FALSE(perform(action)->isFailure());
    EXPECT_EQ(networks(), before);
    EXPECT_TRUE(action->networks().isEmpty());
}

} // namespace
