#pragma once

// Helpers of the network kit's archives and descriptions, shared by its classes.

#include "Platform/Archiving/KeyedUnarchiver.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <memory>

namespace VKTNKArchiving {

// "<Class: 0x…>", the start of every description.
QString objectDescription(const char *className, const void *object);
// "{x, y}", "{w, h}" and "{{x, y}, {w, h}}".
QString pointText(const QPointF &point);
QString sizeText(const QSizeF &size);
QString rectText(const QRectF &rect);
// The UUID in upper case without braces.
QString uuidText(const QUuid &uuid);

// Fails the decoding with a corrupt-archive error naming \a what.
void fail(Platform::KeyedUnarchiver &coder, const QString &what);
// The UUID under \a key; a value of another type fails the decoding. \a required: a missing
// value fails it too.
QUuid decodeUUID(Platform::KeyedUnarchiver &coder, const QString &key, bool required);
// The object of class T under \a key, or null when there is none; an object of another class
// fails the decoding.
template<class T>
std::shared_ptr<T> decodeCoding(Platform::KeyedUnarchiver &coder, const QString &key)
{
    const QVariant value = coder.decodeObjectForKey(key);
    if (!value.isValid())
        return nullptr;
    std::shared_ptr<T> object;
    if (value.canConvert<Platform::CodingPtr>())
        object = std::dynamic_pointer_cast<T>(value.value<Platform::CodingPtr>());
    if (!object)
        fail(coder, QStringLiteral("“%1” holds an object of the wrong kind").arg(key));
    return object;
}

// Registers the decoders of the kit's archived classes (once per process).
void registerClasses();

} // namespace VKTNKArchiving
