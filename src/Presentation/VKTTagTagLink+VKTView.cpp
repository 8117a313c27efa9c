/*
 * Composes the display name of a code-code link from its two ends and its relation, and picks the
 * icon by whether the link has comments.
 */
#include "Presentation/VKTTagTagLink+VKTView.h"

#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTLinkView_p.h"

using namespace Qt::StringLiterals;

namespace VKTTagTagLinkView {

QString displayName(const VKTTagTagLink &link)
{
    const VKTTag *source = link.source();
    const VKTTag *target = link.target();
    // Either end may be null, so each name is guarded. Without a source, a relation "causes" and a
    // target "B" give " causes B", with the leading space kept.
    return (source ? source->name() : QString()) + u' '
        + VKTLinkViewSupport::relationName(link.relation()) + u' '
        + (target ? target->name() : QString());
}

QString iconName(const VKTTagTagLink &link)
{
    // The two fixed false values are the smart and the dimmed variant, which links do not have
    // here.
    return VKTEntityIcons::iconName(u"Link_CodeCode"_s, false, !link.comments().isEmpty(), false);
}

QImage iconImage(const VKTTagTagLink &link)
{
    return VKTEntityIcons::namedIcon(iconName(link));
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    return VKTLinkViewSupport::keyPaths(key, u"displayName"_s);
}

} // namespace VKTTagTagLinkView
