/*
 * Builds small projects for the word count and asks it for its answers. The helpers insert
 * entities into the project context and note texts and ranges aside, keyed by object ID;
 * settings() then hands copies of these notes to the count, which reads its text from them. A
 * document has to be made before its quotations, which find their layer through it, and both
 * before the count, which sees the notes as they stand when settings() is called. totals() and
 * countsOf() turn a result into plain maps that a test can compare in one step.
 */
#pragma once

// The counting suites' fixture: a project store with its query context, documents whose texts
// and quotations whose code-unit ranges the fixture records itself (and hands to the count as
// its text source), codings made as links, document and code groups, stored word lists, and
// the count's answers as maps from word to count.

#include "../Query/QueryContextFixture.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/MutableSetProxy.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Query/VKTEphemeralQueryTerm.h"
#include "Query/VKTQueryModelHooks.h"
#include "WordFrequencies/VKTStopList.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"

#include <QHash>
#include <QMap>

namespace WordFrequenciesTest {

using namespace Qt::StringLiterals;

// One entry of a stored list: its text, whether it is an expression, whether it is enabled.
struct EntrySpec
{
    QString text;
    bool regularExpression = false;
    bool enabled = true;
};

using WordCounts = QMap<QString, quint64>;

class WordFrequenciesFixture : public QueryTest::QueryContextFixture
{
protected:
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        QueryContextFixture::SetUp();
    }

    // A document whose text is \a text (a null text: one without text content, as an image).
    VKTDocument *document(const QString &text)
    {
        // The document gets one layer, remembered so that quote() can attach quotations to it. A
        // null text is left out of the notes, so the count is told there is no text; an empty but
        // non-null text is noted and given as an empty string.
        auto *document = VKTDocument::insertInManagedObjectContext(project());
        document->setNumberValue(quint64(++m_documentNumbers));
        document->setName(u"Document %1"_s.arg(m_documentNumbers));
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        m_layers.insert(document, layer);
        if (!text.isNull())
            m_texts.insert(document->objectID(), text);
        return document;
    }

    // A quotation of \a document covering [location, location + length) of its text.
    VKTQuotation *quote(VKTDocument *document, qint64 location, qint64 length)
    {
        // The document must come from document(); for another one the layer found here is null.
        // The range is noted as given, even beyond the text, and cut to it in settings().
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(m_layers.value(document));
        quotation->setNumberValue(quint64(++m_quotationNumbers));
        m_ranges.insert(quotation->objectID(), Platform::Range { location, length });
        return quotation;
    }

    VKTTag *tag(const QString &name, const QList<VKTQuotation *> &quotations = {})
    {
        VKTTag *tag = code(name);
        for (VKTQuotation *quotation : quotations)
            codeWith(tag, quotation);
        return tag;
    }

    // Both ends are looked up by object ID in the project context, so the link joins objects of
    // its own context.
    Platform::ManagedObject *codeWith(VKTTag *tag, VKTQuotation *quotation)
    {
        Platform::ManagedObject *link
            = project()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
        link->setToOne(u"source"_s, project()->objectWithID(tag->objectID()));
        link->setToOne(u"target"_s, project()->objectWithID(quotation->objectID()));
        return link;
    }

    VKTEntityGroup *documentGroup(const QList<VKTDocument *> &documents)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        group->setName(u"Documents"_s);
        for (VKTDocument *document : documents)
            group->includedDocumentsSet().add(document);
        return group;
    }

    VKTEntityGroup *codeGroup(const QList<VKTTag *> &tags)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setName(u"Codes"_s);
        for (VKTTag *tag : tags)
            group->includedTagsSet().add(tag);
        return group;
    }

    VKTWordList *wordList(VKTWordListType type, const QList<EntrySpec> &entries)
    {
        auto *list = VKTWordList::insertInManagedObjectContext(project());
        list->setName(u"List %1"_s.arg(++m_lists));
        list->setTypeValue(type);
        for (const EntrySpec &entry : entries) {
            auto *word = VKTWord::insertInManagedObjectContext(project());
            word->setText(entry.text);
            word->setRegularExpressionValue(entry.regularExpression);
            word->setEnabledValue(entry.enabled);
            word->setWordList(list);
        }
        return list;
    }

    // The quotations of \a quotations only, as a filter term of quotations.
    static VKTEphemeralQueryTermPointer quotationFilter(const QList<VKTQuotation *> &quotations)
    {
        // One term for each quotation carries the entity, and an outer term takes them as its sub
        // terms. For an empty list the outer term has no sub terms; the oracle test counts on this
        // letting no quotation through.
        const VKTResultType type = VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
        VKTEphemeralQueryTerms identities;
        for (VKTQuotation *quotation : quotations) {
            VKTEphemeralQueryTermPointer identity = VKTEphemeralQueryTerm::make();
            identity->setOperation(1);
            identity->setResultType(type);
            identity->setEntity(quotation);
            identities.append(identity);
        }
        VKTEphemeralQueryTermPointer united = VKTEphemeralQueryTerm::make();
        united->setOperation(23);
        united->setResultType(type);
        united->setSubTerms(identities);
        return united;
    }

    // The recorded texts and ranges as the count's text source.
    VKTWordFrequenciesSettings settings() const
    {
        VKTWordFrequenciesSettings settings;
        // Copied into the functions, so they depend neither on the fixture's life nor on entries
        // added later; texts and ranges noted after this call are unknown to them.
        const auto texts = m_texts;
        const auto ranges = m_ranges;
        settings.texts.textOfDocument = [texts](VKTDocument *document) -> std::optional<QString> {
            const auto found = texts.constFind(document->objectID());
            return found == texts.cend() ? std::nullopt : std::optional<QString>(*found);
        };
        settings.texts.indexesOfQuotation
            = [texts, ranges](VKTDocument *document,
                              VKTQuotation *quotation) -> std::optional<Platform::IndexSet> {
            const auto range = ranges.constFind(quotation->objectID());
            if (range == ranges.cend())
                return std::nullopt;
            const qint64 length = texts.value(document->objectID()).size();
            // Both ends are kept inside the text. With 10 code units, location 8 and length 5 give
            // start 8 and end 10, so the set covers 8 and 9; location 12 gives start and end 10,
            // an empty set. A document without a noted text has length 0 and also gives an empty
            // set, while a quotation without a noted range gives no answer at all.
            const qint64 start = std::clamp<qint64>(range->location, 0, length);
            const qint64 end = std::clamp<qint64>(range->location + range->length, start, length);
            return Platform::IndexSet(Platform::Range { start, end - start });
        };
        return settings;
    }

    std::shared_ptr<const VKTWordFrequenciesResult>
    count(const QList<VKTEntity *> &entities, bool ignoreCase = false, VKTWordList *list = nullptr,
          const VKTEphemeralQueryTerms &filters = {}, const VKTStopList *stopList = nullptr)
    {
        // The entities were inserted and linked without a save, so their pending changes are
        // processed before the count reads them.
        project()->processPendingChanges();
        return VKTWordFrequenciesResult::makeWithEntities(entities, filters, ignoreCase, stopList,
                                                          list, project(), settings());
    }

    static WordCounts totals(const VKTWordFrequenciesResult &result)
    {
        WordCounts counts;
        for (const auto &summary : result.summaryResults()) {
            // Words with a count of 0 are left out, so that two maps are equal when the words that
            // occur agree. countsOf() does the same through its condition, for words found just in
            // other entities.
            if (summary->count() > 0)
                counts.insert(summary->word(), summary->count());
        }
        return counts;
    }

    static WordCounts countsOf(const VKTWordFrequenciesResult &result, const VKTEntity *entity)
    {
        WordCounts counts;
        for (const auto &summary : result.summaryResults()) {
            if (const quint64 n = summary->countForObjectID(entity->objectID()))
                counts.insert(summary->word(), n);
        }
        return counts;
    }

    QHash<Platform::ObjectID, QString> m_texts;
    QHash<Platform::ObjectID, Platform::Range> m_ranges;
    QHash<VKTDocument *, VKTLayer *> m_layers;
    int m_documentNumbers = 0;
    int m_quotationNumbers = 0;
    int m_lists = 0;
};

} // namespace WordFrequenciesTest
