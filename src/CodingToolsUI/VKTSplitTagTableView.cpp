/*
 * Offers a key to the owner's handler first and stops there only if that returns true, so ticking
 * takes precedence over the base table.
 */
#include "CodingToolsUI/VKTSplitTagTableView.h"

#include <QKeyEvent>

VKTSplitTagTableView::VKTSplitTagTableView(QWidget *parent)
    : Platform::TableView(parent)
{ }

VKTSplitTagTableView::~VKTSplitTagTableView() = default;

void VKTSplitTagTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->text().size() == 1 && event->modifiers() == Qt::NoModifier && m_keyHandler
        && m_keyHandler(event)) {
        event->accept();
        return;
    }
    Platform::TableView::keyPressEvent(event);
}
