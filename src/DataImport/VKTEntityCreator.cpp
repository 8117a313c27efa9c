/*
 * Creates tags, groups, documents, comments, quotations and links for an import, in the context it
 * is given. prepare() comes first: it finds the project in that context, fills the lookups by name
 * and UUID and obtains the user stamped on new objects. Several methods then work through shared
 * current objects (tag, quotation, group, content handle), which one call sets and a later one
 * reads, so the order of calls decides what gets linked. Document and comment text both pass
 * through storeText(), which leaves its result in the current handle and ID.
 */
#include "DataImport/VKTEntityCreator.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTTextImportHelper.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTImportDataAction.h"
#include "DataImport/VKTImportStoredFiles.h"
#include "DataImport/VKTPlainTextQHTML2.h"
#include "EditingActions/VKTCreateDocumentGroupAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTDeleteGroupsAction.h"
#include "EditingActions/VKTNewDocumentSupport.h"
#include "EditingActions/VKTPlainTextComment.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Compared with a group's item type to recognise groups of tags, and written to the groups made by
// createGroupWithName(). Groups whose type is neither this nor the next value stay out of the
// lookups.
constexpr quint64 entityCreatorCodeItemType = 8;
constexpr quint64 entityCreatorDocumentItemType = 3;

QString entityCreatorLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

Platform::Error entityCreatorError(qint64 code, const QString &description)
{
    return Platform::Error::make(VKTErrorDomain, code, description);
}

QByteArray entityCreatorArchived(const Platform::CodingPtr &object)
{
    return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(object), false);
}

// The date of the links the creator makes: the reference date of the epoch.
QDateTime entityCreatorLinkDate()
{
    // Midnight of 1 January 1970, used when the caller gives a link no date. Naming UTC keeps the
    // value independent of the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
}

} // namespace

// The object ID is kept beside the pointer because prepare() looks the project up again in the
// context's own object store. A null project gives a null ID, which prepare() answers with an
// unchanged result.
VKTEntityCreator::VKTEntityCreator(VKTActionContext &context, VKTProject *project)
    : m_context(context)
    , m_project(project ? project->objectID() : Platform::ObjectID())
    , m_projectObject(project)
{ }

VKTEntityCreator::~VKTEntityCreator() = default;

VKTActionResultPtr VKTEntityCreator::prepare()
{
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    Platform::Error error;
    auto *project = projectContext && !m_project.isNull()
        ? VKTProjectActionSupport::existing<VKTProject>(m_project, *projectContext, &error)
        : nullptr;
    // Without an error there was simply no project to find (no project context or a null ID),
    // which counts as unchanged; a lookup that reported an error is a failure.
    if (!project)
        return error.isNull() ? VKTActionResult::unchanged()
                              : VKTActionResult::failureWithError(error);
    // From here on m_projectObject is the project as found in this context, and the lookups point
    // to objects of that context.
    setProjectAndCopyTags(project);
    const auto userStep = std::make_shared<VKTCheckOrCreateUserAction>(project);
    const VKTActionResultPtr result = m_context.performAction(userStep);
    m_user = userStep->user();
    return result;
}

// Rebuilds the lookups from scratch; a null project just empties them. The current tag, group and
// quotation are not touched.
void VKTEntityCreator::setProjectAndCopyTags(VKTProject *project)
{
    m_projectObject = project;
    m_tagsByName.clear();
    m_tagsByUUID.clear();
    m_groupsByName.clear();
    m_groupsByUUID.clear();
    m_documentGroupsByName.clear();
    if (!project)
        return;
    for (VKTTag *tag : project->tags()) {
        m_tagsByName.insert(nameKey(tag->name()), tag);
        m_tagsByUUID.insert(tag->UUID(), tag);
    }
    for (VKTEntityGroup *group : project->entityGroups()) {
        const quint64 itemType = group->itemEntityTypeValue();
        if (itemType == entityCreatorCodeItemType) {
            m_groupsByName.insert(nameKey(group->name()), group);
            m_groupsByUUID.insert(group->UUID(), group);
        } else if (itemType == entityCreatorDocumentItemType) {
            // Document groups are kept by object ID under the lower-case name, so "Field Notes" is
            // found under "field notes". documentGroupWithName() and deleteDocumentGroupWithName()
            // have to form the key the same way, and they turn the ID back into an object at each
            // use.
            m_documentGroupsByName.insert(group->name().toLower(), group->objectID());
        }
    }
}

// Both the name and the UUID must be known; a tag found by its name alone does not count.
bool VKTEntityCreator::tagExists(const QString &name, const QUuid &uuid) const
{
    return tagNameExists(name) && m_tagsByUUID.contains(uuid);
}

// Looks in the creator's own table first and then in the project's name map, which can also know
// tags that were never entered in the table. The result of the second search is not added to the
// table.
VKTTag *VKTEntityCreator::tagWithName(const QString &name) const
{
    if (VKTTag *known = m_tagsByName.value(nameKey(name)))
        return known;
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    if (!projectContext)
        return nullptr;
    const VKTResultType codeType = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    // The name map is asked with the name as the code rule cleans it. A name of which nothing is
    // left cannot match, so the search stops there.
    const QString clean
        = VKTEntityNameRule::ruleWithResultType(codeType, projectContext).cleanNameForName(name);
    const auto map = VKTEntityNameMap::entitiyNameMapWithType(codeType, projectContext);
    if (clean.isEmpty() || !map)
        return nullptr;
    const auto named = map->entitiesByName(clean, projectContext);
    if (!named)
        return nullptr;
    for (Platform::ManagedObject *object : *named)
        if (auto *tag = dynamic_cast<VKTTag *>(object))
            return tag;
    return nullptr;
}

bool VKTEntityCreator::groupExists(const QString &name, const QUuid &uuid) const
{
    return m_groupsByName.contains(nameKey(name)) && m_groupsByUUID.contains(uuid);
}

// Only the UUID decides. An unknown one clears the current group, after which
// addToCurrentGroupTag() does nothing until another group is selected or created.
VKTEntityGroup *VKTEntityCreator::selectGroup(const QString &, const QUuid &uuid)
{
    m_currentGroup = m_groupsByUUID.value(uuid);
    return m_currentGroup;
}

// Gives the tag the UUID it has in the imported data and makes it findable by it.
// createTagWithName() enters new tags by name only, so this call is needed before
// addToCurrentGroupTag() can find one. A null UUID leaves the tag as it is.
void VKTEntityCreator::storeTag(VKTTag *tag, const QUuid &uuid)
{
    if (!tag || uuid.isNull())
        return;
    tag->setUUID(uuid);
    m_tagsByUUID.insert(uuid, tag);
}

// The counterpart for groups: createGroupWithName() enters a group by name only, and selectGroup()
// finds it by UUID after this call.
void VKTEntityCreator::storeGroup(VKTEntityGroup *group, const QUuid &uuid)
{
    if (!group || uuid.isNull())
        return;
    group->setUUID(uuid);
    m_groupsByUUID.insert(uuid, group);
}

// Does nothing when no group is current or the UUID is unknown; the caller is not told.
void VKTEntityCreator::addToCurrentGroupTag(const QUuid &uuid)
{
    VKTTag *tag = m_tagsByUUID.value(uuid);
    if (m_currentGroup && tag)
        m_currentGroup->includedTagsSet().add(tag);
}

QString VKTEntityCreator::enforceNamingRules(const QString &string)
{
    return VKTImportDataAction::enforceNamingRules(string);
}

QString VKTEntityCreator::sha1(const QByteArray &data)
{
    return VKTImportDataAction::SHA1(data);
}

// No error object is passed on, so a caller learns only that there is no valid page, not why.
std::optional<QString> VKTEntityCreator::convertText(const QString &text)
{
    return VKTPlainTextQHTML2::validatedPageForPlainText(
        text, VKTPlainTextQHTML2::Form::EntityCreator, nullptr);
}

// Made on first use and then kept, because it carries the lookup table from storeText() over to
// createPrimaryDocumentFrom() under the text's key.
VKTTextImportHelper &VKTEntityCreator::textImportHelper()
{
    if (!m_textImportHelper)
        m_textImportHelper = std::make_unique<VKTTextImportHelper>();
    return *m_textImportHelper;
}

// Has three outcomes: success for a new tag, a null pointer when a known tag is reused, and a
// result that has not completed otherwise. Callers must test for null before they use the result.
// In the last case the current tag is cleared, so a following linkTagQuotation() cannot link a
// quotation to the tag of an earlier call.
VKTActionResultPtr VKTEntityCreator::createTagWithName(const QString &name)
{
    const QString clean = enforceNamingRules(name);
    if (clean.isEmpty()) {
        m_currentTag = nullptr;
        return VKTActionResult::failureWithError(entityCreatorError(
            ContentErrorCode, entityCreatorLocalized("No valid name for code given")));
    }
    if (VKTTag *known = tagWithName(clean)) {
        // With this setting on, the known tag becomes the current one and nothing about it is
        // changed here; with it off, the same name is an error.
        if (VKTApplicationState::sharedInstance().overwriteCodes()) {
            m_currentTag = known;
            return nullptr;
        }
        m_currentTag = nullptr;
        return VKTActionResult::failureWithError(entityCreatorError(
            ContentErrorCode,
            entityCreatorLocalized("Duplicate code \"%@\"").replace(u"%@"_s, clean)));
    }
    const auto create
        = std::make_shared<VKTCreateTagsAction>(m_projectObject, QStringList { clean });
    const VKTActionResultPtr result = m_context.performAction(create);
    if (result->hasNotCompleted()) {
        m_currentTag = nullptr;
        return result;
    }
    const QList<VKTTag *> tags = create->tags();
    m_currentTag = tags.isEmpty() ? nullptr : tags.first();
    // The action can complete without having made a tag; that is reported as a duplicate too.
    if (!m_currentTag)
        return VKTActionResult::failureWithError(entityCreatorError(
            ContentErrorCode,
            entityCreatorLocalized("Duplicate code \"%@\"").replace(u"%@"_s, clean)));
    // Lets the next use of the same name be answered from the table, without asking the name map.
    m_tagsByName.insert(nameKey(clean), m_currentTag);
    return VKTActionResult::success();
}

// Takes the name as given, without a naming rule or a search for an existing group;
// groupWithName() is the method that searches first. The new group becomes the current one, and
// its user is the one prepare() obtained.
VKTEntityGroup *VKTEntityCreator::createGroupWithName(const QString &name, Platform::Error *error)
{
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(projectContext, error);
    if (!group)
        return nullptr;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    group->setItemEntityTypeValue(entityCreatorCodeItemType);
    group->setName(name);
    group->setProject(m_projectObject);
    group->setCreatingUser(m_user);
    group->setModifyingUser(m_user);
    group->setOwner(m_user);
    group->setCreationDate(now);
    group->setModificationDate(now);
    m_groupsByName.insert(nameKey(name), group);
    m_currentGroup = group;
    return group;
}

// Only a group made here becomes the current one; when the name is already known, the current
// group stays as it was.
VKTEntityGroup *VKTEntityCreator::groupWithName(const QString &name, Platform::Error *error)
{
    if (VKTEntityGroup *known = m_groupsByName.value(nameKey(name)))
        return known;
    return createGroupWithName(name, error);
}

// The name is cleaned first, and both the key and the new group use the cleaned form, so two
// spellings that clean to the same name share one group. Found or made, the group becomes the
// current one.
VKTEntityGroup *VKTEntityCreator::documentGroupWithName(const QString &name, Platform::Error *error)
{
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    const VKTResultType groupType = VKTResultTypeWithItemEntityType(VKTEntityTypeDocument);
    const QString clean
        = VKTEntityNameRule::ruleWithResultType(groupType, projectContext).cleanNameForName(name);
    const QString key = clean.toLower();
    // An ID that no longer leads to a group is not an error: control falls through, a new group is
    // made and its ID is entered under the same key.
    if (const auto found = m_documentGroupsByName.constFind(key);
        found != m_documentGroupsByName.cend() && projectContext) {
        if (auto *group
            = VKTProjectActionSupport::existing<VKTEntityGroup>(*found, *projectContext)) {
            m_currentGroup = group;
            return group;
        }
    }
    const auto create = std::make_shared<VKTCreateDocumentGroupAction>(m_projectObject, clean,
                                                                       QList<VKTDocument *> {});
    const VKTActionResultPtr result = m_context.performAction(create);
    VKTEntityGroup *group = result->hasCompleted() ? create->entityGroup() : nullptr;
    if (!group) {
        if (error)
            *error = result->error();
        return nullptr;
    }
    m_documentGroupsByName.insert(key, group->objectID());
    m_currentGroup = group;
    return group;
}

// The name is only lower-cased here, not cleaned, so it has to be given in the form the group
// carries. A name that is not known gives an unchanged result rather than a failure.
VKTActionResultPtr VKTEntityCreator::deleteDocumentGroupWithName(const QString &name)
{
    const QString key = name.toLower();
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    const auto found = m_documentGroupsByName.constFind(key);
    VKTEntityGroup *group = found != m_documentGroupsByName.cend() && projectContext
        ? VKTProjectActionSupport::existing<VKTEntityGroup>(*found, *projectContext)
        : nullptr;
    if (!group)
        return VKTActionResult::unchanged();
    const VKTActionResultPtr result
        = m_context.performAction(std::make_shared<VKTDeleteGroupsAction>(QList { group }));
    // The entry goes only after the deletion has completed; otherwise the group still exists and
    // must stay findable.
    if (result->hasCompleted())
        m_documentGroupsByName.remove(key);
    return result;
}

// Puts the whole text into the message and states the code twice, in the error and in the wording.
// Both kinds of stored text, documents and comments, report through it.
VKTActionResultPtr VKTEntityCreator::createFailureResult(const QString &text)
{
    QString description
        = entityCreatorLocalized("Could not process content of comment: \"%@\" (Error code: %llu)");
    description.replace(u"%@"_s, text).replace(u"%llu"_s, QString::number(ContentErrorCode));
    return VKTActionResult::failureWithError(Platform::Error::make(
        VKTErrorDomain, ContentErrorCode, description,
        { { Platform::LocalizedRecoverySuggestionErrorKey,
            entityCreatorLocalized(
                "Please contact support and supply the file you were trying to import.") } }));
}

VKTActionResultPtr VKTEntityCreator::createContentHandleFrom(const QString &text)
{
    return storeText(text, Lines::Trimmed);
}

// Turns text into a stored page with a lookup table. The table is built before the content is
// stored, so text that cannot be processed leaves no stored content. On success the handle and the
// ID are current and the table is committed under that ID.
VKTActionResultPtr VKTEntityCreator::storeText(const QString &text, Lines lines)
{
    // Text made up of blanks and line breaks alone is refused before any work is done.
    if (VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(text).isEmpty())
        return createFailureResult(text);
    // A new ID for each text, in upper case without braces. For a document it later serves as
    // document UUID, as the medium's data source ID and as the key to the lookup table.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The two forms treat the blanks of a line differently: documents take the trimmed one,
    // comments the one that keeps them.
    const std::optional<QString> page
        = lines == Lines::Trimmed ? convertText(text) : VKTImportDataAction::convertText(text);
    // A failed conversion becomes empty data, which the check below turns into the failure result.
    const QByteArray data = page ? page->toUtf8() : QByteArray();
    VKTTextImportHelper &helper = textImportHelper();
    if (helper.makeTransactionCurrentForKey(key)) {
        TAVREL_LOG(lcDataImport, Debug).noquote()
            << u"%1  Using existing text lookup table for ID %2"_s.arg(u"createContentHandleFrom"_s,
                                                                       key);
    } else if (data.isEmpty() || !helper.createTextLookupTableForContentData(data)
               || !helper.currentTextLookupTable()) {
        return createFailureResult(text);
    }
    VKTContentHandle *handle = nullptr;
    const VKTActionResultPtr result
        = VKTImportDataAction::storeQHTML2Content(m_context, data, m_storedFiles, &handle);
    if (result->hasNotCompleted())
        return result;
    handle->setOriginalPath(QString());
    // Set only at this point, so after a failure both members still describe the previous text.
    // Callers therefore look at the result before they use them.
    m_currentContentHandle = handle;
    m_currentIDString = key;
    // Committing under the key is what allows createPrimaryDocumentFrom() to make this table
    // current again.
    helper.commitCurrentTransactionForKey(key);
    return VKTActionResult::success();
}

// Stores the text, inserts medium, document and layer, then saves two metadata on the medium: the
// text lookup table and the search mapping. When one of the later steps fails, the caller gets
// null and the error; the objects already inserted are not removed here.
VKTDocument *VKTEntityCreator::createPrimaryDocumentFrom(const QString &text, const QString &title,
                                                         Platform::Error *error)
{
    const auto fail = [&](const Platform::Error &cause) -> VKTDocument * {
        if (error)
            *error = cause;
        return nullptr;
    };
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    TAVREL_ASSERT(projectContext, Platform::invalidParameterMessage("projectContext"));
    // Read before the new document is inserted; a highest number of 12 gives document 13 and
    // "Layer 1 for Document 13".
    const quint64 highest = VKTNewDocumentSupport::highestDocumentNumber(*projectContext);
    const VKTActionResultPtr stored = createContentHandleFrom(text);
    if (stored->hasNotCompleted())
        return fail(stored->error());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto *medium = VKTMedium::insertInManagedObjectContext(projectContext);
    medium->setName(title);
    VKTProjectActionSupport::stampCreated(*medium, now, m_user);
    medium->setContentHandleUUID(m_currentContentHandle->UUID());
    // The medium remembers the key of the text, which is used below to fetch the matching lookup
    // table from the helper.
    medium->setDataSourceID(m_currentIDString);
    medium->setTemporaryValue(true);
    auto *document = VKTDocument::insertInManagedObjectContext(projectContext);
    document->setUUID(QUuid::fromString(m_currentIDString));
    document->setName(title);
    document->setNumberValue(highest + 1);
    VKTProjectActionSupport::stampCreated(*document, now, m_user);
    document->setProject(m_projectObject);
    document->setMedium(medium);
    document->setRendererType(VKTRendererTypeText);
    auto *layer = VKTLayer::insertInManagedObjectContext(projectContext);
    layer->setName(u"Layer %1 for Document %2"_s.arg(1).arg(highest + 1));
    VKTProjectActionSupport::stampCreated(*layer, now, m_user);
    layer->setDocument(document);
    VKTProjectActionSupport::noteName(*document);

    VKTTextImportHelper &helper = textImportHelper();
    if (!helper.makeTransactionCurrentForKey(medium->dataSourceID()))
        return fail(createFailureResult(text)->error());
    const std::shared_ptr<VKTTextLookupTable> table = helper.currentTextLookupTable();
    VKTActionResultPtr result
        = m_context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
            entityCreatorArchived(table), medium, VKTMediumMetadatumNameTextLookupTable,
            m_projectObject));
    if (result->hasNotCompleted())
        return fail(result->error());
    // Built from the string of the lookup table rather than from the text argument, so both
    // metadata describe the same characters.
    const auto mapping
        = VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(table->string());
    result = m_context.performAction(std::make_shared<VKTUpdateMediumMetadatumAction>(
        entityCreatorArchived(mapping), medium, VKTMediumMetadatumNameSearchLookupTable,
        m_projectObject));
    if (result->hasNotCompleted())
        return fail(result->error());
    return document;
}

// A null return means that no comment was made. If only reading the plain text back fails, the
// comment is still returned and the error is set as well, so the pointer and not the error tells
// whether there is a comment.
VKTComment *VKTEntityCreator::createComment(const QString &text, Platform::Error *error)
{
    // A comment is the user's prose: its lines keep their blanks (an indented list stays
    // indented), as the description of a code book or an exchange project was written.
    const VKTActionResultPtr stored = storeText(text, Lines::AsWritten);
    if (stored->hasNotCompleted()) {
        if (error)
            *error = stored->error();
        return nullptr;
    }
    VKTComment *comment
        = VKTPlainTextComment::insertComment(m_context, m_user, m_currentContentHandle, error);
    if (!comment)
        return nullptr;
    // The plain text is read from the stored page instead of being copied from the argument, so it
    // agrees with what the page contains.
    if (const std::optional<QString> plainText = readBackPlainText(m_currentContentHandle)) {
        comment->setPlainText(*plainText);
    } else if (error) {
        *error = entityCreatorError(CommentNotLoadedCode,
                                    entityCreatorLocalized("Could not load comment."));
    }
    return comment;
}

std::optional<QString> VKTEntityCreator::readBackPlainText(VKTContentHandle *handle) const
{
    return VKTPlainTextComment::plainTextOfStoredPage(handle);
}

VKTActionResultPtr
VKTEntityCreator::createQuotationWithLayer(VKTLayer *layer, const QString &name,
                                           const std::shared_ptr<const VKTLocator> &locator)
{
    return createQuotationsWithLayer(layer, { name }, { locator });
}

// Names and locators belong together by position. The last quotation made becomes the current one,
// or none if there is none, in which case linkTagQuotation() does nothing. The list behind made is
// filled whatever the result, so the result has to be checked separately.
VKTActionResultPtr VKTEntityCreator::createQuotationsWithLayer(
    VKTLayer *layer, const QStringList &names,
    const QList<std::shared_ptr<const VKTLocator>> &locators, QList<VKTQuotation *> *made)
{
    const auto create = std::make_shared<VKTCreateQuotationsAction>(layer, names, locators);
    const VKTActionResultPtr result = m_context.performAction(create);
    const QList<VKTQuotation *> quotations = create->quotations();
    m_currentQuotation = quotations.isEmpty() ? nullptr : quotations.last();
    if (made)
        *made = quotations;
    return result;
}

// Links the current tag to the current quotation, so createTagWithName() and one of the quotation
// methods must have run before. If either is absent, no link is made and nothing is reported.
void VKTEntityCreator::linkTagQuotation(const std::optional<QDateTime> &date)
{
    if (!m_currentTag || !m_currentQuotation)
        return;
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(projectContext);
    link->setRelation(VKTRelation::tagQuotationRelationForManagedObjectContext(projectContext));
    VKTProjectActionSupport::stampCreated(*link, date.value_or(entityCreatorLinkDate()), m_user);
    link->setSource(m_currentTag);
    link->setTarget(m_currentQuotation);
    // The link is inserted directly and not by an action, so the link map has to be told about it
    // here.
    if (const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, projectContext))
        map->noteInsertedLink(*link);
}

// Takes its two ends from the caller and leaves the current tag out of it. The order matters, as
// the relation runs from source to target; a null end or relation makes no link.
void VKTEntityCreator::linkTag(VKTTag *source, VKTTag *target, VKTRelation *relation,
                               const std::optional<QDateTime> &date)
{
    if (!source || !target || !relation)
        return;
    Platform::ManagedObjectContext *projectContext = m_context.projectContext().get();
    auto *link = VKTTagTagLink::insertInManagedObjectContext(projectContext);
    link->setRelation(relation);
    VKTProjectActionSupport::stampCreated(*link, date.value_or(entityCreatorLinkDate()), m_user);
    link->setSource(source);
    link->setTarget(target);
    if (const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagTag, projectContext))
        map->noteInsertedLink(*link);
}
