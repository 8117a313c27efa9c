// The version 1 reader's codes, memos, groups, relations, links, networks and queries: the
// version 2 reader's operations with what version 1 files do differently — comments named by
// the elements, memo texts that are data sources, the relations' lines, and queries nested in
// their smart codes and groups.

#include "ProjectImport/VKTHPRX1Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

QString hprx1FamiliesLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

bool hprx1IsPositionOperation(quint64 operation)
{
    return operation >= VKTQueryOperationCooccurrence && operation <= VKTQueryOperationPrecedes;
}

} // namespace

// --- Comments of the shared families ---

void VKTHPRX1Parser::addCommentToNewEntity(const QUuid &before, const Attributes &attributes)
{
    if (currentEntityUUID().isNull() || currentEntityUUID() == before)
        return;
    addCommentWithID(attributes.value(HPRXName(u"attComment")),
                     entitiesByUUID().value(currentEntityUUID()));
}

#define HPRX1_WITH_COMMENT(operation)                                                              \
    void VKTHPRX1Parser::operation(const Attributes &attributes)                                   \
    {                                                                                              \
        const QUuid before = currentEntityUUID();                                                  \
        VKTHPRX2Parser::operation(attributes);                                                     \
        addCommentToNewEntity(before, attributes);                                                 \
    }

HPRX1_WITH_COMMENT(createTagWithAttributes)
HPRX1_WITH_COMMENT(createTagGroupWithAttributes)
HPRX1_WITH_COMMENT(createDocumentGroupWithAttributes)
HPRX1_WITH_COMMENT(createMemoGroupWithAttributes)
HPRX1_WITH_COMMENT(createTagTagLinkWithAttributes)
HPRX1_WITH_COMMENT(createQuotationQuotationLinkWithAttributes)
HPRX1_WITH_COMMENT(createNetworkWithAttributes)

#undef HPRX1_WITH_COMMENT

// --- Memos ---

void VKTHPRX1Parser::createMemoWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    if (name.isEmpty())
        name = hprx1FamiliesLocalized("Memo") + u' '
            + QString::number(hprx2LenientInteger(id.mid(id.lastIndexOf(u'_') + 1)));
    setTaskName(hprx1FamiliesLocalized("Importing memo \"%@\"").replace(u"%@"_s, name));
    // The memo's text is the data source its location names.
    VKTContentHandle *handle = m_contentHandles.value(attributes.value(HPRXName(u"attLoc")));
    const std::optional<QString> text = handle ? plainTextForContentHandle(handle) : std::nullopt;
    if (!text) {
        recordResult(VKTActionResult::failureWithError(Platform::Error(
            VKTErrorDomain, 134,
            VKTImportProjectFromFileAction::userInfoForError(
                hprx1FamiliesLocalized("Missing plain text string"),
                delegate()->defaultErrorRecoverySuggestionForCreatorInfo(&creatorInfo()), {}))));
        return;
    }
    const QUuid uuid = uniqueUUIDFromXMLAttributes(attributes, HPRXName(u"kMemo"));
    Platform::Error error;
    VKTMemo *memo
        = VKTMemo::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!memo) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    memo->setUUID(uuid);
    memo->setName(name);
    memo->setPlainText(*text);
    memo->setContentHandle(handle);
    populateChangelogOfEntity(memo, attributes);
    memo->setProject(project());
    if (id.isNull())
        warn(u"Memo \"%1\" has no ID; nothing can refer to it."_s.arg(name));
    else
        m_memos.insert(id, memo);
    setCurrentEntity(uuid, memo);
    addCommentWithID(attributes.value(HPRXName(u"attComment")), memo);
}

// --- Relations ---

namespace {

// The formal properties of the fixed relations, for relations a file calls both symmetric and
// transitive: the file's flags are then replaced by these, or by neither for any other UUID.
const struct
{
    const char16_t *uuid;
    bool symmetric;
    bool transitive;
} hprx1FixedRelations[] = {
    { u"F3F21804-E4C7-49B4-A388-A5D1717AC91D", true, false },
    { u"B80963F8-DB80-461F-90B0-22724F908EA6", false, true },
    { u"E41DDE00-9CC5-4695-81FA-338286917B78", false, true },
    { u"90F7C728-6FC5-421F-A471-A6A8820FFFFC", true, false },
    { u"EA6DAECD-298C-4786-B098-EE3F730DE48F", false, true },
    { u"C3A770B0-18E8-43C2-ABBE-C30FCACA976B", true, false },
    { u"0F8F1807-8609-45C7-AC00-DD597E69D533", false, false },
    { u"8078770D-C858-43BB-8F8E-CD71704C3EC4", false, false },
    { u"E9AC2A72-0ECA-42F3-891D-C2C80699E38A", false, true },
    { u"B8DF18FF-4318-4AF0-8237-2D936CE2D1D9", false, false },
    { u"03361EC9-F8F1-49AB-B5E9-21F35EF6BAF7", false, true },
};

} // namespace

void VKTHPRX1Parser::correctFormalPropertiesOfNewRelation(const QUuid &before)
{
    if (currentEntityUUID().isNull() || currentEntityUUID() == before)
        return;
    auto *relation = dynamic_cast<VKTRelation *>(entitiesByUUID().value(currentEntityUUID()));
    if (!relation || !relation->symmetricValue() || !relation->transitiveValue())
        return;
    bool symmetric = false, transitive = false;
    for (const auto &fixed : hprx1FixedRelations) {
        if (QUuid(QString::fromUtf16(fixed.uuid)) == relation->UUID()) {
            symmetric = fixed.symmetric;
            transitive = fixed.transitive;
            break;
        }
    }
    relation->setSymmetricValue(symmetric);
    relation->setTransitiveValue(transitive);
}

void VKTHPRX1Parser::createTagTagRelationWithAttributes(const Attributes &attributes)
{
    const QUuid before = currentEntityUUID();
    VKTHPRX2Parser::createTagTagRelationWithAttributes(attributes);
    correctFormalPropertiesOfNewRelation(before);
    addCommentToNewEntity(before, attributes);
}

void VKTHPRX1Parser::createQuotationQuotationRelationWithAttributes(const Attributes &attributes)
{
    const QUuid before = currentEntityUUID();
    VKTHPRX2Parser::createQuotationQuotationRelationWithAttributes(attributes);
    correctFormalPropertiesOfNewRelation(before);
    addCommentToNewEntity(before, attributes);
}

qint64 VKTHPRX1Parser::relationLineStyle(const QString &dashType) const
{
    return !dashType.isNull() && dashType != u"solid"_s ? 1 : 0;
}

qint64 VKTHPRX1Parser::relationLayoutDirection(const QString &direction) const
{
    return direction == u"rightToLeft"_s ? 2
        : direction == u"upToDown"_s     ? 3
        : direction == u"downToUp"_s     ? 4
                                         : 1;
}

// --- Typed IDs ---

Platform::ManagedObject *VKTHPRX1Parser::entityForIDString(const QString &identifier) const
{
    const QStringView prefix = QStringView(identifier).left(identifier.indexOf(u'_'));
    if (prefix == u"doc")
        return m_documents.value(identifier);
    if (prefix == u"q")
        return m_quotations.value(identifier);
    if (prefix == u"t" || prefix == u"st")
        return m_tags.value(identifier);
    if (prefix == u"ttr")
        return m_tagTagRelations.value(identifier);
    if (prefix == u"qqr")
        return m_quotationQuotationRelations.value(identifier);
    if (prefix == u"me")
        return m_memos.value(identifier);
    if (prefix == u"usr")
        return m_users.value(identifier);
    if (prefix == u"ds")
        return m_contentHandles.value(identifier);
    if (prefix == u"dg" || prefix == u"tg" || prefix == u"mg" || prefix == u"sdg"
        || prefix == u"stg" || prefix == u"smg")
        return m_groups.value(identifier);
    if (prefix == u"nw")
        return m_networks.value(identifier);
    return nullptr;
}

// --- Queries ---

void VKTHPRX1Parser::attachQueryTerm(VKTQueryTerm *term)
{
    if (!term)
        return;
    if (VKTQueryTerm *parent
        = m_currentQueryTermStack.isEmpty() ? nullptr : m_currentQueryTermStack.last()) {
        parent->addSubTerms({ term });
    } else if (m_currentGroup) {
        // A second top term replaces the first, which would stay in no query.
        if (VKTQueryTerm *earlier = m_currentGroup->queryTerm(); earlier && earlier != term) {
            warn(u"The query of group \"%1\" has a second top term; the later is kept."_s.arg(
                m_currentGroup->name()));
            actionContext()->projectContext()->deleteObject(earlier);
        }
        m_currentGroup->setQueryTerm(term);
    } else if (m_currentTag) {
        if (VKTQueryTerm *earlier = m_currentTag->queryTerm(); earlier && earlier != term) {
            warn(u"The query of code \"%1\" has a second top term; the later is kept."_s.arg(
                m_currentTag->name()));
            actionContext()->projectContext()->deleteObject(earlier);
        }
        m_currentTag->setQueryTerm(term);
    }
    const quint64 operation = term->operationValue();
    if (!VKTQueryOperationIsIdentity(operation) && operation != VKTQueryOperationUndefined)
        m_currentQueryTermStack.append(term);
}

void VKTHPRX1Parser::createOperationQueryTerm(quint64 operation, const Attributes &attributes)
{
    // Position operations need a code, the others a group or a code; a term inside one that
    // was passed over is passed over with it. Either way the element's end takes one entry off
    // the stack: a passed-over operation holds its place with none.
    const bool insideSkipped
        = !m_currentQueryTermStack.isEmpty() && !m_currentQueryTermStack.last();
    const bool owner
        = hprx1IsPositionOperation(operation) ? bool(m_currentTag) : m_currentGroup || m_currentTag;
    if (insideSkipped || !owner) {
        m_currentQueryTermStack.append(nullptr);
        return;
    }
    VKTQueryTerm *term
        = VKTQueryTerm::insertInManagedObjectContext(actionContext()->projectContext().get());
    if (!term)
        return;
    setQueryTermOperation(term, operation, attributes);
    attachQueryTerm(term);
}

void VKTHPRX1Parser::createQueryTermIdentityWithAttributes(const Attributes &attributes)
{
    if (!m_currentGroup && !m_currentTag)
        return;
    if (!m_currentQueryTermStack.isEmpty() && !m_currentQueryTermStack.last())
        return;
    const QString objectID = attributes.value(HPRXName(u"attObjectID"));
    if (objectID.isNull()) {
        failQueryReconciliation();
        return;
    }
    Platform::ManagedObjectContext *context = actionContext()->projectContext().get();
    Platform::ManagedObject *object = entityForIDString(objectID);
    VKTQueryTerm *term = nullptr;
    if (auto *tag = dynamic_cast<VKTTag *>(object)) {
        term = VKTQueryTerm::identityTermForTag(tag, context);
    } else if (auto *group = dynamic_cast<VKTEntityGroup *>(object)) {
        term = VKTQueryTerm::identityTermForEntityGroup(group, context);
    } else if (!object) {
        // A code or group later in the file: a bare term until the groups end.
        term = VKTQueryTerm::insertInManagedObjectContext(context);
        term->setOperationValue(VKTQueryOperationUndefined);
        if (!m_objectIDsToReconcileWithQueryTerms.contains(objectID))
            m_objectIDsToReconcileInOrder.append(objectID);
        m_objectIDsToReconcileWithQueryTerms[objectID].append(term);
    }
    attachQueryTerm(term);
}

void VKTHPRX1Parser::finalizeQueries()
{
    if (m_queriesFinalized)
        return;
    m_queriesFinalized = true;
    bool failed = false;
    for (const QString &objectID : std::as_const(m_objectIDsToReconcileInOrder)) {
        Platform::ManagedObject *object = entityForIDString(objectID);
        auto *tag = dynamic_cast<VKTTag *>(object);
        auto *group = dynamic_cast<VKTEntityGroup *>(object);
        for (VKTQueryTerm *term : m_objectIDsToReconcileWithQueryTerms.value(objectID)) {
            if (tag) {
                term->setRepresentedTag(tag);
                term->setOperationValue(VKTQueryOperationTag);
            } else if (group) {
                term->setRepresentedGroup(group);
                term->setOperationValue(VKTQueryOperationGroup);
            }
        }
        if (!tag && !group)
            failed = true;
    }
    m_objectIDsToReconcileWithQueryTerms.clear();
    m_objectIDsToReconcileInOrder.clear();
    if (failed) {
        const QString text = VKTLocalization::VKTLocalizedString(
            "VKTHPRX1Parser.finalizeQueries.failedToRestoreSmartEntityError.description",
            u"Could not restore smart entity."_s);
        recordResult(VKTActionResult::failureWithError(Platform::Error(
            VKTErrorDomain, 134,
            VKTImportProjectFromFileAction::userInfoForError(
                text + u"\n\n"_s
                    + VKTLocalization::VKTLocalizedString("error.codeFormat", u"Error code: %li"_s)
                          .replace(u"%li"_s, u"134"_s),
                VKTLocalization::VKTLocalizedString(
                    "error.importFailed.recoverySuggestion.contactSupportAndSupplyFile",
                    u"Please contact support and supply the file you were trying to import."_s),
                {}))));
    }
}
