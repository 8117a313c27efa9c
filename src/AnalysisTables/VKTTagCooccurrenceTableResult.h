#pragma once

#include "AnalysisTables/VKTTagCooccurrence.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTResultIDs.h"

#include <QList>

#include <memory>
#include <utility>
#include <vector>

/*!
    \brief The pairs of one cell as indexes into the quotation IDs of the whole table: each pair
    is (first-code quotation, second-code quotation). Cells share the ID table; a cell whose codes
    were exchanged reads the pairs of its mirror cell with the two indexes swapped.
*/
struct VKTTagCooccurrencePairs
{
    std::shared_ptr<const std::vector<Platform::ObjectID>> quotationIDs;
    std::vector<std::pair<quint32, quint32>> pairs;
};

/*!
    \brief One cell of a code co-occurrence table: the first and the second code, the quotations
    of each (after the quotation filter) and the co-occurring pairs.

    Immutable; shared between the table, its views and exports (a copy is the same object). The
    words column and row follow orientation 0: in a transposed table a result keeps its fields.
    cooccurrences() builds the pair objects on demand; numberOfCooccurrences() counts them
    without building them. The order of the pairs carries no meaning.

    \note Thread: any; never changed after it is made.
*/
class VKTTagCooccurrenceTableResult
{
public:
    VKTTagCooccurrenceTableResult(const Platform::ObjectID &firstTagID,
                                  const Platform::ObjectID &secondTagID,
                                  VKTResultIDs columnQuotationIDs, VKTResultIDs rowQuotationIDs,
                                  const QList<VKTTagCooccurrence> &cooccurrences);
    // The table's compact form: \a pairs shared with the mirror cell when \a exchanged.
    VKTTagCooccurrenceTableResult(const Platform::ObjectID &firstTagID,
                                  const Platform::ObjectID &secondTagID,
                                  VKTResultIDs columnQuotationIDs, VKTResultIDs rowQuotationIDs,
                                  std::shared_ptr<const VKTTagCooccurrencePairs> pairs,
                                  bool exchanged);

    const Platform::ObjectID &firstTagID() const { return m_firstTagID; }
    const Platform::ObjectID &secondTagID() const { return m_secondTagID; }
    const VKTResultIDs &columnQuotationIDs() const { return m_columnQuotationIDs; }
    const VKTResultIDs &rowQuotationIDs() const { return m_rowQuotationIDs; }
    QList<VKTTagCooccurrence> cooccurrences() const;
    qsizetype numberOfCooccurrences() const;

    // The shared pairs and whether this cell reads them exchanged.
    const std::shared_ptr<const VKTTagCooccurrencePairs> &pairs() const { return m_pairs; }
    bool isExchanged() const { return m_exchanged; }

private:
    Platform::ObjectID m_firstTagID;
    Platform::ObjectID m_secondTagID;
    VKTResultIDs m_columnQuotationIDs;
    VKTResultIDs m_rowQuotationIDs;
    std::shared_ptr<const VKTTagCooccurrencePairs> m_pairs;
    bool m_exchanged = false;
};

using VKTTagCooccurrenceTableResultPointer = std::shared_ptr<const VKTTagCooccurrenceTableResult>;
