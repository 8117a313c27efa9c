/*
 * Keeps a column's cells, width limits and flags, and tells the table about changes that affect
 * what it shows. Without a table the setters just store their values. Width changes made through
 * the setters, including those forced by a new limit, end in setWidth().
 */
#include "Platform/AppKit/TableColumn.h"

#include "Platform/AppKit/TableHeaderCell.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/AppKit/TextFieldCell.h"

#include <algorithm>

namespace Platform {

TableColumn::TableColumn(const QString &identifier)
    : m_identifier(identifier)
    , m_headerCell(std::make_unique<TableHeaderCell>())
    , m_dataCell(std::make_unique<TextFieldCell>())
{ }

TableColumn::~TableColumn() = default;

void TableColumn::setHeaderCell(std::unique_ptr<TableHeaderCell> cell)
{
    // The title is stored in the header cell, so a new cell brings its own title.
    m_headerCell = cell ? std::move(cell) : std::make_unique<TableHeaderCell>();
    if (m_tableView)
        m_tableView->reportSortState();
}

void TableColumn::setDataCell(std::unique_ptr<TextFieldCell> cell)
{
    m_dataCell = cell ? std::move(cell) : std::make_unique<TextFieldCell>();
    if (m_tableView)
        m_tableView->viewport()->update();
}

QString TableColumn::title() const
{
    return m_headerCell->stringValue();
}

void TableColumn::setTitle(const QString &title)
{
    m_headerCell->setStringValue(title);
    if (m_tableView && m_tableView->horizontalHeader())
        m_tableView->horizontalHeader()->viewport()->update();
}

void TableColumn::setWidth(double width)
{
    // std::clamp() needs its lower bound not above the upper, so the minimum wins a conflict: with
    // minimum 50 and maximum 30, any width becomes 50.
    width = std::clamp(width, m_minWidth, std::max(m_minWidth, m_maxWidth));
    if (width == m_width)
        return;
    // Stored before the call, so the table reads the new width.
    m_width = width;
    if (m_tableView)
        m_tableView->columnWidthDidChange(this);
}

void TableColumn::setMinWidth(double width)
{
    // The limit is set first because setWidth() clamps against it.
    m_minWidth = std::max(0.0, width);
    if (m_width < m_minWidth)
        setWidth(m_minWidth);
}

void TableColumn::setMaxWidth(double width)
{
    m_maxWidth = std::max(0.0, width);
    if (m_width > m_maxWidth)
        setWidth(m_maxWidth);
}

void TableColumn::setResizingMask(unsigned mask)
{
    if (mask == m_resizingMask)
        return;
    m_resizingMask = mask;
    if (m_tableView)
        m_tableView->columnStateDidChange(this);
}

void TableColumn::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (m_tableView)
        m_tableView->columnStateDidChange(this);
}

} // namespace Platform
