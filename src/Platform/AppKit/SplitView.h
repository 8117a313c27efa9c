#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Size.h"

#include <QColor>
#include <QPointer>

#include <optional>

namespace Platform {

class SplitView;

/*!
    \brief What a split view asks and tells its delegate. Every member has a default that leaves
    the split view's own behaviour in place.
*/
class SplitViewDelegate
{
public:
    virtual ~SplitViewDelegate();

    // The smallest and largest coordinate the divider \a dividerIndex may be moved to, given the
    // split view's own proposal.
    virtual double constrainMinCoordinate(SplitView *splitView, double proposedMinimum,
                                          qint64 dividerIndex)
    {
        return proposedMinimum;
    }
    virtual double constrainMaxCoordinate(SplitView *splitView, double proposedMaximum,
                                          qint64 dividerIndex)
    {
        return proposedMaximum;
    }
    // Lays the subviews out after the split view changed size; false (the default) leaves it
    // to the split view's adjustSubviews().
    virtual bool resizeSubviewsWithOldSize(SplitView *splitView, const Size &oldSize)
    {
        return false;
    }
    virtual bool canCollapseSubview(SplitView *splitView, View *subview) { return false; }
    // Nothing: the delegate has no opinion (the split view then keeps the divider).
    virtual std::optional<bool> shouldHideDividerAtIndex(SplitView *splitView, qint64 dividerIndex)
    {
        return std::nullopt;
    }
    virtual void splitViewDidResizeSubviews(SplitView *splitView) { }
};

/*!
    \brief The platform's plain split view, as far as the kit's priority rules use it: subviews
    side by side (vertical) or stacked from the top, separated by dividers, with a delegate that
    may lay them out.

    A subview is collapsed while it is hidden explicitly (setSubviewCollapsed()); it takes no
    room. When the split view changes size it asks its delegate to lay out, and otherwise (or when
    the delegate declines) runs adjustSubviews(), which resizes the uncollapsed subviews in
    proportion so that they and the dividers fill the view. Dividers are drawn in dividerColor().
    Dragging dividers with the mouse is not offered.

    \note Main thread only. The delegate is not owned; a delegate that is a QObject is dropped
    when it is destroyed.
*/
class SplitView : public View
{
    Q_OBJECT

public:
    explicit SplitView(const Rect &frame = {}, QWidget *parent = nullptr);
    ~SplitView() override;

    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    double dividerThickness() const { return m_dividerThickness; }
    void setDividerThickness(double thickness) { m_dividerThickness = thickness; }

    SplitViewDelegate *delegate() const;
    void setDelegate(SplitViewDelegate *delegate);

    bool isSubviewCollapsed(const View *subview) const;
    void setSubviewCollapsed(View *subview, bool collapsed);

    // Proportional fill of the uncollapsed subviews; collapsed ones get no length.
    void adjustSubviews();
    // The delegate's layout, or adjustSubviews(); then splitViewDidResizeSubviews().
    void resizeSubviewsWithOldSize(const Size &oldSize);

    // A mid grey; subclasses follow their palette.
    virtual QColor dividerColor() const;

protected:
    void drawRect(QPainter &painter, const Rect &dirtyRect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_vertical = false;
    double m_dividerThickness = 1.0;
    SplitViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    Size m_lastSize;
};

} // namespace Platform
