#pragma once

// The quotation-shaped model and values that the store and context benchmarks share.

#include "Platform/ObjectStore/ObjectModelBuilder.h"

#include <QByteArray>

#include <cstdint>

namespace benchmark {
class State;
}

namespace TavrelBench {

inline constexpr int StoreRowCount = 100000;

inline Platform::ObjectModel storeBenchModel()
{
    using Platform::AttributeType;
    static const Platform::ObjectModel model
        = Platform::ObjectModelBuilder(QStringLiteral("Bench"), { QStringLiteral("1") })
              .entity(QStringLiteral("Document"))
              .attribute(QStringLiteral("name"), AttributeType::String)
              .toMany(QStringLiteral("quotations"), QStringLiteral("Quotation"),
                      QStringLiteral("document"))
              .entity(QStringLiteral("Layer"))
              .attribute(QStringLiteral("name"), AttributeType::String)
              .toMany(QStringLiteral("quotations"), QStringLiteral("Quotation"),
                      QStringLiteral("layer"))
              .entity(QStringLiteral("Quotation"))
              .attribute(QStringLiteral("name"), AttributeType::String)
              .attribute(QStringLiteral("number"), AttributeType::Integer32)
              .attribute(QStringLiteral("data"), AttributeType::Binary)
              .toOne(QStringLiteral("layer"), QStringLiteral("Layer"), QStringLiteral("quotations"))
              .toOne(QStringLiteral("document"), QStringLiteral("Document"),
                     QStringLiteral("quotations"))
              .build();
    return model;
}

// A 64-byte blob that differs per row.
inline QByteArray storeBenchBlob(int i)
{
    QByteArray bytes(64, char(i));
    bytes[0] = char(i >> 8);
    return bytes;
}

// One round of raw SQLite inserts of the quotation rows (PlatformStoreBench.cpp): the table is
// made untimed when \a state is given; returns the nanoseconds of the timed part.
std::int64_t rawInsertRound(benchmark::State *state);

} // namespace TavrelBench
