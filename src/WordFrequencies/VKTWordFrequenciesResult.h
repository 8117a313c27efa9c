#pragma once

#include "Query/VKTEphemeralQueryTerm.h"
#include "WordFrequencies/VKTWordFrequenciesWordRule.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Platform {
class ManagedObjectContext;
}
class VKTDocument;
class VKTEntity;
class VKTInfoSheet;
class VKTQuotation;
class VKTStopList;
class VKTWordList;

// The chosen entities of one result: their IDs in order and each ID's index; and the
// (entity index, count) entries of all its words, each word's entries together.
struct VKTWordFrequenciesEntities
{
    QList<Platform::ObjectID> ids;
    QHash<Platform::ObjectID, qint32> indexes;
    std::vector<std::pair<qint32, quint64>> counts;
};

/*!
    \brief One word over all chosen entities: its total and its count in every entity in which
    it occurs (an entity without the word has no entry and reads as 0).
*/
class VKTWordFrequenciesWordSummaryResult
{
public:
    // (index of the entity in the result's objectIDs(), count), ascending by index.
    using EntityCounts = std::span<const std::pair<qint32, quint64>>;

    // The word's entries are \a entryCount entries of \a entities' counts from \a firstEntry
    // on. An empty word fails the hard assertion "word.length > 0".
    VKTWordFrequenciesWordSummaryResult(const QString &word, quint64 count,
                                        std::shared_ptr<const VKTWordFrequenciesEntities> entities,
                                        size_t firstEntry, size_t entryCount);

    const QString &word() const { return m_word; }
    quint64 count() const { return m_count; }
    quint64 length() const { return quint64(m_word.size()); }
    const EntityCounts &entityCounts() const { return m_entityCounts; }

    // The entity's count of the word; 0 when it has none.
    quint64 countForObjectID(const Platform::ObjectID &id) const;
    // The entities' results keyed by their IDs, and keyed by each ID's description (its URI);
    // each built on first use and kept. Not thread-safe: the reader's thread (the main thread).
    const QHash<Platform::ObjectID, VKTWordFrequenciesWordResultPointer> &resultByObjectIDs() const;
    const QHash<QString, VKTWordFrequenciesWordResultPointer> &resultByObjectIDStrings() const;

private:
    QString m_word;
    quint64 m_count = 0;
    std::shared_ptr<const VKTWordFrequenciesEntities> m_entities;
    EntityCounts m_entityCounts;
    mutable std::optional<QHash<Platform::ObjectID, VKTWordFrequenciesWordResultPointer>> m_byIDs;
    mutable std::optional<QHash<QString, VKTWordFrequenciesWordResultPointer>> m_byStrings;
};

using VKTWordFrequenciesWordSummaryResultPointer
    = std::shared_ptr<const VKTWordFrequenciesWordSummaryResult>;

/*!
    \brief Where a count takes the texts of documents and quotations from. The default reads the
    document's text content and the positions a quotation's locator covers in it
    (VKTDocumentView); a test or a tool may give texts of its own.
*/
struct VKTWordFrequenciesTextSource
{
    // The document's full text; none when it has no text content.
    std::function<std::optional<QString>(VKTDocument *document)> textOfDocument;
    // The positions of its document's text that \a quotation covers; none or empty when it
    // covers no text. Asked for each quotation where set; else the next one is.
    std::function<std::optional<Platform::IndexSet>(VKTDocument *document, VKTQuotation *quotation)>
        indexesOfQuotation;
    // The same, for one run: the positions of each quotation of \a document, with what that
    // reads of the document read once, when its first quotation is asked about.
    std::function<std::function<std::optional<Platform::IndexSet>(VKTQuotation *quotation)>(
        VKTDocument *document)>
        quotationIndexesOfDocument;
    // Optional: reads ahead what the two above will be asked for \a documents, with up to
    // \a workers threads besides the caller's, stopping soon once \a cancelled answers true.
    std::function<void(const QList<VKTDocument *> &documents, int workers,
                       const std::function<bool()> &cancelled)>
        readAhead;

    static VKTWordFrequenciesTextSource documentContent();
};

// How one count runs; the defaults are the program's.
struct VKTWordFrequenciesSettings
{
    VKTWordFrequenciesTextSource texts = VKTWordFrequenciesTextSource::documentContent();
    // The time each user expression may take over the whole run before it is left out.
    std::chrono::nanoseconds expressionBudget = VKTWordFrequenciesWordRule::defaultExpressionBudget;
    // When no document is reached by two entities, the totals are the sums of the entities'
    // counts instead of a count of their united text (the same numbers, one enumeration less).
    bool sumDisjointTotals = true;
    // The threads besides the run's that read the texts ahead and cut them into words while the
    // run decides on the words (0: the run's own thread alone), and about how many code units
    // each of their word jobs takes.
    int workers = VKTWordFrequenciesWordPipeline::defaultWorkers();
    qsizetype wordJobUnits = VKTWordFrequenciesWordPipeline::defaultJobUnits;
};

/*!
    \brief The words of the text of chosen entities (documents, quotations, codes, document
    groups and code groups), counted per entity and in total after a stop list and a stop or go
    list, and their workbook XML.

    A document adds its whole text, a quotation the positions its locator covers in its
    document's text, a code the quotations coded with it, a document group its documents, a
    code group the quotations of its codes (each once). Filter terms of quotations (their results
    intersected) narrow the quotations of codes and code groups only. Positions that reach an
    entity, or the run, twice count once there. Other entities (memos, networks, image
    documents) keep their place in objectIDs() but add nothing.

    Immutable once made; holds object IDs, strings and numbers only, so any thread may read it
    (resultByObjectIDStrings() excepted).
*/
class VKTWordFrequenciesResult
{
public:
    // Counts in \a context, on its queue, reporting to the thread's current progress monitor
    // (a task of one unit per entity and one for the totals). \a entities may come from any
    // context; those \a context does not have are left out. \a stopList and \a wordList may be
    // null. Null when the run was cancelled. A go list without a usable entry gives an empty
    // result at once.
    [[nodiscard]] static std::shared_ptr<const VKTWordFrequenciesResult>
    makeWithEntities(const QList<VKTEntity *> &entities, const VKTEphemeralQueryTerms &filterTerms,
                     bool ignoreCase, const VKTStopList *stopList, VKTWordList *wordList,
                     Platform::ManagedObjectContext *context,
                     const VKTWordFrequenciesSettings &settings = {});

    // Every chosen entity that exists in the computation's context, in the order given.
    const QList<Platform::ObjectID> &objectIDs() const { return m_objectIDs; }
    // One entry per distinct counted word, ascending by word (UTF-16 code units).
    const QList<VKTWordFrequenciesWordSummaryResultPointer> &summaryResults() const
    {
        return m_summaryResults;
    }
    // How many distinct trimmed candidates the word rule decided on.
    qsizetype distinctCandidateCount() const { return m_distinctCandidates; }

    // The entities of objectIDs() in \a context, in order; an ID that cannot be fetched is left
    // out after the Warning "Cannot fetch object with ID …: …".
    QList<VKTEntity *> entitiesInContext(Platform::ManagedObjectContext *context) const;

    struct ExcelXML
    {
        QString xml;
        qint64 rows = 0;
        qint64 columns = 0;
    };
    // The workbook XML of the words counted at least \a threshold times: Word, Length, Count and
    // Percent (of all words counted, before the threshold), and with \a separateByEntity one
    // column per entity named in \a context (empty, after a Warning, when it cannot be fetched).
    // \a infoSheet, when given, follows the sheet. Rows: the header and each written word.
    ExcelXML excelXMLWithSeparateByEntity(bool separateByEntity, quint64 threshold,
                                          const VKTInfoSheet *infoSheet,
                                          Platform::ManagedObjectContext *context) const;

private:
    QList<Platform::ObjectID> m_objectIDs;
    QList<VKTWordFrequenciesWordSummaryResultPointer> m_summaryResults;
    qsizetype m_distinctCandidates = 0;
};
