// The debug view's log: each setter writes its line at Info level and applies the change; a new
// frame also writes the old frame, the call stack and the subview tree; below Info nothing is
// written.

#include "InterfaceUI/Views/VKTDebugView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Compares the exact text the debug view writes with what a capturing sink collected. A sink
// records from its construction on, so each logging test builds its view first and then the sink,
// which keeps the set-up out of the list. After the calls the test reads the messages in order and
// checks that the geometry has changed too.
QStringList debugViewMessages(const Platform::CapturingDiagnosticsSink &sink)
{
    QStringList messages;
    for (const auto &line : sink.lines())
        messages.append(line.message);
    return messages;
}

QString debugViewAddressOf(const void *view)
{
    // Lower case hex without padding; the expected lines are compared literally, so this must
    // match the way the view writes its address.
    return u"0x"_s + QString::number(quintptr(view), 16);
}

TEST(DebugView, IsYellow)
{
    VKTDebugView view(Platform::Rect(0, 0, 10, 10));
    EXPECT_EQ(view.backgroundColor(), VKTInterfaceColor::yellow());
}

TEST(DebugView, EverySetterLogsItsNewValueAndApplies)
{
    VKTDebugView view(Platform::Rect(0, 0, 100, 50));
    const QString address = debugViewAddressOf(&view);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    view.setFrameOrigin(Platform::Point(5, 6));
    view.setFrameSize(Platform::Size(80, 40));
    view.setBoundsOrigin(Platform::Point(1, 2));
    view.setBoundsSize(Platform::Size(40, 20));
    view.setBounds(Platform::Rect(0, 0, 80, 40));
    // The whole list is compared, so order and number count: a setter that went through another
    // logging setter would add a line and fail here.
    EXPECT_EQ(
        debugViewMessages(sink),
        (QStringList {
            u"VKTDebugView::setFrameOrigin  %1  %2"_s.arg(address,
                                                          Platform::Point(5, 6).toString()),
            u"VKTDebugView::setFrameSize  %1  %2"_s.arg(address, Platform::Size(80, 40).toString()),
            u"VKTDebugView::setBoundsOrigin  %1  %2"_s.arg(address,
                                                           Platform::Point(1, 2).toString()),
            u"VKTDebugView::setBoundsSize  %1  %2"_s.arg(address,
                                                         Platform::Size(40, 20).toString()),
            u"VKTDebugView::setBounds  %1  %2"_s.arg(address,
                                                     Platform::Rect(0, 0, 80, 40).toString()) }));
    // Put together from two calls, the origin from setFrameOrigin and the size from setFrameSize.
    EXPECT_EQ(view.frame(), Platform::Rect(5, 6, 80, 40));
    // setBounds replaces both the origin (1, 2) and the size 40 by 20 set before it.
    EXPECT_EQ(view.bounds(), Platform::Rect(0, 0, 80, 40));
}

TEST(DebugView, NewFrameLogsTheOldOneTheStackAndTheSubviews)
{
    VKTDebugView view(Platform::Rect(0, 0, 100, 50));
    // Added before the sink exists, so that it appears only in the subview tree.
    auto *child = new Platform::View(Platform::Rect(1, 1, 10, 10));
    view.addSubview(child);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    const Platform::Rect frame(2, 3, 60, 30);
    view.setFrame(frame);
    const QStringList messages = debugViewMessages(sink);
    // Stops the test before the reads by index below; more lines may follow the first four.
    ASSERT_GE(messages.size(), 4);
    // The new frame comes first and the old one in brackets, so the view has to keep the old value
    // until the line is written.
    EXPECT_EQ(
        messages.at(0),
        u"VKTDebugView::setFrame  %1  %2  (%3)"_s.arg(debugViewAddressOf(&view), frame.toString(),
                                                      Platform::Rect(0, 0, 100, 50).toString()));
    EXPECT_TRUE(messages.at(1).startsWith(u"Call stack symbols:\n"_s));
    // The heading ends with one line break of its own, so a second one shows that at least one
    // stack entry follows.
    EXPECT_GT(messages.at(1).count(u'\n'), 1);
    EXPECT_EQ(messages.at(2), u"Subviews:\n"_s);
    // Only the start is compared: it names the child's class, and what follows the class is left
    // open.
    EXPECT_TRUE(messages.at(3).startsWith(u"Platform::View  "_s)) << messages.at(3).toStdString();
    EXPECT_EQ(view.frame(), frame);
}

TEST(DebugView, BelowInfoNothingIsLogged)
{
    VKTDebugView view(Platform::Rect(0, 0, 100, 50));
    // With the threshold above Info the setters must stay silent and still do their work, as the
    // last check shows.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    view.setFrame(Platform::Rect(0, 0, 20, 20));
    view.setBoundsOrigin(Platform::Point(1, 1));
    EXPECT_TRUE(sink.lines().isEmpty());
    EXPECT_EQ(view.frame(), Platform::Rect(0, 0, 20, 20));
}

} // namespace
