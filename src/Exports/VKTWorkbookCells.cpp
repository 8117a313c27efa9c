/*
 * Turns stored objects into the text, colour and order that workbook cells need. Sorting wraps the
 * object pointers in variants, lets the sort descriptors read their keys through the shared access
 * object, and unwraps them into a new list, so the caller's list keeps its order.
 */
#include "Exports/VKTWorkbookCells.h"

#include "Common/NSString+VKTAdditions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace VKTWorkbookCells {

QString preparedText(const QString &text)
{
    // Cut first, cleaned second: a long text with ten line breaks in the kept part ends ten
    // characters below the cut length.
    const QString cut = VKTAdditions::vkt_stringByTruncatingToLength(text, 32767);
    const auto removed = [](QChar c) {
        const char16_t unit = c.unicode();
        // Nothing replaces a removed character, so "a", tab, "b" becomes "ab".
        return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
    };
    // Most texts keep every character: then they are shared, not copied.
    if (std::none_of(cut.cbegin(), cut.cend(), removed))
        return cut;
    QString clean;
    clean.reserve(cut.size());
    for (const QChar c : cut) {
        if (!removed(c))
            clean.append(c);
    }
    return clean;
}

QString foregroundColor(const Platform::ManagedObject *object)
{
    // The entity is asked first, because objects of entities without this relationship are passed
    // in too.
    const Platform::ManagedObject *color = object && object->entity().hasRelationship(u"color"_s)
        ? object->toOne(u"color"_s)
        : nullptr;
    if (!color)
        return QString();
    const auto component = [&](const QString &key) {
        // The clamp keeps a component to two hex digits: 300 gives "ff" and -5 gives "00", so the
        // result is seven characters long.
        return unsigned(std::clamp<qint64>(color->integerValue(key), 0, 255));
    };
    return QString::asprintf("#%02x%02x%02x", component(u"foregroundRed"_s),
                             component(u"foregroundGreen"_s), component(u"foregroundBlue"_s));
}

const Platform::FunctionKeyValueAccess &objectAccess()
{
    static const Platform::FunctionKeyValueAccess access(
        [](const QVariant &value, const QString &key) -> QVariant {
            // A variant that holds no object yields an invalid value instead of a null
            // dereference.
            const auto *object = Platform::objectCast<Platform::Object>(value);
            return object ? object->valueForKey(key) : QVariant();
        });
    return access;
}

QList<Platform::ManagedObject *> sorted(const QList<Platform::ManagedObject *> &objects,
                                        const QList<Platform::SortDescriptor> &descriptors)
{
    if (descriptors.isEmpty())
        return objects;
    QVariantList values;
    values.reserve(objects.size());
    for (Platform::ManagedObject *object : objects)
        values.append(Platform::objectVariant(object));
    Platform::SortDescriptor::sortObjects(values, descriptors, objectAccess());
    QList<Platform::ManagedObject *> result;
    result.reserve(values.size());
    for (const QVariant &value : std::as_const(values))
        result.append(Platform::objectCast<Platform::ManagedObject>(value));
    return result;
}

} // namespace VKTWorkbookCells
