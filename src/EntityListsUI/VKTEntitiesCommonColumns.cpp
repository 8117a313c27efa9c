/*
 * Creates the controllers for the general columns of entity lists, and draws or edits their cells.
 * make() picks a controller by identifier once the column is known to apply to the area's entity
 * type; the icon and name columns have classes of their own, while the others are set up from key
 * paths and column specs. A typed name goes from acceptObjectValue() through
 * updateBlockForEntity() to renameActionForEntity(), whose action performOnArea() runs. The fetch
 * and update blocks hold an object ID and weak references, and look the entity up again on each
 * run.
 */
#include "EntityListsUI/VKTEntitiesCommonColumns.h"
#include "EntityListsUI/VKTEntitiesKeyPathColumns.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTChangeDocumentNameAction.h"
#include "EditingActions/VKTChangeGroupNameAction.h"
#include "EditingActions/VKTChangeMemoNameAction.h"
#include "EditingActions/VKTChangeNetworkNameAction.h"
#include "EditingActions/VKTChangeQuotationNameAction.h"
#include "EditingActions/VKTChangeRelationNameAction.h"
#include "EditingActions/VKTChangeTagNameAction.h"
#include "EditingActions/VKTChangeUserNameAction.h"
#include "EntityActions/VKTChangeProjectNameAction.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/Foundation/Error.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "ProjectController/VKTProjectController.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

using namespace VKTEntitiesKeyPathColumns;

using Comparison = Platform::SortDescriptor::Comparison;

// Entities of this type are VKTQuotation objects, as the cast in renameActionForEntity() shows.
// Their lists read displayName instead of name and use other keys for the number column.
constexpr VKTEntityType quotationType = 6;

class IconColumnController : public VKTEntitiesColumnController
{
public:
    using VKTEntitiesColumnController::VKTEntitiesColumnController;

    std::unique_ptr<Platform::TableColumn> loadColumn() override
    {
        auto column = std::make_unique<Platform::TableColumn>(identifier());
        column->setTitle(QString());
        column->setHeaderToolTip(u"Icon"_s);
        // The area is held weakly and may be gone; type 0 then gives a cell that does not scale
        // its picture down.
        const VKTEntityType type = entitiesArea() ? entitiesArea()->resultType().entityType : 0;
        auto cell = std::make_unique<VKTEntitiesImageCell>(type == 9 || type == 3);
        column->setDataCell(std::move(cell));
        column->setEditable(false);
        // Equal minimum and maximum pin the column at 16, whatever width is asked for later.
        column->setMinWidth(16);
        column->setMaxWidth(16);
        column->setWidth(16);
        column->setResizingMask(0);
        column->setSortDescriptorPrototype(std::nullopt);
        return column;
    }

    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool) override
    {
        return std::nullopt;
    }

    // A null entity gives an empty variant, which VKTEntitiesImageCell reads as a null image and
    // leaves undrawn.
    QVariant objectValueForEntity(VKTEntity *entity, qint64) override
    {
        return entity ? QVariant(VKTEntityView::iconImageOfEntity(entity)) : QVariant();
    }
};

bool isQuotationList(VKTEntitiesArea *area)
{
    return entityTypeOf(area) == quotationType;
}

// The entity types of renameActionForEntity().
bool isRenamableType(VKTEntityType type)
{
    // Must stay in step with the cases of that switch. A type listed only here would open an
    // editor that refuses every changed name, and a type handled only there would keep its names
    // read-only.
    static const QSet<VKTEntityType> types { 1, 3, 4, 6, 7, 8, 10, 11, 12 };
    return types.contains(type);
}

const TextColumnSpec commentSpec { "Comment", "Comment", 50, 300, -1 };
const TextColumnSpec creatorSpec { "Creator", "Creator", 0, 0, 100 };
const TextColumnSpec creationDateSpec { "Creation Date", "Creation Date", 0, 0, 0 };
const TextColumnSpec modifierSpec { "Modifier", "Modifier", 0, 0, 100 };
const TextColumnSpec modificationDateSpec { "Modification Date", "Modification Date", 0, 0, 90 };
const TextColumnSpec groupsSpec { "Groups", "Groups", 50, 100, -1 };

} // namespace

namespace VKTEntitiesCommonColumns {

// The type is that of the list, and each cast checks that the entity agrees with it: type 6 with a
// VKTMemo gives null, and so does a null entity with any type but 1. Callers must take null as
// "cannot be renamed"; the update block turns it into a refusal.
VKTActionPtr renameActionForEntity(VKTEntityType type, VKTEntity *entity, const QString &name)
{
    switch (type) {
    // The project name action takes no entity, so this case succeeds even when the entity is null.
    case 1:
        return std::make_shared<VKTChangeProjectNameAction>(name);
    case 3:
        if (auto *document = dynamic_cast<VKTDocument *>(entity))
            return std::make_shared<VKTChangeDocumentNameAction>(QList { document }, name);
        break;
    case 4:
        if (auto *user = dynamic_cast<VKTUser *>(entity))
            return std::make_shared<VKTChangeUserNameAction>(QList { user }, name);
        break;
    case 6:
        if (auto *quotation = dynamic_cast<VKTQuotation *>(entity))
            return std::make_shared<VKTChangeQuotationNameAction>(QList { quotation }, name);
        break;
    case 7:
        if (auto *memo = dynamic_cast<VKTMemo *>(entity))
            return std::make_shared<VKTChangeMemoNameAction>(QList { memo }, name);
        break;
    case 8:
        if (auto *tag = dynamic_cast<VKTTag *>(entity))
            return std::make_shared<VKTChangeTagNameAction>(tag, name);
        break;
    case 10:
        if (auto *relation = dynamic_cast<VKTRelation *>(entity))
            return std::make_shared<VKTChangeRelationNameAction>(QList { relation }, name);
        break;
    case 11:
        if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
            return std::make_shared<VKTChangeGroupNameAction>(QList { group }, name);
        break;
    case 12:
        if (auto *network = dynamic_cast<VKTNetwork *>(entity))
            return std::make_shared<VKTChangeNetworkNameAction>(QList { network }, name);
        break;
    default:
        break;
    }
    return nullptr;
}

bool isCommonColumn(const QString &identifier)
{
    // Each identifier here needs a branch in make(); one without it would pass the first test
    // there and still end in the final null.
    static const QSet<QString> identifiers {
        VKTTableColumnName,       VKTTableColumnNumber,           VKTTableColumnIcon,
        VKTTableColumnComments,   VKTTableColumnCreator,          VKTTableColumnCreationDate,
        VKTTableColumnModifier,   VKTTableColumnModificationDate, VKTTableColumnGroups,
        VKTTableColumnGroupCount,
    };
    return identifiers.contains(identifier);
}

std::unique_ptr<VKTEntitiesColumnController> make(VKTEntitiesArea *area, const QString &identifier)
{
    // The area is tested first because its entity type is needed for the last test. A null result
    // covers all three cases, so the caller cannot tell an unknown column from one that does not
    // apply.
    if (!area || !isCommonColumn(identifier)
        || !VKTEntitiesColumnController::appliesToEntityType(identifier, entityTypeOf(area)))
        return nullptr;
    const QString &id = identifier;
    const auto names = Comparison::NumericCaseDiacriticInsensitive;
    if (id == VKTTableColumnName)
        return std::make_unique<VKTNameColumnController>(area, id);
    if (id == VKTTableColumnIcon)
        return std::make_unique<IconColumnController>(area, id);
    if (id == VKTTableColumnNumber) {
        // The applicability table lets only types 3 and 6 get this far, so the second value of
        // each choice below is the one for type 3. Quotation lists differ in both keys, in
        // alignment, and in having 50 instead of 26 in the spec.
        const bool quotations = isQuotationList(area);
        return std::make_unique<NumberColumnController>(
            area, id, quotations ? u"documentAndQuotationNumber"_s : u"number"_s,
            quotations ? u"sortableObject"_s : u"number"_s,
            quotations ? Platform::TextAlignment::Left : Platform::TextAlignment::Right,
            TextColumnSpec { "#", "Number", 26, quotations ? 50.0 : 26.0, -1 });
    }
    if (id == VKTTableColumnGroupCount) {
        auto controller = std::make_unique<NumberColumnController>(
            area, id, u"groupCount"_s, u"groupCount"_s, Platform::TextAlignment::Right,
            TextColumnSpec { "Number of Groups", "Number of Groups", 30, 30, -1 });
        controller->setHeaderImage(u"VKTNewIcon_TableHeader_CodeGroup"_s,
                                   Platform::TextAlignment::Right);
        return controller;
    }
    if (id == VKTTableColumnComments)
        return std::make_unique<KeyPathColumnController>(
            area, id, u"currentComment.displayPlainText"_s, names, commentSpec);
    if (id == VKTTableColumnCreator)
        return std::make_unique<KeyPathColumnController>(area, id, u"creatingUser.name"_s, names,
                                                         creatorSpec);
    if (id == VKTTableColumnModifier)
        return std::make_unique<KeyPathColumnController>(area, id, u"modifyingUser.name"_s, names,
                                                         modifierSpec);
    // Dates use the plain comparison; the numeric, case-insensitive one chosen for names is meant
    // for text.
    if (id == VKTTableColumnCreationDate)
        return std::make_unique<DateColumnController>(area, id, VKTEntityAttributes::creationDate(),
                                                      Comparison::Plain, creationDateSpec);
    if (id == VKTTableColumnModificationDate)
        return std::make_unique<DateColumnController>(area, id,
                                                      VKTEntityAttributes::modificationDate(),
                                                      Comparison::Plain, modificationDateSpec);
    if (id == VKTTableColumnGroups)
        return std::make_unique<KeyPathColumnController>(area, id, u"groupsAsString"_s, names,
                                                         groupsSpec);
    return nullptr;
}

// The title's advance plus 8, but at least the floor. With a floor of 30, a title 20 wide gives 28
// and so returns 30, while one 61.5 wide returns 69.5.
double headerFittedWidth(const QString &title, const QFont &font, double floor)
{
    return std::max(QFontMetricsF(font).horizontalAdvance(title) + 8.0, floor);
}

// With points at zero or below, the picture keeps its own size. The image goes into the header as
// an attachment in an attributed string, so the provider set last is what supplies the picture
// when the header is drawn.
void showHeaderImage(Platform::TableColumn &column, const QString &imageName,
                     Platform::TextAlignment alignment, double points)
{
    QImage image = VKTEntityIcons::namedIcon(imageName);
    if (points > 0 && !image.isNull()) {
        // A resized copy: the shared picture stays as it is.
        const qreal ratio = image.devicePixelRatio();
        // Points are turned into device pixels: 16 points at a ratio of 2 make a box of 32 by 32
        // pixels, and the longer side fills it. Setting the ratio on the copy afterwards makes
        // those 32 pixels count as 16 points again.
        const int pixels = qRound(points * ratio);
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(ratio);
    }
    Platform::TableHeaderCell *header = column.headerCell();
    header->setObjectValue(QVariant::fromValue(VKTEntityView::attributedStringWithImage(image)));
    header->setAlignment(alignment);
    // The picture at its size in points, as the lists' own cells draw their titles' pictures.
    header->setAttachmentImageProvider(&VKTEntityView::imageOfAttachment);
}

} // namespace VKTEntitiesCommonColumns

VKTEntitiesImageCell::VKTEntitiesImageCell(bool scalesDown)
    : m_scalesDown(scalesDown)
{ }

// Centres the picture in the frame and never enlarges it. With scaling on, a picture of 32 by 16
// in a frame of 16 by 16 shrinks to 16 by 8, leaving 4 above and below; with scaling off it keeps
// its size and may reach past the frame.
void VKTEntitiesImageCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                 Platform::View *)
{
    const QImage image = objectValue().value<QImage>();
    if (image.isNull())
        return;
    const QRectF bounds = frame.toQRectF();
    // Size in points rather than pixels, so that it can be compared with the frame on a
    // high-density screen.
    QSizeF size = image.deviceIndependentSize();
    if (m_scalesDown && (size.width() > bounds.width() || size.height() > bounds.height()))
        size.scale(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(bounds.center());
    painter.drawImage(target, image);
}

// --- Name ------------------------------------------------------------------------------------

VKTNameColumnController::VKTNameColumnController(VKTEntitiesArea *area, const QString &identifier)
    : VKTEntitiesColumnController(area, identifier)
{ }

// Depends on the list's entity type alone, so the answer is the same for every row.
bool VKTNameColumnController::supportsRenaming() const
{
    return isRenamableType(entityTypeOf(entitiesArea()));
}

std::unique_ptr<Platform::TableColumn> VKTNameColumnController::loadColumn()
{
    auto column = std::make_unique<Platform::TableColumn>(identifier());
    column->setTitle(u"Name"_s);
    column->setHeaderToolTip(u"Name"_s);
    auto cell = textCell();
    // The cell stays editable for good; whether names can be edited at the moment is carried by
    // the column's flag, which editabilityDidChange() updates.
    cell->setEditable(true);
    column->setDataCell(std::move(cell));
    VKTEntitiesArea *area = entitiesArea();
    column->setEditable(supportsRenaming() && area && area->isEditable());
    column->setMinWidth(30);
    column->setWidth(220);
    column->setSortDescriptorPrototype(sortDescriptorAscending(true));
    return column;
}

// Uses the same key as fetchBlockForEntity(), so rows are ordered by the text they show. If one of
// the two changes, the other has to follow.
std::optional<Platform::SortDescriptor>
VKTNameColumnController::sortDescriptorAscending(bool ascending)
{
    return Platform::SortDescriptor(isQuotationList(entitiesArea()) ? u"displayName"_s : u"name"_s,
                                    ascending, Comparison::NumericCaseDiacriticInsensitive);
}

// Runs the fetch block at once. A missing name becomes an empty string, so a row with an entity
// has a string value in any case.
QVariant VKTNameColumnController::objectValueForEntity(VKTEntity *entity, qint64)
{
    if (!entity)
        return {};
    const QVariant name = fetchBlockForEntity(entity)();
    return name.isValid() ? QVariant(name.toString()) : QVariant(QString());
}

// The data cell is reused from row to row, so ordinary rows must set their colour too; otherwise
// they would keep the grey or network colour of a row drawn earlier. An unchanged colour is not
// set again.
void VKTNameColumnController::willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity,
                                              qint64)
{
    const QColor color = textColorForEntity(entity);
    if (cell->textColor() != color)
        cell->setTextColor(color);
}

// Works before and after the table has taken the column, because tableColumn() builds it if needed
// and keeps returning the same one. Making the list editable does not unlock types that cannot be
// renamed.
void VKTNameColumnController::editabilityDidChange(bool editable)
{
    if (Platform::TableColumn *column = tableColumn())
        column->setEditable(editable && supportsRenaming());
}

// True lets the editor close and false keeps it open. The checks run from cheap to costly, and an
// action is performed only for a text that differs from the one shown.
bool VKTNameColumnController::acceptObjectValue(const QVariant &value, VKTEntity *entity, qint64,
                                                Platform::Error *error)
{
    if (!entity)
        return false;
    if (!supportsRenaming()) {
        TAVREL_SOFT_ASSERT_MSG(false,
                               u"Unsupported entity type: %1"_s.arg(entityTypeOf(entitiesArea())),
                               return false);
    }
    // An editor closed on what the row shows renames nothing: a quotation without a name of its
    // own shows a stand-in ("Quotation 1:1", its text), which must not become its name.
    const QVariant shown = fetchBlockForEntity(entity)();
    if (shown.isValid() && value.toString() == shown.toString())
        return true;
    // A name that could not be fetched is not compared, so the typed value goes straight to the
    // action.
    return updateBlockForEntity(entity)(value, error);
}

// The entity must not be null, since its ID is read here and not in the block. The block captures
// neither the controller nor the entity, so it may outlive both: it gives an empty variant once
// m_alive has expired, the area is gone, or the area has no context.
VKTNameColumnController::FetchBlock VKTNameColumnController::fetchBlockForEntity(VKTEntity *entity)
{
    const Platform::ObjectID objectID = entity->objectID();
    QPointer<VKTEntitiesArea> area(entitiesArea());
    std::weak_ptr<bool> alive = m_alive;
    return [objectID, area, alive]() -> QVariant {
        if (alive.expired() || !area || !area->managedObjectContext())
            return {};
        Platform::ManagedObject *object = area->managedObjectContext()->objectWithID(objectID);
        if (!object)
            return {};
        return object->valueForKey(isQuotationList(area) ? u"displayName"_s : u"name"_s);
    };
}

// Guarded like the fetch block, with false in place of the empty variant. False comes with an
// error only if an action was performed and returned a result; in the other cases the error is
// left as it was.
VKTNameColumnController::UpdateBlock
VKTNameColumnController::updateBlockForEntity(VKTEntity *entity)
{
    const Platform::ObjectID objectID = entity->objectID();
    QPointer<VKTEntitiesArea> area(entitiesArea());
    std::weak_ptr<bool> alive = m_alive;
    return [objectID, area, alive](const QVariant &value, Platform::Error *error) {
        if (alive.expired() || !area || !area->managedObjectContext())
            return false;
        // Null if the object is missing or is not a VKTEntity; renameActionForEntity() then
        // returns null for every type that needs the entity.
        auto *renamed
            = dynamic_cast<VKTEntity *>(area->managedObjectContext()->objectWithID(objectID));
        const VKTActionPtr action = VKTEntitiesCommonColumns::renameActionForEntity(
            entityTypeOf(area), renamed, value.toString());
        if (!action)
            return false;
        // A null result counts as a failure, just like one that has not completed.
        const VKTActionResultPtr result = performOnArea(area, action, nullptr);
        if (result && !result->hasNotCompleted())
            return true;
        if (error && result)
            *error = result->error();
        return false;
    };
}

// The ad hoc network test comes first, so its colour wins over the grey for content that cannot be
// loaded. A null entity gives an invalid colour.
QColor VKTNameColumnController::textColorForEntity(VKTEntity *entity)
{
    if (!entity)
        return {};
    if (VKTEntityView::entityIsAdHocNetwork(entity))
        return VKTInterfaceColor::adHocNetworkListing();
    return hasUnloadableContent(entity) ? VKTInterfaceColor::calibratedWhite_0_4_alpha_1_0()
                                        : VKTInterfaceColor::controlText();
}

// A quotation is judged by the document it reaches through its layer. If the layer or the document
// is missing, the answer is false and the name keeps its normal colour, as it does for types
// without a test here.
bool VKTNameColumnController::hasUnloadableContent(VKTEntity *entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        return !VKTDocumentView::isLoadable(*document);
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        const VKTLayer *layer = quotation->layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        return document && !VKTDocumentView::isLoadable(*document);
    }
    if (auto *memo = dynamic_cast<VKTMemo *>(entity))
        return !VKTMemoView::isLoadable(*memo);
    return false;
}
