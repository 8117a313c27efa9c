/*
 * Supplies the colours of a project: the fixed presets, colours made from hexadecimal strings,
 * their drawing values and their sort order. The preset table is read once from the bundled Colors
 * list, checked entry by entry and then shared by the preset methods. A preset is recognised in a
 * context by its fixed UUID, whereas a colour from a string is matched by its foreground
 * components. Creating the defaults relies on the first kind of look-up to insert just the presets
 * that are absent.
 */
#include "ModelKit/Model/VKTColor.h"

#include "ModelKit/ModelLogging.h"
#include "ModelKit/Validation/VKTObjectUUIDMap.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QHash>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The lambda runs during static initialisation, so the validator is registered without a call from
// elsewhere.
const bool validatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTColor>(u"uuidData"_s,
                                                            &VKTColor::validateUuidData);
    return true;
}();

// These names serve both as keys of a preset entry and as attribute keys of the colour, so the two
// must stay the same.
const QStringList componentKeys = { u"foregroundRed"_s, u"foregroundGreen"_s, u"foregroundBlue"_s,
                                    u"backgroundRed"_s, u"backgroundGreen"_s, u"backgroundBlue"_s };

// One entry of the "Colors" list, checked: a valid UUID and six whole components 0 to 255.
bool isPresetEntry(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap entry = value.toMap();
    const QVariant uuid = entry.value(u"UUIDString"_s);
    // fromString() gives the null UUID for malformed text, so one test refuses both bad text and
    // an all-zero UUID.
    if (uuid.typeId() != QMetaType::QString || QUuid::fromString(uuid.toString()).isNull())
        return false;
    for (const QString &key : componentKeys) {
        const QVariant component = entry.value(key);
        // Only whole-number types pass; a real 255.0 or a string "255" makes the entry invalid.
        if (component.typeId() != QMetaType::LongLong && component.typeId() != QMetaType::ULongLong)
            return false;
        const qint64 number = component.toLongLong();
        if (number < 0 || number > 255)
            return false;
    }
    return true;
}

QHash<qint64, QVariantMap> loadPresetDictionaries()
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(u"Colors"_s, u"plist"_s);
    if (path.isEmpty()) {
        TAVREL_LOG(lcModel, Warning).noquote() << u"The preset colour list is missing"_s;
        return {};
    }
    Platform::Error error;
    const QVariant list = Platform::PropertyList::readFromFile(path, nullptr, &error);
    if (!list.isValid()) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"The preset colour list cannot be read: %1"_s.arg(error.localizedDescription());
        return {};
    }
    return VKTColor::presetTableFromList(list);
}

// The list is loaded on first use and kept until the program ends. An empty table after a failed
// load is kept as well, so the file is not tried again.
const QHash<qint64, QVariantMap> &presetDictionaries()
{
    static const QHash<qint64, QVariantMap> presets = loadPresetDictionaries();
    return presets;
}

// Answers 0 to 15, or -1 for a character that is no hexadecimal digit.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Stored components above 255 cannot be shown; they draw as 255.
double component(const VKTColor &color, quint64 value, const char *key)
{
    // Only the drawn value is limited: a stored 300 draws as 1.0 and stays 300 in the object.
    if (value > 255) {
        TAVREL_LOG(lcModel, Warning).noquote()
            << u"Colour %1 has %2 = %3; drawn as 255"_s
                   .arg(color.objectID().uriRepresentation().toString(), QLatin1StringView(key))
                   .arg(value);
        value = 255;
    }
    return double(value) / 255.0;
}

qint64 blendedTowardWhite(int value)
{
    return qint64(std::lround((0.25 * value / 255.0 + 0.75) * 255.0));
}

int compareReals(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// The UUID and the two QColor keys are computed from stored attributes; these dependencies let
// their observers hear a change of any attribute behind them.
const Platform::ObjectClass &VKTColor::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTColor>(u"VKTColor"_s)
                                 .affecting(u"UUID"_s, { VKTColorAttributes::uuidData() })
                                 .affecting(u"foregroundNSColor"_s,
                                            { VKTColorAttributes::foregroundRed(),
                                              VKTColorAttributes::foregroundGreen(),
                                              VKTColorAttributes::foregroundBlue() })
                                 .affecting(u"backgroundNSColor"_s,
                                            { VKTColorAttributes::backgroundRed(),
                                              VKTColorAttributes::backgroundGreen(),
                                              VKTColorAttributes::backgroundBlue() })
                                 .build();
    return info;
}

// A bad entry is logged and left out while the others are kept, so the table may lack some
// presets. A list that is no dictionary gives an empty table.
QHash<qint64, QVariantMap> VKTColor::presetTableFromList(const QVariant &list)
{
    QHash<qint64, QVariantMap> presets;
    if (list.typeId() != QMetaType::QVariantMap) {
        TAVREL_LOG(lcModel, Warning).noquote() << u"The preset colour list is not a dictionary"_s;
        return presets;
    }
    const QVariantMap entries = list.toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        bool isNumber = false;
        const qint64 preset = it.key().toLongLong(&isNumber);
        // Comparing the key with its number written back refuses spellings such as "07", which
        // would read as 7 and collide with the entry "7".
        if (!isNumber || preset < 0 || preset >= PresetCount || it.key() != QString::number(preset)
            || !isPresetEntry(it.value())) {
            TAVREL_LOG(lcModel, Warning).noquote()
                << u"The preset colour list has an invalid entry %1"_s.arg(it.key());
            continue;
        }
        presets.insert(preset, it.value().toMap());
    }
    return presets;
}

// The position is the preset number, so 1 is "Red". The order must not change, and the list needs
// PresetCount names because nameForPreset() indexes it with at().
const QStringList &VKTColor::presetNames()
{
    static const QStringList names
        = { u"Black"_s,      u"Red"_s,       u"Orange"_s,     u"Yellow"_s,    u"Light Green"_s,
            u"Dark Green"_s, u"Turquoise"_s, u"Light Blue"_s, u"Dark Blue"_s, u"Purple"_s,
            u"Pink"_s,       u"Brown"_s,     u"Gray"_s };
    return names;
}

// An unknown preset, or one whose entry was refused, gives an empty map; the callers test for
// that.
QVariantMap VKTColor::valueDictionaryForPreset(qint64 preset)
{
    return presetDictionaries().value(preset);
}

QString VKTColor::nameForPreset(qint64 preset)
{
    return preset >= 0 && preset < PresetCount ? presetNames().at(preset) : QString();
}

// Finds an existing colour and never inserts one. Null means either that the preset has no entry
// in the table or that the context holds no colour with its UUID.
VKTColor *VKTColor::colorForPreset(qint64 preset, Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    const QVariantMap entry = valueDictionaryForPreset(preset);
    if (entry.isEmpty())
        return nullptr;
    // The search needs the 16 raw bytes of the UUID, not its text form.
    const QByteArray uuid = QUuid::fromString(entry.value(u"UUIDString"_s).toString()).toRfc4122();
    return dynamic_cast<VKTColor *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
        *context, entityName(), VKTColorAttributes::uuidData(), uuid));
}

// Answers whether at least one colour was inserted. False therefore also comes back when every
// preset was already there. After a failed insertion the colours inserted earlier in the loop stay
// in the context.
bool VKTColor::createDefaultColorsForManagedObjectContext(Platform::ManagedObjectContext *context,
                                                          Platform::Error *error)
{
    bool created = false;
    for (qint64 preset = 0; preset < PresetCount; ++preset) {
        const QVariantMap entry = valueDictionaryForPreset(preset);
        // Skipping presets that are already present makes repeated calls harmless.
        if (entry.isEmpty() || colorForPreset(preset, context))
            continue;
        VKTColor *color = error ? insertInManagedObjectContext(context, error)
                                : insertInManagedObjectContext(context);
        if (!color)
            return false;
        color->setPresetValue(preset);
        // Replaces the random UUID given by awakeFromInsert(). colorForPreset() searches for this
        // fixed one, so without it the next call would insert the preset again.
        color->setUUID(QUuid::fromString(entry.value(u"UUIDString"_s).toString()));
        color->setName(nameForPreset(preset));
        for (const QString &key : componentKeys)
            color->setValue(key, entry.value(key).toLongLong());
        created = true;
    }
    return created;
}

QList<VKTColor *>
VKTColor::defaultColorsForManagedObjectContext(Platform::ManagedObjectContext *context)
{
    // The result is ignored, since the loop below collects whatever exists, in preset order;
    // presets that cannot be found are left out.
    createDefaultColorsForManagedObjectContext(context);
    QList<VKTColor *> colors;
    for (qint64 preset = 0; preset < PresetCount; ++preset) {
        if (VKTColor *color = colorForPreset(preset, context))
            colors.append(color);
    }
    return colors;
}

// Reuses a colour with the same foreground or inserts a new one. The created flag is written only
// on insertion, so the caller must set it to false beforehand.
VKTColor *VKTColor::colorFromString(const QString &string, Platform::ManagedObjectContext *context,
                                    bool *created, Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    // Seven characters are taken as a prefix sign and six digits: "#1A2B3C" becomes "1A2B3C".
    const QString digits = (string.size() == 7 ? string.mid(1) : string).left(6);
    // -1 marks a component not read. A wrong length or a bad digit leaves it there, and the string
    // is refused below.
    int values[3] = { -1, -1, -1 };
    if (digits.size() == 6) {
        for (int i = 0; i < 3; ++i) {
            const int high = hexDigit(digits.at(2 * i));
            const int low = hexDigit(digits.at(2 * i + 1));
            // For example "1A" gives 1 * 16 + 10 = 26, and "FF" gives the maximum of 255.
            if (high >= 0 && low >= 0)
                values[i] = high * 16 + low;
        }
    }
    if (values[0] < 0 || values[1] < 0 || values[2] < 0) {
        TAVREL_LOG(lcModel, Warning).noquote() << u"Not a hexadecimal colour: \"%1\""_s.arg(string);
        Platform::setError(
            error,
            Platform::Error::make(Platform::CocoaErrorDomain, Platform::FormattingError,
                                  u"“%1” is not a hexadecimal colour."_s.arg(string)));
        return nullptr;
    }
    const auto [red, green, blue] = values;
    TAVREL_LOG(lcModel, Info).noquote()
        << u"Color %1: %2 - %3 - %4"_s.arg(string).arg(red).arg(green).arg(blue);
    // Background and name are not compared, so the match may be a preset that keeps its own
    // background and name.
    const Platform::Predicate sameForeground = Platform::Predicate::andPredicate(
        { Platform::Predicate::equal(VKTColorAttributes::foregroundRed(), qint64(red)),
          Platform::Predicate::equal(VKTColorAttributes::foregroundGreen(), qint64(green)),
          Platform::Predicate::equal(VKTColorAttributes::foregroundBlue(), qint64(blue)) });
    if (auto *existing = dynamic_cast<VKTColor *>(
            Platform::ObjectStoreConvenience::findFirst(*context, entityName(), sameForeground))) {
        TAVREL_LOG(lcModel, Info).noquote() << u"Found existing Color: %1"_s.arg(digits);
        return existing;
    }
    VKTColor *color = insertInManagedObjectContext(context, error);
    if (!color)
        return nullptr;
    color->setForegroundRedValue(quint64(red));
    color->setForegroundGreenValue(quint64(green));
    color->setForegroundBlueValue(quint64(blue));
    // The background is a pale tint of the foreground: "FF0000" gets 255, 191, 191.
    color->setBackgroundRedValue(quint64(blendedTowardWhite(red)));
    color->setBackgroundGreenValue(quint64(blendedTowardWhite(green)));
    color->setBackgroundBlueValue(quint64(blendedTowardWhite(blue)));
    color->setName(digits);
    TAVREL_LOG(lcModel, Info).noquote() << u"Created new Color: %1"_s.arg(digits);
    if (created)
        *created = true;
    return color;
}

// Orders by hue, then saturation, then brightness, then name, going on to the next criterion only
// on a tie. Both pointers must be non-null.
std::function<int(const VKTColor *, const VKTColor *)> VKTColor::hueComparator()
{
    return [](const VKTColor *a, const VKTColor *b) {
        const QColor first = a->foregroundNSColor();
        const QColor second = b->foregroundNSColor();
        // Grey has no hue in Qt (-1); it counts as hue 0.
        const auto hue = [](const QColor &c) { return std::max(0.0, double(c.hsvHueF())); };
        if (int order = compareReals(hue(first), hue(second)))
            return order;
        if (int order = compareReals(first.hsvSaturationF(), second.hsvSaturationF()))
            return order;
        if (int order = compareReals(first.valueF(), second.valueF()))
            return order;
        // Reduces the result to -1, 0 or 1, as compare() promises only its sign.
        const int names = QString::compare(a->name(), b->name());
        return names < 0 ? -1 : (names > 0 ? 1 : 0);
    };
}

// A new colour starts outside the presets with a UUID of its own;
// createDefaultColorsForManagedObjectContext() overwrites both values.
void VKTColor::awakeFromInsert()
{
    _VKTColor::awakeFromInsert();
    setPresetValue(NoPreset);
    setUUID(QUuid::createUuid());
}

// fromRgbF() expects reals from 0 to 1, so component() scales each stored value: 128 becomes about
// 0.502. Alpha is left at its default, opaque.
QColor VKTColor::foregroundNSColor() const
{
    return QColor::fromRgbF(float(component(*this, foregroundRedValue(), "foregroundRed")),
                            float(component(*this, foregroundGreenValue(), "foregroundGreen")),
                            float(component(*this, foregroundBlueValue(), "foregroundBlue")));
}

QColor VKTColor::backgroundNSColor() const
{
    return QColor::fromRgbF(float(component(*this, backgroundRedValue(), "backgroundRed")),
                            float(component(*this, backgroundGreenValue(), "backgroundGreen")),
                            float(component(*this, backgroundBlueValue(), "backgroundBlue")));
}

bool VKTColor::validateUuidData(QVariant &value, Platform::Error *error)
{
    // Nothing else reads the constant; naming it here prevents an unused-variable warning.
    Q_UNUSED(validatorsRegistered);
    return VKTObjectUUIDMap::validateUUIDData(*this, value, error);
}
