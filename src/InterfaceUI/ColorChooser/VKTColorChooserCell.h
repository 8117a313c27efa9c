#pragma once

#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Foundation/WeakRef.h"

#include <memory>
#include <optional>

class VKTColor;

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

/*!
    \brief Draws a colour reference as a circular dot, optionally followed by the colour's name.

    The object value is a colour reference: a colour name (a string) or a colour UUID (a QUuid,
    or its 16 bytes); a selection marker, anything else, or no context means no colour, drawn
    as a white dot named "No Color". Rectangles are in the bounds coordinates of the view the
    cell draws in; the hit test takes a location there too (the caller converts it from the
    event's own window).
*/
class VKTColorChooserCell : public Platform::TextFieldCell
{
public:
    VKTColorChooserCell();
    ~VKTColorChooserCell() override;
    VKTColorChooserCell(const VKTColorChooserCell &other);
    VKTColorChooserCell &operator=(const VKTColorChooserCell &) = delete;

    bool showsLabel() const { return m_showsLabel; }
    void setShowsLabel(bool shows) { m_showsLabel = shows; }
    Platform::ManagedObjectContext *managedObjectContext() const { return m_context.lock().get(); }
    void setManagedObjectContext(Platform::ManagedObjectContext *context);
    const Platform::TextFieldCell &labelCell() const { return m_labelCell; }

    // The colour the current object value refers to, from a caller that already holds it (a
    // list's row gives its entity's colour, null for none): drawing then needs no look-up in
    // the store. It holds while the object value stays the same; a colour that is gone or
    // deleted meanwhile is looked up again.
    void setReferencedColor(VKTColor *color);

    // The colour the object value refers to, or null.
    VKTColor *resolvedColor() const;
    // The colour \a reference (a name or a UUID) refers to in \a context, or null.
    static VKTColor *colorForReference(const QVariant &reference,
                                       Platform::ManagedObjectContext *context);

    Platform::Rect dotRectForBounds(const Platform::Rect &bounds) const;
    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    Platform::Rect popoverRectForBounds(const Platform::Rect &bounds) const;
    // The dot's fill and stroke colours for the current value and background style.
    QColor dotFillColor() const;
    QColor dotStrokeColor() const;
    // The label's text: the colour's name (empty when it has none), or "No Color".
    QString labelText() const;

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    // Content and trackable area (5) inside the frame, else nothing.
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;

private:
    bool m_showsLabel = true;
    // Held weakly: the cell never keeps a project's context alive.
    std::weak_ptr<Platform::ManagedObjectContext> m_context;
    Platform::TextFieldCell m_labelCell;
    // The colour setReferencedColor() gave, and the object value it was given for.
    std::optional<QVariant> m_referencedValue;
    bool m_referencesNoColor = false;
    Platform::WeakRef<VKTColor> m_referencedColor;
};
