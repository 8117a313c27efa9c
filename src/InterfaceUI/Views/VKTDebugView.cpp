/*
 * Logs each geometry change requested through this class's setters and then hands it to WZView
 * unchanged. The five simpler setters share debugViewLogChange(), while setFrame() writes its own,
 * longer record with the call stack and the subviews. Every setter logs first and applies
 * afterwards, so a line appears ahead of whatever the change sets off.
 */
#include "InterfaceUI/Views/VKTDebugView.h"

#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "InterfaceUI/NSView+VKTAdditions.h"
#include "Platform/Foundation/Log.h"

#include <QStringList>

#include <cstdlib>
#include <execinfo.h>

using namespace Qt::StringLiterals;

namespace {

QString debugViewAddress(const void *view)
{
    return u"0x"_s + QString::number(quintptr(view), 16);
}

// Captures at most 64 frames, innermost first; deeper callers are cut off. backtrace_symbols()
// returns a single allocated block that holds both the pointers and the strings, so one free()
// releases it all. If it returns null, the text is empty.
QString debugViewCallStack()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    QStringList symbols;
    if (char **names = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            symbols.append(QString::fromLocal8Bit(names[i]));
        std::free(names);
    }
    return symbols.join(u'\n');
}

// "%s  %p  %@": the setter, the view, the new value.
void debugViewLogChange(const VKTDebugView *view, const char *setter, const QString &value)
{
    // All three values go into one arg() call, so a percent sign inside a value is not taken for a
    // placeholder.
    TAVREL_LOG(lcInterfaceUI, Info).noquote()
        << u"%1  %2  %3"_s.arg(QLatin1StringView(setter), debugViewAddress(view), value);
}

} // namespace

VKTDebugView::VKTDebugView(QWidget *parent)
    : WZView(parent)
{
    setBackgroundColor(VKTInterfaceColor::yellow());
}

VKTDebugView::VKTDebugView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setBackgroundColor(VKTInterfaceColor::yellow());
}

void VKTDebugView::setFrame(const Platform::Rect &frame)
{
    // Must run before WZView::setFrame(): this->frame() still gives the old frame here.
    TAVREL_LOG(lcInterfaceUI, Info).noquote()
        << u"%1  %2  %3  (%4)"_s.arg(u"VKTDebugView::setFrame"_s, debugViewAddress(this),
                                     frame.toString(), this->frame().toString());
    // noquote() keeps the line breaks between the stack's symbols; a quoted string would have them
    // escaped.
    TAVREL_LOG(lcInterfaceUI, Info).noquote()
        << u"Call stack symbols:\n%1"_s.arg(debugViewCallStack());
    TAVREL_LOG(lcInterfaceUI, Info).noquote() << u"Subviews:\n"_s;
    VKTAdditions::logSubviews(this);
    WZView::setFrame(frame);
}

void VKTDebugView::setFrameOrigin(const Platform::Point &origin)
{
    debugViewLogChange(this, "VKTDebugView::setFrameOrigin", origin.toString());
    WZView::setFrameOrigin(origin);
}

void VKTDebugView::setFrameSize(const Platform::Size &size)
{
    debugViewLogChange(this, "VKTDebugView::setFrameSize", size.toString());
    WZView::setFrameSize(size);
}

void VKTDebugView::setBounds(const Platform::Rect &bounds)
{
    debugViewLogChange(this, "VKTDebugView::setBounds", bounds.toString());
    WZView::setBounds(bounds);
}

void VKTDebugView::setBoundsOrigin(const Platform::Point &origin)
{
    debugViewLogChange(this, "VKTDebugView::setBoundsOrigin", origin.toString());
    WZView::setBoundsOrigin(origin);
}

void VKTDebugView::setBoundsSize(const Platform::Size &size)
{
    debugViewLogChange(this, "VKTDebugView::setBoundsSize", size.toString());
    WZView::setBoundsSize(size);
}
