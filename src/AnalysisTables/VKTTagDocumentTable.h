#pragma once

#include "AnalysisTables/VKTAnalysisTableWorkbook.h"
#include "AnalysisTables/VKTTagDocumentTableCellValue.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;
class VKTEphemeralQueryTerm;
class VKTInfoSheet;
class VKTTagDocumentTableOptions;
class VKTXMLElement;

/*!
    \brief A computed code-document table: for every pair of a document-side entity (a document
    or a document group) and a code-side entity (a code or a code group), how many quotations of
    the one are coded with the other, or how many words they cover, with totals, normalisation,
    relative and presence values.

    make() computes it in the given context (a worker's child context, on the thread of the
    current progress monitor):
    - The document terms among the filter terms restrict the documents, the code terms the codes,
      the quotation terms the quotations (each kind's valid results intersected); other terms
      restrict nothing. An ID the context cannot find, or the filter excludes, is left out; a group
      stays even when the filter leaves none of its members, which resolve to its current members
      of the group's kind that pass the filter.
    - Each counted document and each code-side key (a code, or the union of a code group's codes)
      is counted once: the key's distinct quotations in the document, or (word mode) the words of
      the united text ranges of those quotations, so text covered twice counts once. A document
      without text counts 0 words. A cell is the sum of the counts of its document-side entity's
      documents, so a document selected alone and inside a group counts in both.
    - Normalisation scales every document-side entity to the largest document-side total (a total
      of 0 keeps the multiplier 1); presence values are not scaled.
    - The relative values follow the orientation of the options the table was made with: their
      "row" and "column" are those of that orientation, also when the table is read in another.

    The counts are kept sparse (one per document-side entity and code-side entity with a count
    above 0), with the totals and the summed relative values of the totals; resultForColumn()
    computes a value from them. A table whose two sides are both empty is empty; one with exactly
    one empty side is not made.

    Coordinates: columns and rows counted from 0. Under orientation 0 the columns are the
    documents, then the document groups, the rows the codes, then the code groups; any other
    orientation swaps the two. One past the last entity of an axis is its totals position.

    \note Thread: made on one thread, read on any afterwards (it never changes).
*/
class VKTTagDocumentTable
{
public:
    // Null when the current progress monitor is cancelled, or when after the filters exactly one
    // of the two sides is empty. \a options is kept (the caller hands a copy of its own).
    static std::shared_ptr<VKTTagDocumentTable>
    make(const Platform::ObjectID &projectID, const QList<Platform::ObjectID> &documentIDs,
         const QList<Platform::ObjectID> &documentGroupIDs, const QList<Platform::ObjectID> &tagIDs,
         const QList<Platform::ObjectID> &tagGroupIDs,
         std::shared_ptr<const VKTTagDocumentTableOptions> options,
         const QList<std::shared_ptr<VKTEphemeralQueryTerm>> &filterTerms,
         Platform::ManagedObjectContext *context);

    const std::shared_ptr<const VKTTagDocumentTableOptions> &options() const { return m_options; }
    const Platform::ObjectID &projectID() const { return m_projectID; }
    const QList<Platform::ObjectID> &documentIDs() const { return m_documentIDs; }
    const QList<Platform::ObjectID> &documentGroupIDs() const { return m_documentGroupIDs; }
    const QList<Platform::ObjectID> &tagIDs() const { return m_tagIDs; }
    const QList<Platform::ObjectID> &tagGroupIDs() const { return m_tagGroupIDs; }
    bool isEmpty() const { return m_empty; }

    // Axis 0: columns, 1: rows. The entities the orientation puts there, plus 1 for the columns'
    // totals with \a columnTotals and for the rows' with \a rowTotals.
    qint64 numberOfItemsForAxis(int axis, quint64 orientation, bool rowTotals,
                                bool columnTotals) const;
    qint64 numberOfColumnsWithOrientation(quint64 orientation, bool rowTotals,
                                          bool columnTotals) const;
    qint64 numberOfRowsWithOrientation(quint64 orientation, bool rowTotals,
                                       bool columnTotals) const;

    // Entity type 3: the document side, 8: the code side. The ID at that side's index (the
    // column when the orientation puts the side there, else the row): an individual entity, then
    // a group; a null ID for any other type, a negative index or a totals position.
    Platform::ObjectID objectIDForEntityOfType(quint64 entityType, qint64 column, qint64 row,
                                               quint64 orientation) const;
    // That entity in \a context; null, after the Warning "Cannot fetch object with ID …: …", when
    // it cannot be fetched.
    VKTEntity *entityOfType(quint64 entityType, qint64 column, qint64 row, quint64 orientation,
                            Platform::ManagedObjectContext *context) const;
    VKTEntity *documentObjectForColumn(qint64 column, qint64 row, quint64 orientation,
                                       Platform::ManagedObjectContext *context) const;
    VKTEntity *tagObjectForColumn(qint64 column, qint64 row, quint64 orientation,
                                  Platform::ManagedObjectContext *context) const;

    // A cell, a document-side or code-side total, or the grand total at one past the last entity
    // of both axes; none at a negative index or beyond the totals.
    std::optional<VKTTagDocumentTableCellValue> resultForColumn(qint64 column, qint64 row,
                                                                quint64 orientation) const;
    // By ID; none for an ID that is not in the table.
    std::optional<VKTTagDocumentTableCellValue>
    resultByDocumentObjectID(const Platform::ObjectID &documentID,
                             const Platform::ObjectID &tagID) const;
    std::optional<VKTTagDocumentTableCellValue>
    totalByDocumentObjectID(const Platform::ObjectID &documentID) const;
    std::optional<VKTTagDocumentTableCellValue>
    totalByTagObjectID(const Platform::ObjectID &tagID) const;
    VKTTagDocumentTableCellValue totalForAllEntities() const { return m_grandTotal; }

    // The objects of the four ID lists in \a context, in order; one that cannot be fetched is
    // logged and left out.
    QList<VKTEntity *> documentsInContext(Platform::ManagedObjectContext *context) const;
    QList<VKTEntity *> documentGroupsInContext(Platform::ManagedObjectContext *context) const;
    QList<VKTEntity *> tagsInContext(Platform::ManagedObjectContext *context) const;
    QList<VKTEntity *> tagGroupsInContext(Platform::ManagedObjectContext *context) const;

    // The workbook of the table as \a options show it (its own or the window's): the sheet
    // "Statistics" with a title row, a row of value kinds when at least two are shown and not
    // presence, and a row per row entity; then \a infoSheet when given. Entities are fetched
    // in \a context; one that is gone gets a title cell without text.
    VKTAnalysisTableWorkbook excelExportWithOptions(const VKTTagDocumentTableOptions &options,
                                                    const VKTInfoSheet *infoSheet,
                                                    Platform::ManagedObjectContext *context) const;
    // The "workbook" element: the main sheet, then the info sheet's.
    VKTXMLElement XMLDocumentWithOptions(const VKTTagDocumentTableOptions &options,
                                         const VKTInfoSheet *infoSheet,
                                         Platform::ManagedObjectContext *context) const;
    VKTXMLElement mainSheetWithOptions(const VKTTagDocumentTableOptions &options,
                                       Platform::ManagedObjectContext *context) const;

    // A total as kept: its absolute and presence values, its share of the grand total, and the
    // sums over its cells of their shares of it and of the grand total.
    struct Total
    {
        double absolute = 0;
        double binary = 0;
        double shareOfGrandTotal = 0;
        double sumOfShares = 0;
        double sumOfTableShares = 0;
    };

private:
    VKTTagDocumentTable() = default;

    qint64 documentSideCount() const { return m_documentIDs.size() + m_documentGroupIDs.size(); }
    qint64 tagSideCount() const { return m_tagIDs.size() + m_tagGroupIDs.size(); }
    Platform::ObjectID documentSideID(qint64 index) const;
    Platform::ObjectID tagSideID(qint64 index) const;
    double rawCount(qint64 documentSide, qint64 tagSide) const;
    VKTTagDocumentTableCellValue cellValue(qint64 documentSide, qint64 tagSide) const;
    VKTTagDocumentTableCellValue documentTotalValue(qint64 documentSide) const;
    VKTTagDocumentTableCellValue tagTotalValue(qint64 tagSide) const;

    std::shared_ptr<const VKTTagDocumentTableOptions> m_options;
    Platform::ObjectID m_projectID;
    QList<Platform::ObjectID> m_documentIDs;
    QList<Platform::ObjectID> m_documentGroupIDs;
    QList<Platform::ObjectID> m_tagIDs;
    QList<Platform::ObjectID> m_tagGroupIDs;
    QHash<Platform::ObjectID, qint64> m_documentSideIndexes;
    QHash<Platform::ObjectID, qint64> m_tagSideIndexes;
    // Per document-side entity, its counts above 0 (before normalisation) by code-side index,
    // in ascending order.
    std::vector<std::vector<std::pair<qint32, double>>> m_counts;
    std::vector<double> m_multipliers;
    std::vector<Total> m_documentTotals;
    std::vector<Total> m_tagTotals;
    VKTTagDocumentTableCellValue m_grandTotal;
    // The orientation the relative values follow.
    bool m_documentsAreColumns = true;
    bool m_empty = true;
};
