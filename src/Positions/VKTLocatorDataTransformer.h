#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Foundation/ValueTransformer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaType>
#include <QVariant>

#include <memory>

enum VKTLocatorType : quint8;

// A locator as a value of the store's attributes and of bindings.
using VKTLocatorPtr = std::shared_ptr<const VKTLocator>;
Q_DECLARE_METATYPE(VKTLocatorPtr)

// The name under which the object models find the transformer of their locator attributes.
inline const QString VKTLocatorDataTransformerName = QStringLiteral("VKTLocatorDataTransformer");

/*!
    \brief Turns locators into the stored locator record and back: the three bytes "loc", the
    version 1, the type byte of the kind (VKTLocatorType) and the kind's fixed payload, all
    little-endian, without padding or length field.

    transformedValue() takes a VKTLocatorPtr and answers the record as a QByteArray, or an
    invalid QVariant for no locator or a class outside the eight kinds (subclasses included).
    reverseTransformedValue() takes a QByteArray and answers a new VKTLocatorPtr, or an invalid
    QVariant: for no data, another magic, another version, a type outside 1 to 8 (tested in this
    order), and a record shorter than the header plus its type's payload. Bytes after the payload
    are ignored; field values are read as they stand.

    One instance is registered under VKTLocatorDataTransformerName when the program links this
    file; registerTransformer() registers it again. The transformers keep no state: any thread.

    The eight per-kind transformers (VKTLocatorPayloadTransformer) answer the payload alone from
    transformedValue() and read a whole record (the payload from offset 5) in
    reverseTransformedValue(); only this class uses them.
*/
class VKTLocatorDataTransformer : public Platform::ValueTransformer
{
public:
    ~VKTLocatorDataTransformer() override;

    QVariant transformedValue(const QVariant &value) const override;
    QVariant reverseTransformedValue(const QVariant &value) const override;
    bool allowsReverseTransformation() const override;
    // The name of the class of the transformed values: "VKTLocator" here, each kind's class
    // name in the subclasses.
    virtual QString transformedValueClassName() const;

    // The record of \a locator; a null QByteArray for no locator or a class outside the kinds.
    static QByteArray recordForLocator(const VKTLocator *locator);
    // A new locator from \a record, or null (see the class description). The shorthand of the
    // class operation: a new transformer's reverse transformation.
    [[nodiscard]] static std::unique_ptr<VKTLocator> locatorFromRecord(QByteArrayView record);
    // The type byte of \a record as it stands once the magic and the version are read;
    // VKTLocatorTypeNone for no data, another magic or another version. Nothing is made: the
    // kind of the locator locatorFromRecord() answers (if the payload is whole) without it.
    static VKTLocatorType locatorTypeOfRecord(QByteArrayView record);

    // Registers an instance under VKTLocatorDataTransformerName (again).
    static void registerTransformer();

    // The payload of a locator of the kind; empty for the base and for another kind.
    virtual QByteArray payloadForLocator(const VKTLocator &locator) const;
    // The locator of a whole record whose header was checked; null for the base and for a
    // record too short for the kind's payload.
    [[nodiscard]] virtual std::unique_ptr<VKTLocator>
    locatorFromCheckedRecord(QByteArrayView record) const;

protected:
    // The locator a value holds (a VKTLocatorPtr), or null; and the value of a new locator, or an
    // invalid QVariant for none.
    static const VKTLocator *locatorOfValue(const QVariant &value);
    static QVariant valueOfLocator(std::unique_ptr<VKTLocator> locator);
};
