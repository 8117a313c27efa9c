// The version 2 reader's networks (their nodes made after the last element, so a node may show
// an entity read later) and the query terms of smart codes and smart groups.

#include "ProjectImport/VKTHPRX2Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTDocumentNode.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTEntityGroupNode.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNetworkNode.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationNode.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/VKTConstants.h"

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

QString hprx2NetworksLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// --- Networks ---

void VKTHPRX2Parser::createNetworkWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    if (name.isEmpty())
        name = hprx2NetworksLocalized("Network") + u' '
            + QString::number(hprx2LenientInteger(id.mid(id.lastIndexOf(u'_') + 1)));
    setTaskName(hprx2NetworksLocalized("Importing network \"%@\"").replace(u"%@"_s, name));
    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kNetwork"));
    Platform::Error error;
    VKTNetwork *network
        = VKTNetwork::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!network) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    network->setUUID(uuid);
    network->setName(name);
    populateChangelogOfEntity(network, attributes);
    network->setProject(project());
    m_currentNetworkID = id;
    if (id.isNull()) {
        warn(u"Network \"%1\" has no ID; its nodes are not read."_s.arg(name));
    } else {
        if (!m_networks.contains(id))
            m_networkIDsInOrder.append(id);
        m_networks.insert(id, network);
    }
    setCurrentEntity(uuid, network);
}

void VKTHPRX2Parser::clearCurrentNetwork()
{
    m_currentNetworkID.clear();
}

void VKTHPRX2Parser::markNetworkNodeForCreationWithAttributes(const Attributes &attributes)
{
    if (m_currentNetworkID.isNull()) {
        warn(u"A node element outside any network (object \"%1\") is skipped."_s.arg(
            attributes.value(HPRXName(u"attNodeEntityID"))));
        return;
    }
    m_networkNodeAttributesByNetwork[m_currentNetworkID].append(attributes);
}

void VKTHPRX2Parser::createNetworkNodes()
{
    for (const QString &networkID : std::as_const(m_networkIDsInOrder)) {
        VKTNetwork *network = m_networks.value(networkID);
        for (const Attributes &attributes : m_networkNodeAttributesByNetwork.value(networkID)) {
            if (VKTProgressMonitor *monitor = delegate()->monitor();
                monitor && monitor->isCancelled()) {
                abortWithResult(VKTActionResult::cancelled());
                return;
            }
            if (!createNetworkNodeWithAttributes(attributes, network, networkID))
                return;
        }
    }
}

bool VKTHPRX2Parser::createNetworkNodeWithAttributes(const Attributes &attributes,
                                                     VKTNetwork *network, const QString &networkID)
{
    const QString entityID = attributes.value(HPRXName(u"attNodeEntityID"));
    Platform::ManagedObject *object = entityForIDString(entityID);
    if (!object) {
        const Platform::Error underlying(
            VKTErrorDomain, 262,
            { { Platform::LocalizedDescriptionKey,
                u"Unable to create node for entity %1 in network %2"_s.arg(entityID,
                                                                           networkID) } });
        abortWithResult(VKTActionResult::failureWithError(
            delegate()->defaultErrorWithUnderlyingError(underlying)));
        return false;
    }
    const auto *entity = dynamic_cast<const VKTEntity *>(object);
    const VKTEntityType type = entity ? entity->entityType() : VKTEntityTypeUnknown;
    Platform::ManagedObjectContext *context = actionContext()->projectContext().get();
    VKTNode *node = nullptr;
    switch (type) {
    case VKTEntityTypeDocument:
        if (auto *made = VKTDocumentNode::insertInManagedObjectContext(context)) {
            made->setRepresentedEntity(static_cast<VKTDocument *>(object));
            node = made;
        }
        break;
    case VKTEntityTypeQuotation:
        if (auto *made = VKTQuotationNode::insertInManagedObjectContext(context)) {
            made->setRepresentedEntity(static_cast<VKTQuotation *>(object));
            node = made;
        }
        break;
    case VKTEntityTypeMemo:
        if (auto *made = VKTMemoNode::insertInManagedObjectContext(context)) {
            made->setRepresentedEntity(static_cast<VKTMemo *>(object));
            node = made;
        }
        break;
    case VKTEntityTypeTag:
        if (auto *made = VKTTagNode::insertInManagedObjectContext(context)) {
            made->setRepresentedEntity(static_cast<VKTTag *>(object));
            node = made;
        }
        break;
    case VKTEntityTypeGroup:
        if (auto *made = VKTEntityGroupNode::insertInManagedObjectContext(context)) {
            made->setRepresentedEntity(static_cast<VKTEntityGroup *>(object));
            node = made;
        }
        break;
    case VKTEntityTypeNetwork:
        if (auto *made = VKTNetworkNode::insertInManagedObjectContext(context)) {
            made->setRepresentedEntity(static_cast<VKTNetwork *>(object));
            node = made;
        }
        break;
    default:
        // A kind no node shows: this node is left out, the others are made.
        warn(u"The node of %1 in network %2 shows an entity no node can show; it is skipped."_s.arg(
            entityID, networkID));
        return true;
    }
    if (!node)
        return true;
    const auto value = [&](const char16_t *property) {
        return hprx2LenientInteger(attributes.value(HPRXName(property)));
    };
    node->setToOne(u"network"_s, network);
    node->setValue(u"frameX"_s, value(u"attOriginX"));
    node->setValue(u"frameY"_s, value(u"attOriginY"));
    node->setValue(u"frameWidth"_s, std::max<qint64>(value(u"attWidth"), 150));
    node->setValue(u"frameHeight"_s, std::max<qint64>(value(u"attHeight"), 46));
    qint64 zOrder = value(u"attZOrder");
    if (zOrder < 0) {
        warn(u"The node of %1 in network %2 has the z order %3; 0 is used."_s
                 .arg(entityID, networkID)
                 .arg(zOrder));
        zOrder = 0;
    }
    node->setValue(u"zIndex"_s, zOrder);
    return true;
}

// --- Query terms ---

void VKTHPRX2Parser::failQueryReconciliation()
{
    recordResult(VKTActionResult::failureWithError(Platform::Error(
        VKTErrorDomain, 134,
        VKTImportProjectFromFileAction::userInfoForError(
            hprx2NetworksLocalized("Could not reconcile QueryTerm Entity."),
            VKTLocalization::VKTLocalizedString(
                "error.importFailed.recoverySuggestion.contactSupportAndSupplyFile",
                u"Please contact support and supply the file you were trying to import."_s),
            {}))));
}

void VKTHPRX2Parser::createQueryTermWithAttributes(const Attributes &attributes)
{
    m_currentQueryTermID = attributes.value(HPRXDefinition().attID());
    m_inQueryTerm = true;
    m_currentQueryTermStack.clear();
}

void VKTHPRX2Parser::clearCurrentQueryTerm()
{
    m_currentQueryTermID.clear();
    m_inQueryTerm = false;
    m_currentQueryTermStack.clear();
}

void VKTHPRX2Parser::popCurrentQueryTermStack()
{
    if (!m_currentQueryTermStack.isEmpty())
        m_currentQueryTermStack.removeLast();
}

void VKTHPRX2Parser::addQueryTermToParent(VKTQueryTerm *term)
{
    if (!term)
        return;
    Platform::ManagedObjectContext *context = actionContext()->projectContext().get();
    // An empty term is a leaf: what its element holds has no place in the query (the store
    // keeps no term outside a query either).
    if (!m_currentQueryTermStack.isEmpty() && !m_currentQueryTermStack.last()) {
        warn(u"A query term inside an empty query term of %1 is skipped."_s.arg(
            m_currentQueryTermID));
        const quint64 skipped = term->operationValue();
        context->deleteObject(term);
        // The end of a skipped operation's element still takes one entry off the stack: it
        // takes this placeholder, not the empty term's (else what follows the empty term would
        // lose its parent).
        if (!VKTQueryOperationIsIdentity(skipped) && skipped != VKTQueryOperationUndefined)
            m_currentQueryTermStack.append(nullptr);
        return;
    }
    if (VKTQueryTerm *parent
        = m_currentQueryTermStack.isEmpty() ? nullptr : m_currentQueryTermStack.last()) {
        parent->addSubTerms({ term });
    } else {
        // A later top term of one query replaces the earlier, which would be left in no query.
        if (VKTQueryTerm *earlier = m_rootQueryTerms.value(m_currentQueryTermID);
            earlier && earlier != term) {
            warn(u"The query %1 has a second top term; the later is kept."_s.arg(
                m_currentQueryTermID));
            context->deleteObject(earlier);
        }
        m_rootQueryTerms.insert(m_currentQueryTermID, term);
    }
    const quint64 operation = term->operationValue();
    if (operation == VKTQueryOperationEmpty)
        m_currentQueryTermStack.append(nullptr); // until its element ends
    else if (!VKTQueryOperationIsIdentity(operation) && operation != VKTQueryOperationUndefined)
        m_currentQueryTermStack.append(term);
}

void VKTHPRX2Parser::setQueryTermOperation(VKTQueryTerm *term, quint64 operation,
                                           const Attributes &attributes)
{
    term->setOperationValue(operation);
    if (operation == VKTQueryOperationFollows || operation == VKTQueryOperationPrecedes) {
        // The leading digits, cut to 32 bits and sign-extended as stored files hold them.
        const qint64 distance = hprx2LenientInteger(attributes.value(HPRXName(u"attMaxDistance")));
        term->setMaxDistanceValue(qint64(qint32(quint32(quint64(distance)))));
    }
}

void VKTHPRX2Parser::createOperationQueryTerm(quint64 operation, const Attributes &attributes)
{
    if (!m_inQueryTerm || m_currentQueryTermID.isNull()) {
        warn(u"A query operation outside a query with an ID is skipped."_s);
        return;
    }
    Platform::ManagedObjectContext *context = actionContext()->projectContext().get();
    VKTQueryTerm *term = operation == VKTQueryOperationEmpty
        ? VKTQueryTerm::emptyTermInManagedObjectContext(context)
        : VKTQueryTerm::insertInManagedObjectContext(context);
    if (!term)
        return;
    setQueryTermOperation(term, operation, attributes);
    addQueryTermToParent(term);
}

void VKTHPRX2Parser::createQueryTermIdentityWithAttributes(const Attributes &attributes)
{
    if (!m_inQueryTerm || m_currentQueryTermID.isNull()) {
        warn(u"A query operation outside a query with an ID is skipped."_s);
        return;
    }
    Platform::ManagedObject *object = entityForIDString(attributes.value(HPRXName(u"attObjectID")));
    auto *tag = dynamic_cast<VKTTag *>(object);
    auto *group = dynamic_cast<VKTEntityGroup *>(object);
    if (!m_currentQueryTermStack.isEmpty() && !m_currentQueryTermStack.last()) {
        warn(u"A query term inside an empty query term of %1 is skipped."_s.arg(
            m_currentQueryTermID));
        return;
    }
    VKTQueryTerm *parent
        = m_currentQueryTermStack.isEmpty() ? nullptr : m_currentQueryTermStack.last();
    const quint64 parentOperation = parent ? parent->operationValue() : 0;
    if (parent
        && (parentOperation == VKTQueryOperationAllDescendants
            || parentOperation == VKTQueryOperationAllAncestors
            || parentOperation == VKTQueryOperationSiblings)) {
        if (tag)
            parent->setRepresentedTag(tag);
        else if (group)
            parent->setRepresentedGroup(group);
        else
            failQueryReconciliation();
        return;
    }
    Platform::ManagedObjectContext *context = actionContext()->projectContext().get();
    if (tag)
        addQueryTermToParent(VKTQueryTerm::identityTermForTag(tag, context));
    else if (group)
        addQueryTermToParent(VKTQueryTerm::identityTermForEntityGroup(group, context));
    else
        failQueryReconciliation();
}

VKTQueryTerm *VKTHPRX2Parser::copyOfQueryTerm(VKTQueryTerm *term)
{
    Platform::ManagedObjectContext *context = actionContext()->projectContext().get();
    VKTQueryTerm *copy = VKTQueryTerm::insertInManagedObjectContext(context);
    copy->setOperationValue(term->operationValue());
    copy->setMaxDistanceValue(term->maxDistanceValue());
    copy->setRepresentedTag(term->representedTag());
    copy->setRepresentedGroup(term->representedGroup());
    for (VKTQueryTerm *sub : term->subTerms())
        copy->addSubTerms({ copyOfQueryTerm(sub) });
    return copy;
}

void VKTHPRX2Parser::finalizeQueries()
{
    if (m_queriesFinalized)
        return;
    m_queriesFinalized = true;
    QSet<VKTQueryTerm *> claimed;
    // A query that two smart entities name is given to the first; the others get copies (a term
    // has one owner, so sharing it would take it from the first).
    const auto give = [&](const QString &queryID, auto *entity) {
        VKTQueryTerm *root = m_rootQueryTerms.value(queryID);
        if (!root) {
            failQueryReconciliation();
            return false;
        }
        if (claimed.contains(root)) {
            entity->setQueryTerm(copyOfQueryTerm(root));
        } else {
            claimed.insert(root);
            entity->setQueryTerm(root);
        }
        return true;
    };
    QStringList groupIDs = m_smartGroupsByQueryTermID.keys();
    groupIDs.sort();
    for (const QString &queryID : std::as_const(groupIDs))
        for (VKTEntityGroup *group : m_smartGroupsByQueryTermID.value(queryID))
            if (!give(queryID, group))
                return;
    QStringList tagIDs = m_smartTagsByQueryTermID.keys();
    tagIDs.sort();
    for (const QString &queryID : std::as_const(tagIDs))
        for (VKTTag *tag : m_smartTagsByQueryTermID.value(queryID))
            if (!give(queryID, tag))
                return;
    // Queries no smart entity names would stay behind attached to nothing.
    for (VKTQueryTerm *root : std::as_const(m_rootQueryTerms))
        if (!claimed.contains(root))
            actionContext()->projectContext()->deleteObject(root);
}

void VKTHPRX2Parser::createQueryTermEmptyWithAttributes(const Attributes &attributes)
{
    createOperationQueryTerm(VKTQueryOperationEmpty, attributes);
}
void VKTHPRX2Parser::createQueryTermQuotationCooccurrenceWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationCooccurrence, a);
}
void VKTHPRX2Parser::createQueryTermQuotationEnclosesWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationEncloses, a);
}
void VKTHPRX2Parser::createQueryTermQuotationFollowsWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationFollows, a);
}
void VKTHPRX2Parser::createQueryTermQuotationIsEnclosedByWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationIsEnclosedBy, a);
}
void VKTHPRX2Parser::createQueryTermQuotationOverlapsAtEndWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationOverlapsAtEnd, a);
}
void VKTHPRX2Parser::createQueryTermQuotationOverlapsAtStartWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationOverlapsAtStart, a);
}
void VKTHPRX2Parser::createQueryTermQuotationPrecedesWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationPrecedes, a);
}
void VKTHPRX2Parser::createQueryTermSemanticAllAncestorsWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationAllAncestors, a);
}
void VKTHPRX2Parser::createQueryTermSemanticAllDescendantsWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationAllDescendants, a);
}
void VKTHPRX2Parser::createQueryTermSemanticSiblingsWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationSiblings, a);
}
void VKTHPRX2Parser::createQueryTermSetComplementWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationComplement, a);
}
void VKTHPRX2Parser::createQueryTermSetIntersectionWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationIntersection, a);
}
void VKTHPRX2Parser::createQueryTermSetExactlyOneWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationExactlyOneOf, a);
}
void VKTHPRX2Parser::createQueryTermSetUnionWithAttributes(const Attributes &a)
{
    createOperationQueryTerm(VKTQueryOperationUnion, a);
}
