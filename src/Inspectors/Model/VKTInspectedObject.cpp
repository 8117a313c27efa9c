/*
 * Maps a model object to the set of inspector categories that apply to it, by testing its class
 * with a series of dynamic casts. Plain entities and their nodes get one of the fixed sets, built
 * on first use and then shared. Links to something else are resolved by recursion: an association
 * passes on its target's answer, and a directed link merges that answer with a category of its
 * own, which depends on the project found by projectForDirectedLink().
 */
#include "Inspectors/Model/VKTInspectedObject.h"

#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNetworkNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"

namespace {

// The fixed lists, built once.
struct InspectorCategoryLists
{
    using C = QSet<QString>;
    const C project { VKTInspectorCategoryProject, VKTInspectorCategoryComment };
    const C document { VKTInspectorCategoryDocument, VKTInspectorCategoryOwnership,
                       VKTInspectorCategoryGroupMembership, VKTInspectorCategoryComment };
    const C quotation { VKTInspectorCategoryQuotation, VKTInspectorCategoryOwnership,
                        VKTInspectorCategoryLinks, VKTInspectorCategoryComment };
    const C tag { VKTInspectorCategoryTag, VKTInspectorCategoryOwnership, VKTInspectorCategoryLinks,
                  VKTInspectorCategoryGroupMembership, VKTInspectorCategoryComment };
    const C memo { VKTInspectorCategoryMemo, VKTInspectorCategoryOwnership,
                   VKTInspectorCategoryLinks, VKTInspectorCategoryGroupMembership,
                   VKTInspectorCategoryComment };
    const C network { VKTInspectorCategoryNetwork, VKTInspectorCategoryOwnership,
                      VKTInspectorCategoryGroupMembership, VKTInspectorCategoryComment };
    const C group { VKTInspectorCategoryGroup, VKTInspectorCategoryMember,
                    VKTInspectorCategoryOwnership, VKTInspectorCategoryComment };
    const C user { VKTInspectorCategoryUser, VKTInspectorCategoryOwnership,
                   VKTInspectorCategoryComment };
    const C relation { VKTInspectorCategoryRelation, VKTInspectorCategoryOwnership,
                       VKTInspectorCategoryComment };
    const C link { VKTInspectorCategoryLink, VKTInspectorCategoryOwnership,
                   VKTInspectorCategoryComment };
    // Unlike the set for other links, this one has no comment category.
    const C coding { VKTInspectorCategoryLink, VKTInspectorCategoryOwnership };
    // Members are initialised in the order they are declared, so the node sets must stay below the
    // entity sets they are built from. Moved above them, they would read sets that do not exist
    // yet.
    const C documentNode = document + C { VKTInspectorCategoryNode };
    const C quotationNode = quotation + C { VKTInspectorCategoryNode };
    const C tagNode = tag + C { VKTInspectorCategoryNode };
    const C memoNode = memo + C { VKTInspectorCategoryNode };
    // Written out instead of derived from the network set, since that would bring in group
    // membership, which a network node does not show.
    const C networkNode { VKTInspectorCategoryNode, VKTInspectorCategoryNetwork,
                          VKTInspectorCategoryOwnership, VKTInspectorCategoryComment };
};

const InspectorCategoryLists &inspectorCategoryLists()
{
    // Initialisation of a local static happens once even with concurrent first calls, and the sets
    // are const afterwards, so callers on different context queues can share them.
    static const InspectorCategoryLists lists;
    return lists;
}

template<class T> bool inspectedIs(const Platform::Object *object)
{
    return dynamic_cast<const T *>(object) != nullptr;
}

} // namespace

namespace VKTInspectedObject {

std::optional<QSet<QString>> inspectorCategories(const Platform::Object *object)
{
    if (!object)
        return std::nullopt;
    const InspectorCategoryLists &lists = inspectorCategoryLists();

    // Directed links before associations, codings before the other links, nodes by kind.
    if (const auto *directedLink = dynamic_cast<const VKTDirectedLink *>(object)) {
        // Starts as a separate empty set, so inserting and uniting below cannot alter the shared
        // lists. A coding in intercoder agreement mode that targets a quotation ends up with
        // DirectedLink, Quotation, Ownership, Links and Comment.
        QSet<QString> categories;
        const VKTProject *project = projectForDirectedLink(*directedLink);
        // A link whose project cannot be found is treated like one outside intercoder agreement
        // mode.
        if (project && project->isInIntercoderAgreementMode()
            && directedLink->linkType() == VKTLinkTypeTagQuotation)
            categories.insert(VKTInspectorCategoryDirectedLink);
        if (std::optional<QSet<QString>> target = inspectorCategories(directedLink->target()))
            categories.unite(*target);
        // A directed link always counts as inspectable: if its target is null or has no
        // categories, the result is an empty set or DirectedLink alone, not nullopt.
        return categories;
    }
    // Here the target's answer is returned untouched, so a null or uninspectable target makes the
    // association uninspectable as well.
    if (const auto *association = dynamic_cast<const VKTEntityAssociation *>(object))
        return inspectorCategories(association->target());

    if (inspectedIs<VKTProject>(object))
        return lists.project;
    if (inspectedIs<VKTDocument>(object))
        return lists.document;
    if (inspectedIs<VKTQuotation>(object))
        return lists.quotation;
    if (inspectedIs<VKTTag>(object))
        return lists.tag;
    if (inspectedIs<VKTMemo>(object))
        return lists.memo;
    if (inspectedIs<VKTNetwork>(object))
        return lists.network;
    if (inspectedIs<VKTEntityGroup>(object))
        return lists.group;
    if (inspectedIs<VKTUser>(object))
        return lists.user;
    if (inspectedIs<VKTRelation>(object))
        return lists.relation;
    // Must stay above the VKTLink test, which would otherwise claim codings and give them the
    // comment category.
    if (inspectedIs<VKTTagQuotationLink>(object))
        return lists.coding;
    if (inspectedIs<VKTLink>(object))
        return lists.link;
    if (inspectedIs<VKTDocumentNode>(object))
        return lists.documentNode;
    if (inspectedIs<VKTQuotationNode>(object))
        return lists.quotationNode;
    if (inspectedIs<VKTTagNode>(object))
        return lists.tagNode;
    if (inspectedIs<VKTMemoNode>(object))
        return lists.memoNode;
    if (inspectedIs<VKTNetworkNode>(object))
        return lists.networkNode;
    // Shares the group's own set, so unlike the other nodes it has no Node category.
    if (inspectedIs<VKTEntityGroupNode>(object))
        return lists.group;
    return std::nullopt;
}

// Looks only at the source end of the link; the target is never consulted. The result is also null
// when a recognised source has no project.
VKTProject *projectForDirectedLink(const VKTDirectedLink &link)
{
    Platform::ManagedObject *source = link.source();
    if (!source)
        return nullptr;
    if (auto *tag = dynamic_cast<VKTTag *>(source))
        return tag->project();
    if (auto *document = dynamic_cast<VKTDocument *>(source))
        return document->project();
    if (auto *memo = dynamic_cast<VKTMemo *>(source))
        return memo->project();
    if (auto *quotation = dynamic_cast<VKTQuotation *>(source)) {
        // A quotation's project is reached in steps, from layer to document to project. Either of
        // the first two may be null, for instance on a quotation without a layer, and the answer
        // is then null.
        const VKTLayer *layer = quotation->layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        return document ? document->project() : nullptr;
    }
    return nullptr;
}

} // namespace VKTInspectedObject
