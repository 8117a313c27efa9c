/*
 * Lays out, times and paints one notice. setText() measures the text and derives the plate, text
 * and notice frames from it, while centerOn() and setVerticalPosition() move the notice
 * afterwards. The fades animate the opacity property, and changes to it or to the geometry emit
 * changed(). paint() blends three images cached by pixel ratio and sub-pixel offset; position and
 * opacity are applied while blending, so of the setters only setText() has to empty that cache.
 */
#include "ProjectControllerUI/VKTHudLayer.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "ProjectControllerUI/VKTHudWindow.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The plate and the text start as this box; setText() sizes them.
constexpr Platform::Rect initialFrame(0, 0, 400, 100);

// The text's shadow: offset (0, -1) with y up, that is one point down.
constexpr QPointF shadowOffset(0, 1);

} // namespace

VKTHudLayer::VKTHudLayer(const QString &text, double contentScale, QObject *parent)
    : QObject(parent)
    , m_contentScale(contentScale)
    , m_frame(initialFrame)
    , m_textFrame(initialFrame)
    , m_hudview(initialFrame)
{
    setText(text);
    m_hudTimer = Platform::Timer::schedule(
        std::chrono::duration_cast<Platform::Clock::Duration>(
            std::chrono::duration<double>(secondsBeforeFading)),
        false, Platform::Timer::weakly(this, [this](Platform::Timer &) { fadeOut(); }),
        Platform::RunLoopMode::Default | Platform::RunLoopMode::ModalPanel);
}

VKTHudLayer::~VKTHudLayer()
{
    stopTimer();
}

QFont VKTHudLayer::textFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    // The size is set in pixels, not points, so it does not follow the screen's logical DPI.
    font.setPixelSize(static_cast<int>(fontSize));
    return font;
}

void VKTHudLayer::setText(const QString &text)
{
    // A fresh m_text compares equal to an empty text; without m_hasText a notice made with one
    // would keep the 400 by 100 starting box.
    if (m_hasText && text == m_text)
        return;
    m_hasText = true;
    m_text = text;
    const QSizeF drawn = QFontMetricsF(textFont()).size(Qt::TextSingleLine, text);
    // The margins add up: text drawn at 100 by 28 gets a box of 102 by 30 and a plate of 122 by
    // 40, with the text box at (10, 5) in it.
    const Platform::Size textSize(drawn.width() + 2, drawn.height() + 2);
    const Platform::Size plateSize(textSize.width + 20, textSize.height + 10);
    m_hudview.setFrame(Platform::Rect(Platform::Point(0, 0), plateSize));

    const Platform::Rect frame = m_frame;
    // The new plate is placed relative to the previous frame. From the starting box, a plate of
    // 122 by 40 gets x = (400 - 122) / 2 = 139 and y = (100 - 40) * 0.16, about 9.6.
    const double centredX = frame.origin.x + (frame.size.width - plateSize.width) * 0.5;
    const double y = frame.origin.y + (frame.size.height - plateSize.height) * verticalFactor;
    // The cached images show the old text at the old size.
    m_rendered.clear();
    m_textFrame = Platform::Rect(Platform::Point((plateSize.width - textSize.width) * 0.5,
                                                 (plateSize.height - textSize.height) * 0.5),
                                 textSize);
    // Once centerOn() has given a width, a new text is centred on it again: a plate of 122 in a
    // width of 800 starts at 339.
    const double x = m_parentWidth > 0 ? (m_parentWidth - plateSize.width) * 0.5 : centredX;
    m_frame = Platform::Rect(Platform::Point(x, y), plateSize);
    Q_EMIT changed();
}

bool VKTHudLayer::hasHudTimer() const
{
    return m_hudTimer && m_hudTimer->isValid();
}

void VKTHudLayer::stopTimer()
{
    if (m_hudTimer) {
        m_hudTimer->invalidate();
        m_hudTimer.reset();
    }
}

void VKTHudLayer::centerOn(double width)
{
    m_parentWidth = width;
    m_frame.origin.x = (width - m_frame.size.width) * 0.5;
    Q_EMIT changed();
}

void VKTHudLayer::setVerticalPosition(double y)
{
    m_frame.origin.y = y;
    Q_EMIT changed();
}

void VKTHudLayer::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    Q_EMIT changed();
}

void VKTHudLayer::fadeIn()
{
    Platform::AnimationContext::runAnimationGroup([this](Platform::AnimationContext &context) {
        context.setDuration(fadeInDuration);
        // The string must match the name of the Q_PROPERTY in the header.
        context.animate(this, "opacity", 1.0);
    });
}

void VKTHudLayer::fadeOut()
{
    // A fade-out started early also cancels the waiting timer, which would otherwise start a
    // second one.
    stopTimer();
    Platform::AnimationContext::runAnimationGroup([this](Platform::AnimationContext &context) {
        context.setDuration(fadeOutDuration);
        context.animate(this, "opacity", 0.0);
    });
}

void VKTHudLayer::removeFromSuperlayer()
{
    if (VKTHudWindow *window = m_superlayer)
        window->removeHud(this);
    m_superlayer = nullptr;
    stopTimer();
    // Deletion waits for the event loop, so the notice still exists while the callers on the stack
    // finish with it.
    deleteLater();
}

void VKTHudLayer::paintPart(QPainter &painter, int part) const
{
    const double height = m_frame.size.height;
    // Frames are y up inside the notice; the painter's origin is its top-left corner.
    const auto flipped = [height](const Platform::Rect &rect) {
        // With a height of 40, a box 30 high at y = 0 lies at the bottom, so its top edge is
        // painted at 40 - 0 - 30 = 10.
        return QRectF(rect.origin.x, height - rect.origin.y - rect.size.height, rect.size.width,
                      rect.size.height);
    };
    if (part == 0) {
        m_hudview.paint(painter, flipped(m_hudview.frame()));
        return;
    }
    const QRectF textRect = flipped(m_textFrame);
    painter.setFont(textFont());
    if (part == 1) {
        painter.setPen(VKTInterfaceColor::calibratedWhite_0_1_alpha_0_7());
        painter.drawText(textRect.translated(shadowOffset), Qt::AlignCenter, m_text);
    } else {
        painter.setPen(VKTInterfaceColor::white());
        painter.drawText(textRect, Qt::AlignCenter, m_text);
    }
}

void VKTHudLayer::paintUncached(QPainter &painter) const
{
    painter.save();
    // The opacity applies to each part separately, not to the finished picture, so the plate shows
    // through half-faded text; paint() blends its images the same way.
    painter.setOpacity(painter.opacity() * m_opacity);
    for (int part = 0; part < 3; ++part)
        paintPart(painter, part);
    painter.restore();
}

void VKTHudLayer::paint(QPainter &painter) const
{
    // The images hold the device's pixels: only a translation (and the device's own scale) maps
    // them back unchanged.
    const QTransform world = painter.worldTransform();
    const QPaintDevice *device = painter.device();
    if (!device || !world.isAffine() || world.m11() != 1 || world.m22() != 1 || world.m12() != 0
        || world.m21() != 0) {
        paintUncached(painter);
        return;
    }
    const double ratio = device->devicePixelRatioF();
    // The corner on the device, rounded to a quarter of a pixel (an eighth of a pixel at most
    // off, which no eye tells).
    const QPointF exact = painter.deviceTransform().map(QPointF(0, 0));
    // An exact x of 10.37 rounds to 10.25, giving whole pixel 10 and offset 0.25. Flooring keeps
    // the offset from 0 up to 0.75 for negative corners too: -0.25 gives -1 and 0.75.
    const QPointF corner(std::round(exact.x() * 4) / 4, std::round(exact.y() * 4) / 4);
    const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
    const QPointF subpixel = corner - whole;
    auto rendered
        = std::find_if(m_rendered.begin(), m_rendered.end(), [&](const RenderedParts &each) {
              // Comparing doubles exactly works here, because quarters have exact binary forms and
              // the ratio is stored unchanged.
              return each.devicePixelRatio == ratio && each.subpixelOffset == subpixel;
          });
    if (rendered == m_rendered.end()) {
        RenderedParts made;
        // The size is in device pixels with two spare ones for soft edges: a width of 122 at ratio
        // 2 and offset 0.25 gives 245 + 2 = 247.
        const QSize pixels(int(std::ceil(m_frame.size.width * ratio + subpixel.x())) + 2,
                           int(std::ceil(m_frame.size.height * ratio + subpixel.y())) + 2);
        for (int part = 0; part < 3; ++part) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter render(&image);
            render.setRenderHints(painter.renderHints());
            // The offset is in device pixels, so it has to be applied before the scale, which
            // would otherwise multiply it.
            render.translate(subpixel);
            render.scale(ratio, ratio);
            paintPart(render, part);
            render.end();
            // Set after rendering, so that the painter above works in plain pixels; from here on
            // drawImage() maps each image pixel to one device pixel.
            image.setDevicePixelRatio(ratio);
            made.parts[part] = std::move(image);
        }
        made.devicePixelRatio = ratio;
        made.subpixelOffset = subpixel;
        // Sixteen offsets of a quarter pixel for two ratios.
        if (m_rendered.size() >= 32)
            m_rendered.removeFirst();
        // Entries stand in the order they were made, so a full list loses its oldest one, even if
        // that was used recently.
        m_rendered.append(std::move(made));
        // The search ended at end(), and appending may move the storage, so the iterator is taken
        // anew.
        rendered = std::prev(m_rendered.end());
    }
    painter.save();
    painter.setOpacity(painter.opacity() * m_opacity);
    // The images' first pixel lies on the whole device pixel before the corner.
    const QPointF at((whole.x() - exact.x()) / ratio, (whole.y() - exact.y()) / ratio);
    // Plate, shadow and text are drawn in that order, each over the one before. At ratio 2 with
    // the corner at 10.37, the x of the drawing point is (10 - 10.37) / 2 = -0.185, which puts the
    // images' first pixel exactly on device pixel 10.
    for (const QImage &image : rendered->parts)
        painter.drawImage(at, image);
    painter.restore();
}
