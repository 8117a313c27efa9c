/*
 * Counts the words in the text that chosen documents, quotations, codes and groups reach, and
 * writes the counts as a workbook. TextCollector resolves each entity to positions per document
 * and keeps the texts it has read. makeWithEntities() feeds these positions to a word pipeline,
 * which answers with form indexes and occurrences, and lays the counts out in one array shared by
 * all summaries. Each summary holds a slice of that array, ordered by entity index, from which it
 * looks up single entities. A cancelled run gives null instead of a partial result.
 */
#include "WordFrequencies/VKTWordFrequenciesResult.h"

#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityLists/VKTInfoSheet.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTComputationQueryTerm.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTResultIDs.h"
#include "Query/VKTTag+VKTQueries.h"
#include "WordFrequencies/VKTStopList.h"
#include "WordFrequencies/VKTWordFrequenciesSupport.h"
#include "WordFrequencies/WordFrequenciesLogging.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The value is written as plain digits without group separators, as 1234567.
QString integerCell(quint64 value)
{
    return u"   <col type='integer'>"_s + QString::number(value) + u"</col>\n"_s;
}

// The texts and positions one run collects: the document texts it has read (or found without
// text), the positions of the entity being collected and those of the whole run.
class TextCollector
{
public:
    // The source and the filter are kept as references, so both must outlive the collector;
    // makeWithEntities() declares them before it.
    TextCollector(const VKTWordFrequenciesTextSource &source,
                  const std::optional<VKTResultIDs> &allowedQuotations)
        : m_source(source)
        , m_allowed(allowedQuotations)
    { }

    const VKTWordFrequenciesTexts &texts() const { return m_texts; }
    const VKTWordFrequenciesIndexes &allIndexes() const { return m_all; }

    /*
        Reads ahead what the entities of a run will ask the store for one object at a time: the
        quotations of each code and code group, then for every quotation its row, layer and
        document, and for every document its medium's metadata (where its text is found), all
        of them together; then the texts of all those documents, with up to \a workers threads
        besides this one. False when \a cancelled answered true on the way.
    */
    bool prepare(const QList<VKTEntity *> &entities, Platform::ManagedObjectContext *context,
                 int workers, const std::function<bool()> &cancelled)
    {
        // Fills the caches behind quotationsOf() and membersOf() first, so that the loops below
        // find their sets instead of going to the store for each code or group.
        readCodesAndGroups(entities, context);
        if (cancelled())
            return false;
        QList<Platform::ManagedObject *> documents;
        QList<Platform::ManagedObject *> quotations;
        // A quotation linked with several of the chosen codes is listed once. Documents are not
        // checked in this way and may be listed repeatedly.
        QSet<VKTEntity *> seen;
        const auto addQuotationsOf = [&](const QSet<VKTEntity *> &linked) {
            for (VKTEntity *entity : linked) {
                auto *quotation = dynamic_cast<VKTQuotation *>(entity);
                // Quotations outside the filter are dropped here already, so that their documents
                // are not read for nothing.
                if (!quotation || (m_allowed && !m_allowed->contains(quotation->objectID())))
                    continue;
                if (!seen.contains(quotation)) {
                    seen.insert(quotation);
                    quotations.append(quotation);
                }
            }
        };
        for (VKTEntity *entity : entities) {
            if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
                documents.append(document);
            } else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
                addQuotationsOf({ quotation });
            } else if (auto *tag = dynamic_cast<VKTTag *>(entity)) {
                addQuotationsOf(quotationsOf(tag));
            } else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity)) {
                // The reference points into m_membersOfGroups. It stays valid in the loop because
                // quotationsOf() can add to the hash of codes, but not to the hash of groups.
                const QSet<VKTEntity *> &members = membersOf(group);
                for (VKTEntity *member : members) {
                    // A member counts only if its class fits the item type of the group; a group
                    // of any other item type adds nothing to read.
                    if (auto *document = dynamic_cast<VKTDocument *>(member);
                        document && group->itemEntityTypeValue() == VKTEntityTypeDocument)
                        documents.append(document);
                    else if (auto *code = dynamic_cast<VKTTag *>(member);
                             code && group->itemEntityTypeValue() == VKTEntityTypeTag)
                        addQuotationsOf(quotationsOf(code));
                }
            }
            if (cancelled())
                return false;
        }
        // The rows have to be in memory before the loop below walks from each quotation to its
        // layer and document; otherwise each step could be a separate visit to the store.
        Platform::RelationshipPrefetch::prefetch(*context, quotations,
                                                 { u"layer.document.medium.metadata.name"_s });
        Platform::RelationshipPrefetch::prefetch(*context, documents,
                                                 { u"medium.metadata.name"_s });
        if (cancelled())
            return false;
        if (m_source.readAhead) {
            QList<VKTDocument *> read;
            read.reserve(documents.size());
            // The static casts here and below hold because both lists were filled only with
            // objects that had passed a dynamic cast to the same class.
            for (Platform::ManagedObject *document : std::as_const(documents))
                read.append(static_cast<VKTDocument *>(document));
            for (Platform::ManagedObject *object : std::as_const(quotations)) {
                auto *quotation = static_cast<VKTQuotation *>(object);
                // A quotation without a layer, or whose layer has no document, has no text to read
                // ahead.
                if (VKTDocument *document
                    = quotation->layer() ? quotation->layer()->document() : nullptr)
                    read.append(document);
            }
            m_source.readAhead(read, workers, cancelled);
        }
        // Asked once more because readAhead has no return value and may have stopped midway.
        return !cancelled();
    }

    // The positions \a entity reaches, per document; empty when it reaches no text.
    VKTWordFrequenciesIndexes collect(VKTEntity *entity)
    {
        // Positions go into this map and, in the same steps, into m_all. The map serves the
        // entity's own counts, m_all the totals of the run. The filter is applied in
        // addQuotations(), thus to quotations reached through codes; a quotation chosen by itself
        // goes straight to addQuotation().
        VKTWordFrequenciesIndexes own;
        if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
            addDocument(document, own);
        } else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
            addQuotation(quotation, own);
        } else if (auto *tag = dynamic_cast<VKTTag *>(entity)) {
            addQuotations(quotationsOf(tag), own);
        } else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity)) {
            const QSet<VKTEntity *> &members = membersOf(group);
            if (group->itemEntityTypeValue() == VKTEntityTypeDocument) {
                for (VKTEntity *member : members) {
                    if (auto *document = dynamic_cast<VKTDocument *>(member))
                        addDocument(document, own);
                }
            } else if (group->itemEntityTypeValue() == VKTEntityTypeTag) {
                // The sets of all codes are united first, so a quotation that carries two codes of
                // the group is resolved once.
                QSet<VKTEntity *> quotations;
                for (VKTEntity *member : members) {
                    if (auto *code = dynamic_cast<VKTTag *>(member))
                        quotations.unite(quotationsOf(code));
                }
                addQuotations(quotations, own);
            }
        }
        return own;
    }

private:
    /*
        The valid members of the chosen groups and the valid quotations of the chosen codes and
        of the codes in chosen code groups, found for all of them together: the groups' terms
        brought up to date in one pass; an ordinary code's quotations read from its codings
        (what its term answers: the targets of its links as this context sees them), every
        code's codings, quotations and their rows in one visit to the store or parent; a smart
        code's quotations from its term, the terms of all smart codes in one pass.
    */
    void readCodesAndGroups(const QList<VKTEntity *> &entities,
                            Platform::ManagedObjectContext *context)
    {
        QList<VKTTag *> codes;
        QSet<VKTTag *> listed;
        // Leaves out codes whose quotations are known from an earlier call and codes already
        // listed in this one, for example a code that was chosen itself and also belongs to a
        // chosen group.
        const auto addCode = [&](VKTTag *code) {
            if (!m_quotationsOfCodes.contains(code) && !listed.contains(code)) {
                listed.insert(code);
                codes.append(code);
            }
        };
        QList<VKTEntityGroup *> groups;
        QList<VKTComputationQueryTermPointer> groupTerms;
        for (VKTEntity *entity : entities) {
            if (auto *code = dynamic_cast<VKTTag *>(entity)) {
                addCode(code);
            } else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity);
                       group && !m_membersOfGroups.contains(group)) {
                // groups and groupTerms grow together: the term at index i belongs to the group at
                // index i, and the results below are matched to the groups by that index.
                groups.append(group);
                groupTerms.append(VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group));
            }
        }
        const QList<VKTResultIDs> members = VKTEntityQueries::validResultIDsOf(groupTerms);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const VKTComputationQueryTermPointer &term = groupTerms.at(i);
            const std::shared_ptr<VKTComputationQueryContext> queryContext
                = term ? term->context() : nullptr;
            const std::shared_ptr<Platform::ManagedObjectContext> termContext
                = queryContext ? queryContext->context() : nullptr;
            // A group without a usable term is stored with an empty set, so it counts as known and
            // is not asked again. The reference stays valid below, since addCode() does not touch
            // this hash.
            const QSet<VKTEntity *> &found = *m_membersOfGroups.insert(
                groups.at(i),
                termContext ? existingEntities(termContext.get(), members.at(i))
                            : QSet<VKTEntity *>());
            if (groups.at(i)->itemEntityTypeValue() != VKTEntityTypeTag)
                continue;
            // Codes found in groups join the chosen ones before anything is read for codes, so one
            // prefetch and one pass over the terms serve both kinds.
            for (VKTEntity *member : found) {
                if (auto *code = dynamic_cast<VKTTag *>(member))
                    addCode(code);
            }
        }

        QList<Platform::ManagedObject *> ordinary;
        QList<VKTTag *> smart;
        QList<VKTComputationQueryTermPointer> smartTerms;
        for (VKTTag *code : std::as_const(codes)) {
            // A smart code's quotations come from its query term, an ordinary code's from its
            // links. Both branches must end with an entry in m_quotationsOfCodes, or
            // quotationsOf() would start another read for that code.
            if (code->isSmart()) {
                smart.append(code);
                smartTerms.append(VKTTagQueries::linkedWithQuotationsComputationQueryTerm(code));
            } else {
                ordinary.append(code);
            }
        }
        // Has to come before the loop over the links, which visits each link and its target; the
        // key path brings in links, quotations and layers for all ordinary codes at once.
        Platform::RelationshipPrefetch::prefetch(*context, ordinary,
                                                 { VKTTagRelationships::linksToQuotations() + u'.'
                                                   + VKTTagQuotationLinkRelationships::target()
                                                   + u'.' + VKTQuotationRelationships::layer() });
        for (Platform::ManagedObject *object : std::as_const(ordinary)) {
            auto *code = static_cast<VKTTag *>(object);
            QSet<VKTEntity *> quotations;
            for (VKTTagQuotationLink *link : code->linksToQuotations()) {
                // A link may be null, marked as deleted or gone from this context; in each case it
                // contributes no quotation. A link without a target is caught by existingObject(),
                // which answers null for null.
                if (!link || link->isDeleted() || !existingObject(context, link))
                    continue;
                VKTQuotation *target = link->target();
                if (auto *quotation = static_cast<VKTQuotation *>(existingObject(context, target)))
                    quotations.insert(quotation);
            }
            m_quotationsOfCodes.insert(code, std::move(quotations));
        }

        // As with the groups, the result at index i belongs to the smart code at index i, and a
        // term without a context gives an empty set.
        const QList<VKTResultIDs> linked = VKTEntityQueries::validResultIDsOf(smartTerms);
        for (qsizetype i = 0; i < smart.size(); ++i) {
            const VKTComputationQueryTermPointer &term = smartTerms.at(i);
            const std::shared_ptr<VKTComputationQueryContext> queryContext
                = term ? term->context() : nullptr;
            const std::shared_ptr<Platform::ManagedObjectContext> termContext
                = queryContext ? queryContext->context() : nullptr;
            m_quotationsOfCodes.insert(smart.at(i),
                                       termContext
                                           ? existingEntities(termContext.get(), linked.at(i))
                                           : QSet<VKTEntity *>());
        }
    }

    // \a object as \a context has it, when it is there and not deleted.
    static Platform::ManagedObject *existingObject(Platform::ManagedObjectContext *context,
                                                   Platform::ManagedObject *object)
    {
        if (!object)
            return nullptr;
        Platform::Error error; // an object that is gone is skipped
        // The lookup goes by object ID, so \a object itself may belong to another context; what
        // comes back belongs to \a context.
        Platform::ManagedObject *found = context->existingObjectWithID(object->objectID(), &error);
        return found && !found->isDeleted() ? found : nullptr;
    }

    /*
        The entities of \a ids that are there and not deleted, as a term's valid result is
        resolved. Every ID is made a fault and their rows are read together first, so that the
        objects are read from the store (or the parent context) many at a time instead of one
        visit per object.
    */
    static QSet<VKTEntity *> existingEntities(Platform::ManagedObjectContext *context,
                                              const VKTResultIDs &ids)
    {
        QSet<VKTEntity *> entities;
        if (ids.isEmpty())
            return entities;
        QList<Platform::ManagedObject *> faults;
        faults.reserve(ids.size());
        for (const Platform::ObjectID &id : ids) {
            if (Platform::ManagedObject *object = context->objectWithID(id))
                faults.append(object);
        }
        // Must stand between the two loops: the first makes only faults, and the second would
        // otherwise have to fetch their rows one at a time.
        Platform::RelationshipPrefetch::prefetch(*context, faults, { u"name"_s });
        entities.reserve(ids.size());
        // Goes through the IDs again rather than through the faults, because a fault can be made
        // for an ID whose row no longer exists. existingObjectWithID() is the call that tells.
        for (const Platform::ObjectID &id : ids) {
            Platform::Error error; // an ID that cannot be resolved is skipped, as there
            auto *entity = dynamic_cast<VKTEntity *>(context->existingObjectWithID(id, &error));
            if (entity && !entity->isDeleted())
                entities.insert(entity);
        }
        return entities;
    }

    // The valid quotations of \a tag and the valid members of \a group, asked once per run
    // (prepare() has found them for the run's entities).
    const QSet<VKTEntity *> &quotationsOf(VKTTag *tag)
    {
        // Covers a code that prepare() did not see. A code without a context is not looked up; the
        // subscript below then stores and returns an empty set. The returned reference holds only
        // until the hash next grows, so callers use it at once.
        if (!m_quotationsOfCodes.contains(tag) && tag->managedObjectContext())
            readCodesAndGroups({ tag }, tag->managedObjectContext());
        return m_quotationsOfCodes[tag];
    }
    const QSet<VKTEntity *> &membersOf(VKTEntityGroup *group)
    {
        // Works like quotationsOf(). Reading a code group here also reads the quotations of its
        // codes, so a later quotationsOf() for them is answered from the cache.
        if (!m_membersOfGroups.contains(group) && group->managedObjectContext())
            readCodesAndGroups({ group }, group->managedObjectContext());
        return m_membersOfGroups[group];
    }

    // The document's text, read once per run; null when it has none.
    const QString *textOf(VKTDocument *document)
    {
        // Texts are kept by object ID, the key that the position maps use as well, so
        // makeWithEntities() can fetch the text for each entry of a map.
        const Platform::ObjectID id = document->objectID();
        auto known = m_texts.constFind(id);
        if (known != m_texts.cend())
            return &*known;
        // Documents without text are remembered too; otherwise each quotation in such a document
        // would ask the source again.
        if (m_withoutText.contains(id))
            return nullptr;
        std::optional<QString> text
            = m_source.textOfDocument ? m_source.textOfDocument(document) : std::nullopt;
        // Only a null string means that there is no text. An empty string that is not null is kept
        // as a text of length 0.
        if (!text || text->isNull()) {
            m_withoutText.insert(id);
            return nullptr;
        }
        // The pointer leads into m_texts and may become invalid when another text is inserted, so
        // it must not be kept across calls.
        return &*m_texts.insert(id, *text);
    }

    void addDocument(VKTDocument *document, VKTWordFrequenciesIndexes &own)
    {
        const QString *text = textOf(document);
        if (!text)
            return;
        // Covers every code unit: a text of 120 units gives positions 0 to 119.
        const Platform::Range whole(0, text->size());
        own[document->objectID()].addIndexes(whole);
        m_all[document->objectID()].addIndexes(whole);
    }

    void addQuotation(VKTQuotation *quotation, VKTWordFrequenciesIndexes &own)
    {
        VKTDocument *document = quotation->layer() ? quotation->layer()->document() : nullptr;
        // Besides testing for text, this call puts the document's text into m_texts, where
        // makeWithEntities() looks it up for the positions recorded here.
        if (!document || !textOf(document))
            return;
        Platform::IndexSet &mine = own[document->objectID()];
        std::optional<Platform::IndexSet> covered;
        // A source that resolves single quotations takes precedence. Otherwise the source is asked
        // once per document for a function, which is then kept for all quotations of that
        // document, so costly preparation such as finding a lookup table is not repeated. An empty
        // function gives no positions.
        if (m_source.indexesOfQuotation) {
            covered = m_source.indexesOfQuotation(document, quotation);
        } else if (m_source.quotationIndexesOfDocument) {
            auto indexes = m_quotationIndexes.find(document);
            if (indexes == m_quotationIndexes.end())
                indexes = m_quotationIndexes.insert(document,
                                                    m_source.quotationIndexesOfDocument(document));
            if (*indexes)
                covered = (*indexes)(quotation);
        }
        if (!covered || covered->isEmpty())
            return;
        // Positions form a set, so overlapping quotations do not count text twice: units 0 to 9
        // and 5 to 14 together give 15 positions, not 20.
        mine.addIndexes(*covered);
        m_all[document->objectID()].addIndexes(*covered);
    }

    void addQuotations(const QSet<VKTEntity *> &quotations, VKTWordFrequenciesIndexes &own)
    {
        for (VKTEntity *entity : quotations) {
            auto *quotation = dynamic_cast<VKTQuotation *>(entity);
            // Without a filter m_allowed holds no value and every quotation passes; with an empty
            // set none does.
            if (!quotation || (m_allowed && !m_allowed->contains(quotation->objectID())))
                continue;
            addQuotation(quotation, own);
        }
    }

    const VKTWordFrequenciesTextSource &m_source;
    const std::optional<VKTResultIDs> &m_allowed;
    QHash<VKTTag *, QSet<VKTEntity *>> m_quotationsOfCodes;
    QHash<VKTEntityGroup *, QSet<VKTEntity *>> m_membersOfGroups;
    QHash<VKTDocument *, std::function<std::optional<Platform::IndexSet>(VKTQuotation *)>>
        m_quotationIndexes;
    VKTWordFrequenciesTexts m_texts;
    QSet<Platform::ObjectID> m_withoutText;
    VKTWordFrequenciesIndexes m_all;
};

// The quotations every filter term of quotations yields, intersected; none without one.
std::optional<VKTResultIDs> allowedQuotationsOf(const VKTEphemeralQueryTerms &filterTerms,
                                                Platform::ManagedObjectContext *context)
{
    const VKTResultType quotations = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    // No value and an empty set mean different things: no value leaves the quotations
    // unrestricted, an empty set admits none. Hence a term that cannot be computed, or whose
    // result is null, counts as empty rather than being passed over.
    std::optional<VKTResultIDs> allowed;
    for (const VKTEphemeralQueryTermPointer &term : filterTerms) {
        if (!term || !VKTResultTypeEquals(term->resultType(), quotations))
            continue;
        const VKTComputationQueryTermPointer computation
            = term->computationQueryTermForManagedObjectContext(context);
        VKTResultIDs ids = computation ? computation->validResultIDs() : VKTResultIDs::empty();
        if (ids.isNull())
            ids = VKTResultIDs::empty();
        // The first set is taken as it is and each further one narrows it: {1, 2, 3} and then {2,
        // 3, 4} leave {2, 3}.
        allowed = allowed ? allowed->intersected(ids) : ids;
    }
    return allowed;
}

// Finds the counterpart of \a object in \a context by its ID; null when \a object is null, cannot
// be found there or is of another class.
template<class T> T *wordFrequenciesObjectIn(T *object, Platform::ManagedObjectContext *context)
{
    if (!object)
        return nullptr;
    Platform::Error error;
    return dynamic_cast<T *>(context->existingObjectWithID(object->objectID(), &error));
}

} // namespace

VKTWordFrequenciesWordSummaryResult::VKTWordFrequenciesWordSummaryResult(
    const QString &word, quint64 count, std::shared_ptr<const VKTWordFrequenciesEntities> entities,
    size_t firstEntry, size_t entryCount)
    : m_word(word)
    , m_count(count)
    , m_entities(std::move(entities))
{
    // A summary without a word is a programming error: the word names its row in the workbook.
    TAVREL_PARAMETER_ASSERT(word.length() > 0);
    // The slice refers to memory of the shared counts, which m_entities keeps alive. The vector
    // must have its final size before summaries are made, since growing it would move the memory.
    // A slice that does not fit leaves the summary without entries per entity.
    if (m_entities && firstEntry + entryCount <= m_entities->counts.size())
        m_entityCounts = EntityCounts(m_entities->counts).subspan(firstEntry, entryCount);
}

quint64 VKTWordFrequenciesWordSummaryResult::countForObjectID(const Platform::ObjectID &id) const
{
    if (!m_entities)
        return 0;
    // Turns the ID into the entity's index in the run; an ID that was not part of the run counts
    // 0.
    const auto index = m_entities->indexes.constFind(id);
    if (index == m_entities->indexes.cend())
        return 0;
    // Relies on the entries being in ascending order of entity index. With entries (0, 4) and (3,
    // 2), index 3 finds 2; index 1 lands on the entry for 3, does not match and gives 0.
    const auto found = std::lower_bound(m_entityCounts.begin(), m_entityCounts.end(), *index,
                                        [](const std::pair<qint32, quint64> &entry, qint32 wanted) {
                                            return entry.first < wanted;
                                        });
    return found != m_entityCounts.end() && found->first == *index ? found->second : 0;
}

const QHash<Platform::ObjectID, VKTWordFrequenciesWordResultPointer> &
VKTWordFrequenciesWordSummaryResult::resultByObjectIDs() const
{
    // Built on the first call and kept, so the returned reference stays good for the life of the
    // summary. The map holds only entities that contain the word; an absent key means a count of
    // 0. Without m_entities the slice is empty and the loop does not run.
    if (!m_byIDs) {
        QHash<Platform::ObjectID, VKTWordFrequenciesWordResultPointer> map;
        for (const auto &[index, count] : m_entityCounts) {
            auto result = std::make_shared<VKTWordFrequenciesWordResult>(m_word);
            result->setCount(count);
            map.insert(m_entities->ids.at(index), std::move(result));
        }
        m_byIDs = std::move(map);
    }
    return *m_byIDs;
}

const QHash<QString, VKTWordFrequenciesWordResultPointer> &
VKTWordFrequenciesWordSummaryResult::resultByObjectIDStrings() const
{
    // Made from the map by ID, so both maps share the same result objects and a change to one of
    // these shows in both.
    if (!m_byStrings) {
        QHash<QString, VKTWordFrequenciesWordResultPointer> map;
        const auto &byIDs = resultByObjectIDs();
        for (auto it = byIDs.cbegin(); it != byIDs.cend(); ++it)
            map.insert(it.key().uriRepresentation().toString(), it.value());
        m_byStrings = std::move(map);
    }
    return *m_byStrings;
}

VKTWordFrequenciesTextSource VKTWordFrequenciesTextSource::documentContent()
{
    VKTWordFrequenciesTextSource source;
    source.textOfDocument = [](VKTDocument *document) -> std::optional<QString> {
        // No value tells the collector that the document has no text, and its quotations are then
        // left out as well.
        if (!VKTDocumentView::hasTextContent(document))
            return std::nullopt;
        return VKTDocumentView::textContent(document);
    };
    // A text document's lookup table is found once per run for all its quotations, as
    // VKTDocumentView::textIndexesForLocator() finds it for each.
    source.quotationIndexesOfDocument = [](VKTDocument *document)
        -> std::function<std::optional<Platform::IndexSet>(VKTQuotation *)> {
        // Documents that are not shown as text have no table to share, so each locator is resolved
        // through the document. The function holds a plain pointer to the document and must not be
        // used after it is gone.
        if (document->rendererType() != VKTRendererTypeText)
            return [document](VKTQuotation *quotation) {
                const VKTLocatorPtr locator = quotation->locatorObject();
                return VKTDocumentView::textIndexesForLocator(document, locator.get());
            };
        const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(document));
        // The function owns a share of the table, which therefore lives as long as the collector
        // keeps the function. When there is no table, or one of another class, a null pointer is
        // passed on.
        return [table](VKTQuotation *quotation) -> std::optional<Platform::IndexSet> {
            const VKTLocatorPtr locator = quotation->locatorObject();
            return VKTDocumentView::textIndexesInTable(table.get(), locator.get());
        };
    };
    source.readAhead = [](const QList<VKTDocument *> &documents, int workers,
                          const std::function<bool()> &cancelled) {
        VKTDocumentView::prefetchTextLookupTables(documents, workers, cancelled);
    };
    return source;
}

std::shared_ptr<const VKTWordFrequenciesResult> VKTWordFrequenciesResult::makeWithEntities(
    const QList<VKTEntity *> &entities, const VKTEphemeralQueryTerms &filterTerms, bool ignoreCase,
    const VKTStopList *stopList, VKTWordList *wordList, Platform::ManagedObjectContext *context,
    const VKTWordFrequenciesSettings &settings)
{
    TAVREL_PARAMETER_ASSERT(context);
    std::shared_ptr<VKTWordFrequenciesResult> result(new VKTWordFrequenciesResult);
    // Entities may come from another context. They are replaced by their counterparts in \a
    // context, and those not found are dropped, so every index used below refers to a place in
    // this list and not in \a entities.
    QList<VKTEntity *> moved;
    for (VKTEntity *entity : entities) {
        if (VKTEntity *here = wordFrequenciesObjectIn(entity, context))
            moved.append(here);
    }
    VKTWordList *list = wordFrequenciesObjectIn(wordList, context);
    const quint64 listType = list ? list->typeValue() : 0;
    // The second argument false asks for the plain words too, not just for the regular
    // expressions.
    const auto stopExpression
        = stopList ? stopList->regularExpressionWithCaseInsensitive(ignoreCase, false) : nullptr;
    const auto listExpression
        = list ? list->regularExpressionWithCaseInsensitive(ignoreCase, false) : nullptr;
    // A go list that yields no expression can admit no word, so the run ends early with an empty
    // result. Null is kept for runs that were stopped.
    if (list && listType == VKTWordListTypeGoList && !listExpression)
        return result;

    VKTProgressMonitor *monitor = VKTWordFrequenciesSupport::currentMonitor();
    // One unit for each entity and one for building the summaries: three entities make four units,
    // the last of them advanced near the end of this method.
    VKTActionProgressTask task(monitor, quint64(moved.size()) + 1);
    const std::optional<VKTResultIDs> allowed = allowedQuotationsOf(filterTerms, context);
    const VKTWordFrequenciesWordRule rule(stopExpression, listExpression, listType, ignoreCase,
                                          settings.expressionBudget);
    TextCollector collector(settings.texts, allowed);
    // Has to come before the first collect(), so that relationships and texts are read in bulk and
    // not while the words are being counted.
    if (!collector.prepare(moved, context, settings.workers,
                           [&task] { return task.isCancelled(); }))
        return nullptr;

    auto chosen = std::make_shared<VKTWordFrequenciesEntities>();
    // An entity's place in ids is its index in the counts. The hash leads from ID to index for
    // lookups, the list from index to ID when the maps are built.
    for (VKTEntity *entity : moved) {
        chosen->indexes.insert(entity->objectID(), qint32(chosen->ids.size()));
        chosen->ids.append(entity->objectID());
    }
    // Counts by form index: a scratch count per form for the entity being counted, the forms it
    // touched, per entity its (form, count) entries, and per form the number of entities with
    // it and the summed totals.
    std::vector<quint64> scratch;
    std::vector<qsizetype> touched;
    std::vector<std::vector<std::pair<qint32, quint64>>> entriesOfEntity(size_t(moved.size()));
    std::vector<size_t> entitiesOfForm;
    std::vector<quint64> totals;
    const auto countForms = [&](std::span<const std::pair<qsizetype, quint64>> forms) {
        const size_t known = size_t(rule.formCount());
        // The pipeline's rule may learn new forms between calls, so the scratch space follows its
        // number of forms, with half as much again to avoid growing at every call: 1000 forms make
        // room for 1500.
        if (known > scratch.size())
            scratch.resize(known + known / 2);
        for (const auto &[form, occurrences] : forms) {
            quint64 &count = scratch[size_t(form)];
            // A zero count means that the current entity has not had this form yet. If form 7
            // comes with 2 and later with 3 occurrences, it is listed once in touched and its
            // scratch count ends at 5.
            if (count == 0)
                touched.push_back(form);
            count += occurrences;
        }
    };
    // The entity whose forms are being counted; its entries are laid out when the words of the
    // next one come (the pipeline gives each entity's words together, in the entities' order).
    qint32 counting = -1;
    // Moves the scratch counts of one entity into its own entries and adds them to the sums per
    // form. Does nothing while no entity is being counted, which makes it harmless before the
    // first one.
    const auto finishEntity = [&] {
        if (counting < 0)
            return;
        // The number of forms can have grown since the last entity; new places start at 0 and
        // earlier sums are kept.
        entitiesOfForm.resize(size_t(rule.formCount()), 0);
        totals.resize(size_t(rule.formCount()), 0);
        std::vector<std::pair<qint32, quint64>> &entries = entriesOfEntity[size_t(counting)];
        entries.reserve(touched.size());
        for (const qsizetype form : touched) {
            quint64 &count = scratch[size_t(form)];
            entries.push_back({ qint32(form), count });
            ++entitiesOfForm[size_t(form)];
            totals[size_t(form)] += count;
            // Only the touched places are set back, so the work depends on the entity's distinct
            // forms and not on all forms of the run. A place left over would be added to the next
            // entity.
            count = 0;
        }
        touched.clear();
        counting = -1;
        task.advance(1);
    };
    QHash<Platform::ObjectID, int> reached;
    {
        VKTWordFrequenciesWordPipeline words(
            rule, settings.workers, settings.wordJobUnits, monitor,
            [&](qint32 entity, std::span<const std::pair<qsizetype, quint64>> forms) {
                // A change of index is the only sign that an entity is complete. This would fail
                // if the words of two entities came mixed.
                if (entity != counting) {
                    finishEntity();
                    counting = entity;
                }
                countForms(forms);
            });
        for (qsizetype index = 0; index < moved.size(); ++index) {
            // Collecting an entity also puts the texts of its documents into the collector, so
            // texts() has them when they are handed to the pipeline.
            const VKTWordFrequenciesIndexes own = collector.collect(moved.at(index));
            for (auto it = own.cbegin(); it != own.cend(); ++it) {
                if (!words.add(qint32(index), collector.texts().value(it.key()), it.value()))
                    return nullptr;
                // Counts how many entities reach each document; this decides below whether the
                // summed counts can serve as totals.
                ++reached[it.key()];
            }
            if (task.isCancelled())
                return nullptr;
        }
        // finish() has to come first, as words may still be under way after the last add(). No
        // change of index follows the last entity, so finishEntity() is then called for it
        // explicitly.
        if (!words.finish() || task.isCancelled())
            return nullptr;
        finishEntity();
    }

    // Text that reaches the run through several entities counts once in the totals; where no
    // document is shared, the entities' counts already are the totals.
    const bool disjoint = std::all_of(reached.cbegin(), reached.cend(), [](int entitiesOfDocument) {
        return entitiesOfDocument == 1;
    });
    // With a document of five occurrences and a quotation in it holding two of them both chosen,
    // the sums would give 7. Counting the united positions gives 5. The second pass is left out
    // only when the settings allow it and no document was reached twice.
    if (!settings.sumDisjointTotals || !disjoint) {
        // The sums of the first pass must go, or the second pass would be added on top of them.
        // Using the same rule again keeps the form indexes of both passes comparable.
        std::fill(totals.begin(), totals.end(), 0);
        VKTWordFrequenciesWordPipeline words(
            rule, settings.workers, settings.wordJobUnits, monitor,
            [&](qint32, std::span<const std::pair<qsizetype, quint64>> forms) {
                for (const auto &[form, occurrences] : forms) {
                    // Form indexes beyond those of the first pass are provided for, so the vector
                    // grows when one arrives.
                    if (size_t(form) >= totals.size())
                        totals.resize(size_t(form) + 1, 0);
                    totals[size_t(form)] += occurrences;
                }
            });
        const VKTWordFrequenciesIndexes &all = collector.allIndexes();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // All text is given under entity 0, since the callback adds up the forms and ignores
            // the entity.
            if (!words.add(0, collector.texts().value(it.key()), it.value()))
                return nullptr;
        }
        if (!words.finish())
            return nullptr;
    }
    // The two vectors can differ in length after the second pass. Both are brought to the longer
    // length, so that every form index below is valid in each.
    const size_t formCount = std::max(totals.size(), entitiesOfForm.size());
    totals.resize(formCount, 0);
    entitiesOfForm.resize(formCount, 0);

    // The summaries in code-unit order of their words. The first four code units, packed into
    // one number (0 past a word's end), order most pairs; equal numbers compare the words.
    struct Ordered
    {
        quint64 prefix;
        qsizetype form;
    };
    std::vector<Ordered> order;
    order.reserve(formCount);
    for (size_t form = 0; form < formCount; ++form) {
        // Forms that the rule knows but that were counted nowhere get no summary. A form stays if
        // it has either a total or an entity entry.
        if (totals[form] == 0 && entitiesOfForm[form] == 0)
            continue;
        const QString &word = rule.form(qsizetype(form));
        // The first unit takes the highest 16 bits: "ab" becomes 0x0061006200000000 and "abc"
        // 0x0061006200630000, so the shorter word comes first, as in a comparison of the words.
        quint64 prefix = 0;
        for (qsizetype unit = 0; unit < 4; ++unit)
            prefix = (prefix << 16) | (unit < word.size() ? word.at(unit).unicode() : 0u);
        order.push_back({ prefix, qsizetype(form) });
    }
    // "counter" and "county" share the number made of "coun", so the whole words decide between
    // them. "cat" and "dog" are settled by the numbers alone.
    std::sort(order.begin(), order.end(), [&rule](const Ordered &a, const Ordered &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return rule.form(a.form) < rule.form(b.form);
    });
    // The entries of each form together, in the summaries' order, each form's in entity order.
    std::vector<size_t> firstEntryOfForm(formCount, 0);
    size_t entryCount = 0;
    // Gives each form a run of places as long as its number of entities. Three forms in this order
    // with 2, 1 and 3 entities start at 0, 2 and 3, and six places are needed.
    for (const Ordered &each : order) {
        firstEntryOfForm[size_t(each.form)] = entryCount;
        entryCount += entitiesOfForm[size_t(each.form)];
    }
    // Sized once, before any summary takes a slice; from then on the vector must not be resized.
    chosen->counts.resize(entryCount);
    {
        // A moving copy of the starts, so that firstEntryOfForm still holds the real starts for
        // the summaries. Going through the entities in ascending order leaves each form's entries
        // sorted by entity index, which the binary search in countForObjectID() needs.
        std::vector<size_t> next = firstEntryOfForm;
        for (size_t entity = 0; entity < entriesOfEntity.size(); ++entity) {
            for (const auto &[form, count] : entriesOfEntity[entity])
                chosen->counts[next[size_t(form)]++] = { qint32(entity), count };
            // Swapping with an empty vector releases the entity's memory at once, where clear()
            // would keep it. The copied counts thus do not stand beside the complete old ones
            // until the end.
            std::vector<std::pair<qint32, quint64>>().swap(entriesOfEntity[entity]);
        }
    }
    result->m_summaryResults.reserve(qsizetype(order.size()));
    for (const Ordered &each : order) {
        const size_t form = size_t(each.form);
        // The summaries share one entity table, so each costs a word, a total and a slice rather
        // than a map of its own.
        result->m_summaryResults.append(std::make_shared<VKTWordFrequenciesWordSummaryResult>(
            rule.form(each.form), totals[form], chosen, firstEntryOfForm[form],
            entitiesOfForm[form]));
    }
    task.advance(1);
    for (VKTEntity *entity : moved)
        result->m_objectIDs.append(entity->objectID());
    // Taken after the passes are over, when the rule has seen all candidates of the run.
    result->m_distinctCandidates = rule.distinctCandidateCount();
    return result;
}

QList<VKTEntity *>
VKTWordFrequenciesResult::entitiesInContext(Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(context);
    QList<VKTEntity *> entities;
    for (const Platform::ObjectID &id : m_objectIDs) {
        Platform::Error error;
        auto *entity = dynamic_cast<VKTEntity *>(context->existingObjectWithID(id, &error));
        // Objects that are gone are logged and left out, so the list can be shorter than
        // m_objectIDs and its places need not match the entity indexes of the counts.
        if (entity)
            entities.append(entity);
        else
            TAVREL_LOG(lcWordFrequencies, Warning).noquote()
                << u"Cannot fetch object with ID %1: %2"_s.arg(id.uriRepresentation().toString(),
                                                               error.localizedDescription());
    }
    return entities;
}

VKTWordFrequenciesResult::ExcelXML VKTWordFrequenciesResult::excelXMLWithSeparateByEntity(
    bool separateByEntity, quint64 threshold, const VKTInfoSheet *infoSheet,
    Platform::ManagedObjectContext *context) const
{
    TAVREL_PARAMETER_ASSERT(context);
    // Adds up all words, including those that the threshold keeps out of the sheet, so the
    // percentages refer to all counted text. Counts of 60, 30 and 10 with a threshold of 20 show
    // 60 and 30 percent, not shares of 90.
    quint64 grandTotal = 0;
    for (const VKTWordFrequenciesWordSummaryResultPointer &summary : m_summaryResults)
        grandTotal += summary->count();

    ExcelXML sheet;
    QString &xml = sheet.xml;
    xml = u"<?xml version='1.0' encoding='UTF-8'?>\n<workbook>\n <sheet>\n"_s;
    xml += u"  <row freeze='true'>\n"_s;
    xml += u"   <col autofitCol='true' freeze='true'><bold>Word</bold></col>\n"_s;
    for (const char *heading : { "Length", "Count", "Percent" })
        xml += u"   <col autofitCol='true'><bold>"_s + QLatin1StringView(heading)
            + u"</bold></col>\n"_s;
    if (separateByEntity) {
        for (const Platform::ObjectID &id : m_objectIDs) {
            Platform::Error error;
            auto *entity = dynamic_cast<VKTEntity *>(context->existingObjectWithID(id, &error));
            if (!entity)
                TAVREL_LOG(lcWordFrequencies, Warning).noquote()
                    << u"Cannot fetch object with ID %1: %2"_s.arg(
                           id.uriRepresentation().toString(), error.localizedDescription());
            // An entity that is gone still gets its column, with an empty name. Leaving it out
            // would shift the counts below, which are written for every ID.
            xml += u"   <col autofitCol='true'><bold>"_s
                + VKTWordFrequenciesSupport::workbookCellText(entity ? entity->name() : QString())
                + u"</bold></col>\n"_s;
        }
    }
    xml += u"  </row>\n"_s;
    // The header is counted as a row: two words above the threshold give three rows.
    sheet.rows = 1;
    for (const VKTWordFrequenciesWordSummaryResultPointer &summary : m_summaryResults) {
        // A word whose count equals the threshold is kept; a threshold of 0 keeps every word.
        if (summary->count() < threshold)
            continue;
        // The test for 0 avoids a division by zero when no word has a total.
        const double percent
            = grandTotal == 0 ? 0.0 : double(summary->count()) * 100.0 / double(grandTotal);
        xml += u"  <row>\n"_s;
        xml += u"   <col>"_s + VKTWordFrequenciesSupport::workbookCellText(summary->word())
            + u"</col>\n"_s;
        xml += integerCell(summary->length());
        xml += integerCell(summary->count());
        // The share is written on a scale of 0 to 100 with six decimals: 1 of 3 becomes 33.333333.
        xml += u"   <col type='percentage'>"_s + QString::asprintf("%f", percent) + u"</col>\n"_s;
        if (separateByEntity) {
            // Must go through the IDs in the same order as the headings. A word that an entity
            // lacks gets a 0, so every row has the same number of cells.
            for (const Platform::ObjectID &id : m_objectIDs)
                xml += integerCell(summary->countForObjectID(id));
        }
        xml += u"  </row>\n"_s;
        ++sheet.rows;
    }
    xml += u" </sheet>\n"_s;
    // The info sheet follows as further content of the workbook and is not part of the row and
    // column numbers returned.
    if (infoSheet)
        xml += QString::fromUtf8(infoSheet->XMLStringWithContext(context));
    xml += u"</workbook>\n"_s;
    // Word, length, count and percent make four columns; with three entities shown separately
    // there are seven.
    sheet.columns = 4 + (separateByEntity ? m_objectIDs.size() : 0);
    return sheet;
}
