#pragma once

#include <QString>
#include <QStringList>

// The identifiers of the entity lists' columns: each names the table column, the reuse
// identifier of its cells and the column in saved state, and equals its own name.
inline const QString VKTTableColumnCompact = QStringLiteral("VKTTableColumnCompact");
inline const QString VKTTableColumnChecked = QStringLiteral("VKTTableColumnChecked");
inline const QString VKTTableColumnPreview = QStringLiteral("VKTTableColumnPreview");
inline const QString VKTTableColumnIcon = QStringLiteral("VKTTableColumnIcon");
inline const QString VKTTableColumnNumber = QStringLiteral("VKTTableColumnNumber");
inline const QString VKTTableColumnColor = QStringLiteral("VKTTableColumnColor");
inline const QString VKTTableColumnName = QStringLiteral("VKTTableColumnName");
inline const QString VKTTableColumnRedundantCodings
    = QStringLiteral("VKTTableColumnRedundantCodings");
inline const QString VKTTableColumnSource = QStringLiteral("VKTTableColumnSource");
inline const QString VKTTableColumnRelation = QStringLiteral("VKTTableColumnRelation");
inline const QString VKTTableColumnTarget = QStringLiteral("VKTTableColumnTarget");
inline const QString VKTTableColumnShortName = QStringLiteral("VKTTableColumnShortName");
inline const QString VKTTableColumnSymbol = QStringLiteral("VKTTableColumnSymbol");
inline const QString VKTTableColumnFormalType = QStringLiteral("VKTTableColumnFormalType");
inline const QString VKTTableColumnType = QStringLiteral("VKTTableColumnType");
inline const QString VKTTableColumnTextContent = QStringLiteral("VKTTableColumnTextContent");
inline const QString VKTTableColumnDocument = QStringLiteral("VKTTableColumnDocument");
inline const QString VKTTableColumnTags = QStringLiteral("VKTTableColumnTags");
inline const QString VKTTableColumnTagCount = QStringLiteral("VKTTableColumnTagCount");
inline const QString VKTTableColumnQuotationCount = QStringLiteral("VKTTableColumnQuotationCount");
inline const QString VKTTableColumnGroundedness = QStringLiteral("VKTTableColumnGroundedness");
inline const QString VKTTableColumnDensity = QStringLiteral("VKTTableColumnDensity");
inline const QString VKTTableColumnGroups = QStringLiteral("VKTTableColumnGroups");
inline const QString VKTTableColumnGroupCount = QStringLiteral("VKTTableColumnGroupCount");
inline const QString VKTTableColumnComments = QStringLiteral("VKTTableColumnComments");
inline const QString VKTTableColumnLocator = QStringLiteral("VKTTableColumnLocator");
inline const QString VKTTableColumnLocatorStart = QStringLiteral("VKTTableColumnLocatorStart");
inline const QString VKTTableColumnLocatorEnd = QStringLiteral("VKTTableColumnLocatorEnd");
inline const QString VKTTableColumnLocator1 = QStringLiteral("VKTTableColumnLocator1");
inline const QString VKTTableColumnLocator2 = QStringLiteral("VKTTableColumnLocator2");
inline const QString VKTTableColumnLength = QStringLiteral("VKTTableColumnLength");
inline const QString VKTTableColumnNodeCount = QStringLiteral("VKTTableColumnNodeCount");
inline const QString VKTTableColumnCreator = QStringLiteral("VKTTableColumnCreator");
inline const QString VKTTableColumnCreationDate = QStringLiteral("VKTTableColumnCreationDate");
inline const QString VKTTableColumnModifier = QStringLiteral("VKTTableColumnModifier");
inline const QString VKTTableColumnModificationDate
    = QStringLiteral("VKTTableColumnModificationDate");
inline const QString VKTTableColumnOrigin = QStringLiteral("VKTTableColumnOrigin");

namespace VKTEntitiesColumns {

// Every identifier above, in the column factory's order.
const QStringList &allColumnIdentifiers();
bool isColumnIdentifier(const QString &identifier);
// The columns a list of view mode \a viewMode asks the factory for, in table order before a
// saved state moves them: 31 in the full list (0), the same with Redundant Codings after Name and
// without Locator1 in the list with redundancy (4), and the one column of the one-column modes
// (1 compact, 2 checked, 3 preview). None for other modes.
QStringList columnIdentifiersForViewMode(quint64 viewMode);

} // namespace VKTEntitiesColumns
