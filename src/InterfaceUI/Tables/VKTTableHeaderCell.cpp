/*
 * Paints column header cells and installs them in an existing table. Normal and pressed drawing
 * meet in drawWithFrameHighlighted, which lays down background, separator, pressed overlay, bottom
 * line, title and sort indicator in that order. The title is drawn by an inner text cell that
 * receives its value, alignment and line breaking anew at each drawing, while font and text colour
 * are handed over in the constructor.
 */
#include "InterfaceUI/Tables/VKTTableHeaderCell.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"

#include <QPainter>

#include <cmath>

namespace {
const QColor &tableHeaderPressedOverlay()
{
    static const QColor color = VKTInterfaceColor::calibratedWhite_0_0_alpha_0_1();
    return color;
}
} // namespace

VKTTableHeaderCell::VKTTableHeaderCell()
    : m_textFieldCell(std::make_unique<Platform::TextFieldCell>())
{
    setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small, QFont::DemiBold));
    setTextColor(VKTInterfaceColor::analysisTableHeaderText());
    setBackgroundColor(VKTInterfaceColor::analysisTableHeaderBackground());
    setDrawsBackground(true);
    m_textFieldCell->setStringValue(QString());
    m_textFieldCell->setBordered(false);
    m_textFieldCell->setBezeled(false);
    m_textFieldCell->setFont(font());
    m_textFieldCell->setTextColor(textColor());
    m_textFieldCell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
}

VKTTableHeaderCell::~VKTTableHeaderCell() = default;

QColor VKTTableHeaderCell::gridColor() const
{
    // The default is chosen on reading, so m_gridColor stays invalid until set, and setting an
    // invalid colour brings the default back.
    return m_gridColor.isValid() ? m_gridColor
                                 : VKTInterfaceColor::calibratedWhite_0_756_alpha_1_0();
}

void VKTTableHeaderCell::drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                                       Platform::View *view)
{
    drawWithFrameHighlighted(painter, frame, false, view);
}

void VKTTableHeaderCell::highlight(bool flag, QPainter &painter, const Platform::Rect &frame,
                                   Platform::View *view)
{
    drawWithFrameHighlighted(painter, frame, flag, view);
}

void VKTTableHeaderCell::drawWithFrameHighlighted(QPainter &painter, const Platform::Rect &frame,
                                                  bool highlighted, Platform::View *view)
{
    Platform::TableHeaderView *header = headerView();
    const Platform::Rect f = frame.standardized();
    // The cell doesn't know its column, so it looks up the one under the middle of its frame.
    // Without a header view, -1 and 0 make the separator test below fail, and no separator is
    // drawn.
    const qint64 column = header ? header->columnAtPoint(Platform::Point(f.midX(), f.midY())) : -1;
    const qint64 count = header ? header->tableView()->numberOfColumns() : 0;
    const QRectF bottomLine(f.minX(), f.maxY() - 1, f.width(), 1);
    // Leaves the lowest point to the bottom line: a frame 23 high has a body of 22 and the line at
    // 22.
    const QRectF body(f.minX(), f.minY(), f.width(), std::max(0.0, f.height() - 1));
    if (drawsBackground())
        painter.fillRect(body, backgroundColor());
    // The last column gets no separator: in a table of four, column 3 gives 4, which equals the
    // count.
    if (column + 1 != count) {
        const QRectF separator(body.right() - 1, body.top(), 1, body.height());
        Platform::Gradient(backgroundColor(), gridColor()).drawInRect(painter, separator, 90);
    }
    // Painted before the bottom line and the title, so pressing darkens neither of them.
    if (highlighted)
        painter.fillRect(body, tableHeaderPressedOverlay());
    painter.fillRect(bottomLine, gridColor());
    m_textFieldCell->setAlignment(alignment());
    m_textFieldCell->setLineBreakMode(lineBreakMode());
    m_textFieldCell->setObjectValue(objectValue());
    m_textFieldCell->setControlView(controlView());
    // titleRectForBounds measures the inner cell, so the cell must have its current value before
    // this call.
    m_textFieldCell->drawWithFrame(painter, titleRectForBounds(f), view);
    if (showsSortIndicator() && sortPriority() == 0)
        drawSortIndicatorWithFrame(painter, f, view, sortAscending(), sortPriority());
}

Platform::Rect VKTTableHeaderCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    const double h = std::ceil(m_textFieldCell->cellSize().height);
    // Nine points stay free at each side, and four more at the right beside a sort indicator. At a
    // width of 100 the title then spans 9 to 87, and the indicator 89 to 96.
    double width = std::max(0.0, bounds.width() - 18);
    if (showsSortIndicator() && sortPriority() == 0)
        width = std::max(0.0, width - 4);
    return Platform::Rect(bounds.minX() + 9, std::ceil((bounds.height() - h) / 2), width, h);
}

Platform::Rect VKTTableHeaderCell::sortIndicatorRectForBounds(const Platform::Rect &bounds) const
{
    return Platform::Rect(bounds.minX() + bounds.width() - 11, bounds.minY(), 7, bounds.height());
}

namespace VKTTableHeaderAdditions {

void updateTableHeaderWithBackgroundColor(Platform::TableView &table, const QColor &backgroundColor)
{
    table.headerView()->setHeaderHeight(23);
    for (Platform::TableColumn *column : table.tableColumns()) {
        Platform::TableHeaderCell *old = column->headerCell();
        // Makes repeated calls harmless: a column that was converted before keeps its cell and
        // whatever was set on it.
        if (dynamic_cast<VKTTableHeaderCell *>(old))
            continue;
        auto cell = std::make_unique<VKTTableHeaderCell>();
        // Title, line breaking and alignment are carried over before setHeaderCell replaces the
        // old cell; its font and colours are not.
        cell->setObjectValue(old->objectValue());
        cell->setLineBreakMode(old->lineBreakMode());
        cell->setAlignment(old->alignment());
        if (backgroundColor.isValid())
            cell->setBackgroundColor(backgroundColor);
        column->setHeaderCell(std::move(cell));
    }
}

} // namespace VKTTableHeaderAdditions
