/*
 * Writes groups, word lists and query terms as elements whose names come from the session's
 * vocabulary. A group either refers to a query term by ID or lists its members, and the term
 * itself is written as a tree under a container element carrying that ID. Stored sets are sorted
 * before they are written, and before member IDs are requested, because the session numbers by
 * first request. Query term elements carry the chain of terms above them to detect cycles; terms
 * that cannot be written are reported to the session while the writer carries on with a harmless
 * element name or no children.
 */
#include "ProjectExchange/HPRX/VKTHPRXGroupElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXTextSink.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The property is a zero-terminated UTF-16 literal, as fromUtf16 reads up to the terminator. A
// property the definition does not know gives an empty text instead of an error, so a misspelt key
// shows only in the output.
QString hprxGroupName(VKTHPRXExportSession &session, const char16_t *property)
{
    return session.HPRXDefinition().name(QString::fromUtf16(property)).value_or(QString());
}

// The element writer copies attribute values as they are, so names, comments and word texts from
// the model pass through here first. IDs, numbers and vocabulary names are appended without it.
QString hprxCleaned(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(text);
}

} // namespace

VKTHPRXGroupElement::VKTHPRXGroupElement(VKTEntityGroup *group)
    : VKTHPRXModelObjectElement(group)
{ }

QString VKTHPRXGroupElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    // The same four item type codes choose the member set in childrenForExportSession, so a
    // further kind of group needs a case in both places.
    switch (static_cast<VKTEntityGroup *>(object())->itemEntityTypeValue()) {
    case 3:
        return hprxGroupName(session, u"kDocumentGroup");
    case 7:
        return hprxGroupName(session, u"kMemoGroup");
    case 8:
        return hprxGroupName(session, u"kTagGroup");
    case 12:
        return hprxGroupName(session, u"kNetworkGroup");
    default:
        return {};
    }
}

VKTHPRXAttributes
VKTHPRXGroupElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    auto *group = static_cast<VKTEntityGroup *>(object());
    VKTHPRXAttributes attributes;
    addText(attributes, session.HPRXDefinition().attName(), group->name());
    addEntityHead(attributes, session, group);
    addEntityOwners(attributes, session, group);
    // Only the reference is written here. The session keeps one register of containers, and the
    // container element asks it for the ID in the same way, so the text of this attribute matches
    // the ID on the container.
    if (VKTQueryTerm *term = group->queryTerm())
        attributes.append(
            { session.HPRXDefinition().attQuery(),
              session.HPRXIDForQueryTermContainer(session.queryTermContainerForTerm(term)) });
    return attributes;
}

QList<VKTHPRXExportablePtr>
VKTHPRXGroupElement::childrenForExportSession(VKTHPRXExportSession &session) const
{
    auto *group = static_cast<VKTEntityGroup *>(object());
    // A group with a query term is described by its query attribute alone; its current members are
    // not listed beside it.
    if (group->queryTerm())
        return {};
    QList<VKTEntity *> members;
    switch (group->itemEntityTypeValue()) {
    case 3:
        for (VKTEntity *member : group->includedDocuments())
            members.append(member);
        break;
    case 7:
        for (VKTEntity *member : group->includedMemos())
            members.append(member);
        break;
    case 8:
        for (VKTEntity *member : group->includedTags())
            members.append(member);
        break;
    case 12:
        for (VKTEntity *member : group->includedNetworks())
            members.append(member);
        break;
    default:
        break;
    }
    // A stored set: by name, then UUID, so that two exports agree.
    std::sort(members.begin(), members.end(), [](const VKTEntity *a, const VKTEntity *b) {
        // The comparison is by character code, not by language rules: "B" comes before "a". The
        // UUID decides between equal names, which would otherwise keep an arbitrary order.
        const int byName = QString::compare(a->name(), b->name(), Qt::CaseSensitive);
        return byName != 0 ? byName < 0 : entityUUIDText(a) < entityUUIDText(b);
    });
    QList<VKTHPRXExportablePtr> items;
    for (VKTEntity *member : std::as_const(members)) {
        if (!member || member->isDeleted())
            continue;
        // This request may be the first for the member and so give it its number, which is why it
        // comes after the sort: of two codes not yet numbered, the one sorted first gets the lower
        // number. A member without an ID is left out, as an item with an empty reference would
        // point to nothing.
        if (const QString id = session.HPRXIDForElement(member); !id.isEmpty())
            items.append(std::make_shared<VKTHPRXGroupItemElement>(id));
    }
    return items;
}

QString VKTHPRXGroupItemElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxGroupName(session, u"kGroupItem");
}

VKTHPRXAttributes
VKTHPRXGroupItemElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    return { { session.HPRXDefinition().attID(), m_memberID } };
}

// Writes the one-line element directly, without building an attribute list for each member. It
// does not call attributesForExportSession, so a change to the attributes there has to be made
// here as well.
void VKTHPRXGroupItemElement::writeXML(VKTHPRXExportSession &session, VKTHPRXTextSink &sink,
                                       quint64 indentationLevel) const
{
    // "%@<%@ %@=\"%@\"/>\n": indentation, element, attribute, the member's ID.
    appendIndentation(sink, indentationLevel);
    sink.append(u"<");
    sink.append(elementNameForExportSession(session));
    sink.append(u" ");
    sink.append(session.HPRXDefinition().attID());
    sink.append(u"=\"");
    sink.append(m_memberID);
    sink.append(u"\"/>\n");
}

VKTHPRXWordListElement::VKTHPRXWordListElement(VKTWordList *list)
    : VKTHPRXModelObjectElement(list)
{ }

QString VKTHPRXWordListElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxGroupName(session, u"kWordList");
}

VKTHPRXAttributes
VKTHPRXWordListElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    auto *list = static_cast<VKTWordList *>(object());
    VKTHPRXAttributes attributes;
    addUUID(attributes, session.HPRXDefinition().attGUID(),
            VKTModelObject::UUIDFromData(list->uuidData()));
    attributes.append({ session.HPRXDefinition().attName(), hprxCleaned(list->name()) });
    // Types 0 and 1 are both written as a stop list, so the file does not keep them apart; 2 is a
    // go list. Another value leaves the attribute out.
    switch (list->type().toLongLong()) {
    case 0:
    case 1:
        attributes.append({ hprxGroupName(session, u"attWordListType"),
                            hprxGroupName(session, u"kWordListTypeStop") });
        break;
    case 2:
        attributes.append({ hprxGroupName(session, u"attWordListType"),
                            hprxGroupName(session, u"kWordListTypeGo") });
        break;
    default:
        break;
    }
    // The test is for null, not for empty: a comment that is present but empty still gets its
    // attribute, and only a missing one leaves it out.
    if (!list->plainTextComment().isNull())
        attributes.append(
            { hprxGroupName(session, u"attCommentString"), hprxCleaned(list->plainTextComment()) });
    return attributes;
}

QList<VKTHPRXExportablePtr>
VKTHPRXWordListElement::childrenForExportSession(VKTHPRXExportSession &) const
{
    auto *list = static_cast<VKTWordList *>(object());
    QList<VKTWord *> words;
    // Null and deleted words are dropped before the sort, because the comparison below reads the
    // text of both words without a test.
    for (VKTWord *word : list->words())
        if (word && !word->isDeleted())
            words.append(word);
    // Ordered by text in character code order, then by UUID, so that two entries with the same
    // text keep their places from one export to the next.
    std::sort(words.begin(), words.end(), [](const VKTWord *a, const VKTWord *b) {
        const int byText = QString::compare(a->text(), b->text(), Qt::CaseSensitive);
        return byText != 0 ? byText < 0 : entityUUIDText(a) < entityUUIDText(b);
    });
    QList<VKTHPRXExportablePtr> children;
    for (VKTWord *word : std::as_const(words))
        children.append(std::make_shared<VKTHPRXWordElement>(word));
    return children;
}

VKTHPRXWordElement::VKTHPRXWordElement(VKTWord *word)
    : VKTHPRXModelObjectElement(word)
{ }

QString VKTHPRXWordElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxGroupName(session, u"kWordListEntry");
}

VKTHPRXAttributes
VKTHPRXWordElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    auto *word = static_cast<VKTWord *>(object());
    VKTHPRXAttributes attributes;
    addUUID(attributes, session.HPRXDefinition().attGUID(),
            VKTModelObject::UUIDFromData(word->uuidData()));
    attributes.append(
        { hprxGroupName(session, u"attWordListEntryText"), hprxCleaned(word->text()) });
    // Only departures from the usual state are written: an enabled plain word carries neither
    // flag, a disabled regular expression carries both. A reader has to take a missing
    // attIsEnabled as true and a missing attIsRegEx as false.
    if (!word->enabledValue())
        attributes.append({ hprxGroupName(session, u"attIsEnabled"), u"false"_s });
    if (word->regularExpressionValue())
        attributes.append({ hprxGroupName(session, u"attIsRegEx"), u"true"_s });
    if (!word->plainTextComment().isNull())
        attributes.append(
            { hprxGroupName(session, u"attCommentString"), hprxCleaned(word->plainTextComment()) });
    return attributes;
}

namespace {

// Maps an operation to its vocabulary property. Group and tag terms share the identity element and
// differ only in the ID given as attObjectID. An operation without a property gives null, which
// elementNameForExportSession reports as a failure.
const char16_t *hprxOperationName(quint64 operation)
{
    switch (operation) {
    case VKTQueryOperationGroup:
    case VKTQueryOperationTag:
        return u"kQueryOperationIdentity";
    case VKTQueryOperationComplement:
        return u"kQueryOperationSetComplement";
    case VKTQueryOperationIntersection:
        return u"kQueryOperationSetIntersect";
    case VKTQueryOperationUnion:
        return u"kQueryOperationSetUnion";
    case VKTQueryOperationExactlyOneOf:
        return u"kQueryOperationSetSymmetricDifference";
    case VKTQueryOperationAllDescendants:
        return u"kQueryOperationSemanticAllDescendants";
    case VKTQueryOperationAllAncestors:
        return u"kQueryOperationSemanticAllAncestors";
    case VKTQueryOperationSiblings:
        return u"kQueryOperationSemanticSiblings";
    case VKTQueryOperationCooccurrence:
        return u"kQueryOperationQuotationCooccurrence";
    case VKTQueryOperationEncloses:
        return u"kQueryOperationQuotationEncloses";
    case VKTQueryOperationIsEnclosedBy:
        return u"kQueryOperationQuotationIsEnclosedBy";
    case VKTQueryOperationOverlapsAtStart:
        return u"kQueryOperationQuotationOverlapsAtStart";
    case VKTQueryOperationOverlapsAtEnd:
        return u"kQueryOperationQuotationOverlapsAtEnd";
    case VKTQueryOperationFollows:
        return u"kQueryOperationQuotationFollows";
    case VKTQueryOperationPrecedes:
        return u"kQueryOperationQuotationPrecedes";
    case VKTQueryOperationEmpty:
        return u"kQueryOperationEmpty";
    default:
        return nullptr;
    }
}

} // namespace

QString VKTHPRXQueryTermElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    // A leaf stands for the code of its term, not for the operation. It is an identity only if
    // that code has an ID to refer to; otherwise it is written as the empty operation. The ID
    // requested here is the one the attributes give afterwards.
    if (m_identityLeaf)
        return m_term && m_term->representedTag()
                && !session.HPRXIDForElement(m_term->representedTag()).isEmpty()
            ? hprxGroupName(session, u"kQueryOperationIdentity")
            : hprxGroupName(session, u"kQueryOperationEmpty");
    const quint64 operation = m_term ? m_term->operationValue() : 0;
    // Recording the failure does not interrupt the writer, so a usable name is still returned: the
    // tags of the current item stay well formed until the document stops after it.
    if (operation == VKTQueryOperationUndefined) {
        session.recordElementFailure(u"Cannot export undefined query term"_s);
        return hprxGroupName(session, u"kQueryOperationEmpty");
    }
    const char16_t *property = hprxOperationName(operation);
    if (!property) {
        session.recordElementFailure(
            u"item does not conform to VKTHPRXExportable protocol: query term operation %1"_s.arg(
                operation));
        return hprxGroupName(session, u"kQueryOperationEmpty");
    }
    return hprxGroupName(session, property);
}

VKTHPRXAttributes
VKTHPRXQueryTermElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    VKTHPRXAttributes attributes;
    if (!m_term)
        return attributes;
    const QString objectID = hprxGroupName(session, u"attObjectID");
    // An entity that is missing, deleted or without an ID adds no attribute, so an empty reference
    // is never written.
    const auto identity = [&](Platform::ManagedObject *entity) {
        if (entity && !entity->isDeleted())
            if (const QString id = session.HPRXIDForElement(entity); !id.isEmpty())
                attributes.append({ objectID, id });
    };
    if (m_identityLeaf) {
        identity(m_term->representedTag());
        return attributes;
    }
    // Operations that combine sub-terms carry no attributes, as their operands are the child
    // elements. Only the two distance operations add a number, and only the group and tag
    // operations a reference.
    switch (m_term->operationValue()) {
    case VKTQueryOperationGroup:
        identity(m_term->representedGroup());
        break;
    case VKTQueryOperationTag:
        identity(m_term->representedTag());
        break;
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes:
        attributes.append({ hprxGroupName(session, u"attMaxDistance"),
                            QString::number(m_term->maxDistance().toLongLong()) });
        break;
    default:
        break;
    }
    return attributes;
}

// Starts a new path with this term as its root. Both the element of a whole query and an identity
// leaf are made this way.
VKTHPRXQueryTermElement::VKTHPRXQueryTermElement(VKTQueryTerm *term, bool identityLeaf)
    : m_term(term)
    , m_identityLeaf(identityLeaf)
    , m_path(std::make_shared<const Path>(Path { term, nullptr }))
{ }

// Adds one step below the parent's path. Sub-terms of one parent share the chain above them, and
// the shared pointers keep it alive independently of the parent element. With B and C under A, the
// paths are B, A and C, A, so neither sees the other.
VKTHPRXQueryTermElement::VKTHPRXQueryTermElement(VKTQueryTerm *term,
                                                 std::shared_ptr<const Path> above)
    : m_term(term)
    , m_identityLeaf(false)
    , m_path(std::make_shared<const Path>(Path { term, std::move(above) }))
{ }

// Walks from this element's own term up to the root, comparing pointers. A term that contains
// itself is therefore found at once, while a term used twice in separate branches is not taken for
// a cycle.
bool VKTHPRXQueryTermElement::isOnPath(const VKTQueryTerm *term) const
{
    for (const Path *step = m_path.get(); step; step = step->above.get())
        if (step->term == term)
            return true;
    return false;
}

QList<VKTHPRXExportablePtr>
VKTHPRXQueryTermElement::childrenForExportSession(VKTHPRXExportSession &session) const
{
    if (!m_term || m_identityLeaf)
        return {};
    QList<VKTHPRXExportablePtr> children;
    for (VKTQueryTerm *sub : m_term->subTerms()) {
        if (!sub || sub->isDeleted())
            continue;
        // Without this test writeXML would descend forever. For A containing B containing A, the
        // element of B has the path B, A and finds A on it; the failure is recorded and B is
        // written without children, including those already collected. The check runs at each
        // level, as children are made only when their parent is written.
        if (isOnPath(sub)) {
            // Named by the smart code or group whose definition it is.
            const Path *root = m_path.get();
            while (root->above)
                root = root->above.get();
            QString owner;
            // Only the root term is asked for its owner, the code before the group. If it has
            // neither, the message ends with an empty name.
            if (const VKTTag *tag = root->term ? root->term->owningTag() : nullptr)
                owner = tag->name();
            else if (const VKTEntityGroup *group = root->term ? root->term->owningGroup() : nullptr)
                owner = group->name();
            session.recordElementFailure(u"Cannot export circular query term: %1"_s.arg(owner));
            return {};
        }
        // The private constructor: make_shared cannot reach it.
        children.append(VKTHPRXExportablePtr(new VKTHPRXQueryTermElement(sub, m_path)));
    }
    if (!children.isEmpty())
        return children;
    // Reached when no usable sub-term is left. These three operations start from a code held by
    // the term itself, so it is written as an identity leaf beneath: all descendants of t_1
    // becomes the descendants element around an identity with attObjectID t_1. The leaf holds the
    // same term, and its flag makes it return no children, which ends the recursion.
    switch (m_term->operationValue()) {
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings:
        return { std::make_shared<VKTHPRXQueryTermElement>(m_term, true) };
    default:
        return {};
    }
}

QString
VKTHPRXQueryTermContainerElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxGroupName(session, u"kQueryTerm");
}

VKTHPRXAttributes
VKTHPRXQueryTermContainerElement::attributesForExportSession(VKTHPRXExportSession &) const
{
    // The ID is the container's only attribute, and the generic writer adds it from
    // HPRXIDForExportSession, so it must not be listed here too.
    return {};
}

QList<VKTHPRXExportablePtr>
VKTHPRXQueryTermContainerElement::childrenForExportSession(VKTHPRXExportSession &) const
{
    // The term element made here is the root of a fresh path, so the cycle check covers one query
    // at a time and a failure names the owner of this one.
    return { std::make_shared<VKTHPRXQueryTermElement>(m_container->queryTerm()) };
}

QString
VKTHPRXQueryTermContainerElement::HPRXIDForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXIDForQueryTermContainer(m_container);
}
