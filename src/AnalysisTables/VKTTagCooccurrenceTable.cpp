#include "AnalysisTables/VKTTagCooccurrenceTable.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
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

    // One table of the quotation IDs of every kept code; pairs are indexes into it. For each
    // quotation, the kept first codes that hold it.
    QHash<Platform::ObjectID, quint32> indexOfQuotation;
    auto ids = std::make_shared<std::vector<Platform::ObjectID>>();
    std::vector<std::vector<quint32>> firstCodesOfQuotation;
    const auto indexFor = [&](const Platform::ObjectID &id) {
        const auto found = indexOfQuotation.constFind(id);
        if (found != indexOfQuotation.cend())
            return *found;
        const auto index = quint32(ids->size());
        indexOfQuotation.insert(id, index);
        ids->push_back(id);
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
    std::vector<std::optional<std::vector<quint32>>> cooccurringOfQuotation(ids->size());
    const auto cooccurringOf = [&](quint32 index) -> const std::vector<quint32> & {
        std::optional<std::vector<quint32>> &list = cooccurringOfQuotation[index];
        if (!list) {
            list.emplace();
            for (const Platform::ObjectID &id : relationMap->cooccurringIDs((*ids)[index])) {
                const auto known = indexOfQuotation.constFind(id);
                if (known != indexOfQuotation.cend() && !firstCodesOfQuotation[*known].empty())
                    list->push_back(*known);
            }
        }
        return *list;
    };

    std::shared_ptr<VKTTagCooccurrenceTable> table(new VKTTagCooccurrenceTable);
    QHash<Platform::ObjectID, ResultsByFirstTagID> &results = table->m_resultsForSecondTagID;
    results.reserve(qsizetype(second->size()));
    std::vector<std::vector<std::pair<quint32, quint32>>> cells(first->size());
    std::vector<VKTTagCooccurrenceTableResultPointer> mirrors(first->size());
    std::vector<char> fresh(first->size());
    quint64 steps = 0;
    for (const CooccurrenceCode &row : *second) {
        if (row.quotations.isEmpty()) {
            progress.update(1);
            continue;
        }
        // Which cells of the row are computed here, which read a cell with the codes exchanged.
        for (std::size_t f = 0; f < first->size(); ++f) {
            const CooccurrenceCode &column = (*first)[f];
            mirrors[f].reset();
            fresh[f] = false;
            if (column.id == row.id || column.quotations.isEmpty())
                continue;
            const auto mirrorRow = results.constFind(column.id);
            if (mirrorRow != results.cend()) {
                if (const auto mirror = mirrorRow->constFind(row.id); mirror != mirrorRow->cend()) {
                    mirrors[f] = *mirror;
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
                        cells[f].emplace_back(p, q);
                }
                if (++steps % cooccurrenceCancellationSteps == 0 && progress.isCancelled()) {
                    progress.end();
                    return nullptr;
                }
            }
        }

        ResultsByFirstTagID inner;
        inner.reserve(qsizetype(first->size()));
        for (std::size_t f = 0; f < first->size(); ++f) {
            const CooccurrenceCode &column = (*first)[f];
            if (const VKTTagCooccurrenceTableResultPointer &mirror = mirrors[f]) {
                inner.insert(column.id,
                             std::make_shared<VKTTagCooccurrenceTableResult>(
                                 column.id, row.id, mirror->rowQuotationIDs(),
                                 mirror->columnQuotationIDs(), mirror->pairs(),
                                 !mirror->isExchanged()));
                continue;
            }
            if (!fresh[f])
                continue;
            auto pairs = std::make_shared<VKTTagCooccurrencePairs>();
            pairs->quotationIDs = ids;
            pairs->pairs = std::move(cells[f]);
            cells[f] = {};
            inner.insert(
                column.id,
                std::make_shared<VKTTagCooccurrenceTableResult>(
                    column.id, row.id, column.quotations, row.quotations, std::move(pairs), false));
            if (progress.isCancelled()) {
                progress.end();
                return nullptr;
            }
        }
        results.insert(row.id, std::move(inner));
        if (progress.isCancelled()) {
            progress.end();
            return nullptr;
        }
        progress.update(1);
    }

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

VKTTagCooccurrenceTableResultPointer
VKTTagCooccurrenceTable::resultForColumn(qint64 column, qint64 row, quint64 orientation) const
{
    const Platform::ObjectID columnID = tagIDForColumn(column, orientation);
    const Platform::ObjectID rowID = tagIDForRow(row, orientation);
    if (columnID.isNull() || rowID.isNull())
        return nullptr;
    const Platform::ObjectID &secondID = orientation == 0 ? rowID : columnID;
    const Platform::ObjectID &firstID = orientation == 0 ? columnID : rowID;
    const auto inner = m_resultsForSecondTagID.constFind(secondID);
    if (inner == m_resultsForSecondTagID.cend())
        return nullptr;
    return inner->value(firstID);
}
