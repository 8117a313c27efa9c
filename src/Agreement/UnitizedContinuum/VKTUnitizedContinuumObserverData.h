#pragma once

#include "Agreement/DocumentUnit/VKTDocumentRange.h"
#include "Agreement/VKTSemanticDomain.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <span>
#include <vector>

/*!
    \brief One application of a code of a domain by one coder, as the observer data records it:
    the coding link, its code and quotation, and the quotation's range in units of its document.

    Gathered from the model on the context's queue (codingsForDocument()); afterwards a plain
    value that every later step reads without fetching.
*/
struct VKTAgreementCoding
{
    VKTTagQuotationLinkID linkID;
    VKTTagID tagID;
    VKTQuotationID quotationID;
    VKTDocumentRange range;
};

/*!
    \brief A maximal stretch of one coder's continuum with a constant set of codes.

    linkIDs are the links covering the segment's first unit, in gathering order: links that
    begin later inside the same run of codes are not among them. relevantIntersectionsLength is
    written by the continuum's sweep (the units on which at least one other coder also coded).
    linkIDs and codes view arrays of the observer data that holds the segment.
*/
class VKTUnitizedContinuumSegment
{
public:
    std::span<const VKTTagQuotationLinkID> linkIDs;
    quint64 segmentIndex = 0;
    quint64 relevantIntersectionsLength = 0;
    VKTUserID userID;
    VKTDocumentRange range;
    // The segment's codes as positions in the domain's orderedTagIDs, ascending.
    std::span<const int> codes;

    bool isIrrelevant() const { return linkIDs.empty(); }
};

// One application of one code: its range in continuum units, its quotation and its coding.
struct VKTUnitizedContinuumRangeQuotationIDPair
{
    VKTDocumentRange range;
    VKTQuotationID quotationID;
    VKTTagQuotationLinkID linkID;
};

/*!
    \brief One coder's codings of one domain over the ordered documents of a continuum, laid end
    to end (a document's units start after the lengths of the documents before it), cut into
    segments that tile [0, continuumLength).

    Segments come from a sweep over the sorted starts and ends of the codings, so the cost grows
    with the number of codings and never with the length in units. Units beyond the continuum's
    end belong to no segment; a range running past its document's end reaches into the next
    document's units. The ranges per code (enumerateRangesForTagID()) are recorded unclipped and
    unmerged, one per coding.

    After construction the object holds identifiers and plain values only: it may be read on any
    thread and after its context has gone.
*/
class VKTUnitizedContinuumObserverData
{
public:
    using RangeBlock
        = std::function<void(VKTDocumentRange range, const VKTQuotationID &quotationID)>;

    // \a codingsByDocument holds, per document in continuum order, the coder's codings of the
    // domain with ranges in that document's units. Every length must be > 0 and the lists as
    // long as \a documentIDs (hard assertions "documentLength > 0", "userID != nil").
    VKTUnitizedContinuumObserverData(const VKTUserID &userID, VKTSemanticDomainPointer domain,
                                     const QList<VKTDocumentID> &documentIDs,
                                     const QList<quint64> &documentLengths,
                                     const QList<QList<VKTAgreementCoding>> &codingsByDocument);
    // The segments view the object's own arrays.
    VKTUnitizedContinuumObserverData(const VKTUnitizedContinuumObserverData &) = delete;
    VKTUnitizedContinuumObserverData &operator=(const VKTUnitizedContinuumObserverData &) = delete;

    // The coder's codings of \a domain in \a document: every code-quotation link of a quotation
    // with a locator suitable for agreement whose creating user is \a userID and whose code is
    // in the domain, in the order of layers, quotations and links (each by object ID); links
    // whose source, target or creating user is missing, and quotations whose range is the none
    // range, are skipped. VKTAgreementCodings gathers the same for many documents at once.
    static QList<VKTAgreementCoding> codingsForDocument(VKTDocument *document,
                                                        const VKTSemanticDomain &domain,
                                                        const VKTUserID &userID);

    const VKTUserID &userID() const { return m_userID; }
    const VKTSemanticDomainPointer &semanticDomain() const { return m_domain; }
    const QList<VKTDocumentID> &documentIDs() const { return m_documentIDs; }
    const QList<quint64> &documentLengths() const { return m_documentLengths; }
    const QSet<VKTTagID> &tagIDs() const { return m_tagIDs; }
    const std::vector<VKTUnitizedContinuumSegment> &segments() const { return m_segments; }
    std::vector<VKTUnitizedContinuumSegment> &segments() { return m_segments; }
    // Positions in segments() of the segments with links, in order.
    const std::vector<quint64> &relevantSegmentIndexes() const { return m_relevantSegments; }
    QList<const VKTUnitizedContinuumSegment *> relevantSegments() const;
    // The codes of \a segment (one of segments()).
    QSet<VKTTagID> tagIDsOfSegment(const VKTUnitizedContinuumSegment &segment) const;
    // "<coder URI>  <index>:  {location, length}  <code IDs' last path components>" or "∅".
    QString descriptionOfSegment(const VKTUnitizedContinuumSegment &segment) const;
    quint64 continuumLength() const { return m_continuumLength; }
    bool isAggregated() const { return m_documentLengths.size() > 1; }

    // Once per recorded application of \a tagID, in recording order, unclipped.
    void enumerateRangesForTagID(const VKTTagID &tagID, const RangeBlock &block) const;
    // The same applications with their codings, in recording order.
    QList<VKTUnitizedContinuumRangeQuotationIDPair> rangesForTagID(const VKTTagID &tagID) const;
    // The code of a link of these codings (null ID for another link).
    VKTTagID tagIDForLinkID(const VKTTagQuotationLinkID &linkID) const;
    // Every link these codings were made from, with or without a range inside the continuum,
    // each once.
    QList<VKTTagQuotationLinkID> linkIDs() const;

private:
    // One recorded application: its range in continuum units (unclipped) and its code as a
    // position in the domain's orderedTagIDs.
    struct Recorded
    {
        VKTDocumentRange range;
        VKTQuotationID quotationID;
        VKTTagQuotationLinkID linkID;
        int code;
    };

    void cutSegments();
    // The position of \a tagID in the domain's orderedTagIDs, or -1.
    int codeOf(const VKTTagID &tagID) const;

    VKTUserID m_userID;
    VKTSemanticDomainPointer m_domain;
    QList<VKTDocumentID> m_documentIDs;
    QList<quint64> m_documentLengths;
    QSet<VKTTagID> m_tagIDs;
    std::vector<VKTUnitizedContinuumSegment> m_segments;
    // What the segments' linkIDs and codes view, segment after segment.
    std::vector<VKTTagQuotationLinkID> m_segmentLinkIDs;
    std::vector<int> m_segmentCodes;
    std::vector<quint64> m_relevantSegments;
    quint64 m_continuumLength = 0;
    // Every application of a code of the domain, in recording order.
    std::vector<Recorded> m_recorded;
    // Positions of the domain's codes by ID, for domains too large for a linear search.
    QHash<VKTTagID, int> m_codeByTagID;
};

using VKTUnitizedContinuumObserverDataPointer = std::shared_ptr<VKTUnitizedContinuumObserverData>;
