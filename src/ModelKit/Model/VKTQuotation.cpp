#include "ModelKit/Model/VKTQuotation.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTQuotation::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTQuotation>(u"VKTQuotation"_s).build();
    return info;
}

VKTLocatorPtr VKTQuotation::locatorFromRecord(const QVariant &record)
{
    if (record.typeId() != QMetaType::QByteArray)
        return {};
    return VKTLocatorDataTransformer::locatorFromRecord(record.toByteArray());
}

VKTLocatorPtr VKTQuotation::locatorObject() const
{
    const QByteArray record = locator();
    if (record.isEmpty())
        return {};
    return VKTLocatorDataTransformer::locatorFromRecord(record);
}

void VKTQuotation::setLocatorObject(const VKTLocator *locator)
{
    setLocator(VKTLocatorDataTransformer::recordForLocator(locator));
}

QStringList VKTQuotation::keyPathsForValuesAffectingValueForKey(const QString &key) const
{
    QStringList keys = _VKTQuotation::keyPathsForValuesAffectingValueForKey(key);
    if (key == u"locatorObject"_s)
        keys.append(VKTQuotationAttributes::locator());
    return keys;
}
