// The version 2 reader's codes, memos with their memo types and contents, and groups with their
// items.

#include "ProjectImport/VKTHPRX2Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

// The English text serves both as the lookup key and as the fallback, so rewording a text passed
// in here also changes the key it is looked up by.
QString hprx2CodesLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The number of an exchange ID: the integer after its last "_" (the whole ID without one).
qint64 hprx2CodesNumberOfID(const QString &id)
{
    // Without an underscore lastIndexOf gives -1, so mid starts at 0 and takes the whole ID. For
    // "t_12" the underscore is at 1 and "12" is read.
    return hprx2LenientInteger(id.mid(id.lastIndexOf(u'_') + 1));
}

// The text is looked up while it still holds "%@" and the name goes in afterwards, so one key
// serves every name.
QString hprx2CodesNamed(const char *progressText, const QString &name)
{
    return hprx2CodesLocalized(progressText).replace(u"%@"_s, name);
}

} // namespace

// --- Codes ---

void VKTHPRX2Parser::createTagWithAttributes(const Attributes &attributes)
{
    const ElementNames &names = elementNames();
    // Cleared before anything can fail: if the insert below fails, the code before this one is not
    // left standing as the current one.
    m_currentTag = nullptr;
    const QString id = attributes.value(names.id);
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        VKTResultTypeWithEntityType(VKTEntityTypeTag), projectContext);
    // Escapes are resolved before the name rule is applied, so the rule judges the real characters
    // and not the escape sequences.
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.name));
    name = rule.cleanNameForName(name);
    // The emptiness test comes after the cleaning, so a name of which the rule leaves nothing also
    // gets the fallback. An ID "t_12" then gives "Code 12" in English.
    if (name.isEmpty())
        name = hprx2CodesLocalized("Code") + u' '
            + QString::number(quint64(hprx2CodesNumberOfID(id)));
    // Unique among this import's codes, exactly compared; each base name keeps its own counter,
    // so many codes of one name cost no search from 2 each time.
    if (m_tagNames.contains(name)) {
        // With three codes named "A", the first keeps "A", the second finds it taken and becomes
        // "A (2)", leaving the counter at 3, and the third becomes "A (3)" without trying 2 again.
        qint64 &counter = m_tagNameCounters[name];
        // A new counter starts at 0. Raising it to 2 makes the first duplicate the second of its
        // name.
        if (counter < 2)
            counter = 2;
        QString candidate;
        do
            candidate = u"%1 (%2)"_s.arg(name).arg(counter++);
        while (m_tagNames.contains(candidate));
        name = candidate;
    }
    // The final name is recorded, suffix included. A later code that is itself called "A (2)" in
    // the file is therefore seen as a duplicate and becomes "A (2) (2)".
    m_tagNames.insert(name);
    if (taskNameDue())
        setTaskName(hprx2CodesNamed("Importing code \"%@\"", name));

    Platform::Error error;
    VKTTag *tag = VKTTag::insertInManagedObjectContext(projectContext, &error);
    if (!tag) {
        // The code is in none of the maps yet, so group items and other elements that name its ID
        // will not find it.
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    const QUuid own = tag->UUID();
    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.guid), names.tagKind, own);
    // The insert's own UUID, kept, needs no second write.
    if (uuid != own)
        tag->setUUID(uuid);
    tag->setName(name);
    populateChangelogOfEntity(tag, attributes);
    tag->setProject(project());
    m_currentTag = tag;
    // Comment elements are filed under the current entity's UUID, so this must be the UUID the
    // code finally has and not the insert's own one.
    setCurrentEntity(uuid, tag);
    if (id.isNull())
        warn(u"Code \"%1\" has no ID; nothing can refer to it."_s.arg(name));
    else
        m_tags.insert(id, tag);
    // The query is not resolved here. Codes are only listed under the query's ID, and several may
    // share one.
    if (const QString query = attributes.value(HPRXDefinition().attQuery()); !query.isNull())
        m_smartTagsByQueryTermID[query].append(tag);
    // The colour is looked up at once, so the colours have to be read before the codes. An unknown
    // colour ID passes the map's default value.
    if (const QString color = attributes.value(HPRXDefinition().attColor()); !color.isNull())
        tag->setColor(m_colors.value(color));
}

// Only the code pointer is dropped. The current entity stays as it was, so a comment element read
// next still goes to this code.
void VKTHPRX2Parser::clearCurrentTag()
{
    m_currentTag = nullptr;
}

// --- Memos ---

void VKTHPRX2Parser::registerMemoTypeWithAttributes(const Attributes &attributes)
{
    // Memos look their type up while they are being created, so the memo types have to be
    // registered before the first memo element.
    const VKTHPRXDefinition &names = HPRXDefinition();
    m_memoTypes.insert(
        attributes.value(names.attID()),
        VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName())));
}

// Creates the memo and notes which content belongs to it. The text itself waits for finalizeMemos,
// which fetches the contents of all memos in one call on the container.
void VKTHPRX2Parser::createMemoWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    if (name.isEmpty())
        name = hprx2CodesLocalized("Memo") + u' ' + QString::number(hprx2CodesNumberOfID(id));
    if (taskNameDue())
        setTaskName(hprx2CodesNamed("Importing memo \"%@\"", name));
    const QString typeID = attributes.value(names.attMemoType());
    // The entry is shared with m_contentEntries and not copied, so a change to its type below is
    // seen by everyone who looks the content up later.
    const std::shared_ptr<VKTContentEntry> entry
        = m_contentEntries.value(attributes.value(names.attContent()));
    // In version 2.0 files the type is set here, whatever the content element said.
    // rendererTypeForTypeString then picks the text renderer and the extension "html".
    if (entry && HPRXDefinition().HPRXVersion() == VKTHPRXDefinition::version20)
        entry->type = HPRXName(u"kQHTML2Type");

    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kMemo"));
    Platform::Error error;
    VKTMemo *memo
        = VKTMemo::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!memo) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    memo->setUUID(uuid);
    memo->setName(name);
    populateChangelogOfEntity(memo, attributes);
    memo->setProject(project());
    // A type ID that was not registered leaves the memo without a type and does not fail the
    // import.
    if (!typeID.isNull() && m_memoTypes.contains(typeID))
        memo->setType(m_memoTypes.value(typeID));
    if (id.isNull()) {
        warn(u"Memo \"%1\" has no ID; its content is not read and nothing can refer to it."_s.arg(
            name));
    } else {
        m_memos.insert(id, memo);
        // The entry may be null when the content attribute names no known content. finalizeMemos
        // skips such a memo, which then keeps its name but gets no content.
        m_contentEntriesByMemoID.insert(id, entry);
    }
    setCurrentEntity(uuid, memo);
}

void VKTHPRX2Parser::finalizeMemos()
{
    // Taking the map out of the member leaves that one empty, so a second call finds nothing to do
    // and no content is attached twice.
    const QHash<QString, std::shared_ptr<VKTContentEntry>> entries
        = std::exchange(m_contentEntriesByMemoID, {});
    QSet<QString> paths;
    QHash<QString, QStringList> memoIDsByPath;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it.value())
            continue;
        paths.insert(it.value()->path);
        // Memos that share a content are gathered under its path, so its bytes are asked for once.
        // If "me_1" and "me_2" use one content, the path is listed once with both IDs.
        memoIDsByPath[it.value()->path].append(it.key());
    }
    // With nothing to read, the walk over the container is not started at all.
    if (paths.isEmpty())
        return;
    // The first failure is the import's; the walk ends with it.
    delegate()->dataFromPathsInZip(
        paths,
        [&](const QString &path, const std::optional<QByteArray> &data,
            const Platform::Error &error, bool *stop) {
            // A null path or absent data is how the walk reports a failure. Setting stop ends it,
            // so the remaining memos stay without content.
            if (path.isNull() || !data) {
                recordResult(VKTActionResult::failureWithError(
                    delegate()->defaultErrorWithUnderlyingError(error)));
                *stop = true;
                return;
            }
            QStringList ids = memoIDsByPath.value(path);
            // The IDs come out of a hash in no fixed order. Sorting them makes the order
            // repeatable; it is by text, so "me_10" comes before "me_2".
            ids.sort();
            for (const QString &id : std::as_const(ids)) {
                VKTMemo *memo = m_memos.value(id);
                if (!memo)
                    continue;
                const std::shared_ptr<VKTContentEntry> entry = entries.value(id);
                Platform::Error handleError;
                // The bytes are handed over, so the content is not read from the container again,
                // and false leaves out the position tables that only documents need. A second memo
                // with the same content gets the cached handle.
                VKTContentHandle *handle
                    = contentHandleForContentEntry(*entry, &handleError, &*data, false);
                if (!handle) {
                    // A content whose type starts with "geo" gives no handle and leaves the error
                    // untouched, so the default error has to stand in for it.
                    recordResult(VKTActionResult::failureWithError(
                        handleError.isNull() ? delegate()->defaultErrorWithUnderlyingError({})
                                             : handleError));
                    *stop = true;
                    return;
                }
                const std::optional<QString> plainText = plainTextForContentHandle(handle);
                if (!plainText) {
                    // plainTextForContentHandle records its own failure when it returns nothing.
                    // The default error is added only if the import's result still counts as
                    // completed.
                    if (abortedByActionResult()->hasCompleted())
                        recordResult(VKTActionResult::failureWithError(
                            delegate()->defaultErrorWithUnderlyingError({})));
                    *stop = true;
                    return;
                }
                // Handle and plain text are set together, after both were obtained, so a failure
                // cannot leave a memo with a content but no text.
                memo->setContentHandle(handle);
                memo->setPlainText(*plainText);
            }
        });
}

// --- Groups ---

VKTEntityGroup *VKTHPRX2Parser::groupWithAttributes(const Attributes &attributes,
                                                    quint64 itemEntityType)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const QString id = attributes.value(names.attID());
    QString name = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    if (name.isEmpty()) {
        // The fallback name follows the item type: a code group with the ID "tg_3" becomes "Code
        // Group 3" in English.
        const char *base = itemEntityType == VKTEntityTypeDocument ? "Document Group"
            : itemEntityType == VKTEntityTypeMemo                  ? "Memo Group"
            : itemEntityType == VKTEntityTypeTag                   ? "Code Group"
            : itemEntityType == VKTEntityTypeNetwork               ? "Network Group"
                                                                   : "Group";
        name = hprx2CodesLocalized(base) + u' ' + QString::number(hprx2CodesNumberOfID(id));
    }
    const QUuid uuid
        = uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kTagGroup"));
    Platform::Error error;
    VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!group) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    // addItemToCurrentGroup reads this value to choose the map and the relationship, so it has to
    // be set before the group's items arrive.
    group->setItemEntityTypeValue(itemEntityType);
    group->setName(name);
    group->setUUID(uuid);
    populateChangelogOfEntity(group, attributes);
    group->setProject(project());
    if (const QString query = attributes.value(names.attQuery()); !query.isNull())
        m_smartGroupsByQueryTermID[query].append(group);
    if (id.isNull())
        warn(u"Group \"%1\" has no ID; nothing can refer to it."_s.arg(name));
    else
        m_groups.insert(id, group);
    // Set with or without an ID: a group nobody can refer to still receives the items listed
    // inside it.
    m_currentGroup = group;
    setCurrentEntity(uuid, group);
    return group;
}

void VKTHPRX2Parser::createTagGroupWithAttributes(const Attributes &attributes)
{
    // The progress text is set after the group exists and takes the name from it, so a fallback
    // name shows too. The three methods below differ only in item type and text.
    if (VKTEntityGroup *group = groupWithAttributes(attributes, VKTEntityTypeTag))
        setTaskName(hprx2CodesNamed("Importing code group \"%@\"", group->name()));
}

void VKTHPRX2Parser::createMemoGroupWithAttributes(const Attributes &attributes)
{
    if (VKTEntityGroup *group = groupWithAttributes(attributes, VKTEntityTypeMemo))
        setTaskName(hprx2CodesNamed("Importing memo group \"%@\"", group->name()));
}

void VKTHPRX2Parser::createDocumentGroupWithAttributes(const Attributes &attributes)
{
    if (VKTEntityGroup *group = groupWithAttributes(attributes, VKTEntityTypeDocument))
        setTaskName(hprx2CodesNamed("Importing document group \"%@\"", group->name()));
}

void VKTHPRX2Parser::createNetworkGroupWithAttributes(const Attributes &attributes)
{
    if (VKTEntityGroup *group = groupWithAttributes(attributes, VKTEntityTypeNetwork))
        setTaskName(hprx2CodesNamed("Importing network group \"%@\"", group->name()));
}

void VKTHPRX2Parser::addItemToCurrentGroup(const Attributes &attributes)
{
    if (!m_currentGroup)
        return;
    const QString id = attributes.value(HPRXDefinition().attID());
    Platform::ManagedObject *member = nullptr;
    QString key;
    // The group's item type picks both the map to search and the relationship to fill. In a code
    // group "t_5" is looked up among the codes and added to "includedTags"; the same ID in a memo
    // group would not be found.
    switch (m_currentGroup->itemEntityTypeValue()) {
    case VKTEntityTypeTag:
        member = m_tags.value(id);
        key = u"includedTags"_s;
        break;
    case VKTEntityTypeMemo:
        member = m_memos.value(id);
        key = u"includedMemos"_s;
        break;
    case VKTEntityTypeDocument:
        member = m_documents.value(id);
        key = u"includedDocuments"_s;
        break;
    case VKTEntityTypeNetwork:
        member = m_networks.value(id);
        key = u"includedNetworks"_s;
        break;
    default:
        break;
    }
    // An unknown ID, or a group of another item type, leaves member null and the item is passed
    // over without a warning. The members must therefore be created before the groups that list
    // them.
    if (member)
        m_currentGroup->addToMany(key, member);
}
