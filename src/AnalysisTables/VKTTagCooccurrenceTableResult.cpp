#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"

VKTTagCooccurrenceTableResult::VKTTagCooccurrenceTableResult(
    const Platform::ObjectID &firstTagID, const Platform::ObjectID &secondTagID,
    VKTResultIDs columnQuotationIDs, VKTResultIDs rowQuotationIDs,
    const QList<VKTTagCooccurrence> &cooccurrences)
    : m_firstTagID(firstTagID)
    , m_secondTagID(secondTagID)
    , m_columnQuotationIDs(std::move(columnQuotationIDs))
    , m_rowQuotationIDs(std::move(rowQuotationIDs))
{
    auto pairs = std::make_shared<VKTTagCooccurrencePairs>();
    auto ids = std::make_shared<std::vector<Platform::ObjectID>>();
    ids->reserve(std::size_t(cooccurrences.size()) * 2);
    pairs->pairs.reserve(std::size_t(cooccurrences.size()));
    for (const VKTTagCooccurrence &cooccurrence : cooccurrences) {
        const auto index = quint32(ids->size());
        ids->push_back(cooccurrence.columnQuotationID());
        ids->push_back(cooccurrence.rowQuotationID());
        pairs->pairs.emplace_back(index, index + 1);
    }
    pairs->quotationIDs = std::move(ids);
    m_pairs = std::move(pairs);
}

VKTTagCooccurrenceTableResult::VKTTagCooccurrenceTableResult(
    const Platform::ObjectID &firstTagID, const Platform::ObjectID &secondTagID,
    VKTResultIDs columnQuotationIDs, VKTResultIDs rowQuotationIDs,
    std::shared_ptr<const VKTTagCooccurrencePairs> pairs, bool exchanged)
    : m_firstTagID(firstTagID)
    , m_secondTagID(secondTagID)
    , m_columnQuotationIDs(std::move(columnQuotationIDs))
    , m_rowQuotationIDs(std::move(rowQuotationIDs))
    , m_pairs(std::move(pairs))
    , m_exchanged(exchanged)
{ }

QList<VKTTagCooccurrence> VKTTagCooccurrenceTableResult::cooccurrences() const
{
    QList<VKTTagCooccurrence> list;
    if (!m_pairs)
        return list;
    const std::vector<Platform::ObjectID> &ids = *m_pairs->quotationIDs;
    list.reserve(qsizetype(m_pairs->pairs.size()));
    for (const auto &[first, second] : m_pairs->pairs) {
        if (m_exchanged)
            list.append(VKTTagCooccurrence(ids[second], ids[first]));
        else
            list.append(VKTTagCooccurrence(ids[first], ids[second]));
    }
    return list;
}

qsizetype VKTTagCooccurrenceTableResult::numberOfCooccurrences() const
{
    return m_pairs ? qsizetype(m_pairs->pairs.size()) : 0;
}
