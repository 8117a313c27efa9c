// The network editor's view-model builder over a real project opened headless: which nodes and
// edges a stored network gives, how each is styled, what a reload keeps and what it drops.

#include "TestSupport/TavrelTest.h"

#include "../ProjectController/ProjectControllerFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLayerNode.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NetworkEditorUI/VKTNetworkEditorAreaNodes.h"
#include "NetworkEditorUI/VKTNetworkEditorAreaObservations.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"
#include "NetworksUI/VKTNKNodeView.h"
#include "Platform/Foundation/UndoManager.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTQueryModelHooks.h"
#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Node = std::shared_ptr<VKTNKNodeViewModel>;
using Edge = std::shared_ptr<VKTNKEdgeViewModel>;

// The stored objects come first and the view second. The helpers below insert entities, links and
// nodes into the context; reload() then lets the builder under test fill the view model, and
// edgesBetween() and nodeViewModelForNode() read the result back. Nothing inserted by a helper
// shows in the model before a reload, so a test that changes the store has to reload before it
// looks.
class NetworkEditorAreaNodesTest : public ::testing::Test
{
protected:
    // A failed assertion here makes GoogleTest skip the test body but still run TearDown(), which
    // copes with members that were never set: resetting an empty pointer and deleting a null one
    // do nothing.
    void SetUp() override
    {
        // The hooks go in before the project is opened, so that the objects read from it already
        // meet them.
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        controller = fixture.openSavedProject(0);
        ASSERT_NE(controller, nullptr);
        context = controller->managedObjectContext().get();
        // The preset colours edges take (a new project stores them).
        VKTColor::createDefaultColorsForManagedObjectContext(context);
        // preset() answers an invalid colour where the context has no such preset. Checked once
        // here, a project without presets stops the test at its cause, not in a later colour
        // comparison.
        ASSERT_TRUE(preset(0).isValid());
        network = VKTNetwork::insertInManagedObjectContext(context);
        network->setName(u"Map"_s);
        network->setProject(controller->project());
        model = std::make_shared<VKTNKNetworkViewModel>();
        filters = new VKTConcreteEntityFilterEditorArea;
        filters->setManagedObjectContext(context);
        // The builder gets the same model object the tests read, so what a reload writes is seen
        // through the fixture's model without any copying. Tests that want an independent build
        // make a second model and a second builder over the same context, filters and network.
        nodes = std::make_unique<VKTNetworkEditorAreaNodes>(context, model, filters, network,
                                                            controller);
    }
    // The builder was handed the raw filters pointer, so it goes before the filters are deleted.
    // The controller and the project fixture are still alive at this point; they follow with the
    // members.
    void TearDown() override
    {
        nodes.reset();
        delete filters;
    }

    VKTTag *code(const QString &name)
    {
        auto *code = VKTTag::insertInManagedObjectContext(context);
        code->setName(name);
        code->setProject(controller->project());
        return code;
    }
    // A document always comes with one layer, because quotation() puts its quotation on the first
    // layer and the list must not be empty there. Tests that need a second layer insert it
    // themselves.
    VKTDocument *document(const QString &name)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context);
        document->setName(name);
        document->setProject(controller->project());
        auto *layer = VKTLayer::insertInManagedObjectContext(context);
        layer->setDocument(document);
        return document;
    }
    // The quotation belongs to a document through its layer only. The document must therefore have
    // a layer, as those from document() do.
    VKTQuotation *quotation(VKTDocument *document)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(context);
        quotation->setLayer(document->layers().first());
        return quotation;
    }
    // The line width of 2 is what RelationArrows later expects to find on the edge. Symmetry,
    // transitivity, line style and colour stay at their defaults unless a test sets them.
    VKTRelation *relation(const QString &name, VKTRelationType type)
    {
        auto *relation = VKTRelation::insertInManagedObjectContext(context);
        relation->setName(name);
        relation->setRelationTypeValue(type);
        relation->setLineWidthValue(2);
        return relation;
    }
    // The link class is named by the caller and the two entity classes are deduced, as in
    // link<VKTTagQuotationLink>(anger, passage). The order of the arguments matters: the source
    // becomes the tail of the edge and the target its head. Without a relation the link is left
    // with none.
    template<class Link, class Source, class Target>
    Link *link(Source *source, Target *target, VKTRelation *relation = nullptr)
    {
        auto *link = Link::insertInManagedObjectContext(context);
        link->setSource(source);
        link->setTarget(target);
        if (relation)
            link->setRelation(relation);
        return link;
    }
    // Puts an entity on the network: an entity without such a node is not drawn, and neither are
    // its links. The frame is 100 by 50 with the position untouched; the clamping test relies on
    // the height of 50.
    template<class NodeClass, class Entity> NodeClass *nodeFor(Entity *entity)
    {
        auto *node = NodeClass::insertInManagedObjectContext(context);
        node->setNetwork(network);
        node->setRepresentedEntity(entity);
        node->setFrameWidthValue(100);
        node->setFrameHeightValue(50);
        return node;
    }
    // Pending changes are processed first, so that insertions and deletions are settled in the
    // context when the builder reads it. The result is null when no node is asked for, and also
    // when the stored node has no view model.
    Node reload(const VKTNode *node = nullptr)
    {
        context->processPendingChanges();
        nodes->reloadNodes();
        return node ? nodes->nodeViewModelForNode(node) : nullptr;
    }
    // The edges from the node of \a tail to the node of \a head.
    std::vector<Edge> edgesBetween(const VKTNode *tail, const VKTNode *head) const
    {
        // Direction counts, so two codes linked both ways give one edge for each order of the
        // arguments. Ends are compared by view model identity, which works because the builder has
        // one view model per stored node.
        std::vector<Edge> found;
        const Node from = nodes->nodeViewModelForNode(tail);
        const Node to = nodes->nodeViewModelForNode(head);
        for (const Edge &edge : model->edgeViewModels())
            if (edge->tail() == from && edge->head() == to)
                found.push_back(edge);
        return found;
    }
    // The names of the codes tied to each of \a heads (document or group nodes) without a
    // link, in the order of \a shown's edges.
    static QStringList tiedCodes(const QList<VKTNode *> &heads,
                                 const VKTNetworkEditorAreaNodes &built,
                                 const VKTNKNetworkViewModel &shown)
    {
        // The builder and the model have to belong together, since heads are matched by pointer.
        // The result has one string per head, the code names run together in edge order: with
        // one-letter names, ties to C, A and B give "CAB", and a head without ties gives an empty
        // string.
        QStringList ties;
        for (const VKTNode *node : heads) {
            const Node head = built.nodeViewModelForNode(node);
            QString tied;
            for (const Edge &edge : shown.edgeViewModels()) {
                // The cast also sorts out other tails: a quotation tied to its document is an
                // indirect edge too, but its tail is no code node, so it adds nothing to the
                // string.
                const auto *tail = dynamic_cast<const VKTTagNode *>(
                    edge->tail() ? edge->tail()->representedObject() : nullptr);
                // Asking for an indirect edge leaves out direct ones to the same head, such as the
                // edge from a code to a group of codes that includes it.
                if (tail && edge->head() == head && edge->isIndirect())
                    tied += tail->representedEntity()->valueForKey(u"name"_s).toString();
            }
            ties.append(tied);
        }
        return ties;
    }
    QColor preset(qint64 number) const
    {
        // Looked up on each call and not cached, so the answer is the colour the context holds at
        // that moment.
        const VKTColor *color = VKTColor::colorForPreset(number, context);
        return color ? color->foregroundNSColor() : QColor();
    }

    // Declared first and so destroyed last: the controller, the model and the builder that work on
    // its project are gone by then.
    ProjectControllerTest::ProjectControllerFixture fixture;
    std::shared_ptr<VKTProjectController> controller;
    // Borrowed from the controller, which has to stay alive as long as this pointer is used. The
    // same holds for the network and the other stored objects the tests keep as plain pointers:
    // the context owns them.
    Platform::ManagedObjectContext *context = nullptr;
    VKTNetwork *network = nullptr;
    std::shared_ptr<VKTNKNetworkViewModel> model;
    // Owned by the fixture although it is a plain pointer; TearDown() deletes it.
    VKTConcreteEntityFilterEditorArea *filters = nullptr;
    std::unique_ptr<VKTNetworkEditorAreaNodes> nodes;
};

TEST_F(NetworkEditorAreaNodesTest, ANodeKeepsItsViewModelUntilItsStoredNodeGoes)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    auto *joyNode = nodeFor<VKTTagNode>(joy);
    link<VKTTagTagLink>(anger, joy, relation(u"is cause of"_s, VKTRelationTypeTagTag));
    const Node first = reload(angerNode);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), u"Anger"_s);
    // The shape number depends on the kind of entity shown: 1 for this code, while other tests
    // expect 3 for a quotation, 5 for a document and 6 for a group.
    EXPECT_EQ(first->shape(), 1);
    EXPECT_EQ(model->nodeViewModelCount(), 2u);
    ASSERT_EQ(model->edgeViewModels().size(), 1u);

    const QUuid uuid = first->UUID();
    // This compares the shared pointers, not the contents. An equal but newly made view model
    // would fail, because whoever holds the old one would lose its node at each reload.
    EXPECT_EQ(reload(angerNode), first);
    EXPECT_EQ(first->UUID(), uuid);
    EXPECT_EQ(model->edgeViewModels().size(), 1u) << "a link reached from both codes is one edge";

    // Only the node is deleted. The code Joy and the link from Anger are still stored, yet the
    // edge has to go, since one of its ends is no longer on the network.
    context->deleteObject(joyNode);
    reload();
    EXPECT_EQ(nodes->nodeViewModelForNode(joyNode), nullptr);
    EXPECT_EQ(model->nodeViewModelCount(), 1u);
    EXPECT_TRUE(model->edgeViewModels().empty());
    // Taking out a neighbour and its edge must not cost the remaining node its view model.
    EXPECT_EQ(reload(angerNode), first);
}

TEST_F(NetworkEditorAreaNodesTest, LinksBetweenShownEntitiesBecomeEdgesTitledByTheirRelation)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    VKTDocument *interview = document(u"Interview"_s);
    VKTQuotation *shown = quotation(interview);
    // This quotation gets no node below, so its coding has only one end on the network.
    VKTQuotation *hidden = quotation(interview);
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    auto *joyNode = nodeFor<VKTTagNode>(joy);
    auto *quotationNode = nodeFor<VKTQuotationNode>(shown);
    link<VKTTagTagLink>(anger, joy, relation(u"is cause of"_s, VKTRelationTypeTagTag));
    link<VKTTagTagLink>(anger, joy, relation(u"contradicts"_s, VKTRelationTypeTagTag));
    link<VKTTagQuotationLink>(anger, shown, relation(u"codes"_s, VKTRelationTypeTagQuotation));
    link<VKTTagQuotationLink>(anger, hidden);
    reload();

    // The two edges run between the same nodes, and the test makes no claim about which comes
    // first, hence the sorting before the comparison.
    QStringList titles;
    for (const Edge &edge : edgesBetween(angerNode, joyNode))
        titles.append(edge->title());
    titles.sort();
    EXPECT_EQ(titles, (QStringList { u"contradicts"_s, u"is cause of"_s }));
    const auto codings = edgesBetween(angerNode, quotationNode);
    ASSERT_EQ(codings.size(), 1u) << "the coding of a quotation outside the network draws nothing";
    // The relation of this link has the name "codes", but the edge of a coding carries no title.
    // The title rule holds for the links between two codes above, not for each link with a
    // relation.
    EXPECT_TRUE(codings.front()->title().isEmpty());
    // Two links between the codes and one coding make three. The document has no node here, so no
    // ties to it are added.
    EXPECT_EQ(model->edgeViewModels().size(), 3u);
}

TEST_F(NetworkEditorAreaNodesTest, IndirectEdgesFollowTheirSwitchButQuotationDocumentTiesStay)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTDocument *interview = document(u"Interview"_s);
    VKTQuotation *passage = quotation(interview);
    // Code and document share no link of their own. Their tie is derived: the code is on a
    // quotation, and the quotation lies in the document.
    link<VKTTagQuotationLink>(anger, passage);
    auto *codeNode = nodeFor<VKTTagNode>(anger);
    auto *documentNode = nodeFor<VKTDocumentNode>(interview);
    auto *quotationNode = nodeFor<VKTQuotationNode>(passage);
    reload();

    const auto codeTies = edgesBetween(codeNode, documentNode);
    ASSERT_EQ(codeTies.size(), 1u);
    EXPECT_TRUE(codeTies.front()->isIndirect());
    EXPECT_TRUE(codeTies.front()->layoutAttributes()->isDashed());
    EXPECT_EQ(codeTies.front()->layoutAttributes()->color(), preset(7));
    const auto quotationTies = edgesBetween(quotationNode, documentNode);
    ASSERT_EQ(quotationTies.size(), 1u);
    EXPECT_TRUE(quotationTies.front()->isIndirect());
    EXPECT_EQ(quotationTies.front()->layoutAttributes()->color(), preset(0));
    // The coding itself is an edge of its own next to the two derived ties, so the three nodes are
    // joined pairwise.
    EXPECT_EQ(edgesBetween(codeNode, quotationNode).size(), 1u);

    // The tie from quotation to document also answers true to isIndirect(). The switch therefore
    // cannot be applied by that flag alone: it drops the ties from codes to documents and must
    // spare those from quotations.
    nodes->setShowIndirectEdges(false);
    reload();
    EXPECT_TRUE(edgesBetween(codeNode, documentNode).empty());
    EXPECT_EQ(edgesBetween(quotationNode, documentNode).size(), 1u);
}

TEST_F(NetworkEditorAreaNodesTest, GroupsTieTheirMembersAndDocumentGroupsTheirDocumentsCodes)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    VKTDocument *interview = document(u"Interview"_s);
    // Each code gets its own quotation of the one document, so the document group is tied to both
    // codes through a single member.
    link<VKTTagQuotationLink>(anger, quotation(interview));
    link<VKTTagQuotationLink>(joy, quotation(interview));
    auto *documents = VKTEntityGroup::insertInManagedObjectContext(context);
    documents->setName(u"Interviews"_s);
    documents->setProject(controller->project());
    documents->setItemEntityTypeValue(VKTEntityTypeDocument);
    documents->setIncludedDocuments({ interview });
    auto *codes = VKTEntityGroup::insertInManagedObjectContext(context);
    codes->setName(u"Feelings"_s);
    codes->setProject(controller->project());
    codes->setItemEntityTypeValue(VKTEntityTypeTag);
    // Only Anger is a member. Joy is on the network as well, to show that a group of codes does
    // not tie a code it does not include.
    codes->includedTagsSet().add(anger);
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    auto *joyNode = nodeFor<VKTTagNode>(joy);
    auto *documentNode = nodeFor<VKTDocumentNode>(interview);
    auto *documentsNode = nodeFor<VKTEntityGroupNode>(documents);
    auto *codesNode = nodeFor<VKTEntityGroupNode>(codes);
    reload();
    // Members come from the groups' queries, computed after the change: the editor reloads
    // when a computation ends.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        // Both groups have exactly one member, the document in one and Anger in the other. Waiting
        // for both sizes keeps the second reload from building on half the answer, and a
        // computation that never ends fails here and not in the edge checks.
        return VKTEntityGroupQueries::allEntities(documents).size() == 1
            && VKTEntityGroupQueries::allEntities(codes).size() == 1;
    }));
    reload();

    EXPECT_EQ(nodes->nodeViewModelForNode(documentsNode)->shape(), 6);
    // The edge runs from the member to the group. Membership is direct and yet dashed, so a dashed
    // line does not by itself mark an indirect edge.
    const auto membership = edgesBetween(documentNode, documentsNode);
    ASSERT_EQ(membership.size(), 1u);
    EXPECT_FALSE(membership.front()->isIndirect());
    EXPECT_TRUE(membership.front()->layoutAttributes()->isDashed());
    EXPECT_EQ(membership.front()->layoutAttributes()->color(), preset(1));
    // The two pointers have different uses but go through one loop as plain nodes; Joy is tied to
    // the document group just as Anger is, though it belongs to no group itself.
    for (const VKTNode *codeNode :
         { static_cast<VKTNode *>(angerNode), static_cast<VKTNode *>(joyNode) }) {
        const auto ties = edgesBetween(codeNode, documentsNode);
        ASSERT_EQ(ties.size(), 1u);
        EXPECT_TRUE(ties.front()->isIndirect());
        EXPECT_EQ(ties.front()->layoutAttributes()->color(), preset(7));
    }
    // A group of codes ties its members only.
    EXPECT_EQ(edgesBetween(angerNode, codesNode).size(), 1u);
    EXPECT_TRUE(edgesBetween(joyNode, codesNode).empty());
    EXPECT_FALSE(edgesBetween(angerNode, codesNode).front()->isIndirect());
}

// A document shown with its layer and a quotation of it: the layer sits on the document, the
// quotation on the layer (both direct, in greens) and on the document (indirect, black), whatever
// the switch of indirect edges says.
TEST_F(NetworkEditorAreaNodesTest, ALayerNodeJoinsItsDocumentAndItsQuotations)
{
    VKTDocument *interview = document(u"Interview"_s);
    VKTLayer *layer = interview->layers().first();
    VKTQuotation *passage = quotation(interview);
    auto *documentNode = nodeFor<VKTDocumentNode>(interview);
    auto *layerNode = nodeFor<VKTLayerNode>(layer);
    auto *quotationNode = nodeFor<VKTQuotationNode>(passage);
    // Set before the first build, so the quotation's indirect tie to the document has to appear
    // with the switch already off, not merely survive being switched.
    nodes->setShowIndirectEdges(false);
    reload();

    struct Expected
    {
        const VKTNode *tail;
        const VKTNode *head;
        bool indirect;
        bool dashed;
        // The number of the colour preset the edge is expected to take. It is also printed with a
        // failure, to tell the cases apart.
        qint64 preset;
    };
    const Expected cases[] = {
        { layerNode, documentNode, false, false, 5 },
        { quotationNode, layerNode, false, false, 4 },
        { quotationNode, documentNode, true, true, 0 },
    };
    for (const Expected &c : cases) {
        const auto found = edgesBetween(c.tail, c.head);
        // An assertion and not an expectation, because the lines after it use the first edge
        // found.
        ASSERT_EQ(found.size(), 1u) << "preset " << c.preset;
        EXPECT_EQ(found.front()->isIndirect(), c.indirect) << "preset " << c.preset;
        EXPECT_EQ(found.front()->layoutAttributes()->isDashed(), c.dashed) << "preset " << c.preset;
        EXPECT_EQ(found.front()->layoutAttributes()->color(), preset(c.preset));
        // Each pair of nodes has a single edge here, so it runs through the middle. Parallel edges
        // are moved apart instead, as the two codings at offsets -7.5 and 7.5 in a later test.
        EXPECT_EQ(found.front()->layoutAttributes()->offset(), 0.0);
    }
    // The total shows that nothing else was drawn, for example a second edge from the document
    // back to its layer.
    EXPECT_EQ(model->edgeViewModels().size(), 3u);
    EXPECT_EQ(nodes->nodeViewModelForNode(documentNode)->shape(), 5);
    EXPECT_EQ(nodes->nodeViewModelForNode(quotationNode)->shape(), 3);
}

// With the filters on, a node outside an enabled filter is drawn at alpha 0.4 and every edge
// that touches it at 0.302; a node the filter keeps, and an edge between two kept nodes, stay
// opaque. With the filter disabled in the strip nothing is dimmed.
TEST_F(NetworkEditorAreaNodesTest, FiltersDimWhatTheyLeaveOut)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    VKTTag *fear = code(u"Fear"_s);
    auto *feelings = VKTEntityGroup::insertInManagedObjectContext(context);
    feelings->setName(u"Feelings"_s);
    feelings->setProject(controller->project());
    feelings->setItemEntityTypeValue(VKTEntityTypeTag);
    feelings->setIncludedTags({ anger, fear });
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    auto *joyNode = nodeFor<VKTTagNode>(joy);
    auto *fearNode = nodeFor<VKTTagNode>(fear);
    VKTRelation *cause = relation(u"is cause of"_s, VKTRelationTypeTagTag);
    // Both links share one relation with a set colour, so a difference in alpha between their
    // edges can only come from the dimming.
    cause->setColor(VKTColor::colorForPreset(1, context));
    link<VKTTagTagLink>(anger, joy, cause);
    link<VKTTagTagLink>(anger, fear, cause);
    context->processPendingChanges();
    const VKTEntityFilterPointer byFeelings = VKTEntityFilter::make(
        { feelings }, VKTResultTypeWithItemEntityType(VKTEntityTypeTag), VKTEntityFilterModeAny);
    // The filter is given in two places: to the controller as the project's global filter and,
    // split into its concrete filters, to the strip, where each can be switched off by itself.
    controller->setGlobalFilters({ byFeelings });
    filters->setConcreteEntityFilters(byFeelings->allConcreteEntityFilters());
    // The strip holding filters is not enough; the builder dims only while it is told that filters
    // are active.
    nodes->setFiltersActive(true);
    // The filter's members come from a computation: the editor reloads when one ends.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        // Each round of waiting reloads, because a finished computation changes no view model by
        // itself in this test. Anger turning fully opaque is the sign that the filter knows its
        // members, and the other nodes are judged after that.
        reload();
        return nodes->nodeViewModelForNode(angerNode)
                   ->layoutAttributes()
                   ->backgroundColor()
                   .alphaF()
            == 1.0f;
    }));

    // Colours keep their alpha in 16 bits.
    const auto alphasOf = [&](const VKTNode *node) {
        // Rounding to three decimals undoes the loss of the 16-bit storage. An alpha of 0.302 is
        // kept as about 19792 / 65535 = 0.302006; times 1000 and rounded that is 302, and 302 /
        // 1000 in float is exactly the literal 0.302f, so a plain comparison works.
        const auto &attributes = nodes->nodeViewModelForNode(node)->layoutAttributes();
        return std::pair(std::round(attributes->foregroundColor().alphaF() * 1000) / 1000,
                         std::round(attributes->backgroundColor().alphaF() * 1000) / 1000);
    };
    const auto edgeAlpha = [&](const VKTNode *tail, const VKTNode *head) {
        const auto found = edgesBetween(tail, head);
        // No edge, or more than one, gives -1, which no alpha can equal, so the comparison fails
        // without reading an edge that is not there.
        return found.size() == 1
            ? std::round(found.front()->layoutAttributes()->color().alphaF() * 1000) / 1000
            : -1.0f;
    };
    EXPECT_EQ(alphasOf(joyNode), std::pair(0.4f, 0.4f));
    EXPECT_EQ(alphasOf(angerNode), std::pair(1.0f, 1.0f));
    EXPECT_EQ(alphasOf(fearNode), std::pair(1.0f, 1.0f));
    // One dimmed end is enough to dim the edge: Anger passes the filter and Joy does not.
    EXPECT_EQ(edgeAlpha(angerNode, joyNode), 0.302f);
    EXPECT_EQ(edgeAlpha(angerNode, fearNode), 1.0f);

    // The filters stay active for the builder and set on the controller. Disabling them in the
    // strip alone has to bring back full opacity.
    for (const auto &concrete : byFeelings->allConcreteEntityFilters())
        filters->setEnable(false, concrete);
    reload();
    EXPECT_EQ(alphasOf(joyNode), std::pair(1.0f, 1.0f));
    EXPECT_EQ(edgeAlpha(angerNode, joyNode), 1.0f);
}

// The two flags in the middle go into the relation, the last two are the arrows expected from it.
// The doubled arrow has no field of its own, since it has to equal the transitive flag.
struct ArrowCase
{
    // Used as the suffix of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char *name;
    VKTRelationType type;
    bool symmetric;
    bool transitive;
    bool toHead;
    bool toTail;
};

// Adds a parameter to the project fixture, so each case runs against its own freshly opened
// project and an otherwise empty network.
class RelationArrows : public NetworkEditorAreaNodesTest,
                       public ::testing::WithParamInterface<ArrowCase>
{
};

TEST_P(RelationArrows, FollowTheRelation)
{
    const ArrowCase &c = GetParam();
    VKTRelation *kind = relation(u"kind"_s, c.type);
    kind->setSymmetricValue(c.symmetric);
    kind->setTransitiveValue(c.transitive);
    // A line style of 1 has to come out as a dashed edge in each case, whatever the arrows do.
    kind->setLineStyleValue(1);
    // Memos need their own entity, node and link classes, so the parameter chooses between two
    // set-ups that end alike: two nodes joined by one link with the relation.
    if (c.type == VKTRelationTypeMemoMemo) {
        auto *first = VKTMemo::insertInManagedObjectContext(context);
        auto *second = VKTMemo::insertInManagedObjectContext(context);
        first->setProject(controller->project());
        second->setProject(controller->project());
        nodeFor<VKTMemoNode>(first);
        nodeFor<VKTMemoNode>(second);
        link<VKTMemoMemoLink>(first, second, kind);
    } else {
        VKTTag *first = code(u"A"_s);
        VKTTag *second = code(u"B"_s);
        nodeFor<VKTTagNode>(first);
        nodeFor<VKTTagNode>(second);
        link<VKTTagTagLink>(first, second, kind);
    }
    reload();
    ASSERT_EQ(model->edgeViewModels().size(), 1u);
    const Edge edge = model->edgeViewModels().front();
    const auto &attributes = edge->layoutAttributes();
    EXPECT_EQ(attributes->drawsArrowToHead(), c.toHead);
    EXPECT_EQ(attributes->drawsArrowToTail(), c.toTail);
    EXPECT_EQ(attributes->drawsDoubleArrows(), c.transitive);
    EXPECT_TRUE(attributes->isDashed());
    EXPECT_EQ(attributes->lineWidth(), 2.0);
    // The relation is called "kind" in each case, but the edge between two memos stays without a
    // title.
    EXPECT_EQ(edge->title(), c.type == VKTRelationTypeMemoMemo ? QString() : u"kind"_s);
}

// The arrow to the head is the normal case; symmetry adds the one to the tail, and transitivity
// doubles arrows without adding a direction. The last case has a symmetric relation and still
// expects no arrow at all: links between memos are drawn without them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelationArrows,
    ::testing::Values(ArrowCase { "Directed", VKTRelationTypeTagTag, false, false, true, false },
                      ArrowCase { "Symmetric", VKTRelationTypeTagTag, true, false, true, true },
                      ArrowCase { "Transitive", VKTRelationTypeTagTag, false, true, true, false },
                      ArrowCase { "MemoMemo", VKTRelationTypeMemoMemo, true, false, false, false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetworkEditorAreaNodesTest, FramesFarOutOfRangeAreClampedForTheViewOnly)
{
    auto *node = nodeFor<VKTTagNode>(code(u"Far"_s));
    // The extremes of the stored integer type. In the view x and y are held at 1e6 and -1e6 and
    // the width of 2000000000 at 1e5, while the height of 50 from nodeFor() is within range and
    // passes unchanged.
    node->setFrameXValue(std::numeric_limits<qint32>::max());
    node->setFrameYValue(std::numeric_limits<qint32>::min());
    node->setFrameWidthValue(2000000000);
    const Node shown = reload(node);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->layoutAttributes()->frame(), QRectF(1e6, -1e6, 1e5, 50));
    // The clamped frame must not be written back, or merely opening a network would alter the
    // stored one.
    EXPECT_EQ(node->frameXValue(), std::numeric_limits<qint32>::max());

    // A node stored without a size is drawn at the smallest size of a node view.
    auto *flat = nodeFor<VKTTagNode>(code(u"Flat"_s));
    // Zero and a negative height are both covered: neither dimension is usable, so the whole size
    // is replaced and not just one side.
    flat->setFrameWidthValue(0);
    flat->setFrameHeightValue(-5);
    const Node drawn = reload(flat);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->layoutAttributes()->frame().size(),
              VKTNKNodeView::minimumSizeShowingPreview(false));
    EXPECT_EQ(flat->frameWidthValue(), 0);
}

// What a view model shows, one line per node and per edge (by the stored objects' IDs, so that
// view models of one network built apart compare), sorted.
QStringList shownLines(const VKTNKNetworkViewModel &model)
{
    // Derived edges such as a code's tie to a document have no stored object behind them; the cast
    // of a null object gives null, and the line then says "-". That keeps such edges comparable
    // too.
    const auto idOf = [](const Platform::Object *object) {
        const auto *stored = dynamic_cast<const Platform::ManagedObject *>(object);
        return stored ? u"%1/%2"_s.arg(stored->entityName()).arg(stored->objectID().key()) : u"-"_s;
    };
    QStringList lines;
    // The lines leave out the view models' UUIDs and a node's background colour, so a difference
    // in either is not noticed by the tests that compare these lines.
    for (const Node &node : model.nodeViewModels()) {
        const QRectF frame = node->layoutAttributes()->frame();
        lines.append(u"node %1 %2|%3 shape %4 at %5 %6 %7 %8 %9"_s
                         .arg(idOf(node->representedObject()), node->titlePrefix(), node->title())
                         .arg(node->shape())
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height())
                         .arg(node->layoutAttributes()->foregroundColor().name(QColor::HexArgb)));
    }
    for (const Edge &edge : model.edgeViewModels()) {
        // Both ends of an edge are used without a check, so the function is for models whose edges
        // have a tail and a head. The sibling list does not contain the edge itself, hence the
        // added 1: for two parallel edges the line reads "of 2". Two-digit markers such as %11 are
        // read whole by QString::arg, so they do not clash with %1.
        const auto &attributes = edge->layoutAttributes();
        lines.append(u"edge %1 -> %2 by %3 '%4' indirect %5 offset %6 index %7 of %8 %9 dashed %10 "
                     "arrows %11%12%13 width %14"_s
                         .arg(idOf(edge->tail()->representedObject()),
                              idOf(edge->head()->representedObject()),
                              idOf(edge->representedObject()), edge->title())
                         .arg(edge->isIndirect())
                         .arg(attributes->offset())
                         .arg(edge->siblingIndex())
                         .arg(edge->siblingEdges().size() + 1)
                         .arg(attributes->color().name(QColor::HexArgb))
                         .arg(attributes->isDashed())
                         .arg(attributes->drawsArrowToHead())
                         .arg(attributes->drawsArrowToTail())
                         .arg(attributes->drawsDoubleArrows())
                         .arg(attributes->lineWidth()));
    }
    // Sorting takes the order of nodes and edges out of the comparison, because a reload may keep
    // an earlier order that a new builder does not have. Where order matters, the tests use
    // tiedCodes() instead.
    lines.sort();
    return lines;
}

// The build reads what it shows for all nodes together when the objects are not yet read (a
// network opened from the store), and finds them read on a reload: both give the same view
// model.
TEST_F(NetworkEditorAreaNodesTest, ANetworkReadFromTheStoreShowsWhatItShowsOnceRead)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    VKTTag *fear = code(u"Fear"_s);
    VKTDocument *interview = document(u"Interview"_s);
    VKTQuotation *first = quotation(interview);
    VKTQuotation *second = quotation(interview);
    auto *memo = VKTMemo::insertInManagedObjectContext(context);
    memo->setName(u"Field notes"_s);
    memo->setProject(controller->project());
    link<VKTTagTagLink>(anger, joy, relation(u"is cause of"_s, VKTRelationTypeTagTag));
    // Two coders coded the first quotation with Anger: two edges between the same nodes.
    controller->project()->setInIntercoderAgreementMode(true);
    for (const QString &name : { u"Anna"_s, u"Ben"_s }) {
        auto *coder = VKTUser::insertInManagedObjectContext(context);
        coder->setName(name);
        coder->setProject(controller->project());
        // The two links have the same source and target and differ in their user alone. They must
        // stay two edges and not be merged as duplicates.
        link<VKTTagQuotationLink>(anger, first)->setToOne(u"creatingUser"_s, coder);
    }
    link<VKTTagQuotationLink>(fear, second); // a code outside the network
    link<VKTTagQuotationLink>(joy, second);
    link<VKTMemoTagLink>(memo, fear);
    // Joy is on the network and Fear is not, so of the memo's two links only this one is drawn,
    // and likewise of the two codings on the second quotation.
    link<VKTMemoTagLink>(memo, joy);
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    nodeFor<VKTTagNode>(joy);
    auto *firstNode = nodeFor<VKTQuotationNode>(first);
    nodeFor<VKTQuotationNode>(second);
    nodeFor<VKTDocumentNode>(interview);
    nodeFor<VKTLayerNode>(interview->layers().first());
    nodeFor<VKTMemoNode>(memo);
    Platform::Error error;
    // Saving before the first build matters: turning objects into faults later must find in the
    // store what the first build showed.
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    reload();
    const QStringList built = shownLines(*model);
    // The twelve are: one link between codes, three codings (two on the first quotation, one on
    // the second), one from the memo to Joy, one from the layer to the document, two from
    // quotations to the layer, two from quotations to the document, and two indirect ones from
    // Anger and Joy to the document. The two codings with Anger give one tie to the document, not
    // two.
    ASSERT_EQ(built.filter(u"edge "_s).size(), 12) << built.join(u'\n').toStdString();
    // The two codings side by side, by their order.
    QStringList codings;
    // Two parallel edges lie 15 apart, centred on the straight line between the nodes, with the
    // lower index on the negative side. In the sorted strings the minus sign comes before the
    // digit 7, so the expected order is fixed.
    for (const Edge &edge : edgesBetween(angerNode, firstNode))
        codings.append(u"%1 %2 of %3"_s.arg(edge->layoutAttributes()->offset())
                           .arg(edge->siblingIndex())
                           .arg(edge->siblingEdges().size() + 1));
    codings.sort();
    EXPECT_EQ(codings, QStringList({ u"-7.5 0 of 2"_s, u"7.5 1 of 2"_s }));
    reload();
    EXPECT_EQ(shownLines(*model), built) << "a reload over the same objects";

    // Every object a fault again: a new builder reads the network from the store.
    for (Platform::ManagedObject *object : context->registeredObjects())
        context->refreshObject(object, false);
    // Without this check the second build could find the objects still read and would then repeat
    // the reload above instead of testing the path from the store.
    ASSERT_TRUE(network->isFault());
    auto fresh = std::make_shared<VKTNKNetworkViewModel>();
    VKTNetworkEditorAreaNodes cold(context, fresh, filters, network, controller);
    cold.reloadNodes();
    // The comparison goes by object IDs, since the two models share no view model.
    EXPECT_EQ(shownLines(*fresh), built);
}

// The ties of documents to the codes of their codings, in the order of the documents' layers,
// quotations and codings, each code once: for documents shown with their own nodes (more than are
// read together) and for one only a document group includes, read from the store or already
// read, with a coding deleted and not yet saved.
TEST_F(NetworkEditorAreaNodesTest, DocumentsTieTheCodesOfTheirCodingsInTheirOrder)
{
    QList<VKTTag *> codes;
    for (const QString &name : { u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s })
        codes.append(code(name));
    QList<VKTDocument *> documents;
    // Document i belongs to cases[i]. The first six get nodes of their own and the seventh is
    // reached only through the group, so the count here has to match the cases and the loops
    // below.
    for (int i = 0; i < 7; ++i)
        documents.append(document(u"Interview %1"_s.arg(i)));
    // Each document's codings, quotation by quotation ("" ends a layer: the next quotations go
    // into a second one); the codes each ties, in order.
    struct Case
    {
        // One string per quotation, one letter per coding, in the order in which they are made.
        QStringList codings;
        QString ties;
    };
    // The first case traced: the first quotation is coded C then A, the second B then A. A is
    // already tied when it comes again, so the ties read "CAB" and not "CABA". In the second case
    // E, then D and E on the new layer, then A give "EDA".
    const Case cases[] = {
        { { u"CA"_s, u"BA"_s }, u"CAB"_s },
        { { u"E"_s, u""_s, u"DE"_s, u"A"_s }, u"EDA"_s },
        { { u"x"_s }, u""_s }, // a quotation without codings
        { { u"B"_s, u"B"_s, u"-C"_s }, u"B"_s }, // "-": the coding is deleted
        { { u"DCBA"_s }, u"DCBA"_s },
        { { u"A"_s, u""_s, u"E"_s }, u"AE"_s },
        { { u"ED"_s, u"C-A"_s }, u"EDC"_s }, // only the group includes this one
    };
    // Only remembered here. These codings are made and saved like the others and deleted after the
    // objects have become faults, so the store still holds them while the context already counts
    // them as gone.
    QList<VKTTagQuotationLink *> deleted;
    for (int i = 0; i < 7; ++i) {
        VKTDocument *shown = documents[i];
        for (const QString &coded : cases[i].codings) {
            if (coded.isEmpty()) {
                auto *layer = VKTLayer::insertInManagedObjectContext(context);
                layer->setDocument(shown);
                continue;
            }
            auto *passage = VKTQuotation::insertInManagedObjectContext(context);
            // Always the newest layer: the one from document() at first, and the added one after
            // an empty string.
            passage->setLayer(shown->layers().last());
            bool deletes = false;
            for (const QChar letter : coded) {
                // The mark applies to the next letter alone and is then taken back. In "C-A" the
                // coding with C stays and the one with A is noted for deletion, which makes the
                // last case "EDC". Other characters, such as the x, make no coding, so their
                // quotation stays bare.
                if (letter == u'-') {
                    deletes = true;
                } else if (letter >= u'A' && letter <= u'E') {
                    auto *coding
                        = link<VKTTagQuotationLink>(codes[letter.unicode() - 'A'], passage);
                    if (deletes)
                        deleted.append(coding);
                    deletes = false;
                }
            }
        }
    }
    for (VKTTag *shown : std::as_const(codes))
        nodeFor<VKTTagNode>(shown);
    QList<VKTNode *> documentNodes;
    for (int i = 0; i < 6; ++i)
        documentNodes.append(nodeFor<VKTDocumentNode>(documents[i]));
    auto *group = VKTEntityGroup::insertInManagedObjectContext(context);
    group->setName(u"Interviews"_s);
    group->setProject(controller->project());
    group->setItemEntityTypeValue(VKTEntityTypeDocument);
    group->setIncludedDocuments({ documents[6] });
    // Appended last, so the group's node stands at the seventh place, where the ties of the
    // document it includes are expected.
    documentNodes.append(nodeFor<VKTEntityGroupNode>(group));
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();

    QStringList expected;
    for (const Case &shown : cases)
        expected.append(shown.ties);

    // Every object a fault again, then the codings deleted: the build reads the rest.
    for (Platform::ManagedObject *object : context->registeredObjects())
        context->refreshObject(object, false);
    // The deletions come after the refresh and are not saved, so the builder has to leave out
    // links that it can still find in the store.
    for (VKTTagQuotationLink *coding : std::as_const(deleted))
        context->deleteObject(coding);
    context->processPendingChanges();
    auto fresh = std::make_shared<VKTNKNetworkViewModel>();
    VKTNetworkEditorAreaNodes cold(context, fresh, filters, network, controller);
    cold.reloadNodes();
    EXPECT_EQ(tiedCodes(documentNodes, cold, *fresh), expected);
    // The fixture's builder has not run in this test before. It therefore has no earlier edges to
    // keep in place, and the exact order can be expected of it as well.
    reload();
    EXPECT_EQ(tiedCodes(documentNodes, *nodes, *model), expected) << "over the objects read";
}

// A quotation moved to a layer of another document takes the ties of its codings there, before
// the move is saved, for a reload and for a builder that never saw the network; an undo moves
// them back. The order is the documents' layers', quotations' and codings' as they list them.
TEST_F(NetworkEditorAreaNodesTest, TiesToCodesFollowAQuotationToAnotherDocumentAndBack)
{
    Platform::UndoManager *undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    // One-letter names again, so that a string of ties shows the codes and their order.
    const QList<VKTTag *> codes { code(u"X"_s), code(u"Y"_s), code(u"Z"_s) };
    const QList<VKTDocument *> documents { document(u"First"_s), document(u"Second"_s) };
    VKTQuotation *moved = quotation(documents[0]);
    // The first document starts with X on the quotation that will move and Z on one that stays;
    // the second has Y. The move thus leaves each document with at least one code.
    link<VKTTagQuotationLink>(codes[0], moved);
    link<VKTTagQuotationLink>(codes[2], quotation(documents[0]));
    link<VKTTagQuotationLink>(codes[1], quotation(documents[1]));
    for (VKTTag *shown : codes)
        nodeFor<VKTTagNode>(shown);
    QList<VKTNode *> documentNodes;
    for (VKTDocument *shown : documents)
        documentNodes.append(nodeFor<VKTDocumentNode>(shown));
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    for (Platform::ManagedObject *object : context->registeredObjects())
        context->refreshObject(object, false);

    // What the model answers a walk of each document's layers, quotations and codings.
    const auto walked = [&] {
        QStringList ties;
        for (const VKTDocument *shown : documents) {
            QString tied;
            for (const VKTLayer *layer : shown->layers())
                for (const VKTQuotation *passage : layer->quotations())
                    for (const VKTTagQuotationLink *coding : passage->linksFromTags())
                        if (auto *tag = dynamic_cast<VKTTag *>(coding->sourceEntity());
                            tag && !tied.contains(tag->name()))
                            tied += tag->name();
            ties.append(tied);
        }
        return ties;
    };
    // A new model and builder at each call, so nothing from an earlier state can be kept and the
    // order has to be that of the walk.
    const auto built = [&] {
        auto fresh = std::make_shared<VKTNKNetworkViewModel>();
        VKTNetworkEditorAreaNodes other(context, fresh, filters, network, controller);
        other.reloadNodes();
        return tiedCodes(documentNodes, other, *fresh);
    };

    // A reload keeps the edges it had where they were and adds the others after them.
    const auto sorted = [](QStringList ties) {
        for (QString &tied : ties)
            std::sort(tied.begin(), tied.end());
        return ties;
    };
    EXPECT_EQ(built(), (QStringList { u"XZ"_s, u"Y"_s }));
    // Gives the fixture's builder the edges from before the move, so the later reloads have to
    // drop and add ties and not just build them.
    reload();

    // The changes are processed inside the group, so that what the move registers for undo belongs
    // to this one group and a single undo() takes it back whole.
    undo->beginUndoGrouping();
    moved->setLayer(documents[1]->layers().first());
    context->processPendingChanges();
    undo->endUndoGrouping();
    reload();
    // The moved quotation is listed after the one already there, so its code comes second: "YX".
    EXPECT_EQ(walked(), (QStringList { u"Z"_s, u"YX"_s }));
    EXPECT_EQ(built(), walked()) << "moved, not saved";
    EXPECT_EQ(sorted(tiedCodes(documentNodes, *nodes, *model)), sorted(walked()))
        << "moved, reloaded";

    undo->undo();
    reload();
    // The undo may put the quotation back at another place in its layer's list, giving "ZX"
    // instead of "XZ". The literal is therefore compared sorted, while the new build must still
    // follow whatever order the walk finds.
    EXPECT_EQ(sorted(walked()), (QStringList { u"XZ"_s, u"Y"_s }));
    EXPECT_EQ(built(), walked()) << "after the undo";
    EXPECT_EQ(sorted(tiedCodes(documentNodes, *nodes, *model)), sorted(walked()))
        << "after the undo, reloaded";
}

// Read from the store in one go where the context holds unsaved changes of what the network
// shows (a renamed code, a link made, a link deleted): the build shows the changes, as a reload
// over objects already read does. Links run both ways between two memos and two codes.
TEST_F(NetworkEditorAreaNodesTest, ANetworkReadFromTheStoreShowsTheUnsavedChanges)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    auto *notes = VKTMemo::insertInManagedObjectContext(context);
    notes->setName(u"Field notes"_s);
    notes->setProject(controller->project());
    auto *summary = VKTMemo::insertInManagedObjectContext(context);
    summary->setName(u"Summary"_s);
    summary->setProject(controller->project());
    link<VKTTagTagLink>(anger, joy, relation(u"is cause of"_s, VKTRelationTypeTagTag));
    link<VKTMemoMemoLink>(notes, summary);
    // This link and the next are kept by pointer because they are deleted later, once they are
    // saved.
    auto *back = link<VKTMemoMemoLink>(summary, notes);
    auto *gone = link<VKTMemoTagLink>(notes, joy);
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    auto *joyNode = nodeFor<VKTTagNode>(joy);
    auto *notesNode = nodeFor<VKTMemoNode>(notes);
    auto *summaryNode = nodeFor<VKTMemoNode>(summary);
    Platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    reload();
    // Shows that both doomed edges were drawn at first, so that their absence at the end is due to
    // the deletions.
    ASSERT_EQ(edgesBetween(summaryNode, notesNode).size(), 1u);
    ASSERT_EQ(edgesBetween(notesNode, joyNode).size(), 1u);

    for (Platform::ManagedObject *object : context->registeredObjects())
        context->refreshObject(object, false);
    ASSERT_TRUE(network->isFault());
    // The changes are made after the objects became faults and stay unsaved, so the store still
    // has the old name, both deleted links and no "contradicts". A build that trusted the store's
    // rows alone would show all of that wrongly.
    joy->setName(u"Delight"_s);
    link<VKTTagTagLink>(joy, anger, relation(u"contradicts"_s, VKTRelationTypeTagTag));
    context->deleteObject(back);
    context->deleteObject(gone);
    context->processPendingChanges();

    auto fresh = std::make_shared<VKTNKNetworkViewModel>();
    VKTNetworkEditorAreaNodes cold(context, fresh, filters, network, controller);
    cold.reloadNodes();
    const QStringList built = shownLines(*fresh);
    // One line, although Delight is also an end of two edges: edge lines name their ends by object
    // ID, so the title appears on the node's line alone.
    EXPECT_EQ(built.filter(u"Delight"_s).size(), 1) << built.join(u'\n').toStdString();
    EXPECT_EQ(built.filter(u"'contradicts'"_s).size(), 1) << built.join(u'\n').toStdString();
    EXPECT_EQ(built.filter(u"'is cause of'"_s).size(), 1) << built.join(u'\n').toStdString();
    // The two opposite links between the codes and the remaining one between the memos. The links
    // deleted above must not count.
    EXPECT_EQ(built.filter(u"edge "_s).size(), 3) << built.join(u'\n').toStdString();
    reload();
    EXPECT_EQ(shownLines(*model), built) << "a reload over the objects read";
    EXPECT_TRUE(edgesBetween(summaryNode, notesNode).empty());
    EXPECT_EQ(edgesBetween(notesNode, summaryNode).size(), 1u);
    EXPECT_EQ(edgesBetween(joyNode, angerNode).size(), 1u);
    EXPECT_EQ(edgesBetween(angerNode, joyNode).size(), 1u);

    // The same network in a context over this one (its changes are the child's pending ones).
    const auto child
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    // The parent's unsaved changes are the data the child starts from, so the child cannot get a
    // right answer from the store alone.
    child->setParentContext(context->shared_from_this());
    // The child needs its own object for the network; the one in the fixture belongs to the parent
    // context. Both have the same object ID, which is what makes the lines below comparable.
    auto *shownInChild = dynamic_cast<VKTNetwork *>(child->objectWithID(network->objectID()));
    ASSERT_NE(shownInChild, nullptr);
    auto inChild = std::make_shared<VKTNKNetworkViewModel>();
    VKTNetworkEditorAreaNodes childNodes(child.get(), inChild, filters, shownInChild, controller);
    childNodes.reloadNodes();
    EXPECT_EQ(shownLines(*inChild), built) << "built in a child context";
}

// The title of a link's edge is its relation's name: it comes when the link gets a relation and
// goes when the link loses it again (an undo), so that the label goes with it.
TEST_F(NetworkEditorAreaNodesTest, AnEdgeTitleFollowsItsLinksRelation)
{
    VKTTag *anger = code(u"Anger"_s);
    VKTTag *joy = code(u"Joy"_s);
    auto *tie = link<VKTTagTagLink>(anger, joy);
    auto *angerNode = nodeFor<VKTTagNode>(anger);
    auto *joyNode = nodeFor<VKTTagNode>(joy);
    // Anything but exactly one edge is answered as text such as "(0 edges)". An empty string would
    // look like an edge without a title, which is a valid answer here.
    const auto titleOfTie = [&] {
        reload();
        const auto found = edgesBetween(angerNode, joyNode);
        return found.size() == 1 ? found.front()->title() : u"(%1 edges)"_s.arg(found.size());
    };
    EXPECT_EQ(titleOfTie(), QString());
    VKTRelation *causes = relation(u"is cause of"_s, VKTRelationTypeTagTag);
    tie->setRelation(causes);
    EXPECT_EQ(titleOfTie(), u"is cause of"_s);
    // Renaming touches the relation and not the link, so the title has to be read anew at each
    // reload and cannot depend on the link having changed.
    causes->setName(u"leads to"_s);
    EXPECT_EQ(titleOfTie(), u"leads to"_s);
    tie->setRelation(nullptr);
    EXPECT_EQ(titleOfTie(), QString());
    // Drawn as a builder that never saw the relation draws it.
    auto fresh = std::make_shared<VKTNKNetworkViewModel>();
    VKTNetworkEditorAreaNodes other(context, fresh, filters, network, controller);
    other.reloadNodes();
    // The lines compare more than the title: colour, dashes, arrows and width of the lost relation
    // must not linger on the edge that was kept.
    EXPECT_EQ(shownLines(*model), shownLines(*fresh));
}

// Stands in for the editor: records what it is asked to do.
struct ObservationRecorder : VKTNetworkEditorAreaObservationDelegate
{
    void doRemoveFromParentArea() override { calls.append(u"remove"_s); }
    void doUpdateLayoutType() override { calls.append(u"layout"_s); }
    void doReloadNodes() override { calls.append(u"reload"_s); }
    void doUpdateFilteredEntities() override { calls.append(u"filtered"_s); }
    void doUpdateConcreteEntityFilters() override { calls.append(u"filters"_s); }
    void doUpdateFramesAnimated(bool animated) override
    {
        calls.append(animated ? u"frames animated"_s : u"frames"_s);
    }
    QStringList calls;
};

TEST_F(NetworkEditorAreaNodesTest, ObservationsTurnChangesIntoRequests)
{
    // The insertions made by SetUp() are settled first; still pending, they could be reported
    // after the observations start and add a reload to the list.
    context->processPendingChanges();
    // Declared before the observations, which hold a plain pointer to it as their delegate, and so
    // destroyed after them.
    ObservationRecorder recorder;
    VKTNetworkEditorAreaObservations observations(network, context, filters, controller);
    observations.setDelegate(&recorder);
    observations.addObservations();
    // Starting to observe asks for the filters once by itself, before anything has changed.
    EXPECT_EQ(recorder.calls, QStringList { u"filters"_s });

    recorder.calls.clear();
    // The new code is not on the network and still leads to a reload: the request follows from a
    // change in the context, and the builder finds out what it means for the view.
    code(u"Elsewhere"_s);
    context->processPendingChanges();
    EXPECT_EQ(recorder.calls, QStringList { u"reload"_s });

    recorder.calls.clear();
    filters->setMinSize(QSizeF(10, 40));
    // The same size again is no change, so the two calls give one request. The request is the
    // animated one.
    filters->setMinSize(QSizeF(10, 40));
    EXPECT_EQ(recorder.calls, QStringList { u"frames animated"_s });

    recorder.calls.clear();
    Platform::NotificationCenter::defaultCenter().post(
        VKTGlobalFiltersDidChangeNotification,
        static_cast<const VKTProjectController *>(controller.get()));
    Platform::NotificationCenter::defaultCenter().post(VKTGlobalFiltersDidChangeNotification,
                                                       &recorder);
    EXPECT_EQ(recorder.calls, QStringList { u"filters"_s }) << "another sender is not this project";

    recorder.calls.clear();
    // The deletion is a change in the context like the new code above, but it must ask for the
    // removal alone: a reload would work on a network that is gone.
    context->deleteObject(network);
    context->processPendingChanges();
    EXPECT_EQ(recorder.calls, QStringList { u"remove"_s });

    recorder.calls.clear();
    // After this the same kind of change that asked for a reload earlier has to pass unnoticed.
    observations.removeObservations();
    code(u"Later"_s);
    context->processPendingChanges();
    EXPECT_TRUE(recorder.calls.isEmpty());
}

} // namespace
