#pragma once

#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <span>
#include <vector>

/*!
    \brief A maximal stretch of the continuum inside which no coder's segment changes.

    codeSets holds, per coder in the continuum's userIDs() order, the index of the coder's code
    set there in VKTUnitizedContinuum::codeSets() (0: the empty set, the coder coded nothing).
    linkIDs and codeSets view arrays of the continuum that holds the intersection.
*/
class VKTUnitizedContinuumIntersection
{
public:
    std::span<const VKTTagQuotationLinkID> linkIDs;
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
    // What the intersections' linkIDs and codeSets view, intersection after intersection.
    std::vector<VKTTagQuotationLinkID> m_intersectionLinkIDs;
    std::vector<int> m_intersectionCodeSets;
    std::vector<quint64> m_relevant;
    quint64 m_relevantLength = 0;
    quint64 m_continuumLength = 0;
    std::vector<std::vector<int>> m_codeSets;
};

using VKTUnitizedContinuumPointer = std::shared_ptr<const VKTUnitizedContinuum>;
