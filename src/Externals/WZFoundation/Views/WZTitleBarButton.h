#pragma once

#include <QToolButton>

/*!
    \brief A borderless toggle button showing only its image, enabled only while the mouse is
    over it (with its window key) or while it is on: it looks dimmed otherwise.

    \note Main thread only.
*/
class WZTitleBarButton : public QToolButton
{
    Q_OBJECT

public:
    explicit WZTitleBarButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
