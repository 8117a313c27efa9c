#pragma once

#include "Externals/WZFoundation/TabBar/WZTabBarButtonCell.h"
#include "Platform/AppKit/View.h"

#include <QList>
#include <QStringList>

#include <functional>

class QAction;

/*!
    \brief The one-row radio matrix of a tab bar: a row of cells of one size, of which at most
    one is selected (on).

    A press of the left button on an enabled cell of an enabled matrix selects that cell and then
    runs the action, at mouse down. A cell's key equivalent does the same while the window is
    active. The cells are copies of the prototype made by renewRows(). Flipped: cells run from
    the top-left corner.

    \note Main thread only.
*/
class WZTabBarMatrix : public Platform::View
{
public:
    explicit WZTabBarMatrix(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZTabBarMatrix() override;

    bool isFlipped() const override { return true; }

    WZTabBarButtonCell &prototype() { return m_prototype; }
    void setPrototype(const WZTabBarButtonCell &cell) { m_prototype = cell; }

    // Runs after the user selected a cell.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    int numberOfRows() const { return m_rows; }
    int numberOfColumns() const { return int(m_cells.size()); }
    void removeAllRows();
    void removeAllColumns();
    // One row of \a columns fresh copies of the prototype (only one row is supported). Selects
    // nothing.
    void renewRows(int rows, int columns);
    // Also tells the matrix that cells changed (tool tips, key equivalents, drawing).
    WZTabBarButtonCell *cellAtColumn(int column);
    void cellsDidChange();
    // The tool tip shown over a column (empty: none).
    void setToolTipForColumn(int column, const QString &toolTip);
    QString toolTipForColumn(int column) const;

    // The selected column, -1 when none.
    int selectedColumn() const { return m_selectedColumn; }
    // Turns that cell on and every other off; out of range selects nothing.
    void selectCellAtColumn(int column);

    Platform::Size cellSize() const { return m_cellSize; }
    void setCellSize(Platform::Size size);
    Platform::Rect cellFrameAtColumn(int column) const;
    // The column under \a point (bounds coordinates), -1 when none.
    int columnAtPoint(const Platform::Point &point) const;

    // What a press on the column does (selection, then the action); false when refused.
    bool clickColumn(int column);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateShortcuts();

    WZTabBarButtonCell m_prototype;
    QList<WZTabBarButtonCell> m_cells;
    QStringList m_toolTips;
    QList<QAction *> m_shortcuts;
    int m_rows = 0;
    int m_selectedColumn = -1;
    Platform::Size m_cellSize;
    std::function<void()> m_action;
};
