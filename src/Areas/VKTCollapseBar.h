#pragma once

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/TrackingArea.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>

#include <memory>

class QToolButton;
class VKTCollapseBar;

// What a collapse bar reports; every report is optional.
class VKTCollapseBarDelegate
{
public:
    virtual ~VKTCollapseBarDelegate();
    virtual void didChangeCollapsed(VKTCollapseBar *bar, bool collapsed) { }
    virtual void collapseBarDidEntered(VKTCollapseBar *bar) { }
    virtual void collapseBarDidExited(VKTCollapseBar *bar) { }
};

/*!
    \brief A thin bar with one toggle button for collapsing and expanding a side area. The
    button's on state is "collapsed"; a click is reported to the delegate, which does the
    collapsing. The bar also reports the mouse entering and leaving it.

    Styles: 0 (and any value above 2) a gradient that follows the window's active state, with a
    fixed noise texture over it; 1 the control colour, the highlight line at the top and the
    optional border; 2 the highlight line and the optional border only. The border is the
    rightmost point column of a bar serving a left side area, else the leftmost. While installed,
    the bar redraws when the application becomes or stops being active, and, in style 0, when its
    window gains or loses the focus. The bar is flipped.

    "left", "collapsed", "style", "drawsBorder" and "mouseInside" are key-value observable.

    \note Main thread.
*/
class VKTCollapseBar : public WZView, public Platform::TrackingAreaOwner
{
    Q_OBJECT
    TAVREL_OBJECT(VKTCollapseBar, WZView)

public:
    explicit VKTCollapseBar(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTCollapseBar() override;

    QToolButton *button() const { return m_button; }
    Platform::TrackingArea *trackingArea() const { return m_trackingArea.get(); }
    bool isMouseInside() const { return m_mouseInside; }
    bool isLeft() const { return m_left; }
    void setLeft(bool left);
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    quint64 style() const { return m_style; }
    void setStyle(quint64 style);
    bool drawsBorder() const { return m_drawsBorder; }
    void setDrawsBorder(bool drawsBorder);
    // Not owned.
    VKTCollapseBarDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTCollapseBarDelegate *delegate) { m_delegate = delegate; }

    // The names of the button's image and of its on-state image.
    QString imageName() const { return m_imageName; }
    QString alternateImageName() const { return m_alternateImageName; }
    void updateButton();
    // The button's action.
    void selectCollapsed();

    void viewDidInstall() override;
    void viewWillUninstall() override;
    void updateTrackingAreas();
    void mouseEntered(const Platform::TrackingEvent &event) override;
    void mouseExited(const Platform::TrackingEvent &event) override;
    bool isFlipped() const override { return true; }

    // The process-wide noise texture: 128 x 128 grey levels 0 to 3, the same on every run.
    static QImage noiseImage();
    // How often the bar asked to be redrawn by its observations; a seam for tests.
    int observedRedrawCount() const { return m_observedRedraws; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawNoisePattern(QPainter &painter);
    void redrawForObservation();
    bool windowIsActive() const;

    QToolButton *m_button = nullptr;
    std::shared_ptr<Platform::TrackingArea> m_trackingArea;
    bool m_mouseInside = false;
    bool m_left = false;
    bool m_collapsed = false;
    quint64 m_style = 0;
    bool m_drawsBorder = false;
    VKTCollapseBarDelegate *m_delegate = nullptr;
    QString m_imageName;
    QString m_alternateImageName;
    QPointer<QWidget> m_observedWindow;
    QMetaObject::Connection m_applicationStateConnection;
    int m_observedRedraws = 0;
};
