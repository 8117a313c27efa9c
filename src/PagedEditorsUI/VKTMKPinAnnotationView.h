#pragma once

#include "PagedEditorsUI/VKTMKMapView.h"
#include "Platform/AppKit/DraggingDestination.h"

#include <QColor>

namespace Platform {
class Menu;
class Pasteboard;
} // namespace Platform

/*!
    \brief Who receives what is dropped on the pins of a map and builds their context menus.
*/
class VKTDropReceiveDelegate
{
public:
    virtual ~VKTDropReceiveDelegate();
    virtual void handleDropEvent(Platform::Pasteboard *pasteboard,
                                 const VKTMKAnnotationPtr &annotation)
        = 0;
    virtual void handleDropFromInsertEvent(Platform::Pasteboard *pasteboard,
                                           const VKTMKAnnotationPtr &annotation)
        = 0;
    // Made for one click: the caller shows and then deletes it.
    virtual Platform::Menu *insertionMenu() = 0;
    virtual Platform::Menu *menuForAnnotation(const VKTMKAnnotationPtr &annotation) = 0;
};

/*!
    \brief A pin on the map: its image in the tint colour with the tip at the annotation's
    point, a click selects it, a drag moves it when it is draggable (the map reports the drag
    states to its delegate).

    \note Main thread; the map owns its pin views.
*/
class VKTMKPinAnnotationView : public Platform::View
{
    Q_OBJECT

public:
    static constexpr QSizeF PinSize { 28, 36 };

    VKTMKPinAnnotationView(const VKTMKAnnotationPtr &annotation, const QString &reuseIdentifier,
                           QWidget *parent = nullptr);
    ~VKTMKPinAnnotationView() override;

    VKTMKAnnotationPtr annotation() const { return m_annotation; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QColor pinTintColor() const { return m_tint; }
    void setPinTintColor(const QColor &color);
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    VKTMKAnnotationDragState dragState() const { return m_dragState; }
    // Whether a press on the pin has not been released yet (a click or a drag under way).
    bool isHeldByMouse() const
    {
        return m_pressed || m_dragState != VKTMKAnnotationDragState::None;
    }
    // Where the pin's tip lies in the view.
    static QPointF tipOffset();

    VKTMKMapView *mapView() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    virtual Platform::Menu *menuForPin() { return nullptr; }
    // The pointer moved over the pin without a button.
    virtual void hoverAt(const QPointF &) { }

private:
    void setDragState(VKTMKAnnotationDragState state);

    VKTMKAnnotationPtr m_annotation;
    QString m_reuseIdentifier;
    QColor m_tint;
    QImage m_image;
    bool m_draggable = false;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_pressed = false;
    QPointF m_pressPosition;
    VKTMKAnnotationDragState m_dragState = VKTMKAnnotationDragState::None;
};

/*!
    \brief The insert marker: a pin that takes drops of entities (link operation) for its
    delegate and shows the delegate's insertion menu.
*/
class VKTMKInsertPinAnnotationView : public VKTMKPinAnnotationView,
                                     public Platform::DraggingDestination
{
    Q_OBJECT

public:
    VKTMKInsertPinAnnotationView(const VKTMKAnnotationPtr &annotation,
                                 const QString &reuseIdentifier, QWidget *parent = nullptr);
    ~VKTMKInsertPinAnnotationView() override;

    VKTDropReceiveDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTDropReceiveDelegate *delegate) { m_delegate = delegate; }

    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    void draggingExited(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;

protected:
    Platform::Menu *menuForPin() override;
    bool carriesEntities(const Platform::DraggingInfo &info) const;

private:
    VKTDropReceiveDelegate *m_delegate = nullptr;
};

/*!
    \brief A quotation's pin: red, dark red while selected (only when enabled), the open hand
    while the pointer is over it (only when enabled), drops for its quotation and the
    delegate's menu of the pin.
*/
class VKTMKQuotationPinAnnotationView : public VKTMKInsertPinAnnotationView
{
    Q_OBJECT

public:
    static QColor selectedColor();

    VKTMKQuotationPinAnnotationView(const VKTMKAnnotationPtr &annotation,
                                    const QString &reuseIdentifier, QWidget *parent = nullptr);

    void setSelected(bool selected) override;
    // Where the pointer counts as over the pin: the bounds moved in by a tenth from the top
    // left, less 15 points at the right (the pin's shadow).
    QRectF trackingRect() const;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    bool prepareForDragOperation(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hoverAt(const QPointF &position) override;
    Platform::Menu *menuForPin() override;

private:
    void setHovering(bool hovering);
    bool m_hovering = false;
};
