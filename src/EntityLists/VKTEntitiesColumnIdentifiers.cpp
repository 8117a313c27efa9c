#include "EntityLists/VKTEntitiesColumnIdentifiers.h"

namespace VKTEntitiesColumns {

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

bool isColumnIdentifier(const QString &identifier)
{
    return allColumnIdentifiers().contains(identifier);
}

} // namespace VKTEntitiesColumns
