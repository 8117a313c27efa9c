#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"

#include "AnalysisTables/VKTTagCooccurrenceCells.h"

VKTTagCooccurrenceTableResult::VKTTagCooccurrenceTableResult(
    const Platform::ObjectID &firstTagID, const Platform::ObjectID &secondTagID,
    VKTResultIDs columnQuotationIDs, VKTResultIDs rowQuotationIDs,
    const QList<VKTTagCooccurrence> &cooccurrences)
{
    auto cells = std::make_shared<VKTTagCooccurrenceCells>();
    cells->firstTagIDs.push_back(firstTagID);
    cells->secondTagIDs.push_back(secondTagID);
    cells->firstQuotationIDs.push_back(std::move(columnQuotationIDs));
    cells->secondQuotationIDs.push_back(std::move(rowQuotationIDs));
    cells->quotationIDs.reserve(std::size_t(cooccurrences.size()) * 2);
    cells->pairs.reserve(std::size_t(cooccurrences.size()));
    for (const VKTTagCooccurrence &cooccurrence : cooccurrences) {
        const auto index = quint32(cells->quotationIDs.size());
        cells->quotationIDs.push_back(cooccurrence.columnQuotationID());
        cells->quotationIDs.push_back(cooccurrence.rowQuotationID());
        cells->pairs.emplace_back(index, index + 1);
    }
    m_cells = cells.get();
    m_pairCount = cells->pairs.size();
    m_ownCells = std::move(cells);
}

const Platform::ObjectID &VKTTagCooccurrenceTableResult::firstTagID() const
{
    return m_cells->firstTagIDs[m_first];
}

const Platform::ObjectID &VKTTagCooccurrenceTableResult::secondTagID() const
{
    return m_cells->secondTagIDs[m_second];
}

const VKTResultIDs &VKTTagCooccurrenceTableResult::columnQuotationIDs() const
{
    return m_cells->firstQuotationIDs[m_first];
}

const VKTResultIDs &VKTTagCooccurrenceTableResult::rowQuotationIDs() const
{
    return m_cells->secondQuotationIDs[m_second];
}

QList<VKTTagCooccurrence> VKTTagCooccurrenceTableResult::cooccurrences() const
{
    QList<VKTTagCooccurrence> list;
    list.reserve(qsizetype(m_pairCount));
    const std::vector<Platform::ObjectID> &ids = m_cells->quotationIDs;
    const auto *pair = m_cells->pairs.data() + m_pairsBegin;
    for (const auto *end = pair + m_pairCount; pair != end; ++pair) {
        if (m_exchanged)
            list.append(VKTTagCooccurrence(ids[pair->second], ids[pair->first]));
        else
            list.append(VKTTagCooccurrence(ids[pair->first], ids[pair->second]));
    }
    return list;
}
