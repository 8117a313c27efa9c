/*
 * Draws a view and its children into a bitmap, either to hand out as a picture or to find out
 * which views of a tree fail to draw. Both uses share the pixel size calculation and the renderer,
 * which turns an exception into a message. A picture survives such a failure, which is merely
 * logged, while the report puts it on the view's line.
 */
#include "InterfaceUI/NSView+VKTImage.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Log.h"

#include <QPainter>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace VKTImage {

namespace {

struct ViewImagePixels
{
    int width = 0;
    int height = 0;
};

ViewImagePixels viewImagePixels(const Platform::View *view, double scale)
{
    // Bounds lose their fraction before scaling, and the product loses its own afterwards: 100.7
    // points at scale 1.5 give 150 pixels, and 0.9 points give 0 at scale 2.
    const Platform::Rect bounds = view->bounds();
    const auto w = qint64(bounds.width());
    const auto h = qint64(bounds.height());
    // The clamp keeps the value within int; it lies above the bitmap limit, so callers still cut
    // to VKTImageMaximumPixels themselves.
    return { int(std::clamp<qint64>(qint64(double(w) * scale), 0, VKTImageMaximumPixels * 4)),
             int(std::clamp<qint64>(qint64(double(h) * scale), 0, VKTImageMaximumPixels * 4)) };
}

// Renders \a view into \a bitmap at \a scale; the message of a drawing failure, else empty.
QString renderViewImage(Platform::View *view, QImage &bitmap, double scale)
{
    try {
        QPainter painter(&bitmap);
        painter.scale(scale, scale);
        // The painter is scaled, so the view draws in points. DrawChildren without
        // DrawWindowBackground leaves areas nobody paints as the bitmap had them, transparent in
        // imageOfView.
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    }
    return {};
}

} // namespace

ViewImage imageOfView(Platform::View *view)
{
    return view ? imageOfView(view, view->backingScaleFactor()) : ViewImage();
}

ViewImage imageOfView(Platform::View *view, double scale)
{
    if (!view)
        return {};
    const ViewImagePixels pixels = viewImagePixels(view, scale);
    if (pixels.width < 1 || pixels.height < 1)
        return {};
    QImage bitmap(std::min(pixels.width, VKTImageMaximumPixels),
                  std::min(pixels.height, VKTImageMaximumPixels), QImage::Format_RGBA8888);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::transparent);
    const QString failure = renderViewImage(view, bitmap, scale);
    // The bitmap is returned with whatever was drawn before the failure, so a picture that is not
    // null may be incomplete.
    if (!failure.isEmpty())
        TAVREL_LOG(lcInterfaceUI, Info).noquote() << failure;
    const Platform::Rect bounds = view->bounds();
    // The size covers the whole view even when the bitmap is cropped: 5000 points at scale 2 need
    // 10000 pixels and get 8192, yet the size still says 5000.
    return { bitmap,
             Platform::Size(double(qint64(bounds.width())), double(qint64(bounds.height()))) };
}

QString vkt_recursiveCanDraw(Platform::View *view)
{
    if (!view)
        return {};
    QString status;
    const double scale = view->backingScaleFactor();
    const ViewImagePixels pixels = viewImagePixels(view, scale);
    if (pixels.width < 1 || pixels.height < 1) {
        status = u" ZERO SCALED SIZE"_s;
    } else {
        // Not filled first, because its pixels are never read; the drawing failure is all that
        // counts.
        QImage probe(std::min(pixels.width, VKTImageMaximumPixels),
                     std::min(pixels.height, VKTImageMaximumPixels), QImage::Format_RGBA8888);
        // Rendering includes the children, so an exception from a nested view can also appear on
        // the lines of its ancestors.
        const QString failure = renderViewImage(view, probe, scale);
        if (!failure.isEmpty())
            status = u" EXCEPTION WHEN DRAWING: %1"_s.arg(failure);
    }
    QString report = u"%1 - %2%3\n"_s.arg(QString::fromUtf8(view->metaObject()->className()),
                                          view->frame().toString(), status);
    QString children;
    for (QObject *child : view->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        // A widget that is not a platform view gets one line, and its own children are not
        // visited.
        if (auto *subview = qobject_cast<Platform::View *>(widget))
            children += vkt_recursiveCanDraw(subview);
        else
            children += u"Does Not Respond to recursiveCanDraw - %1\n"_s.arg(
                QString::fromUtf8(widget->metaObject()->className()));
    }
    // Each level indents the finished report of the level below once more, so a grandchild's line
    // ends up four spaces in. The empty piece after the last newline is dropped.
    for (const QString &line : children.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            report += u"  %1\n"_s.arg(line);
    }
    return report;
}

} // namespace VKTImage
