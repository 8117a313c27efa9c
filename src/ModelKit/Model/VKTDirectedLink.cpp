/*
 * Shows a stored link from a chosen side by swapping its ends according to a flag given at
 * construction. The accessors of the link's data go through link(), which resolves the remembered
 * reference and object ID anew at each call, and they answer null or the unknown type when that
 * yields nothing. Equality and hash rest on the object ID and the flag alone, so they hold even
 * when the link's ends change.
 */
#include "ModelKit/Model/VKTDirectedLink.h"

#include "ModelKit/Model/VKTLink.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

namespace {

// Tells the two directions of one link apart in the hash.
constexpr size_t backwardHashMask = 0x1D00BBE8;

VKTEntity *requiredEnd(VKTLink *link, bool source)
{
    // The base class takes both ends in the initializer list, so the link has to be checked here:
    // a check in the constructor's body would come after the first dereference.
    TAVREL_PARAMETER_ASSERT(link);
    return source ? link->sourceEntity() : link->targetEntity();
}

} // namespace

const Platform::ObjectClass &VKTDirectedLink::staticObjectClass()
{
    // Both keys depend on all three paths, since the direction decides which stored end each one
    // shows.
    static const QStringList ends { u"forwardDirection"_s, u"link.source"_s, u"link.target"_s };
    static const auto info
        = Platform::ObjectClass::Builder<VKTDirectedLink>(u"VKTDirectedLink"_s)
              .readOnly(u"link"_s, &VKTDirectedLink::link)
              .readOnly(u"forwardDirection"_s, &VKTDirectedLink::forwardDirection)
              .readOnly(u"linkType"_s, &VKTDirectedLink::linkType)
              .readOnly(u"relation"_s, &VKTDirectedLink::relation)
              .affecting(u"linkType"_s, { u"link.linkType"_s })
              .affecting(u"relation"_s, { u"link.relation"_s })
              .affecting(u"source"_s, ends)
              .affecting(u"target"_s, ends)
              .manual(u"linkType"_s)
              .manual(u"relation"_s)
              .manual(u"source"_s)
              .manual(u"target"_s)
              .manual(u"color"_s)
              .manual(u"comments"_s)
              .build();
    return info;
}

// For a link from A to B, true hands A and B to the base class, false hands it B and A.
VKTDirectedLink::VKTDirectedLink(VKTLink *link, bool forwardDirection)
    : VKTEntityAssociation(requiredEnd(link, forwardDirection),
                           requiredEnd(link, !forwardDirection))
    , m_link(link)
    , m_linkID(link->Platform::ManagedObject::objectID())
    , m_forwardDirection(forwardDirection)
{ }

VKTLink *VKTDirectedLink::link() const
{
    return dynamic_cast<VKTLink *>(refetch(m_link, m_linkID));
}

Platform::ManagedObject *VKTDirectedLink::source() const
{
    VKTLink *current = link();
    if (!current)
        return nullptr;
    return m_forwardDirection ? current->sourceEntity() : current->targetEntity();
}

Platform::ManagedObject *VKTDirectedLink::target() const
{
    VKTLink *current = link();
    if (!current)
        return nullptr;
    return m_forwardDirection ? current->targetEntity() : current->sourceEntity();
}

Platform::ManagedObject *VKTDirectedLink::relation() const
{
    VKTLink *current = link();
    return current ? current->toOne(u"relation"_s) : nullptr;
}

VKTLinkType VKTDirectedLink::linkType() const
{
    VKTLink *current = link();
    return current ? current->linkType() : VKTLinkTypeUnknown;
}

bool VKTDirectedLink::isEqual(const VKTEntityAssociation &other) const
{
    const auto *directed = dynamic_cast<const VKTDirectedLink *>(&other);
    return directed && directed->m_forwardDirection == m_forwardDirection
        && directed->m_linkID == m_linkID;
}

size_t VKTDirectedLink::hash() const
{
    // Uses the same two values as isEqual(), so equal objects hash alike.
    return qHash(m_linkID) ^ (m_forwardDirection ? 0 : backwardHashMask);
}

QString VKTDirectedLink::description() const
{
    return u"<%1: 0x%2> {link=0x%3, forwardDirection=%4}"_s.arg(
        className(), QString::number(quintptr(this), 16),
        QString::number(quintptr(m_link.get()), 16), m_forwardDirection ? u"1"_s : u"0"_s);
}
