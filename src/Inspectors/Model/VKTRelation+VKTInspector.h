#pragma once

#include <QString>
#include <QStringList>

class VKTRelation;

/*!
    A relation's formal type, line style and layout direction as words (WZInspector's tables).
    Relations answer them as the derived keys "formalTypeAsString", "lineStyleAsString" and
    "layoutDirectionAsString" once registerKeys() ran, and observers of each hear changes of
    "formalType", "lineStyle" and "layoutDirection". Thread: the relation's context queue.
    The namespace carries "Words" because VKTRelationInspector is the relation pane's class.
*/
namespace VKTRelationInspectorWords {

QString formalTypeAsString(const VKTRelation &relation);
QString lineStyleAsString(const VKTRelation &relation);
QString layoutDirectionAsString(const VKTRelation &relation);
// The stored key each derived key follows; empty for other keys.
QStringList keyPathsForValuesAffectingKey(const QString &key);

// Registers the three derived keys for relations (VKTPresentationKeys); idempotent.
void registerKeys();

} // namespace VKTRelationInspectorWords
