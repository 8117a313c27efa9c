/*
 * Holds what the column controllers of an entity list share, plus a plain text column built on it.
 * A static table keyed by column identifier decides whether a column exists for a list's entity
 * type. The column itself is made lazily: tableColumn() calls the virtual loadColumn() and keeps a
 * raw pointer, which stays in use after takeTableColumn() has handed the ownership over.
 * Subclasses supply the column, its sort descriptor and the values of the rows, while the hooks
 * for widgets, display and editing have defaults that do nothing or refuse.
 */
#include "EntityListsUI/VKTEntitiesColumnController.h"

#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/Foundation/Assertions.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Which entity types a column exists for: the listed ones, or all but the listed ones.
struct ColumnApplicability
{
    // True makes the set the complete list of types that have the column; false makes it the
    // exceptions, so an empty set then means every type.
    bool inclusion;
    QSet<VKTEntityType> types;
};

const QHash<QString, ColumnApplicability> &columnApplicabilityTable()
{
    // An identifier without a row here is refused for every entity type, and
    // VKTEntitiesCommonColumns::make() then returns null for it, so a new column needs its row as
    // well as its controller.
    static const QHash<QString, ColumnApplicability> table {
        { VKTTableColumnCompact, { false, {} } },
        { VKTTableColumnChecked, { false, {} } },
        { VKTTableColumnPreview, { false, {} } },
        { VKTTableColumnIcon, { true, { 3, 4, 6, 7, 8, 9, 11, 12 } } },
        { VKTTableColumnNumber, { true, { 3, 6 } } },
        { VKTTableColumnColor, { true, { 8, 10 } } },
        { VKTTableColumnName, { false, { 9, 15 } } },
        { VKTTableColumnRedundantCodings, { true, { 8 } } },
        { VKTTableColumnSource, { true, { 9 } } },
        { VKTTableColumnRelation, { true, { 9 } } },
        { VKTTableColumnTarget, { true, { 9 } } },
        { VKTTableColumnShortName, { true, { 10 } } },
        { VKTTableColumnSymbol, { true, { 10 } } },
        { VKTTableColumnFormalType, { true, { 10 } } },
        { VKTTableColumnType, { true, { 3 } } },
        { VKTTableColumnTextContent, { true, { 6, 15 } } },
        { VKTTableColumnDocument, { true, { 5, 6 } } },
        { VKTTableColumnTags, { true, { 6 } } },
        { VKTTableColumnTagCount, { true, { 6 } } },
        { VKTTableColumnQuotationCount, { true, { 3 } } },
        { VKTTableColumnGroundedness, { true, { 7, 8 } } },
        { VKTTableColumnDensity, { true, { 7, 8 } } },
        { VKTTableColumnGroups, { true, { 3, 7, 8, 12 } } },
        { VKTTableColumnGroupCount, { true, { 8 } } },
        { VKTTableColumnComments, { false, { 15 } } },
        { VKTTableColumnLocator, { true, { 6 } } },
        { VKTTableColumnLocatorStart, { true, { 6 } } },
        { VKTTableColumnLocatorEnd, { true, { 6 } } },
        { VKTTableColumnLocator1, { true, { 15 } } },
        { VKTTableColumnLocator2, { true, { 15 } } },
        { VKTTableColumnLength, { true, { 7 } } },
        { VKTTableColumnNodeCount, { true, { 12 } } },
        { VKTTableColumnCreator, { false, { 4, 15 } } },
        { VKTTableColumnCreationDate, { false, { 4, 15 } } },
        { VKTTableColumnModifier, { false, { 4, 15 } } },
        { VKTTableColumnModificationDate, { false, { 4, 15 } } },
        { VKTTableColumnOrigin, { true, { 3 } } },
    };
    return table;
}

const QString abstractMethodMessage = u"Abstract method, which need to be implemented"_s;

} // namespace

VKTEntitiesColumnController::VKTEntitiesColumnController(VKTEntitiesArea *area,
                                                         const QString &identifier)
    : m_area(area)
    , m_identifier(identifier)
{
    TAVREL_ASSERT(area != nullptr, Platform::invalidParameterMessage("entitiesArea"));
    TAVREL_ASSERT(!identifier.isEmpty(),
                  Platform::invalidParameterMessage("identifier.length > 0"));
}

VKTEntitiesColumnController::~VKTEntitiesColumnController() = default;

// Null once the area has been destroyed, since m_area is a weak QPointer, so the result has to be
// tested before use.
VKTEntitiesArea *VKTEntitiesColumnController::entitiesArea() const
{
    return m_area;
}

// Built on demand because a constructor of this class could not reach a subclass's loadColumn().
// If loadColumn() returns null, m_column stays null and the next call tries again.
Platform::TableColumn *VKTEntitiesColumnController::tableColumn()
{
    if (!m_column) {
        m_ownedColumn = loadColumn();
        m_column = m_ownedColumn.get();
    }
    return m_column;
}

// Builds the column first if nobody has asked for it yet. m_column stays set, so tableColumn()
// goes on returning the same column, valid for as long as its new owner keeps it.
std::unique_ptr<Platform::TableColumn> VKTEntitiesColumnController::takeTableColumn()
{
    tableColumn();
    return std::move(m_ownedColumn);
}

std::unique_ptr<Platform::TableColumn> VKTEntitiesColumnController::loadColumn()
{
    TAVREL_ASSERT(false, abstractMethodMessage);
    return nullptr;
}

std::optional<Platform::SortDescriptor> VKTEntitiesColumnController::sortDescriptorAscending(bool)
{
    TAVREL_ASSERT(false, abstractMethodMessage);
    return std::nullopt;
}

QVariant VKTEntitiesColumnController::objectValueForEntity(VKTEntity *, qint64)
{
    TAVREL_ASSERT(false, abstractMethodMessage);
    return {};
}

QWidget *VKTEntitiesColumnController::viewForEntity(VKTEntity *, qint64)
{
    return nullptr;
}

void VKTEntitiesColumnController::updateView(QWidget *, VKTEntity *, qint64) { }

void VKTEntitiesColumnController::willDisplayCell(Platform::TextFieldCell *, VKTEntity *, qint64) {
}

// Leaves the error untouched, so the caller gets a refusal without a reason.
bool VKTEntitiesColumnController::acceptObjectValue(const QVariant &, VKTEntity *, qint64,
                                                    Platform::Error *)
{
    return false;
}

void VKTEntitiesColumnController::editabilityDidChange(bool) { }

// The column applies when the kind of list and the membership agree. The name column excludes 9
// and 15: for type 9 the test is false == true, so it does not apply; for type 3 it is false ==
// false, so it does. The number column includes 3 and 6, and type 6 gives true == true.
bool VKTEntitiesColumnController::appliesToEntityType(const QString &identifier,
                                                      VKTEntityType entityType)
{
    const auto it = columnApplicabilityTable().constFind(identifier);
    if (it == columnApplicabilityTable().cend())
        return false;
    return it->inclusion == it->types.contains(entityType);
}

VKTEntitiesTextColumnController::VKTEntitiesTextColumnController(VKTEntitiesArea *area,
                                                                 const QString &identifier)
    : VKTEntitiesColumnController(area, identifier)
{ }

// Drops the 14 characters of the prefix, if present, and then splits words:
// "VKTTableColumnLocator12" becomes "Locator 12", with no space before the 2 because it follows
// another digit. Identifiers without the prefix are split as they are.
QString VKTEntitiesTextColumnController::titleForIdentifier(const QString &identifier)
{
    QString name = identifier;
    if (name.startsWith(u"VKTTableColumn"_s))
        name = name.mid(14);
    QString title;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A capital after a small letter or a digit starts a word; a run of capitals stays one.
        if (i > 0 && c.isUpper() && !name.at(i - 1).isUpper())
            title += u' ';
        else if (i > 0 && c.isDigit() && !name.at(i - 1).isDigit())
            title += u' ';
        title += c;
    }
    return title;
}

std::unique_ptr<Platform::TableColumn> VKTEntitiesTextColumnController::loadColumn()
{
    auto column = std::make_unique<Platform::TableColumn>(identifier());
    const QString title = titleForIdentifier(identifier());
    column->setTitle(title);
    column->setHeaderToolTip(title);
    column->setEditable(false);
    column->setMinWidth(20);
    column->setWidth(100);
    // For most identifiers this is nullopt, which leaves the column without a sort order of its
    // own.
    column->setSortDescriptorPrototype(sortDescriptorAscending(true));
    return column;
}

std::optional<Platform::SortDescriptor>
VKTEntitiesTextColumnController::sortDescriptorAscending(bool ascending)
{
    const QString &id = identifier();
    if (id == VKTTableColumnCompact || id == VKTTableColumnChecked)
        return Platform::SortDescriptor(
            VKTEntityAttributes::name(), ascending,
            Platform::SortDescriptor::Comparison::NumericCaseDiacriticInsensitive);
    return std::nullopt;
}

// Columns other than the three tested here give an empty variant, so their cells stay blank.
QVariant VKTEntitiesTextColumnController::objectValueForEntity(VKTEntity *entity, qint64)
{
    if (!entity)
        return {};
    const QString &id = identifier();
    if (id == VKTTableColumnCompact || id == VKTTableColumnChecked || id == VKTTableColumnPreview)
        return VKTEntityView::titleForEntity(entity);
    return {};
}
