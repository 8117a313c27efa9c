/*
 * Turns the codes and code groups of a project into a codebook XML tree, then writes it to a file
 * or keeps it as a string. performWithContext drives this: it finds the project in the action's
 * own context, prefetches and sorts the codes, feeds those that are not smart to a CodebookTree
 * and, in the file form only, lets addGroups append the sets. The tree relies on the sort, since a
 * parent code must have its element before a deeper code looks for it. The UUIDs collected while
 * codes are added decide which members a set may name, so groups come last.
 */
#include "Exports/VKTExportCodebookAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityLists/VKTExcelExporterXMLHelper.h"
#include "Exports/VKTWorkbookCells.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Shell/VKTConstants.h"

#include <QHash>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString codebookNamespace = u"urn:QDA-XML:codebook:1.0"_s;
const QString codebookSchemaInstanceNamespace = u"http://www.w3.org/2001/XMLSchema-instance"_s;

QString codebookLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTProgressMonitor *codebookMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

// Every guid attribute goes through here, so a MemberCode's text equals the guid of the Code it
// refers to, character for character.
QString codebookGUID(const QUuid &uuid)
{
    // Hexadecimal digits and dashes only: upper-cased as ASCII.
    return QString::fromLatin1(uuid.toByteArray(QUuid::WithoutBraces).toUpper());
}

// Names first, UUIDs among equal names: the order every list of the codebook is written in.
template<typename Entity> void codebookSortByName(QList<Entity *> &entities)
{
    // Each entity's keys read once, not in every comparison.
    struct Keyed
    {
        QString name;
        QString uuid;
        Entity *entity;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(entities.size()));
    for (Entity *entity : std::as_const(entities))
        keyed.push_back({ entity->stringValue(u"name"_s), entity->UUID().toString(), entity });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        // QString::compare goes by UTF-16 code units, not by locale, so a name sorts before every
        // longer name that starts with it: "A" comes before "A::x". CodebookTree::add needs
        // exactly that.
        const int order = QString::compare(a.name, b.name);
        if (order != 0)
            return order < 0;
        return a.uuid < b.uuid;
    });
    for (std::size_t index = 0; index < keyed.size(); ++index)
        entities[qsizetype(index)] = keyed[index].entity;
}

// Reads what the codebook takes of \a entities (\a keyPaths) for all of them at once.
template<typename Entity>
void codebookPrefetch(const QList<Entity *> &entities, const QStringList &keyPaths)
{
    if (entities.isEmpty())
        return;
    // The context is taken from the first entity, so all entities of one call must belong to the
    // same context.
    Platform::ManagedObjectContext *context = entities.constFirst()->managedObjectContext();
    if (!context)
        return;
    Platform::RelationshipPrefetch::prefetch(
        *context, QList<Platform::ManagedObject *>(entities.cbegin(), entities.cend()), keyPaths);
}

// The plain text of the earliest comment of \a object that has one (UUIDs among comments of
// one date); null when none has.
QString codebookDescription(const Platform::ManagedObject *object)
{
    const VKTComment *earliest = nullptr;
    for (Platform::ManagedObject *candidate : object->toMany(u"comments"_s)) {
        const auto *comment = dynamic_cast<const VKTComment *>(candidate);
        // Null text disqualifies a comment, empty text does not: an empty earliest comment still
        // wins over a later one that has words.
        if (!comment || comment->isDeleted() || comment->plainText().isNull())
            continue;
        if (!earliest || comment->creationDate() < earliest->creationDate()
            || (comment->creationDate() == earliest->creationDate()
                && comment->UUID().toString() < earliest->UUID().toString()))
            earliest = comment;
    }
    return earliest ? earliest->plainText() : QString();
}

VKTXMLElement codebookDescriptionElement(const QString &text)
{
    VKTXMLElement description(u"Description"_s);
    description.setText(text);
    return description;
}

// The "Code" elements as they are built: each with its children and an index of their names,
// so that a code's parent level is found without a pass over its siblings.
class CodebookTree
{
public:
    CodebookTree() { m_nodes.push_back({ VKTXMLElement(u"Codes"_s), {}, {} }); }

    // Adds \a tag (not smart) under the levels of its name.
    void add(VKTTag *tag, const QString &color, const QString &description)
    {
        // With "::" as delimiter, "A::B::c" gives the levels A, B and c: the loop walks or creates
        // A and B, and c becomes the codable element. A name without the delimiter gives one
        // level, skips the loop and lands directly under "Codes".
        const QStringList levels = tag->stringValue(u"name"_s).split(VKTCodebookHierarchyDelimiter);
        std::size_t parent = 0;
        for (qsizetype level = 0; level + 1 < levels.size(); ++level) {
            const auto found = m_nodes[parent].childByName.constFind(levels.at(level));
            // The iterator points into the parent's hash, so its value is copied out before append
            // can grow m_nodes.
            if (found != m_nodes[parent].childByName.constEnd()) {
                parent = *found;
                continue;
            }
            // No code owns this level so far. Since shorter names come first, none will turn up
            // later in the sorted list, so a placeholder with a new GUID is final; this GUID
            // differs from one export to the next.
            VKTXMLElement element(u"Code"_s);
            element.setAttribute(u"isCodable"_s, u"false"_s);
            element.setAttribute(u"name"_s, levels.at(level));
            element.setAttribute(u"guid"_s, codebookGUID(QUuid::createUuid()));
            parent = append(parent, levels.at(level), std::move(element));
        }
        VKTXMLElement element(u"Code"_s);
        element.setAttribute(u"guid"_s, codebookGUID(tag->UUID()));
        element.setAttribute(u"name"_s, levels.last());
        if (!color.isEmpty())
            element.setAttribute(u"color"_s, color);
        element.setAttribute(u"isCodable"_s, u"true"_s);
        if (!description.isNull())
            element.addChild(codebookDescriptionElement(description));
        // Appended without a lookup, so two codes of one name each keep an element; deeper codes
        // then nest under the first of them.
        append(parent, levels.last(), std::move(element));
    }

    // The finished "Codes" element; the tree is used up.
    VKTXMLElement take() { return assemble(0); }

private:
    struct Node
    {
        VKTXMLElement element;
        std::vector<std::size_t> children;
        // The first child of each name: the one a deeper code nests under.
        QHash<QString, std::size_t> childByName;
    };

    // Nodes refer to each other by index, because push_back may move the whole vector and would
    // leave references or pointers dangling. The index is taken before the push, so it equals the
    // new node's place.
    std::size_t append(std::size_t parent, const QString &name, VKTXMLElement element)
    {
        const std::size_t index = m_nodes.size();
        m_nodes.push_back({ std::move(element), {}, {} });
        m_nodes[parent].children.push_back(index);
        // A second child of the same name must not take over the entry, or later codes would
        // change parent between siblings.
        if (!m_nodes[parent].childByName.contains(name))
            m_nodes[parent].childByName.insert(name, index);
        return index;
    }

    // Works depth first: children are put into their parent only when their own subtrees are
    // complete. The elements are moved out of the nodes, so this runs once per tree, and the
    // recursion is as deep as the longest chain of levels.
    VKTXMLElement assemble(std::size_t index)
    {
        VKTXMLElement element = std::move(m_nodes[index].element);
        for (const std::size_t child : m_nodes[index].children)
            element.addChild(assemble(child));
        return element;
    }

    std::vector<Node> m_nodes;
};

} // namespace

VKTExportCodebookAction::VKTExportCodebookAction(VKTProject *project, const QUrl &URL)
    : m_project(project)
    , m_URL(URL)
    , m_isQDPXShortVersion(false)
{
    TAVREL_PARAMETER_ASSERT(project);
    TAVREL_PARAMETER_ASSERT(URL.isValid());
}

// The given string only has to be non-null; performWithContext replaces it with the finished XML
// and never reads it.
VKTExportCodebookAction::VKTExportCodebookAction(VKTProject *project, const QString &QDPXXMLString)
    : m_project(project)
    , m_QDPXXMLString(QDPXXMLString)
    , m_isQDPXShortVersion(true)
{
    TAVREL_PARAMETER_ASSERT(project);
    TAVREL_PARAMETER_ASSERT(!QDPXXMLString.isNull());
}

VKTExportCodebookAction::~VKTExportCodebookAction() = default;

QString VKTExportCodebookAction::className() const
{
    return u"VKTExportCodebookAction"_s;
}

void VKTExportCodebookAction::addGroups(VKTXMLElement &root, VKTProject *project,
                                        const QSet<QUuid> &writtenCodes)
{
    QList<VKTEntityGroup *> groups;
    for (VKTEntityGroup *group : project->entityGroups())
        if (group && !group->isDeleted()
            && group->integerValue(u"itemEntityType"_s) == VKTEntityTypeTag && !group->isSmart())
            groups.append(group);
    // Sorted before the terms are made, since results.at(index) below is matched to
    // groups.at(index) by position alone.
    codebookSortByName(groups);
    // Every group's members term is made first and validated once for them all; the members
    // are the written codes among the IDs of its result.
    QList<VKTComputationQueryTermPointer> terms;
    terms.reserve(groups.size());
    for (VKTEntityGroup *group : std::as_const(groups))
        terms.append(VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group));
    const QList<VKTResultIDs> results = VKTEntityQueries::validResultIDsOf(terms);
    // Maps object IDs to the codes that got an element, so each result ID is checked with one
    // lookup, and value() gives null for anything not written, smart codes among them.
    QHash<Platform::ObjectID, VKTTag *> written;
    written.reserve(writtenCodes.size());
    for (VKTTag *tag : project->tags())
        if (tag && !tag->isDeleted() && writtenCodes.contains(tag->UUID()))
            written.insert(tag->objectID(), tag);

    VKTXMLElement sets(u"Sets"_s);
    for (qsizetype index = 0; index < groups.size(); ++index) {
        VKTEntityGroup *group = groups.at(index);
        // Members without an element of their own (smart codes) would name GUIDs the file
        // does not hold.
        QList<VKTTag *> members;
        for (const Platform::ObjectID &id : results.at(index))
            if (VKTTag *tag = written.value(id))
                members.append(tag);
        if (members.isEmpty())
            continue;
        codebookSortByName(members);
        VKTXMLElement set(u"Set"_s);
        set.setAttribute(u"name"_s, group->stringValue(u"name"_s));
        set.setAttribute(u"guid"_s, codebookGUID(group->UUID()));
        if (const QString description = codebookDescription(group); !description.isNull())
            set.addChild(codebookDescriptionElement(description));
        for (const VKTTag *member : std::as_const(members)) {
            VKTXMLElement memberCode(u"MemberCode"_s);
            memberCode.setAttribute(u"guid"_s, codebookGUID(member->UUID()));
            set.addChild(std::move(memberCode));
        }
        sets.addChild(std::move(set));
    }
    // A "Sets" holds at least one "Set".
    if (!sets.children().empty())
        root.addChild(std::move(sets));
}

VKTActionResultPtr VKTExportCodebookAction::performWithContext(VKTActionContext &context)
{
    std::shared_ptr<Platform::ManagedObjectContext> objects = context.projectContext();
    VKTProject *project = m_project;
    // The action may have been created with a project from another context, whose objects must not
    // be used here; the same project is looked up by its ID. When it already belongs to this
    // context, or the action has no context, m_project serves as it is.
    if (objects && m_project->managedObjectContext() != objects.get()) {
        Platform::Error error;
        project = dynamic_cast<VKTProject *>(
            objects->existingObjectWithID(m_project->objectID(), &error));
        if (!project)
            return VKTActionResult::failureWithError(error);
    }

    // What the file takes of the codes and groups, read for all of them at once (a worker's
    // context would otherwise ask its parent for each code, comment and colour in turn).
    codebookPrefetch(QList<VKTProject *> { project },
                     { u"tags.name"_s, u"tags.comments.plainText"_s, u"tags.color.foregroundRed"_s,
                       u"entityGroups.name"_s, u"entityGroups.comments.plainText"_s });
    QList<VKTTag *> tags;
    for (VKTTag *tag : project->tags())
        if (tag && !tag->isDeleted())
            tags.append(tag);
    codebookSortByName(tags);

    // The total counts smart codes too, which is why the loop below advances before it skips them.
    VKTActionProgressTask task(codebookMonitor(), quint64(tags.size()),
                               codebookLocalized("Exporting Codebook…"));
    VKTXMLElement root(u"CodeBook"_s);
    if (!m_isQDPXShortVersion) {
        const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
        root.setAttribute(u"xmlns"_s, codebookNamespace);
        root.setAttribute(u"xmlns:xsi"_s, codebookSchemaInstanceNamespace);
        root.setAttribute(u"xsi:schemaLocation"_s, codebookNamespace + u" Codebook.xsd"_s);
        root.setAttribute(
            u"origin"_s,
            u"Tavrel Mac %1 (%2)"_s.arg(bundle.shortVersionString(), bundle.bundleVersion()));
    }

    CodebookTree codes;
    // Filled next to codes.add, so it holds just the UUIDs that really have an element; addGroups
    // depends on that.
    QSet<QUuid> written;
    for (VKTTag *tag : std::as_const(tags)) {
        task.advanceCoalesced();
        if (tag->isSmart())
            continue;
        QString description = codebookDescription(tag);
        // Null stands for "no comment" and is kept apart from text, because add decides by isNull
        // whether to write a Description.
        if (!description.isNull())
            description = description.trimmed();
        codes.add(tag, VKTWorkbookCells::foregroundColor(tag), description);
        written.insert(tag->UUID());
    }
    // A project whose codes are all smart fails here just like one without codes, before any
    // element reaches the root or any file is touched.
    if (written.isEmpty())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, 275,
            codebookLocalized("Could not export codebook. The project has no codes.")));
    root.addChild(codes.take());
    if (!m_isQDPXShortVersion)
        addGroups(root, project, written);

    const QByteArray text = VKTExcelExporterXMLHelper::createXMLDocumentWithRootElement(
        root, VKTExcelExporterXMLHelper::Layout::Indented);
    if (text.isEmpty())
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, 275, codebookLocalized("Could not export codebook.")));
    if (m_isQDPXShortVersion) {
        m_QDPXXMLString = QString::fromUtf8(text);
        return VKTActionResult::success();
    }
    Platform::Error error;
    if (!Platform::FileSystem::writeDataAtomically(text, m_URL.toLocalFile(), &error))
        return VKTActionResult::failureWithError(error);
    context.setUndoActionName(codebookLocalized("Export Codebook"));
    return VKTActionResult::unchanged();
}
