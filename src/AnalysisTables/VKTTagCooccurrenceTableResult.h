#pragma once

#include "AnalysisTables/VKTTagCooccurrence.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTResultIDs.h"

#include <QList>

#include <cstddef>
#include <memory>

struct VKTTagCooccurrenceCells;

/*!
    \brief One cell of a code co-occurrence table: the first and the second code, the quotations
    of each (after the quotation filter) and the co-occurring pairs.

    Immutable; shared between the table, its views and exports (a copy is the same object). The
    words column and row follow orientation 0: in a transposed table a result keeps its fields.
    cooccurrences() builds the pair objects on demand; numberOfCooccurrences() counts them
    without building them. The order of the pairs carries no meaning.

    A table's results live in one block with the table's codes, quotation sets and pairs (see
    VKTTagCooccurrenceCells), which each result handed out keeps alive; a result made on its own
    holds a block of its own.

    \note Thread: any; never changed after it is made.
*/
class VKTTagCooccurrenceTableResult
{
public:
    VKTTagCooccurrenceTableResult(const Platform::ObjectID &firstTagID,
                                  const Platform::ObjectID &secondTagID,
                                  VKTResultIDs columnQuotationIDs, VKTResultIDs rowQuotationIDs,
                                  const QList<VKTTagCooccurrence> &cooccurrences);

    // What only the table makes: the result of one of its cells.
    class CellKey
    {
        CellKey() = default;
        friend class VKTTagCooccurrenceTable;
    };
    // A cell of \a cells: its first code, its second code and its run of the block's pairs, read
    // exchanged when \a exchanged.
    VKTTagCooccurrenceTableResult(CellKey, const VKTTagCooccurrenceCells *cells, quint32 first,
                                  quint32 second, std::size_t pairsBegin, std::size_t pairCount,
                                  bool exchanged)
        : m_cells(cells)
        , m_first(first)
        , m_second(second)
        , m_exchanged(exchanged)
        , m_pairsBegin(pairsBegin)
        , m_pairCount(pairCount)
    { }
    // The slot of a cell without a result.
    explicit VKTTagCooccurrenceTableResult(CellKey) { }

    // A table's result lives in its block: a copy would outlive it.
    VKTTagCooccurrenceTableResult(const VKTTagCooccurrenceTableResult &) = delete;
    VKTTagCooccurrenceTableResult &operator=(const VKTTagCooccurrenceTableResult &) = delete;
    VKTTagCooccurrenceTableResult(VKTTagCooccurrenceTableResult &&) = default;
    VKTTagCooccurrenceTableResult &operator=(VKTTagCooccurrenceTableResult &&) = default;

    const Platform::ObjectID &firstTagID() const;
    const Platform::ObjectID &secondTagID() const;
    const VKTResultIDs &columnQuotationIDs() const;
    const VKTResultIDs &rowQuotationIDs() const;
    QList<VKTTagCooccurrence> cooccurrences() const;
    qsizetype numberOfCooccurrences() const { return qsizetype(m_pairCount); }

private:
    friend struct VKTTagCooccurrenceCells;
    friend class VKTTagCooccurrenceTable;

    const VKTTagCooccurrenceCells *m_cells = nullptr;
    quint32 m_first = 0;
    quint32 m_second = 0;
    bool m_exchanged = false;
    std::size_t m_pairsBegin = 0;
    std::size_t m_pairCount = 0;
    // The block of a result made on its own; a table's results leave it null.
    std::shared_ptr<const VKTTagCooccurrenceCells> m_ownCells;
};

using VKTTagCooccurrenceTableResultPointer = std::shared_ptr<const VKTTagCooccurrenceTableResult>;
