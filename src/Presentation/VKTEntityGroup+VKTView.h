#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class VKTEntityGroup;

/*!
    \brief The presentation of groups: display name, icons by item type with their smart,
    commented and dimmed variants, and the number of members.

    \note Thread: the group's context's queue.
*/
namespace VKTEntityGroupView {

// The group's name.
QString displayName(const VKTEntityGroup &group);
// "VKTNewIcon_<DocumentGroup|CodeGroup|MemoGroup|NetworkViewGroup>[_Smart][_Commented]", the
// disabled icon with "_Dimmed"; a null image for any other item type. 16 × 16.
QImage iconImage(const VKTEntityGroup &group);
QImage disabledIconImage(const VKTEntityGroup &group);
// The icon names of the two; empty for an item type without group icons.
QString iconName(const VKTEntityGroup &group, bool dimmed);
// The word of the group icons for \a itemEntityType; empty for a type without group icons.
QString iconKindForItemEntityType(quint64 itemEntityType);
// The number of members (the last computed result of the group's all-entities term).
quint64 numberOfAllEntities(VKTEntityGroup &group);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTEntityGroupView
