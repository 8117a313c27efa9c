#pragma once

#include <QTableView>

/*!
    \brief A table view whose editable cells start editing on a single left click: after the
    platform's own handling of the press, the cell under it opens its editor. Every other event
    is handled as the platform's table view handles it.

    \note Main thread only.
*/
class VKTEditingTableView : public QTableView
{
    Q_OBJECT

public:
    explicit VKTEditingTableView(QWidget *parent = nullptr);
    ~VKTEditingTableView() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
