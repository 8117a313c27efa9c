#pragma once

#include "AnalysisTables/VKTAnalysisTableWorkbook.h"
#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>

#include <memory>
#include <mutex>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform
class VKTEphemeralQueryTerm;
class VKTInfoSheet;
class VKTTag;
struct VKTTagCooccurrenceCells;
class VKTTagCooccurrenceTableOptions;

/*!
    \brief A computed code co-occurrence table: for every pair of one kept first code and one
    kept second code, which quotations of the one co-occur with which quotations of the other.

    makeWithFirstTags() computes it in the given context (a worker's child context, on the
    thread of the current progress monitor): the quotation terms among the filter terms restrict
    the quotations, the code terms the codes, other terms nothing; each kept code's quotation set
    is its linked quotations, restricted. Two quotations co-occur as the context's quotations lie
    now, unsaved changes included (the relation map over the rows as the context sees them), so a
    quotation just coded or moved counts at once. A quotation coded with both codes of a cell
    pairs with itself.

    The pairs are formed from the second code's side: for each of its quotations q and each
    quotation p co-occurring with q, one pair (p, q) goes to the cell of every kept first code of
    p. A cell whose codes meet the other way round already (a code among both the first and the
    second codes) reads the pairs of that cell exchanged. Each code's quotation set is held once
    and shared by its cells; pairs are indexes into one table of quotation IDs. The results lie
    in one block with the codes and the pairs (VKTTagCooccurrenceCells): resultForColumn() finds a
    cell by its indexes, and every result it hands out keeps the block alive.

    resultsForSecondTagID() is sparse: a second code without quotations has no inner dictionary;
    within one there is no entry for the code itself or for a first code without quotations. It
    is made from the block on its first call (the table's own lookups never need it).

    Orientation 0 shows the first codes as columns and the second codes as rows; any other value
    transposes. The table holds object IDs only; lookups that answer codes take the context.

    \note Thread: made on one thread, read on any afterwards (it never changes).
*/
class VKTTagCooccurrenceTable
{
public:
    using ResultsByFirstTagID = QHash<Platform::ObjectID, VKTTagCooccurrenceTableResultPointer>;

    // Null when the current progress monitor is cancelled or a code cannot be found in
    // \a context.
    static std::shared_ptr<VKTTagCooccurrenceTable>
    makeWithFirstTags(const QList<VKTTag *> &firstTags, const QList<VKTTag *> &secondTags,
                      const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
                      Platform::ManagedObjectContext *context);

    const QList<Platform::ObjectID> &firstTagIDs() const { return m_firstTagIDs; }
    const QList<Platform::ObjectID> &secondTagIDs() const { return m_secondTagIDs; }
    const QHash<Platform::ObjectID, ResultsByFirstTagID> &resultsForSecondTagID() const;
    bool isEmpty() const { return m_firstTagIDs.isEmpty() || m_secondTagIDs.isEmpty(); }

    // The codes in \a context, in order; one that cannot be fetched is logged and left out.
    QList<VKTTag *> firstTagsInContext(Platform::ManagedObjectContext *context) const;
    QList<VKTTag *> secondTagsInContext(Platform::ManagedObjectContext *context) const;
    QList<VKTTag *> columnTagsWithOrientation(quint64 orientation,
                                              Platform::ManagedObjectContext *context) const;
    QList<VKTTag *> rowTagsWithOrientation(quint64 orientation,
                                           Platform::ManagedObjectContext *context) const;

    qint64 numberOfRowsWithOrientation(quint64 orientation) const;
    qint64 numberOfColumnsWithOrientation(quint64 orientation) const;

    // None (a null ID, a null code) for an index below 0 or not below the count; a code that
    // cannot be fetched is logged and answers null.
    Platform::ObjectID tagIDForColumn(qint64 column, quint64 orientation) const;
    VKTTag *tagForColumn(qint64 column, quint64 orientation,
                         Platform::ManagedObjectContext *context) const;
    Platform::ObjectID tagIDForRow(qint64 row, quint64 orientation) const;
    VKTTag *tagForRow(qint64 row, quint64 orientation,
                      Platform::ManagedObjectContext *context) const;

    // The cell's result; null when either index yields no code or the cell has none.
    VKTTagCooccurrenceTableResultPointer resultForColumn(qint64 column, qint64 row,
                                                         quint64 orientation) const;

    // The workbook of the table as \a options show it, then \a infoSheet (when given), with the
    // codes fetched in \a context. Headings follow the table's ID lists, so a code deleted since
    // the computation heads its column or row with an empty heading and no cell moves.
    VKTAnalysisTableWorkbook excelExportWithOptions(const VKTTagCooccurrenceTableOptions &options,
                                                    const VKTInfoSheet *infoSheet,
                                                    Platform::ManagedObjectContext *context) const;
    // The header row, and the row of "Count" and "Coefficient" when both are shown.
    QString XMLStringForHeaderRowWithColumnTagIDs(const QList<Platform::ObjectID> &columnTagIDs,
                                                  const VKTTagCooccurrenceTableOptions &options,
                                                  Platform::ManagedObjectContext *context) const;
    // The content row of row \a row.
    QString XMLStringForContentRow(qint64 row, const QList<Platform::ObjectID> &columnTagIDs,
                                   const QList<Platform::ObjectID> &rowTagIDs,
                                   const VKTTagCooccurrenceTableOptions &options,
                                   Platform::ManagedObjectContext *context) const;

private:
    VKTTagCooccurrenceTable() = default;

    const QList<Platform::ObjectID> &columnIDs(quint64 orientation) const;
    const QList<Platform::ObjectID> &rowIDs(quint64 orientation) const;

    // The result of first code \a first and second code \a second (indexes into the ID lists).
    VKTTagCooccurrenceTableResultPointer resultAt(qsizetype first, qsizetype second) const;

    QList<Platform::ObjectID> m_firstTagIDs;
    QList<Platform::ObjectID> m_secondTagIDs;
    std::shared_ptr<const VKTTagCooccurrenceCells> m_cells;
    mutable std::once_flag m_resultsMade;
    mutable QHash<Platform::ObjectID, ResultsByFirstTagID> m_resultsForSecondTagID;
};
