#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

namespace Platform {
class View;
} // namespace Platform

namespace VKTScreenshot {
// Views of 256,000,001 square points or more are refused.
inline constexpr quint64 VKTScreenshotAreaLimit = 256000001;
// Whether a view of \a width x \a height whole points may be taken.
bool screenshotSizeAllowed(quint64 width, quint64 height);
// The view as it draws itself in its frame's size (null when refused, with a warning).
QImage screenshot(Platform::View *view);
// The screenshot as PNG, or empty.
QByteArray screenshotPNGData(Platform::View *view);
// \a image as PNG, or empty for a null image (a picture composed from screenshots).
QByteArray PNGDataForImage(const QImage &image);
} // namespace VKTScreenshot
