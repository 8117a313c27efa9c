/*
 * Resolves a colour reference to a stored colour and paints it as a dot with an optional label.
 * Fill, outline and label all derive from resolvedColor(), which prefers a colour handed over by
 * setReferencedColor() and otherwise searches the weakly held context. The geometry methods depend
 * on whether the label is shown, and drawing uses the same rectangles that callers can ask for.
 */
#include "InterfaceUI/ColorChooser/VKTColorChooserCell.h"

#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTInterfaceColor.h"
#include "ModelKit/Model/VKTColor.h"
#include "Platform/AppKit/Drawing.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QPainter>
#include <QPainterPath>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double colorChooserDotSize = 8.0;
constexpr double colorChooserTitleInset = 12.0;
constexpr double colorChooserLabelledDotCentre = 5.0;

// The colour mixed towards black (shadow) or white (highlight) by \a level, as the platform's
// shading does.
QColor colorChooserBlend(const QColor &color, const QColor &towards, double level)
{
    // Each channel moves by the fraction level towards the target: at 0.4 towards black a red of
    // 1.0 becomes 0.6, at 0.9 towards white a red of 0.0 becomes 0.9. The alpha stays that of the
    // original colour, so a translucent fill gets an equally translucent outline.
    const QColor from = color.toRgb();
    const auto mix = [level](float a, float b) { return float(a + (b - a) * level); };
    return QColor::fromRgbF(mix(from.redF(), towards.redF()), mix(from.greenF(), towards.greenF()),
                            mix(from.blueF(), towards.blueF()), from.alphaF());
}

QColor fillColorOf(VKTColor *color)
{
    return color ? color->foregroundNSColor() : VKTInterfaceColor::white();
}

QColor strokeColorFor(const QColor &fill, int style)
{
    // On a dark background the outline goes nearly white so that it stands out there; otherwise it
    // is a darker shade of the fill.
    if (style == Platform::CellBackgroundStyleDark)
        return colorChooserBlend(fill, Qt::white, 0.9);
    return colorChooserBlend(fill, Qt::black, 0.4);
}

QString labelTextOf(VKTColor *color)
{
    // A colour without a name gives an empty label; the localized text is kept for the case of no
    // colour at all.
    if (color)
        return color->name();
    return VKTLocalization::VKTLocalizedString("VKTColorChooserCell.noColor", u"No Color"_s);
}

} // namespace

VKTColorChooserCell::VKTColorChooserCell()
{
    m_labelCell.setStringValue(QString());
    m_labelCell.setBordered(false);
}

VKTColorChooserCell::~VKTColorChooserCell() = default;

// The colour given by setReferencedColor() is not copied, so a copy looks its colour up in the
// context until it is given one itself.
VKTColorChooserCell::VKTColorChooserCell(const VKTColorChooserCell &other)
    : Platform::TextFieldCell(other)
    , m_showsLabel(other.m_showsLabel)
    , m_context(other.m_context)
    , m_labelCell(other.m_labelCell)
{ }

void VKTColorChooserCell::setManagedObjectContext(Platform::ManagedObjectContext *context)
{
    // weak_from_this() yields a usable reference only for a context owned by a shared_ptr. A null
    // context clears the reference, and from then on look-ups give no colour.
    m_context
        = context ? context->weak_from_this() : std::weak_ptr<Platform::ManagedObjectContext>();
}

VKTColor *VKTColorChooserCell::colorForReference(const QVariant &reference,
                                                 Platform::ManagedObjectContext *context)
{
    if (!context || Platform::isBindingMarker(reference) || Platform::isNil(reference))
        return nullptr;
    const QString entity = VKTColor::entityName();
    Platform::ManagedObject *found = nullptr;
    // The exact type of the variant picks the attribute to search, without conversions: a string
    // is compared with the name, a QUuid or a 16-byte array with the stored UUID bytes. A byte
    // array of another length matches no branch and gives null.
    if (reference.metaType() == QMetaType::fromType<QString>()) {
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(*context, entity, u"name"_s,
                                                                       reference);
    } else if (reference.metaType() == QMetaType::fromType<QUuid>()) {
        // The UUID is stored as raw bytes, so a QUuid is turned into its 16 bytes in RFC 4122
        // order before the comparison.
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(
            *context, entity, u"uuidData"_s, reference.value<QUuid>().toRfc4122());
    } else if (reference.metaType() == QMetaType::fromType<QByteArray>()
               && reference.toByteArray().size() == 16) {
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(*context, entity,
                                                                       u"uuidData"_s, reference);
    }
    return dynamic_cast<VKTColor *>(found);
}

void VKTColorChooserCell::setReferencedColor(VKTColor *color)
{
    // The object value is remembered as the key for this colour, so setObjectValue() has to come
    // first; a value set afterwards that differs makes resolvedColor() ignore the colour given
    // here.
    m_referencedValue = objectValue();
    // A weak reference reads as null both when no colour was given and when the colour has since
    // gone. This flag tells the two apart: the first is a final answer, the second calls for a new
    // look-up.
    m_referencesNoColor = color == nullptr;
    m_referencedColor = color;
}

VKTColor *VKTColorChooserCell::resolvedColor() const
{
    // The handed-over colour counts only while the object value equals the one it was given for.
    // If the colour has died or been deleted, control falls through to the look-up below.
    if (m_referencedValue && *m_referencedValue == objectValue()) {
        if (m_referencesNoColor)
            return nullptr;
        if (VKTColor *color = m_referencedColor.get(); color && !color->isDeleted())
            return color;
    }
    return colorForReference(objectValue(), managedObjectContext());
}

Platform::Rect VKTColorChooserCell::dotRectForBounds(const Platform::Rect &bounds) const
{
    // The centre is rounded to whole units, which keeps the 8-unit dot on whole coordinates. In
    // bounds of 16 by 17 at the origin without a label, the centre is (8, 9) and the dot starts at
    // (4, 5). With a label the dot is centred 5 units from the left edge, from 1 to 9, clear of
    // the title that starts at 12.
    const double middleY = std::round(bounds.origin.y + bounds.size.height / 2);
    const double centreX = m_showsLabel ? bounds.origin.x + colorChooserLabelledDotCentre
                                        : std::round(bounds.origin.x + bounds.size.width / 2);
    return Platform::Rect(centreX - colorChooserDotSize / 2, middleY - colorChooserDotSize / 2,
                          colorChooserDotSize, colorChooserDotSize);
}

Platform::Rect VKTColorChooserCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    // A frame narrower than the inset gives a width of 0, never a negative one.
    return Platform::Rect(bounds.origin.x + colorChooserTitleInset, bounds.origin.y,
                          std::max(0.0, bounds.size.width - colorChooserTitleInset),
                          bounds.size.height);
}

Platform::Rect VKTColorChooserCell::popoverRectForBounds(const Platform::Rect &bounds) const
{
    // The rectangle has the dot's horizontal extent but the full height of the bounds, so
    // something anchored to it lines up with the dot and touches the cell's top or bottom edge.
    const Platform::Rect dot = dotRectForBounds(bounds);
    return Platform::Rect(dot.origin.x, bounds.origin.y, dot.size.width, bounds.size.height);
}

QColor VKTColorChooserCell::dotFillColor() const
{
    return fillColorOf(resolvedColor());
}

QColor VKTColorChooserCell::dotStrokeColor() const
{
    return strokeColorFor(dotFillColor(), backgroundStyle());
}

QString VKTColorChooserCell::labelText() const
{
    return labelTextOf(resolvedColor());
}

void VKTColorChooserCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                Platform::View *view)
{
    // The colour is looked up in the store once per frame: the dot's fill, its stroke and the
    // label all come from it (a list paints this cell in every row it shows).
    VKTColor *color = resolvedColor();
    const QColor fill = fillColorOf(color);
    // Half a unit is taken off each side because the pen is centred on the path; the outline of
    // the 8-unit dot then stays inside its rectangle.
    const QRectF dot = dotRectForBounds(frame).toQRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    QPen pen(strokeColorFor(fill, backgroundStyle()));
    // A cosmetic pen of width 0 draws a line one device pixel wide, whatever scale the painter
    // has.
    pen.setCosmetic(true);
    pen.setWidthF(0);
    painter.setPen(pen);
    painter.drawEllipse(dot);
    painter.restore();
    if (!m_showsLabel)
        return;
    // The label cell has its own state, so everything that affects its look is passed on before
    // each drawing; a change to this cell's font, alignment or style would otherwise not reach the
    // label.
    m_labelCell.setStringValue(labelTextOf(color));
    m_labelCell.setAlignment(alignment());
    m_labelCell.setFont(font());
    m_labelCell.setControlSize(controlSize());
    m_labelCell.setBackgroundStyle(backgroundStyle());
    m_labelCell.setTextColor(VKTInterfaceColor::controlText());
    m_labelCell.drawInteriorWithFrame(painter, titleRectForBounds(frame), view);
}

Platform::CellHitResults VKTColorChooserCell::hitTestForEvent(const Platform::Point &location,
                                                              const Platform::Rect &frame,
                                                              Platform::View *) const
{
    // The whole frame counts as a hit, label and empty space included, not just the dot.
    if (!frame.contains(location))
        return Platform::CellHitNone;
    return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
}
