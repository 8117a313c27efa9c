/*
 * Lays the coders' segment lists over one another and cuts the shared axis wherever a segment of
 * some coder ends, giving intersections within which no coder's codes change. The factories turn
 * documents or gathered codings into one observer data object per coder, and the constructor
 * checks them and runs sweep() once. Everything else reads what sweep() left: code sets are small
 * integers, with 0 for the empty set, and coders are identified by their position in m_userIDs.
 * The intersections hold views into member arrays and into the observer data's segments, so these
 * must stay in place as long as the intersections are used.
 */
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuum.h"

#include "Platform/Foundation/Assertions.h"

#include <QMap>

#include <algorithm>
#include <map>

VKTUnitizedContinuum::VKTUnitizedContinuum(
    VKTSemanticDomainPointer domain, const QList<VKTUserID> &userIDs,
    std::vector<VKTUnitizedContinuumObserverDataPointer> observerData)
    : m_domain(std::move(domain))
    , m_userIDs(userIDs)
    , m_observerData(std::move(observerData))
{
    // These checks carry the later indexing: at least one coder makes front() valid, and equal
    // sizes let a position in m_userIDs serve as an index into m_observerData.
    TAVREL_PARAMETER_ASSERT(m_domain);
    TAVREL_PARAMETER_ASSERT(userIDs.size() >= 1);
    TAVREL_PARAMETER_ASSERT(m_observerData.size() == size_t(userIDs.size()));
    m_continuumLength = m_observerData.front()->continuumLength();
    // sweep() moves one cursor over all coders, so their segments must end at the same length.
    for (const auto &data : m_observerData)
        TAVREL_PARAMETER_ASSERT(data && data->continuumLength() == m_continuumLength);
    sweep();
}

std::shared_ptr<VKTUnitizedContinuum>
VKTUnitizedContinuum::makeWithDocuments(const QList<VKTDocument *> &documents,
                                        const VKTSemanticDomain &domain,
                                        const QList<VKTUser *> &users)
{
    TAVREL_PARAMETER_ASSERT(users.size() >= 1);
    QList<VKTDocumentID> documentIDs;
    QList<quint64> lengths;
    for (VKTDocument *document : documents) {
        // The length is taken from the cache and not computed here, so it must have been
        // determined before this call.
        TAVREL_PARAMETER_ASSERT(document && document->cachedLengthInUnits() > 0);
        documentIDs.append(document->objectID());
        lengths.append(document->cachedLengthInUnits());
    }
    QList<VKTUserID> userIDs;
    QList<QList<QList<VKTAgreementCoding>>> codings;
    for (VKTUser *user : users) {
        TAVREL_PARAMETER_ASSERT(user);
        userIDs.append(user->objectID());
        QList<QList<VKTAgreementCoding>> byDocument;
        // Codings are read per coder and document, in the order of documents, so that they match
        // documentIDs and lengths by position.
        for (VKTDocument *document : documents)
            byDocument.append(VKTUnitizedContinuumObserverData::codingsForDocument(
                document, domain, user->objectID()));
        codings.append(byDocument);
    }
    return makeWithCodings(domain, userIDs, documentIDs, lengths, codings);
}

std::shared_ptr<VKTUnitizedContinuum> VKTUnitizedContinuum::makeWithCodings(
    const VKTSemanticDomain &domain, const QList<VKTUserID> &userIDs,
    const QList<VKTDocumentID> &documentIDs, const QList<quint64> &documentLengths,
    const QList<QList<QList<VKTAgreementCoding>>> &codingsByUserByDocument)
{
    TAVREL_PARAMETER_ASSERT(codingsByUserByDocument.size() == userIDs.size());
    // One copy is shared by all observer data and the continuum. Segment codes are positions in
    // the domain's ordered tag IDs, so they compare across coders only if all of them use the same
    // order.
    const VKTSemanticDomainPointer copy = domain.copy();
    std::vector<VKTUnitizedContinuumObserverDataPointer> observerData;
    for (qsizetype user = 0; user < userIDs.size(); ++user)
        observerData.push_back(std::make_shared<VKTUnitizedContinuumObserverData>(
            userIDs.at(user), copy, documentIDs, documentLengths,
            codingsByUserByDocument.at(user)));
    return std::make_shared<VKTUnitizedContinuum>(copy, userIDs, std::move(observerData));
}

namespace {

// Orders code sets held as vectors against code sets viewed as spans, for lookups by span.
struct CodeSetLess
{
    using is_transparent = void;
    // is_transparent lets find() take a span directly, so looking up a known set does not build a
    // vector. Comparing element by element requires the codes of a set to be in the same order
    // wherever it occurs.
    template<class A, class B> bool operator()(const A &a, const B &b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

} // namespace

// Keeps one current segment per coder. Each round ends at the nearest end among them, then
// advances the coders whose segment ends there. With L = 100, one coder cut at 30 and another at
// 50, the intersections are 0–30, 30–50 and 50–100. With L = 0 there are none.
void VKTUnitizedContinuum::sweep()
{
    const quint64 L = m_continuumLength;
    const size_t coders = m_observerData.size();
    std::vector<size_t> current(coders, 0);
    size_t segmentCount = 0;
    for (const auto &data : m_observerData) {
        // The segments live in the observer data, and the sweep adds to this field, so it has to
        // start from zero.
        for (VKTUnitizedContinuumSegment &segment : data->segments())
            segment.relevantIntersectionsLength = 0;
        segmentCount += data->segments().size();
    }

    // Code sets in order of appearance first; renumbered by size below.
    std::map<std::vector<int>, int, CodeSetLess> setNumbers { { {}, 0 } };
    std::vector<std::vector<int>> sets { {} };
    // Returns the number of a code set, giving a new set the next free one. The empty set is
    // entered beforehand as 0.
    const auto numberOf = [&](std::span<const int> codes) {
        const auto it = setNumbers.find(codes);
        if (it != setNumbers.end())
            return it->second;
        const int number = int(sets.size());
        sets.emplace_back(codes.begin(), codes.end());
        setNumbers.emplace(sets.back(), number);
        return number;
    };

    // Each segment's set is numbered once, not once per intersection it spans.
    std::vector<std::vector<int>> segmentSets(coders);
    // -1 means not numbered yet. The number is filled in when the sweep first meets the segment as
    // a relevant one.
    for (size_t coder = 0; coder < coders; ++coder)
        segmentSets[coder].assign(m_observerData[coder]->segments().size(), -1);
    std::vector<int> unionOfCodes;
    // Per intersection: how many links its coders' segments hold.
    std::vector<size_t> linkCounts;
    // Enough room: every round but the last moves at least one coder to its next segment, so there
    // are no more intersections than segments.
    m_intersections.reserve(segmentCount);
    linkCounts.reserve(segmentCount);
    m_intersectionCodeSets.reserve(segmentCount * coders);
    m_intersectionSegments.reserve(segmentCount * coders);

    quint64 cursor = 0;
    while (cursor < L) {
        quint64 length = L - cursor;
        VKTUnitizedContinuumIntersection intersection;
        const size_t setsStart = m_intersectionCodeSets.size();
        // Adds a row of one entry per coder. Coders whose segment is irrelevant keep the 0 of the
        // empty set.
        m_intersectionCodeSets.resize(setsStart + coders, 0);
        int coding = 0;
        size_t links = 0;
        const VKTUnitizedContinuumSegment *only = nullptr;
        unionOfCodes.clear();
        for (size_t coder = 0; coder < coders; ++coder) {
            const VKTUnitizedContinuumSegment &segment
                = m_observerData[coder]->segments()[current[coder]];
            m_intersectionSegments.push_back(&segment);
            // The subtraction is unsigned and relies on each current segment ending after the
            // cursor, which the advance at the end of the round maintains.
            length = std::min(length, VKTMaxDocumentRange(segment.range) - cursor);
            if (!segment.isIrrelevant()) {
                ++coding;
                only = &segment;
                links += segment.linkIDs.size();
                int &number = segmentSets[coder][current[coder]];
                if (number < 0)
                    number = numberOf(segment.codes);
                m_intersectionCodeSets[setsStart + coder] = number;
                unionOfCodes.insert(unionOfCodes.end(), segment.codes.begin(), segment.codes.end());
            }
        }
        linkCounts.push_back(links);
        if (coding == 1) { // one coder's codes: ascending, each once
            intersection.numberOfLinkedTags = quint64(only->codes.size());
        } else {
            // Codes used by several coders must count once: {1, 3} and {3, 4} give 1, 3, 3, 4
            // after sorting and 3 distinct codes. With no coder coding, the list is empty and the
            // count is 0.
            std::sort(unionOfCodes.begin(), unionOfCodes.end());
            intersection.numberOfLinkedTags = quint64(
                std::unique(unionOfCodes.begin(), unionOfCodes.end()) - unionOfCodes.begin());
        }
        intersection.documentRange = { cursor, length };
        if (coding > 0) {
            m_relevant.push_back(quint64(m_intersections.size()));
            m_relevantLength += length;
            // Only stretches shared by two or more coding coders count for a segment. If one coder
            // codes 0–30 and another 20–50, m_relevantLength grows by 50, but each of the two
            // segments gets just the 10 of 20–30.
            if (coding >= 2)
                for (size_t coder = 0; coder < coders; ++coder) {
                    VKTUnitizedContinuumSegment &segment
                        = m_observerData[coder]->segments()[current[coder]];
                    if (!segment.isIrrelevant())
                        segment.relevantIntersectionsLength += length;
                }
        }
        m_intersections.push_back(intersection);
        const quint64 end = cursor + length;
        // At the end of the axis no coder advances, because there is no segment after the last
        // one. Otherwise all coders ending here must advance together, or the next round would
        // have length 0.
        if (end < L)
            for (size_t coder = 0; coder < coders; ++coder)
                if (VKTMaxDocumentRange(m_observerData[coder]->segments()[current[coder]].range)
                    == end)
                    ++current[coder];
        cursor = end;
    }

    // Renumber: empty set first, then by size, stable in order of appearance.
    std::vector<int> order(sets.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Sorting starts behind the first entry so that the empty set keeps number 0. If {}, {2, 5},
    // {3} appeared in this order, order becomes 0, 2, 1, and {3} gets number 1 and {2, 5} number
    // 2.
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](int a, int b) { return sets[size_t(a)].size() < sets[size_t(b)].size(); });
    std::vector<int> renumbered(sets.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // order maps new numbers to old ones; this is the inverse, needed to translate the numbers
        // already stored per intersection.
        renumbered[size_t(order[i])] = int(i);
        m_codeSets.push_back(sets[size_t(order[i])]);
    }
    for (int &set : m_intersectionCodeSets)
        set = renumbered[size_t(set)];

    // The arrays are complete: point the intersections at their parts.
    for (size_t i = 0; i < m_intersections.size(); ++i) {
        // The spans point into the arrays' storage, so they can be set only after the last append;
        // growth during the sweep could have moved it. Row i starts at i * coders.
        m_intersections[i].linkIDs = VKTUnitizedContinuumIntersectionLinks(
            std::span<const VKTUnitizedContinuumSegment *const>(
                m_intersectionSegments.data() + i * coders, coders),
            linkCounts[i]);
        m_intersections[i].codeSets
            = std::span<const int>(m_intersectionCodeSets.data() + i * coders, coders);
    }
}

// Returns a p × p matrix stored row by row, with code set numbers as row and column. It is built
// on the first call, and call_once makes concurrent callers wait for that one computation.
const std::vector<quint64> &VKTUnitizedContinuum::codeSetCoincidences() const
{
    std::call_once(m_coincidencesMade, [this] {
        const size_t p = m_codeSets.size();
        m_coincidences.assign(p * p, 0);
        // Per intersection the coders counted by code set: pairs of one set with another weigh
        // count × count, pairs within one set count × (count − 1).
        std::vector<std::pair<int, quint64>> counts;
        for (const VKTUnitizedContinuumIntersection &intersection : m_intersections) {
            counts.clear();
            for (const int set : intersection.codeSets) {
                auto it = std::find_if(counts.begin(), counts.end(),
                                       [set](const auto &entry) { return entry.first == set; });
                if (it == counts.end())
                    counts.emplace_back(set, 1);
                else
                    ++it->second;
            }
            const quint64 length = intersection.documentRange.length;
            for (const auto &[row, rowCount] : counts)
                for (const auto &[column, columnCount] : counts) {
                    // Pairs are ordered, so the matrix is symmetric. For coders with sets 1, 1, 2
                    // over length 10, cells (1,1), (1,2) and (2,1) each gain 20 and (2,2) gains
                    // nothing: 60 in all, which is 10 × 3 × 2. A listed count is at least 1, so
                    // the subtraction cannot wrap.
                    const quint64 pairs
                        = row == column ? rowCount * (rowCount - 1) : rowCount * columnCount;
                    if (pairs)
                        m_coincidences[size_t(row) * p + size_t(column)] += length * pairs;
                }
        }
    });
    return m_coincidences;
}

VKTUnitizedContinuumObserverDataPointer
VKTUnitizedContinuum::observerDataForUserID(const VKTUserID &userID) const
{
    // Answers null for a user who is not among the coders, so callers have to check.
    const qsizetype index = m_userIDs.indexOf(userID);
    return index < 0 ? nullptr : m_observerData[size_t(index)];
}

QHash<VKTUserID, VKTUnitizedContinuumObserverDataPointer>
VKTUnitizedContinuum::observerDataByID() const
{
    QHash<VKTUserID, VKTUnitizedContinuumObserverDataPointer> byID;
    for (qsizetype i = 0; i < m_userIDs.size(); ++i)
        byID.insert(m_userIDs.at(i), m_observerData[size_t(i)]);
    return byID;
}

// Translates code positions back to tag IDs through the domain copy. codeSet must be a valid index
// into m_codeSets; 0 gives an empty set.
QSet<VKTTagID> VKTUnitizedContinuum::tagIDsOfCodeSet(int codeSet) const
{
    QSet<VKTTagID> ids;
    const QList<VKTTagID> &ordered = m_domain->orderedTagIDs();
    for (const int code : m_codeSets[size_t(codeSet)])
        ids.insert(ordered.at(code));
    return ids;
}

QHash<VKTUserID, QSet<VKTTagID>>
VKTUnitizedContinuum::tagIDsByObserverID(const VKTUnitizedContinuumIntersection &intersection) const
{
    QHash<VKTUserID, QSet<VKTTagID>> byObserver;
    // Coders who coded nothing in this intersection are missing from the result rather than mapped
    // to an empty set.
    for (size_t coder = 0; coder < intersection.codeSets.size(); ++coder)
        if (intersection.codeSets[coder] != 0)
            byObserver.insert(m_userIDs.at(qsizetype(coder)),
                              tagIDsOfCodeSet(intersection.codeSets[coder]));
    return byObserver;
}

QSet<VKTTagID> VKTUnitizedContinuum::assignedTagIDs() const
{
    QSet<VKTTagID> assigned;
    for (const auto &data : m_observerData)
        for (const VKTTagID &id : data->tagIDs())
            if (m_domain->containsTagID(id))
                assigned.insert(id);
    return assigned;
}

QSet<QSet<VKTTagID>> VKTUnitizedContinuum::tagIDSetsAssignedToIntersections() const
{
    QSet<QSet<VKTTagID>> sets;
    // Starts at 0, so the empty set is part of the result even if codes cover the whole axis.
    for (size_t i = 0; i < m_codeSets.size(); ++i)
        sets.insert(tagIDsOfCodeSet(int(i)));
    return sets;
}

QSet<VKTTagQuotationLinkID> VKTUnitizedContinuum::linkIDs() const
{
    QSet<VKTTagQuotationLinkID> ids;
    for (const auto &data : m_observerData)
        for (const VKTTagQuotationLinkID &id : data->linkIDs())
            ids.insert(id);
    return ids;
}
