// Observer data, continua and observer statistics from ranges alone: the worked cases of
// intersections, merged segments, clipping at the end, documents laid end to end and empty
// continua, then the edge sweep against a unit-by-unit reference on seeded random codings
// (short continua, so that the reference can visit every unit).

#include "AgreementFixture.h"

#include "Agreement/VKTAgreementObserverStatistics.h"

#include "TestSupport/TavrelTest.h"

#include <map>
#include <random>
#include <set>

using namespace AgreementTest;

namespace {

QList<VKTDocumentRange> rangesOf(const std::vector<VKTUnitizedContinuumSegment> &segments)
{
    QList<VKTDocumentRange> ranges;
    for (const VKTUnitizedContinuumSegment &segment : segments)
        ranges.append(segment.range);
    return ranges;
}

QList<VKTDocumentRange> intersectionRanges(const VKTUnitizedContinuum &continuum)
{
    QList<VKTDocumentRange> ranges;
    for (const VKTUnitizedContinuumIntersection &intersection : continuum.intersections())
        ranges.append(intersection.documentRange);
    return ranges;
}

} // namespace

// Coding triples are code, start and length, so { 0, 5, 10 } is [5,15). The cuts of both coders,
// at 5, 10 and 15, together divide the 20 units into four pieces coded by one, two, one and no
// coder.
TEST(UnitizedContinuum, TwoOverlappingCodersGiveFourIntersections)
{
    SyntheticIDs ids;
    const auto continuum = continuumOf(ids, 20, { { { 0, 0, 10 } }, { { 0, 5, 10 } } });
    EXPECT_EQ(intersectionRanges(*continuum),
              (QList<VKTDocumentRange> { { 0, 5 }, { 5, 5 }, { 10, 5 }, { 15, 5 } }));
    QList<quint64> linked;
    QList<qsizetype> coders;
    for (const auto &intersection : continuum->intersections()) {
        linked.append(intersection.numberOfLinkedTags);
        coders.append(continuum->tagIDsByObserverID(intersection).size());
    }
    // Counts distinct codes, not links: on [5,10) both coders applied the same code, so the count
    // stays 1 while two coders are found there.
    EXPECT_EQ(linked, (QList<quint64> { 1, 1, 1, 0 }));
    EXPECT_EQ(coders, (QList<qsizetype> { 1, 2, 1, 0 }));
    EXPECT_TRUE(continuum->intersections().back().isIrrelevant());
    EXPECT_EQ(continuum->relevantIntersectionIndexes().size(), 3u);
    EXPECT_EQ(continuum->relevantIntersectionsLength(), 15u);
    // Per segment, the length counts only what another coder coded as well. Both coded segments
    // are 10 units long, yet only [5,10) is shared, so both give 5; the uncoded segments give 0.
    for (const auto &data : continuum->observerData())
        for (const auto &segment : data->segments())
            EXPECT_EQ(segment.relevantIntersectionsLength, segment.isIrrelevant() ? 0u : 5u)
                << qPrintable(data->descriptionOfSegment(segment));
    EXPECT_EQ(continuum->assignedTagIDs(), QSet<VKTTagID> { ids.tag(0) });
    EXPECT_EQ(continuum->tagIDSetsAssignedToIntersections(),
              (QSet<QSet<VKTTagID>> { {}, { ids.tag(0) } }));
}

TEST(UnitizedContinuum, OverlappingCodesOfOneCoderCutSegmentsWhereTheSetChanges)
{
    SyntheticIDs ids;
    const auto continuum = continuumOf(ids, 20, { { { 0, 0, 10 }, { 1, 5, 10 } } });
    const auto &data = *continuum->observerData().front();
    EXPECT_EQ(rangesOf(data.segments()),
              (QList<VKTDocumentRange> { { 0, 5 }, { 5, 5 }, { 10, 5 }, { 15, 5 } }));
    QList<QSet<VKTTagID>> codes;
    QList<quint64> indexes;
    for (const auto &segment : data.segments()) {
        codes.append(data.tagIDsOfSegment(segment));
        indexes.append(segment.segmentIndex);
    }
    EXPECT_EQ(
        codes,
        (QList<QSet<VKTTagID>> { { ids.tag(0) }, { ids.tag(0), ids.tag(1) }, { ids.tag(1) }, {} }));
    EXPECT_EQ(indexes, (QList<quint64> { 0, 1, 2, 3 }));
    EXPECT_EQ(data.relevantSegments().size(), 3);
    // One coder only: intersections are its segments and nothing counts as shared.
    EXPECT_EQ(intersectionRanges(*continuum), rangesOf(data.segments()));
    for (const auto &segment : data.segments())
        EXPECT_EQ(segment.relevantIntersectionsLength, 0u);
}

TEST(UnitizedContinuum, AdjacentStretchesOfOneCodeMergeAndKeepTheFirstLink)
{
    SyntheticIDs ids;
    // The second stretch starts where the first ends. At 10 one link gives way to another, but the
    // set of codes stays the same, so there is no cut.
    const auto continuum = continuumOf(ids, 20, { { { 0, 0, 10 }, { 0, 10, 10 } } });
    const auto &data = *continuum->observerData().front();
    ASSERT_EQ(data.segments().size(), 1u);
    const VKTUnitizedContinuumSegment &segment = data.segments().front();
    EXPECT_EQ(segment.range, (VKTDocumentRange { 0, 20 }));
    // A segment holds the links covering its first unit, so the link that starts at 10 is missing
    // here. Code that needs all links of a coder has to take linkIDs() of the data, which has
    // both.
    ASSERT_EQ(segment.linkIDs.size(), 1u);
    EXPECT_EQ(data.tagIDForLinkID(segment.linkIDs.front()), ids.tag(0));
    QList<VKTDocumentRange> ranges;
    data.enumerateRangesForTagID(
        ids.tag(0), [&](VKTDocumentRange range, const VKTQuotationID &) { ranges.append(range); });
    EXPECT_EQ(ranges, (QList<VKTDocumentRange> { { 0, 10 }, { 10, 10 } }));
    EXPECT_EQ(data.linkIDs().size(), 2);
}

TEST(UnitizedContinuum, AnIntersectionHoldsTheLinksOfEachCodersSegmentInCoderOrder)
{
    // Links 1 (Ann: A [0,10)), none for Bob, 2 and 3 (Cem: B [5,15), A [5,20)).
    SyntheticIDs ids;
    const auto continuum
        = continuumOf(ids, 20, { { { 0, 0, 10 } }, {}, { { 1, 5, 10 }, { 0, 5, 15 } } });
    QList<QList<qint64>> links;
    QList<size_t> counts;
    // Traced by coder: Ann has {1} until 10 and then nothing, Bob has nothing, Cem has nothing
    // until 5, {2, 3} until 15 and {3} after it. An intersection joins what the coders' segments
    // hold there, so [5,10) gives 1 from Ann, then 2 and 3 from Cem.
    for (const VKTUnitizedContinuumIntersection &intersection : continuum->intersections()) {
        QList<qint64> keys;
        for (const VKTTagQuotationLinkID &id : intersection.linkIDs)
            keys.append(id.key());
        links.append(keys);
        counts.append(intersection.linkIDs.size());
    }
    EXPECT_EQ(intersectionRanges(*continuum),
              (QList<VKTDocumentRange> { { 0, 5 }, { 5, 5 }, { 10, 5 }, { 15, 5 } }));
    // Cem's segment from 15 holds only the link covering its first unit.
    EXPECT_EQ(links, (QList<QList<qint64>> { { 1 }, { 1, 2, 3 }, { 2, 3 }, { 3 } }));
    EXPECT_EQ(counts, (QList<size_t> { 1, 3, 2, 1 }));
}

TEST(UnitizedContinuum, CodesOfTwoCodersOnOneStretchCountOnce)
{
    SyntheticIDs ids;
    const auto continuum
        = continuumOf(ids, 10, { { { 0, 0, 10 }, { 1, 0, 10 } }, { { 1, 0, 10 } } });
    ASSERT_EQ(continuum->intersections().size(), 1u);
    const auto &intersection = continuum->intersections().front();
    // Three links, but two codes: code 1 comes from both coders and is counted once here, while
    // linkIDs keeps both of its links.
    EXPECT_EQ(intersection.numberOfLinkedTags, 2u);
    EXPECT_EQ(intersection.linkIDs.size(), 3u);
    const auto byObserver = continuum->tagIDsByObserverID(intersection);
    EXPECT_EQ(byObserver.value(ids.user(0)), (QSet<VKTTagID> { ids.tag(0), ids.tag(1) }));
    EXPECT_EQ(byObserver.value(ids.user(1)), QSet<VKTTagID> { ids.tag(1) });
    // Code sets are numbered by size, the empty set first.
    ASSERT_EQ(continuum->codeSets().size(), 3u);
    EXPECT_TRUE(continuum->codeSets()[0].empty());
    EXPECT_EQ(continuum->codeSets()[1].size(), 1u);
    EXPECT_EQ(continuum->codeSets()[2].size(), 2u);
}

TEST(UnitizedContinuum, NothingCodedOrNothingToCode)
{
    SyntheticIDs ids;
    const auto uncoded = continuumOf(ids, 30, { {}, {} }, 1);
    EXPECT_EQ(intersectionRanges(*uncoded), (QList<VKTDocumentRange> { { 0, 30 } }));
    EXPECT_TRUE(uncoded->relevantIntersectionIndexes().empty());
    EXPECT_EQ(uncoded->relevantIntersectionsLength(), 0u);
    EXPECT_TRUE(uncoded->assignedTagIDs().isEmpty());
    // The result is a set with one member, the empty set, and not an empty result: the uncoded
    // intersection counts too.
    EXPECT_EQ(uncoded->tagIDSetsAssignedToIntersections(), QSet<QSet<VKTTagID>> { {} });
    EXPECT_EQ(rangesOf(uncoded->observerData().front()->segments()),
              (QList<VKTDocumentRange> { { 0, 30 } }));

    const auto empty
        = VKTUnitizedContinuum::makeWithCodings(*ids.domain(1), { ids.user(0) }, {}, {}, { {} });
    EXPECT_EQ(empty->continuumLength(), 0u);
    EXPECT_TRUE(empty->intersections().empty());
    // Without a document there is no intersection, yet the coder still has one segment, of length
    // 0. Taking front() of the segments therefore works here, while front() of the intersections
    // would not.
    EXPECT_EQ(rangesOf(empty->observerData().front()->segments()),
              (QList<VKTDocumentRange> { { 0, 0 } }));
}

TEST(UnitizedContinuum, RangesPastTheEndAndEmptyRangesCoverNothingBeyondIt)
{
    SyntheticIDs ids;
    // [15, 30) on 20 units: the segment stops at 20, the recorded application does not; an
    // empty range and one beyond the end count the code as applied but cover nothing.
    const auto continuum = continuumOf(ids, 20, { { { 0, 15, 15 }, { 1, 4, 0 }, { 2, 25, 5 } } });
    const auto &data = *continuum->observerData().front();
    // The empty range at 4 leaves no cut, and the one from 25 starts past the last unit, so the
    // only cut is at 15. The segment there is 20 - 15 = 5 units long.
    EXPECT_EQ(rangesOf(data.segments()), (QList<VKTDocumentRange> { { 0, 15 }, { 15, 5 } }));
    EXPECT_EQ(data.tagIDs(), (QSet<VKTTagID> { ids.tag(0), ids.tag(1), ids.tag(2) }));
    QList<VKTDocumentRange> ranges;
    data.enumerateRangesForTagID(
        ids.tag(0), [&](VKTDocumentRange range, const VKTQuotationID &) { ranges.append(range); });
    EXPECT_EQ(ranges, (QList<VKTDocumentRange> { { 15, 15 } }));
    EXPECT_EQ(continuum->relevantIntersectionsLength(), 5u);
}

TEST(UnitizedContinuum, DocumentsAreLaidEndToEnd)
{
    SyntheticIDs ids;
    const auto domain = ids.domain(1);
    const VKTAgreementCoding second = ids.coding({ 0, 3, 4 });
    // Codings are listed by coder and then by document: this coder has none in the first document
    // and one in the second. A range counts from the start of its own document; the lengths of the
    // documents before it are added, so 3 becomes 100 + 3 = 103.
    const auto aggregated = VKTUnitizedContinuum::makeWithCodings(
        *domain, { ids.user(0) }, { ids.document(0), ids.document(1) }, { 100, 50 },
        { { {}, { second } } });
    const auto &data = *aggregated->observerData().front();
    EXPECT_TRUE(data.isAggregated());
    EXPECT_EQ(aggregated->continuumLength(), 150u);
    // The uncoded units on both sides of the border at 100 form one segment, [0,103): a document
    // border alone makes no cut. The last segment is 150 - 107 = 43 units long.
    EXPECT_EQ(rangesOf(data.segments()),
              (QList<VKTDocumentRange> { { 0, 103 }, { 103, 4 }, { 107, 43 } }));
    const auto single = VKTUnitizedContinuum::makeWithCodings(
        *domain, { ids.user(0) }, { ids.document(1) }, { 50 }, { { { second } } });
    EXPECT_FALSE(single->observerData().front()->isAggregated());
}

TEST(ObserverStatistics, CountsApplicationsAsRecorded)
{
    SyntheticIDs ids;
    // [0,10) and [5,15) with one code overlap on [5,10). The statistics add up the applications,
    // 10 + 10 = 20, and do not merge them to the 15 units covered, which is why the ratio reaches
    // 1.0 with [15,20) uncoded.
    const auto continuum = continuumOf(ids, 20, { { { 0, 0, 10 }, { 0, 5, 10 } } }, 2);
    const auto data = continuum->observerData().front();
    const VKTAgreementObserverStatistics applied(data, ids.tag(0));
    EXPECT_EQ(applied.numberOfObservations(), 2u);
    EXPECT_EQ(applied.numberOfObservedUnits(), 20u);
    EXPECT_EQ(applied.numberOfTotalUnits(), 20u);
    EXPECT_DOUBLE_EQ(applied.ratioOfObservedUnits(), 1.0);
    EXPECT_EQ(applied.statisticsString(), u"2× · 20 ⧸ 20 · 100.0 %");

    const VKTAgreementObserverStatistics never(data, ids.tag(1));
    EXPECT_EQ(never.numberOfObservations(), 0u);
    EXPECT_EQ(never.numberOfTotalUnits(), 20u);
    EXPECT_EQ(never.ratioOfObservedUnits(), 0.0);

    // Without data the total is 0 as well; the ratio must be 0.0 and not the NaN of 0 / 0.
    const VKTAgreementObserverStatistics none(nullptr, ids.tag(0));
    EXPECT_EQ(none.numberOfTotalUnits(), 0u);
    EXPECT_EQ(none.ratioOfObservedUnits(), 0.0);

    // The setters fill the values directly, so the text can be checked for large numbers without a
    // continuum: thousands are grouped and 56.78 % is rounded to one decimal.
    VKTAgreementObserverStatistics large(nullptr, ids.tag(0));
    large.setNumberOfObservations(1234);
    large.setNumberOfObservedUnits(5678);
    large.setNumberOfTotalUnits(10000);
    large.setRatioOfObservedUnits(0.5678);
    EXPECT_EQ(large.statisticsString(), u"1,234× · 5,678 ⧸ 10,000 · 56.8 %");
}

namespace {

// The segments as a unit-by-unit walk finds them: the links of every unit below L, a new
// segment where the set of codes changes, each holding the links of its first unit.
struct ReferenceSegment
{
    VKTDocumentRange range;
    QList<VKTTagQuotationLinkID> links;
    std::set<int> codes;
};

std::vector<ReferenceSegment>
referenceSegments(quint64 length, const QList<VKTAgreementCoding> &codings, const SyntheticIDs &ids)
{
    // Filled coding by coding, so the links at a unit stand in coding order, the order the test
    // expects. Units at or past length are entered too, but the walk below stops before them,
    // which is what clips ranges at the end.
    std::map<quint64, QList<int>> unitLinks;
    for (qsizetype i = 0; i < codings.size(); ++i)
        for (quint64 unit = codings.at(i).range.location;
             unit < VKTMaxDocumentRange(codings.at(i).range); ++unit)
            unitLinks[unit].append(int(i));
    // Looks up tags 0 to 7 only; a coding with a higher tag would silently count as no code. The
    // sweep draws at most four codes.
    const auto codesOf = [&](const QList<int> &links) {
        std::set<int> codes;
        for (const int link : links)
            for (int code = 0; code < 8; ++code)
                if (codings.at(link).tagID == ids.tag(code))
                    codes.insert(code);
        return codes;
    };
    std::vector<ReferenceSegment> segments;
    for (quint64 unit = 0; unit < length; ++unit) {
        const QList<int> links = unitLinks.count(unit) ? unitLinks[unit] : QList<int>();
        const std::set<int> codes = codesOf(links);
        // Compares codes, not links: a unit with other links but the same codes extends the
        // segment, and its links are dropped.
        if (!segments.empty() && segments.back().codes == codes) {
            ++segments.back().range.length;
            continue;
        }
        ReferenceSegment segment { { unit, 1 }, {}, codes };
        for (const int link : links)
            segment.links.append(codings.at(link).linkID);
        segments.push_back(segment);
    }
    return segments;
}

} // namespace

TEST(UnitizedContinuum, EdgeSweepMatchesTheUnitByUnitWalk)
{
    // The seed is fixed and the output of std::mt19937 is laid down by the standard, so the round
    // number in a failure message names the same codings on the next run.
    std::mt19937 random(20270102);
    for (int round = 0; round < 200; ++round) {
        SyntheticIDs ids;
        // 1 to 60 units, not 0: for an empty continuum the reference finds no segment, while the
        // observer data has one of length 0.
        const quint64 length = 1 + random() % 60;
        const int codes = 1 + int(random() % 4);
        QList<VKTAgreementCoding> codings;
        const int count = int(random() % 9);
        // Starts run up to length + 9 and lengths from 0 to 24, so ranges may be empty, pass the
        // end or begin beyond it. The draws inside the braces are evaluated from left to right, an
        // order that function arguments would not guarantee.
        for (int i = 0; i < count; ++i)
            codings.append(
                ids.coding({ int(random() % codes), random() % (length + 10), random() % 25 }));
        const VKTUnitizedContinuumObserverData data(ids.user(0), ids.domain(codes),
                                                    { ids.document(0) }, { length }, { codings });
        const auto expected = referenceSegments(length, codings, ids);
        // Must hold before the loop, which indexes both lists up to expected.size().
        ASSERT_EQ(data.segments().size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto &segment = data.segments()[i];
            EXPECT_EQ(segment.range, expected[i].range) << "round " << round << " segment " << i;
            EXPECT_EQ(QList<VKTTagQuotationLinkID>(segment.linkIDs.begin(), segment.linkIDs.end()),
                      expected[i].links)
                << "round " << round;
            EXPECT_EQ(std::set<int>(segment.codes.begin(), segment.codes.end()), expected[i].codes);
            EXPECT_EQ(segment.isIrrelevant(), expected[i].links.isEmpty());
        }
    }
}
