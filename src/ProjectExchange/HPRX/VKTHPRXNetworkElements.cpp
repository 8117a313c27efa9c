/*
 * Turns networks, their nodes, links and relations into export elements that are filled in on
 * demand. Each element wraps one stored object and asks the session for the names of the file
 * version being written and for the IDs of the objects it refers to. A network screens and orders
 * its nodes before wrapping them, and a link can be tested with isWritten before an element is
 * made for it. Relations are referred to by ID from the links that use them, so the session must
 * know a relation's ID for the reference to appear.
 */
#include "ProjectExchange/HPRX/VKTHPRXNetworkElements.h"

#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Log.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/ProjectExchangeLogging.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Looks up a property's name in the definition of the session's version. A property without a name
// there gives an empty string instead of an error, so a caller must only ask for names that its
// version has.
QString hprxNetworkName(VKTHPRXExportSession &session, const char16_t *property)
{
    return session.HPRXDefinition().name(QString::fromUtf16(property)).value_or(QString());
}

// Reads a numeric field by its key, which lets one helper serve the position, size and stacking
// fields. A value that does not convert to a number counts as 0.
qint64 hprxNodeNumber(const VKTNode *node, const QString &key)
{
    return node->valueForKey(key).toLongLong();
}

} // namespace

VKTHPRXNetworkElement::VKTHPRXNetworkElement(VKTNetwork *network)
    : VKTHPRXModelObjectElement(network)
{ }

QString VKTHPRXNetworkElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxNetworkName(session, u"kNetwork");
}

VKTHPRXAttributes
VKTHPRXNetworkElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    auto *network = static_cast<VKTNetwork *>(object());
    VKTHPRXAttributes attributes;
    addText(attributes, session.HPRXDefinition().attName(), network->name());
    addEntityHead(attributes, session, network);
    addEntityOwners(attributes, session, network);
    return attributes;
}

// Collects the nodes kind by kind, drops those that cannot be referred to, then sorts what is left
// across all kinds, so the order of the kinds in the list below has no influence on nodes whose
// sort keys differ.
QList<VKTHPRXExportablePtr>
VKTHPRXNetworkElement::childrenForExportSession(VKTHPRXExportSession &session) const
{
    auto *network = static_cast<VKTNetwork *>(object());
    // Holds a node with its two sort keys, read once here so that the comparisons do not go back
    // to the stored object.
    struct Placed
    {
        VKTNode *node;
        qint64 zIndex;
        QString entity;
    };
    QList<Placed> placed;
    // Its nodes of every kind ("nodes" are the nodes that show the network elsewhere).
    for (const QString &kind :
         { u"documentNodes"_s, u"entityGroupNodes"_s, u"layerNodes"_s, u"memoNodes"_s,
           u"networkNodes"_s, u"quotationNodes"_s, u"tagNodes"_s }) {
        for (Platform::ManagedObject *object : network->toMany(kind)) {
            // The relationship yields generic objects, and the cast skips whatever is not a node.
            auto *node = dynamic_cast<VKTNode *>(object);
            if (!node || node->isDeleted())
                continue;
            // A node is written as a reference to its entity, so the entity must exist, not be
            // deleted and have an ID in this session.
            Platform::ManagedObject *entity = node->representedEntity();
            if (!entity || entity->isDeleted() || session.HPRXIDForElement(entity).isEmpty())
                continue;
            placed.append({ node, hprxNodeNumber(node, u"zIndex"_s), entityUUIDText(entity) });
        }
    }
    // Lower zIndex first, with the entity's UUID text deciding ties, so the result does not depend
    // on the order in which the relationships deliver their nodes. For example, (2, "A"), (1,
    // "C"), (1, "B") becomes (1, "B"), (1, "C"), (2, "A").
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.zIndex != b.zIndex ? a.zIndex < b.zIndex : a.entity < b.entity;
    });
    QList<VKTHPRXExportablePtr> children;
    for (const Placed &p : std::as_const(placed))
        children.append(std::make_shared<VKTHPRXNodeElement>(p.node));
    return children;
}

VKTHPRXNodeElement::VKTHPRXNodeElement(VKTNode *node)
    : VKTHPRXModelObjectElement(node)
{ }

QString VKTHPRXNodeElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxNetworkName(session, u"kNetworkNode");
}

VKTHPRXAttributes
VKTHPRXNodeElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    auto *node = static_cast<VKTNode *>(object());
    VKTHPRXAttributes attributes;
    // The null test guards direct use of the element; nodes that come through the network's
    // children have already been checked for an entity with an ID.
    if (Platform::ManagedObject *entity = node->representedEntity())
        attributes.append(
            { hprxNetworkName(session, u"attNodeEntityID"), session.HPRXIDForElement(entity) });
    // Writes one stored field under one attribute name as a plain decimal integer. Digits and a
    // minus sign need no XML escaping, so the pair is appended directly.
    const auto number = [&](const char16_t *name, const QString &key) {
        attributes.append(
            { hprxNetworkName(session, name), QString::number(hprxNodeNumber(node, key)) });
    };
    number(u"attOriginX", u"frameX"_s);
    number(u"attOriginY", u"frameY"_s);
    number(u"attZOrder", u"zIndex"_s);
    // Width and height go together: a node of 0 by 40 writes both, with the width as 0, and only 0
    // by 0 leaves both out.
    if (hprxNodeNumber(node, u"frameWidth"_s) != 0 || hprxNodeNumber(node, u"frameHeight"_s) != 0) {
        number(u"attWidth", u"frameWidth"_s);
        number(u"attHeight", u"frameHeight"_s);
    }
    return attributes;
}

VKTHPRXLinkElement::VKTHPRXLinkElement(VKTLink *link)
    : VKTHPRXModelObjectElement(link)
{ }

// Meant to be asked before an element is built, because the element itself repeats neither the
// deletion tests nor the test for empty IDs at the ends. A null link gives false.
bool VKTHPRXLinkElement::isWritten(VKTHPRXExportSession &session, VKTLink *link)
{
    if (!link || link->isDeleted())
        return false;
    // These are the same six types that elementNameForExportSession can name. A type added to one
    // switch must be added to the other, or a link would be accepted without a name or never
    // written.
    switch (link->linkType()) {
    case VKTLinkTypeTagTag:
    case VKTLinkTypeQuotationQuotation:
    case VKTLinkTypeTagQuotation:
    case VKTLinkTypeMemoTag:
    case VKTLinkTypeMemoQuotation:
    case VKTLinkTypeMemoMemo:
        break;
    default:
        return false;
    }
    // Both ends are needed: one that is missing, deleted or without an ID rejects the whole link,
    // since source or target would then refer to nothing.
    VKTEntity *source = link->sourceEntity();
    VKTEntity *target = link->targetEntity();
    return source && target && !source->isDeleted() && !target->isDeleted()
        && !session.HPRXIDForElement(source).isEmpty()
        && !session.HPRXIDForElement(target).isEmpty();
}

// The type alone chooses the name. The empty result is reached only for a type that isWritten
// rejects.
QString VKTHPRXLinkElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    switch (static_cast<VKTLink *>(object())->linkType()) {
    case VKTLinkTypeTagTag:
        return hprxNetworkName(session, u"kTagTagLink");
    case VKTLinkTypeQuotationQuotation:
        return hprxNetworkName(session, u"kQuotationQuotationLink");
    case VKTLinkTypeTagQuotation:
        return hprxNetworkName(session, u"kTagQuotationLink");
    case VKTLinkTypeMemoTag:
        return hprxNetworkName(session, u"kMemoTagLink");
    case VKTLinkTypeMemoQuotation:
        return hprxNetworkName(session, u"kMemoQuotationLink");
    case VKTLinkTypeMemoMemo:
        return hprxNetworkName(session, u"kMemoMemoLink");
    default:
        return {};
    }
}

VKTHPRXAttributes
VKTHPRXLinkElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *link = static_cast<VKTLink *>(object());
    VKTHPRXAttributes attributes;
    // The ends are tested for null only; whether their IDs are usable was settled by isWritten.
    if (VKTEntity *source = link->sourceEntity())
        attributes.append(
            { hprxNetworkName(session, u"attSource"), session.HPRXIDForElement(source) });
    if (VKTEntity *target = link->targetEntity())
        attributes.append(
            { hprxNetworkName(session, u"attTarget"), session.HPRXIDForElement(target) });
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(link->uuidData()));
    addUser(attributes, names.attCreatingUser(), session, link->creatingUser());
    addDate(attributes, names.attCreationDate(), session, link->creationDate());
    addUser(attributes, names.attModificationUser(), session, link->modifyingUser());
    addDate(attributes, names.attModificationDate(), session, link->modificationDate());
    addUser(attributes, names.attOwner(), session, link->owner());
    const VKTLinkType type = link->linkType();
    // Only links between two tags or two quotations carry a relation. A missing relation, an
    // object of another class, a deleted relation or one without an ID just leaves the attribute
    // out, and the link is still written.
    if (type == VKTLinkTypeTagTag || type == VKTLinkTypeQuotationQuotation)
        if (auto *relation = dynamic_cast<VKTRelation *>(link->relationObject());
            relation && !relation->isDeleted())
            if (const QString id = session.HPRXIDForElement(relation); !id.isEmpty())
                attributes.append({ hprxNetworkName(session, u"attRelation"), id });
    return attributes;
}

VKTHPRXRelationElement::VKTHPRXRelationElement(VKTRelation *relation)
    : VKTHPRXModelObjectElement(relation)
{ }

// Works through the UTF-16 units one at a time, and each "continue" moves on to the next unit of
// the text. For example, a tab between "a" and "<" gives "a&#9;&lt;". The result is already
// escaped, so it must not be escaped again: "&#9;" would turn into "&amp;#9;".
QString VKTHPRXRelationElement::escapedKeepingLineBreaks(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Tab, line feed and carriage return have to be handled here, ahead of the test for values
        // below 0x20, which would drop them.
        switch (u) {
        case u'\t':
            kept += u"&#9;"_s;
            continue;
        case u'\n':
            kept += u"&#10;"_s;
            continue;
        case u'\r':
            kept += u"&#13;"_s;
            continue;
        case u'"':
            kept += u"&quot;"_s;
            continue;
        case u'&':
            kept += u"&amp;"_s;
            continue;
        case u'\'':
            kept += u"&apos;"_s;
            continue;
        case u'<':
            kept += u"&lt;"_s;
            continue;
        case u'>':
            kept += u"&gt;"_s;
            continue;
        default:
            break;
        }
        // What XML 1.0 cannot hold: the other C0 controls, U+FFFE, U+FFFF, lone surrogates.
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            continue;
        // A character beyond U+FFFF takes two units, which are copied together while the index
        // steps over the second. A high surrogate without its partner is dropped, and the unit
        // after it is then judged on its own.
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                kept += text.at(i);
                kept += text.at(++i);
            }
            continue;
        }
        if (QChar::isLowSurrogate(u))
            continue;
        kept += text.at(i);
    }
    return kept;
}

// Type 1 relates tags and type 2 quotations; another value has no name and gives an empty string.
QString VKTHPRXRelationElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    switch (static_cast<VKTRelation *>(object())->relationTypeValue()) {
    case 1:
        return hprxNetworkName(session, u"kTagTagRelation");
    case 2:
        return hprxNetworkName(session, u"kQuotationQuotationRelation");
    default:
        return {};
    }
}

VKTHPRXAttributes
VKTHPRXRelationElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *relation = static_cast<VKTRelation *>(object());
    VKTHPRXAttributes attributes;
    // Appended directly, not through addText, so the attribute is present even when the name is
    // empty.
    attributes.append({ names.attName(),
                        VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
                            relation->name()) });
    attributes.append({ hprxNetworkName(session, u"attSymmetric"),
                        VKTHPRXExportSession::stringFromBoolean(relation->symmetricValue()) });
    attributes.append({ hprxNetworkName(session, u"attTransitive"),
                        VKTHPRXExportSession::stringFromBoolean(relation->transitiveValue()) });
    // A negative width is raised to 0, so -3 is written as "0".
    attributes.append({ hprxNetworkName(session, u"attLineWidth"),
                        QString::number(std::max<qint64>(0, relation->lineWidth().toLongLong())) });
    switch (relation->lineStyle().toLongLong()) {
    case 0:
        attributes.append({ hprxNetworkName(session, u"attDashType"), u"solid"_s });
        break;
    case 1:
        attributes.append({ hprxNetworkName(session, u"attDashType"), u"dashed"_s });
        break;
    default:
        break;
    }
    // Indexed by the stored direction, 0 and 1 sharing one text: 2 gives "rightToLeft" and 4 gives
    // "downToUp". The range test below keeps the index inside these five entries and must change
    // along with them.
    static const QString directions[]
        = { u"leftToRight"_s, u"leftToRight"_s, u"rightToLeft"_s, u"upToDown"_s, u"downToUp"_s };
    const qint64 direction = relation->layoutDirection().toLongLong();
    if (direction >= 0 && direction <= 4)
        attributes.append(
            { hprxNetworkName(session, u"attLayoutDirection"), directions[direction] });
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(relation->uuidData()));

    // Emptiness is tested after escaping, so a text made up only of dropped characters also leaves
    // its attribute out. The same holds for the symbolic name and the legacy ID.
    if (const QString shortName = escapedKeepingLineBreaks(relation->shortName());
        !shortName.isEmpty())
        attributes.append({ hprxNetworkName(session, u"attShortName"), shortName });
    if (const QString symbolic
        = VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(
            relation->symbolicName());
        !symbolic.isEmpty())
        attributes.append({ hprxNetworkName(session, u"attSymbolicName"), symbolic });
    if (const QString legacy = escapedKeepingLineBreaks(relation->legacyID()); !legacy.isEmpty())
        attributes.append({ hprxNetworkName(session, u"attLegacyID"), legacy });
    // A colour is referred to only if it is among the session's colours. Otherwise the relation is
    // still written without it, and an info message is logged, whose text is built only when that
    // level is enabled.
    if (VKTColor *color = relation->color()) {
        if (!color->isDeleted() && session.colors().contains(color))
            attributes.append({ names.attColor(), session.HPRXIDForElement(color) });
        else if (lcProjectExchange().isInfoEnabled())
            TAVREL_LOG(lcProjectExchange, Info).noquote()
                << u"No ColorID found for color in %1"_s.arg(relation->description());
    }
    // The nil date stands for "no date" in the stored object. It is a real value that addDate
    // would not recognise as missing, so it is filtered out here.
    const QDateTime nilDate = VKTAdditions::vkt_nilDate();
    if (relation->creationDate() != nilDate)
        addDate(attributes, names.attCreationDate(), session, relation->creationDate());
    if (relation->modificationDate() != nilDate)
        addDate(attributes, names.attModificationDate(), session, relation->modificationDate());
    // Rejects a missing user as well as the super user, who is recognised by UUID and not by
    // pointer.
    const auto notSuperUser = [](const VKTUser *user) {
        return user && VKTModelObject::UUIDFromData(user->uuidData()) != VKTUser::superUserUUID();
    };
    if (notSuperUser(relation->creatingUser()))
        addUser(attributes, names.attCreatingUser(), session, relation->creatingUser());
    if (notSuperUser(relation->modifyingUser()))
        addUser(attributes, names.attModificationUser(), session, relation->modifyingUser());
    return attributes;
}
