/*
 * Answers which column identifiers exist and which of them a list of a given view mode shows, in
 * what order. Both lists are built once, on the first call that needs them, from the header's
 * constants. The membership test reads the full set, while the view modes work from a list of
 * their own, so a new column may need an entry in both.
 */
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"

namespace VKTEntitiesColumns {

// The reference is to a function-local static, so callers can keep it without copying. An
// identifier left out here is unknown to isColumnIdentifier(), even if a view mode uses it.
const QStringList &allColumnIdentifiers()
{
    static const QStringList identifiers {
        VKTTableColumnCompact,      VKTTableColumnChecked,          VKTTableColumnPreview,
        VKTTableColumnIcon,         VKTTableColumnNumber,           VKTTableColumnColor,
        VKTTableColumnName,         VKTTableColumnRedundantCodings, VKTTableColumnSource,
        VKTTableColumnRelation,     VKTTableColumnTarget,           VKTTableColumnShortName,
        VKTTableColumnSymbol,       VKTTableColumnFormalType,       VKTTableColumnType,
        VKTTableColumnTextContent,  VKTTableColumnDocument,         VKTTableColumnTags,
        VKTTableColumnTagCount,     VKTTableColumnQuotationCount,   VKTTableColumnGroundedness,
        VKTTableColumnDensity,      VKTTableColumnGroups,           VKTTableColumnGroupCount,
        VKTTableColumnComments,     VKTTableColumnLocator,          VKTTableColumnLocatorStart,
        VKTTableColumnLocatorEnd,   VKTTableColumnLocator1,         VKTTableColumnLocator2,
        VKTTableColumnLength,       VKTTableColumnNodeCount,        VKTTableColumnCreator,
        VKTTableColumnCreationDate, VKTTableColumnModifier,         VKTTableColumnModificationDate,
        VKTTableColumnOrigin,
    };
    return identifiers;
}

QStringList columnIdentifiersForViewMode(quint64 viewMode)
{
    // These 31 entries are the 37 known identifiers less the three of the one-column modes,
    // Redundant Codings, Locator and Locator2; the last two belong to no view mode.
    static const QStringList fullList {
        VKTTableColumnIcon,         VKTTableColumnNumber,         VKTTableColumnColor,
        VKTTableColumnName,         VKTTableColumnSource,         VKTTableColumnRelation,
        VKTTableColumnTarget,       VKTTableColumnShortName,      VKTTableColumnSymbol,
        VKTTableColumnFormalType,   VKTTableColumnType,           VKTTableColumnLocator1,
        VKTTableColumnTextContent,  VKTTableColumnDocument,       VKTTableColumnTags,
        VKTTableColumnTagCount,     VKTTableColumnQuotationCount, VKTTableColumnGroundedness,
        VKTTableColumnDensity,      VKTTableColumnGroups,         VKTTableColumnGroupCount,
        VKTTableColumnComments,     VKTTableColumnLocatorStart,   VKTTableColumnLocatorEnd,
        VKTTableColumnLength,       VKTTableColumnNodeCount,      VKTTableColumnCreator,
        VKTTableColumnCreationDate, VKTTableColumnModifier,       VKTTableColumnModificationDate,
        VKTTableColumnOrigin,
    };
    switch (viewMode) {
    case 0:
        return fullList;
    case 1:
        return { VKTTableColumnCompact };
    case 2:
        return { VKTTableColumnChecked };
    case 3:
        return { VKTTableColumnPreview };
    case 4: {
        // Working on a copy leaves the static list as it is for mode 0. Name stands at index 3, so
        // Redundant Codings goes in at 4 and Source moves to 5; with Locator1 gone the count stays
        // 31.
        QStringList withRedundancy = fullList;
        withRedundancy.removeOne(VKTTableColumnLocator1);
        withRedundancy.insert(withRedundancy.indexOf(VKTTableColumnName) + 1,
                              VKTTableColumnRedundantCodings);
        return withRedundancy;
    }
    default:
        return {};
    }
}

// Compares whole strings, with regard to case.
bool isColumnIdentifier(const QString &identifier)
{
    return allColumnIdentifiers().contains(identifier);
}

} // namespace VKTEntitiesColumns
