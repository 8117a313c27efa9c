#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/MediaTime.h"

#include <QColor>
#include <QFont>
#include <QString>

/*!
    \brief The small rounded tag the media editor pins beside a handle in its time margin: one
    time, "mm:ss.hh" below an hour and "h:mm:ss.hh" from an hour on. It sizes itself to its text
    (unless a width is forced), stands centred on its position (rounded to whole points) and
    takes no mouse events, so clicks reach what lies beneath it. Not flipped.

    \note Main thread only.
*/
class VKTMultimediaTimeLabelView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTMultimediaTimeLabelView(QWidget *parent = nullptr);
    ~VKTMultimediaTimeLabelView() override;

    Platform::MediaTime time() const { return m_time; }
    // A time that is no valid number, or lies before zero, is shown as zero.
    void setTime(const Platform::MediaTime &time);
    // With hours from one hour on, always with hundredths.
    static QString stringForTime(const Platform::MediaTime &time);

    Platform::Point position() const { return m_position; }
    // Centres the tag on \a position (superview coordinates), rounded to whole points.
    void setPosition(const Platform::Point &position);
    double forcedWidth() const { return m_forcedWidth; }
    // A fixed width; 0 lets the width follow the text.
    void forceWidth(double width);
    // The width of the label as it fits its text.
    double labelWidth() const;

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QString text() const { return m_text; }

    static QFont labelFont();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    void resizeToText();

    double m_forcedWidth = 0;
    QColor m_borderColor;
    QString m_text;
    Platform::Point m_position;
    Platform::MediaTime m_time;
};
