#pragma once

#include "InterfaceUI/ColorChooser/VKTColorChooserCell.h"
#include "Platform/AppKit/View.h"

#include <QPointer>

/*!
    \brief A small control that draws a colour reference as a dot (optionally with its name) and
    sends its action when clicked: a release inside the control, with an action set, sends it to
    the target (null: the responder chain) with the control as sender. The tool tip is the
    colour's name.

    Locations of clicks are taken in the control's own coordinates, from the event the control
    received, whatever window it lies in (an inspector panel, a popover).
*/
class VKTColorChooser : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTColorChooser(QWidget *parent = nullptr);
    ~VKTColorChooser() override;

    VKTColorChooserCell &cell() { return m_cell; }
    const VKTColorChooserCell &cell() const { return m_cell; }

    QVariant objectValue() const { return m_cell.objectValue(); }
    void setObjectValue(const QVariant &value);
    bool showsLabel() const { return m_cell.showsLabel(); }
    void setShowsLabel(bool shows);
    Platform::ManagedObjectContext *managedObjectContext() const
    {
        return m_cell.managedObjectContext();
    }
    void setManagedObjectContext(Platform::ManagedObjectContext *context);
    void setControlSize(Platform::ControlSize size);

    QString action() const { return m_action; }
    void setAction(const QString &selector) { m_action = selector; }
    Platform::Responder *target() const;
    void setTarget(Platform::Responder *target);

    void updateToolTip();
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    VKTColorChooserCell m_cell;
    QString m_action;
    Platform::Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
};
