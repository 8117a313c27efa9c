/*
 * Builds the element tree of an exported project, from the project element down to codings and
 * group members. Elements hold plain pointers to model objects and read names, dates and comments
 * only when asked for attributes or children, so the model must stay alive and unchanged until
 * writing ends. The session is the shared state: it supplies the objects to export and the element
 * names, and it collects the notes and counts about content that was changed or lost. References
 * work because an object's element and whatever points to it derive the GUID from the same object.
 * The project element fixes the order of the sections, and the notes come before the links that
 * refer to them.
 */
#include "ProjectExchange/QDPX/VKTQDPXProjectElements.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "ProjectExchange/ProjectExchangeLogging.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXGraphElements.h"
#include "ProjectExchange/QDPX/VKTQDPXLinkElements.h"
#include "ProjectExchange/QDPX/VKTQDPXSourceElements.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QCoreApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The English text is itself the lookup key, so changing a wording at a call also detaches its
// translations; without a translation Qt returns the English text.
QString qdpxElementsString(const char *english)
{
    return QCoreApplication::translate("VKTQDPXExportSession", english);
}

QString qdpxCleanName(const QString &name)
{
    return VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(name);
}

// The date as written, or a null text (the attribute left out).
QString qdpxDate(const VKTQDPXExportSession &session, const QDateTime &date)
{
    const QString text = session.definition().QDPXStringFromDate(date);
    return text.isEmpty() ? QString() : text;
}

// No user gives a null text, which leaves the attribute out.
QString qdpxUserGUID(const VKTUser *user)
{
    return user ? VKTQDPXExportSession::GUIDString(user) : QString();
}

// Gives lists that come from queries a fixed order, so the output does not depend on the order in
// which a query returns its results.
template<class T> void qdpxSortByUUID(QList<T *> &list)
{
    std::sort(list.begin(), list.end(),
              [](const T *a, const T *b) { return a->UUID().toString() < b->UUID().toString(); });
}

// A progress unit of the project element, on the export's task.
void qdpxProjectUnit(VKTQDPXExportSession &session)
{
    // An export can run without a task, and then no progress is counted.
    if (VKTActionProgressTask *task = session.progressTask())
        task->advance(1);
}

void qdpxProjectTaskName(const QString &name)
{
    if (VKTProgressMonitor::hasCurrentProgressMonitor())
        VKTProgressMonitor::currentProgressMonitor()->setTaskName(name);
}

void qdpxNoteDroppedCharacters(VKTQDPXExportSession &session, const QString &title)
{
    session.addNote(2, title,
                    qdpxElementsString("Characters that the exchange format cannot hold were "
                                       "removed from the text."));
}

} // namespace

// --- Description ----------------------------------------------------------------------------

namespace {

// Collects the comments that are not deleted, in a fixed order. commentText and commentCount both
// build on it, so they agree on which comments exist.
QList<VKTComment *> qdpxCommentsOf(const Platform::ManagedObject *object)
{
    QList<VKTComment *> comments;
    // Not every entity type has comments, so the relationship is checked before toMany asks for it
    // by name.
    if (!object || !object->entity().hasRelationship(u"comments"_s))
        return comments;
    for (Platform::ManagedObject *item : object->toMany(u"comments"_s))
        if (auto *comment = dynamic_cast<VKTComment *>(item); comment && !comment->isDeleted())
            comments.append(comment);
    // Undated comments come first, then the dated ones from old to new; the UUID settles ties.
    // Comments of 3 May, of no date and of 1 May end up as undated, 1 May, 3 May. Testing validity
    // first keeps the order consistent, as two undated comments go straight to the UUID.
    std::sort(comments.begin(), comments.end(), [](const VKTComment *a, const VKTComment *b) {
        const QDateTime da = a->creationDate(), db = b->creationDate();
        if (da.isValid() != db.isValid())
            return !da.isValid();
        if (da.isValid() && da != db)
            return da < db;
        return a->UUID().toString() < b->UUID().toString();
    });
    return comments;
}

} // namespace

// Joins the comments with a blank line between them and skips those that are only white space:
// "A", "  " and "B" give "A", a blank line and "B". commentCount would still report 3 for the same
// object.
QString VKTQDPXDescription::commentText(const Platform::ManagedObject *object)
{
    QStringList texts;
    for (const VKTComment *comment : qdpxCommentsOf(object)) {
        const QString text = comment->plainText().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(u"\n\n"_s);
}

qsizetype VKTQDPXDescription::commentCount(const Platform::ManagedObject *object)
{
    return qdpxCommentsOf(object).size();
}

// Returns a null pointer when no comment has any text, so callers must test the result before they
// append it.
std::shared_ptr<VKTQDPXDescription>
VKTQDPXDescription::forCommentsOf(const Platform::ManagedObject *object)
{
    const QString text = commentText(object);
    if (text.isEmpty())
        return {};
    return std::make_shared<VKTQDPXDescription>(text);
}

// The escaping runs here and not at writing time, so callers can ask droppedCharacters() as soon
// as the object exists. m_dropped is filled while m_content is initialised; it has to be declared
// before m_content, or a default value of its own would be applied afterwards and wipe the result.
VKTQDPXDescription::VKTQDPXDescription(const QString &text)
    : m_text(text)
    , m_content(VKTQDPXPlainTextContent::escapedElementContent(text, &m_dropped))
{ }

QString VKTQDPXDescription::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().descriptionElement();
}

// --- Project --------------------------------------------------------------------------------

VKTQDPXProjectElement::VKTQDPXProjectElement(VKTProject *project)
    : m_project(project)
{
    TAVREL_PARAMETER_ASSERT(project != nullptr);
}

QString VKTQDPXProjectElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().projectElement();
}

VKTQDPXAttributes
VKTQDPXProjectElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    // The name must stay the first entry, because the check for a missing name below goes by
    // position. Missing users and dates are null texts and leave their attributes out.
    VKTQDPXAttributes attributes = {
        { names.nameAttribute(), qdpxCleanName(m_project->name()) },
        { names.originAttribute(), qdpxCleanName(VKTQDPXDefinition::QDPXOriginString()) },
        { names.creatingUserGUIDAttribute(), qdpxUserGUID(m_project->creatingUser()) },
        { names.creationDateTimeAttribute(), qdpxDate(session, m_project->creationDate()) },
        { names.modifyingUserGUIDAttribute(), qdpxUserGUID(m_project->modifyingUser()) },
        { names.modifiedDateTimeAttribute(), qdpxDate(session, m_project->modificationDate()) },
    };
    // The name is required: a project without one is written with an empty name.
    if (attributes.first().second.isNull())
        attributes.first().second = u""_s;
    // The namespaces, and the schema's public location (never a local file).
    for (const auto &[name, value] : names.schemaAttributesForProject()) {
        // The definition's own value is ignored for this attribute. It is built as the pair that
        // xsi:schemaLocation expects: the namespace, a space, the location.
        if (name == u"xsi:schemaLocation"_s)
            attributes.append(
                { name,
                  VKTAdditions::vkt_stringByAddingXMLEscapes(names.xmlNameSpaceValue() + u' '
                                                             + names.xmlSchemaLocation()) });
        else
            attributes.append({ name, VKTAdditions::vkt_stringByAddingXMLEscapes(value) });
    }
    if (!session.basePath().isEmpty())
        attributes.append({ names.basePathAttribute(),
                            VKTAdditions::vkt_stringByAddingXMLEscapes(session.basePath()) });
    return attributes;
}

// The order of the appends is the order of the sections in the output, and a section without
// entries is left out entirely. The whole list is complete before the caller can write any of it,
// so what one section registers in the session here is available when another is written.
QList<VKTQDPXExportablePtr>
VKTQDPXProjectElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    QList<VKTQDPXExportablePtr> children;

    QList<VKTQDPXExportablePtr> users;
    for (VKTUser *user : session.users())
        users.append(std::make_shared<VKTQDPXUserElement>(user));
    if (!users.isEmpty())
        children.append(std::make_shared<VKTQDPXExportableCollection>(names.usersElement(), users));
    qdpxProjectUnit(session);

    QList<VKTQDPXExportablePtr> codes;
    // Only the top levels are listed here; deeper codes hang below them as children. The section
    // is nested twice, a code book that holds one list of codes.
    for (const auto &code : VKTQDPXCodeElement::codeBookForTags(session.tags()))
        codes.append(code);
    if (!codes.isEmpty())
        children.append(std::make_shared<VKTQDPXExportableCollection>(
            names.codeBookElement(),
            QList<VKTQDPXExportablePtr> {
                std::make_shared<VKTQDPXExportableCollection>(names.codesElement(), codes) }));
    qdpxProjectUnit(session);

    qdpxProjectTaskName(u"Writing sources section…"_s);
    QList<VKTQDPXExportablePtr> sources;
    // A document whose renderer type has no matching source element is passed over, since there
    // would be no element name to write it under.
    for (VKTDocument *document : session.documents())
        if (names.QDPXSourceTypeElementNameForRendererType(document->rendererType()))
            sources.append(std::make_shared<VKTQDPXSourceElement>(document));
    if (!sources.isEmpty()) {
        children.append(
            std::make_shared<VKTQDPXExportableCollection>(names.sourcesElement(), sources));
        qdpxProjectUnit(session);
    }
    qdpxProjectTaskName(u"Writing notes section…"_s);
    // Memos come first, then the notes made from link comments; those alone are enough to open the
    // section. Making them also registers their GUIDs in the session, without which the link
    // elements would find no note to refer to.
    QList<VKTQDPXExportablePtr> notes;
    for (VKTMemo *memo : session.memos())
        notes.append(std::make_shared<VKTQDPXNoteElement>(memo));
    // The comments of links live in notes of their own, which the links name.
    notes.append(VKTQDPXLinkElement::commentNotesOf(session.allLinks(), session));
    if (!notes.isEmpty())
        children.append(std::make_shared<VKTQDPXExportableCollection>(names.notesElement(), notes));
    qdpxProjectUnit(session);

    qdpxProjectTaskName(u"Writing links section…"_s);
    // linksOf also reports the comments of the relations to the session, so it is called once and
    // its result kept.
    const QList<VKTQDPXExportablePtr> links
        = VKTQDPXLinkElement::linksOf(session.allLinks(), session);
    if (!links.isEmpty())
        children.append(std::make_shared<VKTQDPXExportableCollection>(names.linksElement(), links));
    qdpxProjectUnit(session);

    qdpxProjectTaskName(u"Writing sets section…"_s);
    QList<VKTQDPXExportablePtr> sets;
    // The loop takes the addresses of the session's lists, so these accessors have to return
    // references. Only groups of documents, codes and memos become sets; they are also the only
    // member types that VKTQDPXGroupItem can name.
    for (const QList<VKTEntityGroup *> *groups :
         { &session.docGroups(), &session.tagGroups(), &session.memoGroups() })
        for (VKTEntityGroup *group : *groups)
            sets.append(std::make_shared<VKTQDPXSetElement>(group));
    if (!sets.isEmpty())
        children.append(std::make_shared<VKTQDPXExportableCollection>(names.setsElement(), sets));
    qdpxProjectUnit(session);

    qdpxProjectTaskName(u"Writing graphs section…"_s);
    QList<VKTQDPXExportablePtr> graphs;
    for (VKTNetwork *network : session.networks())
        graphs.append(std::make_shared<VKTQDPXGraphElement>(network));
    if (!graphs.isEmpty())
        children.append(
            std::make_shared<VKTQDPXExportableCollection>(names.graphsElement(), graphs));
    qdpxProjectUnit(session);

    qdpxProjectTaskName(u"Writing description section…"_s);
    // Null when the project has no comment text, and then there is no description at all.
    if (auto description = VKTQDPXDescription::forCommentsOf(m_project)) {
        if (description->droppedCharacters())
            qdpxNoteDroppedCharacters(session, m_project->name());
        children.append(description);
    }
    qdpxProjectUnit(session);
    return children;
}

// --- User -----------------------------------------------------------------------------------

VKTQDPXUserElement::VKTQDPXUserElement(VKTUser *user)
    : m_user(user)
{ }

QString VKTQDPXUserElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().userElement();
}

VKTQDPXAttributes
VKTQDPXUserElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    return { { names.GUIDAttribute(), VKTQDPXExportSession::GUIDString(m_user) },
             { names.nameAttribute(), qdpxCleanName(m_user->name()) } };
}

void VKTQDPXUserElement::writeQDPXML(VKTQDPXExportSession &session, VKTHPRXTextSink &sink,
                                     quint64 indentationLevel) const
{
    // Comments on a user are not written, only counted. This happens during writing, so a user who
    // is never written adds nothing to the count.
    session.countCommentsWithoutPlace(qdpxElementsString("users"),
                                      VKTQDPXDescription::commentCount(m_user));
    writeGenericQDPXML(session, sink, indentationLevel, true);
}

// --- Note -----------------------------------------------------------------------------------

VKTQDPXNoteElement::VKTQDPXNoteElement(VKTMemo *memo)
    : m_memo(memo)
{ }

QString VKTQDPXNoteElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().noteElement();
}

VKTQDPXAttributes
VKTQDPXNoteElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    const QString name = m_memo->name();
    // Notes and codings use the creatingUser attribute, whereas the project element uses
    // creatingUserGUID; the two come from different functions of the definition and must not be
    // swapped.
    return {
        { names.GUIDAttribute(), VKTQDPXExportSession::GUIDString(m_memo) },
        { names.nameAttribute(), name.isNull() ? QString() : qdpxCleanName(name) },
        { names.creatingUserAttribute(), qdpxUserGUID(m_memo->creatingUser()) },
        { names.creationDateTimeAttribute(), qdpxDate(session, m_memo->creationDate()) },
        { names.modifyingUserAttribute(), qdpxUserGUID(m_memo->modifyingUser()) },
        { names.modifiedDateTimeAttribute(), qdpxDate(session, m_memo->modificationDate()) },
    };
}

QList<VKTQDPXExportablePtr>
VKTQDPXNoteElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    QList<VKTQDPXExportablePtr> children;
    // Collects losses from both the comments and the memo text, so a memo that lost characters in
    // both is reported once and not twice.
    bool dropped = false;
    if (auto description = VKTQDPXDescription::forCommentsOf(m_memo)) {
        dropped = description->droppedCharacters();
        children.append(description);
    }
    if (auto text = VKTQDPXPlainTextContent::make(m_memo->plainText())) {
        dropped = dropped || text->droppedCharacters();
        children.append(text);
    }
    if (dropped)
        qdpxNoteDroppedCharacters(session, m_memo->name());
    return children;
}

// --- Code -----------------------------------------------------------------------------------

QList<std::shared_ptr<VKTQDPXCodeElement>>
VKTQDPXCodeElement::codeBookForTags(const QList<VKTTag *> &tags)
{
    // Turns flat names into a tree, with "::" between the levels. "Mood::Happy" and "Mood::Sad"
    // become "Happy" and "Sad" below one "Mood"; if no tag is called "Mood", that level is made
    // without a tag. Sorting by name puts a code ahead of the codes below it, as "Mood" is a
    // prefix of "Mood::Happy", and the UUID orders codes of the same name.
    QList<VKTTag *> sorted = tags;
    std::stable_sort(sorted.begin(), sorted.end(), [](const VKTTag *a, const VKTTag *b) {
        const int order = QString::compare(a->name(), b->name());
        if (order != 0)
            return order < 0;
        return a->UUID().toString() < b->UUID().toString();
    });
    QList<std::shared_ptr<VKTQDPXCodeElement>> top;
    for (VKTTag *tag : std::as_const(sorted)) {
        // An empty name still splits into one empty part, so levels.last() always exists.
        const QStringList levels = tag->name().split(u"::"_s);
        // Points at the list of the level reached so far, first the top list and then a parent's
        // m_subCodes. The lists hold shared pointers, so the elements stay where they are while
        // the lists grow and the address remains valid.
        QList<std::shared_ptr<VKTQDPXCodeElement>> *list = &top;
        // Walks all parts but the last, which is the code itself. A name without "::" has one
        // part, so the loop does not run and the code goes to the top list.
        for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
            std::shared_ptr<VKTQDPXCodeElement> parent;
            // Searches from the end, so the latest match wins: with two codes named "A", a code
            // "A::B" goes below the one whose UUID sorts last.
            for (auto it = list->rbegin(); it != list->rend(); ++it)
                if ((*it)->m_levelName == levels.at(i)) {
                    parent = *it;
                    break;
                }
            if (!parent) {
                // A null tag marks a level that exists only as part of other codes' names.
                parent = std::make_shared<VKTQDPXCodeElement>(nullptr, levels.at(i));
                list->append(parent);
            }
            list = &parent->m_subCodes;
        }
        // A level made for a deeper code earlier takes its code; else the code is its own.
        std::shared_ptr<VKTQDPXCodeElement> level;
        for (const auto &candidate : std::as_const(*list))
            if (!candidate->m_tag && candidate->m_levelName == levels.last())
                level = candidate;
        if (level)
            level->m_tag = tag;
        else
            list->append(std::make_shared<VKTQDPXCodeElement>(tag, levels.last()));
    }
    return top;
}

// The fresh GUID is used only as long as the element has no tag. Making it here rather than when
// attributes are read gives a level the same GUID every time it is asked.
VKTQDPXCodeElement::VKTQDPXCodeElement(VKTTag *tag, const QString &levelName)
    : m_tag(tag)
    , m_levelName(levelName)
    , m_levelGUID(VKTQDPXExportSession::freshGUID())
{ }

QString VKTQDPXCodeElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().codeElement();
}

VKTQDPXAttributes
VKTQDPXCodeElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    // The name is only the element's own part, "Happy" for "Mood::Happy", because the nesting
    // expresses the rest. A level without a tag is written as not codable. The name has to stay at
    // index 1, where the check below replaces a null with an empty text so that the attribute is
    // still written.
    VKTQDPXAttributes attributes = {
        { names.GUIDAttribute(), m_tag ? VKTQDPXExportSession::GUIDString(m_tag) : m_levelGUID },
        { names.nameAttribute(), qdpxCleanName(m_levelName) },
        { names.isCodableAttribute(), VKTQDPXDefinition::QDPXStringForBool(m_tag != nullptr) },
    };
    if (attributes.at(1).second.isNull())
        attributes[1].second = u""_s;
    if (!m_tag)
        return attributes;
    if (const auto color = QDPXColorForVKTColor(m_tag->color()))
        attributes.append({ names.colorAttribute(), *color });
    // The note goes to the session as a side effect of reading the attributes; the element itself
    // is written like that of any other code.
    if (m_tag->isSmart())
        session.addNote(1, m_tag->name(),
                        qdpxElementsString("Smart code was converted to a normal code. The "
                                           "exchange format does not support queries."));
    return attributes;
}

// The order is description, references to linked memos, then the codes below. A level without a
// tag has no comments or memos and goes straight to its codes.
QList<VKTQDPXExportablePtr>
VKTQDPXCodeElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    QList<VKTQDPXExportablePtr> children;
    if (m_tag) {
        if (auto description = VKTQDPXDescription::forCommentsOf(m_tag)) {
            if (description->droppedCharacters())
                qdpxNoteDroppedCharacters(session, m_tag->name());
            children.append(description);
        }
        QList<VKTEntity *> memos = VKTTagQueries::validLinkedWithMemos(m_tag).values();
        qdpxSortByUUID(memos);
        for (const VKTEntity *memo : std::as_const(memos))
            children.append(std::make_shared<VKTQDPXRefType>(memo));
    }
    for (const auto &code : m_subCodes)
        children.append(code);
    return children;
}

// --- Set ------------------------------------------------------------------------------------

VKTQDPXSetElement::VKTQDPXSetElement(VKTEntityGroup *group)
    : m_group(group)
{ }

QString VKTQDPXSetElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().setElement();
}

VKTQDPXAttributes
VKTQDPXSetElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    // As with codes, a null name is replaced by an empty one so that the attribute is not left
    // out.
    QString name = qdpxCleanName(m_group->name());
    if (name.isNull())
        name = u""_s;
    return { { names.GUIDAttribute(), VKTQDPXExportSession::GUIDString(m_group) },
             { names.nameAttribute(), name } };
}

QList<VKTQDPXExportablePtr>
VKTQDPXSetElement::QDPXChildrenForExportSession(VKTQDPXExportSession &session) const
{
    QList<VKTQDPXExportablePtr> children;
    if (auto description = VKTQDPXDescription::forCommentsOf(m_group)) {
        if (description->droppedCharacters())
            qdpxNoteDroppedCharacters(session, m_group->name());
        children.append(description);
    }
    QList<VKTEntity *> members = VKTEntityGroupQueries::validAllEntities(m_group).values();
    qdpxSortByUUID(members);
    for (const VKTEntity *member : std::as_const(members)) {
        // Documents the export leaves out are no members of anything.
        if (const auto *document = dynamic_cast<const VKTDocument *>(member);
            document && !session.isExported(document))
            continue;
        children.append(std::make_shared<VKTQDPXGroupItem>(member));
    }
    // The check follows the loop, so a group without comments whose documents were all left out is
    // reported like one that never had members.
    if (children.isEmpty()) {
        // The text is looked up by key, not by its English wording. Qt hands back the key itself
        // when there is no translation, and the comparison catches that so the user never sees the
        // key.
        static const char key[] = "QDPXChildrenForExportSession.emptyGroup.userFacingDescription";
        QString text = QCoreApplication::translate("VKTEntityGroup_", key);
        if (text == QLatin1StringView(key))
            text = u"The group does not have any members.\n(Empty groups might not get "
                   "re-imported.)"_s;
        session.addNote(2, m_group->name(), text);
    }
    return children;
}

VKTQDPXGroupItem::VKTQDPXGroupItem(const VKTEntity *representedEntity)
    : m_entity(representedEntity)
{
    TAVREL_PARAMETER_ASSERT(representedEntity != nullptr);
}

QString VKTQDPXGroupItem::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    // The element name depends on the member's type. Any other type fails the assertion, and the
    // empty name after it only satisfies the return type.
    switch (m_entity->entityType()) {
    case VKTEntityTypeDocument:
        return names.memberSourceElement();
    case VKTEntityTypeMemo:
        return names.memberNoteElement();
    case VKTEntityTypeTag:
        return names.memberCodeElement();
    default:
        break;
    }
    TAVREL_ASSERT(false, u"Unsupported group member type."_s);
    return {};
}

VKTQDPXAttributes
VKTQDPXGroupItem::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    // Must be built just like the GUID on the member's own element, since equal GUIDs are all that
    // connects the two.
    return { { session.definition().targetGUIDAttribute(),
               VKTQDPXExportSession::GUIDString(m_entity) } };
}

// --- Coding ---------------------------------------------------------------------------------

VKTQDPXCodingElement::VKTQDPXCodingElement(VKTTagQuotationLink *link, VKTTag *tag)
    : m_link(link)
    , m_tag(tag)
{ }

// Returns a null pointer when there is no link or its code is missing or deleted, so callers must
// test the result. The latter case is also reported to the session, while a null link is passed
// over silently.
std::shared_ptr<VKTQDPXCodingElement> VKTQDPXCodingElement::make(VKTTagQuotationLink *link,
                                                                 VKTQDPXExportSession &session)
{
    if (!link)
        return {};
    VKTTag *tag = link->source();
    if (!tag || tag->isDeleted()) {
        TAVREL_LOG(lcProjectExchange, Info) << "Did not find tag for" << link->UUID().toString();
        // The note is titled with the quotation's name, or with its GUID when it has no name.
        // Without a quotation the title stays empty.
        const VKTQuotation *quotation = link->target();
        const QString name = quotation ? quotation->name() : QString();
        session.addNote(
            2, name.isEmpty() && quotation ? VKTQDPXExportSession::GUIDString(quotation) : name,
            qdpxElementsString("A coding without its code was not exported."));
        return {};
    }
    session.countCommentsWithoutPlace(qdpxElementsString("codings"),
                                      VKTQDPXDescription::commentCount(link));
    return std::shared_ptr<VKTQDPXCodingElement>(new VKTQDPXCodingElement(link, tag));
}

// Makes a coding for a code that has no stored link to the quotation. With m_link null, the
// element gets a fresh GUID and has no user or creation date.
std::shared_ptr<VKTQDPXCodingElement> VKTQDPXCodingElement::forSmartTag(VKTTag *tag)
{
    TAVREL_PARAMETER_ASSERT(tag != nullptr);
    return std::shared_ptr<VKTQDPXCodingElement>(new VKTQDPXCodingElement(nullptr, tag));
}

QString VKTQDPXCodingElement::QDPXElementNameForExportSession(VKTQDPXExportSession &session) const
{
    return session.definition().codingElement();
}

VKTQDPXAttributes
VKTQDPXCodingElement::QDPXAttributesForExportSession(VKTQDPXExportSession &session) const
{
    const VKTQDPXDefinition &names = session.definition();
    // The link's own GUID is used only when there is a link and PDF locators are not being
    // converted. In the other cases each call makes a new GUID, so the attributes should be read
    // once per written element. User and date still come from the link whenever there is one.
    const bool fresh = !m_link || session.convertPDFLocatorsToPlaintextSelections();
    return {
        { names.GUIDAttribute(),
          fresh ? VKTQDPXExportSession::freshGUID()
                : VKTQDPXExportSession::GUIDString(m_link->UUID()) },
        { names.creatingUserAttribute(),
          m_link ? qdpxUserGUID(m_link->creatingUser()) : QString() },
        { names.creationDateTimeAttribute(),
          m_link ? qdpxDate(session, m_link->creationDate()) : QString() },
    };
}

QList<VKTQDPXExportablePtr>
VKTQDPXCodingElement::QDPXChildrenForExportSession(VKTQDPXExportSession &) const
{
    // The reference to the code is the only child; comments on the link were already counted in
    // make.
    return { std::make_shared<VKTQDPXRefType>(m_tag) };
}
