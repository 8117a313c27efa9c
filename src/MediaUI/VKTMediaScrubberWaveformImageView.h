#pragma once

#include "Platform/AppKit/View.h"

#include <QImage>

/*!
    \brief The backdrop of the media editor's scrubber: the waveform image of the whole medium,
    drawn from the left edge at its own size, stretched sideways by a factor while the width
    changes and a new image is on its way. Transparent for the mouse.

    \note Main thread only.
*/
class VKTMediaScrubberWaveformImageView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTMediaScrubberWaveformImageView(const Platform::Rect &frame,
                                               QWidget *parent = nullptr);
    ~VKTMediaScrubberWaveformImageView() override;

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    double horizontalStretch() const { return m_stretch; }
    void setHorizontalStretch(double stretch);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    QImage m_image;
    double m_stretch = 1.0;
};
