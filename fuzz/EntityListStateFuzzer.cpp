// Saved entity list state: arbitrary bytes, read as a property list, are read as a list's state.
// Whatever comes in, what is read has its form (finite non-negative widths, a grouping of 0 to
// 17, ascending distinct rows, upper-case UUIDs), and reading what it writes gives it back.

#include "EntityLists/VKTEntitiesAreaState.h"
#include "Platform/Archiving/PropertyList.h"

#include <QByteArray>
#include <QUuid>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QVariant value = Platform::PropertyList::fromData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (value.typeId() != QMetaType::QVariantMap)
        return 0;
    const VKTEntitiesAreaState state = VKTEntitiesAreaState::fromStateData(value.toMap());
    if (state.columns) {
        for (const VKTEntitiesAreaColumnState &column : *state.columns) {
            if (column.width && (!std::isfinite(*column.width) || *column.width < 0))
                std::abort();
        }
    }
    if (state.grouping > 17)
        std::abort();
    for (qsizetype i = 0; i < state.selectedRows.size(); ++i) {
        if (state.selectedRows[i] < 0
            || (i > 0 && state.selectedRows[i] <= state.selectedRows[i - 1]))
            std::abort();
    }
    if (state.checkedEntities) {
        for (const QString &uuid : *state.checkedEntities) {
            if (uuid != uuid.toUpper() || QUuid::fromString(uuid).isNull())
                std::abort();
        }
    }
    const QVariantMap saved = state.stateData();
    if (!(VKTEntitiesAreaState::fromStateData(saved) == state))
        std::abort();
    if (Platform::PropertyList::toData(saved, Platform::PropertyList::Format::Binary).isEmpty())
        std::abort();
    return 0;
}
