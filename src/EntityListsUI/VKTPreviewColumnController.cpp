#include "EntityListsUI/VKTPreviewColumnController.h"

#include "Common/NSString+VKTLocalization.h"
#include "EntityLists/VKTEntitiesColumnIdentifiers.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ModelKit/Model/VKTEntity.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/View.h"
#include "Presentation/VKTEntity+VKTView.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using Comparison = Platform::SortDescriptor::Comparison;

namespace {
constexpr int titleStripHeight = 20;
} // namespace

// --- Cell view ------------------------------------------------------------------------------

VKTPreviewCellView::VKTPreviewCellView(std::unique_ptr<VKTEntityRowPreview> previewArea,
                                       QWidget *parent)
    : QWidget(parent)
    , m_previewArea(std::move(previewArea))
{
    m_strip = new QFrame(this);
    m_strip->setFrameShape(QFrame::Box);
    m_strip->setStyleSheet(
        u"QFrame { background-color: rgba(0, 0, 0, 26); border: 1px solid rgba(0, 0, 0, 77); }"_s);
    m_title = new QLabel(m_strip);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    m_title->setFont(font);
    m_title->setStyleSheet(u"QLabel { background: transparent; border: none; }"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_container = new QWidget(this);
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_previewArea)
        layout->addWidget(m_previewArea->view());
    layoutParts();
}

VKTPreviewCellView::~VKTPreviewCellView()
{
    // The preview unloads its view only once the view has left the cell.
    if (m_previewArea && m_previewArea->isViewLoaded())
        m_previewArea->view()->setParent(nullptr);
}

void VKTPreviewCellView::setFirstRow(bool firstRow)
{
    if (firstRow == m_firstRow)
        return;
    m_firstRow = firstRow;
    layoutParts();
}

void VKTPreviewCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void VKTPreviewCellView::layoutParts()
{
    // One point wider at each end; in the first row one point higher, so that its upper border
    // line lies outside the cell.
    const QRect strip = m_firstRow ? QRect(-1, -1, width() + 2, titleStripHeight + 1)
                                   : QRect(-1, 0, width() + 2, titleStripHeight);
    if (m_strip->geometry() != strip)
        m_strip->setGeometry(strip);
    m_title->setGeometry(QRect(8, 1, std::max(0, strip.width() - 16), strip.height() - 2));
    m_container->setGeometry(0, titleStripHeight, width(),
                             std::max(0, height() - titleStripHeight));
}

// --- Column ---------------------------------------------------------------------------------

VKTPreviewColumnController::VKTPreviewColumnController(VKTEntitiesArea *area,
                                                       const QString &identifier)
    : VKTEntitiesColumnController(area, identifier)
{ }

VKTPreviewColumnController::~VKTPreviewColumnController() = default;

std::unique_ptr<Platform::TableColumn> VKTPreviewColumnController::loadColumn()
{
    auto column = std::make_unique<Platform::TableColumn>(identifier());
    const QString title = VKTLocalization::VKTLocalizedString("Preview", u"Preview"_s);
    column->setTitle(title);
    column->setHeaderToolTip(title);
    // The cells are widgets of their own: the table's field editor never opens over them.
    column->setEditable(false);
    column->setMinWidth(30);
    VKTEntitiesArea *area = entitiesArea();
    column->setWidth(area && area->tableView() ? area->tableView()->viewport()->width() : 0);
    column->setResizingMask(Platform::TableColumn::AutoresizingMask);
    column->setSortDescriptorPrototype(sortDescriptorAscending(true));
    return column;
}

std::optional<Platform::SortDescriptor>
VKTPreviewColumnController::sortDescriptorAscending(bool ascending)
{
    VKTEntitiesArea *area = entitiesArea();
    const VKTEntityType type = area ? area->resultType().entityType : 0;
    switch (type) {
    case VKTEntityTypeDocument:
        return Platform::SortDescriptor(u"number"_s, ascending);
    case VKTEntityTypeQuotation:
        return Platform::SortDescriptor(u"sortableObject"_s, ascending);
    case 9:
        return std::nullopt;
    default:
        return Platform::SortDescriptor(u"name"_s, ascending,
                                        Comparison::NumericCaseDiacriticInsensitive);
    }
}

QVariant VKTPreviewColumnController::objectValueForEntity(VKTEntity *, qint64)
{
    // The row is its cell widget; nothing is painted under it.
    return {};
}

QWidget *VKTPreviewColumnController::viewForEntity(VKTEntity *, qint64)
{
    VKTEntitiesArea *area = entitiesArea();
    if (!area || !area->tableView())
        return nullptr;
    if (QWidget *reused = area->tableView()->makeViewWithIdentifier(identifier()))
        return reused;
    std::unique_ptr<VKTEntityRowPreview> preview
        = VKTEntityRowPreview::make(area->projectController(), Qt::transparent);
    VKTEntityRowPreview *made = preview.get();
    preview->setClickHandler([this, made](QMouseEvent *) { return previewWasClicked(made); });
    auto *cell = new VKTPreviewCellView(std::move(preview), area->tableView()->viewport());
    cell->resize(area->tableView()->viewport()->width(), 110);
    Platform::TableView::setIdentifierOfView(cell, identifier());
    return cell;
}

void VKTPreviewColumnController::updateView(QWidget *view, VKTEntity *entity, qint64 row)
{
    auto *cell = qobject_cast<VKTPreviewCellView *>(view);
    if (!cell || !entity)
        return;
    cell->setFirstRow(row == 0);
    QString title = VKTEntityView::titleForEntity(entity);
    const QVariant number = VKTEntityView::numberOfEntity(entity);
    if (number.isValid() && !number.toString().isEmpty())
        title = u"%1 %2"_s.arg(number.toString(), title);
    if (cell->titleField()->text() != title)
        cell->titleField()->setText(title);
    if (cell->previewArea() && cell->previewArea()->entity() != entity)
        cell->previewArea()->setEntity(entity);
}

bool VKTPreviewColumnController::previewWasClicked(VKTEntityRowPreview *preview)
{
    VKTEntitiesArea *area = entitiesArea();
    VKTEntity *entity = preview ? preview->entity() : nullptr;
    if (!area || !entity)
        return true;
    if (VKTTableView *table = area->tableView())
        table->setFocus(Qt::MouseFocusReason);
    // The keys held now, not the event's.
    const Platform::ModifierFlags flags = Platform::ModifierSource::currentFlags();
    const bool shift = flags.testFlag(Platform::ModifierFlag::Shift);
    const bool command = flags.testFlag(Platform::ModifierFlag::Command);
    if (command) {
        QList<VKTEntity *> selection = area->selectedEntities();
        if (selection.contains(entity))
            selection.removeAll(entity);
        else
            selection.prepend(entity);
        area->setSelectedEntities(selection);
    } else if (shift) {
        std::optional<QList<VKTIndexPath>> paths;
        if (area->entitiesController())
            paths = area->entitiesController()->indexPathsForObject(entity);
        const Platform::IndexSet rows
            = paths ? area->rowsForIndexPaths(*paths) : Platform::IndexSet();
        VKTTableView *table = area->tableView();
        if (table && !rows.isEmpty() && !table->selectedRowIndexes().isEmpty()) {
            const qint64 first = table->selectedRowIndexes().firstIndex();
            const qint64 clicked = rows.firstIndex();
            table->selectRowIndexes(Platform::IndexSet(Platform::Range(
                                        std::min(first, clicked),
                                        std::max(first, clicked) - std::min(first, clicked) + 1)),
                                    false);
        }
    } else {
        area->setSelectedEntities({ entity });
    }
    return !shift && !command;
}
