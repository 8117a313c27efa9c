#pragma once

#include "Platform/ObjectStore/SortDescriptor.h"

#include <QString>

#include <memory>
#include <optional>

namespace Platform {

class TableHeaderCell;
class TableView;
class TextFieldCell;

/*!
    \brief One column of a table or outline view: an identifier, a header cell that draws its
    header, a data cell that draws every row's value in it (a cell-based column), and widths.

    The column owns both cells; replacing one deletes the previous. The table that holds the
    column keeps the width in step with its header (a user's resize changes width()).
    A sort descriptor prototype makes the column sortable: a click on its header sorts by it,
    and again the other way.

    \note Main thread only.
*/
class TableColumn
{
public:
    explicit TableColumn(const QString &identifier);
    ~TableColumn();
    TableColumn(const TableColumn &) = delete;
    TableColumn &operator=(const TableColumn &) = delete;

    const QString &identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    TableView *tableView() const { return m_tableView; }

    // Never null: a plain header cell until another is set.
    TableHeaderCell *headerCell() const { return m_headerCell.get(); }
    void setHeaderCell(std::unique_ptr<TableHeaderCell> cell);
    // Never null: a plain text cell until another is set.
    TextFieldCell *dataCell() const { return m_dataCell.get(); }
    void setDataCell(std::unique_ptr<TextFieldCell> cell);

    QString title() const;
    void setTitle(const QString &title);
    QString headerToolTip() const { return m_headerToolTip; }
    void setHeaderToolTip(const QString &toolTip) { m_headerToolTip = toolTip; }

    double width() const { return m_width; }
    void setWidth(double width);
    double minWidth() const { return m_minWidth; }
    void setMinWidth(double width);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);

    // How the column's width may change: with the table (AutoresizingMask) and by dragging its
    // header's edge (UserResizingMask). Both by default.
    enum ResizingMask : unsigned {
        NoResizing = 0,
        AutoresizingMask = 1,
        UserResizingMask = 2,
    };
    unsigned resizingMask() const { return m_resizingMask; }
    void setResizingMask(unsigned mask);
    // A hidden column keeps its place and width; the table shows neither it nor its header.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    std::optional<SortDescriptor> sortDescriptorPrototype() const { return m_sortPrototype; }
    void setSortDescriptorPrototype(const std::optional<SortDescriptor> &prototype)
    {
        m_sortPrototype = prototype;
    }

private:
    friend class TableView;
    friend class OutlineView;
    void takeWidth(double width) { m_width = width; }

    QString m_identifier;
    QString m_headerToolTip;
    std::unique_ptr<TableHeaderCell> m_headerCell;
    std::unique_ptr<TextFieldCell> m_dataCell;
    std::optional<SortDescriptor> m_sortPrototype;
    TableView *m_tableView = nullptr;
    double m_width = 100;
    double m_minWidth = 10;
    double m_maxWidth = 100000;
    unsigned m_resizingMask = AutoresizingMask | UserResizingMask;
    bool m_hidden = false;
    bool m_editable = false;
};

} // namespace Platform
