/*
 * Holds a single row of cells, their tool tips and the selected column, and turns clicks and
 * shortcuts into a selection. Both inputs meet in clickColumn(), which selects and then runs the
 * action; selectCellAtColumn() alone never runs it. Changing the row's shape discards cells, tips
 * and selection together. Whoever edits a cell through cellAtColumn() must call cellsDidChange()
 * afterwards.
 */
#include "Externals/WZFoundation/TabBar/WZTabBarMatrix.h"

#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"
#include <QAction>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

using Platform::Rect;

WZTabBarMatrix::WZTabBarMatrix(const Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{ }

WZTabBarMatrix::~WZTabBarMatrix() = default;

void WZTabBarMatrix::removeAllRows()
{
    m_rows = 0;
    m_cells.clear();
    m_toolTips.clear();
    m_selectedColumn = -1;
    cellsDidChange();
}

void WZTabBarMatrix::removeAllColumns()
{
    m_cells.clear();
    m_toolTips.clear();
    m_selectedColumn = -1;
    cellsDidChange();
}

void WZTabBarMatrix::renewRows(int rows, int columns)
{
    // Any positive row count becomes one row; zero or less leaves the matrix without cells.
    m_rows = rows > 0 ? 1 : 0;
    m_cells.clear();
    m_toolTips.clear();
    if (m_rows) {
        for (int i = 0; i < columns; ++i)
            m_cells.append(m_prototype);
        // Tips are kept beside the cells and must have the same length, or setToolTipForColumn()
        // would ignore some columns.
        m_toolTips.resize(columns);
    }
    m_selectedColumn = -1;
    cellsDidChange();
}

void WZTabBarMatrix::setToolTipForColumn(int column, const QString &toolTip)
{
    if (column >= 0 && column < m_toolTips.size())
        m_toolTips[column] = toolTip;
}

QString WZTabBarMatrix::toolTipForColumn(int column) const
{
    // A column out of range, such as the -1 of a point outside the cells, reads as an empty tip.
    return m_toolTips.value(column);
}

WZTabBarButtonCell *WZTabBarMatrix::cellAtColumn(int column)
{
    if (column < 0 || column >= m_cells.size())
        return nullptr;
    // The pointer is good only until the cells are next removed or renewed.
    return &m_cells[column];
}

void WZTabBarMatrix::cellsDidChange()
{
    updateShortcuts();
    update();
}

void WZTabBarMatrix::selectCellAtColumn(int column)
{
    // An invalid column means no selection. All states are rewritten, so at most one cell is on.
    m_selectedColumn = (column >= 0 && column < m_cells.size()) ? column : -1;
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i].state = i == m_selectedColumn ? 1 : 0;
    update();
}

void WZTabBarMatrix::setCellSize(Platform::Size size)
{
    m_cellSize = size;
    update();
}

Rect WZTabBarMatrix::cellFrameAtColumn(int column) const
{
    return Rect(column * m_cellSize.width, 0, m_cellSize.width, m_cellSize.height);
}

int WZTabBarMatrix::columnAtPoint(const Platform::Point &point) const
{
    // The width test also guards the division below. With 32-point cells, x = 70 gives floor(2.19)
    // = 2, the third column, provided it exists.
    if (m_cellSize.width <= 0 || point.y < 0 || point.y >= m_cellSize.height || point.x < 0)
        return -1;
    const int column = int(std::floor(point.x / m_cellSize.width));
    return column < m_cells.size() ? column : -1;
}

bool WZTabBarMatrix::clickColumn(int column)
{
    if (!isEnabled() || column < 0 || column >= m_cells.size() || !m_cells[column].enabled)
        return false;
    // Selects before running the action, which reads the new column from the matrix and may select
    // the previous one again.
    selectCellAtColumn(column);
    if (m_action)
        m_action();
    return true;
}

void WZTabBarMatrix::drawRect(QPainter &painter, const Rect &)
{
    for (int i = 0; i < m_cells.size(); ++i) {
        // Works on a copy, so the matrix's disabled state is not written into the cell and its own
        // flag returns when the matrix is enabled.
        WZTabBarButtonCell cell = m_cells[i];
        // A disabled matrix disables every cell.
        cell.enabled = cell.enabled && isEnabled();
        cell.drawWithFrame(painter, cellFrameAtColumn(i));
    }
}

void WZTabBarMatrix::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    event->accept();
    // Events arrive in widget coordinates; the inverse transform takes them to the bounds
    // coordinates the cells are laid out in.
    const QPointF local = boundsTransform().inverted().map(event->position());
    clickColumn(columnAtPoint(Platform::Point(local)));
}

bool WZTabBarMatrix::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPointF local = boundsTransform().inverted().map(QPointF(help->pos()));
        const int column = columnAtPoint(Platform::Point(local));
        const QString tip = toolTipForColumn(column);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // The event counts as handled even without a tip, so the base class does not see it.
        return true;
    }
    return Platform::View::event(event);
}

void WZTabBarMatrix::changeEvent(QEvent *event)
{
    Platform::View::changeEvent(event);
    // The cells are dimmed according to the matrix's enabled state, so they need redrawing.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void WZTabBarMatrix::updateShortcuts()
{
    // Deleting an action also takes it off the widget; the list is then cleared so that it holds
    // no dangling pointers.
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    for (int i = 0; i < m_cells.size(); ++i) {
        const WZTabBarButtonCell &cell = m_cells[i];
        const QKeySequence key
            = WZKitViewSupport::keySequence(cell.keyEquivalent, cell.keyEquivalentModifierMask);
        if (key.isEmpty())
            continue;
        auto *action = new QAction(this);
        // The key works wherever the focus is in the window, not just on the matrix.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcut(key);
        // The action remembers its column number, so the shortcuts must be rebuilt whenever the
        // cells change. Going through clickColumn() means a disabled cell or matrix ignores the
        // key too.
        QObject::connect(action, &QAction::triggered, this, [this, i] { clickColumn(i); });
        addAction(action);
        m_shortcuts.append(action);
    }
}
