/*
 * Divides a row's frame into slices for colour bar, icon, number, name and suffix, and paints them
 * in one pass. The name is the base cell's own text, while number and suffix live in two owned
 * text cells that get their fonts and colours from here. Setters only store values and refresh the
 * derived fonts, colours or shown icon. No layout is kept: resizeSubviews() works it out anew from
 * the current values, both for drawing and for the rectangle of the field editor, so the two agree
 * as long as nothing is set in between.
 */
#include "EntityListsUI/VKTCompactEntityTableCellView.h"

#include "Common/VKTInterfaceColor.h"

#include <QFontDatabase>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double colorBarWidth = 6.0;
constexpr double colorBarGap = 2.0;
constexpr double noColorBarIndent = 4.0;
constexpr double checkBoxWidth = 18.0;
constexpr double checkBoxGap = 2.0;
constexpr double iconWidth = 16.0;
constexpr double iconGap = 2.0;
constexpr double textInset = 2.0;

// Digits of one width: the platform has no font feature for tabular figures, DejaVu Sans has them.
QFont evenDigitFont(double pointSize)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont nameFontOfSize(double pointSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// The small control size of the application font, the size the platform's small cells take: the
// cell follows the user's font, and a line of it fits the 14 points an 18-point row leaves inside
// the fields' 2-point insets.
double partsPointSize()
{
    return Platform::systemFontSizeForControlSize(Platform::ControlSize::Small);
}

std::unique_ptr<Platform::TextFieldCell> compactPartCell(Platform::TextAlignment alignment)
{
    // Clipping cuts a number or suffix that is wider than its slice without spending room on an
    // ellipsis; only the name is truncated with one.
    auto cell = std::make_unique<Platform::TextFieldCell>();
    cell->setFont(evenDigitFont(partsPointSize()));
    cell->setAlignment(alignment);
    cell->setUsesSingleLineMode(true);
    cell->setLineBreakMode(Platform::LineBreakMode::ByClipping);
    return cell;
}

QString compactPartText(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

// \a rect's slice of \a width at its left edge; \a rect keeps the rest.
Platform::Rect takeLeft(Platform::Rect &rect, double width)
{
    // A part that asks for more than is left gets just the rest, so later parts end up empty
    // instead of with negative widths: 16 points asked of a 10-point rect give a slice of 10 and
    // leave 0. std::clamp needs a rect whose width is not negative.
    width = std::clamp(width, 0.0, rect.width());
    const Platform::Rect slice(rect.minX(), rect.minY(), width, rect.height());
    rect = Platform::Rect(rect.minX() + width, rect.minY(), rect.width() - width, rect.height());
    return slice;
}

Platform::Rect takeRight(Platform::Rect &rect, double width)
{
    width = std::clamp(width, 0.0, rect.width());
    const Platform::Rect slice(rect.maxX() - width, rect.minY(), width, rect.height());
    rect = Platform::Rect(rect.minX(), rect.minY(), rect.width() - width, rect.height());
    return slice;
}

Platform::Rect insetVertically(const Platform::Rect &rect)
{
    // An 18-point row leaves 14 points for text; a 3-point one gives 0, not -1.
    return Platform::Rect(rect.minX(), rect.minY() + textInset, rect.width(),
                          std::max(0.0, rect.height() - 2 * textInset));
}

} // namespace

VKTCompactEntityTableCellView::VKTCompactEntityTableCellView()
    : m_numberCell(compactPartCell(Platform::TextAlignment::Left))
    , m_suffixCell(compactPartCell(Platform::TextAlignment::Right))
{
    // This picks the family of the name's font. updateTextFonts() later starts from the font
    // already set and replaces size and weight only. The number cell must exist by now, as its
    // size is read here.
    setFont(nameFontOfSize(m_numberCell->font().pointSizeF(), QFont::Normal));
    setUsesSingleLineMode(true);
    setWraps(false);
    setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    updateTextFonts();
    updateTextColors();
}

VKTCompactEntityTableCellView::~VKTCompactEntityTableCellView() = default;

void VKTCompactEntityTableCellView::setNumberWidth(double width)
{
    // Zero or less means no common width: resizeSubviews() then measures the number's own text.
    m_numberWidth = width;
}

void VKTCompactEntityTableCellView::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlightedName)
        return;
    m_highlightedName = highlighted;
    updateTextFonts();
}

void VKTCompactEntityTableCellView::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    // Text colours and the choice of icon both depend on this flag, so it is stored before both
    // are worked out again.
    m_dimmed = dimmed;
    updateTextColors();
    updateImage();
}

// Unlike setDimmed(), this leaves the colours as they were, so a caller that changes the flag must
// see to it that updateTextColors() runs before the row is drawn.
void VKTCompactEntityTableCellView::setAdHoc(bool adHoc)
{
    // The colours follow at the next updateTextColors().
    m_adHoc = adHoc;
}

void VKTCompactEntityTableCellView::setNameEditable(bool editable)
{
    setEditable(editable);
}

void VKTCompactEntityTableCellView::setColor(const QColor &color)
{
    if (color == m_color && color.isValid() == m_color.isValid())
        return;
    m_color = color;
}

void VKTCompactEntityTableCellView::setIconImage(const QImage &image)
{
    // QImage compares pixels when the two images do not share data, so an equal icon loaded a
    // second time counts as unchanged.
    if (image == m_iconImage && image.isNull() == m_iconImage.isNull())
        return;
    m_iconImage = image;
    updateImage();
}

void VKTCompactEntityTableCellView::setDisabledIconImage(const QImage &image)
{
    if (image == m_disabledIconImage && image.isNull() == m_disabledIconImage.isNull())
        return;
    m_disabledIconImage = image;
    updateImage();
}

void VKTCompactEntityTableCellView::setNumberObject(const QVariant &value)
{
    if (value == m_numberObject && value.isValid() == m_numberObject.isValid())
        return;
    // A valid but empty number still takes the common width in resizeSubviews(), which keeps the
    // names lined up; an invalid one gives up its room.
    m_numberObject = value;
    m_numberCell->setStringValue(compactPartText(value));
}

void VKTCompactEntityTableCellView::setSuffixObject(const QVariant &value)
{
    if (value == m_suffixObject && value.isValid() == m_suffixObject.isValid())
        return;
    m_suffixObject = value;
    m_suffixCell->setStringValue(compactPartText(value));
}

void VKTCompactEntityTableCellView::setSuffixTooltip(const QString &tooltip)
{
    m_suffixTooltip = tooltip;
}

void VKTCompactEntityTableCellView::setNameString(const QString &name)
{
    if (name == stringValue())
        return;
    // The call names the base class on purpose: this class's setObjectValue() leads back to
    // setNameString(), and with the text still unchanged the two would call each other without
    // end.
    TextFieldCell::setObjectValue(name);
}

void VKTCompactEntityTableCellView::setObjectValue(const QVariant &value)
{
    setNameString(compactPartText(value));
}

void VKTCompactEntityTableCellView::setBackgroundStyle(int style)
{
    // The base class has to store the style first, because updateTextColors() reads it back
    // through backgroundStyle().
    TextFieldCell::setBackgroundStyle(style);
    updateTextColors();
}

std::unique_ptr<Platform::TextFieldCell> VKTCompactEntityTableCellView::numberTextFieldCell() const
{
    return std::make_unique<Platform::TextFieldCell>(*m_numberCell);
}

void VKTCompactEntityTableCellView::updateTextFonts()
{
    // Only the name turns bold. The number keeps its font, so a common width measured with
    // numberTextFieldCell() holds for highlighted rows too.
    QFont name = font();
    name.setPointSizeF(m_numberCell->font().pointSizeF());
    name.setWeight(m_highlightedName ? QFont::Bold : QFont::Normal);
    setFont(name);
}

void VKTCompactEntityTableCellView::updateTextColors()
{
    const bool normal = backgroundStyle() == Platform::CellBackgroundStyleNormal;
    QColor text = VKTInterfaceColor::controlText();
    // The ad-hoc colour wins over everything, selected rows included. Grey applies only on a
    // normal background: a dimmed row that is selected uses the control text colour. The suffix
    // ignores both flags.
    if (m_adHoc)
        text = VKTInterfaceColor::adHocNetworkListing();
    else if (m_dimmed && normal)
        text = VKTInterfaceColor::calibratedWhite_0_4_alpha_1_0();
    const QColor suffix = normal ? VKTInterfaceColor::calibratedWhite_0_5_alpha_1_0()
                                 : VKTInterfaceColor::controlText();
    setTextColor(text);
    m_numberCell->setTextColor(text);
    m_suffixCell->setTextColor(suffix);
    // On a selected row the control text colour is the selection's text colour, as the name's.
    const auto styleFor = [&](const QColor &color) {
        return !normal && color == VKTInterfaceColor::controlText()
            ? Platform::CellBackgroundStyleDark
            : Platform::CellBackgroundStyleNormal;
    };
    m_numberCell->setBackgroundStyle(styleFor(text));
    m_suffixCell->setBackgroundStyle(styleFor(suffix));
}

void VKTCompactEntityTableCellView::updateImage()
{
    // A dimmed entity without a disabled icon keeps its normal one. The icon setters and
    // setDimmed() all end here, so they may be called in any order. The result also decides
    // whether resizeSubviews() reserves room for an icon.
    const QImage &image
        = m_dimmed && !m_disabledIconImage.isNull() ? m_disabledIconImage : m_iconImage;
    if (image != m_shownImage || image.isNull() != m_shownImage.isNull())
        m_shownImage = image;
}

double VKTCompactEntityTableCellView::textWidth(const Platform::TextFieldCell &cell)
{
    // Rounding up keeps a fractional width from cutting the last digit: 17.2 becomes 18. An empty
    // text counts as 0 whatever size the cell reports for it.
    return cell.stringValue().isEmpty() ? 0.0 : std::ceil(cell.cellSize().width);
}

VKTCompactEntityTableCellView::Layout
VKTCompactEntityTableCellView::resizeSubviews(const Platform::Rect &bounds) const
{
    // With a bar, an icon, a number width of 30 and a suffix of 20, a 200-point frame starting at
    // 0 splits into bar 0 to 6, icon 8 to 24, number 26 to 56, name 56 to 180 and suffix 180 to
    // 200.
    Layout layout;
    Platform::Rect rest = bounds.standardized();
    if (!m_color.isValid()) {
        takeLeft(rest, noColorBarIndent);
    } else {
        layout.colorView = takeLeft(rest, colorBarWidth);
        takeLeft(rest, colorBarGap);
    }
    if (m_reservesCheckBox) {
        layout.checkBox = takeLeft(rest, checkBoxWidth);
        takeLeft(rest, checkBoxGap);
    }
    if (!m_shownImage.isNull()) {
        layout.imageView = takeLeft(rest, iconWidth);
        takeLeft(rest, iconGap);
    }
    if (m_numberObject.isValid()) {
        const double width = m_numberWidth > 0 ? m_numberWidth : textWidth(*m_numberCell);
        layout.numberTextField = insetVertically(takeLeft(rest, width));
    }
    // The suffix is cut after the number and before the name, so in a narrow row the name shrinks
    // first, then the suffix, then the number.
    if (m_suffixObject.isValid())
        layout.suffixTextField = insetVertically(takeRight(rest, textWidth(*m_suffixCell)));
    layout.nameTextField = insetVertically(rest);
    return layout;
}

Platform::Rect
VKTCompactEntityTableCellView::drawingRectForBounds(const Platform::Rect &bounds) const
{
    return resizeSubviews(bounds).nameTextField;
}

Platform::Rect VKTCompactEntityTableCellView::titleRectForBounds(const Platform::Rect &bounds) const
{
    return drawingRectForBounds(bounds);
}

void VKTCompactEntityTableCellView::drawInteriorWithFrame(QPainter &painter,
                                                          const Platform::Rect &frame,
                                                          Platform::View *view)
{
    const Layout layout = resizeSubviews(frame);
    if (!layout.colorView.isNull() && m_color.alpha() > 0)
        painter.fillRect(layout.colorView.toQRectF(), m_color);
    if (!layout.imageView.isNull()) {
        // The icon keeps its proportions, scaled down (never up) into its slice, centred.
        const QRectF slice = layout.imageView.toQRectF();
        // The size is in points, not pixels: a 32 by 32 pixel image with a device pixel ratio of 2
        // counts as 16 by 16 and is drawn unscaled. At ratio 1, a 32 by 16 image becomes 16 by 8.
        QSizeF size = m_shownImage.deviceIndependentSize();
        if (size.width() > slice.width() || size.height() > slice.height())
            size.scale(slice.size(), Qt::KeepAspectRatio);
        const QRectF target(slice.center().x() - size.width() / 2,
                            slice.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, m_shownImage);
    }
    // Each part follows the row's background; the colours are those updateTextColors() chose.
    const auto drawPart = [&](Platform::TextFieldCell &cell, const Platform::Rect &rect) {
        // This skips hidden parts as well as those squeezed to no width in a narrow row.
        if (rect.isNull() || rect.isEmpty())
            return;
        cell.setControlView(controlView());
        cell.drawInteriorWithFrame(painter, rect, view);
    };
    drawPart(*m_numberCell, layout.numberTextField);
    drawPart(*m_suffixCell, layout.suffixTextField);
    drawText(painter, stringValue(), layout.nameTextField.toQRectF(), view);
}
