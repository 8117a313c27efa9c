// The version 1 reader: its routing, its pre-pass, and the project, users, colours and comments
// of version 1 files.

#include "ProjectImport/VKTHPRX1Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/XML/TextSpool.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"
#include "ProjectImport/VKTHPRXRoutes_p.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

using Reader1 = VKTHPRX1Parser;

const Reader1::StartRoute VKTHPRX1Parser::s_startTable[] = {
    { u"kHPRXHeader", false, &Reader1::checkStoredProjectWithAttributes },
    { u"kProject", false, &Reader1::createProjectWithAttributes },
    { u"kUser", false, &Reader1::createUserWithAttributes },
    { u"kColorWithName", false, &Reader1::createColorWithAttributes },
    { u"kDataSource", true, nullptr, &Reader1::createContentHandleWithAttributes },
    { u"kDocument", true, &Reader1::createDocumentWithAttributes },
    { u"kMemo", true, &Reader1::createMemoWithAttributes },
    { u"kQuotation", true, &Reader1::createQuotationWithAttributes },
    { u"kGeoLocation", true, &Reader1::createGeoLocatorWithAttributes },
    { u"kGraphicLocation", true, &Reader1::createGraphicLocatorWithAttributes },
    { u"kTextLocation", true, nullptr, &Reader1::createTextLocatorWithAttributes },
    { u"kPDFTextLocation", true, nullptr, &Reader1::createPDFTextLocatorWithAttributes },
    { u"kPDFGraphicLocation", true, &Reader1::createPDFGraphicLocatorWithAttributes },
    { u"kMultimediaLocation", true, &Reader1::createMultimediaLocatorWithAttributes },
    { u"kSynchroList", true, &Reader1::createSynchroListWithAttributes },
    { u"kSynchroListDocument", true, nullptr, nullptr, &Reader1::addDocumentToCurrentSynchroList },
    { u"kSynchroListEntry", true, &Reader1::createSynchroListEntryWithAttributes },
    { u"kTextPosition", true, nullptr, &Reader1::createTextPositionWithAttributes },
    { u"kMultimediaPosition", true, &Reader1::createMultimediaPositionWithAttributes },
    { u"kEmptyPosition", true, &Reader1::addEmptyPositionWithAttributes },
    { u"kTag", true, &Reader1::createTagWithAttributes },
    { u"kSmartTag", true, &Reader1::createTagWithAttributes },
    { u"kTagGroup", true, &Reader1::createTagGroupWithAttributes },
    { u"kSmartTagGroup", true, &Reader1::createTagGroupWithAttributes },
    { u"kDocumentGroup", true, &Reader1::createDocumentGroupWithAttributes },
    { u"kSmartDocumentGroup", true, &Reader1::createDocumentGroupWithAttributes },
    { u"kMemoGroup", true, &Reader1::createMemoGroupWithAttributes },
    { u"kSmartMemoGroup", true, &Reader1::createMemoGroupWithAttributes },
    { u"kGroupItem", true, &Reader1::addItemToCurrentGroup },
    { u"kQueryTerm", true, &Reader1::resetQueryTermStack },
    { u"kQueryOperationIdentity", true, &Reader1::createQueryTermIdentityWithAttributes },
    { u"kQueryOperationQuotationCooccurrence", true,
      &Reader1::createQueryTermQuotationCooccurrenceWithAttributes },
    { u"kQueryOperationQuotationEncloses", true,
      &Reader1::createQueryTermQuotationEnclosesWithAttributes },
    { u"kQueryOperationQuotationFollows", true,
      &Reader1::createQueryTermQuotationFollowsWithAttributes },
    { u"kQueryOperationQuotationIsEnclosedBy", true,
      &Reader1::createQueryTermQuotationIsEnclosedByWithAttributes },
    { u"kQueryOperationQuotationOverlapsAtEnd", true,
      &Reader1::createQueryTermQuotationOverlapsAtEndWithAttributes },
    { u"kQueryOperationQuotationOverlapsAtStart", true,
      &Reader1::createQueryTermQuotationOverlapsAtStartWithAttributes },
    { u"kQueryOperationQuotationPrecedes", true,
      &Reader1::createQueryTermQuotationPrecedesWithAttributes },
    { u"kQueryOperationSemanticAllAncestors", true,
      &Reader1::createQueryTermSemanticAllAncestorsWithAttributes },
    { u"kQueryOperationSemanticAllDescendants", true,
      &Reader1::createQueryTermSemanticAllDescendantsWithAttributes },
    { u"kQueryOperationSemanticSiblings", true,
      &Reader1::createQueryTermSemanticSiblingsWithAttributes },
    { u"kQueryOperationSetComplement", true, &Reader1::createQueryTermSetComplementWithAttributes },
    { u"kQueryOperationSetIntersect", true,
      &Reader1::createQueryTermSetIntersectionWithAttributes },
    { u"kQueryOperationSetSymmetricDifference", true,
      &Reader1::createQueryTermSetExactlyOneWithAttributes },
    { u"kQueryOperationSetUnion", true, &Reader1::createQueryTermSetUnionWithAttributes },
    { u"kTagTagRelation", true, &Reader1::createTagTagRelationWithAttributes },
    { u"kQuotationQuotationRelation", true,
      &Reader1::createQuotationQuotationRelationWithAttributes },
    { u"kTagTagLink", true, &Reader1::createTagTagLinkWithAttributes },
    { u"kQuotationQuotationLink", true, &Reader1::createQuotationQuotationLinkWithAttributes },
    { u"kTagQuotationLink", true, &Reader1::createTagQuotationLinkWithAttributes },
    { u"kMemoQuotationLink", true, &Reader1::createMemoQuotationLinkWithAttributes },
    { u"kMemoTagLink", true, &Reader1::createMemoTagLinkWithAttributes },
    { u"kMemoMemoLink", true, &Reader1::createMemoMemoLinkWithAttributes },
    { u"kNetwork", true, &Reader1::createNetworkWithAttributes },
    { u"kNetworkNode", true, &Reader1::markNetworkNodeForCreationWithAttributes },
};

const Reader1::EndRoute VKTHPRX1Parser::s_endTable[] = {
    { u"kHPRXHeader", false, &Reader1::finalizeRoot },
    { u"kProject", false, &Reader1::finalizeProject },
    { u"sDataSources", true, &Reader1::finalizeDataSources },
    { u"kDocument", false, &Reader1::clearCurrentDocument },
    { u"kSynchroList", false, &Reader1::clearCurrentSynchroList },
    { u"kSynchroListEntry", false, &Reader1::clearCurrentSynchroListEntry },
    { u"kQuotation", false, &Reader1::clearCurrentQuotation },
    { u"kTag", false, &Reader1::clearCurrentTag },
    { u"kQueryTerm", false, &Reader1::clearCurrentQueryTerm },
    { u"kQueryOperationQuotationCooccurrence", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationEncloses", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationFollows", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationIsEnclosedBy", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationOverlapsAtEnd", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationOverlapsAtStart", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationQuotationPrecedes", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSemanticAllAncestors", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSemanticAllDescendants", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSemanticSiblings", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSetComplement", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSetIntersect", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSetSymmetricDifference", false, &Reader1::popCurrentQueryTermStack },
    { u"kQueryOperationSetUnion", false, &Reader1::popCurrentQueryTermStack },
    { u"sGroups", false, &Reader1::finalizeQueries },
    { u"kNetwork", false, &Reader1::clearCurrentNetwork },
};

namespace {

QString hprx1Localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The pre-pass: hands element starts to the reader; stops at a cancel or a stored failure at
// the next element end.
class HPRX1PrePass : public Platform::XMLEventHandler
{
public:
    HPRX1PrePass(std::function<void(const QString &, const Platform::XMLAttributes &)> start,
                 std::function<bool()> failed, VKTProgressMonitor *monitor)
        : m_start(std::move(start))
        , m_failed(std::move(failed))
        , m_monitor(monitor)
    { }
    void startElement(Platform::XMLEventParser &, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        m_start(name, attributes);
    }
    void endElement(Platform::XMLEventParser &parser, const QString &) override
    {
        if (m_monitor && m_monitor->isCancelled())
            m_cancelled = true;
        if (m_cancelled || m_failed())
            parser.abort();
    }
    bool cancelled() const { return m_cancelled; }

private:
    std::function<void(const QString &, const Platform::XMLAttributes &)> m_start;
    std::function<bool()> m_failed;
    VKTProgressMonitor *m_monitor;
    bool m_cancelled = false;
};

} // namespace

VKTHPRX1Parser::VKTHPRX1Parser(quint64 version, const VKTHPRXCreatorInfo &creator,
                               const Platform::TextSpool &spool, bool transient,
                               VKTHPRXParserDelegate *delegate)
    : VKTHPRX2Parser(SharedFamilies {}, version, creator, spool, transient, delegate)
{
    TAVREL_ASSERT(version == VKTHPRXDefinition::version10
                      || version == VKTHPRXDefinition::version11,
                  u"HPRXParser version mismatch"_s);
    buildRoutes();
}

VKTHPRX1Parser::~VKTHPRX1Parser() = default;

void VKTHPRX1Parser::buildRoutes()
{
    const VKTHPRXDefinition &definition = HPRXDefinition();
    const auto nameOf = [&](const char16_t *property) {
        const std::optional<QString> name = definition.name(QString::fromUtf16(property));
        return name ? *name : QString();
    };
    m_startRoutes = routeIndex(int(std::size(s_startTable)),
                               [](int row) { return s_startTable[row].property; });
    m_endRoutes
        = routeIndex(int(std::size(s_endTable)), [](int row) { return s_endTable[row].property; });
    m_documentName = nameOf(u"kDocument").toLower();
}

// --- The parse ---

void VKTHPRX1Parser::didEndDocument()
{
    Platform::Error error;
    if (m_contentBatch && !m_contentBatch->syncFiles(&error))
        recordResult(VKTActionResult::failureWithError(error));
}

void VKTHPRX1Parser::didParse(const VKTActionResult &result)
{
    // The batch ends on the thread that holds the library's queue for the parse.
    m_contentBatch.reset();
    VKTHPRX2Parser::didParse(result);
}

VKTActionResultPtr VKTHPRX1Parser::willParse()
{
    VKTProgressMonitor *monitor = delegate()->monitor();
    HPRX1PrePass pass(
        [this](const QString &name, const Attributes &attributes) {
            preParserStartElement(name, attributes);
        },
        [this] { return abortedByActionResult()->hasNotCompleted(); }, monitor);
    runPrePass(pass, [&] { return pass.cancelled(); });
    // A cancel or failure of the pre-pass stops the main pass at its first element.
    return nullptr;
}

void VKTHPRX1Parser::preParserStartElement(const QString &name, const Attributes &attributes)
{
    // The routing takes a document element in any case; so does the collection, or a document
    // written "Document" would get no lookup table and its quotations no place.
    if (name.size() != m_documentName.size() || name.toLower() != m_documentName)
        return;
    const QString loc = attributes.value(HPRXName(u"attLoc"));
    if (!loc.isNull())
        m_documentContentIDs.insert(loc);
}

void VKTHPRX1Parser::startElement(Platform::XMLEventParser &parser, const QString &name,
                                  const Attributes &attributes)
{
    if (cancelParseIfAsked())
        return;
    // A failure of the pre-pass (or of an earlier element) ends the parse here.
    if (abortedByActionResult()->hasNotCompleted()) {
        parser.abort();
        return;
    }
    routeStartElement(this, name, attributes, s_startTable, m_startRoutes);
    // The first failure stops the parse: an element inside a failed one would act on what its
    // parent left (or replace the failure with its own).
    abortParseOnFailure(parser);
}

void VKTHPRX1Parser::didEndElement(Platform::XMLEventParser &parser, const QString &name)
{
    routeEndElement(this, parser, name, s_endTable, m_endRoutes);
    abortParseOnFailure(parser);
}

// --- UUIDs, project, users, colours ---

QUuid VKTHPRX1Parser::uniqueUUIDFromXMLAttributes(const Attributes &attributes,
                                                  const QString &element)
{
    return uniqueUUIDFromText(attributes.value(HPRXDefinition().attGUID()), element);
}

void VKTHPRX1Parser::createProjectWithAttributes(const Attributes &attributes)
{
    const std::optional<QString> elementName = projectElementName(attributes);
    if (!elementName)
        return;
    const VKTHPRXDefinition &names = HPRXDefinition();
    setTaskName(hprx1Localized("Importing project information"));
    const QDateTime creationDate = dateFromString(attributes.value(names.attCreationDate()));
    const QDateTime modificationDate
        = dateFromString(attributes.value(names.attModificationDate()));
    const QUuid projectUUID = uniqueUUIDFromXMLAttributes(attributes, names.kProject());
    m_projectAuthorID = attributes.value(names.attCreatingUser());
    m_projectCommentString = attributes.value(HPRXName(u"attComment"));

    if (!createProjectAndProxy(*elementName, projectUUID, nullptr))
        return;
    if (creationDate.isValid())
        m_project->setCreationDate(creationDate);
    // A file without a modification date leaves the project without one.
    m_project->setModificationDate(modificationDate);
    m_project->setUUID(projectUUID);
    // Version 1 files carry no password: the project has the empty one.
    VKTProjectProxy *proxy = projectProxy();
    actionContext()->libraryContext()->performAndWait([&] { proxy->resetPassword(QString()); });
}

void VKTHPRX1Parser::createUserWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    if (name.isEmpty())
        name = nameWithNumberOfID(QString(), "User", id);
    setTaskName(hprx1Localized("Importing user \"%@\"").replace(u"%@"_s, name));

    // A user the store has already (the current user, exported here before) is taken over by
    // its UUID; any other UUID is handed out once.
    static const QRegularExpression strict(
        u"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"_s);
    const QString guid = attributes.value(names.attGUID());
    VKTUser *user = nullptr;
    if (strict.match(guid).hasMatch() && !m_givenUserUUIDs.contains(QUuid::fromString(guid))) {
        user = dynamic_cast<VKTUser *>(
            Store::findFirstByAttribute(*projectContext, VKTUser::entityName(), u"uuidData"_s,
                                        QUuid::fromString(guid).toRfc4122()));
    }
    if (!user) {
        const QUuid uuid = uniqueUUIDFromXMLAttributes(attributes, names.kUser());
        Platform::Error error;
        user = VKTUser::insertInManagedObjectContext(projectContext, &error);
        if (!user) {
            recordResult(VKTActionResult::failureWithError(error));
            return;
        }
        user->setUUID(uuid);
    }
    m_givenUserUUIDs.insert(user->UUID());
    user->setName(name);
    user->setCreationDate(pastDate());
    user->setModificationDate(pastDate());
    if (id.isNull()) {
        m_usersWithoutID.append(user);
        return;
    }
    if (VKTUser *earlier = m_users.value(id); earlier && earlier != user) {
        warn(u"Duplicate user ID %1 in the project XML; the later user is the one it names."_s.arg(
            id));
        m_usersWithoutID.append(earlier);
    }
    m_users.insert(id, user);
}

void VKTHPRX1Parser::createColorWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    const QString guid = attributes.value(names.attGUID());
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    VKTColor *color = nullptr;
    if (const QUuid named = QUuid::fromString(guid); !guid.isEmpty() && !named.isNull()) {
        color = dynamic_cast<VKTColor *>(Store::findFirstByAttribute(
            *projectContext, VKTColor::entityName(), u"uuidData"_s, named.toRfc4122()));
    }
    if (!color) {
        const QString rgb = attributes.value(names.attRGB());
        bool created = false;
        Platform::Error error;
        color = VKTColor::colorFromString(rgb, projectContext, &created, &error);
        if (!color) {
            warn(u"Colour %1 has the unreadable value \"%2\"; it is skipped."_s.arg(id, rgb));
            return;
        }
        if (created) {
            color->setUUID(uniqueUUIDFromXMLAttributes(attributes, names.kColorWithName()));
            const QString name = attributes.value(names.attName());
            color->setName(name.isEmpty() ? rgb : name);
        }
    }
    if (!id.isNull())
        m_colors.insert(id, color);
}

// --- Comments and the ends of sections ---

VKTComment *VKTHPRX1Parser::createCommentWithID(const QString &commentID)
{
    VKTContentHandle *handle = m_contentHandles.value(commentID);
    Platform::Error error;
    VKTComment *comment
        = VKTComment::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!comment) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    comment->setName(QString());
    comment->setUUID(QUuid::createUuid());
    comment->setCreationDate(pastDate());
    comment->setModificationDate(pastDate());
    comment->setCreatingUser(m_user);
    comment->setModifyingUser(m_user);
    comment->setContentHandle(handle);
    // No handle, no file or no text: the failure is recorded and the comment goes again.
    const std::optional<QString> text = plainTextForContentHandle(handle);
    if (!text) {
        actionContext()->projectContext()->deleteObject(comment);
        return nullptr;
    }
    comment->setPlainText(*text);
    return comment;
}

void VKTHPRX1Parser::addCommentWithID(const QString &commentID, Platform::ManagedObject *entity)
{
    if (commentID.isEmpty() || !entity || !entity->entity().hasRelationship(u"comments"_s))
        return;
    if (VKTComment *comment = createCommentWithID(commentID))
        entity->addToMany(u"comments"_s, comment);
}

void VKTHPRX1Parser::finalizeDataSources()
{
    if (!m_projectCommentString.isEmpty() && m_project)
        addCommentWithID(m_projectCommentString, m_project);
}

void VKTHPRX1Parser::resetQueryTermStack(const Attributes &)
{
    m_inQueryTerm = true;
    m_currentQueryTermStack.clear();
}

void VKTHPRX1Parser::finalizeRoot()
{
    if (!m_project || !projectProxy())
        return;
    if (!m_queriesFinalized) {
        finalizeQueries();
        if (abortedByActionResult()->hasNotCompleted())
            return;
    }
    createNetworkNodes();
    if (abortedByActionResult()->hasNotCompleted())
        return;
    recordProjectFigures();
}

// --- Quotations and transcript positions ---

qint64 VKTHPRX1Parser::proposedQuotationNumber(const QString &id, const Attributes &)
{
    const QStringList pieces = id.split(u'_');
    return pieces.size() >= 3 ? VKTHPRX2Support::hprx2LenientInteger(pieces.at(2)) : 1;
}

void VKTHPRX1Parser::createQuotationWithAttributes(const Attributes &attributes)
{
    VKTHPRX2Parser::createQuotationWithAttributes(attributes);
    if (m_currentQuotation)
        addCommentWithID(attributes.value(HPRXName(u"attComment")), m_currentQuotation);
}

VKTDocument *VKTHPRX1Parser::documentOfNextPosition()
{
    if (!m_currentSynchroList || !m_currentSynchroListEntry)
        return nullptr;
    const QList<VKTDocument *> documents = m_currentSynchroList->documents();
    if (documents.size() <= m_currentSynchroListEntryPositionCount) {
        failTranscript(
            u"Project import could not be completed. Document count too low for transcript %1"_s
                .arg(m_currentSynchroList->UUID().toString(QUuid::WithoutBraces).toUpper()));
        return nullptr;
    }
    return documents.at(m_currentSynchroListEntryPositionCount);
}

VKTActionResultPtr VKTHPRX1Parser::createTextPositionWithAttributes(const Attributes &attributes)
{
    VKTDocument *document = documentOfNextPosition();
    if (!document)
        return abortedByActionResult()->hasNotCompleted() ? abortedByActionResult()
                                                          : VKTActionResult::success();
    const QString key = m_contentKeysByDocument.value(document);
    // Another text's table would place the position in the wrong text.
    if (!textImportHelper().makeTransactionCurrentForKey(key))
        return VKTActionResult::failureWithError(contentFailure(
            262, u"Could not find text lookup table for content %1"_s.arg(key), true));
    VKTNaturalRange range = VKTNaturalRangeMakeNone();
    QString description;
    if (!textImportHelper().makeNaturalRange(
            &range, VKTHPRXRangeConverters::converterAttributes(attributes),
            legacyPositionDefinition(), true, &description))
        return positionConversionFailure(document, description);
    // The store keeps transcript positions of texts only as ranges of QHTML2 texts: one in a
    // legacy text would fail the whole project at its save, so it is left out.
    warn(u"The transcript position %1 in the legacy text of document \"%2\" cannot be kept; "
         u"it is left out."_s.arg(VKTStringFromNaturalRange(range), document->name()));
    ++m_currentSynchroListEntryPositionCount;
    return abortedByActionResult()->hasNotCompleted() ? abortedByActionResult()
                                                      : VKTActionResult::success();
}

void VKTHPRX1Parser::createMultimediaPositionWithAttributes(const Attributes &attributes)
{
    VKTDocument *document = documentOfNextPosition();
    if (!document)
        return;
    const qint64 start = mediaTimeValueForMilliseconds(
        VKTHPRX2Support::hprx2LenientInteger(attributes.value(HPRXName(u"attStart"))),
        HPRXName(u"kMultimediaPosition"));
    const VKTTimeLocator locator(Platform::MediaTimeRange(Platform::MediaTime::make(start, 10000),
                                                          Platform::MediaTime::make(0, 10000)));
    addLocatorToCurrentSynchroListEntryForDocument(locator, document);
    ++m_currentSynchroListEntryPositionCount;
}

void VKTHPRX1Parser::addEmptyPositionWithAttributes(const Attributes &)
{
    if (m_currentSynchroListEntry)
        ++m_currentSynchroListEntryPositionCount;
}

void VKTHPRX1Parser::clearCurrentSynchroListEntry()
{
    VKTHPRX2Parser::clearCurrentSynchroListEntry();
    m_currentSynchroListEntryPositionCount = 0;
}
