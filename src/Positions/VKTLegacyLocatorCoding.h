#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

/*!
    \brief The old keyed-archive form of locators, which stores of the older object-model
    versions still hold in their locator attributes: one entry,
    "VKTUnmanagedModelObjectDictionaryValue", a dictionary of plain values (numbers, boxed ranges
    and rectangles, dictionaries, arrays of further locators). The archived class name selects
    the decoder, so the locator class names are part of this form.

    A locator travels through the platform's keyed archives inside this wrapper: the archive names
    the wrapped locator's class. registerClasses() registers the decoders of every locator class
    name (with "VKTLocator" as their base name for secure decoding); locatorWithArchivedData()
    reads an archive with secure coding required and only the locator classes and the platform's
    value classes allowed.

    Decoding follows the old forms: an old text locator with a single "range" entry sets
    legacyRangeDetected() and is replaced (awakeAfterUsingCoder) by a QHTML1 text locator; an
    archive naming a current PDF kind decodes as the legacy PDF locator its entries describe.
    Missing entries read as 0, {0, 0} or the zero rectangle. Hostile archives answer no locator:
    an entry of the wrong type, a list element that is not a legacy run or rectangle, or anything
    the keyed unarchiver refuses (bad structure, cycles, depth).

    The current PDF kinds cannot be written in this form: encoding one fails a soft assertion
    "Unsupported encoding for …" and fails the archive.
*/
class VKTLegacyLocatorCoding : public Platform::Coding
{
public:
    explicit VKTLegacyLocatorCoding(std::shared_ptr<VKTLocator> locator);

    const std::shared_ptr<VKTLocator> &locator() const { return m_locator; }

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    Platform::CodingPtr awakeAfterUsingCoder(Platform::KeyedUnarchiver &coder) override;

    // The key of the single entry, and the old single-range key of text locators ("range").
    static QString dictionaryKey();
    static QString legacyRangeKey();
    // The locator class names this form reads.
    static QStringList classNames();
    // Registers the decoders of classNames() with the keyed unarchiver (again).
    static void registerClasses();

    // The keyed archive of \a locator (binary property list); empty with \a error set for a kind
    // that cannot be written.
    [[nodiscard]] static QByteArray archivedDataWithLocator(const VKTLocator &locator,
                                                            Platform::Error *error = nullptr);
    // The locator of an archive, or null (with \a error set where the unarchiver failed).
    [[nodiscard]] static std::unique_ptr<VKTLocator>
    locatorWithArchivedData(const QByteArray &data, Platform::Error *error = nullptr);

private:
    std::shared_ptr<VKTLocator> m_locator;
};
