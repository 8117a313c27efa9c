/*
 * Keeps one process-wide table that translates between type identifiers and MIME names in both
 * directions. A hash answers the forward lookup, and an ordered list answers the reverse one,
 * where several types can share a name. The table fills itself with the built-in pairs on first
 * use, and its mutex is held around each later read or write.
 */
#include "Platform/AppKit/PasteboardTypes.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace Platform {

namespace {

struct Registry
{
    QHash<QString, QString> mimeForType;
    QList<std::pair<QString, QString>> order; // (type, mime) in registration order
    QMutex mutex;

    Registry()
    {
        const std::pair<QString, QString> builtIn[] = {
            { PasteboardTypeString, QStringLiteral("text/plain") },
            { QStringLiteral("public.plain-text"), QStringLiteral("text/plain") },
            { PasteboardTypeURL, QStringLiteral("text/uri-list") },
            { PasteboardTypeFileURL, QStringLiteral("text/uri-list") },
            { PasteboardTypeHTML, QStringLiteral("text/html") },
            { PasteboardTypeRTF, QStringLiteral("text/rtf") },
            { PasteboardTypePNG, QStringLiteral("image/png") },
            { PasteboardTypeTIFF, QStringLiteral("image/tiff") },
        };
        for (const auto &[type, mime] : builtIn)
            add(type, mime);
    }

    void add(const QString &type, const QString &mime)
    {
        // Dropping the old entry keeps one per type, in step with the hash. A type registered
        // again moves to the end of the order.
        order.removeIf([&](const auto &entry) { return entry.first == type; });
        order.append({ type, mime });
        mimeForType.insert(type, mime);
    }
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

QString withoutParameters(const QString &mimeType)
{
    const qsizetype semicolon = mimeType.indexOf(u';');
    // "Text/HTML; charset=utf-8" becomes "text/html", the form in which names are both stored and
    // compared.
    return (semicolon < 0 ? mimeType : mimeType.left(semicolon)).trimmed().toLower();
}

} // namespace

void PasteboardTypeRegistry::registerType(const QString &type, const QString &mimeType)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.add(type, withoutParameters(mimeType));
}

QString PasteboardTypeRegistry::mimeTypeForType(const QString &type)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.mimeForType.value(type, type);
}

QStringList PasteboardTypeRegistry::typesForMIMEType(const QString &mimeType)
{
    const QString bare = withoutParameters(mimeType);
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    QStringList types;
    for (const auto &[type, mime] : std::as_const(r.order)) {
        if (mime == bare)
            types.append(type);
    }
    // The fallback keeps the caller's spelling, so an unregistered identifier with capitals is not
    // lower-cased.
    if (types.isEmpty())
        types.append(mimeType);
    return types;
}

} // namespace Platform
