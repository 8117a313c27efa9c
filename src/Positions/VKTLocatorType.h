#pragma once

#include <QtGlobal>

#include <memory>
#include <typeinfo>

class VKTLocator;
class VKTLocatorDataTransformer;

/*!
    The kinds of locators in the stored locator record ("loc", version 1, then the type byte) and
    the constants of its header. The type fixes the record's size; the payload always starts at
    VKTLocatorDataOffset.
*/
enum VKTLocatorType : quint8 {
    VKTLocatorTypeNone = 0,
    VKTLocatorTypeGeo = 1,
    VKTLocatorTypeImageRect = 2,
    VKTLocatorTypePDFText = 3,
    VKTLocatorTypePDFRect = 4,
    VKTLocatorTypeTime = 5,
    VKTLocatorTypeQHTML1Text = 6,
    VKTLocatorTypeCodeUnitText = 7,
    VKTLocatorTypeText = 8,
};

// The three bytes "loc" that open every record.
inline constexpr char VKTLocatorMagicConstant[3] = { 0x6C, 0x6F, 0x63 };
inline constexpr quint8 VKTLocatorVersion = 1;
inline constexpr qsizetype VKTLocatorDataOffset = 5;

// The type of a locator class by exact class identity; every other class, subclasses of the
// kinds included, gives VKTLocatorTypeNone.
VKTLocatorType VKTLocatorTypeForClass(const std::type_info &locatorClass);

// A new transformer of the type's class for the types 1 to 8 (only the low byte of \a type
// counts); null for every other value.
std::unique_ptr<VKTLocatorDataTransformer> VKTTransformerClassForLocatorType(quint64 type);
