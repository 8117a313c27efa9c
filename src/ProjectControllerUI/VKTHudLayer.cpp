#include "ProjectControllerUI/VKTHudLayer.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "ProjectControllerUI/VKTHudWindow.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <chrono>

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
    font.setPixelSize(static_cast<int>(fontSize));
    return font;
}

void VKTHudLayer::setText(const QString &text)
{
    if (m_hasText && text == m_text)
        return;
    m_hasText = true;
    m_text = text;
    const QSizeF drawn = QFontMetricsF(textFont()).size(Qt::TextSingleLine, text);
    const Platform::Size textSize(drawn.width() + 2, drawn.height() + 2);
    const Platform::Size plateSize(textSize.width + 20, textSize.height + 10);
    m_hudview.setFrame(Platform::Rect(Platform::Point(0, 0), plateSize));

    const Platform::Rect frame = m_frame;
    const double centredX = frame.origin.x + (frame.size.width - plateSize.width) * 0.5;
    const double y = frame.origin.y + (frame.size.height - plateSize.height) * verticalFactor;
    m_textFrame = Platform::Rect(Platform::Point((plateSize.width - textSize.width) * 0.5,
                                                 (plateSize.height - textSize.height) * 0.5),
                                 textSize);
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
        context.animate(this, "opacity", 1.0);
    });
}

void VKTHudLayer::fadeOut()
{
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
    deleteLater();
}

void VKTHudLayer::paint(QPainter &painter) const
{
    const double height = m_frame.size.height;
    painter.save();
    painter.setOpacity(painter.opacity() * m_opacity);
    // Frames are y up inside the notice; the painter's origin is its top-left corner.
    const auto flipped = [height](const Platform::Rect &rect) {
        return QRectF(rect.origin.x, height - rect.origin.y - rect.size.height, rect.size.width,
                      rect.size.height);
    };
    m_hudview.paint(painter, flipped(m_hudview.frame()));
    const QRectF textRect = flipped(m_textFrame);
    painter.setFont(textFont());
    painter.setPen(VKTInterfaceColor::calibratedWhite_0_1_alpha_0_7());
    painter.drawText(textRect.translated(shadowOffset), Qt::AlignCenter, m_text);
    painter.setPen(VKTInterfaceColor::white());
    painter.drawText(textRect, Qt::AlignCenter, m_text);
    painter.restore();
}
