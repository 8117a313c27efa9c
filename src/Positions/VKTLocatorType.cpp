/*
 * Maps locator classes to the type bytes of the stored record, and type bytes to new transformers.
 * Writing a record uses both functions in turn, while reading uses only the second, on a byte that
 * can hold any value. Both must cover the same kinds, because a type without a transformer can be
 * neither written nor read.
 */
#include "Positions/VKTLocatorType.h"

#include "Positions/VKTCodeUnitTextLocator.h"
#include "Positions/VKTCodeUnitTextLocatorDataTransformer.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTGeoLocatorDataTransformer.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTImageRectLocatorDataTransformer.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFRectLocatorDataTransformer.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPDFTextLocatorDataTransformer.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTQHTML1TextLocatorDataTransformer.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextLocatorDataTransformer.h"
#include "Positions/VKTTimeLocator.h"
#include "Positions/VKTTimeLocatorDataTransformer.h"

VKTLocatorType VKTLocatorTypeForClass(const std::type_info &locatorClass)
{
    // Each test is for class identity, so the order of the tests does not matter and a subclass
    // falls through to the end. A dynamic cast would accept the subclass, and its record would
    // read back as the base kind.
    if (locatorClass == typeid(VKTGeoLocator))
        return VKTLocatorTypeGeo;
    if (locatorClass == typeid(VKTImageRectLocator))
        return VKTLocatorTypeImageRect;
    if (locatorClass == typeid(VKTPDFTextLocator))
        return VKTLocatorTypePDFText;
    if (locatorClass == typeid(VKTPDFRectLocator))
        return VKTLocatorTypePDFRect;
    if (locatorClass == typeid(VKTTimeLocator))
        return VKTLocatorTypeTime;
    if (locatorClass == typeid(VKTQHTML1TextLocator))
        return VKTLocatorTypeQHTML1Text;
    if (locatorClass == typeid(VKTCodeUnitTextLocator))
        return VKTLocatorTypeCodeUnitText;
    if (locatorClass == typeid(VKTTextLocator))
        return VKTLocatorTypeText;
    return VKTLocatorTypeNone;
}

std::unique_ptr<VKTLocatorDataTransformer> VKTTransformerClassForLocatorType(quint64 type)
{
    // The narrowing keeps the low byte alone: 257 selects the same transformer as 1, and 256
    // becomes 0 and gives null.
    switch (quint8(type)) {
    case VKTLocatorTypeGeo:
        return std::make_unique<VKTGeoLocatorDataTransformer>();
    case VKTLocatorTypeImageRect:
        return std::make_unique<VKTImageRectLocatorDataTransformer>();
    case VKTLocatorTypePDFText:
        return std::make_unique<VKTPDFTextLocatorDataTransformer>();
    case VKTLocatorTypePDFRect:
        return std::make_unique<VKTPDFRectLocatorDataTransformer>();
    case VKTLocatorTypeTime:
        return std::make_unique<VKTTimeLocatorDataTransformer>();
    case VKTLocatorTypeQHTML1Text:
        return std::make_unique<VKTQHTML1TextLocatorDataTransformer>();
    case VKTLocatorTypeCodeUnitText:
        return std::make_unique<VKTCodeUnitTextLocatorDataTransformer>();
    case VKTLocatorTypeText:
        return std::make_unique<VKTTextLocatorDataTransformer>();
    // Takes VKTLocatorTypeNone and the bytes 9 to 255, which can arrive here straight from a
    // record; the callers treat null as an unknown kind and give up.
    default:
        return nullptr;
    }
}
