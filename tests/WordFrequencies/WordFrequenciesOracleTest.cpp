// The count against an independent oracle over 50 seeded random projects: texts of mixed
// scripts, numbers, hyphens and apostrophes; documents, quotations with overlapping and
// adjacent ranges, codes, a document group and a code group, now and then a quotation filter
// and a random stop or go list. The oracle takes the texts and ranges from the generator's own
// record, unites ranges with std::set, segments each run with ICU's word break iterator
// directly, folds with u_strToLower and tries the list entries one by one with uregex. Every
// per-entity count and every total must agree, ignoring case and not, and the totals both ways
// (summed where no document is shared, and recounted).

#include "WordFrequenciesFixture.h"

#include <QRandomGenerator>

#include <unicode/ubrk.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include <map>
#include <set>

namespace {

using namespace WordFrequenciesTest;

const QStringList oracleVocabulary {
    u"the"_s,
    u"The"_s,
    u"THE"_s,
    u"there"_s,
    u"caf\u00E9"_s,
    u"Caf\u00E9"_s,
    u"na\u00EFve"_s,
    u"\u0130stanbul"_s,
    u"Stra\u00DFe"_s,
    u"STRASSE"_s,
    u"\u00FCber"_s,
    u"2027"_s,
    u"3.14"_s,
    u"1,000"_s,
    u"re-use"_s,
    u"well--known"_s,
    u"don't"_s,
    u"l'homme"_s,
    u"snake_case"_s,
    u"\u6771\u4EAC\u90FD"_s,
    u"\u03A3\u039F\u03A6\u039F\u03A3"_s,
    u"\u0645\u0631\u062D\u0628\u0627"_s,
    u"color"_s,
    u"colour"_s,
    u"a"_s,
    u"I"_s,
};
// All of them contain white space, so two words drawn next to each other do not join: "1,000"
// stays one number, but "2027, 3.14" is two.
const QStringList oracleSeparators { u" "_s,  u" "_s,   u", "_s,         u". "_s,
                                     u"\n"_s, u" - "_s, u" (\u2013) "_s, u"\t"_s };

struct OracleEntry
{
    QString text;
    bool regularExpression = false;
};

// The generator's own record of a project.
struct OracleProject
{
    QList<QString> texts; // by document
    struct Quotation
    {
        int document;
        qint64 location;
        qint64 length;
    };
    QList<Quotation> quotations;
    QList<QList<int>> codes; // quotations of each code
    QList<int> groupDocuments;
    QList<int> groupCodes;
    std::optional<std::set<int>> allowedQuotations;
    VKTWordListType listType = VKTWordListTypeUndefined;
    QList<OracleEntry> entries;
};

// The seed fixes the project, as every choice is drawn from one generator in a fixed order. An
// added, removed or moved draw changes what follows it and so gives other projects for the same
// seeds.
OracleProject generateProject(quint32 seed)
{
    QRandomGenerator random(seed);
    OracleProject project;
    // bounded(n) gives 0 to n - 1, so there are 2 to 4 documents of 5 to 44 words. As no text is
    // empty, the draws by text size below have a range above 0.
    const int documents = 2 + int(random.bounded(3));
    for (int d = 0; d < documents; ++d) {
        QString text;
        const int words = 5 + int(random.bounded(40));
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += oracleSeparators.at(random.bounded(oracleSeparators.size()));
            text += oracleVocabulary.at(random.bounded(oracleVocabulary.size()));
        }
        project.texts.append(text);
    }
    const int quotations = 1 + int(random.bounded(8));
    for (int q = 0; q < quotations; ++q) {
        const int document = int(random.bounded(documents));
        const qint64 size = project.texts.at(document).size();
        // Start and length are drawn so that the quotation has at least one code unit and ends
        // within the text. Both ends may fall inside a word, which then counts as the piece that
        // is covered.
        const qint64 location = random.bounded(size);
        // Now and then a quotation adjacent to the one before it.
        if (q > 0 && random.bounded(4) == 0 && project.quotations.last().document == document) {
            const auto &before = project.quotations.last();
            // Starts where the one before ends, but no later than the last code unit, so that at
            // least one is left. In a text of 50, a quotation at 10 of length 40 gives start 49
            // and length 1, which overlaps it instead of touching it. The reference is used up
            // before append(), which may move the elements.
            const qint64 start = std::min(size - 1, before.location + before.length);
            project.quotations.append({ document, start, 1 + random.bounded(size - start) });
        } else {
            project.quotations.append({ document, location, 1 + random.bounded(size - location) });
        }
    }
    const int codes = 1 + int(random.bounded(3));
    // Each quotation joins each code with an even chance, so codes may share quotations and may be
    // empty; the groups below are filled the same way.
    for (int c = 0; c < codes; ++c) {
        QList<int> coded;
        for (int q = 0; q < quotations; ++q) {
            if (random.bounded(2) == 0)
                coded.append(q);
        }
        project.codes.append(coded);
    }
    for (int d = 0; d < documents; ++d) {
        if (random.bounded(2) == 0)
            project.groupDocuments.append(d);
    }
    for (int c = 0; c < codes; ++c) {
        if (random.bounded(2) == 0)
            project.groupCodes.append(c);
    }
    if (random.bounded(3) == 0) {
        std::set<int> allowed;
        for (int q = 0; q < quotations; ++q) {
            if (random.bounded(2) == 0)
                allowed.insert(q);
        }
        project.allowedQuotations = allowed;
    }
    switch (random.bounded(3)) {
    case 1:
        project.listType = VKTWordListTypeStopList;
        break;
    case 2:
        project.listType = VKTWordListTypeGoList;
        break;
    }
    if (project.listType != VKTWordListTypeUndefined) {
        // The last expression refers back to its first group. That holds while the entry is
        // matched by itself, but the number would point elsewhere if entries were joined into one
        // pattern behind another group.
        const QList<OracleEntry> expressions { { u"\\d+"_s, true },
                                               { u"colou?r"_s, true },
                                               { u"[a-z]+'[a-z]+"_s, true },
                                               { u"(t)h\\1?e"_s, true } };
        const int entries = 1 + int(random.bounded(5));
        for (int e = 0; e < entries; ++e) {
            if (random.bounded(3) == 0)
                project.entries.append(expressions.at(random.bounded(expressions.size())));
            else
                project.entries.append(
                    { oracleVocabulary.at(random.bounded(oracleVocabulary.size())), false });
        }
    }
    return project;
}

class Oracle
{
public:
    // Plain entries are opened as literals, so the dot of "3.14" matches just a dot. Case is
    // ignored in the expressions themselves, as matches() gets the word before it is folded. The
    // project is kept by reference and has to outlive the oracle.
    Oracle(const OracleProject &project, bool ignoreCase)
        : m_project(project)
        , m_ignoreCase(ignoreCase)
    {
        for (const OracleEntry &entry : project.entries) {
            UErrorCode status = U_ZERO_ERROR;
            uint32_t flags = entry.regularExpression ? 0 : UREGEX_LITERAL;
            if (ignoreCase)
                flags |= UREGEX_CASE_INSENSITIVE;
            URegularExpression *expression
                = uregex_open(reinterpret_cast<const UChar *>(entry.text.utf16()),
                              int32_t(entry.text.size()), flags, nullptr, &status);
            if (U_SUCCESS(status))
                m_expressions.push_back(expression);
        }
    }
    ~Oracle()
    {
        for (URegularExpression *expression : m_expressions)
            uregex_close(expression);
    }
    Oracle(const Oracle &) = delete;
    Oracle &operator=(const Oracle &) = delete;

    using Positions = std::map<int, std::set<qint64>>; // document → code units

    Positions ofDocument(int document) const
    {
        Positions positions;
        for (qint64 i = 0; i < m_project.texts.at(document).size(); ++i)
            positions[document].insert(i);
        return positions;
    }
    // A quotation chosen by itself counts even if the filter leaves it out; the filter is applied
    // in ofCode(), where quotations are reached through a code.
    Positions ofQuotation(int quotation) const
    {
        const auto &q = m_project.quotations.at(quotation);
        Positions positions;
        const qint64 size = m_project.texts.at(q.document).size();
        positions[q.document];
        for (qint64 i = q.location; i < std::min(size, q.location + q.length); ++i)
            positions[q.document].insert(i);
        return positions;
    }
    Positions ofCode(int code) const
    {
        Positions positions;
        for (const int quotation : m_project.codes.at(code)) {
            if (m_project.allowedQuotations && !m_project.allowedQuotations->contains(quotation))
                continue;
            // Overlapping quotations share their code units in the set, so a word covered twice by
            // one code counts once.
            unite(positions, ofQuotation(quotation));
        }
        return positions;
    }
    static void unite(Positions &into, const Positions &more)
    {
        for (const auto &[document, indexes] : more)
            into[document].insert(indexes.begin(), indexes.end());
    }

    WordCounts count(const Positions &positions) const
    {
        WordCounts counts;
        for (const auto &[document, indexes] : positions) {
            const QString &text = m_project.texts.at(document);
            // Maximal runs of consecutive positions.
            auto it = indexes.begin();
            // Positions 3, 4, 5 and 9 give the runs 3 to 6 and 9 to 10, with the end left out. Two
            // adjacent quotations, 0 to 3 and 3 to 6, make one run, so a word across their border
            // is counted whole and not as two pieces.
            while (it != indexes.end()) {
                const qint64 start = *it;
                qint64 end = start + 1;
                for (++it; it != indexes.end() && *it == end; ++it)
                    ++end;
                countRun(text.mid(start, end - start), counts);
            }
        }
        return counts;
    }

private:
    void countRun(const QString &run, WordCounts &counts) const
    {
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale asks ICU for its root rules, so the result does not depend on the
        // machine's language; lowered() does the same. Segmenting starts anew for each run and
        // sees nothing of the text around it.
        UBreakIterator *words
            = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar *>(run.utf16()),
                        int32_t(run.size()), &status);
        if (U_FAILURE(status))
            return;
        int32_t start = ubrk_first(words);
        for (int32_t end = ubrk_next(words); end != UBRK_DONE;
             start = end, end = ubrk_next(words)) {
            // Pieces of spaces and punctuation have a status below this limit; numbers, letters
            // and ideographs are at or above it and count.
            if (ubrk_getRuleStatus(words) < UBRK_WORD_NONE_LIMIT)
                continue;
            const QString word = run.mid(start, end - start).trimmed();
            if (word.isEmpty() || !kept(word))
                continue;
            // The list is asked first, with the word as written; folding changes just the key, so
            // "The" and "the" add up under "the".
            ++counts[m_ignoreCase ? lowered(word) : word];
        }
        ubrk_close(words);
    }

    bool matches(const QString &word) const
    {
        for (URegularExpression *expression : m_expressions) {
            UErrorCode status = U_ZERO_ERROR;
            uregex_setText(expression, reinterpret_cast<const UChar *>(word.utf16()),
                           int32_t(word.size()), &status);
            // The whole word has to match: the entry "the" does not catch "there", nor does
            // "colou?r" catch a longer word. An entry that fails with an error counts as no match,
            // and the next one is tried.
            if (uregex_matches(expression, 0, &status) && U_SUCCESS(status))
                return true;
        }
        return false;
    }

    // With no usable expression a stop list keeps every word and a go list keeps none.
    bool kept(const QString &word) const
    {
        if (m_project.listType == VKTWordListTypeStopList)
            return !matches(word);
        if (m_project.listType == VKTWordListTypeGoList)
            return matches(word);
        return true;
    }

    static QString lowered(const QString &word)
    {
        // Lower case can be longer than the source: the vocabulary's "İstanbul" has 8 code units
        // and its lower case 9. The buffer has 28 for it, and the text is cut to the returned
        // length.
        QString result(word.size() * 3 + 4, Qt::Uninitialized);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(
            reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
            reinterpret_cast<const UChar *>(word.utf16()), int32_t(word.size()), "", &status);
        result.resize(length);
        return result;
    }

    const OracleProject &m_project;
    bool m_ignoreCase;
    std::vector<URegularExpression *> m_expressions;
};

class AgainstTheOracle : public WordFrequenciesFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(AgainstTheOracle, EveryCountAgrees)
{
    const OracleProject generated = generateProject(quint32(GetParam()) * 7919u + 17u);
    // Documents, quotations and codes are appended in the generator's order, so an index means the
    // same thing in the record and in these lists; the expected positions below rely on it.
    QList<VKTDocument *> documents;
    for (const QString &text : generated.texts)
        documents.append(document(text));
    QList<VKTQuotation *> quotations;
    for (const auto &q : generated.quotations)
        quotations.append(quote(documents.at(q.document), q.location, q.length));
    QList<VKTTag *> codes;
    for (int c = 0; c < generated.codes.size(); ++c) {
        QList<VKTQuotation *> coded;
        for (const int q : generated.codes.at(c))
            coded.append(quotations.at(q));
        codes.append(tag(u"Code %1"_s.arg(c), coded));
    }
    QList<VKTDocument *> groupDocuments;
    for (const int d : generated.groupDocuments)
        groupDocuments.append(documents.at(d));
    QList<VKTTag *> groupCodes;
    for (const int c : generated.groupCodes)
        groupCodes.append(codes.at(c));
    VKTEntityGroup *documentsGroup = documentGroup(groupDocuments);
    VKTEntityGroup *codesGroup = codeGroup(groupCodes);
    VKTEphemeralQueryTerms filters;
    if (generated.allowedQuotations) {
        QList<VKTQuotation *> allowed;
        for (const int q : *generated.allowedQuotations)
            allowed.append(quotations.at(q));
        filters.append(quotationFilter(allowed));
    }
    VKTWordList *list = nullptr;
    if (generated.listType != VKTWordListTypeUndefined) {
        QList<EntrySpec> entries;
        for (const OracleEntry &entry : generated.entries)
            entries.append({ entry.text, entry.regularExpression });
        list = wordList(generated.listType, entries);
    }

    QList<VKTEntity *> chosen;
    // Pairs each chosen entity with a function for its expected positions, and not with a result,
    // because an oracle exists for one case setting at a time. The order is that of chosen, so the
    // index in a failure message tells which entity it was.
    QList<std::pair<VKTEntity *, std::function<Oracle::Positions(const Oracle &)>>> expected;
    for (int d = 0; d < documents.size(); ++d)
        expected.append({ documents.at(d), [d](const Oracle &o) { return o.ofDocument(d); } });
    for (int q = 0; q < quotations.size(); ++q)
        expected.append({ quotations.at(q), [q](const Oracle &o) { return o.ofQuotation(q); } });
    for (int c = 0; c < codes.size(); ++c)
        expected.append({ codes.at(c), [c](const Oracle &o) { return o.ofCode(c); } });
    expected.append({ documentsGroup, [&generated](const Oracle &o) {
                         Oracle::Positions positions;
                         for (const int d : generated.groupDocuments)
                             Oracle::unite(positions, o.ofDocument(d));
                         return positions;
                     } });
    expected.append({ codesGroup, [&generated](const Oracle &o) {
                         Oracle::Positions positions;
                         for (const int c : generated.groupCodes)
                             Oracle::unite(positions, o.ofCode(c));
                         return positions;
                     } });
    for (const auto &[entity, positions] : expected)
        chosen.append(entity);
    project()->processPendingChanges();

    for (const bool ignoreCase : { false, true }) {
        const Oracle oracle(generated, ignoreCase);
        // United positions, so code units shared by several entities count once in the expected
        // totals. As all documents are chosen, this covers every text in full, although the
        // quotations, codes and groups repeat parts of it.
        Oracle::Positions all;
        for (const auto &[entity, positions] : expected)
            Oracle::unite(all, positions(oracle));
        // The go list without a usable entry gives nothing at all; the generator always gives
        // it one.
        // Summed or recounted totals; the words found on this thread alone, or on workers in
        // jobs of a few units each (many jobs, entities sharing jobs).
        for (const auto &[sum, workers] : { std::pair { true, 0 }, std::pair { false, 0 },
                                            std::pair { true, 3 }, std::pair { false, 2 } }) {
            VKTWordFrequenciesSettings way = settings();
            way.sumDisjointTotals = sum;
            way.workers = workers;
            way.wordJobUnits = workers > 0 ? 7 : way.wordJobUnits;
            const auto result = VKTWordFrequenciesResult::makeWithEntities(
                chosen, filters, ignoreCase, nullptr, list, project(), way);
            ASSERT_TRUE(result);
            EXPECT_EQ(totals(*result), oracle.count(all))
                << "ignore case " << ignoreCase << ", workers " << workers;
            for (const auto &[entity, positions] : expected) {
                EXPECT_EQ(countsOf(*result, entity), oracle.count(positions(oracle)))
                    << "ignore case " << ignoreCase << ", entity " << chosen.indexOf(entity)
                    << ", workers " << workers;
            }
        }
        // Each entity alone: the totals are its own counts, summed or recounted.
        for (const auto &[entity, positions] : expected) {
            // A quotation or code is here without the documents that contain it, so the totals
            // rest on its own runs, with words cut at the borders, and not on whole texts.
            const auto alone = VKTWordFrequenciesResult::makeWithEntities(
                { entity }, filters, ignoreCase, nullptr, list, project(), settings());
            ASSERT_TRUE(alone);
            EXPECT_EQ(totals(*alone), oracle.count(positions(oracle)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, AgainstTheOracle, ::testing::Range(0, 50));

} // namespace
