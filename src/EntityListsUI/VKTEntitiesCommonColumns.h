#pragma once

#include "Actions/VKTAction.h"
#include "EntityListsUI/VKTEntitiesColumnController.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <functional>

namespace Platform {
class Error;
}

/*!
    \brief The columns most kinds of entity share: Name, Number, Icon, Comment, Creator, Creation
    Date, Modifier, Modification Date, Groups and Number of Groups.

    Each column exists only for the entity types it applies to (make() answers null for the
    others). Values are read from the entity by key path and painted by the column's data cell;
    only Name edits: the typed name renames the entity through the rename action of its kind.
*/
namespace VKTEntitiesCommonColumns {

// The rename action of \a entity as an entity of \a type (its own action per kind: project,
// document, user, quotation, memo, code, relation, group, network), or null for other kinds.
VKTActionPtr renameActionForEntity(VKTEntityType type, VKTEntity *entity, const QString &name);

// Whether \a identifier names one of the ten common columns.
bool isCommonColumn(const QString &identifier);
// The controller of the common column \a identifier for \a area's entity type; null when the
// column does not apply to it or is not a common one.
std::unique_ptr<VKTEntitiesColumnController> make(VKTEntitiesArea *area, const QString &identifier);

// The minimum width of a column sized by its header: the title in \a font plus 8, raised to
// \a floor.
double headerFittedWidth(const QString &title, const QFont &font, double floor);

// Makes \a column's header show the picture \a imageName alone (as an attributed title), placed
// as \a alignment says, \a points wide and high (0: the picture's own size); its tool tip keeps
// the column's name.
void showHeaderImage(Platform::TableColumn &column, const QString &imageName,
                     Platform::TextAlignment alignment, double points = 0);

} // namespace VKTEntitiesCommonColumns

// A data cell that paints an image value centred, scaled down proportionally when asked (never
// up), and nothing for other values.
class VKTEntitiesImageCell : public Platform::TextFieldCell
{
public:
    explicit VKTEntitiesImageCell(bool scalesDown);
    bool scalesDown() const { return m_scalesDown; }
    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;

private:
    bool m_scalesDown;
};

/*!
    \brief The Name column: the entity's name ("displayName" in quotation lists) in a text cell
    that edits in place when the list is editable, and its colour (grey for an entity whose
    content cannot be loaded, the ad-hoc network colour for ad-hoc networks).

    A typed name goes to the update block, which renames the entity with the rename action of the
    list's entity type, performed on the list; a refused name answers false with the action's
    error, the store keeps the old name and the editor stays open. Both blocks find the entity
    again by its object ID in the list's context each time they run, so a cell that served another
    entity before always edits the entity of its row.

    A list of another entity type (2, 5, 13, 14) shows the name read-only, after the soft
    assertion "Unsupported entity type: %@".
*/
class VKTNameColumnController : public VKTEntitiesColumnController
{
public:
    using FetchBlock = std::function<QVariant()>;
    using UpdateBlock = std::function<bool(const QVariant &value, Platform::Error *error)>;

    VKTNameColumnController(VKTEntitiesArea *area, const QString &identifier);

    std::unique_ptr<Platform::TableColumn> loadColumn() override;
    std::optional<Platform::SortDescriptor> sortDescriptorAscending(bool ascending) override;
    QVariant objectValueForEntity(VKTEntity *entity, qint64 row) override;
    void willDisplayCell(Platform::TextFieldCell *cell, VKTEntity *entity, qint64 row) override;
    bool acceptObjectValue(const QVariant &value, VKTEntity *entity, qint64 row,
                           Platform::Error *error) override;
    void editabilityDidChange(bool editable) override;

    // The blocks of \a entity's cell (a weak hold on the controller, the entity by object ID).
    FetchBlock fetchBlockForEntity(VKTEntity *entity);
    UpdateBlock updateBlockForEntity(VKTEntity *entity);
    // Whether names of the list's entity type can be renamed here.
    bool supportsRenaming() const;
    // The colour of \a entity's name: the control text colour (invalid: the cell's own), the
    // grey of white 0.4 for content that cannot be loaded, the ad-hoc network colour.
    static QColor textColorForEntity(VKTEntity *entity);
    // Whether \a entity's content cannot be shown: a document, a quotation's document or a memo
    // that is not loadable.
    static bool hasUnloadableContent(VKTEntity *entity);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
