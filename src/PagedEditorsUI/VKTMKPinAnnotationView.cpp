/*
 * Draws map pins as child widgets of the map and turns mouse, key, drag-and-drop and context-menu
 * events into calls on that map or on a delegate. The base view keeps the press and drag state: a
 * press arms it, moves past a threshold start a drag, and the release ends the drag or counts as a
 * click. The insert marker adds drops of managed objects and a menu from its delegate. The
 * quotation pin builds on the marker with a selection tint, a hover cursor, and its own drop and
 * menu calls.
 */
#include "PagedEditorsUI/VKTMKPinAnnotationView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/DropTarget.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/Map/MapRenderer.h"
#include "Shell/VKTConstants.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

VKTDropReceiveDelegate::~VKTDropReceiveDelegate() = default;

VKTMKPinAnnotationView::VKTMKPinAnnotationView(const VKTMKAnnotationPtr &annotation,
                                               const QString &reuseIdentifier, QWidget *parent)
    : Platform::View(Platform::Rect(0, 0, PinSize.width(), PinSize.height()), parent)
    , m_annotation(annotation)
    , m_reuseIdentifier(reuseIdentifier)
    , m_tint(VKTInterfaceColor::red())
{
    setObjectName(u"pinAnnotationView"_s);
    // Moves must arrive with no button held, because mouseMoveEvent feeds them to hoverAt.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(PinSize.toSize());
}

VKTMKPinAnnotationView::~VKTMKPinAnnotationView() = default;

QPointF VKTMKPinAnnotationView::tipOffset()
{
    return Platform::MapRenderer::pinTip(PinSize);
}

// Null when the pin has no parent or sits in another kind of widget, so callers test the result
// before use.
VKTMKMapView *VKTMKPinAnnotationView::mapView() const
{
    return qobject_cast<VKTMKMapView *>(parentWidget());
}

void VKTMKPinAnnotationView::setPinTintColor(const QColor &color)
{
    if (m_tint == color)
        return;
    m_tint = color;
    // Dropping the cached image makes the next paintEvent render the pin in the new tint; an
    // unchanged tint returns earlier and keeps the cache.
    m_image = QImage();
    update();
}

void VKTMKPinAnnotationView::setSelected(bool selected)
{
    m_selected = selected;
}

void VKTMKPinAnnotationView::paintEvent(QPaintEvent *)
{
    const double ratio = devicePixelRatioF();
    // The image is also rebuilt when the device pixel ratio differs from the one it was rendered
    // for, as after a move to another screen.
    if (m_image.isNull() || m_image.devicePixelRatio() != ratio)
        m_image = Platform::MapRenderer::pinImage(m_tint, ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
}

void VKTMKPinAnnotationView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_enabled) {
        // An ignored press passes on to the parent widget, so the map can handle it.
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPosition = event->position();
    event->accept();
}

// The map hears of the new state together with the old one. Ending and Canceling last only for
// that report: the state then falls back to None, which lets the next press start a new drag.
void VKTMKPinAnnotationView::setDragState(VKTMKAnnotationDragState state)
{
    const VKTMKAnnotationDragState old = m_dragState;
    m_dragState = state;
    if (VKTMKMapView *map = mapView())
        map->pinViewDragStateChanged(this, state, old);
    if (state == VKTMKAnnotationDragState::Ending || state == VKTMKAnnotationDragState::Canceling)
        m_dragState = VKTMKAnnotationDragState::None;
}

void VKTMKPinAnnotationView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        hoverAt(event->position());
    if (!m_pressed || !m_draggable || !(event->buttons() & Qt::LeftButton))
        return;
    if (m_dragState == VKTMKAnnotationDragState::None) {
        // Small movements still count as a click. With a start distance of 10, an offset of (4, 5)
        // sums to 9 and is ignored, while (6, 4) reaches 10 and starts the drag.
        if ((event->position() - m_pressPosition).manhattanLength()
            < QApplication::startDragDistance())
            return;
        setDragState(VKTMKAnnotationDragState::Starting);
        // The map gets two reports in a row, None to Starting and then Starting to Dragging,
        // before the pin first moves.
        m_dragState = VKTMKAnnotationDragState::Dragging;
        if (VKTMKMapView *map = mapView())
            map->pinViewDragStateChanged(this, VKTMKAnnotationDragState::Dragging,
                                         VKTMKAnnotationDragState::Starting);
    }
    // Positions are relative to the pin, so adding the offset from the press point keeps the
    // grabbed spot under the cursor. A pin at (100, 50) pressed at (10, 10) with the mouse now at
    // (16, 13) goes to (106, 53).
    move((pos() + (event->position() - m_pressPosition)).toPoint());
    event->accept();
}

void VKTMKPinAnnotationView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragState == VKTMKAnnotationDragState::Dragging) {
        setDragState(VKTMKAnnotationDragState::Ending);
    } else if (VKTMKMapView *map = mapView()) {
        map->pinViewClicked(this);
    }
    event->accept();
}

void VKTMKPinAnnotationView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_dragState == VKTMKAnnotationDragState::Dragging) {
        // Clearing the press first stops later moves from dragging the pin again and keeps the
        // coming release from counting as a click.
        m_pressed = false;
        setDragState(VKTMKAnnotationDragState::Canceling);
        return;
    }
    Platform::View::keyPressEvent(event);
}

void VKTMKPinAnnotationView::contextMenuEvent(QContextMenuEvent *event)
{
    if (Platform::Menu *menu = menuForPin()) {
        // The menu is deleted once it hides, so menuForPin must hand over one that nobody uses
        // afterwards. The deletion is deferred, as the menu is still in use while it signals.
        QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        menu->popUpContextMenu(event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

// --- The insert marker ---

VKTMKInsertPinAnnotationView::VKTMKInsertPinAnnotationView(const VKTMKAnnotationPtr &annotation,
                                                           const QString &reuseIdentifier,
                                                           QWidget *parent)
    : VKTMKPinAnnotationView(annotation, reuseIdentifier, parent)
{
    // This is the same type that carriesEntities looks for on the pasteboard.
    registerForDraggedTypes({ VKTPasteboardTypeManagedObjects });
    new Platform::DropTarget(this, this);
}

VKTMKInsertPinAnnotationView::~VKTMKInsertPinAnnotationView() = default;

// Both conditions must hold: the source allows linking, and the pasteboard offers managed objects.
// A missing pasteboard gives false.
bool VKTMKInsertPinAnnotationView::carriesEntities(const Platform::DraggingInfo &info) const
{
    const Platform::Pasteboard *pasteboard = info.draggingPasteboard();
    return (info.draggingSourceOperationMask() & Platform::DragOperationLink) && pasteboard
        && pasteboard->types().contains(VKTPasteboardTypeManagedObjects);
}

Platform::DragOperation VKTMKInsertPinAnnotationView::draggingEntered(Platform::DraggingInfo &info)
{
    if (isEnabled() && carriesEntities(info)) {
        setCursor(Qt::DragLinkCursor);
        return Platform::DragOperationLink;
    }
    unsetCursor();
    return Platform::DragOperationNone;
}

void VKTMKInsertPinAnnotationView::draggingExited(Platform::DraggingInfo &)
{
    unsetCursor();
}

bool VKTMKInsertPinAnnotationView::performDragOperation(Platform::DraggingInfo &info)
{
    if (!carriesEntities(info))
        return false;
    if (m_delegate)
        m_delegate->handleDropFromInsertEvent(info.draggingPasteboard(), annotation());
    return true;
}

Platform::Menu *VKTMKInsertPinAnnotationView::menuForPin()
{
    return m_delegate ? m_delegate->insertionMenu() : nullptr;
}

// --- Quotation pins ---

QColor VKTMKQuotationPinAnnotationView::selectedColor()
{
    return VKTInterfaceColor::calibratedRed_0_6_green_0_25_blue_0_25_alpha_1_0();
}

VKTMKQuotationPinAnnotationView::VKTMKQuotationPinAnnotationView(
    const VKTMKAnnotationPtr &annotation, const QString &reuseIdentifier, QWidget *parent)
    : VKTMKInsertPinAnnotationView(annotation, reuseIdentifier, parent)
{
    setObjectName(u"quotationPinAnnotationView"_s);
    setPinTintColor(VKTInterfaceColor::red());
}

// A disabled pin ignores selecting and deselecting alike, keeping its state and tint. Otherwise
// the tint change is what triggers the repaint, since the base method only stores the flag.
void VKTMKQuotationPinAnnotationView::setSelected(bool selected)
{
    if (!isEnabled())
        return;
    VKTMKPinAnnotationView::setSelected(selected);
    setPinTintColor(selected ? selectedColor() : VKTInterfaceColor::red());
}

Platform::DragOperation VKTMKQuotationPinAnnotationView::draggingUpdated(Platform::DraggingInfo &)
{
    return Platform::DragOperationMove;
}

// Accepts without looking at the content; performDragOperation makes that check.
bool VKTMKQuotationPinAnnotationView::prepareForDragOperation(Platform::DraggingInfo &)
{
    return true;
}

bool VKTMKQuotationPinAnnotationView::performDragOperation(Platform::DraggingInfo &info)
{
    if (!carriesEntities(info))
        return false;
    if (delegate())
        delegate()->handleDropEvent(info.draggingPasteboard(), annotation());
    return true;
}

// Leaves out a tenth at the left and top and 15 units at the right, but reaches the bottom edge. A
// 40 by 40 view gives x from 4 to 25 and y from 4 to 40.
QRectF VKTMKQuotationPinAnnotationView::trackingRect() const
{
    const double w = width(), h = height();
    return QRectF(w / 10, h / 10, w - (w / 10 + 15), h - h / 10);
}

void VKTMKQuotationPinAnnotationView::setHovering(bool hovering)
{
    if (m_hovering == hovering || !isEnabled())
        return;
    m_hovering = hovering;
    // The map records the cursor for its own currentCursor, while the pin's widget cursor is set
    // separately below.
    if (VKTMKMapView *map = mapView())
        map->setCurrentCursor(hovering ? Platform::Cursor(Platform::Cursor::Kind::OpenHand)
                                       : Platform::Cursor::arrowCursor());
    if (hovering)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
}

void VKTMKQuotationPinAnnotationView::enterEvent(QEnterEvent *event)
{
    VKTMKInsertPinAnnotationView::enterEvent(event);
    // Entering the widget is not enough to hover, as the pointer may still be in the margin
    // outside trackingRect; later moves are tested through hoverAt.
    setHovering(trackingRect().contains(event->position()));
}

void VKTMKQuotationPinAnnotationView::hoverAt(const QPointF &position)
{
    setHovering(trackingRect().contains(position));
}

void VKTMKQuotationPinAnnotationView::leaveEvent(QEvent *event)
{
    VKTMKInsertPinAnnotationView::leaveEvent(event);
    setHovering(false);
}

Platform::Menu *VKTMKQuotationPinAnnotationView::menuForPin()
{
    return annotation() && delegate() ? delegate()->menuForAnnotation(annotation()) : nullptr;
}
