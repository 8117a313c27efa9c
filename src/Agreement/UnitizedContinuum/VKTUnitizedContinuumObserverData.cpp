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
#include <set>

namespace {

quint64 saturatingAdd(quint64 a, quint64 b)
{
    return b > std::numeric_limits<quint64>::max() - a ? std::numeric_limits<quint64>::max()
                                                       : a + b;
}

QString lastPathComponent(const Platform::ObjectID &id)
{
    return id.uriRepresentation().path().section(QLatin1Char('/'), -1);
}

} // namespace

QString VKTUnitizedContinuumSegment::description() const
{
    QStringList names;
    for (const VKTTagID &id : tagIDs)
        names.append(lastPathComponent(id));
    names.sort();
    return QStringLiteral("%1  %2:  %3  %4")
        .arg(userID.uriRepresentation().toString())
        .arg(segmentIndex)
        .arg(VKTStringFromDocumentRange(range),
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
    TAVREL_PARAMETER_ASSERT(m_domain);
    TAVREL_PARAMETER_ASSERT(documentIDs.size() == documentLengths.size());
    TAVREL_PARAMETER_ASSERT(codingsByDocument.size() == documentLengths.size());
    for (const quint64 documentLength : documentLengths) {
        TAVREL_PARAMETER_ASSERT(documentLength > 0);
        m_continuumLength = saturatingAdd(m_continuumLength, documentLength);
    }

    // Record every coding with its range in continuum units; the pairs keep the range whole.
    std::vector<VKTAgreementCoding> codings;
    std::vector<VKTDocumentRange> continuumRanges;
    quint64 offset = 0;
    for (qsizetype document = 0; document < codingsByDocument.size(); ++document) {
        for (const VKTAgreementCoding &coding : codingsByDocument.at(document)) {
            if (VKTDocumentRangeEqualsNone(coding.range) || !m_domain->containsTagID(coding.tagID))
                continue;
            const quint64 start = saturatingAdd(coding.range.location, offset);
            const VKTDocumentRange range { start, coding.range.length };
            m_tagIDs.insert(coding.tagID);
            m_tagIDByLinkID.insert(coding.linkID, coding.tagID);
            m_pairsByTagID[coding.tagID].append({ range, coding.quotationID, coding.linkID });
            codings.push_back(coding);
            continuumRanges.push_back(range);
        }
        offset = saturatingAdd(offset, documentLengths.at(document));
    }
    cutSegments(codings, continuumRanges);
}

void VKTUnitizedContinuumObserverData::cutSegments(
    const std::vector<VKTAgreementCoding> &codings,
    const std::vector<VKTDocumentRange> &continuumRanges)
{
    const quint64 L = m_continuumLength;
    QHash<VKTTagID, int> codeIndexes;
    const QList<VKTTagID> &ordered = m_domain->orderedTagIDs();
    for (qsizetype i = 0; i < ordered.size(); ++i)
        codeIndexes.insert(ordered.at(i), int(i));

    // Edges of the ranges clipped to [0, L): (position, +1 start / -1 end, coding).
    struct Edge
    {
        quint64 position;
        int coding;
        bool start;
    };
    std::vector<Edge> edges;
    edges.reserve(codings.size() * 2);
    for (size_t i = 0; i < codings.size(); ++i) {
        const quint64 start = std::min(continuumRanges[i].location, L);
        const quint64 end
            = std::min(saturatingAdd(continuumRanges[i].location, continuumRanges[i].length), L);
        if (end <= start)
            continue;
        edges.push_back({ start, int(i), true });
        edges.push_back({ end, int(i), false });
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge &a, const Edge &b) { return a.position < b.position; });

    std::set<int> active; // codings covering the current unit, in gathering order
    std::vector<int> codeCounts(size_t(ordered.size()), 0);
    std::set<int> activeCodes;
    std::vector<int> runCodes;
    std::vector<int> runLinks;
    quint64 runStart = 0;

    const auto closeRun = [&](quint64 end) {
        VKTUnitizedContinuumSegment segment;
        segment.segmentIndex = quint64(m_segments.size());
        segment.userID = m_userID;
        segment.range = { runStart, end - runStart };
        segment.codes = runCodes;
        for (const int coding : runLinks) {
            segment.linkIDs.append(codings[size_t(coding)].linkID);
            segment.tagIDs.insert(codings[size_t(coding)].tagID);
        }
        if (!segment.isIrrelevant())
            m_relevantSegments.push_back(segment.segmentIndex);
        m_segments.push_back(std::move(segment));
    };

    size_t next = 0;
    bool first = true;
    std::vector<int> codes;
    while (true) {
        const quint64 position = next < edges.size() ? edges[next].position : L;
        if (position >= L)
            break;
        for (; next < edges.size() && edges[next].position == position; ++next) {
            const Edge &edge = edges[next];
            const int code = codeIndexes.value(codings[size_t(edge.coding)].tagID, -1);
            if (edge.start) {
                active.insert(edge.coding);
                if (code >= 0 && codeCounts[size_t(code)]++ == 0)
                    activeCodes.insert(code);
            } else {
                active.erase(edge.coding);
                if (code >= 0 && --codeCounts[size_t(code)] == 0)
                    activeCodes.erase(code);
            }
        }
        codes.assign(activeCodes.cbegin(), activeCodes.cend());
        if (first) {
            first = false;
            if (position > 0) { // an uncoded run before the first coding
                closeRun(position);
                runStart = position;
            }
        } else if (codes == runCodes) {
            continue; // only the links changed: the segment goes on
        } else {
            closeRun(position);
            runStart = position;
        }
        runCodes = codes;
        runLinks.assign(active.cbegin(), active.cend());
    }
    if (L == 0 || runStart < L || m_segments.empty())
        closeRun(L);
}

QList<const VKTUnitizedContinuumSegment *>
VKTUnitizedContinuumObserverData::relevantSegments() const
{
    QList<const VKTUnitizedContinuumSegment *> segments;
    segments.reserve(qsizetype(m_relevantSegments.size()));
    for (const quint64 index : m_relevantSegments)
        segments.append(&m_segments[size_t(index)]);
    return segments;
}

void VKTUnitizedContinuumObserverData::enumerateRangesForTagID(const VKTTagID &tagID,
                                                               const RangeBlock &block) const
{
    const auto pairs = m_pairsByTagID.constFind(tagID);
    if (pairs == m_pairsByTagID.cend())
        return;
    for (const VKTUnitizedContinuumRangeQuotationIDPair &pair : *pairs)
        block(pair.range, pair.quotationID);
}

QList<VKTAgreementCoding> VKTUnitizedContinuumObserverData::codingsForDocument(
    VKTDocument *document, const VKTSemanticDomain &domain, const VKTUserID &userID)
{
    TAVREL_PARAMETER_ASSERT(document);
    QList<VKTAgreementCoding> codings;
    std::shared_ptr<const VKTPDFLookupTable> pdfTable;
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
            if (!pdfTableRead && dynamic_cast<const VKTPDFTextLocator *>(locator.get())) {
                pdfTable = VKTDocumentView::pdfLookupTable(document);
                pdfTableRead = true;
            }
            const VKTDocumentRange range
                = VKTDocumentUnit::rangeInDocumentUnitsForLocator(locator.get(), pdfTable.get());
            if (VKTDocumentRangeEqualsNone(range))
                continue;
            for (VKTTagQuotationLink *link : links) {
                VKTTag *tag = link->source();
                VKTUser *creator = link->creatingUser();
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
