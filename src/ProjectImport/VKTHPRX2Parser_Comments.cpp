// The version 2 reader's comments: comment elements are recorded for the entity whose element is
// current, and made once every entity exists, their texts read in one walk over the container.

#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Platform/DOM/Node.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXParserDelegate.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include <QFile>
#include <QSet>

using namespace Qt::StringLiterals;

// Finds an entity by its exchange ID. The part before the first underscore names the map, and the
// whole ID is the key in it: "ttr_4" has the prefix "ttr" and is looked up as "ttr_4" among the
// code relations.
Platform::ManagedObject *VKTHPRX2Parser::entityForIDString(const QString &identifier) const
{
    // Without an underscore indexOf gives -1 and left returns the whole text. The prefixes are
    // compared as a whole, so "t" does not catch "ttr" and the order of the tests is free.
    const QStringView prefix = QStringView(identifier).left(identifier.indexOf(u'_'));
    const QString whole = identifier;
    if (prefix == u"doc")
        return m_documents.value(whole);
    if (prefix == u"usr")
        return m_users.value(whole);
    if (prefix == u"cnt")
        return m_contentHandles.value(whole);
    if (prefix == u"q")
        return m_quotations.value(whole);
    if (prefix == u"t")
        return m_tags.value(whole);
    if (prefix == u"ttr")
        return m_tagTagRelations.value(whole);
    if (prefix == u"qqr")
        return m_quotationQuotationRelations.value(whole);
    if (prefix == u"me")
        return m_memos.value(whole);
    // The four kinds of group share one map, as groupWithAttributes registers them all there.
    if (prefix == u"dg" || prefix == u"tg" || prefix == u"mg" || prefix == u"ng")
        return m_groups.value(whole);
    if (prefix == u"nw")
        return m_networks.value(whole);
    // An unknown prefix looks the same to the caller as a known prefix with an unregistered ID:
    // both give null.
    return nullptr;
}

// Only keeps the attributes. The comment is made by createComments, when the contents and entities
// it depends on have been read.
void VKTHPRX2Parser::markCommentForCreationWithAttributes(const Attributes &attributes)
{
    if (m_currentEntityUUID.isNull() || !m_entitiesByUUID.contains(m_currentEntityUUID)) {
        warn(u"A comment element before any entity (content \"%1\") is skipped."_s.arg(
            attributes.value(HPRXDefinition().attContent())));
        return;
    }
    auto &list = m_commentAttributesByEntityUUID[m_currentEntityUUID];
    // The hash of attribute lists has no fixed order, so this list keeps the order in which
    // entities got their first comment. Adding the UUID only while the list is empty enters each
    // entity once.
    if (list.isEmpty())
        m_commentedEntityUUIDs.append(m_currentEntityUUID);
    list.append(attributes);
}

namespace {

// The text of an HTML page as it reads without markup: its text nodes in order, a line break
// between blocks and for each "br"; nothing of the head, scripts or styles. Iterative, so deep
// trees cost no stack.
QString hprx2PlainTextOfPage(const Platform::DOM::Document &page)
{
    // The names are in upper case because node names are converted with toUpper before they are
    // compared.
    static const QSet<QString> blocks
        = { u"P"_s,  u"DIV"_s, u"LI"_s,         u"TR"_s,  u"H1"_s,    u"H2"_s, u"H3"_s, u"H4"_s,
            u"H5"_s, u"H6"_s,  u"BLOCKQUOTE"_s, u"PRE"_s, u"TABLE"_s, u"UL"_s, u"OL"_s };
    static const QSet<QString> skipped = { u"HEAD"_s, u"SCRIPT"_s, u"STYLE"_s, u"TITLE"_s };
    QString text;
    // Adds a break only when the text is neither empty nor already at a line start, so nested or
    // adjacent blocks give one break and not several.
    const auto breakLine = [&] {
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
    };
    // A page without a body yields an empty text. For the callers that is a valid result,
    // different from a page that could not be parsed.
    const Platform::DOM::Node *root = page.body();
    if (!root)
        return text;
    const Platform::DOM::Node *node = root->firstChild();
    while (node) {
        // Nodes that are not elements get an empty name, which matches neither "BR" nor any of the
        // two sets.
        const QString name = node->isElement() ? node->nodeName().toUpper() : QString();
        // Character data is appended unchanged; white space in the source is not collapsed.
        if (node->isText())
            text += static_cast<const Platform::DOM::CharacterData *>(node)->data();
        else if (name == u"BR"_s)
            text += u'\n';
        else if (blocks.contains(name))
            breakLine();
        // Children of skipped elements are not entered; the walk goes on with what follows the
        // element.
        if (node->isElement() && !skipped.contains(name) && node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Climbs until a node has a next sibling, closing each block on the way. In
        // "x<div>a</div>y" the opening div breaks after "x" and the climb back to it breaks after
        // "a", giving three lines. Without the second break "a" and "y" would run together.
        while (node && node != root && !node->nextSibling()) {
            node = node->parentNode();
            if (node && node != root && blocks.contains(node->nodeName().toUpper()))
                breakLine();
        }
        // Reaching the body ends the walk, so nothing beside or above it is visited.
        node = (node && node != root) ? node->nextSibling() : nullptr;
    }
    // Closing the last block leaves a break at the end, and so may a final "br". All of them are
    // removed, so two paragraphs "a" and "b" read "a", break, "b".
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

std::optional<QString> VKTHPRX2Parser::plainTextOfHTMLData(const QByteArray &data)
{
    const std::unique_ptr<Platform::DOM::Document> page
        = Platform::DOM::HTMLParser::parseDocument(data);
    // No value means the bytes could not be parsed, while a page without text gives an empty
    // string.
    if (!page)
        return std::nullopt;
    return hprx2PlainTextOfPage(*page);
}

// Reads the text back from the stored content's file and not from the container, so the handle has
// to be stored before this is called.
std::optional<QString> VKTHPRX2Parser::plainTextForContentHandle(VKTContentHandle *handle)
{
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    std::optional<QString> text;
    if (content) {
        QFile file(content->currentURL().toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            const std::unique_ptr<Platform::DOM::Document> page
                = Platform::DOM::HTMLParser::parseDocument(file.readAll());
            if (page)
                text = hprx2PlainTextOfPage(*page);
        }
    }
    // A missing handle or content, a file that does not open and a page that does not parse all
    // arrive here. The failure is recorded at this point, so a caller only has to stop.
    if (!text) {
        QString description = VKTLocalization::VKTLocalizedString(
            "Error generating comment plain text. (Error code: %llu)",
            u"Error generating comment plain text. (Error code: %llu)"_s);
        description.replace(u"%llu"_s, u"144"_s);
        recordResult(VKTActionResult::failureWithError(contentError(134, description)));
    }
    return text;
}

// Works in two passes: first every comment is created and attached to its entity, then one walk
// over the container fills in the texts. It has to run after all entities and content entries
// exist.
void VKTHPRX2Parser::createComments()
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    Platform::ManagedObjectContext *projectContext = actionContext()->projectContext().get();
    // The comments of each content path, and its entry.
    QHash<QString, QList<VKTComment *>> commentsByPath;
    QHash<QString, std::shared_ptr<VKTContentEntry>> entriesByPath;
    for (const QUuid &uuid : std::as_const(m_commentedEntityUUIDs)) {
        Platform::ManagedObject *entity = m_entitiesByUUID.value(uuid);
        // Comments of an entity whose kind has no "comments" relationship are left out without a
        // warning; adding to that relationship would have no target.
        if (!entity || !entity->entity().hasRelationship(u"comments"_s))
            continue;
        for (const Attributes &attributes : m_commentAttributesByEntityUUID.value(uuid)) {
            // Checked for each comment, so a cancel takes effect before the next one is inserted.
            if (VKTProgressMonitor *monitor = delegate()->monitor();
                monitor && monitor->isCancelled()) {
                abortWithResult(VKTActionResult::cancelled());
                return;
            }
            const QString contentID = attributes.value(names.attContent());
            const std::shared_ptr<VKTContentEntry> entry = m_contentEntries.value(contentID);
            // A comment that names an unknown content ends the import, whereas a memo in the same
            // position is merely left without content.
            if (!entry) {
                const QString text
                    = u"No content found for comment %1 on a %2. (Error code: 134)"_s.arg(
                        contentID, entity->entity().name());
                abortWithResult(VKTActionResult::failureWithError(Platform::Error(
                    VKTErrorDomain, 134,
                    VKTImportProjectFromFileAction::userInfoForError(
                        text,
                        delegate()->defaultErrorRecoverySuggestionForCreatorInfo(&creatorInfo()),
                        {}))));
                return;
            }
            Platform::Error error;
            VKTComment *comment = VKTComment::insertInManagedObjectContext(projectContext, &error);
            if (!comment) {
                abortWithResult(VKTActionResult::failureWithError(error));
                return;
            }
            comment->setName(QString(u""_s));
            comment->setUUID(
                uniqueUUIDFromText(attributes.value(names.attGUID()), names.kComment()));
            populateChangelogOfEntity(comment, attributes);
            entity->addToMany(u"comments"_s, comment);
            // As for memos, version 2.0 comments are read as QHTML2 whatever type the content
            // element gave. The entry must have this type before the walk below turns it into a
            // handle.
            if (HPRXDefinition().HPRXVersion() == VKTHPRXDefinition::version20)
                entry->type = HPRXName(u"kQHTML2Type");
            commentsByPath[entry->path].append(comment);
            // The path is built from loc, so two entries with the same loc share a path. The last
            // one inserted here then serves all comments of that path.
            entriesByPath.insert(entry->path, entry);
        }
    }
    if (commentsByPath.isEmpty())
        return;

    QSet<QString> paths;
    for (auto it = commentsByPath.cbegin(); it != commentsByPath.cend(); ++it)
        paths.insert(it.key());
    // The walk may pass over a path it does not find. Noting those it hands over lets the end of
    // this method tell which texts are missing.
    QSet<QString> delivered;
    delegate()->dataFromPathsInZip(
        paths,
        [&](const QString &path, const std::optional<QByteArray> &data,
            const Platform::Error &error, bool *stop) {
            if (path.isNull() || !data) {
                recordResult(VKTActionResult::failureWithError(
                    delegate()->defaultErrorWithUnderlyingError(error)));
                *stop = true;
                return;
            }
            delivered.insert(path);
            const std::shared_ptr<VKTContentEntry> entry = entriesByPath.value(path);
            for (VKTComment *comment : commentsByPath.value(path)) {
                Platform::Error handleError;
                // The first comment of a path stores the content; the others get the same handle
                // from the cache.
                VKTContentHandle *handle
                    = contentHandleForContentEntry(*entry, &handleError, &*data, false);
                if (!handle) {
                    recordResult(VKTActionResult::failureWithError(
                        handleError.isNull() ? delegate()->defaultErrorWithUnderlyingError({})
                                             : handleError));
                    *stop = true;
                    return;
                }
                const std::optional<QString> text = plainTextForContentHandle(handle);
                // The failure is already recorded by plainTextForContentHandle, so nothing is
                // added here.
                if (!text) {
                    *stop = true;
                    return;
                }
                comment->setContentHandle(handle);
                comment->setPlainText(*text);
            }
        });
    // The callback can only record a failure and stop the walk. The import is ended here, before
    // the check for missing texts, because a walk that stopped early would make unread paths look
    // missing.
    if (abortedByActionResult()->hasNotCompleted()) {
        abortWithResult(abortedByActionResult());
        return;
    }
    // A missing text costs a warning and not the import. Three comments on one absent path give a
    // single warning with the count 3.
    for (const QString &path : std::as_const(paths))
        if (!delivered.contains(path))
            warn(u"The text of %1 comment(s) is not in the container (%2); they stay empty."_s
                     .arg(commentsByPath.value(path).size())
                     .arg(path));
}
