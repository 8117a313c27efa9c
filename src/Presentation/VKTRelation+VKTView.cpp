/*
 * Derives what the interface shows of a relation from its stored attributes on each call and keeps
 * no state of its own. The colour is exchanged as a UUID in both directions, and
 * keyPathsForValuesAffectingKey() names the stored attribute behind each derived key.
 */
#include "Presentation/VKTRelation+VKTView.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Presentation/VKTValueTransformerText_p.h"

using namespace Qt::StringLiterals;

namespace VKTRelationView {

QString displayName(const VKTRelation &relation)
{
    return relation.name();
}

QImage iconImage(const VKTRelation &)
{
    return VKTEntityIcons::namedIcon(u"VKTNewIcon_RelationType"_s);
}

QString formalTypeName(const VKTRelation &relation)
{
    return VKTValueTransformerText::transformedText(
        VKTValueTransformerText::relationFormalTypeTransformerName,
        QVariant::fromValue(relation.formalType()));
}

QUuid colorByUUID(const VKTRelation &relation)
{
    const VKTColor *color = relation.color();
    return color ? color->UUID() : QUuid();
}

void setColorByUUID(VKTRelation &relation, const QUuid &uuid)
{
    // The search runs in the relation's own context, so the colour that is set belongs to the same
    // context as the relation.
    relation.setColor(VKTPresentationSupport::colorWithUUID(relation.managedObjectContext(), uuid));
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"displayName"_s)
        return { u"name"_s };
    if (key == u"formalTypeName"_s)
        return { u"formalType"_s };
    if (key == u"colorByUUID"_s)
        return { u"color"_s };
    // The icon has no entry because it is the same for every relation.
    return {};
}

} // namespace VKTRelationView
