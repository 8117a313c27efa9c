/*
 * Draws a transparent, unselectable list whose paint step first lets the list paint its rows and
 * then rules extra separator lines in the space beneath them. The row height and the bottom of the
 * last row decide where these lines fall, so a change of either needs a repaint.
 */
#include "ShellUI/VKTProjectLibraryButtonTableView.h"

#include "ShellUI/VKTProjectLibraryButtonTableRowView.h"

#include <QPainter>

VKTProjectLibraryButtonTableView::VKTProjectLibraryButtonTableView(QWidget *parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

VKTProjectLibraryButtonTableView::~VKTProjectLibraryButtonTableView() = default;

void VKTProjectLibraryButtonTableView::setRowHeight(int height)
{
    m_rowHeight = height;
    doItemsLayout();
    viewport()->update();
}

int VKTProjectLibraryButtonTableView::numberOfRows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

double VKTProjectLibraryButtonTableView::yPositionPastLastRow() const
{
    const int rows = numberOfRows();
    if (rows == 0)
        return 0;
    const QRect last = visualRect(model()->index(rows - 1, 0, rootIndex()));
    return double(last.y()) + last.height();
}

QList<QRectF> VKTProjectLibraryButtonTableView::gridSeparatorRects(double height) const
{
    QList<QRectF> rects;
    const double h = m_rowHeight;
    if (h <= 0)
        return rects;
    const double width = viewport()->width();
    // The first line is one row height past the last row, because that row rules its own bottom
    // edge. With height 64 and rows ending at 128, a viewport of 160 gets no line, since 192 is
    // outside; without rows it gets lines at 64 and 128.
    for (double y = yPositionPastLastRow() + h; y < height; y += h)
        rects.append(QRectF(0, y, width, 1));
    return rects;
}

void VKTProjectLibraryButtonTableView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    QPainter painter(viewport());
    for (const QRectF &rect : gridSeparatorRects(viewport()->height()))
        VKTDrawButtonSeparatorInRect(painter, rect);
}
