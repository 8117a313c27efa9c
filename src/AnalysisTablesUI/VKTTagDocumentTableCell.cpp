/*
 * Paints one value cell of the table. drawWithFrame() clears the record of the previous draw,
 * fills the background, and then either stops at a missing or empty value, draws a single centred
 * text for binarized counts, or goes through the quadrants the flags allow. The text cells are
 * created once and reused, so prepare() must push the current font, background style and control
 * view into a text cell before it draws. The selected and total states come from outside and
 * decide colour, weight and whether zeros appear.
 */
#include "AnalysisTablesUI/VKTTagDocumentTableCell.h"

#include "Common/VKTInterfaceColor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;
namespace Format = VKTTagDocumentTableCellFormat;

namespace {

// Digits of one width at the small controls' size; semibold for totals.
QFont tagDocumentDigitFont(bool total)
{
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    font.setWeight(total ? QFont::DemiBold : QFont::Normal);
    return font;
}

// The text colour is settled here for the cell's lifetime; prepare() later replaces the font but
// leaves the colour alone.
std::unique_ptr<Platform::TextFieldCell> tagDocumentTextCell(bool relative)
{
    auto cell = std::make_unique<Platform::TextFieldCell>();
    cell->setStringValue(QString());
    cell->setAlignment(Platform::TextAlignment::Right);
    cell->setBezeled(false);
    cell->setBordered(false);
    cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    cell->setUsesSingleLineMode(true);
    cell->setFont(tagDocumentDigitFont(false));
    cell->setTextColor(relative ? VKTInterfaceColor::analysisTableCellSecondaryText()
                                : VKTInterfaceColor::analysisTableCellText());
    return cell;
}

// Whether the focus lies inside the scroll area that shows \a view, in the active window.
bool hasFocusInTagDocumentScrollArea(QWidget *view)
{
    if (!view || !view->isActiveWindow())
        return false;
    // The walk starts at the view itself and ends at null when no ancestor is a scroll area, in
    // which case the answer is false.
    QWidget *area = view;
    while (area && !qobject_cast<QAbstractScrollArea *>(area))
        area = area->parentWidget();
    QWidget *focus = QApplication::focusWidget();
    return area && focus && (focus == area || area->isAncestorOf(focus));
}

} // namespace

VKTTagDocumentTableCell::VKTTagDocumentTableCell(const QString &text)
    : m_binary(tagDocumentTextCell(true))
{
    // Quadrant 0 gets the primary text colour, the other three and the binary cell the secondary
    // one.
    setStringValue(text);
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        m_quadrants[quadrant] = tagDocumentTextCell(quadrant != 0);
}

VKTTagDocumentTableCell::~VKTTagDocumentTableCell() = default;

std::optional<VKTTagDocumentTableCellValue> VKTTagDocumentTableCell::value() const
{
    const QVariant shown = objectValue();
    // canConvert() also accepts types with a registered conversion, so the exact type is compared
    // as well.
    if (!shown.canConvert<VKTTagDocumentTableCellValue>()
        || shown.metaType() != QMetaType::fromType<VKTTagDocumentTableCellValue>())
        return std::nullopt;
    return shown.value<VKTTagDocumentTableCellValue>();
}

Platform::TextFieldCell *VKTTagDocumentTableCell::textFieldCellForQuadrant(int quadrant) const
{
    return quadrant >= 0 && quadrant < 4 ? m_quadrants[quadrant].get() : nullptr;
}

QString VKTTagDocumentTableCell::drawnText(int quadrant) const
{
    return quadrant >= 0 && quadrant < 4 ? m_drawn[quadrant] : QString();
}

QColor VKTTagDocumentTableCell::backgroundColor() const
{
    // The order sets the precedence: a selected total shows the selection's colour, and a total
    // whose values are all 0 shows the totals' colour, not the empty one.
    if (m_selected)
        return hasFocusInTagDocumentScrollArea(const_cast<QWidget *>(controlView()))
            ? VKTInterfaceColor::alternateSelectedControl()
            : VKTInterfaceColor::secondarySelectedControl();
    if (m_total)
        return VKTInterfaceColor::analysisTableTotalsBackground();
    const std::optional<VKTTagDocumentTableCellValue> shown = value();
    if (!shown || Format::isEmptyValue(*shown))
        return VKTInterfaceColor::analysisTableEmptyCellBackground();
    return VKTInterfaceColor::analysisTableCellBackground();
}

void VKTTagDocumentTableCell::prepare(Platform::TextFieldCell &cell) const
{
    // The numbers read on the selection's colour.
    cell.setBackgroundStyle(m_selected ? Platform::CellBackgroundStyleDark : backgroundStyle());
    // Set at each draw because m_total can differ from the row drawn before with the same cell.
    cell.setFont(tagDocumentDigitFont(m_total));
    cell.setControlView(controlView());
}

void VKTTagDocumentTableCell::drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                                            Platform::View *view)
{
    // Cleared before the early returns, so a cell without a number does not report the text of the
    // row drawn before it.
    for (QString &drawn : m_drawn)
        drawn.clear();
    m_drawnBinary.clear();
    const QRectF cellFrame = frame.toQRectF();
    painter.fillRect(cellFrame, backgroundColor());

    const std::optional<VKTTagDocumentTableCellValue> shown = value();
    if (!shown || (Format::isEmptyValue(*shown) && !m_total))
        return;
    if (m_flags.binarized) {
        drawSimpleFrequency(painter, shown->binaryFrequency, !m_total, cellFrame, view);
        return;
    }
    const bool bothLines = Format::showsBothLines(m_flags);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        if (!Format::shouldDrawQuadrant(quadrant, m_flags))
            continue;
        drawFrequency(painter, Format::frequencyForQuadrant(quadrant, *shown), quadrant,
                      Format::frameForQuadrant(quadrant, cellFrame, bothLines), view);
    }
}

void VKTTagDocumentTableCell::drawFrequency(QPainter &painter, double frequency, int quadrant,
                                            const QRectF &quadrantFrame, Platform::View *view)
{
    // The quadrant indexes the arrays unchecked; the caller's loop keeps it within 0 to 3.
    Platform::TextFieldCell &cell = *m_quadrants[quadrant];
    prepare(cell);
    const QString text = Format::frequencyText(quadrant, frequency, m_flags.normalized, m_locale);
    cell.setStringValue(text);
    m_drawn[quadrant] = text;
    cell.drawWithFrame(painter, Platform::Rect(quadrantFrame.adjusted(3, 1, -3, -1)), view);
}

void VKTTagDocumentTableCell::drawSimpleFrequency(QPainter &painter, double frequency,
                                                  bool showsDot, const QRectF &cellFrame,
                                                  Platform::View *view)
{
    Platform::TextFieldCell &cell = *m_binary;
    cell.setAlignment(Platform::TextAlignment::Center);
    prepare(cell);
    const QString text = Format::binaryText(frequency, showsDot, m_locale);
    cell.setStringValue(text);
    m_drawnBinary = text;
    // Measured after the text and font are set, since the size depends on both. The spare height
    // is floored before it is halved: a 24 high frame with 15.4 high text leaves floor(8.6) = 8,
    // so 4 above and 4 below.
    const double inset = std::floor(cellFrame.height() - cell.cellSize().height) * 0.5;
    cell.drawWithFrame(painter, Platform::Rect(cellFrame.adjusted(3, inset, -3, -inset)), view);
}
