#pragma once

#include "Platform/Foundation/Object.h"

#include <QColor>
#include <QList>
#include <QVariant>

#include <memory>

/*!
    \brief What the overlay view draws over a document: the base of text, rect and timestamp
    overlays. Never stored; the owner of an overlay view makes them, hangs its model object on
    representedObject and reads them back after the user changed them.

    Every property is observable (key-value observing) and stored without checks. Overlays are
    compared by identity. A new overlay may be selected, highlighted and changed, not double
    clicked, has no border colours, and fills with the shared defaults: the selected-text
    background at alpha 0.6 (normal) and 0.8 (highlighted), made once per process.

    \note Main thread only.
*/
class VKTOverlay : public Platform::Object
{
    TAVREL_OBJECT(VKTOverlay, Platform::Object)
public:
    VKTOverlay();
    ~VKTOverlay() override;

    // The shared default fills.
    static QColor defaultFillColor();
    static QColor defaultHighlightFillColor();

    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor highlightFillColor() const { return m_highlightFillColor; }
    void setHighlightFillColor(const QColor &color);
    QColor highlightBorderColor() const { return m_highlightBorderColor; }
    void setHighlightBorderColor(const QColor &color);
    bool canBecomeSelected() const { return m_canBecomeSelected; }
    void setCanBecomeSelected(bool can);
    bool canBecomeHighlighted() const { return m_canBecomeHighlighted; }
    void setCanBecomeHighlighted(bool can);
    bool canBeChanged() const { return m_canBeChanged; }
    void setCanBeChanged(bool can);
    bool canBeDoubleClicked() const { return m_canBeDoubleClicked; }
    void setCanBeDoubleClicked(bool can);
    // The owner's model object; the overlay view never reads it.
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object);

private:
    QColor m_fillColor;
    QColor m_borderColor;
    QColor m_highlightFillColor;
    QColor m_highlightBorderColor;
    bool m_canBecomeSelected = true;
    bool m_canBecomeHighlighted = true;
    bool m_canBeChanged = true;
    bool m_canBeDoubleClicked = false;
    QVariant m_representedObject;
};

// The overlay view and its owners share overlays: a list keeps its overlays alive.
using VKTOverlayPtr = std::shared_ptr<VKTOverlay>;
using VKTOverlayList = QList<VKTOverlayPtr>;
