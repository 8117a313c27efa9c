#pragma once

#include "Platform/Foundation/Rect.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Platform {
class Window;
} // namespace Platform

// One of the two pictures of the drag window: an image scaled to the view's rectangle in both
// axes, drawn at the view's own alpha (animatable as "alphaValue").
class VKTDragEffectImageView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double alphaValue READ alphaValue WRITE setAlphaValue)

public:
    explicit VKTDragEffectImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_alpha = 1.0;
};

/*!
    \brief Floats a picture above every window while a tab is dragged: the picture follows the
    pointer, can cross-fade to another picture, and at the end slides back to where the drag
    started or fades out where it is.

    The window is an overlay window (Platform::WindowLevel::Overlay: frameless, on top, no input,
    never activated), 64 × 64 until a drag gives it the picture's size. Positions are Qt's screen
    coordinates; the window's top-left corner is always the pointer minus the offset. Fades go
    through the window's "windowOpacity" (0.125 s in, the default duration out), a slide back
    through its "pos" (0.15 s), a cross-fade through the image views' "alphaValue" and
    "geometry" (0.2 s); after a fade-out that leaves the window transparent the window is
    hidden and the drag state cleared (orderOutAndCleanUp()).

    \note Main thread.
*/
class VKTDragEffectManager : public QObject
{
    Q_OBJECT

public:
    static constexpr double WindowSize = 64;

    explicit VKTDragEffectManager(QObject *parent = nullptr);
    ~VKTDragEffectManager() override;

    // The one shared manager, made on first use.
    static VKTDragEffectManager *sharedInstance();

    Platform::Window *window() const { return m_window; }
    VKTDragEffectImageView *imageViewA() const { return m_imageViewA; }
    VKTDragEffectImageView *imageViewB() const { return m_imageViewB; }
    bool isImageViewAActive() const { return m_imageViewAActive; }
    Platform::Rect sourceRect() const { return m_sourceRect; }
    QPointF startPoint() const { return m_startPoint; }
    QSizeF offset() const { return m_offset; }

    void startDrag(const Platform::Rect &sourceRect, const QPointF &startPoint,
                   const QSizeF &offset, const QImage &image);
    // Follows the pointer; a picture other than the one shown is cross-faded in.
    void updatePositionWithImage(const QImage &image);
    void endDragWithSlideBack(bool slideBack);
    void moveWindowToPoint(const QPointF &point, const QSizeF &offset, bool animate);
    void orderOutAndCleanUp();

private:
    VKTDragEffectImageView *activeImageView() const;
    QRect centredFrame(const QSize &size) const;

    QPointer<Platform::Window> m_window;
    QPointer<VKTDragEffectImageView> m_imageViewA;
    QPointer<VKTDragEffectImageView> m_imageViewB;
    bool m_imageViewAActive = true;
    Platform::Rect m_sourceRect;
    QPointF m_startPoint;
    QSizeF m_offset;
    // Counts drags, so that the end of an earlier drag's fade-out leaves a later drag alone.
    quint64 m_generation = 0;
};
