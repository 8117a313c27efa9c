/*
 * Presents an entity group. An icon request turns the group's item type into a kind word, the word
 * into a full icon name, and the name into a shared image. The name and the member count are read
 * through the group on each call, so nothing is kept here.
 */
#include "Presentation/VKTEntityGroup+VKTView.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Presentation/VKTEntityIcons.h"
#include "Query/VKTEntityGroup+VKTQueries.h"

using namespace Qt::StringLiterals;

namespace {

QImage entityGroupViewIcon(const VKTEntityGroup &group, bool dimmed)
{
    const QString name = VKTEntityGroupView::iconName(group, dimmed);
    // An empty name must stop here: namedIcon() would look it up in the bundle and remember the
    // result under the empty name.
    return name.isEmpty() ? QImage() : VKTEntityIcons::namedIcon(name);
}

} // namespace

namespace VKTEntityGroupView {

QString iconName(const VKTEntityGroup &group, bool dimmed)
{
    const QString kind = iconKindForItemEntityType(group.itemEntityTypeValue());
    if (kind.isEmpty())
        return {};
    // A group counts as smart when it has a query term. A commented document group with a term,
    // dimmed, gives "VKTNewIcon_DocumentGroup_Smart_Commented_Dimmed".
    return VKTEntityIcons::iconName(kind, group.queryTerm() != nullptr, !group.comments().isEmpty(),
                                    dimmed);
}

QString displayName(const VKTEntityGroup &group)
{
    return group.name();
}

QImage iconImage(const VKTEntityGroup &group)
{
    return entityGroupViewIcon(group, false);
}

QImage disabledIconImage(const VKTEntityGroup &group)
{
    return entityGroupViewIcon(group, true);
}

QString iconKindForItemEntityType(quint64 itemEntityType)
{
    switch (itemEntityType) {
    case VKTEntityTypeDocument:
        return u"DocumentGroup"_s;
    case VKTEntityTypeTag:
        return u"CodeGroup"_s;
    case VKTEntityTypeMemo:
        return u"MemoGroup"_s;
    case VKTEntityTypeNetwork:
        return u"NetworkViewGroup"_s;
    default:
        return {};
    }
}

quint64 numberOfAllEntities(VKTEntityGroup &group)
{
    return VKTEntityGroupQueries::allEntitiesCount(&group);
}

QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"iconImage"_s || key == u"disabledIconImage"_s)
        return { u"itemEntityType"_s, u"comments"_s };
    // The member count follows the group's own count under a different key.
    if (key == u"numberOfAllEntities"_s)
        return { u"allEntitiesCount"_s };
    return {};
}

} // namespace VKTEntityGroupView
