#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

/*!
    \brief Shows an image centred in its bounds (scaled down to fit, never up), flipped. While a
    pinch changes the magnification of the enclosing magnification view the image is drawn with
    fast, low-quality interpolation; 0.1 s after the last such drawing it is drawn again
    smoothly (drawBeautifully()), each quick drawing postponing that.

    \note Main thread only.
*/
class VKTImageView : public WZView
{
    Q_OBJECT

public:
    static constexpr int SharpDrawingDelayMilliseconds = 100;

    explicit VKTImageView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTImageView() override;

    bool isFlipped() const override { return true; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    // The last drawing was a quick one (a pinch was changing the magnification).
    bool isFast() const { return m_fast; }
    // Whether a smooth drawing is scheduled.
    bool isSharpDrawingPending() const { return m_sharpTimer.isActive(); }
    // How many drawings were quick and smooth so far.
    int fastDrawCount() const { return m_fastDraws; }
    int sharpDrawCount() const { return m_sharpDraws; }
    void drawBeautifully();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    bool pinchIsChanging() const;

    QImage m_image;
    bool m_fast = false;
    bool m_sharpRequested = false;
    int m_fastDraws = 0;
    int m_sharpDraws = 0;
    QTimer m_sharpTimer;
};

/*!
    \brief One page of an image editor: a flipped view whose only subview, the image view, always
    covers it; a hairline at 20 % black frames the page.
*/
class VKTImagePageView : public WZView
{
    Q_OBJECT

public:
    explicit VKTImagePageView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTImagePageView() override;

    bool isFlipped() const override { return true; }
    VKTImageView *imageView() const { return m_imageView; }
    QImage image() const;
    void setImage(const QImage &image);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    void fitImageView();

    QPointer<VKTImageView> m_imageView;
};
