#pragma once

#include "Platform/Foundation/Rect.h"
#include "ProjectControllerUI/VKTHudBackgroundLayer.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QPainter;
class VKTHudWindow;

namespace Platform {
class Timer;
}

/*!
    \brief One HUD notice: a plate (VKTHudBackgroundLayer) with a line of white bold text, made
    practically invisible (opacity 0.001), faded in over 0.3 s by its manager and out over 0.5 s
    by its own timer 2.0 s after it was made (the timer fires while a modal panel runs too).

    Geometry is kept as the design's layers keep it, y up: frame() is in the coordinates of the
    HUD window's scroller (VKTHudWindow), the plate's and the text's frames in the notice's own.
    The HUD window maps them to widget coordinates when it paints.

    The notice stays in its HUD window, transparent, after fading out, until its manager removes
    it (removeFromSuperlayer(), which deletes it later). The timer goes with the notice.

    \note Main thread only.
*/
class VKTHudLayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    static constexpr double initialOpacity = 0.001;
    static constexpr double secondsBeforeFading = 2.0;
    static constexpr double fadeInDuration = 0.3;
    static constexpr double fadeOutDuration = 0.5;
    static constexpr double fontSize = 24;
    // The single-precision factor the vertical placement uses, widened.
    static constexpr double verticalFactor = static_cast<double>(0.16f);

    VKTHudLayer(const QString &text, double contentScale, QObject *parent = nullptr);
    ~VKTHudLayer() override;

    QString text() const { return m_text; }
    void setText(const QString &text);

    double contentScale() const { return m_contentScale; }
    double parentWidth() const { return m_parentWidth; }
    Platform::Rect frame() const { return m_frame; }
    Platform::Rect textFrame() const { return m_textFrame; }
    const VKTHudBackgroundLayer &hudview() const { return m_hudview; }
    // Whether the fading timer still waits.
    bool hasHudTimer() const;

    void centerOn(double width);
    void setVerticalPosition(double y);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    void fadeIn();
    void fadeOut();

    // The HUD window showing the notice, or null.
    VKTHudWindow *superlayer() const { return m_superlayer; }
    void removeFromSuperlayer();

    // The bold system font of size 24.
    static QFont textFont();

    // Paints the notice with its top-left corner at the origin of \a painter. The plate, the
    // text's shadow and the text are rendered once into images and each is blended with the
    // notice's opacity, as the parts drawn one by one are: a fade step only blends them again.
    void paint(QPainter &painter) const;
    // Paints the notice's parts one by one, without the rendered images (what those images hold).
    void paintUncached(QPainter &painter) const;

Q_SIGNALS:
    // Anything that shows changed.
    void changed();

private:
    friend class VKTHudWindow;
    void stopTimer();
    // Paints the plate (0), the text's shadow (1) or the text (2) at full opacity.
    void paintPart(QPainter &painter, int part) const;

    // The parts rendered at full opacity for one device pixel ratio and one sub-pixel offset of
    // the notice's corner on the device, in quarters of a pixel (the same pixels as drawing them
    // there). A scroll moves the corner through a few offsets: each keeps its images.
    struct RenderedParts
    {
        QImage parts[3];
        double devicePixelRatio = 0;
        QPointF subpixelOffset;
    };

    QString m_text;
    bool m_hasText = false;
    double m_contentScale;
    double m_parentWidth = 0;
    double m_opacity = initialOpacity;
    Platform::Rect m_frame;
    Platform::Rect m_textFrame;
    VKTHudBackgroundLayer m_hudview;
    std::shared_ptr<Platform::Timer> m_hudTimer;
    QPointer<VKTHudWindow> m_superlayer;
    mutable QList<RenderedParts> m_rendered;
};
