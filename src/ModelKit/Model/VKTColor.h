#pragma once

#include "ModelKit/Model/Generated/_VKTColor.h"

#include <QColor>
#include <QHash>
#include <QUuid>
#include <QVariantMap>

#include <functional>

namespace Platform {
class Error;
}

/*!
    \brief A colour of the project store: a foreground (the colour of the entity that uses it)
    and a lighter background.

    Thirteen preset colours (0 "Black" to 12 "Gray") exist in every project, each with the fixed
    UUID and components of the bundle's "Colors" list (keyed by the preset number as text; an
    entry of the wrong shape is left out with a Warning line, and its preset has no colour). Other
    colours are made from hexadecimal strings and are no preset (-1). Components are 0 to 255; a
    stored value above 255 draws as 255 (logged).

    With extended validations on and a model of version 8 or later, uuidData must be a valid UUID
    that no other object of the context carries (VKTModelErrorDomain 1 and 2).

    \note Thread: the context's queue; the preset tables are read once and may be used from any
    thread.
*/
class VKTColor : public _VKTColor
{
    TAVREL_OBJECT(VKTColor, _VKTColor)
public:
    using _VKTColor::_VKTColor;

    static constexpr qint64 PresetCount = 13;
    static constexpr qint64 NoPreset = -1;

    // The entries of a "Colors" list by preset number; entries of the wrong shape (a key that is
    // not 0 to 12, an invalid UUID, a component that is not a whole number 0 to 255) are left
    // out with a Warning line, and a value that is not a dictionary gives an empty table.
    static QHash<qint64, QVariantMap> presetTableFromList(const QVariant &list);
    // "Black", "Red", … "Gray", by preset number.
    static const QStringList &presetNames();
    // The "Colors" entry of \a preset (UUIDString and the six components); empty when none.
    static QVariantMap valueDictionaryForPreset(qint64 preset);
    // Null for a number outside 0 to 12.
    static QString nameForPreset(qint64 preset);
    // The colour carrying the preset's fixed UUID, or null.
    static VKTColor *colorForPreset(qint64 preset, Platform::ManagedObjectContext *context);
    // Makes every preset colour the context lacks; true when it made at least one. When one
    // cannot be inserted (a read-only store, a full disk): false with \a error saying why, or
    // the hard assertion without \a error.
    static bool createDefaultColorsForManagedObjectContext(Platform::ManagedObjectContext *context,
                                                           Platform::Error *error = nullptr);
    // The preset colours in preset order, made where missing.
    static QList<VKTColor *>
    defaultColorsForManagedObjectContext(Platform::ManagedObjectContext *context);

    // The colour of "#RRGGBB" or "RRGGBB" (a seven-character string loses its first character):
    // the first colour with that foreground, else a new one whose background is the foreground
    // 75 % toward white, named after the six digits; \a created is set when it was made. A
    // string without six leading hexadecimal digits answers null and \a error (Cocoa 2048), never
    // a colour; so does a new colour the store cannot give a key (with the store's error).
    static VKTColor *colorFromString(const QString &string, Platform::ManagedObjectContext *context,
                                     bool *created = nullptr, Platform::Error *error = nullptr);

    // Orders by the foreground's hue, then saturation, then brightness, then name; -1, 0 or 1.
    static std::function<int(const VKTColor *, const VKTColor *)> hueComparator();

    void awakeFromInsert() override;

    QUuid UUID() const { return UUIDFromData(uuidData()); }
    void setUUID(const QUuid &uuid) { setUuidData(dataFromUUID(uuid)); }

    QColor foregroundNSColor() const;
    QColor backgroundNSColor() const;

    bool validateUuidData(QVariant &value, Platform::Error *error);
};
