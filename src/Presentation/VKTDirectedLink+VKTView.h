#pragma once

#include "Platform/Text/AttributedString.h"

#include <QString>

class VKTDirectedLink;

namespace Platform {
class ManagedObject;
}

/*!
    \brief The presentation of a link seen from one of its ends, as lists of an entity's links show
    it: the other end by name (a quotation with its document and quotation numbers in front) and,
    for code-code and quotation-quotation links, the relation in reading order: "relation target"
    forward, "source relation" backward.

    \note Thread: the link's context's queue.
*/
namespace VKTDirectedLinkView {

// Forward code-code and quotation-quotation links: relation, one space, number prefix (quotation
// links only), name; backward: number prefix, name, one space, relation; any other link: number
// prefix, name. The name is a quotation's display name or any other entity's name; the number
// prefix "<document>:<quotation> " (or "<document> " for a quotation without number) only for a
// quotation whose document has a number; the relation's name, empty without relation or name.
QString title(const VKTDirectedLink &link);
// The number prefix of title() for the far end \a target: "<document>:<quotation> ", or
// "<document> " for a quotation without number, when \a target is a quotation whose document has
// a number; else empty.
QString numberPrefix(const Platform::ManagedObject *target);
// "%@ (%@)" with title() and the name of the link's creating user.
QString titleWithCreatingUser(const VKTDirectedLink &link);
// The parts of title(): the name and the single space in the text colour, the number prefix and
// the relation in the text colour at alpha 0.6; the small control font and a paragraph style
// that truncates in the middle over all.
Platform::AttributedString attributedName(const VKTDirectedLink &link);

} // namespace VKTDirectedLinkView
