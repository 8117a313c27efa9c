/*
 * Draws table header cells in three forms and installs the first of them on a table's columns. The
 * analysis cell paints background, lines, a title, a second text and a sort indicator; the
 * secondary cell sets two suffixes to the right of its title; the vertical cell paints one line of
 * text over a thin gradient. Texts beside the main one live in inner text cells, which need the
 * control view and similar settings handed over before they draw. The rect methods divide the
 * frame, and drawing relies on them.
 */
#include "InterfaceUI/Tables/VKTAnalysisTableHeaderCell.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"
#include "Platform/AppKit/TableColumn.h"
#include "Platform/AppKit/TableView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Built on the first call and then shared, so repeated drawing does not look the colour up again.
const QColor &pressedOverlay()
{
    static const QColor color = VKTInterfaceColor::calibratedWhite_0_0_alpha_0_1();
    return color;
}

std::unique_ptr<Platform::TextFieldCell> makeTextCell(const QFont &font, const QColor &color)
{
    auto cell = std::make_unique<Platform::TextFieldCell>();
    cell->setStringValue(QString());
    cell->setBordered(false);
    cell->setBezeled(false);
    cell->setFont(font);
    cell->setTextColor(color);
    cell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    cell->setUsesSingleLineMode(false);
    return cell;
}

// \a area narrowed to \a height and moved down by half the difference, rounded up.
Platform::Rect centred(const Platform::Rect &area, double height)
{
    // An area 20 high and a height of 15 give an offset of 3. A height of 25 gives -2, so text
    // taller than its area sticks out at both ends.
    return Platform::Rect(area.minX(), area.minY() + std::ceil((area.height() - height) / 2),
                          area.width(), height);
}

} // namespace

VKTAnalysisTableHeaderCell::VKTAnalysisTableHeaderCell()
{
    setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small, QFont::DemiBold));
    setTextColor(VKTInterfaceColor::analysisTableHeaderText());
    setBackgroundColor(VKTInterfaceColor::analysisTableHeaderBackground());
    setDrawsBackground(true);
    // The inner cells take the font and colour as they are now, so both must be set first. Drawing
    // later refreshes the title cell's value, alignment and line breaking, but not these two.
    m_textFieldCell = makeTextCell(font(), textColor());
    m_additionalCell = makeTextCell(font(), textColor());
}

VKTAnalysisTableHeaderCell::~VKTAnalysisTableHeaderCell() = default;

void VKTAnalysisTableHeaderCell::drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                                               Platform::View *view)
{
    drawWithFrameHighlighted(painter, frame, false, view);
}

void VKTAnalysisTableHeaderCell::highlight(bool flag, QPainter &painter,
                                           const Platform::Rect &frame, Platform::View *view)
{
    drawWithFrameHighlighted(painter, frame, flag, view);
}

// Both drawWithFrame() and highlight() end here, so the pressed and the normal look differ by the
// overlay alone. Backgrounds and lines are painted before the texts, which would otherwise be
// covered.
void VKTAnalysisTableHeaderCell::drawWithFrameHighlighted(QPainter &painter,
                                                          const Platform::Rect &frame,
                                                          bool highlighted, Platform::View *view)
{
    Platform::TableHeaderView *header = headerView();
    Platform::TableView *table = header ? header->tableView() : nullptr;
    const Platform::Rect f = frame.standardized();
    // The cell finds its column from the middle of its frame. The result is -1 without a header
    // view or where no column lies, and such a cell gets the default background and neither
    // separator, second text nor sort indicator.
    const qint64 column = header ? header->columnAtPoint(Platform::Point(f.midX(), f.midY())) : -1;
    const QColor tableGrid = table ? table->gridColor() : QColor();
    // A colour set on the cell goes before the table's grid colour.
    const QColor separator = m_separatorColor.isValid() ? m_separatorColor : tableGrid;
    const QColor grid = m_gridColor.isValid() ? m_gridColor : tableGrid;

    const QRectF bottomLine(f.minX(), f.maxY() - 1, f.width(), 1);
    const QRectF topLine(f.minX(), f.minY(), f.width(), std::min(1.0, f.height()));
    // Leaves one unit at the top and one at the bottom for the grid lines: a frame from 0 to 30
    // has its body from 1 to 29. The maximum keeps a frame lower than 2 from giving a negative
    // height.
    QRectF body(f.minX(), f.minY() + 1, f.width(), std::max(0.0, f.height() - 2));
    if (drawsBackground())
        painter.fillRect(body,
                         column == -1 ? VKTInterfaceColor::analysisTableHeaderBackground()
                                      : backgroundColor());
    if (column >= 0) {
        // QRectF::right() is the true right edge, so in a frame from 0 to 100 the separator covers
        // 99 to 100.
        painter.fillRect(QRectF(body.right() - 1, body.top(), 1, body.height()), separator);
        // Narrowed after the separator is drawn, so that the pressed overlay does not darken it.
        body.setWidth(std::max(0.0, body.width() - 1));
    }
    if (highlighted)
        painter.fillRect(body, pressedOverlay());
    painter.fillRect(bottomLine, grid);
    painter.fillRect(topLine, grid);

    m_textFieldCell->setAlignment(alignment());
    m_textFieldCell->setLineBreakMode(lineBreakMode());
    // Must come before titleRectForBounds() is called, as that method measures this cell to get
    // the height of the title.
    m_textFieldCell->setObjectValue(objectValue());
    m_textFieldCell->setControlView(controlView());
    m_textFieldCell->drawWithFrame(painter, titleRectForBounds(f), view);
    if (column >= 0) {
        m_additionalCell->setControlView(controlView());
        m_additionalCell->drawWithFrame(painter, additionalTitleRectForBounds(f), view);
        if (showsPrimaryIndicator())
            drawSortIndicatorWithFrame(painter, f, view, sortAscending(), sortPriority());
    }
}

Platform::Rect VKTAnalysisTableHeaderCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    const double h = std::ceil(m_textFieldCell->cellSize().height);
    // Keeps 2 free on each side. In bounds 100 wide the title gets 96, or 92 while the sort
    // indicator shows; narrow bounds end at 0 and not below.
    double width = std::max(0.0, bounds.width() - 4);
    if (showsPrimaryIndicator())
        width = std::max(0.0, width - 4);
    return Platform::Rect(bounds.minX() + 2, bounds.minY() + 4, width, h);
}

Platform::Rect
VKTAnalysisTableHeaderCell::additionalTitleRectForBounds(const Platform::Rect &bounds) const
{
    const double h = std::ceil(m_textFieldCell->cellSize().height);
    // Taking the left edge and width from the title keeps the two texts aligned and narrows both
    // when the sort indicator shows.
    const Platform::Rect title = titleRectForBounds(bounds);
    return Platform::Rect(title.minX(), std::ceil(bounds.height() - h - 4), title.width(), h);
}

Platform::Rect
VKTAnalysisTableHeaderCell::sortIndicatorRectForBounds(const Platform::Rect &bounds) const
{
    // A strip 7 wide that ends 4 before the right edge: in bounds from 0 to 100 it covers 89 to
    // 96, over the full height.
    return Platform::Rect(bounds.minX() + bounds.width() - 11, bounds.minY(), 7, bounds.height());
}

VKTSecondaryAnalysisTableHeaderCell::VKTSecondaryAnalysisTableHeaderCell()
{
    m_suffix1 = makeTextCell(font(), textColor());
    m_suffix2 = makeTextCell(font(), textColor());
}

VKTSecondaryAnalysisTableHeaderCell::~VKTSecondaryAnalysisTableHeaderCell() = default;

void VKTSecondaryAnalysisTableHeaderCell::drawWithFrame(QPainter &painter,
                                                        const Platform::Rect &frame,
                                                        Platform::View *view)
{
    if (drawsBackground() && backgroundColor().isValid())
        painter.fillRect(frame.toQRectF(), backgroundColor());
    drawInteriorWithFrame(painter, frame, view);
}

VKTSecondaryAnalysisTableHeaderCell::Areas
VKTSecondaryAnalysisTableHeaderCell::areasForFrame(const Platform::Rect &frame) const
{
    const Platform::Rect f = frame.standardized();
    // Works from right to left, with a gap of 2 before each suffix. For a frame 100 wide and
    // suffix widths of 20 and 10, the second suffix covers 90 to 100, the first 68 to 88, and the
    // title gets 0 to 66. The gaps stay even when a suffix width is 0.
    double right = f.maxX();
    Areas areas;
    areas.suffix2 = Platform::Rect(right - m_suffix2Width, f.minY(), m_suffix2Width, f.height());
    right -= m_suffix2Width + 2;
    areas.suffix1 = Platform::Rect(right - m_suffix1Width, f.minY(), m_suffix1Width, f.height());
    right -= m_suffix1Width + 2;
    areas.title = Platform::Rect(f.minX(), f.minY(), std::max(0.0, right - f.minX()), f.height());
    return areas;
}

void VKTSecondaryAnalysisTableHeaderCell::drawInteriorWithFrame(QPainter &painter,
                                                                const Platform::Rect &frame,
                                                                Platform::View *view)
{
    const Areas areas = areasForFrame(frame);
    // The pairs borrow the cells; the members go on owning them.
    for (auto [cell, area] : { std::pair { m_suffix1.get(), areas.suffix1 },
                               std::pair { m_suffix2.get(), areas.suffix2 } }) {
        cell->setControlView(controlView());
        cell->setBackgroundStyle(backgroundStyle());
        cell->drawInteriorWithFrame(painter, centred(area, cell->cellSize().height), view);
    }
    // The call names the base class because an unqualified one would enter this method again
    // without end.
    Platform::TextFieldCell::drawInteriorWithFrame(painter, centred(areas.title, cellSize().height),
                                                   view);
}

Platform::Rect
VKTSecondaryAnalysisTableHeaderCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    const Platform::Rect b = bounds.standardized();
    // Must agree with areasForFrame(): the 4 is its two gaps of 2, so 100 - 20 - 10 - 4 gives the
    // same 66 for the title.
    const Platform::Rect narrowed(b.minX(), b.minY(),
                                  std::max(0.0, b.width() - m_suffix1Width - m_suffix2Width - 4),
                                  b.height());
    return centred(narrowed, cellSize().height);
}

VKTVerticalTableHeaderCell::VKTVerticalTableHeaderCell(const QString &text)
{
    setStringValue(text);
    setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small, QFont::DemiBold));
    setTextColor(VKTInterfaceColor::analysisTableHeaderText());
    setBackgroundColor(VKTInterfaceColor::analysisTableHeaderBackground());
    setDrawsBackground(true);
    // Regular weight, unlike the semibold font of the cell itself, but in the same colour, which
    // therefore has to be set before this line.
    m_textFieldCell = makeTextCell(Platform::systemFontForControlSize(Platform::ControlSize::Small),
                                   textColor());
}

VKTVerticalTableHeaderCell::~VKTVerticalTableHeaderCell() = default;

void VKTVerticalTableHeaderCell::drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                                               Platform::View *view)
{
    const Platform::Rect f = frame.standardized();
    if (backgroundColor().isValid() && drawsBackground())
        painter.fillRect(f.toQRectF(), backgroundColor());
    // A line one unit high along the bottom edge, running from the cell's background colour to a
    // grey.
    Platform::Gradient(backgroundColor(), VKTInterfaceColor::calibratedWhite_0_8_alpha_1_0())
        .drawInRect(painter, QRectF(f.minX(), f.maxY() - 1, f.width(), 1), 0);
    const double textHeight = QFontMetricsF(font()).height();
    // Starts 6 from the left and centres the text, rounding up: with a frame 24 high and text 15
    // high it begins 5 below the top.
    const QRectF textRect(f.minX() + 6, f.minY() + std::ceil((f.height() - textHeight) / 2),
                          std::max(0.0, f.width() - 6), textHeight);
    // Truncation is wanted for this drawing only, so the cell's own mode is kept and put back
    // afterwards.
    const Platform::LineBreakMode mode = lineBreakMode();
    setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    drawText(painter, stringValue(), textRect, view);
    setLineBreakMode(mode);
}

namespace VKTAnalysisTableHeaderAdditions {

bool updateAnalysisTableHeaderWithHeight(Platform::TableView &table, double height,
                                         const QColor &backgroundColor)
{
    // The result tells whether the header height changed; replacing cells does not affect it.
    const bool changed = table.headerView()->setHeaderHeight(height);
    for (Platform::TableColumn *column : table.tableColumns()) {
        Platform::TableHeaderCell *old = column->headerCell();
        // Makes repeated calls cheap and keeps what was set on cells already converted. It also
        // means that a new background colour does not reach them.
        if (dynamic_cast<VKTAnalysisTableHeaderCell *>(old))
            continue;
        auto cell = std::make_unique<VKTAnalysisTableHeaderCell>();
        // Carries over the title, line breaking and alignment while the old cell is still in
        // place; setHeaderCell() then hands the column its new one.
        cell->setObjectValue(old->objectValue());
        cell->setLineBreakMode(old->lineBreakMode());
        cell->setAlignment(old->alignment());
        cell->setUsesSingleLineMode(false);
        if (backgroundColor.isValid())
            cell->setBackgroundColor(backgroundColor);
        column->setHeaderCell(std::move(cell));
    }
    return changed;
}

} // namespace VKTAnalysisTableHeaderAdditions
