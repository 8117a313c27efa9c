#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

/*!
    \brief The links of one intersection: those of each coder's segment there, coder after coder
    in the continuum's userIDs() order, each segment's in its own order.

    A view of the segments of the continuum that holds the intersection: nothing is copied.
*/
class VKTUnitizedContinuumIntersectionLinks
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VKTTagQuotationLinkID;
        using difference_type = std::ptrdiff_t;
        using pointer = const VKTTagQuotationLinkID *;
        using reference = const VKTTagQuotationLinkID &;

        const_iterator() = default;
        reference operator*() const { return (*m_segment)->linkIDs[m_link]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++()
        {
            ++m_link;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const
        {
            return m_segment == other.m_segment && m_link == other.m_link;
        }

    private:
        friend class VKTUnitizedContinuumIntersectionLinks;
        const_iterator(const VKTUnitizedContinuumSegment *const *segment,
                       const VKTUnitizedContinuumSegment *const *end)
            : m_segment(segment)
            , m_end(end)
        {
            skipEmpty();
        }
        void skipEmpty()
        {
            while (m_segment != m_end && m_link >= (*m_segment)->linkIDs.size()) {
                ++m_segment;
                m_link = 0;
            }
        }

        const VKTUnitizedContinuumSegment *const *m_segment = nullptr;
        const VKTUnitizedContinuumSegment *const *m_end = nullptr;
        size_t m_link = 0;
    };

    VKTUnitizedContinuumIntersectionLinks() = default;
    // \a segments: per coder the segment at the intersection; \a count: their links in all.
    VKTUnitizedContinuumIntersectionLinks(
        std::span<const VKTUnitizedContinuumSegment *const> segments, size_t count)
        : m_segments(segments)
        , m_count(count)
    { }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const_iterator begin() const
    {
        return { m_segments.data(), m_segments.data() + m_segments.size() };
    }
    const_iterator end() const
    {
        const auto *last = m_segments.data() + m_segments.size();
        return { last, last };
    }
    const VKTTagQuotationLinkID &front() const { return *begin(); }

private:
    std::span<const VKTUnitizedContinuumSegment *const> m_segments;
    size_t m_count = 0;
};

/*!
    \brief A maximal stretch of the continuum inside which no coder's segment changes.

    codeSets holds, per coder in the continuum's userIDs() order, the index of the coder's code
    set there in VKTUnitizedContinuum::codeSets() (0: the empty set, the coder coded nothing).
    linkIDs and codeSets view arrays of the continuum that holds the intersection.
*/
class VKTUnitizedContinuumIntersection
{
public:
    VKTUnitizedContinuumIntersectionLinks linkIDs;
    quint64 numberOfLinkedTags = 0;
    VKTDocumentRange documentRange;
    std::span<const int> codeSets;

    bool isIrrelevant() const { return linkIDs.empty(); }
};

/*!
    \brief One semantic domain over ordered documents laid end to end, with the coders taking
    part: one observer data per coder and the intersections of all their segments, tiling
    [0, continuumLength()).

    Built completely by its constructor on the thread that owns the documents (the continua
    run's background context) and immutable afterwards: it holds identifiers and plain values
    only, so the main thread and the coefficient run read it without locks. Links are never
    fetched again: a coding deleted meanwhile only shows in the next continua run.

    Code sets are numbered: codeSets() lists every per-coder code set found at any intersection,
    the empty set always at 0, then by number of codes ascending (sets of one size in order of
    first appearance). A code set is a list of positions in the domain's orderedTagIDs.
*/
class VKTUnitizedContinuum
{
public:
    // \a observerData: one per coder, each over the same documents (hard assertions).
    VKTUnitizedContinuum(VKTSemanticDomainPointer domain, const QList<VKTUserID> &userIDs,
                         std::vector<VKTUnitizedContinuumObserverDataPointer> observerData);
    // The intersections view the object's own arrays.
    VKTUnitizedContinuum(const VKTUnitizedContinuum &) = delete;
    VKTUnitizedContinuum &operator=(const VKTUnitizedContinuum &) = delete;

    // From the model: the documents in continuum order, each with cachedLengthInUnits() > 0,
    // and the coders (at least one), all of one context, on that context's queue. The domain
    // is copied.
    [[nodiscard]] static std::shared_ptr<VKTUnitizedContinuum>
    makeWithDocuments(const QList<VKTDocument *> &documents, const VKTSemanticDomain &domain,
                      const QList<VKTUser *> &users);
    // From gathered codings: per coder (in \a userIDs order) per document.
    [[nodiscard]] static std::shared_ptr<VKTUnitizedContinuum>
    makeWithCodings(const VKTSemanticDomain &domain, const QList<VKTUserID> &userIDs,
                    const QList<VKTDocumentID> &documentIDs, const QList<quint64> &documentLengths,
                    const QList<QList<QList<VKTAgreementCoding>>> &codingsByUserByDocument);

    const VKTSemanticDomainPointer &semanticDomain() const { return m_domain; }
    const QList<VKTUserID> &userIDs() const { return m_userIDs; }
    // In userIDs() order.
    const std::vector<VKTUnitizedContinuumObserverDataPointer> &observerData() const
    {
        return m_observerData;
    }
    VKTUnitizedContinuumObserverDataPointer observerDataForUserID(const VKTUserID &userID) const;
    QHash<VKTUserID, VKTUnitizedContinuumObserverDataPointer> observerDataByID() const;
    const std::vector<VKTUnitizedContinuumIntersection> &intersections() const
    {
        return m_intersections;
    }
    // Positions in intersections() of the relevant ones (with at least one link).
    const std::vector<quint64> &relevantIntersectionIndexes() const { return m_relevant; }
    quint64 relevantIntersectionsLength() const { return m_relevantLength; }
    quint64 continuumLength() const { return m_continuumLength; }

    const std::vector<std::vector<int>> &codeSets() const { return m_codeSets; }
    // The coincidences of the code sets, undivided: element row × codeSets().size() + column is
    // Σ over intersections of length × the ordered pairs of different coders with code set row
    // and code set column there. Made on first use, once (any thread).
    const std::vector<quint64> &codeSetCoincidences() const;
    QSet<VKTTagID> tagIDsOfCodeSet(int codeSet) const;
    // Per coder with codes there, the codes that coder applied to the intersection.
    QHash<VKTUserID, QSet<VKTTagID>>
    tagIDsByObserverID(const VKTUnitizedContinuumIntersection &) const;

    // The domain's codes that any coder applied (also with an empty range).
    QSet<VKTTagID> assignedTagIDs() const;
    // The empty set and every per-coder code set of every intersection, each once.
    QSet<QSet<VKTTagID>> tagIDSetsAssignedToIntersections() const;
    // Every link the continuum was built from (for telling which changes touch it).
    QSet<VKTTagQuotationLinkID> linkIDs() const;

private:
    void sweep();

    VKTSemanticDomainPointer m_domain;
    QList<VKTUserID> m_userIDs;
    std::vector<VKTUnitizedContinuumObserverDataPointer> m_observerData;
    std::vector<VKTUnitizedContinuumIntersection> m_intersections;
    // What the intersections' linkIDs and codeSets view, intersection after intersection: per
    // coder the segment there.
    std::vector<const VKTUnitizedContinuumSegment *> m_intersectionSegments;
    std::vector<int> m_intersectionCodeSets;
    std::vector<quint64> m_relevant;
    quint64 m_relevantLength = 0;
    quint64 m_continuumLength = 0;
    std::vector<std::vector<int>> m_codeSets;
    mutable std::once_flag m_coincidencesMade;
    mutable std::vector<quint64> m_coincidences;
};

using VKTUnitizedContinuumPointer = std::shared_ptr<const VKTUnitizedContinuum>;
