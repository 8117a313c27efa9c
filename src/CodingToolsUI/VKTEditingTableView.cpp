/*
 * Turns a left press on an editable cell into an edit, once the base class has handled the press.
 */
#include "CodingToolsUI/VKTEditingTableView.h"

#include <QMouseEvent>

VKTEditingTableView::VKTEditingTableView(QWidget *parent)
    : QTableView(parent)
{ }

VKTEditingTableView::~VKTEditingTableView() = default;

void VKTEditingTableView::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    // The base call may have opened an editor already; no second edit is requested then.
    if (event->button() != Qt::LeftButton || !model() || state() == EditingState)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (model()->flags(index) & Qt::ItemIsEditable))
        edit(index);
}
