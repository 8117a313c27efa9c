#pragma once

#include "Margin/VKTOverlay.h"
#include "Positions/VKTNaturalRange.h"

/*!
    \brief An overlay over a range of text. The range is the data source's own object (the text
    view boxes a VKTNaturalRange; naturalRange() reads and writes that form); affinity is handed
    back whenever the overlay view asks for the range's rectangles. A collapsible overlay may
    shrink to a caret while the mouse changes its range.
*/
class VKTTextOverlay : public VKTOverlay
{
    TAVREL_OBJECT(VKTTextOverlay, VKTOverlay)
public:
    VKTTextOverlay();
    ~VKTTextOverlay() override;

    bool isCollapsible() const { return m_collapsible; }
    void setCollapsible(bool collapsible);
    QVariant range() const { return m_range; }
    void setRange(const QVariant &range);
    // The range unboxed; writing stores a new boxed value into range (observers of "range" fire).
    VKTNaturalRange naturalRange() const;
    void setNaturalRange(VKTNaturalRange range);
    quint64 affinity() const { return m_affinity; }
    void setAffinity(quint64 affinity);

    // "<base description>  <range>  aff <affinity>  coll <0 or 1>".
    QString description() const override;

private:
    bool m_collapsible = false;
    QVariant m_range;
    quint64 m_affinity = 0;
};
