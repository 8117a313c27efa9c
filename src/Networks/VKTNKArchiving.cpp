/*
 * Formats objects, points, sizes, rectangles and UUIDs for descriptions, and reads UUIDs out of
 * keyed archives with a type check. Failures are recorded on the unarchiver and not returned, so
 * callers have to look at its error. The decoders of the archived classes are registered once per
 * process.
 */
#include "Networks/VKTNKArchiving_p.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"

#include "Platform/Foundation/Error.h"

#include <mutex>

namespace VKTNKArchiving {

QString objectDescription(const char *className, const void *object)
{
    return QStringLiteral("<%1: 0x%2>")
        .arg(QString::fromLatin1(className))
        .arg(quintptr(object), 0, 16);
}

QString pointText(const QPointF &point)
{
    // Numbers come out with at most six significant digits: 1234.5678 reads 1234.57.
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

QString sizeText(const QSizeF &size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QString rectText(const QRectF &rect)
{
    return QStringLiteral("{%1, %2}").arg(pointText(rect.topLeft()), sizeText(rect.size()));
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

void fail(Platform::KeyedUnarchiver &coder, const QString &what)
{
    coder.failWithError(
        Platform::Error::make(Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                              QStringLiteral("The network archive is damaged: %1.").arg(what)));
}

// A null UUID comes back both for a missing value and for a failure; the coder's error tells them
// apart.
QUuid decodeUUID(Platform::KeyedUnarchiver &coder, const QString &key, bool required)
{
    const QVariant value = coder.decodeObjectForKey(key);
    if (!value.isValid()) {
        if (required)
            fail(coder, QStringLiteral("“%1” is missing").arg(key));
        return {};
    }
    // toUuid() would also convert a string, so the stored type is checked first.
    if (value.typeId() != QMetaType::QUuid) {
        fail(coder, QStringLiteral("“%1” is not a UUID").arg(key));
        return {};
    }
    return value.toUuid();
}

void registerClasses()
{
    static std::once_flag once;
    // Other threads wait here until the first call has finished. Nothing run inside may call
    // registerClasses() again, as call_once would then wait for itself.
    std::call_once(once, [] {
        const QStringList base { QStringLiteral("NSObject") };
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTNKNodeLayoutAttributes"), base,
                                                 &VKTNKNodeLayoutAttributes::decode);
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTNKEdgeLayoutAttributes"), base,
                                                 &VKTNKEdgeLayoutAttributes::decode);
        VKTNKNetworkViewModel::registerArchivedClasses();
    });
}

} // namespace VKTNKArchiving
