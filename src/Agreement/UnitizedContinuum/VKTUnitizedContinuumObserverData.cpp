/*
 * Gathers a coder's codings from the model and turns them into segments that tile a continuum.
 * codingsForDocument() reads one document's layers, quotations and links into plain values and
 * touches no observer data. The constructor shifts such values into continuum units, keeps them in
 * m_recorded and ends with cutSegments(), which fills the segment arrays from that record. The
 * per-tag and per-link queries scan m_recorded, so they still see ranges that clipping kept out of
 * the segments, while the segment queries read what the sweep stored. Codes are handled as
 * positions in the domain's orderedTagIDs and turned back into IDs on the way out.
 */
#include "Agreement/UnitizedContinuum/VKTUnitizedContinuumObserverData.h"

#include "Agreement/AgreementLogging.h"
#include "Agreement/DocumentUnit/VKTDocumentUnit.h"
#include "ModelKit/Model/VKTLayer.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Returns the largest quint64 instead of wrapping around. The test subtracts from the maximum
// because a + b itself could already have wrapped. A wrapped range end would come out small, and
// the sweep would drop the coding as empty.
quint64 saturatingAdd(quint64 a, quint64 b)
{
    return b > std::numeric_limits<quint64>::max() - a ? std::numeric_limits<quint64>::max()
                                                       : a + b;
}

// Everything after the last slash of the path, so "/a/b/c" gives "c" and a path ending in a slash
// gives an empty string.
QString lastPathComponent(const Platform::ObjectID &id)
{
    return id.uriRepresentation().path().section(QLatin1Char('/'), -1);
}

} // namespace

QSet<VKTTagID>
VKTUnitizedContinuumObserverData::tagIDsOfSegment(const VKTUnitizedContinuumSegment &segment) const
{
    QSet<VKTTagID> ids;
    const QList<VKTTagID> &ordered = m_domain->orderedTagIDs();
    for (const int code : segment.codes)
        ids.insert(ordered.at(code));
    return ids;
}

QString VKTUnitizedContinuumObserverData::descriptionOfSegment(
    const VKTUnitizedContinuumSegment &segment) const
{
    QStringList names;
    for (const VKTTagID &id : tagIDsOfSegment(segment))
        names.append(lastPathComponent(id));
    // The names come from a QSet, whose iteration order is not fixed; sorting gives the same text
    // for the same codes.
    names.sort();
    return QStringLiteral("%1  %2:  %3  %4")
        .arg(segment.userID.uriRepresentation().toString())
        .arg(segment.segmentIndex)
        .arg(VKTStringFromDocumentRange(segment.range),
             names.isEmpty() ? QStringLiteral("∅") : names.join(QStringLiteral(", ")));
}

VKTUnitizedContinuumObserverData::VKTUnitizedContinuumObserverData(
    const VKTUserID &userID, VKTSemanticDomainPointer domain,
    const QList<VKTDocumentID> &documentIDs, const QList<quint64> &documentLengths,
    const QList<QList<VKTAgreementCoding>> &codingsByDocument)
    : m_userID(userID)
    , m_domain(std::move(domain))
    , m_documentIDs(documentIDs)
    , m_documentLengths(documentLengths)
{
    TAVREL_PARAMETER_ASSERT(!userID.isNull());
    // Tests the member because the parameter has been moved from by now.
    TAVREL_PARAMETER_ASSERT(m_domain);
    TAVREL_PARAMETER_ASSERT(documentIDs.size() == documentLengths.size());
    TAVREL_PARAMETER_ASSERT(codingsByDocument.size() == documentLengths.size());
    for (const quint64 documentLength : documentLengths) {
        TAVREL_PARAMETER_ASSERT(documentLength > 0);
        m_continuumLength = saturatingAdd(m_continuumLength, documentLength);
    }

    // A domain of a few codes is searched along its list; a larger one through a table.
    const QList<VKTTagID> &ordered = m_domain->orderedTagIDs();
    // codeOf() chooses its search by whether this table is empty, so the table must be filled
    // before the first coding is looked up.
    if (ordered.size() > 32)
        for (qsizetype i = 0; i < ordered.size(); ++i)
            m_codeByTagID.insert(ordered.at(i), int(i));

    // Record every coding with its range in continuum units, kept whole.
    qsizetype total = 0;
    for (const QList<VKTAgreementCoding> &codings : codingsByDocument)
        total += codings.size();
    m_recorded.reserve(size_t(total));
    // One flag per code of the domain, so that m_tagIDs is hashed into once per code and not once
    // per coding.
    std::vector<bool> seen(size_t(ordered.size()), false);
    quint64 offset = 0;
    for (qsizetype document = 0; document < codingsByDocument.size(); ++document) {
        for (const VKTAgreementCoding &coding : codingsByDocument.at(document)) {
            if (VKTDocumentRangeEqualsNone(coding.range))
                continue;
            // A tag outside the domain has no position and is left out of the record altogether.
            const int code = codeOf(coding.tagID);
            if (code < 0)
                continue;
            // Noted before any clipping: a code whose range is empty or lies beyond the continuum
            // still counts as used by this coder.
            if (!seen[size_t(code)]) {
                seen[size_t(code)] = true;
                m_tagIDs.insert(coding.tagID);
            }
            // Only the location moves; the length is left alone even if it passes the document's
            // end. With documents of 100 and 50 units, {10, 5} in the second one is recorded as
            // {110, 5}.
            m_recorded.push_back(
                { { saturatingAdd(coding.range.location, offset), coding.range.length },
                  coding.quotationID,
                  coding.linkID,
                  code });
        }
        // Advances by the full document length also when the coder coded nothing there, which
        // keeps the offsets equal for all coders over the same documents.
        offset = saturatingAdd(offset, documentLengths.at(document));
    }
    // Must come last: the sweep needs the final continuum length and addresses codings by their
    // index in the finished m_recorded.
    cutSegments();
}

int VKTUnitizedContinuumObserverData::codeOf(const VKTTagID &tagID) const
{
    if (!m_codeByTagID.isEmpty())
        return m_codeByTagID.value(tagID, -1);
    return int(m_domain->orderedTagIDs().indexOf(tagID));
}

namespace {

// A sorted small set of ints (the codings or codes in force at a unit: a handful at most).
void insertSorted(std::vector<int> &values, int value)
{
    values.insert(std::lower_bound(values.begin(), values.end(), value), value);
}

// Removes one occurrence at most; a value that is not present leaves the list unchanged.
void eraseSorted(std::vector<int> &values, int value)
{
    const auto it = std::lower_bound(values.begin(), values.end(), value);
    if (it != values.end() && *it == value)
        values.erase(it);
}

// The sweep's scratch arrays, kept per thread so that a run's continua reuse one set.
struct SweepBuffers
{
    struct Edge
    {
        quint64 position;
        // Index into m_recorded, which also serves as the coding's rank in gathering order.
        int coding;
        bool start;
    };
    std::vector<Edge> edges;
    // Per code of the domain, how many codings covering the current unit carry it.
    std::vector<int> codeCounts;
    std::vector<int> active;
    std::vector<int> activeCodes;
    std::vector<int> runCodes;
    // Codings in force at the open run's first unit; later arrivals within the run are not added.
    std::vector<int> runLinks;
    // Per segment: where its links and codes start in the observer data's arrays.
    std::vector<std::pair<size_t, size_t>> starts;
};

// The buffers keep their capacity between calls but also their old contents, so cutSegments()
// clears each one before use. Nothing that outlives the call may point into them.
SweepBuffers &sweepBuffers()
{
    thread_local SweepBuffers buffers;
    return buffers;
}

} // namespace

// Walks the sorted edges and closes a run wherever the set of codes changes. With length 10 and
// two codings of the same code over [3, 7) and [5, 9), the segments are [0, 3), [3, 9) and [9,
// 10). The middle one lists only the first coding's link, since the second begins inside the run.
void VKTUnitizedContinuumObserverData::cutSegments()
{
    const quint64 L = m_continuumLength;
    SweepBuffers &buffers = sweepBuffers();
    const std::vector<Recorded> &codings = m_recorded;

    // Edges of the ranges clipped to [0, L): (position, coding, start or end).
    auto &edges = buffers.edges;
    edges.clear();
    edges.reserve(codings.size() * 2);
    for (size_t i = 0; i < codings.size(); ++i) {
        const quint64 start = std::min(codings[i].range.location, L);
        const quint64 end
            = std::min(saturatingAdd(codings[i].range.location, codings[i].range.length), L);
        // Drops empty ranges and those starting at or after L. For the rest, start < end puts a
        // coding's start before its own end in the sorted edges, so the counts below cannot fall
        // under zero.
        if (end <= start)
            continue;
        edges.push_back({ start, int(i), true });
        edges.push_back({ end, int(i), false });
    }
    // The order among edges at one position does not matter: the sweep applies them all before it
    // compares codes, and the active lists sort themselves.
    std::sort(edges.begin(), edges.end(),
              [](const SweepBuffers::Edge &a, const SweepBuffers::Edge &b) {
                  return a.position < b.position;
              });

    auto &active = buffers.active; // codings covering the current unit, in gathering order
    auto &activeCodes = buffers.activeCodes;
    auto &runCodes = buffers.runCodes;
    auto &runLinks = buffers.runLinks;
    auto &starts = buffers.starts;
    active.clear();
    activeCodes.clear();
    runCodes.clear();
    runLinks.clear();
    starts.clear();
    buffers.codeCounts.assign(size_t(m_domain->orderedTagIDs().size()), 0);
    m_segments.reserve(edges.size() + 1);
    m_segmentLinkIDs.reserve(codings.size());
    m_segmentCodes.reserve(codings.size());
    quint64 runStart = 0;

    // Appends the run from runStart to end, with the codes and links stored when it began. It does
    // not move runStart, so callers that continue the sweep set it themselves.
    const auto closeRun = [&](quint64 end) {
        VKTUnitizedContinuumSegment segment;
        segment.segmentIndex = quint64(m_segments.size());
        segment.userID = m_userID;
        segment.range = { runStart, end - runStart };
        // Offsets are stored instead of spans because the two arrays may still reallocate: a
        // coding that spans several segments is appended once for each, which can exceed the
        // reserved size.
        starts.emplace_back(m_segmentLinkIDs.size(), m_segmentCodes.size());
        m_segmentCodes.insert(m_segmentCodes.end(), runCodes.cbegin(), runCodes.cend());
        for (const int coding : runLinks)
            m_segmentLinkIDs.push_back(codings[size_t(coding)].linkID);
        if (!runLinks.empty())
            m_relevantSegments.push_back(segment.segmentIndex);
        m_segments.push_back(segment);
    };

    size_t next = 0;
    bool first = true;
    while (true) {
        // After the last edge L stands in as the position, which ends the loop.
        const quint64 position = next < edges.size() ? edges[next].position : L;
        // Edges at L can only be ends, as starts there were dropped. They need no handling because
        // the last run is closed after the loop.
        if (position >= L)
            break;
        // Takes all edges of this position together. If one coding ends at 5 and another of the
        // same code starts at 5, the code leaves and returns before the comparison, and no cut is
        // made.
        for (; next < edges.size() && edges[next].position == position; ++next) {
            const SweepBuffers::Edge &edge = edges[next];
            const int code = codings[size_t(edge.coding)].code;
            if (edge.start) {
                insertSorted(active, edge.coding);
                // Overlapping codings may share a code: it enters the set with the first of them
                // and leaves only with the last.
                if (buffers.codeCounts[size_t(code)]++ == 0)
                    insertSorted(activeCodes, code);
            } else {
                eraseSorted(active, edge.coding);
                if (--buffers.codeCounts[size_t(code)] == 0)
                    eraseSorted(activeCodes, code);
            }
        }
        // Before the first edge no run has been stored. A first coding at unit 0 simply opens the
        // run; closing one there would add an empty segment [0, 0).
        if (first) {
            first = false;
            if (position > 0) { // an uncoded run before the first coding
                closeRun(position);
                runStart = position;
            }
        } else if (activeCodes == runCodes) {
            continue; // only the links changed: the segment goes on
        } else {
            closeRun(position);
            runStart = position;
        }
        // The new run takes its codes and links from this position. The continue above skips this,
        // which is why runLinks stays as it was at the run's first unit.
        runCodes = activeCodes;
        runLinks = active;
    }
    // Closes the run reaching the end, or the whole continuum if nothing was coded. Without
    // documents L is 0 and a single segment {0, 0} results, so m_segments is never empty.
    if (L == 0 || runStart < L || m_segments.empty())
        closeRun(L);

    // The arrays are complete: point the segments at their parts.
    for (size_t i = 0; i < m_segments.size(); ++i) {
        // A segment's part ends where the next one's starts, and the last part ends with the
        // array. From here on neither array may grow, or the spans would dangle.
        const size_t linksEnd
            = i + 1 < starts.size() ? starts[i + 1].first : m_segmentLinkIDs.size();
        const size_t codesEnd
            = i + 1 < starts.size() ? starts[i + 1].second : m_segmentCodes.size();
        m_segments[i].linkIDs = std::span<const VKTTagQuotationLinkID>(
            m_segmentLinkIDs.data() + starts[i].first, linksEnd - starts[i].first);
        m_segments[i].codes = std::span<const int>(m_segmentCodes.data() + starts[i].second,
                                                   codesEnd - starts[i].second);
    }
}

// The pointers lead into m_segments and hold only as long as this object lives and that vector is
// not resized.
QList<const VKTUnitizedContinuumSegment *>
VKTUnitizedContinuumObserverData::relevantSegments() const
{
    QList<const VKTUnitizedContinuumSegment *> segments;
    segments.reserve(qsizetype(m_relevantSegments.size()));
    for (const quint64 index : m_relevantSegments)
        segments.append(&m_segments[size_t(index)]);
    return segments;
}

// Scans the whole record, so the cost grows with all of the coder's codings and not just those of
// this tag. A tag outside the domain never reaches the block.
void VKTUnitizedContinuumObserverData::enumerateRangesForTagID(const VKTTagID &tagID,
                                                               const RangeBlock &block) const
{
    const int code = codeOf(tagID);
    if (code < 0)
        return;
    for (const Recorded &recorded : m_recorded)
        if (recorded.code == code)
            block(recorded.range, recorded.quotationID);
}

QList<VKTUnitizedContinuumRangeQuotationIDPair>
VKTUnitizedContinuumObserverData::rangesForTagID(const VKTTagID &tagID) const
{
    QList<VKTUnitizedContinuumRangeQuotationIDPair> pairs;
    const int code = codeOf(tagID);
    if (code < 0)
        return pairs;
    for (const Recorded &recorded : m_recorded)
        if (recorded.code == code)
            pairs.append({ recorded.range, recorded.quotationID, recorded.linkID });
    return pairs;
}

VKTTagID VKTUnitizedContinuumObserverData::tagIDForLinkID(const VKTTagQuotationLinkID &linkID) const
{
    for (const Recorded &recorded : m_recorded)
        if (recorded.linkID == linkID)
            return m_domain->orderedTagIDs().at(recorded.code);
    return VKTTagID();
}

QList<VKTTagQuotationLinkID> VKTUnitizedContinuumObserverData::linkIDs() const
{
    QList<VKTTagQuotationLinkID> ids;
    ids.reserve(qsizetype(m_recorded.size()));
    for (const Recorded &recorded : m_recorded)
        ids.append(recorded.linkID);
    // Sorted because std::unique removes only neighbouring duplicates; the result is therefore in
    // ID order, not in recording order.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QList<VKTAgreementCoding> VKTUnitizedContinuumObserverData::codingsForDocument(
    VKTDocument *document, const VKTSemanticDomain &domain, const VKTUserID &userID)
{
    TAVREL_PARAMETER_ASSERT(document);
    QList<VKTAgreementCoding> codings;
    std::shared_ptr<const VKTPDFLookupTable> pdfTable;
    // Kept apart from the pointer so that a lookup returning null is not repeated for every
    // further PDF quotation.
    bool pdfTableRead = false;
    // Layers, quotations and links come from unordered relationships: order them by key so that
    // the links of a unit and the pairs of a code come in the same order on every run.
    QList<VKTLayer *> layers = document->layers();
    std::sort(layers.begin(), layers.end(),
              [](const VKTLayer *a, const VKTLayer *b) { return a->objectID() < b->objectID(); });
    for (VKTLayer *layer : std::as_const(layers)) {
        QList<VKTQuotation *> quotations = layer->quotations();
        std::sort(quotations.begin(), quotations.end(),
                  [](const VKTQuotation *a, const VKTQuotation *b) {
                      return a->objectID() < b->objectID();
                  });
        for (VKTQuotation *quotation : std::as_const(quotations)) {
            QList<VKTTagQuotationLink *> links = quotation->linksFromTags();
            if (links.isEmpty())
                continue;
            std::sort(links.begin(), links.end(),
                      [](const VKTTagQuotationLink *a, const VKTTagQuotationLink *b) {
                          return a->objectID() < b->objectID();
                      });
            const VKTLocatorPtr locator = quotation->locatorObject();
            if (!locator || !locator->isSuitableForAgreement())
                continue;
            // The table is fetched only when the first PDF text locator turns up, so a document
            // without one never asks for it and passes null below.
            if (!pdfTableRead && dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
                pdfTable = VKTDocumentView::pdfLookupTable(document);
                pdfTableRead = true;
            }
            // Worked out once per quotation and shared by all its links, whichever coder made
            // them.
            const VKTDocumentRange range
                = VKTDocumentUnit::rangeInDocumentUnitsForLocator(locator.get(), pdfTable.get());
            if (VKTDocumentRangeEqualsNone(range))
                continue;
            for (VKTTagQuotationLink *link : links) {
                VKTTag *tag = link->source();
                VKTUser *creator = link->creatingUser();
                // Comes before the coder filter, so an incomplete link is logged whichever coder
                // is being gathered.
                if (!tag || !creator) {
                    TAVREL_LOG(lcAgreement, Warning).noquote()
                        << QStringLiteral("Skipping coding %1 without code or coder")
                               .arg(link->objectID().uriRepresentation().toString());
                    continue;
                }
                if (creator->objectID() != userID || !domain.containsTag(tag))
                    continue;
                codings.append({ link->objectID(), tag->objectID(), quotation->objectID(), range });
            }
        }
    }
    return codings;
}
