/*
 * Turns off Qt's keyboard focus, by Tab and by click, at construction.
 */
#include "InterfaceUI/Tables/VKTUnfocusableTableView.h"

VKTUnfocusableTableView::VKTUnfocusableTableView(QWidget *parent)
    : Platform::TableView(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

VKTUnfocusableTableView::~VKTUnfocusableTableView() = default;
