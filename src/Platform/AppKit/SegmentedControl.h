#pragma once

#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/AppKit/View.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QMouseEvent;
class QTimer;

namespace Platform {

class Menu;
class Responder;

// How the segments of a segmented control keep their selection.
enum class SegmentSwitchTracking : int { SelectOne = 0, SelectAny = 1, Momentary = 2 };

/*!
    \brief What a segmented control draws and keeps per segment: label, width, menu, tag,
    selection and enabled state.

    Segments are numbered from 0. A width of 0 sizes the segment to its label. A segment's menu
    is not owned (its owner keeps it alive; the cell holds it through a QPointer). Subclasses
    draw segments their own way by overriding drawSegment(); the default draws a bordered box per
    segment with the label centred and the selected ones shaded.

    \note Main thread only.
*/
class SegmentedCell : public TextFieldCell
{
public:
    SegmentedCell();
    ~SegmentedCell() override;

    int segmentCount() const { return int(m_segments.size()); }
    // Keeps the first segments; new ones are empty.
    void setSegmentCount(int count);

    QString labelForSegment(int segment) const;
    void setLabel(const QString &label, int segment);
    double widthForSegment(int segment) const;
    void setWidth(double width, int segment);
    Menu *menuForSegment(int segment) const;
    void setMenu(Menu *menu, int segment);
    qint64 tagForSegment(int segment) const;
    void setTag(qint64 tag, int segment);
    bool isSelectedForSegment(int segment) const;
    void setSelected(bool selected, int segment);
    bool isEnabledForSegment(int segment) const;
    void setEnabled(bool enabled, int segment);

    // The selected segment (the last one selected under SelectAny); -1 for none.
    int selectedSegment() const;
    void setSelectedSegment(int segment);
    SegmentSwitchTracking trackingMode() const { return m_trackingMode; }
    void setTrackingMode(SegmentSwitchTracking mode) { m_trackingMode = mode; }
    // The segment being pressed; -1 for none.
    int highlightedSegment() const { return m_highlightedSegment; }
    void setHighlightedSegment(int segment) { m_highlightedSegment = segment; }

    // Seconds a press must last before a segment's menu opens; 0.5 by default.
    virtual double menuDelayForSegment(int segment) const;
    // The width a segment takes: its own, or its label's width in the cell's font plus 12.
    double effectiveWidthForSegment(int segment) const;

    // Draws every segment side by side, from the left edge of \a frame.
    void drawWithFrame(QPainter &painter, const Rect &frame, View *view) override;
    // Draws segment \a segment in \a frame (bounds coordinates of \a view).
    virtual void drawSegment(QPainter &painter, int segment, const Rect &frame, View *view);

private:
    struct Segment
    {
        QString label;
        double width = 0;
        QPointer<Menu> menu;
        qint64 tag = 0;
        bool selected = false;
        bool enabled = true;
    };

    QList<Segment> m_segments;
    SegmentSwitchTracking m_trackingMode = SegmentSwitchTracking::SelectOne;
    int m_lastSelected = -1;
    int m_highlightedSegment = -1;
};

/*!
    \brief A row of segments that acts as one control, drawn by its cell (SegmentedCell or a
    subclass given to the constructor).

    A press on a segment highlights it; released inside, the segment is selected as the tracking
    mode says (a momentary control selects it only for the action) and the control sends its
    action to the target, or along the responder chain without one, with itself as sender. A
    segment whose menu has items opens the menu under the segment once the press has lasted the
    cell's menu delay; a release before then is a click. A disabled control or segment does
    nothing.

    Context menus: a right click, or a left click with Ctrl, asks menuForEvent(), which by
    default answers the control's own menu (setContextMenu(); none unless set); an answer pops up
    at the pointer and the click goes no further.

    viewWillDraw() runs before every paint, so a subclass can fix its segments' widths there.
    The control draws flipped (y down from the top).

    \note Main thread only. The cell is owned by the control.
*/
class SegmentedControl : public View
{
    Q_OBJECT

public:
    explicit SegmentedControl(const Rect &frame = {}, QWidget *parent = nullptr);
    SegmentedControl(std::unique_ptr<SegmentedCell> cell, const Rect &frame,
                     QWidget *parent = nullptr);
    ~SegmentedControl() override;

    SegmentedCell *cell() const { return m_cell.get(); }

    // The cell's segment properties; each change redraws.
    int segmentCount() const { return m_cell->segmentCount(); }
    void setSegmentCount(int count);
    QString labelForSegment(int segment) const { return m_cell->labelForSegment(segment); }
    void setLabel(const QString &label, int segment);
    double widthForSegment(int segment) const { return m_cell->widthForSegment(segment); }
    void setWidth(double width, int segment);
    Menu *menuForSegment(int segment) const { return m_cell->menuForSegment(segment); }
    void setMenu(Menu *menu, int segment);
    int selectedSegment() const { return m_cell->selectedSegment(); }
    void setSelectedSegment(int segment);

    // The font and control size given to the cell.
    void setFont(const QFont &font);
    void setControlSize(ControlSize size);

    // Held weakly; null sends along the responder chain.
    Responder *target() const;
    void setTarget(Responder *target);
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    // Not owned.
    Menu *contextMenu() const { return m_contextMenu; }
    void setContextMenu(Menu *menu) { m_contextMenu = menu; }

    // The segment whose drawn rectangle holds \a point (bounds coordinates); -1 for none.
    virtual int segmentAtPoint(const Point &point) const;
    // Each segment's rectangle as drawn: side by side from the left, the bounds' height.
    Rect rectForSegment(int segment) const;

    // Press handling as described above; subclasses call it for presses they do not take.
    virtual void mouseDown(QMouseEvent *event);
    // The menu for a context click; \a event is the press (right button, or left with Ctrl).
    virtual Menu *menuForEvent(QMouseEvent *event);
    // Runs before each paint; nothing by default.
    virtual void viewWillDraw() { }

    // Sends the action now (with the current selection).
    void sendAction();

protected:
    void drawRect(QPainter &painter, const Rect &dirtyRect) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void openMenuOfTrackedSegment();

    std::unique_ptr<SegmentedCell> m_cell;
    Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
    QString m_action;
    QPointer<Menu> m_contextMenu;
    int m_trackedSegment = -1;
    bool m_trackedInside = false;
    QTimer *m_menuTimer = nullptr; // child
};

} // namespace Platform
