#pragma once

#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTResultIDs.h"

#include <cstddef>
#include <utility>
#include <vector>

/*!
    \brief What the cells of one code co-occurrence table share, in one block: the kept codes
    with their quotation sets, the quotation IDs the pairs point into, the pairs of every cell
    computed afresh one run after the other, and the results.

    The results take one slot per (second code, first code) of two codes with quotations, row
    by row of second codes; the slot of a code meeting itself holds no result. A table hands a
    result out as a pointer sharing the ownership of the whole block, so the results cost no
    allocation each and stay valid when the table goes; a result made on its own holds a block of
    one cell.

    \note Thread: any; never changed after the table is made.
*/
struct VKTTagCooccurrenceCells
{
    static constexpr qsizetype noSlot = -1;

    std::vector<Platform::ObjectID> firstTagIDs;
    std::vector<Platform::ObjectID> secondTagIDs;
    std::vector<VKTResultIDs> firstQuotationIDs;
    std::vector<VKTResultIDs> secondQuotationIDs;
    std::vector<Platform::ObjectID> quotationIDs;
    // (first-code quotation, second-code quotation), as indexes into quotationIDs.
    std::vector<std::pair<quint32, quint32>> pairs;
    // Per kept code its column or row of slots; noSlot for a code without quotations.
    std::vector<qsizetype> firstSlots;
    std::vector<qsizetype> secondSlots;
    qsizetype slotColumns = 0;
    std::vector<VKTTagCooccurrenceTableResult> results;

    // The result of first code \a first and second code \a second (indexes into the kept
    // codes), or null.
    const VKTTagCooccurrenceTableResult *resultAt(std::size_t first, std::size_t second) const
    {
        const qsizetype column = firstSlots[first];
        const qsizetype row = secondSlots[second];
        if (column == noSlot || row == noSlot)
            return nullptr;
        const VKTTagCooccurrenceTableResult &result
            = results[std::size_t(row * slotColumns + column)];
        return result.m_cells ? &result : nullptr;
    }
};
