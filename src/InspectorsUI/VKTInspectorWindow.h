#pragma once

#include "ActionsUI/VKTPanel.h"

#include "Externals/WZFoundation/Views/WZView.h"

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QToolButton>

/*!
    \brief The floating panel of the project's inspector: a frameless, translucent tool window
    with its own 26-point title strip (the window title, centred) and close button, a rounded
    background, and the content view inset by one point on the left, right and bottom.

    Geometry is in Qt's top-left coordinates: the frame surrounds the content rectangle by one
    point at the sides and the bottom and by the title strip at the top, so the content view
    always lies at contentViewFrame(), (1, 26, W - 2, H - 27); a replaced content view leaves
    that place with the window's layout. The content minimum size (setContentMinSize()) becomes
    the window's minimum size through that conversion.

    The panel is moved by dragging its background and resized at its edges (the window system's
    move and resize). The close button performs the user close (the delegate may refuse);
    "performClose:" clicks it, and Ctrl+W with exactly the Control modifier does the same. Hidden
    while key, the panel first makes the frontmost other visible window that can be key the key
    window.

    \note Main thread only.
*/
class VKTInspectorWindow : public VKTPanel
{
    Q_OBJECT

public:
    static constexpr int TitleStripHeight = 26;
    // The reach of the resizing edges, inside the frame.
    static constexpr int ResizeMargin = 4;

    explicit VKTInspectorWindow(QWidget *parent = nullptr);
    ~VKTInspectorWindow() override;

    WZView *backgroundView() const { return m_backgroundView; }
    QLabel *titleTextField() const { return m_titleTextField; }
    QToolButton *closeButton() const { return m_closeButton; }

    static QRect frameRectForContentRect(const QRect &content);
    static QRect contentRectForFrameRect(const QRect &frame);
    // The content rectangle of the window's frame in window coordinates.
    QRect contentViewFrame() const;

    QSize contentMinSize() const;
    void setContentMinSize(const QSize &size);

    bool canBecomeKeyWindow() const override { return true; }
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    void setVisible(bool visible) override;

    // The edges of the frame that a press at \a point (window coordinates) resizes; none inside.
    Qt::Edges resizeEdgesAt(const QPoint &point) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initWindowProperties();
    void initBackgroundView();
    void initWindowTitleView();
    void updateTitleText();
    void closeButtonClicked();

    QPointer<WZView> m_backgroundView;
    QPointer<QLabel> m_titleTextField;
    QPointer<QToolButton> m_closeButton;
    QSize m_contentMinSize;
};
