#include "AnalysisTables/VKTTagDocumentTable.h"

#include "AnalysisTables/VKTAnalysisTableSupport.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Platform/Text/TextBoundaries.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QSet>

#include <algorithm>

using Support = VKTAnalysisTableSupport::Progress;

namespace {

// One side of the table as kept: its entities (individuals, then groups) with the IDs of what
// each resolves to.
struct TagDocumentSide
{
    QList<Platform::ObjectID> individualIDs;
    QList<Platform::ObjectID> groupIDs;
    std::vector<VKTResultIDs> resolved;
};

template<typename Member>
VKTResultIDs membersOfKind(VKTEntityGroup *group, const std::optional<VKTResultIDs> &allowed,
                           Platform::ManagedObjectContext *context)
{
    VKTResultIDs members = VKTAnalysisTableSupport::validResultIDs(
        VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group));
    if (allowed)
        members = members.intersected(*allowed);
    QList<Platform::ObjectID> kept;
    kept.reserve(members.size());
    for (const Platform::ObjectID &id : members) {
        Platform::Error error;
        if (dynamic_cast<Member *>(context->existingObjectWithID(id, &error)))
            kept.append(id);
    }
    return kept.size() == members.size() ? members : VKTResultIDs::fromList(kept);
}

// Steps 2 and 3 of a run: the kept individuals and groups of one side. Null when cancelled.
template<typename Individual>
std::optional<TagDocumentSide>
keptTagDocumentSide(const QList<Platform::ObjectID> &individualIDs,
                    const QList<Platform::ObjectID> &groupIDs, quint64 entityType,
                    const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
                    Platform::ManagedObjectContext *context, Support &progress)
{
    const auto allowed = VKTAnalysisTableSupport::allowedIDsOfFilterTerms(
        filterTerms, VKTResultTypeWithEntityType(entityType), context, progress);
    if (!allowed)
        return std::nullopt;
    TagDocumentSide side;
    VKTAnalysisTableSupport::loadObjects(context, Individual::entityName(), individualIDs);
    for (const Platform::ObjectID &id : individualIDs) {
        Platform::Error error;
        auto *individual = id.isNull()
            ? nullptr
            : dynamic_cast<Individual *>(context->existingObjectWithID(id, &error));
        if (!individual || (*allowed && !(*allowed)->contains(individual->objectID())))
            continue;
        side.individualIDs.append(individual->objectID());
        side.resolved.push_back(VKTResultIDs::single(individual->objectID()));
        progress.update(1);
        if (progress.isCancelled())
            return std::nullopt;
    }
    for (const Platform::ObjectID &id : groupIDs) {
        Platform::Error error;
        auto *group = id.isNull()
            ? nullptr
            : dynamic_cast<VKTEntityGroup *>(context->existingObjectWithID(id, &error));
        if (!group)
            continue;
        side.groupIDs.append(group->objectID());
        side.resolved.push_back(membersOfKind<Individual>(group, *allowed, context));
        progress.update(1);
        if (progress.isCancelled())
            return std::nullopt;
    }
    return side;
}

// The words of \a ranges of \a text: every word segment that is not empty once trimmed.
qint64 wordCountOfRanges(const QString &text, const Platform::IndexSet &ranges)
{
    qint64 words = 0;
    for (const Platform::Range &range : ranges.ranges()) {
        for (const Platform::TextSegment &segment :
             Platform::textSegments(text, Platform::TextSegmentUnit::Words, range)) {
            if (!QStringView(text)
                     .mid(segment.range.location, segment.range.length)
                     .trimmed()
                     .isEmpty())
                ++words;
        }
    }
    return words;
}

double tagDocumentQuotient(double dividend, double divisor)
{
    return divisor != 0 ? dividend / divisor : 0;
}

} // namespace

std::shared_ptr<VKTTagDocumentTable> VKTTagDocumentTable::make(
    const Platform::ObjectID &projectID, const QList<Platform::ObjectID> &documentIDs,
    const QList<Platform::ObjectID> &documentGroupIDs, const QList<Platform::ObjectID> &tagIDs,
    const QList<Platform::ObjectID> &tagGroupIDs,
    std::shared_ptr<const VKTTagDocumentTableOptions> options,
    const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
    Platform::ManagedObjectContext *context)
{
    Support progress;
    const auto cancelled = [&progress] {
        progress.end();
        return nullptr;
    };
    progress.begin(2);
    progress.begin(quint64(3 * filterTerms.size() + documentIDs.size() + documentGroupIDs.size()
                           + tagIDs.size() + tagGroupIDs.size()));

    const auto documents = keptTagDocumentSide<VKTDocument>(
        documentIDs, documentGroupIDs, VKTEntityTypeDocument, filterTerms, context, progress);
    if (!documents)
        return cancelled();
    const auto tags = keptTagDocumentSide<VKTTag>(tagIDs, tagGroupIDs, VKTEntityTypeTag,
                                                  filterTerms, context, progress);
    if (!tags)
        return cancelled();
    const auto allowedQuotations = VKTAnalysisTableSupport::allowedIDsOfFilterTerms(
        filterTerms, VKTResultTypeWithEntityType(VKTEntityTypeQuotation), context, progress);
    if (!allowedQuotations)
        return cancelled();
    progress.end();
    progress.update(1);
    const qsizetype documentSides = qsizetype(documents->resolved.size());
    const qsizetype tagSides = qsizetype(tags->resolved.size());
    progress.begin(quint64(tagSides) + 1);

    std::shared_ptr<VKTTagDocumentTable> table(new VKTTagDocumentTable);
    table->m_options = options;
    table->m_projectID = projectID;
    table->m_documentIDs = documents->individualIDs;
    table->m_documentGroupIDs = documents->groupIDs;
    table->m_tagIDs = tags->individualIDs;
    table->m_tagGroupIDs = tags->groupIDs;
    table->m_documentsAreColumns = !options || options->orientation() == 0;
    for (qsizetype index = documentSides - 1; index >= 0; --index)
        table->m_documentSideIndexes.insert(table->documentSideID(index), index);
    for (qsizetype index = tagSides - 1; index >= 0; --index)
        table->m_tagSideIndexes.insert(table->tagSideID(index), index);

    // The counted documents, each once, with the document-side entities that hold it; every
    // quotation of them with its document.
    QHash<Platform::ObjectID, qint32> countedIndexes;
    std::vector<Platform::ObjectID> counted;
    std::vector<std::vector<qint32>> sidesOfCounted;
    for (qsizetype side = 0; side < documentSides; ++side) {
        for (const Platform::ObjectID &id : documents->resolved[std::size_t(side)]) {
            auto found = countedIndexes.constFind(id);
            if (found == countedIndexes.cend()) {
                found = countedIndexes.insert(id, qint32(counted.size()));
                counted.push_back(id);
                sidesOfCounted.emplace_back();
            }
            std::vector<qint32> &sides = sidesOfCounted[std::size_t(*found)];
            if (sides.empty() || sides.back() != qint32(side))
                sides.push_back(qint32(side));
        }
    }
    // The terms of every counted document's quotations and every code's linked quotations are
    // made first, so that the first result read computes them all in one pass of the query
    // context rather than one pass each.
    std::vector<VKTDocument *> countedDocuments(counted.size(), nullptr);
    std::vector<VKTComputationQueryTermPointer> documentTerms(counted.size());
    for (std::size_t index = 0; index < counted.size(); ++index) {
        Platform::Error error;
        auto *document
            = dynamic_cast<VKTDocument *>(context->existingObjectWithID(counted[index], &error));
        countedDocuments[index] = document;
        if (document)
            documentTerms[index] = VKTDocumentQueries::allQuotationsComputationQueryTerm(document);
    }
    QHash<Platform::ObjectID, VKTComputationQueryTermPointer> tagTerms;
    for (const VKTResultIDs &resolved : tags->resolved) {
        for (const Platform::ObjectID &tagID : resolved) {
            if (tagTerms.contains(tagID))
                continue;
            Platform::Error error;
            auto *tag = dynamic_cast<VKTTag *>(context->existingObjectWithID(tagID, &error));
            tagTerms.insert(tagID,
                            tag ? VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag)
                                : VKTComputationQueryTermPointer());
        }
    }
    QHash<Platform::ObjectID, qint32> documentOfQuotation;
    for (std::size_t index = 0; index < counted.size(); ++index) {
        for (const Platform::ObjectID &quotation :
             VKTAnalysisTableSupport::validResultIDs(documentTerms[index]))
            documentOfQuotation.insert(quotation, qint32(index));
    }
    documentTerms = {};

    // Counting: each key's quotations walked once and bucketed by document.
    const bool countWords = options && options->countWords();
    QHash<Platform::ObjectID, VKTResultIDs> quotationsOfTag;
    auto countsOfKey = std::vector<std::vector<std::pair<qint32, double>>>(std::size_t(tagSides));
    std::vector<std::vector<std::pair<qint32, Platform::ObjectID>>> wordBuckets(
        countWords ? counted.size() : 0);
    for (qsizetype key = 0; key < tagSides; ++key) {
        VKTResultIDs quotations = VKTResultIDs::empty();
        for (const Platform::ObjectID &tagID : tags->resolved[std::size_t(key)]) {
            auto found = quotationsOfTag.constFind(tagID);
            if (found == quotationsOfTag.cend()) {
                VKTResultIDs linked
                    = VKTAnalysisTableSupport::validResultIDs(tagTerms.value(tagID));
                if (*allowedQuotations)
                    linked = linked.intersected(**allowedQuotations);
                found = quotationsOfTag.insert(tagID, linked);
            }
            quotations = quotations.united(*found);
        }
        QHash<qint32, double> counts;
        for (const Platform::ObjectID &quotation : quotations) {
            const auto document = documentOfQuotation.constFind(quotation);
            if (document == documentOfQuotation.cend())
                continue;
            if (countWords)
                wordBuckets[std::size_t(*document)].emplace_back(qint32(key), quotation);
            else
                counts[*document] += 1;
        }
        std::vector<std::pair<qint32, double>> &keyCounts = countsOfKey[std::size_t(key)];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            keyCounts.emplace_back(it.key(), it.value());
        if (progress.isCancelled())
            return cancelled();
    }
    if (countWords) {
        // What the counting reads, loaded beforehand: the bucketed quotations in one fetch (not
        // one visit to the parent context each), the media's metadata of the documents together
        // (where their texts are found), the documents' texts on a few threads.
        QList<Platform::ObjectID> bucketedQuotations;
        QList<VKTDocument *> texts;
        QList<Platform::ManagedObject *> textDocuments;
        QSet<Platform::ObjectID> seenQuotations;
        for (std::size_t index = 0; index < counted.size(); ++index) {
            if (wordBuckets[index].empty() || !countedDocuments[index])
                continue;
            texts.append(countedDocuments[index]);
            textDocuments.append(countedDocuments[index]);
            for (const auto &[key, id] : wordBuckets[index]) {
                if (!seenQuotations.contains(id)) {
                    seenQuotations.insert(id);
                    bucketedQuotations.append(id);
                }
            }
        }
        seenQuotations = {};
        VKTAnalysisTableSupport::loadObjects(context, VKTQuotation::entityName(),
                                             bucketedQuotations);
        if (progress.isCancelled())
            return cancelled();
        Platform::RelationshipPrefetch::prefetch(*context, textDocuments,
                                                 { QStringLiteral("medium.metadata.name") });
        VKTDocumentView::prefetchTextLookupTables(texts, VKTAnalysisTableSupport::readingThreads(),
                                                  [&progress] { return progress.isCancelled(); });
        if (progress.isCancelled())
            return cancelled();
        // One text per document; the key's index sets united, so that text under several of
        // its quotations counts once. A run that is no longer wanted stops after the document.
        for (std::size_t index = 0; index < counted.size(); ++index) {
            auto &bucket = wordBuckets[index];
            VKTDocument *document = countedDocuments[index];
            if (!bucket.empty() && document) {
                const QString text = VKTDocumentView::textContent(document);
                if (!text.isEmpty()) {
                    std::stable_sort(
                        bucket.begin(), bucket.end(),
                        [](const auto &a, const auto &b) { return a.first < b.first; });
                    QHash<Platform::ObjectID, Platform::IndexSet> indexesOfQuotation;
                    for (std::size_t run = 0; run < bucket.size();) {
                        const qint32 key = bucket[run].first;
                        Platform::IndexSet united;
                        for (; run < bucket.size() && bucket[run].first == key; ++run) {
                            const Platform::ObjectID &id = bucket[run].second;
                            auto found = indexesOfQuotation.constFind(id);
                            if (found == indexesOfQuotation.cend()) {
                                Platform::Error error;
                                auto *quotation = dynamic_cast<VKTQuotation *>(
                                    context->existingObjectWithID(id, &error));
                                const VKTLocatorPtr locator
                                    = quotation ? quotation->locatorObject() : nullptr;
                                found = indexesOfQuotation.insert(
                                    id,
                                    VKTDocumentView::textIndexesForLocator(document, locator.get())
                                        .value_or(Platform::IndexSet()));
                            }
                            united.addIndexes(*found);
                        }
                        const qint64 words = wordCountOfRanges(text, united);
                        if (words > 0)
                            countsOfKey[std::size_t(key)].emplace_back(qint32(index),
                                                                       double(words));
                    }
                }
            }
            bucket = {};
            if (progress.isCancelled())
                return cancelled();
        }
    }

    // Cells: per code-side entity, the sums over the documents of each document-side entity.
    table->m_counts.resize(std::size_t(documentSides));
    std::vector<double> scratch(std::size_t(documentSides), 0);
    std::vector<qint32> touched;
    for (qsizetype key = 0; key < tagSides; ++key) {
        for (const auto &[document, count] : countsOfKey[std::size_t(key)]) {
            for (const qint32 side : sidesOfCounted[std::size_t(document)]) {
                if (scratch[std::size_t(side)] == 0)
                    touched.push_back(side);
                scratch[std::size_t(side)] += count;
            }
        }
        for (const qint32 side : touched) {
            table->m_counts[std::size_t(side)].emplace_back(qint32(key),
                                                            scratch[std::size_t(side)]);
            scratch[std::size_t(side)] = 0;
        }
        touched.clear();
        countsOfKey[std::size_t(key)] = {};
        progress.update(1);
        if (progress.isCancelled())
            return cancelled();
    }

    // Document-side totals, normalisation, code-side totals and the grand total.
    table->m_documentTotals.resize(std::size_t(documentSides));
    table->m_multipliers.assign(std::size_t(documentSides), 1.0);
    double largest = 0;
    for (qsizetype side = 0; side < documentSides; ++side) {
        Total &total = table->m_documentTotals[std::size_t(side)];
        for (const auto &[key, count] : table->m_counts[std::size_t(side)]) {
            total.absolute += count;
            total.binary += 1;
        }
        largest = std::max(largest, total.absolute);
        if (progress.isCancelled())
            return cancelled();
    }
    if (options && options->normalizeCounts()) {
        for (qsizetype side = 0; side < documentSides; ++side) {
            Total &total = table->m_documentTotals[std::size_t(side)];
            if (total.absolute != 0) {
                table->m_multipliers[std::size_t(side)] = largest / total.absolute;
                total.absolute *= table->m_multipliers[std::size_t(side)];
            }
        }
    }
    table->m_tagTotals.resize(std::size_t(tagSides));
    for (qsizetype side = 0; side < documentSides; ++side) {
        const double multiplier = table->m_multipliers[std::size_t(side)];
        for (const auto &[key, count] : table->m_counts[std::size_t(side)]) {
            Total &total = table->m_tagTotals[std::size_t(key)];
            total.absolute += count * multiplier;
            total.binary += 1;
        }
        if (progress.isCancelled())
            return cancelled();
    }
    VKTTagDocumentTableCellValue &grand = table->m_grandTotal;
    for (const Total &total : table->m_documentTotals) {
        grand.absoluteFrequency += total.absolute;
        grand.binaryFrequency += total.binary;
    }

    // A table needs both sides, or neither.
    if ((documentSides == 0) != (tagSides == 0))
        return cancelled();
    table->m_empty = documentSides == 0 || tagSides == 0;

    // The relative values: shares of the totals, summed per total in the order of the other
    // side's entities (cells of 0 add nothing).
    const double grandTotal = grand.absoluteFrequency;
    for (qsizetype side = 0; side < documentSides; ++side) {
        Total &documentTotal = table->m_documentTotals[std::size_t(side)];
        const double multiplier = table->m_multipliers[std::size_t(side)];
        for (const auto &[key, count] : table->m_counts[std::size_t(side)]) {
            const double absolute = count * multiplier;
            Total &tagTotal = table->m_tagTotals[std::size_t(key)];
            documentTotal.sumOfShares += tagDocumentQuotient(absolute, documentTotal.absolute);
            documentTotal.sumOfTableShares += tagDocumentQuotient(absolute, grandTotal);
            tagTotal.sumOfShares += tagDocumentQuotient(absolute, tagTotal.absolute);
            tagTotal.sumOfTableShares += tagDocumentQuotient(absolute, grandTotal);
        }
        documentTotal.shareOfGrandTotal = tagDocumentQuotient(documentTotal.absolute, grandTotal);
    }
    for (Total &tagTotal : table->m_tagTotals)
        tagTotal.shareOfGrandTotal = tagDocumentQuotient(tagTotal.absolute, grandTotal);
    double documentShares = 0;
    double documentTableShares = 0;
    for (const Total &total : table->m_documentTotals) {
        documentShares += total.shareOfGrandTotal;
        documentTableShares += total.sumOfTableShares;
    }
    double tagShares = 0;
    double tagTableShares = 0;
    for (const Total &total : table->m_tagTotals) {
        tagShares += total.shareOfGrandTotal;
        tagTableShares += total.sumOfTableShares;
    }
    // The grand total's row-relative value sums over the column totals, its column-relative
    // value over the row totals, its table-relative value over the column totals.
    grand.rowRelativeFrequency = table->m_documentsAreColumns ? documentShares : tagShares;
    grand.columnRelativeFrequency = table->m_documentsAreColumns ? tagShares : documentShares;
    grand.tableRelativeFrequency
        = table->m_documentsAreColumns ? documentTableShares : tagTableShares;

    progress.update(1);
    progress.end();
    progress.update(1);
    progress.end();
    return table;
}

qint64 VKTTagDocumentTable::numberOfItemsForAxis(int axis, quint64 orientation, bool rowTotals,
                                                 bool columnTotals) const
{
    const bool documentsOnAxis = (axis == 0) == (orientation == 0);
    const qint64 entities = documentsOnAxis ? documentSideCount() : tagSideCount();
    return entities + ((axis == 0 ? columnTotals : rowTotals) ? 1 : 0);
}

qint64 VKTTagDocumentTable::numberOfColumnsWithOrientation(quint64 orientation, bool rowTotals,
                                                           bool columnTotals) const
{
    return numberOfItemsForAxis(0, orientation, rowTotals, columnTotals);
}

qint64 VKTTagDocumentTable::numberOfRowsWithOrientation(quint64 orientation, bool rowTotals,
                                                        bool columnTotals) const
{
    return numberOfItemsForAxis(1, orientation, rowTotals, columnTotals);
}

Platform::ObjectID VKTTagDocumentTable::documentSideID(qint64 index) const
{
    if (index < 0)
        return {};
    if (index < m_documentIDs.size())
        return m_documentIDs.at(index);
    index -= m_documentIDs.size();
    return index < m_documentGroupIDs.size() ? m_documentGroupIDs.at(index) : Platform::ObjectID();
}

Platform::ObjectID VKTTagDocumentTable::tagSideID(qint64 index) const
{
    if (index < 0)
        return {};
    if (index < m_tagIDs.size())
        return m_tagIDs.at(index);
    index -= m_tagIDs.size();
    return index < m_tagGroupIDs.size() ? m_tagGroupIDs.at(index) : Platform::ObjectID();
}

Platform::ObjectID VKTTagDocumentTable::objectIDForEntityOfType(quint64 entityType, qint64 column,
                                                                qint64 row,
                                                                quint64 orientation) const
{
    if (column < 0 || row < 0)
        return {};
    if (entityType == VKTEntityTypeDocument)
        return documentSideID(orientation == 0 ? column : row);
    if (entityType == VKTEntityTypeTag)
        return tagSideID(orientation == 0 ? row : column);
    return {};
}

VKTEntity *VKTTagDocumentTable::entityOfType(quint64 entityType, qint64 column, qint64 row,
                                             quint64 orientation,
                                             Platform::ManagedObjectContext *context) const
{
    return dynamic_cast<VKTEntity *>(VKTAnalysisTableSupport::objectInContext(
        objectIDForEntityOfType(entityType, column, row, orientation), context));
}

VKTEntity *
VKTTagDocumentTable::documentObjectForColumn(qint64 column, qint64 row, quint64 orientation,
                                             Platform::ManagedObjectContext *context) const
{
    return entityOfType(VKTEntityTypeDocument, column, row, orientation, context);
}

VKTEntity *VKTTagDocumentTable::tagObjectForColumn(qint64 column, qint64 row, quint64 orientation,
                                                   Platform::ManagedObjectContext *context) const
{
    return entityOfType(VKTEntityTypeTag, column, row, orientation, context);
}

double VKTTagDocumentTable::rawCount(qint64 documentSide, qint64 tagSide) const
{
    const auto &counts = m_counts[std::size_t(documentSide)];
    const auto found = std::lower_bound(
        counts.begin(), counts.end(), qint32(tagSide),
        [](const std::pair<qint32, double> &entry, qint32 key) { return entry.first < key; });
    return found != counts.end() && found->first == qint32(tagSide) ? found->second : 0;
}

VKTTagDocumentTableCellValue VKTTagDocumentTable::cellValue(qint64 documentSide,
                                                            qint64 tagSide) const
{
    const double raw = rawCount(documentSide, tagSide);
    const double absolute = raw * m_multipliers[std::size_t(documentSide)];
    const double ofDocument
        = tagDocumentQuotient(absolute, m_documentTotals[std::size_t(documentSide)].absolute);
    const double ofTag = tagDocumentQuotient(absolute, m_tagTotals[std::size_t(tagSide)].absolute);
    VKTTagDocumentTableCellValue value;
    value.absoluteFrequency = absolute;
    value.rowRelativeFrequency = m_documentsAreColumns ? ofTag : ofDocument;
    value.columnRelativeFrequency = m_documentsAreColumns ? ofDocument : ofTag;
    value.tableRelativeFrequency = tagDocumentQuotient(absolute, m_grandTotal.absoluteFrequency);
    value.binaryFrequency = raw > 0 ? 1 : 0;
    return value;
}

VKTTagDocumentTableCellValue VKTTagDocumentTable::documentTotalValue(qint64 documentSide) const
{
    const Total &total = m_documentTotals[std::size_t(documentSide)];
    VKTTagDocumentTableCellValue value;
    value.absoluteFrequency = total.absolute;
    // Under documents as columns this is a column's total: its row-relative value is its share
    // of the grand total, its column-relative value the sum of its cells' shares of it.
    value.rowRelativeFrequency
        = m_documentsAreColumns ? total.shareOfGrandTotal : total.sumOfShares;
    value.columnRelativeFrequency
        = m_documentsAreColumns ? total.sumOfShares : total.shareOfGrandTotal;
    value.tableRelativeFrequency = total.sumOfTableShares;
    value.binaryFrequency = total.binary;
    return value;
}

VKTTagDocumentTableCellValue VKTTagDocumentTable::tagTotalValue(qint64 tagSide) const
{
    const Total &total = m_tagTotals[std::size_t(tagSide)];
    VKTTagDocumentTableCellValue value;
    value.absoluteFrequency = total.absolute;
    value.rowRelativeFrequency
        = m_documentsAreColumns ? total.sumOfShares : total.shareOfGrandTotal;
    value.columnRelativeFrequency
        = m_documentsAreColumns ? total.shareOfGrandTotal : total.sumOfShares;
    value.tableRelativeFrequency = total.sumOfTableShares;
    value.binaryFrequency = total.binary;
    return value;
}

std::optional<VKTTagDocumentTableCellValue>
VKTTagDocumentTable::resultForColumn(qint64 column, qint64 row, quint64 orientation) const
{
    if (column < 0 || row < 0)
        return std::nullopt;
    const qint64 documentSide = orientation == 0 ? column : row;
    const qint64 tagSide = orientation == 0 ? row : column;
    if (documentSide > documentSideCount() || tagSide > tagSideCount())
        return std::nullopt;
    const bool documentTotal = documentSide == documentSideCount();
    const bool tagTotal = tagSide == tagSideCount();
    if (!documentTotal && !tagTotal)
        return cellValue(documentSide, tagSide);
    if (!tagTotal)
        return tagTotalValue(tagSide);
    if (!documentTotal)
        return documentTotalValue(documentSide);
    return m_grandTotal;
}

std::optional<VKTTagDocumentTableCellValue>
VKTTagDocumentTable::resultByDocumentObjectID(const Platform::ObjectID &documentID,
                                              const Platform::ObjectID &tagID) const
{
    const auto document = m_documentSideIndexes.constFind(documentID);
    const auto tag = m_tagSideIndexes.constFind(tagID);
    if (document == m_documentSideIndexes.cend() || tag == m_tagSideIndexes.cend())
        return std::nullopt;
    return cellValue(*document, *tag);
}

std::optional<VKTTagDocumentTableCellValue>
VKTTagDocumentTable::totalByDocumentObjectID(const Platform::ObjectID &documentID) const
{
    const auto document = m_documentSideIndexes.constFind(documentID);
    if (document == m_documentSideIndexes.cend())
        return std::nullopt;
    return documentTotalValue(*document);
}

std::optional<VKTTagDocumentTableCellValue>
VKTTagDocumentTable::totalByTagObjectID(const Platform::ObjectID &tagID) const
{
    const auto tag = m_tagSideIndexes.constFind(tagID);
    if (tag == m_tagSideIndexes.cend())
        return std::nullopt;
    return tagTotalValue(*tag);
}

namespace {

QList<VKTEntity *> tagDocumentEntitiesInContext(const QList<Platform::ObjectID> &ids,
                                                Platform::ManagedObjectContext *context)
{
    QList<VKTEntity *> entities;
    entities.reserve(ids.size());
    for (const Platform::ObjectID &id : ids) {
        if (auto *entity
            = dynamic_cast<VKTEntity *>(VKTAnalysisTableSupport::objectInContext(id, context)))
            entities.append(entity);
    }
    return entities;
}

} // namespace

QList<VKTEntity *>
VKTTagDocumentTable::documentsInContext(Platform::ManagedObjectContext *context) const
{
    return tagDocumentEntitiesInContext(m_documentIDs, context);
}

QList<VKTEntity *>
VKTTagDocumentTable::documentGroupsInContext(Platform::ManagedObjectContext *context) const
{
    return tagDocumentEntitiesInContext(m_documentGroupIDs, context);
}

QList<VKTEntity *> VKTTagDocumentTable::tagsInContext(Platform::ManagedObjectContext *context) const
{
    return tagDocumentEntitiesInContext(m_tagIDs, context);
}

QList<VKTEntity *>
VKTTagDocumentTable::tagGroupsInContext(Platform::ManagedObjectContext *context) const
{
    return tagDocumentEntitiesInContext(m_tagGroupIDs, context);
}
