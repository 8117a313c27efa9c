#include "Positions/VKTTimeLocatorDataTransformer.h"

#include "Positions/VKTLocatorType.h"
#include "Positions/VKTRecordBytes_p.h"
#include "Positions/VKTTimeLocator.h"

#include "Platform/Foundation/MediaTimeRange.h"

#include <typeinfo>

using namespace VKTRecordBytes;

QString VKTTimeLocatorDataTransformer::transformedValueClassName() const
{
    return QStringLiteral("VKTTimeLocator");
}

QByteArray VKTTimeLocatorDataTransformer::payloadForLocator(const VKTLocator &locator) const
{
    if (typeid(locator) != typeid(VKTTimeLocator))
        return {};
    const auto &time = static_cast<const VKTTimeLocator &>(locator);
    QByteArray payload;
    append<qint64>(payload, time.startTimeValue());
    append<qint32>(payload, time.startTimeScale());
    append<quint32>(payload, 0);
    append<qint64>(payload, time.durationTimeValue());
    append<qint32>(payload, time.durationTimeScale());
    append<quint32>(payload, 0);
    return payload;
}

std::unique_ptr<VKTLocator>
VKTTimeLocatorDataTransformer::locatorFromCheckedRecord(QByteArrayView record) const
{
    if (record.size() < VKTLocatorDataOffset + payloadSize)
        return nullptr;
    // Each time made valid with epoch 0 as stored, also with a timescale of 0 or less.
    const Platform::MediaTime start(read<qint64>(record, 5), read<qint32>(record, 13),
                                    Platform::MediaTime::Valid, 0);
    const Platform::MediaTime duration(read<qint64>(record, 21), read<qint32>(record, 29),
                                       Platform::MediaTime::Valid, 0);
    return std::make_unique<VKTTimeLocator>(Platform::MediaTimeRange(start, duration));
}
