#pragma once

#include "Platform/Foundation/Rect.h"

#include <QImage>
#include <QString>

class QPainter;

/*!
    \brief The cell of one tab button: a square image button that shows its on state by a
    rounded dark box behind the image (the frame inset by 2 points, corner radius 3.5, black at
    10 %) and dims its image while disabled. A plain value: the matrix copies its prototype into
    every column.
*/
class WZTabBarButtonCell
{
public:
    // Textured square bezel, not bordered, image only and centred, the image dimmed when
    // disabled, the state shown by pushing in, no highlighting.
    WZTabBarButtonCell();

    // The platform values the cell carries, as the bar sets them.
    int bezelStyle = 8;
    int buttonType = 0; // 4: radio
    int imagePosition = 1; // image only
    int alignment = 2; // centred
    int backgroundStyle = 2; // raised
    int showsStateBy = 2; // pushing in
    int highlightsBy = 0; // none
    quint64 sendActionOn = 0; // event mask; 2: left mouse down
    bool bordered = false;
    bool imageDimsWhenDisabled = true;
    bool highlighted = false;

    QString title;
    QImage image;
    QImage alternateImage;
    qint64 state = 0;
    bool enabled = true;
    QString keyEquivalent;
    quint64 keyEquivalentModifierMask = 0;
    QString accessibilityIdentifier;
    qint64 tag = 0;

    // Draws the cell into \a frame (flipped coordinates of the matrix): a bordered cell the
    // platform's way (bezel, then the image), an unbordered one in the frame moved up 1 point.
    void drawWithFrame(QPainter &painter, const Platform::Rect &frame) const;
    // Only a cell that is on draws a bezel.
    void drawBezelWithFrame(QPainter &painter, const Platform::Rect &frame) const;
    // The rectangle the on-state box fills.
    static Platform::Rect bezelRectForFrame(const Platform::Rect &frame);

private:
    void drawInterior(QPainter &painter, const Platform::Rect &frame) const;
};
