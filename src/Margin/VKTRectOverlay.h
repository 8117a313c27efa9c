#pragma once

#include "Margin/VKTOverlay.h"

/*!
    \brief An overlay over a rectangle, held as the data source's own object (the paged editors
    box a page index with a rectangle in page coordinates). The overlay view turns it into a
    rectangle in location coordinates, and back, only through its data source.
*/
class VKTRectOverlay : public VKTOverlay
{
    TAVREL_OBJECT(VKTRectOverlay, VKTOverlay)
public:
    VKTRectOverlay();
    ~VKTRectOverlay() override;

    QVariant rect() const { return m_rect; }
    void setRect(const QVariant &rect);

    // "<VKTRectOverlay: 0x...> {rect=<rect>}".
    QString description() const override;

private:
    QVariant m_rect;
};
