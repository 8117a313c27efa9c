/*
 * Encodes a locator as a byte record with a short header and decodes it again, leaving the payload
 * to a per-kind transformer picked by the type. Writing goes from the object's exact class to a
 * type, a transformer and its payload; reading checks the header first and then hands the whole
 * record to the transformer of its type. The QVariant entry points wrap the static functions, and
 * a step that finds nothing ends in null or an invalid QVariant.
 */
#include "Positions/VKTLocatorDataTransformer.h"

#include "Positions/VKTLocatorType.h"

#include <cstring>

namespace {

// The comma expression runs the registration during static initialisation. The name it registers
// under is an inline variable that the header defines earlier in this unit, so it is initialised
// before this line needs it.
[[maybe_unused]] const bool registered = (VKTLocatorDataTransformer::registerTransformer(), true);

} // namespace

VKTLocatorDataTransformer::~VKTLocatorDataTransformer() = default;

QVariant VKTLocatorDataTransformer::transformedValue(const QVariant &value) const
{
    const QByteArray record = recordForLocator(locatorOfValue(value));
    return record.isNull() ? QVariant() : QVariant(record);
}

QVariant VKTLocatorDataTransformer::reverseTransformedValue(const QVariant &value) const
{
    // The metatype must match exactly: a string is turned away here, where toByteArray() alone
    // would convert it.
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return {};
    return valueOfLocator(locatorFromRecord(value.toByteArray()));
}

bool VKTLocatorDataTransformer::allowsReverseTransformation() const
{
    return true;
}

QString VKTLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTLocator");
}

QByteArray VKTLocatorDataTransformer::recordForLocator(const VKTLocator *locator)
{
    if (!locator)
        return {};
    // typeid of the dereferenced pointer gives the dynamic class, so the object decides and not
    // the pointer's static type.
    const VKTLocatorType type = VKTLocatorTypeForClass(typeid(*locator));
    const auto transformer = VKTTransformerClassForLocatorType(type);
    if (!transformer)
        return {};
    const QByteArray payload = transformer->payloadForLocator(*locator);
    // An empty payload means that the transformer did not take the locator; stopping here keeps a
    // bare header from being answered as a record.
    if (payload.isEmpty())
        return {};
    QByteArray record(VKTLocatorMagicConstant, sizeof VKTLocatorMagicConstant);
    record.append(char(VKTLocatorVersion));
    record.append(char(type));
    record.append(payload);
    return record;
}

VKTLocatorType VKTLocatorDataTransformer::locatorTypeOfRecord(QByteArrayView record)
{
    if (record.isNull())
        return VKTLocatorTypeNone;
    // The header's bytes in order; reading stops at the first that does not match.
    if (record.size() < qsizetype(sizeof VKTLocatorMagicConstant)
        || std::memcmp(record.data(), VKTLocatorMagicConstant, sizeof VKTLocatorMagicConstant) != 0)
        return VKTLocatorTypeNone;
    // The size test comes first because index 3, the version byte after the magic, exists only
    // from four bytes on.
    if (record.size() < 4 || quint8(record[3]) != VKTLocatorVersion)
        return VKTLocatorTypeNone;
    if (record.size() < VKTLocatorDataOffset)
        return VKTLocatorTypeNone;
    // The type byte is not compared with the known kinds: 9 comes back as 9, and
    // locatorFromRecord() then gets no transformer for it.
    return VKTLocatorType(quint8(record[4]));
}

std::unique_ptr<VKTLocator> VKTLocatorDataTransformer::locatorFromRecord(QByteArrayView record)
{
    const VKTLocatorType type = locatorTypeOfRecord(record);
    if (type == VKTLocatorTypeNone)
        return nullptr;
    const auto transformer = VKTTransformerClassForLocatorType(type);
    if (!transformer)
        return nullptr;
    return transformer->locatorFromCheckedRecord(record);
}

void VKTLocatorDataTransformer::registerTransformer()
{
    setValueTransformer(std::make_shared<VKTLocatorDataTransformer>(),
                        VKTLocatorDataTransformerName);
}

QByteArray VKTLocatorDataTransformer::payloadForLocator(const VKTLocator &) const
{
    return {};
}

std::unique_ptr<VKTLocator>
VKTLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView) const
{
    return nullptr;
}

const VKTLocator *VKTLocatorDataTransformer::locatorOfValue(const QVariant &value)
{
    // The shared pointer made here is a temporary; the raw pointer stays valid because the
    // QVariant keeps its own reference, so it must not be used once the value is gone or changed.
    return value.metaType() == QMetaType::fromType<VKTLocatorPtr>()
        ? value.value<VKTLocatorPtr>().get()
        : nullptr;
}

QVariant VKTLocatorDataTransformer::valueOfLocator(std::unique_ptr<VKTLocator> locator)
{
    if (!locator)
        return {};
    return QVariant::fromValue(VKTLocatorPtr(std::move(locator)));
}
