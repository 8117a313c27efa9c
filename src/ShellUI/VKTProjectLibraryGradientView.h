#pragma once

#include <QWidget>

/*!
    \brief The gradient behind the library window's side pane: from the library's gradient
    start colour at the top to its end colour at the bottom, clipped to the rounded shape of the
    window's content view (so it stops at the window's rounded corners).

    \note Main thread only.
*/
class VKTProjectLibraryGradientView : public QWidget
{
    Q_OBJECT

public:
    explicit VKTProjectLibraryGradientView(QWidget *parent = nullptr);
    ~VKTProjectLibraryGradientView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
