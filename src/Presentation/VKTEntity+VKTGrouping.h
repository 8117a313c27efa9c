#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Platform/Text/AttributedString.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

class VKTEntity;
namespace Platform {
class ManagedObject;
}

// A grouping of entity lists, 0 to 17.
using VKTEntityGrouping = quint64;

/*!
    The order of entity lists and their groupings: the default sort descriptors of each result
    type, the groupings a list of each type offers, their titles, the key path whose values form
    the groups, the order and the result type of those values, and the title of each group.
    Nothing here fails: a number outside the table has no title, key path or order.
*/
namespace VKTEntityGroupings {

// The default order of a result type: documents by "number", quotations by "sortableObject",
// links by their source's then their target's order (keys under "source." and "target."),
// everything else by "name" compared case- and diacritic-insensitively with numbers by value.
// None (std::nullopt) above entity type 15.
std::optional<QList<Platform::SortDescriptor>>
defaultSortDescriptorsForResultType(const VKTResultType &resultType);
// The default order of the far end's result type, every key under "target.".
QList<Platform::SortDescriptor>
defaultSortDescriptorsForDirectedLinkWithTargetResultType(const VKTResultType &resultType);

// The entities by their result type (a boxed result type, VKTResultTypeBoxing); no order.
QHash<QByteArray, QSet<VKTEntity *>> sortEntitiesByResultType(const QList<VKTEntity *> &entities);

// 0, 2, 3, … 17: grouping 1 is never offered.
QList<VKTEntityGrouping> allGroupings();
// 0 and every grouping with a key path for \a resultType.
QList<VKTEntityGrouping> groupingsForResultType(const VKTResultType &resultType);

// Null texts above 17.
QString titleForGrouping(VKTEntityGrouping grouping);
QString buttonTitleForGrouping(VKTEntityGrouping grouping);
QString sentenceTitleForGrouping(VKTEntityGrouping grouping);

// The key path of the group values, or a null text; \a immediateResults asks for the variant that
// computes the derived relationship on the spot ("valid…").
QString keyPathForGrouping(VKTEntityGrouping grouping, const VKTResultType &resultType,
                           bool immediateResults);
// The order of the group values; none for 0 and above 17.
std::optional<QList<Platform::SortDescriptor>>
sortDescriptorsForGrouping(VKTEntityGrouping grouping, const VKTResultType &resultType);
VKTResultType resultTypeOfGrouping(VKTEntityGrouping grouping, const VKTResultType &resultType);

// The title of one group of \a numberOfObjects entities whose value is \a value (invalid for the
// entities without one): attributed when \a allowAttributed, else plain attributes-free text.
Platform::AttributedString titleForGrouping(VKTEntityGrouping grouping, const QVariant &value,
                                            quint64 numberOfObjects, bool allowAttributed);

} // namespace VKTEntityGroupings
