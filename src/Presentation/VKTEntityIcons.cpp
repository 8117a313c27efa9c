/*
 * Composes icon names and turns a name into an image through a table that lives as long as the
 * process. The first request for a name renders its SVG from the bundle; later ones get the stored
 * result.
 */
#include "Presentation/VKTEntityIcons.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Presentation/PresentationLogging.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

using namespace Qt::StringLiterals;

namespace VKTEntityIcons {

namespace {

constexpr qreal iconPixelRatio = 2.0;

QImage drawIcon(const QString &name)
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(name, u"svg"_s, u"Icons"_s);
    if (path.isEmpty()) {
        TAVREL_LOG(lcPresentation, Warning).noquote() << "No icon named" << name;
        return {};
    }
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        TAVREL_LOG(lcPresentation, Warning).noquote() << "The icon" << name << "does not draw";
        return {};
    }
    const int pixels = int(iconPointSize * iconPixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so whatever the SVG leaves uncovered would show garbage.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set after painting: the painter above works in raw pixels, 16 × 2 = 32 a side. With the
    // ratio set earlier it would scale the 32 × 32 target to 64 and cut most of the icon off.
    image.setDevicePixelRatio(iconPixelRatio);
    return image;
}

} // namespace

QString iconName(const QString &kind, bool smart, bool commented, bool dimmed)
{
    QString name = u"VKTNewIcon_"_s + kind;
    if (smart)
        name += u"_Smart"_s;
    if (commented)
        name += u"_Commented"_s;
    if (dimmed)
        name += u"_Dimmed"_s;
    return name;
}

QImage namedIcon(const QString &name)
{
    static std::mutex mutex;
    static QHash<QString, QImage> icons;
    // Held while drawing too, so two threads never render one name twice. drawIcon() must not call
    // back into namedIcon(), as the mutex is not recursive.
    const std::lock_guard lock(mutex);
    const auto found = icons.constFind(name);
    if (found != icons.constEnd())
        return *found;
    // A missing icon is remembered too, so that it is reported once.
    return *icons.insert(name, drawIcon(name));
}

} // namespace VKTEntityIcons
