#include "AnalysisTables/VKTTagCooccurrenceTable.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagCooccurrenceCells.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Validation/VKTQuotationQuotationRelationMap.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTResultIDs.h"
#include "Query/VKTTag+VKTQueries.h"

#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How often the pair loop asks whether the run was cancelled, in pairs looked at.
constexpr quint64 cooccurrenceCancellationSteps = 10000;

struct CooccurrenceCode
{
    Platform::ObjectID id;
    VKTResultIDs quotations;
};

// The kept codes of \a tags with their quotation sets; null when a code is not in \a context.
std::optional<std::vector<CooccurrenceCode>>
keptCooccurrenceCodes(const QList<VKTTag *> &tags, const std::optional<VKTResultIDs> &allowedCodes,
                      const std::optional<VKTResultIDs> &allowedQuotations,
                      Platform::ManagedObjectContext *context,
                      VKTAnalysisTableSupport::Progress &progress)
{
    std::vector<CooccurrenceCode> kept;
    kept.reserve(std::size_t(tags.size()));
    for (VKTTag *given : tags) {
        VKTTag *tag = nullptr;
        if (given) {
            Platform::Error error;
            tag = dynamic_cast<VKTTag *>(context->existingObjectWithID(given->objectID(), &error));
        }
        if (!tag)
            return std::nullopt;
        if (!allowedCodes || allowedCodes->contains(tag->objectID())) {
            VKTResultIDs quotations = VKTAnalysisTableSupport::validResultIDs(
                VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag));
            if (allowedQuotations)
                quotations = quotations.intersected(*allowedQuotations);
            kept.push_back({ tag->objectID(), std::move(quotations) });
        }
        progress.update(1);
    }
    return kept;
}

VKTTag *cooccurrenceTagInContext(const Platform::ObjectID &id,
                                 Platform::ManagedObjectContext *context)
{
    return dynamic_cast<VKTTag *>(VKTAnalysisTableSupport::objectInContext(id, context));
}

} // namespace

std::shared_ptr<VKTTagCooccurrenceTable> VKTTagCooccurrenceTable::makeWithFirstTags(
    const QList<VKTTag *> &firstTags, const QList<VKTTag *> &secondTags,
    const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
    Platform::ManagedObjectContext *context)
{
    VKTAnalysisTableSupport::Progress progress;
    progress.begin(2);
    progress.begin(quint64(firstTags.size() + 2 * filterTerms.size() + secondTags.size()));

    const auto allowedQuotations = VKTAnalysisTableSupport::allowedIDsOfFilterTerms(
        filterTerms, VKTResultTypeWithEntityType(VKTEntityTypeQuotation), context, progress);
    if (!allowedQuotations) {
        progress.end();
        return nullptr;
    }
    const auto allowedCodes = VKTAnalysisTableSupport::allowedIDsOfFilterTerms(
        filterTerms, VKTResultTypeWithEntityType(VKTEntityTypeTag), context, progress);
    if (!allowedCodes) {
        progress.end();
        return nullptr;
    }
    // Every code's term of linked quotations is made before any is read, so that the first read
    // computes them all in one pass of the query context rather than one pass each.
    std::vector<VKTComputationQueryTermPointer> linkedTerms;
    linkedTerms.reserve(std::size_t(firstTags.size() + secondTags.size()));
    for (const QList<VKTTag *> *list : { &firstTags, &secondTags }) {
        for (VKTTag *given : *list) {
            Platform::Error error;
            auto *tag = given
                ? dynamic_cast<VKTTag *>(context->existingObjectWithID(given->objectID(), &error))
                : nullptr;
            if (tag)
                linkedTerms.push_back(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag));
        }
    }
    if (progress.isCancelled()) {
        progress.end();
        return nullptr;
    }
    const auto first
        = keptCooccurrenceCodes(firstTags, *allowedCodes, *allowedQuotations, context, progress);
    const auto second = first
        ? keptCooccurrenceCodes(secondTags, *allowedCodes, *allowedQuotations, context, progress)
        : std::nullopt;
    if (!first || !second) {
        progress.end();
        return nullptr;
    }
    progress.end();
    progress.update(1);
    progress.begin(quint64(second->size()) + 1);

    // One block for the whole table: the kept codes, one table of the quotation IDs of every
    // kept code (pairs are indexes into it) and the results. For each quotation, the kept first
    // codes that hold it.
    auto cells = std::make_shared<VKTTagCooccurrenceCells>();
    std::vector<Platform::ObjectID> &ids = cells->quotationIDs;
    QHash<Platform::ObjectID, quint32> indexOfQuotation;
    std::vector<std::vector<quint32>> firstCodesOfQuotation;
    const auto indexFor = [&](const Platform::ObjectID &id) {
        const auto found = indexOfQuotation.constFind(id);
        if (found != indexOfQuotation.cend())
            return *found;
        const auto index = quint32(ids.size());
        indexOfQuotation.insert(id, index);
        ids.push_back(id);
        firstCodesOfQuotation.emplace_back();
        return index;
    };
    for (std::size_t f = 0; f < first->size(); ++f)
        for (const Platform::ObjectID &id : (*first)[f].quotations)
            firstCodesOfQuotation[indexFor(id)].push_back(quint32(f));
    for (const CooccurrenceCode &code : *second)
        for (const Platform::ObjectID &id : code.quotations)
            indexFor(id);

    // For each quotation of a second code, the quotations of first codes co-occurring with it,
    // looked up once. The map reads every quotation: a run cancelled meanwhile stops before it
    // and right after it.
    if (progress.isCancelled()) {
        progress.end();
        return nullptr;
    }
    const std::shared_ptr<VKTQuotationQuotationRelationMap> relationMap
        = VKTQuotationQuotationRelationMap::quotationQuotationRelationMapIncludingPendingChanges(
            context);
    if (progress.isCancelled()) {
        progress.end();
        return nullptr;
    }
    std::vector<std::optional<std::vector<quint32>>> cooccurringOfQuotation(ids.size());
    const auto cooccurringOf = [&](quint32 index) -> const std::vector<quint32> & {
        std::optional<std::vector<quint32>> &list = cooccurringOfQuotation[index];
        if (!list) {
            list.emplace();
            for (const Platform::ObjectID &id : relationMap->cooccurringIDs(ids[index])) {
                const auto known = indexOfQuotation.constFind(id);
                if (known != indexOfQuotation.cend() && !firstCodesOfQuotation[*known].empty())
                    list->push_back(*known);
            }
        }
        return *list;
    };

    // The slots: one per (second code, first code) of two codes with quotations.
    const std::size_t firstCount = first->size();
    cells->firstTagIDs.reserve(firstCount);
    cells->firstQuotationIDs.reserve(firstCount);
    cells->firstSlots.reserve(firstCount);
    for (const CooccurrenceCode &code : *first) {
        cells->firstTagIDs.push_back(code.id);
        cells->firstQuotationIDs.push_back(code.quotations);
        cells->firstSlots.push_back(code.quotations.isEmpty() ? VKTTagCooccurrenceCells::noSlot
                                                              : cells->slotColumns++);
    }
    qsizetype slotRows = 0;
    cells->secondTagIDs.reserve(second->size());
    cells->secondQuotationIDs.reserve(second->size());
    cells->secondSlots.reserve(second->size());
    for (const CooccurrenceCode &code : *second) {
        cells->secondTagIDs.push_back(code.id);
        cells->secondQuotationIDs.push_back(code.quotations);
        cells->secondSlots.push_back(code.quotations.isEmpty() ? VKTTagCooccurrenceCells::noSlot
                                                               : slotRows++);
    }
    std::vector<VKTTagCooccurrenceTableResult> &results = cells->results;
    results.reserve(std::size_t(cells->slotColumns) * std::size_t(slotRows));

    // Where a cell met the other way round lies: the first codes of each code, and per first
    // code the last row computed for the same code.
    QHash<Platform::ObjectID, std::vector<quint32>> firstIndexesOfCode;
    firstIndexesOfCode.reserve(qsizetype(firstCount));
    for (std::size_t f = 0; f < firstCount; ++f)
        firstIndexesOfCode[(*first)[f].id].push_back(quint32(f));
    std::vector<qsizetype> rowOfFirstCode(firstCount, -1);

    std::vector<std::vector<std::pair<quint32, quint32>>> cellPairs(firstCount);
    // Per first code of the row: the slot of the cell to read exchanged, or noSlot.
    std::vector<qsizetype> mirrors(firstCount);
    std::vector<char> fresh(firstCount);
    const VKTTagCooccurrenceTableResult::CellKey key;
    quint64 steps = 0;
    for (std::size_t s = 0; s < second->size(); ++s) {
        const CooccurrenceCode &row = (*second)[s];
        if (row.quotations.isEmpty()) {
            progress.update(1);
            continue;
        }
        // Which cells of the row are computed here, which read a cell with the codes exchanged:
        // the row's code as a first code in the last row computed for the column's code.
        const auto sameFirst = firstIndexesOfCode.constFind(row.id);
        const qsizetype mirrorColumn = sameFirst != firstIndexesOfCode.cend()
            ? cells->firstSlots[sameFirst->back()]
            : VKTTagCooccurrenceCells::noSlot;
        for (std::size_t f = 0; f < firstCount; ++f) {
            const CooccurrenceCode &column = (*first)[f];
            mirrors[f] = VKTTagCooccurrenceCells::noSlot;
            fresh[f] = false;
            if (column.id == row.id || column.quotations.isEmpty())
                continue;
            if (mirrorColumn != VKTTagCooccurrenceCells::noSlot && rowOfFirstCode[f] >= 0) {
                const qsizetype slot
                    = cells->secondSlots[std::size_t(rowOfFirstCode[f])] * cells->slotColumns
                    + mirrorColumn;
                if (results[std::size_t(slot)].m_cells) {
                    mirrors[f] = slot;
                    continue;
                }
            }
            fresh[f] = true;
        }
        for (const Platform::ObjectID &id : row.quotations) {
            const quint32 q = indexOfQuotation.value(id);
            for (const quint32 p : cooccurringOf(q)) {
                for (const quint32 f : firstCodesOfQuotation[p]) {
                    if (fresh[f])
                        cellPairs[f].emplace_back(p, q);
                }
                if (++steps % cooccurrenceCancellationSteps == 0 && progress.isCancelled()) {
                    progress.end();
                    return nullptr;
                }
            }
        }

        for (std::size_t f = 0; f < firstCount; ++f) {
            if (cells->firstSlots[f] == VKTTagCooccurrenceCells::noSlot)
                continue;
            if (mirrors[f] != VKTTagCooccurrenceCells::noSlot) {
                const VKTTagCooccurrenceTableResult &mirror = results[std::size_t(mirrors[f])];
                results.emplace_back(key, cells.get(), quint32(f), quint32(s), mirror.m_pairsBegin,
                                     mirror.m_pairCount, !mirror.m_exchanged);
                continue;
            }
            if (!fresh[f]) {
                results.emplace_back(key);
                continue;
            }
            std::vector<std::pair<quint32, quint32>> &found = cellPairs[f];
            results.emplace_back(key, cells.get(), quint32(f), quint32(s), cells->pairs.size(),
                                 found.size(), false);
            cells->pairs.insert(cells->pairs.end(), found.begin(), found.end());
            found.clear();
            if (progress.isCancelled()) {
                progress.end();
                return nullptr;
            }
        }
        if (sameFirst != firstIndexesOfCode.cend())
            for (const quint32 f : *sameFirst)
                rowOfFirstCode[f] = qsizetype(s);
        if (progress.isCancelled()) {
            progress.end();
            return nullptr;
        }
        progress.update(1);
    }

    std::shared_ptr<VKTTagCooccurrenceTable> table(new VKTTagCooccurrenceTable);
    table->m_cells = std::move(cells);
    table->m_firstTagIDs.reserve(qsizetype(first->size()));
    for (const CooccurrenceCode &code : *first)
        table->m_firstTagIDs.append(code.id);
    table->m_secondTagIDs.reserve(qsizetype(second->size()));
    for (const CooccurrenceCode &code : *second)
        table->m_secondTagIDs.append(code.id);
    progress.update(1);
    progress.end();
    progress.update(1);
    progress.end();
    return table;
}

QList<VKTTag *>
VKTTagCooccurrenceTable::firstTagsInContext(Platform::ManagedObjectContext *context) const
{
    QList<VKTTag *> tags;
    tags.reserve(m_firstTagIDs.size());
    for (const Platform::ObjectID &id : m_firstTagIDs)
        if (VKTTag *tag = cooccurrenceTagInContext(id, context))
            tags.append(tag);
    return tags;
}

QList<VKTTag *>
VKTTagCooccurrenceTable::secondTagsInContext(Platform::ManagedObjectContext *context) const
{
    QList<VKTTag *> tags;
    tags.reserve(m_secondTagIDs.size());
    for (const Platform::ObjectID &id : m_secondTagIDs)
        if (VKTTag *tag = cooccurrenceTagInContext(id, context))
            tags.append(tag);
    return tags;
}

QList<VKTTag *>
VKTTagCooccurrenceTable::columnTagsWithOrientation(quint64 orientation,
                                                   Platform::ManagedObjectContext *context) const
{
    return orientation == 0 ? firstTagsInContext(context) : secondTagsInContext(context);
}

QList<VKTTag *>
VKTTagCooccurrenceTable::rowTagsWithOrientation(quint64 orientation,
                                                Platform::ManagedObjectContext *context) const
{
    return orientation == 0 ? secondTagsInContext(context) : firstTagsInContext(context);
}

const QList<Platform::ObjectID> &VKTTagCooccurrenceTable::columnIDs(quint64 orientation) const
{
    return orientation == 0 ? m_firstTagIDs : m_secondTagIDs;
}

const QList<Platform::ObjectID> &VKTTagCooccurrenceTable::rowIDs(quint64 orientation) const
{
    return orientation == 0 ? m_secondTagIDs : m_firstTagIDs;
}

qint64 VKTTagCooccurrenceTable::numberOfRowsWithOrientation(quint64 orientation) const
{
    return qint64(rowIDs(orientation).size());
}

qint64 VKTTagCooccurrenceTable::numberOfColumnsWithOrientation(quint64 orientation) const
{
    return qint64(columnIDs(orientation).size());
}

Platform::ObjectID VKTTagCooccurrenceTable::tagIDForColumn(qint64 column, quint64 orientation) const
{
    const QList<Platform::ObjectID> &ids = columnIDs(orientation);
    return column >= 0 && column < ids.size() ? ids.at(column) : Platform::ObjectID();
}

VKTTag *VKTTagCooccurrenceTable::tagForColumn(qint64 column, quint64 orientation,
                                              Platform::ManagedObjectContext *context) const
{
    return cooccurrenceTagInContext(tagIDForColumn(column, orientation), context);
}

Platform::ObjectID VKTTagCooccurrenceTable::tagIDForRow(qint64 row, quint64 orientation) const
{
    const QList<Platform::ObjectID> &ids = rowIDs(orientation);
    return row >= 0 && row < ids.size() ? ids.at(row) : Platform::ObjectID();
}

VKTTag *VKTTagCooccurrenceTable::tagForRow(qint64 row, quint64 orientation,
                                           Platform::ManagedObjectContext *context) const
{
    return cooccurrenceTagInContext(tagIDForRow(row, orientation), context);
}

VKTTagCooccurrenceTableResultPointer VKTTagCooccurrenceTable::resultAt(qsizetype first,
                                                                       qsizetype second) const
{
    if (!m_cells)
        return nullptr;
    const VKTTagCooccurrenceTableResult *result
        = m_cells->resultAt(std::size_t(first), std::size_t(second));
    return result ? VKTTagCooccurrenceTableResultPointer(m_cells, result) : nullptr;
}

VKTTagCooccurrenceTableResultPointer
VKTTagCooccurrenceTable::resultForColumn(qint64 column, qint64 row, quint64 orientation) const
{
    const qint64 columns = numberOfColumnsWithOrientation(orientation);
    const qint64 rows = numberOfRowsWithOrientation(orientation);
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return nullptr;
    return orientation == 0 ? resultAt(column, row) : resultAt(row, column);
}

const QHash<Platform::ObjectID, VKTTagCooccurrenceTable::ResultsByFirstTagID> &
VKTTagCooccurrenceTable::resultsForSecondTagID() const
{
    std::call_once(m_resultsMade, [this] {
        if (!m_cells)
            return;
        m_resultsForSecondTagID.reserve(m_secondTagIDs.size());
        for (qsizetype s = 0; s < m_secondTagIDs.size(); ++s) {
            if (m_cells->secondSlots[std::size_t(s)] == VKTTagCooccurrenceCells::noSlot)
                continue;
            ResultsByFirstTagID inner;
            inner.reserve(m_firstTagIDs.size());
            for (qsizetype f = 0; f < m_firstTagIDs.size(); ++f)
                if (VKTTagCooccurrenceTableResultPointer result = resultAt(f, s))
                    inner.insert(m_firstTagIDs.at(f), std::move(result));
            m_resultsForSecondTagID.insert(m_secondTagIDs.at(s), std::move(inner));
        }
    });
    return m_resultsForSecondTagID;
}
