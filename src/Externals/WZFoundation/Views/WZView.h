#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Object.h"

#include <QColor>

namespace Platform {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace Platform

/*!
    \brief The kit's base view: an optional background, border and rounded corners, and an
    install lifecycle of its own.

    The view is installed between viewDidInstall() (sent when it first gets a window while not
    installed) and viewWillUninstall() (sent before it leaves its window while installed).
    Subclasses override the two hooks and call the base first; a caller may send them directly to
    set a view up for off-screen drawing and to tear it down again. A view that is also a
    controller's view hears about installation after its controller, and about uninstallation
    after its controller too.

    Drawing: without a corner radius the background fills the dirty rectangle and the border is
    stroked along the bounds; with one, both follow a rounded path over the whole bounds. The
    border is borderWidth() window points wide whatever the view's scaling (0: the thinnest
    line). Setters redraw only when the value changes. The properties are key-value observable.

    \note Main thread only. A subclass that must tear down when the view is destroyed while
    installed does so in its own destructor: by the time ~WZView sends viewWillUninstall() the
    subclass part is gone.
*/
class WZView : public Platform::View, public Platform::Object
{
    Q_OBJECT
    TAVREL_OBJECT(WZView, Platform::Object)

public:
    explicit WZView(QWidget *parent = nullptr);
    explicit WZView(const Platform::Rect &frame, QWidget *parent = nullptr);
    // Decodes the keys encodeWithCoder() writes (a colour that is absent stays invalid); a
    // broken value fails \a coder's decoding and leaves the default.
    explicit WZView(Platform::KeyedUnarchiver &coder, QWidget *parent = nullptr);
    ~WZView() override;

    // Writes "WZIsFlippedKey", "WZOpaqueKey", "WZBorderWidthKey", "WZCornerRadiusKey" and, only
    // when set, "WZBackgroundColorKey" and "WZBorderColorKey" into the current object of
    // \a coder. The frame and subviews are not written: the view's owner archives what it needs.
    void encodeWithCoder(Platform::KeyedArchiver &coder) const;

    // Stored flags: isFlipped() answers the stored flag.
    void setFlipped(bool flipped);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque);

    // Invalid: none.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    // Window points.
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    bool isInstalled() const { return m_installed; }

    virtual void viewDidInstall();
    virtual void viewWillUninstall();

    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;

    // A new WZView with the same frame, flags, colours, border width and corner radius; no
    // subviews. The caller owns it.
    [[nodiscard]] virtual WZView *copy() const;

    // The view's class and address followed by
    // "{@cornerRadius=%f, backgroundColor=%@, borderColor=%@, flipped=%i, opaque=%i, frame=%@}".
    QString description() const override;

    // How many redraws the setters asked for; a seam for tests of the change checks.
    int redrawRequestCount() const { return m_redrawRequests; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    // Asks for the whole view to be drawn again.
    void setNeedsDisplay();
    // The border's line width in the view's units: borderWidth() window points.
    double lineWidthInViewUnits() const;

private:
    void storeInstalled(bool installed);

    bool m_opaque = false;
    QColor m_backgroundColor;
    QColor m_borderColor;
    double m_borderWidth = 0;
    double m_cornerRadius = 0;
    bool m_installed = false;
    int m_redrawRequests = 0;
};
