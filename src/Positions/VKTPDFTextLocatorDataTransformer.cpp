/*
 * Writes a PDF text locator as four integers in a fixed order and reads them back from the same
 * places in the whole record. Changing the order or width on one side alone would make stored
 * locators come back with other positions.
 */
#include "Positions/VKTPDFTextLocatorDataTransformer.h"

#include "Positions/VKTLocatorType.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTRecordBytes_p.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTPDFTextLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTPDFTextLocator");
}

QByteArray VKTPDFTextLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    // Subclasses are refused along with foreign kinds, and the caller sees that as an empty
    // payload.
    if (typeid(locator) != typeid(VKTPDFTextLocator))
        return {};
    const auto &text = static_cast<const VKTPDFTextLocator &>(locator);
    QByteArray payload;
    append<quint64>(payload, text.startPageIndex());
    append<quint64>(payload, text.startLocation());
    append<quint64>(payload, text.endPageIndex());
    append<quint64>(payload, text.endLocation());
    return payload;
}

std::unique_ptr<VKTLocator>
VKTPDFTextLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    // The last integer covers bytes 29 to 36, so at least 37 bytes are needed; a shorter record
    // gives null.
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    return std::make_unique<VKTPDFTextLocator>(read<quint64>(record, 5), read<quint64>(record, 13),
                                               read<quint64>(record, 21),
                                               read<quint64>(record, 29));
}
