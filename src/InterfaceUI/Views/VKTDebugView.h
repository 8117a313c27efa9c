#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

/*!
    \brief A diagnostic view with a yellow background that logs every change of its frame and
    bounds made through its setters (at Info level, so only while the log level is Info or
    lower): the setter's name, the view's address and the new value; a new frame also with the
    old one, the call stack and the view's subview tree. It shows who moves or resizes a part of
    a window.

    The platform's frame and bounds setters are not virtual: changes made through a
    Platform::View pointer, or by Qt's layouts, are applied without a line.

    \note Main thread only.
*/
class VKTDebugView : public WZView
{
    Q_OBJECT

public:
    explicit VKTDebugView(QWidget *parent = nullptr);
    explicit VKTDebugView(const Platform::Rect &frame, QWidget *parent = nullptr);

    void setFrame(const Platform::Rect &frame);
    void setFrameOrigin(const Platform::Point &origin);
    void setFrameSize(const Platform::Size &size);
    void setBounds(const Platform::Rect &bounds);
    void setBoundsOrigin(const Platform::Point &origin);
    void setBoundsSize(const Platform::Size &size);
};
