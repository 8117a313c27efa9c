#pragma once

#include <QObject>

#include <functional>

/*!
    \brief Tells its owner when the window it watches stops being the active window (the one
    event Qt has for resign-key and resign-main). A child of the window: it goes with the window
    or when its owner deletes it.

    \note Main thread.
*/
class VKTWindowDeactivationFilter : public QObject
{
    Q_OBJECT

public:
    VKTWindowDeactivationFilter(QObject *window, std::function<void()> deactivated);
    ~VKTWindowDeactivationFilter() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_deactivated;
};
