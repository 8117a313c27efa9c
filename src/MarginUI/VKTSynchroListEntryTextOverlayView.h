#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/Foundation/MediaTime.h"

#include <QColor>
#include <QFont>

/*!
    \brief Draws a transcript timestamp: a caret line 7.5 points from the left edge with a 5 x 5
    dot on top, or, with showTime, a rounded label box of the time in place of the dot.

    The frame follows the caret rectangle (in the superview's coordinates): 7 points left of the
    caret, reaching the label's height (2 without label) above it, at least 8 wide. Setting the
    same caret rectangle or showTime again changes nothing; a new time redraws without resizing.
    Not flipped.
*/
class VKTSynchroListEntryTextOverlayView : public Platform::View
{
    Q_OBJECT

public:
    VKTSynchroListEntryTextOverlayView(const Platform::Rect &caretRect,
                                       const Platform::MediaTime &time, QWidget *parent = nullptr);
    ~VKTSynchroListEntryTextOverlayView() override;

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    bool showTime() const { return m_showTime; }
    void setShowTime(bool show);
    Platform::MediaTime time() const { return m_time; }
    void setTime(const Platform::MediaTime &time);
    Platform::Rect caretRect() const { return m_caretRect; }
    void setCaretRect(const Platform::Rect &rect);

    // The drawn size of \a text: the width rounded up to a whole point, plus 2.
    static Platform::Size labelSizeForString(const QString &text);
    static Platform::Rect frameForCaretRect(const Platform::Rect &caretRect,
                                            const Platform::MediaTime &time, bool showTime);
    // The time with hours and without hundredths.
    static QString stringForTime(const Platform::MediaTime &time);
    // The label font: the small system font size.
    static QFont labelFont();

    int redrawRequestCount() const { return m_redraws; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    void redraw();

    QColor m_backgroundColor;
    QColor m_borderColor;
    bool m_showTime = false;
    Platform::MediaTime m_time;
    Platform::Rect m_caretRect;
    int m_redraws = 0;
};
