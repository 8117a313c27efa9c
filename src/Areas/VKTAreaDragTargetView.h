#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/DraggingDestination.h"

#include <QPointer>

class VKTArea;
class VKTAreaDragTargetView;

// The overlay's questions to its host (side codes as VKTAreaSide: 0 above, 1 below, 2 left,
// 3 right, 4 into the tabs).
class VKTAreaDragTargetViewDelegate
{
public:
    virtual ~VKTAreaDragTargetViewDelegate();
    virtual bool areaDragTargetViewShouldDragArea(VKTAreaDragTargetView *view, VKTArea *area,
                                                  VKTArea *target, quint64 side)
        = 0;
    virtual void areaDragTargetViewDidDragArea(VKTAreaDragTargetView *view, VKTArea *area,
                                               VKTArea *target, quint64 side)
        = 0;
};

/*!
    \brief The transparent overlay an area host shows over its tree while a tab is dragged: it
    takes drags of VKTTabbedBarPboardType, finds the area and side under the pointer where the
    dragged area would go, highlights that side and reports the drop to its delegate.

    Bands: an area at depth d (the root 1, its children 2, ...) has bands of 8 × d points along
    its edges; outer areas are tested first, so the outermost 8 points of an edge are the root's.
    A split stacking its children offers only its left and right bands, one placing them side by
    side only its top and bottom bands. The middle of a compound area that holds no compound
    child under the pointer means its tabs (side 4); the 1-point divider before a compound child
    (other than the first child) is no target, and neither is the inside of a leaf. Points are in
    Platform::View coordinates; area views are unflipped, so side 0 is the top band.

    The dragged area is found only for a drag of this process whose source is a VKTTabbedBar
    whose delegate is a tab area, with a payload that is a keyed archive of a whole number below
    the tab area's number of children (draggedAreaForSource()); any other drag has no target.

    \note Main thread.
*/
class VKTAreaDragTargetView : public WZView, public Platform::DraggingDestination
{
    Q_OBJECT

public:
    explicit VKTAreaDragTargetView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTAreaDragTargetView() override;

    VKTArea *area() const;
    void setArea(VKTArea *area);
    VKTAreaDragTargetViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTAreaDragTargetViewDelegate *delegate) { m_delegate = delegate; }
    VKTArea *sourceArea() const;
    VKTArea *targetArea() const;
    quint64 targetSide() const { return m_targetSide; }
    bool isTargetActive() const { return m_targetActive; }

    // The band thickness of \a area: 8 points per level of its index path (8 for the root).
    static double bandThickness(const VKTArea *area);
    // The child a tab drag names: \a source must be a VKTTabbedBar whose delegate is a tab area,
    // \a data a keyed archive of a whole number below that tab area's number of children.
    static VKTArea *draggedAreaForSource(QObject *source, const QByteArray &data);

    // Finds the target for \a point (this view's coordinates) and redisplays when it changed.
    void updateDragTargetForPoint(const Platform::Point &point);

    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    void draggingExited(Platform::DraggingInfo &info) override;
    bool prepareForDragOperation(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;
    void concludeDragOperation(Platform::DraggingInfo &info) override;

    // Entering with a source and a payload as a drag would bring them (for the drag itself and
    // the tests): answers as draggingEntered().
    Platform::DragOperation enterWithSource(QObject *source, const QByteArray &data,
                                            const Platform::Point &point);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    bool testSide(VKTArea *area, quint64 side, const Platform::Rect &band,
                  const Platform::Point &point);
    Platform::Point locationOf(const Platform::DraggingInfo &info) const;

    QPointer<VKTArea> m_area;
    VKTAreaDragTargetViewDelegate *m_delegate = nullptr;
    QPointer<VKTArea> m_sourceArea;
    QPointer<VKTArea> m_targetArea;
    quint64 m_targetSide = 4;
    bool m_targetActive = false;
};
