#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUuid>

class VKTRelation;

/*!
    \brief The presentation of relations: display name, icon, the name of the formal type and the
    colour by UUID.

    \note Thread: the relation's context's queue.
*/
namespace VKTRelationView {

// The relation's name.
QString displayName(const VKTRelation &relation);
// "VKTNewIcon_RelationType", 16 × 16.
QImage iconImage(const VKTRelation &relation);
// The formal type number as the transformer registered under
// "VKTRelationFormalTypeTransformerName" names it (VKTValueTransformerText).
QString formalTypeName(const VKTRelation &relation);

// The UUID of the relation's colour; null without one.
QUuid colorByUUID(const VKTRelation &relation);
// Sets the first colour of the relation's context whose UUID data is \a uuid's 16 bytes; clears
// the colour when none matches.
void setColorByUUID(VKTRelation &relation, const QUuid &uuid);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTRelationView
