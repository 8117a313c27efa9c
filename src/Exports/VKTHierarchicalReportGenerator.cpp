/*
 * Turns a tree of report nodes into one XHTML page, held in a single string until it is complete
 * and then written to a temporary file. The generation clears what the previous one left,
 * prefetches the data the nodes need, writes the header and then walks the tree depth first. Icons
 * and content images go to temporary files of their own, which the page names by path, so these
 * files must last as long as the page is read. The generator holds those files and the caches of
 * paths, sizes and texts, while the writer working on them lives for one generation. Writers that
 * can fail return a result, and one that has not completed is handed up through all levels and
 * ends the generation before a report URL is set.
 */
#include "Exports/VKTHierarchicalReportGenerator.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSImage+VKTWriting.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/NSTextBlock+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "Exports/VKTXMLExportAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Platform/Text/StringFormat.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTEntity+VKTRelatedEntities.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTConcreteEntityFilter+VKTView.h"
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using Platform::ManagedObject;
using VKTAdditions::vkt_stringByAddingXMLEscapes;

namespace {

// Decodes the literal as UTF-8, which the ellipsis in the progress title needs. The result is not
// escaped here.
QString reportLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// \a text escaped for the document, and the characters XML 1.0 cannot hold (control characters
// but tab and line breaks, U+FFFE, U+FFFF, lone surrogates) as spaces, as the legacy XML writes
// them: a name holding one still gives a document every XML reader reads.
QString reportEscaped(const QString &text)
{
    // Replacing comes first, so that the escaping works on text that already holds valid
    // characters.
    return vkt_stringByAddingXMLEscapes(VKTXMLExportAction::validXMLString(text));
}

// The paragraphs of \a text, empty ones kept: split at a line feed, a carriage return (with
// the line feed after it), U+0085, U+2028 and U+2029.
QStringList reportParagraphs(const QString &text)
{
    // Yields one paragraph more than there are breaks: "a\r\nb\n" gives "a", "b" and an empty one,
    // and an empty text gives a single empty paragraph.
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit != u'\n' && unit != u'\r' && unit != 0x85 && unit != 0x2028 && unit != 0x2029)
            continue;
        paragraphs.append(text.mid(start, i - start));
        // Steps over the line feed of a CR LF pair, which would otherwise count as a second break
        // and put an empty paragraph between the two lines.
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    paragraphs.append(text.mid(start));
    return paragraphs;
}

QString reportTrimmedParagraph(const QString &paragraph)
{
    // A paragraph of nothing but white space comes back as a null string, which paragraphs() then
    // writes as an empty line.
    const Platform::Range range = VKTAdditions::vkt_trimRangeByWhitespaceAndNewline(
        paragraph, Platform::Range(0, paragraph.size()));
    return range.length > 0 ? paragraph.mid(range.location, range.length) : QString();
}

// The result type an entity is listed under: its entity type, a group's item type, a link's
// type.
VKTResultType reportResultTypeOf(const VKTEntity *entity)
{
    // Fields that do not apply to the entity keep their defaults. relatedEntities() uses the value
    // as the input type from which the type of a related list is derived.
    VKTResultType type;
    type.entityType = entity->entityType();
    if (type.entityType == VKTEntityTypeGroup)
        type.itemEntityType = quint64(entity->integerValue(u"itemEntityType"_s));
    else if (const auto *link = dynamic_cast<const VKTLink *>(entity))
        type.linkType = link->linkType();
    return type;
}

QString reportNameOf(const VKTEntity *entity)
{
    // A quotation is named by its display name, ahead of the attribute lookup. An entity without a
    // name attribute gives a null string, and the callers then write no name.
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return quotation->displayName();
    return entity->entity().hasAttribute(u"name"_s) ? entity->stringValue(u"name"_s) : QString();
}

qint64 reportNumberOf(const ManagedObject *object)
{
    // A null object or one without the attribute counts as 0, so a quotation whose document is
    // missing is written as "0:5" and not left without a number.
    return object && object->entity().hasAttribute(u"number"_s) ? object->integerValue(u"number"_s)
                                                                : 0;
}

// The date style of the ownership lines: one for every generator.
QString reportOwnershipDate(const QDateTime &date)
{
    return Platform::Dates::shortDateString(date);
}

} // namespace

// The writers of one generation, appending to strings.
struct VKTHierarchicalReportGenerator::Writer
{
    // Owns the caches, the temporary files and the filters. The writer has no state of its own
    // beyond these references, so it must not outlive the call that made it.
    VKTHierarchicalReportGenerator &generator;
    // The context the written objects belong to. Nodes may hold entities of another one, which is
    // why they pass through transferred() first.
    Platform::ManagedObjectContext &context;
    VKTActionProgressTask &task;

    // A writer's result that has not completed stops the generation.
    using Result = VKTActionResultPtr;
    // A null result counts as "go on". The writers test each inner result with this and return a
    // stopping one as it is, so the caller at the top sees the first reason.
    static bool stops(const Result &result) { return result && result->hasNotCompleted(); }

    // What a node or a list item names, moved into the generation's context.
    struct Item
    {
        // At most one of these two is set, and neither when the node names nothing that still
        // exists.
        VKTEntity *entity = nullptr;
        std::shared_ptr<VKTDirectedLink> directedLink;
        // The entity a directed link leads to, or the entity itself.
        VKTEntity *subject() const
        {
            // Null for an empty item and also for a link whose target is not an entity, so users
            // of subject() have to check it even after exists().
            return directedLink ? dynamic_cast<VKTEntity *>(directedLink->target()) : entity;
        }
        bool exists() const { return entity || directedLink; }
    };

    Item transferred(const VKTReportNode &node) const
    {
        // Gives an empty item when the object is gone, deleted or, for a directed link, lacks one
        // of its ends. The node is still written then, with its own title if it has one and with
        // its children.
        Item item;
        // A directed link goes before the node's entity. If the link cannot be found, the entity
        // is not tried in its place.
        if (const auto &link = node.directedLink()) {
            ManagedObject *found = context.existingObjectWithID(link->linkID());
            // Makes a new directed link around the object found in this context and keeps the
            // node's direction, since the direction belongs to the node and not to the stored
            // link.
            if (auto *moved = dynamic_cast<VKTLink *>(found);
                moved && !moved->isDeleted() && moved->sourceEntity() && moved->targetEntity())
                item.directedLink
                    = std::make_shared<VKTDirectedLink>(moved, link->forwardDirection());
        } else if (VKTEntity *entity = node.entity()) {
            // An entity already in this context is used directly. One from elsewhere is looked up
            // by its ID, because a managed object must be read through its own context.
            ManagedObject *found = entity->managedObjectContext() == &context
                ? entity
                : context.existingObjectWithID(entity->objectID());
            if (found && !found->isDeleted())
                item.entity = dynamic_cast<VKTEntity *>(found);
        }
        return item;
    }

    // The entities the nodes name (a directed link's target), in the generation's context, and
    // the details any of them shows.
    void collect(const QList<VKTReportNode> &nodes, QList<ManagedObject *> &objects,
                 quint64 &infos) const
    {
        // Gathers the whole tree into one flat list and one union of flags. A detail ticked on a
        // single node is therefore prefetched for all entities. A node without a subject adds
        // nothing, but its children are still visited.
        for (const VKTReportNode &node : nodes) {
            if (VKTEntity *subject = transferred(node).subject()) {
                objects.append(subject);
                infos |= node.infos();
            }
            collect(node.childNodes(), objects, infos);
        }
    }

    // What the name lines and the ticked details read of every entity, read for all of them
    // at once rather than one entity after the other.
    void prefetch(const QList<VKTReportNode> &nodes) const
    {
        QList<ManagedObject *> objects;
        quint64 infos = 0;
        collect(nodes, objects, infos);
        // A tree made of titles alone has nothing to read.
        if (objects.isEmpty())
            return;
        // A quotation's number goes with its document's, a code's mark is its colour.
        QStringList keyPaths { u"layer.document"_s, u"color"_s };
        // Key paths are added just for details that some node shows, so a report of bare names
        // does not load users, comments or links.
        if (infos & VKTReportInfoOwnership)
            keyPaths << u"creatingUser"_s << u"modifyingUser"_s;
        if (infos & VKTReportInfoComments)
            keyPaths << u"comments"_s;
        bool related = false;
        // The same range as the loop in node(). A relationship added there but not here would
        // still be listed, though with its links read one entity at a time.
        for (quint64 relationship = 1; relationship <= 9; ++relationship)
            related = related || (infos & VKTReportInfoForRelationship(relationship));
        if (related)
            // The links of the related lists, their ends and relations, and what their order
            // reads (the ends' names and documents, the links' creators).
            keyPaths << u"linksFromTags.source.color"_s << u"linksFromTags.relation"_s
                     << u"linksFromTags.creatingUser"_s << u"linksFromMemos.source"_s
                     << u"linksFromMemos.relation"_s << u"linksFromMemos.creatingUser"_s
                     << u"linksFromQuotations.source.layer.document"_s
                     << u"linksFromQuotations.relation"_s
                     << u"linksToQuotations.target.layer.document"_s
                     << u"linksToQuotations.relation"_s;
        // This affects speed alone: the writers read the same properties themselves and do not
        // depend on the prefetch having run.
        Platform::RelationshipPrefetch::prefetch(context, objects, keyPaths);
    }

    void header(QString &out)
    {
        out += u"<p class='Title'>%1</p>\n"_s.arg(reportLocalized("Tavrel Report"));
        out += u"<div style='margin-left: 10pt; margin-bottom: 2.5em;'>\n"_s;
        // Without a project the subtitle line is still written, but empty, and the line about the
        // report's creator is left out.
        auto *project = dynamic_cast<VKTProject *>(
            Platform::ObjectStoreConvenience::findFirst(context, u"Project"_s));
        out += u"<p class='Subtitle'>%1</p>\n"_s.arg(
            reportEscaped(project ? project->name() : QString()));
        out += u"<p class='Subtitle' style='margin-bottom: 1em;'>%1</p>\n"_s.arg(
            reportEscaped(generator.m_title));
        filter(out);
        // Needs both a project and its current user. The name and the date are put into the
        // localized sentence first and the whole is escaped afterwards, so markup characters in a
        // user's name cannot break the page.
        if (VKTUser *user = project ? project->currentUser() : nullptr)
            out += u"<p class='Text'>%1</p>\n"_s.arg(reportEscaped(Platform::stringWithFormat(
                reportLocalized("Report created by %@ on %@"),
                { user->name(),
                  Platform::Dates::mediumDateString(QDateTime::currentDateTime()) })));
        out += u"</div>\n"_s;
    }

    void filter(QString &out)
    {
        // The box appears if there is a query term or a concrete filter. The concrete filters
        // listed here are the same ones that narrow the lists in relatedEntities().
        if (!generator.m_filterQueryTerm && generator.m_concreteEntityFilters.isEmpty())
            return;
        out += u"<div style='margin-bottom: 0.5em;'>\n%1 "_s.arg(reportLocalized("Filter:"));
        if (generator.m_filterQueryTerm)
            VKTEphemeralQueryTermView::enumerateStringsInContext(
                *generator.m_filterQueryTerm, &context,
                [&](const QString &sentence, quint64 depth) {
                    // Each level of the query indents by 10 points, so depth 2 gives a margin of
                    // 20pt. Both values go in with one call, so a "%1" inside the sentence is left
                    // as text.
                    out += u"<p class='Text' style='margin-left: %1pt;'>%2</p>\n"_s.arg(
                        QString::number(depth * 10), reportEscaped(sentence));
                });
        for (const VKTConcreteEntityFilterPointer &filter : generator.m_concreteEntityFilters)
            if (filter)
                out += u"<p class='Text'>%1</p>\n"_s.arg(reportEscaped(
                    VKTConcreteEntityFilterView::titleWithContext(*filter, &context)));
        out += u"</div>\n"_s;
    }

    // Writes one node and, through recursion, all below it: name line, ticked details in a fixed
    // order, then the children. Returning early leaves elements open in the string, which does no
    // harm because a stopped generation discards it.
    Result node(const VKTReportNode &node, QString &out, quint64 depth)
    {
        out += u"<div style='margin-bottom: 1.5em;'>\n"_s;
        const Item item = transferred(node);
        // A title that is not null replaces the item's name, while the details below still come
        // from the item. An empty but non-null title gives an empty heading; a null title without
        // an item gives no name line at all.
        if (!node.title().isNull()) {
            if (Result result = nameLine(Item(), node.title(), out, depth); stops(result))
                return result;
        } else if (item.exists()) {
            if (Result result = nameLine(item, QString(), out, depth); stops(result))
                return result;
        }
        // Details and children are collected apart, so that the indented block around them can be
        // dropped when there are none.
        QString inner;
        if (item.exists()) {
            const quint64 infos = node.infos();
            if (infos & VKTReportInfoContentType)
                contentType(item, inner);
            if (infos & VKTReportInfoOwnership)
                ownership(item, inner);
            // The lists appear in ascending order of the relationship number, whatever order they
            // were ticked in.
            for (quint64 relationship = 1; relationship <= 9; ++relationship)
                if (infos & VKTReportInfoForRelationship(relationship))
                    if (Result result = relatedEntities(item, relationship, inner); stops(result))
                        return result;
            if (infos & VKTReportInfoContent)
                if (Result result = content(item, inner); stops(result))
                    return result;
            if (infos & VKTReportInfoComments)
                comments(item, inner);
        }
        // Cancelling is checked once per node, after its own details and before its children, so
        // the tree is left at the next node reached.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        // One step per node, matching the share that countOfNodes() adds to the task's total.
        task.advanceCoalesced();
        for (const VKTReportNode &child : node.childNodes())
            if (Result result = this->node(child, inner, depth + 1); stops(result))
                return result;
        // Since each block sits inside its parent's, the 10 point indents add up with depth.
        if (!inner.isEmpty())
            out += u"<div style='margin-left: 10pt;'>\n"_s + inner + u"</div>\n"_s;
        out += u"</div>\n"_s;
        return VKTActionResult::unchanged();
    }

    // The name line of \a item, or of \a title when it is not null.
    Result nameLine(const Item &item, const QString &title, QString &out, quint64 depth)
    {
        // Elements are chosen from the depth alone. Each way out after the opening tag also writes
        // the closing one, except where a failing result stops the generation.
        QString opening, closing;
        int iconWidth = 11;
        // Depths 0 to 4 give h1, Caption, h2, Caption and h3, and even depths beyond 4 stay at h3.
        // The icon widths for the same depths are 14, 11, 12, 11 and 11.
        if (depth % 2 == 1) {
            opening = u"<p class='Caption'>"_s;
            closing = u"</p>\n"_s;
        } else if (depth == 0) {
            opening = u"<h1>"_s;
            closing = u"</h1>\n"_s;
            iconWidth = 14;
        } else if (depth == 2) {
            opening = u"<h2>"_s;
            closing = u"</h2>\n"_s;
            iconWidth = 12;
        } else {
            opening = u"<h3>"_s;
            closing = u"</h3>\n"_s;
        }
        out += opening;
        // node() passes an empty item along with a title, so a title has no icon and no number
        // beside it.
        if (!title.isNull()) {
            if (!title.isEmpty())
                out += reportEscaped(title);
            out += closing;
            return VKTActionResult::success();
        }
        VKTEntity *entity = item.subject();
        // A link that leads to no entity leaves an empty but closed heading.
        if (!entity) {
            out += closing;
            return VKTActionResult::success();
        }
        // The relation comes before the entity, so the line reads from the link towards its
        // target. Forward and backward are opposites here, which puts an arrow head on exactly one
        // side of the relation's name.
        if (item.directedLink)
            relation(item.directedLink->relation(), item.directedLink->forwardDirection(),
                     !item.directedLink->forwardDirection(), out);
        if (Result result = mark(entity, iconWidth, out); stops(result))
            return result;
        number(entity, out);
        if (const QString name = reportNameOf(entity); !name.isEmpty())
            out += reportEscaped(name);
        // A link's own name, if it has one, is followed by its two ends.
        if (auto *link = dynamic_cast<VKTLink *>(entity))
            if (Result result = linkEnds(link, iconWidth, out); stops(result))
                return result;
        out += closing;
        return VKTActionResult::success();
    }

    // A code's colour dot, any other entity's icon.
    Result mark(VKTEntity *entity, int width, QString &out)
    {
        // Codes need no image file, so unlike the icons of other entities their mark cannot fail.
        if (entity->entityType() == VKTEntityTypeTag) {
            color(dynamic_cast<VKTColor *>(entity->toOne(u"color"_s)), out);
            return VKTActionResult::unchanged();
        }
        return icon(entity, width, out);
    }

    Result linkEnds(VKTLink *link, int width, QString &out)
    {
        // Writes mark, number and name of one end. A missing end is skipped without stopping, and
        // the arrow between the ends is written all the same. Directed links were checked for both
        // ends in transferred(), but a link named as an entity was not.
        const auto end = [&](VKTEntity *entity) -> Result {
            if (!entity)
                return VKTActionResult::unchanged();
            if (Result result = mark(entity, width, out); stops(result))
                return result;
            number(entity, out);
            if (const QString name = reportNameOf(entity); !name.isEmpty())
                out += reportEscaped(name);
            return VKTActionResult::success();
        };
        if (Result result = end(link->sourceEntity()); stops(result))
            return result;
        out += u" &#x2192; "_s;
        // The 1 and 2 here are link types, not the relation types that relation() tests. With them
        // the relation gets an arrow head towards the target, otherwise plain strokes on both
        // sides.
        if (ManagedObject *relationObject = link->relationObject())
            relation(relationObject, link->linkType() == 1 || link->linkType() == 2, false, out);
        return end(link->targetEntity());
    }

    // Writes one captioned list of related entities, narrowed by the concrete filters, or nothing
    // when no entry remains.
    Result relatedEntities(const Item &item, quint64 relationship, QString &out)
    {
        VKTEntity *subject = item.subject();
        if (!subject)
            return VKTActionResult::unchanged();
        const auto related = VKTRelatedEntities::relatedEntitiesForObject(subject, relationship);
        if (!related)
            return VKTActionResult::unchanged();
        // A copy, because the filters below remove entries and the returned value is const.
        VKTRelatedEntities::RelatedObjects items = *related;
        const VKTResultType subjectType = reportResultTypeOf(subject);
        const VKTResultType listType
            = VKTRelatedEntities::resultTypeForInputType(subjectType, relationship);
        // Filters for another result type leave the list alone. Several for this type apply one
        // after the other, so an entry must pass them all: if one keeps A, B and C and the next B,
        // C and D, then B and C remain.
        for (const VKTConcreteEntityFilterPointer &filter : generator.m_concreteEntityFilters) {
            if (!filter || !(filter->resultType() == listType))
                continue;
            // A matching filter without a query term or computation removes all entries, and with
            // them the list.
            const VKTEphemeralQueryTermPointer term = filter->queryTerm();
            const auto computation
                = term ? term->computationQueryTermForManagedObjectContext(&context) : nullptr;
            // For a directed link the entity at its target is tested, not the link, because the
            // target is what the list shows.
            items.removeIf([&](const VKTRelatedEntities::RelatedObject &object) {
                const VKTEntity *entity = object.directedLink
                    ? dynamic_cast<const VKTEntity *>(object.directedLink->target())
                    : object.entity;
                return !entity || !computation || !computation->containsEntityInValidResult(entity);
            });
        }
        // Checked after filtering, so that no caption stands above an empty list and first() below
        // has an entry to return.
        if (items.isEmpty())
            return VKTActionResult::unchanged();
        out += u"<p class='Caption'>%1:</p>\n"_s.arg(
            reportEscaped(VKTRelatedEntities::titleForResultType(subjectType, relationship)));
        out += u"<p class='Text' style='margin-left: 10pt;'>\n"_s;
        // The first entry decides for the whole list: with a relation to show, entries go on lines
        // of their own, otherwise they run on in one paragraph, set apart by spaces.
        const auto &first = items.first();
        const QString separator
            = first.directedLink && first.directedLink->relation() ? u"<br/>\n"_s : u"&#160; "_s;
        bool following = false;
        for (const VKTRelatedEntities::RelatedObject &object : std::as_const(items)) {
            if (following)
                out += separator;
            following = true;
            VKTEntity *entity = object.entity;
            if (object.directedLink) {
                if (ManagedObject *relationObject = object.directedLink->relation())
                    relation(relationObject, object.directedLink->forwardDirection(),
                             !object.directedLink->forwardDirection(), out);
                // With a directed link the shown entity is its target, whatever the entry's own
                // entity field holds.
                entity = dynamic_cast<VKTEntity *>(object.directedLink->target());
            }
            if (!entity)
                continue;
            if (Result result = mark(entity, 11, out); stops(result))
                return result;
            number(entity, out);
            // A link in a list is shown by its ends alone, whereas nameLine() writes its own name
            // as well.
            if (auto *link = dynamic_cast<VKTLink *>(entity)) {
                if (Result result = linkEnds(link, 11, out); stops(result))
                    return result;
            } else if (const QString name = reportNameOf(entity); !name.isEmpty()) {
                out += reportEscaped(name);
            }
        }
        out += u"</p>\n"_s;
        return VKTActionResult::success();
    }

    // Writes an image element for the entity's icon and creates the PNG file behind it on first
    // use. Unlike a content image, an icon whose file cannot be written stops the generation.
    Result icon(VKTEntity *entity, int width, QString &out)
    {
        const QImage image = VKTEntityView::iconImageOfEntity(entity);
        // An entity without an icon simply gets none. The width check also guards the divisions
        // below.
        if (image.isNull() || image.width() <= 0)
            return VKTActionResult::unchanged();
        // Entities sharing one icon image share one file. The width belongs to the key because the
        // same icon is saved separately for each width, such as 14 in an h1 and 11 in a list.
        const QPair<qint64, int> key(image.cacheKey(), width);
        QString path = generator.m_iconImagePaths.value(key);
        QSizeF size = generator.m_iconSizes.value(key);
        if (path.isEmpty()) {
            // The copy is \a width points wide, its height scaled alike.
            const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
            // Pixels are first turned into points. An icon of 64 by 32 pixels at ratio 2 measures
            // 32 by 16 points, and at width 14 its height becomes 16 * 14 / 32 = 7.
            const double pointWidth = image.width() / ratio;
            const double pointHeight = image.height() / ratio;
            const double height = pointHeight * width / pointWidth;
            QImage copy = image;
            // The pixels stay as they are and just their density changes: 64 pixels over 14 points
            // give a ratio of about 4.57. This is set on a copy, so the entity's own icon keeps
            // its ratio.
            copy.setDevicePixelRatio(image.width() / double(width));
            auto file = std::make_shared<Platform::TemporaryFile>();
            file->setPrefix(u"VKTReportIcon-"_s);
            file->setSuffix(u".png"_s);
            if (file->path().isEmpty())
                return VKTActionResult::failureWithError(file->error());
            // The generator's list keeps the file beyond this call, since the page refers to it by
            // path.
            generator.m_temporaryFiles.append(file);
            Platform::Error error;
            if (!VKTWriting::saveBitmapImageWithType(copy, VKTWriting::BitmapImageFileType::PNG, 4,
                                                     1.0, QUrl::fromLocalFile(file->path()),
                                                     &error))
                return VKTActionResult::failureWithError(error);
            path = file->path();
            // The stored width is 2 more than the icon's. The example above is kept as 16 by 7,
            // which makes the height in the element 7 / 16, written as 0.44em.
            size = QSizeF(width + 2, height);
            // Reached after a successful save, so a path in the cache stands for a written file.
            // Path and size are entered together under one key.
            generator.m_iconImagePaths.insert(key, path);
            generator.m_iconSizes.insert(key, size);
        }
        out += u"<img src='%1' style='width:1em; height:%2em' alt='icon'/> "_s.arg(
            reportEscaped(path), QString::asprintf("%.2f", size.height() / size.width()));
        return VKTActionResult::success();
    }

    // Writes "3 " for a document and "3:12 " for a quotation, its document's number first. Other
    // entities get nothing. The trailing space separates the number from the name.
    static void number(VKTEntity *entity, QString &out)
    {
        if (entity->entityType() == VKTEntityTypeDocument) {
            out += u"%1 "_s.arg(quint64(reportNumberOf(entity)));
        } else if (entity->entityType() == VKTEntityTypeQuotation) {
            const ManagedObject *layer = entity->toOne(u"layer"_s);
            const ManagedObject *document = layer ? layer->toOne(u"document"_s) : nullptr;
            out += u"%1:%2 "_s.arg(quint64(reportNumberOf(document)))
                       .arg(quint64(reportNumberOf(entity)));
        }
    }

    static void color(const VKTColor *color, QString &out)
    {
        // A missing or invalid colour gives a hollow circle, so that a code without a colour still
        // has a mark in front of its name.
        const QColor foreground = color ? color->foregroundNSColor() : QColor();
        if (foreground.isValid())
            out += u"<span style='color:%1;'>&#x25cf;</span> "_s.arg(
                VKTAdditions::vkt_hexadecimalValue(foreground));
        else
            out += u"&#x25cb; "_s;
    }

    static void relation(const ManagedObject *relation, bool forward, bool backward, QString &out)
    {
        if (!relation)
            return;
        // Relations of other types write nothing, not even their name. The callers may also pass
        // null, which is checked above.
        const qint64 type = relation->integerValue(u"relationType"_s);
        if (type != 1 && type != 2)
            return;
        // Each side is drawn independently: forward alone gives a stroke, the name and a right
        // arrow; backward alone a left arrow, the name and a stroke; neither gives strokes on both
        // sides.
        out += backward ? u" &#x2190; "_s : u" &#x23AF; "_s;
        out += reportEscaped(relation->stringValue(u"name"_s));
        out += forward ? u" &#x2192; "_s : u" &#x23AF; "_s;
    }

    static void contentType(const Item &item, QString &out)
    {
        VKTEntity *subject = item.subject();
        if (!subject)
            return;
        // A quotation has no renderer type read from it. It takes that of the document reached
        // through its layer, and without a layer or document no line is written. The same holds
        // for other kinds of entity.
        const ManagedObject *document = nullptr;
        bool quotation = false;
        if (subject->entityType() == VKTEntityTypeDocument) {
            document = subject;
        } else if (subject->entityType() == VKTEntityTypeQuotation) {
            const ManagedObject *layer = subject->toOne(u"layer"_s);
            document = layer ? layer->toOne(u"document"_s) : nullptr;
            quotation = true;
        }
        if (!document)
            return;
        const QString renderer = document->stringValue(u"rendererType"_s);
        // Stays null for a renderer type not listed below, and the line is then left out.
        const char *kind = nullptr;
        if (renderer == VKTRendererTypeImage)
            kind = quotation ? "Image Quotation" : "Image Document";
        else if (renderer == VKTRendererTypePDF)
            kind = quotation ? "PDF Quotation" : "PDF Document";
        else if (renderer == VKTRendererTypeText)
            kind = quotation ? "Text Quotation" : "Text Document";
        else if (renderer == VKTRendererTypeVideo)
            kind = quotation ? "Video Quotation" : "Video Document";
        else if (renderer == VKTRendererTypeAudio)
            kind = quotation ? "Audio Quotation" : "Audio Document";
        else if (renderer == VKTRendererTypeGeo)
            kind = quotation ? "Geo Quotation" : "Geo Document";
        if (kind)
            out += u"<p class='Text'>%1</p>\n"_s.arg(reportLocalized(kind));
    }

    static void ownership(const Item &item, QString &out)
    {
        VKTEntity *subject = item.subject();
        if (!subject)
            return;
        // The sentence is built before it is escaped, so the user's name is covered too. Without a
        // user the name is empty, but the date is still shown.
        const auto byUser = [](const QDateTime &date, const VKTUser *user) {
            return reportEscaped(Platform::stringWithFormat(
                reportLocalized("%@ by %@"),
                { reportOwnershipDate(date), user ? user->name() : QString() }));
        };
        out += u"<p class='Text'><b>%1</b>"_s.arg(reportEscaped(reportLocalized("Created: ")));
        out += byUser(subject->creationDate(), subject->creatingUser());
        out += u", <b>%1</b>"_s.arg(reportEscaped(reportLocalized("Modified: ")));
        out += byUser(subject->modificationDate(), subject->modifyingUser());
        out += u"</p>\n"_s;
    }

    // Prefers text and falls back to an image when the text is null or empty. Entities that are
    // neither document, quotation nor memo have neither, and nothing is written for them.
    Result content(const Item &item, QString &out)
    {
        VKTEntity *subject = item.subject();
        if (!subject)
            return VKTActionResult::unchanged();
        const Platform::ObjectID id = subject->objectID();
        auto cached = generator.m_textContents.constFind(id);
        QString text;
        // Looked up by iterator, to tell a cached empty text from one not cached yet. An entity
        // occurring in several nodes thus has its text read once.
        if (cached != generator.m_textContents.cend()) {
            text = *cached;
        } else {
            if (auto *document = dynamic_cast<VKTDocument *>(subject))
                text = VKTDocumentView::textContent(document);
            else if (auto *quotation = dynamic_cast<VKTQuotation *>(subject))
                text = VKTQuotationView::hasTextContent(*quotation)
                    ? VKTQuotationView::textContent(*quotation)
                    : QString();
            else if (auto *memo = dynamic_cast<VKTMemo *>(subject))
                text = VKTMemoView::textContent(*memo);
            // A null text is not stored, so it is asked for again at the entity's next occurrence.
            // An empty one is stored and then leads to the image below.
            if (!text.isNull())
                generator.m_textContents.insert(id, text);
        }
        if (!text.isEmpty()) {
            out += u"<p class='Caption'>%1</p>\n"_s.arg(reportEscaped(reportLocalized("Content:")));
            out += u"<div style='border-left: 1pt solid #ccc; padding-left: 10pt;'>\n"_s;
            paragraphs(text, u"Content"_s, out);
            out += u"</div>\n"_s;
            return VKTActionResult::success();
        }
        QString path = generator.m_contentImagePaths.value(id);
        QSizeF size = generator.m_contentImageSizes.value(id);
        // Also true for an image that failed earlier, since nothing was cached for it; it is tried
        // again at each occurrence.
        if (path.isEmpty()) {
            QImage image;
            if (auto *document = dynamic_cast<VKTDocument *>(subject))
                image = VKTDocumentView::imageContent(document);
            else if (auto *quotation = dynamic_cast<VKTQuotation *>(subject))
                image = VKTQuotationView::imageContent(*quotation);
            if (!image.isNull()) {
                auto file = std::make_shared<Platform::TemporaryFile>();
                file->setPrefix(u"VKTReportImage-"_s);
                file->setSuffix(u".jpg"_s);
                // A content image that cannot be written is left out.
                if (!file->path().isEmpty()
                    && VKTWriting::saveBitmapImageWithType(image,
                                                           VKTWriting::BitmapImageFileType::JPEG, 2,
                                                           0, QUrl::fromLocalFile(file->path()))) {
                    // Added after the save has succeeded. A file that failed is held by the local
                    // pointer alone and released at the end of this block.
                    generator.m_temporaryFiles.append(file);
                    const double ratio
                        = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
                    path = file->path();
                    // Size in points: 1400 by 700 pixels at ratio 2 give 700 by 350, which the
                    // element below divides by 14 to get 50.00em by 25.00em.
                    size = QSizeF(image.width() / ratio, image.height() / ratio);
                    generator.m_contentImagePaths.insert(id, path);
                    generator.m_contentImageSizes.insert(id, size);
                }
            }
        }
        if (path.isEmpty())
            return VKTActionResult::unchanged();
        out += u"<p class='Caption'>%1</p>\n"_s.arg(reportEscaped(reportLocalized("Content:")));
        out += u"<div style='border-left: 1pt solid #ccc; padding-left: 10pt; overflow:hidden;'>\n"_s;
        out += u"<img src='%1' style='width:%2em; height:%3em; max-width:100%' alt='Content'/>\n"_s
                   .arg(reportEscaped(path), QString::asprintf("%.2f", size.width() / 14),
                        QString::asprintf("%.2f", size.height() / 14));
        out += u"</div>\n"_s;
        return VKTActionResult::success();
    }

    static void paragraphs(const QString &text, const QString &className, QString &out)
    {
        // An empty paragraph gets a line break, because an element without content would have no
        // height and the blank line would vanish. The class name goes in unescaped, so it has to
        // be one of the style sheet's own.
        for (const QString &paragraph : reportParagraphs(text)) {
            const QString trimmed = reportTrimmedParagraph(paragraph);
            out += u"<p class='%1'>"_s.arg(className);
            out += trimmed.isEmpty() ? u"<br/>"_s : reportEscaped(trimmed);
            out += u"</p>\n"_s;
        }
    }

    static void comments(const Item &item, QString &out)
    {
        VKTEntity *subject = item.subject();
        // Not all entity types have comments, so the relationship is checked before it is read.
        if (!subject || !subject->entity().hasRelationship(u"comments"_s))
            return;
        QList<ManagedObject *> comments;
        // A comment can be deleted while its object is still in the relationship; those are left
        // out here, before the check for an empty list.
        for (ManagedObject *comment : subject->toMany(u"comments"_s))
            if (!comment->isDeleted())
                comments.append(comment);
        if (comments.isEmpty())
            return;
        // The oldest first, so that a report reads the same each time.
        std::stable_sort(
            comments.begin(), comments.end(), [](const ManagedObject *a, const ManagedObject *b) {
                // With equal dates the sort is stable and keeps the order in which the
                // relationship returned the comments.
                return a->dateValue(u"creationDate"_s) < b->dateValue(u"creationDate"_s);
            });
        out += u"<p class='Caption'>%1</p>\n"_s.arg(reportEscaped(reportLocalized("Comment:")));
        out += u"<div style='border-left: 1pt solid #ccc; padding-left: 10pt;'>\n"_s;
        for (const ManagedObject *comment : std::as_const(comments))
            paragraphs(comment->stringValue(u"plainText"_s), u"Comment"_s, out);
        out += u"</div>\n"_s;
    }
};

// Stores the input and nothing more. Entities are not looked up until a generation starts, so
// changes made in between show in the report.
VKTHierarchicalReportGenerator::VKTHierarchicalReportGenerator(
    const QString &title, VKTEphemeralQueryTermPointer filterQueryTerm,
    const QList<VKTConcreteEntityFilterPointer> &concreteEntityFilters,
    const QList<VKTReportNode> &nodes)
    : m_title(title)
    , m_filterQueryTerm(std::move(filterQueryTerm))
    , m_concreteEntityFilters(concreteEntityFilters)
    , m_nodes(nodes)
{ }

// Gives up the hold on the temporary files too, so the generator has to be kept for as long as the
// report or its images are read.
VKTHierarchicalReportGenerator::~VKTHierarchicalReportGenerator() = default;

QString VKTHierarchicalReportGenerator::className() const
{
    return u"VKTHierarchicalReportGenerator"_s;
}

// Counts all levels: two top nodes, one of them with three children, make 2 + 3 = 5.
quint64 VKTHierarchicalReportGenerator::countOfNodes(const QList<VKTReportNode> &nodes)
{
    quint64 count = quint64(nodes.size());
    for (const VKTReportNode &node : nodes)
        count += countOfNodes(node.childNodes());
    return count;
}

QStringList VKTHierarchicalReportGenerator::temporaryFilePaths() const
{
    // In order of creation: icons and images as the tree needed them, and the page itself last,
    // once a generation has come that far.
    QStringList paths;
    for (const auto &file : m_temporaryFiles)
        paths.append(file->path());
    return paths;
}

// Frees the caches, which serve writing alone. The temporary files and the report's URL stay, as
// the finished page still needs them.
VKTActionResultPtr VKTHierarchicalReportGenerator::finishSuccessfully(bool, VKTActionContext &)
{
    clearCaches();
    return VKTActionResult::unchanged();
}

// Paths and sizes share their keys and have to go together: a path left without its size would be
// taken as cached and written with a meaningless height. The files themselves are not touched.
void VKTHierarchicalReportGenerator::clearCaches()
{
    m_iconImagePaths.clear();
    m_iconSizes.clear();
    m_contentImagePaths.clear();
    m_contentImageSizes.clear();
    m_textContents.clear();
}

VKTActionResultPtr VKTHierarchicalReportGenerator::generateWithProjectContext(
    const std::shared_ptr<Platform::ManagedObjectContext> &projectContext,
    const std::shared_ptr<Platform::ManagedObjectContext> &libraryContext)
{
    TAVREL_PARAMETER_ASSERT(projectContext);
    m_projectContext = projectContext;
    m_libraryContext = libraryContext;
    // Emptied first and set again at the very end, so after a failure or a cancel no URL of an
    // earlier report remains.
    m_reportURL.clear();

    VKTProgressMonitor *monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    // The total is one step per node plus 100 for the page file: a tree of 5 nodes makes 105.
    VKTActionProgressTask task(monitor, countOfNodes(m_nodes) + 100,
                               reportLocalized("Generating report\u2026"));
    // The files of the previous generation go now.
    m_temporaryFiles.clear();
    // Must go along with the files, or the new page could name images that the line above has just
    // released.
    clearCaches();

    Writer writer { *this, *projectContext, task };
    QString out;
    // The page declares itself as UTF-8 and as XML. It must therefore be saved with toUtf8(), each
    // element must be closed, and special characters are written as numeric references, which need
    // no entity definitions.
    out += u"<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"_s;
    out += u"<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
           "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\n"_s;
    out += u"<html xmlns='http://www.w3.org/1999/xhtml'>\n"_s;
    out += u"<head>\n"_s;
    out += u"<title>%1</title>\n"_s.arg(reportEscaped(m_title));
    out += u"<style type='text/css'>\n"_s;
    // The class names are the ones used in the writers' markup; renaming one means changing both
    // places, or the text loses its style.
    static const char *const rules[] = {
        ".Title { font-family: Helvetica; font-weight: bold; font-size: 14pt; margin-top: 1em; "
        "margin-bottom: 0.5em; }",
        ".Subtitle { font-family: Helvetica; font-weight: bold; font-size: 12pt; margin-top: 1em; "
        "margin-bottom: 0.5em; }",
        "h1 { font-family: Helvetica; font-weight: bold; font-size: 12pt; margin-top: 0em; "
        "margin-bottom: 0.5em; padding-top: 1em; border-top: 1.5pt solid #000; }",
        "h2 { font-family: Helvetica; font-weight: bold; font-size: 11pt; margin-top: 0em; "
        "margin-bottom: 0.5em; }",
        "h3 { font-family: Helvetica; font-weight: bold; font-size: 10pt; margin-top: 0em; "
        "margin-bottom: 0.5em; }",
        "h4 { font-family: Helvetica; font-weight: bold; font-size: 9pt; margin-top: 0em; "
        "margin-bottom: 0.5em; }",
        "h5 { font-family: Helvetica; font-weight: bold; font-size: 9pt; margin-top: 0em; "
        "margin-bottom: 0.5em; }",
        "h6 { font-family: Helvetica; font-weight: bold; font-size: 9pt; margin-top: 0em; "
        "margin-bottom: 0.5em; }",
        ".Caption { font-family: Helvetica; font-weight: bold; font-size: 10pt; margin-top: 1em; "
        "margin-bottom: 0em; }",
        ".Content { font-family: Helvetica; font-size: 10pt; margin-top: 0em; margin-bottom: 0em; "
        "}",
        ".Comment { font-family: Helvetica; font-size: 10pt; margin-top: 0em; margin-bottom: 0em; "
        "}",
        ".Text { margin-top: 0em; margin-bottom: 0em; }",
        "body { font-family: Helvetica; font-size: 10pt; }",
    };
    for (const char *rule : rules)
        out += QString::fromLatin1(rule) + u'\n';
    out += u"</style>\n</head>\n<body>\n"_s;
    // Comes before the nodes are written, as its gain is lost once they have been read one by one.
    writer.prefetch(m_nodes);
    writer.header(out);
    // On a stop the images written so far stay in the list of temporary files until the next
    // generation or the generator's end.
    for (const VKTReportNode &node : std::as_const(m_nodes))
        if (VKTActionResultPtr result = writer.node(node, out, 0); Writer::stops(result))
            return result;
    out += u"</body>\n</html>\n"_s;

    // The file is created once the page is complete, so a generation that stops inside the tree
    // leaves no partial page behind.
    auto file = std::make_shared<Platform::TemporaryFile>();
    file->setPrefix(u"VKTReport-"_s);
    file->setSuffix(u".html"_s);
    if (file->path().isEmpty())
        return VKTActionResult::failureWithError(file->error());
    m_temporaryFiles.append(file);
    Platform::Error error;
    if (!Platform::FileSystem::writeDataAtomically(out.toUtf8(), file->path(), &error))
        return VKTActionResult::failureWithError(error);
    // A last chance to cancel: the page is already on disk and in the list, but without a URL it
    // is not offered as a result.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    m_reportURL = QUrl::fromLocalFile(file->path());
    // The share reserved for the file, which completes the total.
    task.advance(100);
    return VKTActionResult::unchanged();
}
