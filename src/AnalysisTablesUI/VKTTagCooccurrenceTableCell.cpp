#include "AnalysisTablesUI/VKTTagCooccurrenceTableCell.h"

#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"
#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"
#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

namespace {

QFont cooccurrenceDigitFont()
{
    // Digits of one width, as the other analysis cells take them.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(Platform::systemFontSizeForControlSize(Platform::ControlSize::Small));
    font.setWeight(QFont::Normal);
    return font;
}

// Whether the focus lies inside the scroll area that shows \a view, in the active window.
bool hasFocusInScrollArea(QWidget *view)
{
    if (!view || !view->isActiveWindow())
        return false;
    QWidget *area = view;
    while (area && !qobject_cast<QAbstractScrollArea *>(area))
        area = area->parentWidget();
    QWidget *focus = QApplication::focusWidget();
    return area && focus && (focus == area || area->isAncestorOf(focus));
}

} // namespace

VKTTagCooccurrenceTableCell::VKTTagCooccurrenceTableCell(const QString &text)
    : m_textFieldCell(std::make_unique<Platform::TextFieldCell>())
{
    setStringValue(text);
    m_textFieldCell->setStringValue(QString());
    m_textFieldCell->setBordered(false);
    m_textFieldCell->setBezeled(false);
    m_textFieldCell->setFont(cooccurrenceDigitFont());
    m_textFieldCell->setAlignment(Platform::TextAlignment::Right);
    m_textFieldCell->setTextColor(VKTInterfaceColor::analysisTableCellText());
    m_textFieldCell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    m_textFieldCell->setUsesSingleLineMode(true);
}

VKTTagCooccurrenceTableCell::~VKTTagCooccurrenceTableCell() = default;

VKTTagCooccurrenceTableResultPointer VKTTagCooccurrenceTableCell::result() const
{
    return objectValue().value<VKTTagCooccurrenceTableResultPointer>();
}

QColor VKTTagCooccurrenceTableCell::ringColor() const
{
    if (!m_options || !m_options->showsCoefficients())
        return {};
    return VKTTagCooccurrenceMeasures::ringColorOfResult(result().get()).value_or(QColor());
}

void VKTTagCooccurrenceTableCell::drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                Platform::View *view)
{
    const VKTTagCooccurrenceTableResultPointer shown = result();
    const qint64 pairs = VKTTagCooccurrenceMeasures::numberOfPairs(shown.get());
    const double coefficient = VKTTagCooccurrenceMeasures::coefficientOfResult(shown.get());
    const QRectF cellFrame = frame.toQRectF();

    m_textFieldCell->setTextColor(VKTInterfaceColor::analysisTableCellText());
    painter.save();
    if (m_selected) {
        const QWidget *shownIn = controlView();
        painter.fillRect(cellFrame,
                         hasFocusInScrollArea(const_cast<QWidget *>(shownIn))
                             ? VKTInterfaceColor::alternateSelectedControl()
                             : VKTInterfaceColor::secondarySelectedControl());
    } else if (pairs > 0) {
        if (const std::optional<QColor> heat
            = VKTTagCooccurrenceMeasures::heatColor(pairs, coefficient))
            painter.fillRect(cellFrame, *heat);
    } else {
        m_textFieldCell->setTextColor(VKTInterfaceColor::analysisTableEmptyCellText());
        painter.fillRect(cellFrame, VKTInterfaceColor::analysisTableEmptyCellBackground());
    }
    painter.restore();

    if (m_diagonal) {
        painter.save();
        painter.setPen(QPen(VKTInterfaceColor::black(), 1));
        painter.drawLine(cellFrame.topLeft(), cellFrame.bottomRight());
        painter.restore();
        return;
    }

    m_textFieldCell->setBackgroundStyle(m_selected ? Platform::CellBackgroundStyleDark
                                                   : backgroundStyle());
    m_textFieldCell->setControlView(controlView());
    const bool showsCounts = m_options && m_options->showsCounts();
    const bool showsCoefficients = m_options && m_options->showsCoefficients();
    m_textFieldCell->setStringValue(
        VKTTagCooccurrenceCellFormat::cellText(pairs, coefficient, showsCounts, showsCoefficients));
    const double textHeight = m_textFieldCell->cellSize().height;
    const QRectF textFrame
        = VKTTagCooccurrenceCellFormat::textFrame(cellFrame, textHeight, showsCoefficients);
    m_textFieldCell->drawWithFrame(painter, Platform::Rect(textFrame), view);

    const QColor ring = ringColor();
    if (!ring.isValid())
        return;
    const QRectF square = VKTTagCooccurrenceCellFormat::ringSquare(textFrame, textHeight);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(square);
    path.addEllipse(VKTTagCooccurrenceCellFormat::ringHole(square));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(WZAdditions::shadowWithLevel(ring, 0.3), 1));
    painter.setBrush(ring);
    painter.drawPath(path);
    painter.restore();
}
