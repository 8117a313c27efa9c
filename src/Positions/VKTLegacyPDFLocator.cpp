/*
 * Describes a PDF position by two optional lists, text runs and rectangles, and answers how two
 * such composites relate. The relation methods settle identity first and then let otherComposite
 * throw for a foreign class. The enclosing, overlap and distance methods next try
 * singlePairAnswer, which leaves the answer to the elements themselves, and otherwise compare the
 * outermost text runs; rectangles have no part in that second step. Equivalence matches the lists
 * element by element instead. pdfLocator converts a composite to a current PDF locator where it
 * can.
 */
#include "Positions/VKTLegacyPDFLocator.h"

#include "Positions/PositionsLogging.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextRangeRelations_p.h"

#include "Platform/Foundation/Log.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace {

// Used by distanceToLocator as the distance when none can be measured and, cast to qint64, as the
// order when there are no runs to compare.
constexpr quint64 notFound = quint64(Platform::NotFound);

// C starts strictly before C': by page, then location of the two first runs.
bool startsStrictlyBefore(const VKTLegacyPDFTextLocator &a, const VKTLegacyPDFTextLocator &b)
{
    // A lower page wins whatever the locations are: page 2 at 90 starts before page 3 at 0. Equal
    // starts give false in both directions.
    return a.pageIndex() < b.pageIndex()
        || (a.pageIndex() == b.pageIndex() && a.location() < b.location());
}

template<typename List> QString listDescription(const std::optional<List> &list)
{
    if (!list)
        return QStringLiteral("(null)");
    QStringList parts;
    for (const auto &element : *list)
        parts.append(element.description());
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

template<typename List> bool equalLists(const std::optional<List> &a, const std::optional<List> &b)
{
    // A missing list equals only another missing list, not an empty one. Present lists must agree
    // in length and order.
    if (!a || !b)
        return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const auto &x, const auto &y) { return x.isEqual(&y); });
}

template<typename List> size_t listHash(const std::optional<List> &list)
{
    if (!list)
        return 0;
    // Depends on order, as equalLists does: two elements with hashes 5 and 7 give 2 * 31 + 5 = 67,
    // then 67 * 31 + 7 = 2084. A missing and an empty list both give 0, a collision that hashing
    // permits.
    size_t h = list->size();
    for (const auto &element : *list)
        h = h * 31 + element.hash();
    return h;
}

template<typename List>
bool eachHasAnEquivalent(const std::optional<List> &a, const std::optional<List> &b)
{
    // Nothing to match, so a missing list passes, as does an empty one. A list with elements fails
    // when the other is missing.
    if (!a)
        return true;
    return std::all_of(a->begin(), a->end(), [&](const auto &x) {
        return b && std::any_of(b->begin(), b->end(), [&](const auto &y) {
                   return x.isEquivalentToLocator(&y);
               });
    });
}

} // namespace

VKTLegacyPDFLocator::VKTLegacyPDFLocator(std::optional<TextLocators> textLocators,
                                         std::optional<RectLocators> rectLocators)
    : m_textLocators(std::move(textLocators))
    , m_rectLocators(std::move(rectLocators))
{ }

// Null when there are no runs. The pointer leads into the locator's own list and is valid only as
// long as that list is. Among runs with the same start, the one listed first is kept.
const VKTLegacyPDFTextLocator *
VKTLegacyPDFLocator::firstTextLocatorOfPDFLocator(const VKTLegacyPDFLocator &locator)
{
    const VKTLegacyPDFTextLocator *first = nullptr;
    if (locator.m_textLocators)
        for (const VKTLegacyPDFTextLocator &run : *locator.m_textLocators)
            if (!first || startsStrictlyBefore(run, *first))
                first = &run;
    return first;
}

// The last run is the one that ends furthest, not the one that starts last: on one page, a run
// ending at 50 beats a later-starting run ending at 30. On a tie the one listed later is kept.
const VKTLegacyPDFTextLocator *
VKTLegacyPDFLocator::lastTextLocatorOfPDFLocator(const VKTLegacyPDFLocator &locator)
{
    const VKTLegacyPDFTextLocator *last = nullptr;
    if (locator.m_textLocators)
        for (const VKTLegacyPDFTextLocator &run : *locator.m_textLocators)
            if (!last || run.pageIndex() > last->pageIndex()
                || (run.pageIndex() == last->pageIndex() && run.max() >= last->max()))
                last = &run;
    return last;
}

std::unique_ptr<VKTLocator> VKTLegacyPDFLocator::pdfLocator() const
{
    // A single rectangle takes precedence even when there are text runs, which are then left out
    // of the result.
    if (rectCount() == 1) {
        const VKTLegacyPDFRectLocator &rect = m_rectLocators->front();
        return std::make_unique<VKTPDFRectLocator>(rect.pageIndex(), rect.rect());
    }
    if (textCount() > 0) {
        const TextLocators &runs = *m_textLocators;
        // Only pages are compared here, and the list is known not to be empty, so both iterators
        // can be dereferenced.
        const auto [lowest, highest]
            = std::minmax_element(runs.begin(), runs.end(), [](const auto &a, const auto &b) {
                  return a.pageIndex() < b.pageIndex();
              });
        const quint64 startPage = lowest->pageIndex();
        const quint64 endPage = highest->pageIndex();
        quint64 startLocation = std::numeric_limits<quint64>::max();
        quint64 endLocation = 0;
        // Joins all runs into one span, dropping the gaps. Runs on page 2 from 10 to 15, on page 2
        // from 4 to 8 and on page 3 from 0 to 6 give start {2, 4} and end {3, 6}. The start and
        // end page each have at least one run, so the initial maximum of startLocation never
        // remains.
        for (const VKTLegacyPDFTextLocator &run : runs) {
            if (run.pageIndex() == startPage)
                startLocation = std::min(startLocation, run.location());
            if (run.pageIndex() == endPage)
                endLocation = std::max(endLocation, run.max());
        }
        return std::make_unique<VKTPDFTextLocator>(
            VKTPagedRangeMake({ startPage, startLocation }, { endPage, endLocation }));
    }
    // Reached without text runs when there are no rectangles or more than one.
    TAVREL_LOG(lcPositions, Warning).noquote() << "Cannot convert PDF locator:" << description();
    return nullptr;
}

QString VKTLegacyPDFLocator::description() const
{
    return QStringLiteral("%1  %2 / %3")
        .arg(VKTTextRangeRelations::defaultDescription(className(), this),
             listDescription(m_textLocators), listDescription(m_rectLocators));
}

QString VKTLegacyPDFLocator::className() const
{
    return QStringLiteral("VKTLegacyPDFLocator");
}

bool VKTLegacyPDFLocator::isOfReceiverClass(const VKTLocator *other) const
{
    return dynamic_cast<const VKTLegacyPDFLocator *>(other) != nullptr;
}

std::unique_ptr<VKTLocator> VKTLegacyPDFLocator::copy() const
{
    return std::make_unique<VKTLegacyPDFLocator>(*this);
}

bool VKTLegacyPDFLocator::isEqual(const VKTLocator *other) const
{
    if (other == this)
        return true;
    // Requires the same dynamic type and answers false for anything else, whereas the relation
    // methods throw.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    const auto *o = static_cast<const VKTLegacyPDFLocator *>(other);
    return equalLists(m_textLocators, o->m_textLocators)
        && equalLists(m_rectLocators, o->m_rectLocators);
}

size_t VKTLegacyPDFLocator::hash() const
{
    // Both list hashes follow equalLists, so equal composites have equal hashes.
    return listHash(m_textLocators) ^ listHash(m_rectLocators);
}

const VKTLegacyPDFLocator &VKTLegacyPDFLocator::otherComposite(const VKTLocator *other) const
{
    // A null argument fails the dynamic_cast and throws too. Callers rely on this check before
    // they touch the lists of the other composite.
    if (!isOfReceiverClass(other))
        throw badComparisonException(other);
    return *static_cast<const VKTLegacyPDFLocator *>(other);
}

// Lets the elements decide when each side has exactly one run, or failing that exactly one
// rectangle. If both pairs exist, the text pair decides alone. No value means that the caller has
// to compare the outer runs.
template<typename Relation>
auto VKTLegacyPDFLocator::singlePairAnswer(const VKTLegacyPDFLocator &o, Relation relation) const
    -> std::optional<decltype(relation(std::declval<const VKTLocator &>(), nullptr))>
{
    if (textCount() == 1 && o.textCount() == 1)
        return relation(m_textLocators->front(), &o.m_textLocators->front());
    if (rectCount() == 1 && o.rectCount() == 1)
        return relation(m_rectLocators->front(), &o.m_rectLocators->front());
    return std::nullopt;
}

// Collects the first and last run of this composite, then the first and last of the other. There
// is no value unless both sides have text.
std::optional<VKTLegacyPDFLocator::OuterRuns>
VKTLegacyPDFLocator::outerRuns(const VKTLegacyPDFLocator &o) const
{
    if (textCount() == 0 || o.textCount() == 0)
        return std::nullopt;
    return OuterRuns { *firstTextLocatorOfPDFLocator(*this), *lastTextLocatorOfPDFLocator(*this),
                       *firstTextLocatorOfPDFLocator(o), *lastTextLocatorOfPDFLocator(o) };
}

bool VKTLegacyPDFLocator::isEquivalentToLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    const VKTLegacyPDFLocator &o = otherComposite(other);
    // The order of the elements does not matter, unlike in isEqual. The counts are compared first,
    // so differing lengths are settled without looking at elements.
    return textCount() == o.textCount() && rectCount() == o.rectCount()
        && eachHasAnEquivalent(m_textLocators, o.m_textLocators)
        && eachHasAnEquivalent(m_rectLocators, o.m_rectLocators);
}

bool VKTLegacyPDFLocator::enclosesLocator(const VKTLocator *other) const
{
    if (other == this)
        return true;
    const VKTLegacyPDFLocator &o = otherComposite(other);
    // The condition tests whether there was a single pair, not what it answered, so a false answer
    // from the elements is returned as well.
    if (const auto single = singlePairAnswer(
            o, [](const VKTLocator &a, const VKTLocator *b) { return a.enclosesLocator(b); }))
        return *single;
    const auto runs = outerRuns(o);
    return runs && startsStrictlyBefore(runs->fs, runs->fo)
        && (runs->ls.pageIndex() > runs->lo.pageIndex()
            || (runs->ls.pageIndex() == runs->lo.pageIndex() && runs->ls.max() >= runs->lo.max()));
}

bool VKTLegacyPDFLocator::overlapsAtLocatorStart(const VKTLocator *other) const
{
    if (other == this)
        return true;
    const VKTLegacyPDFLocator &o = otherComposite(other);
    if (const auto single = singlePairAnswer(o, [](const VKTLocator &a, const VKTLocator *b) {
            return a.overlapsAtLocatorStart(b);
        }))
        return *single;
    const auto runs = outerRuns(o);
    // With several runs, a composite from 20 to 40 overlaps the start of one that begins at 30 on
    // the same page. If it ended exactly at 30, the two would only touch, which does not count.
    return runs && startsStrictlyBefore(runs->fs, runs->fo)
        && (runs->ls.pageIndex() > runs->fo.pageIndex()
            || (runs->ls.pageIndex() == runs->fo.pageIndex()
                && runs->ls.max() > runs->fo.location()));
}

bool VKTLegacyPDFLocator::overlapsAtLocatorEnd(const VKTLocator *other) const
{
    if (other == this)
        return true;
    const VKTLegacyPDFLocator &o = otherComposite(other);
    if (const auto single = singlePairAnswer(
            o, [](const VKTLocator &a, const VKTLocator *b) { return a.overlapsAtLocatorEnd(b); }))
        return *single;
    const auto runs = outerRuns(o);
    if (!runs)
        return false;
    // Strict as well: a start exactly at the end of the other composite is no overlap.
    const bool startsBeforeItsEnd = runs->fs.pageIndex() < runs->lo.pageIndex()
        || (runs->fs.pageIndex() == runs->lo.pageIndex() && runs->fs.location() < runs->lo.max());
    const bool endsAfterIt = runs->ls.pageIndex() > runs->lo.pageIndex()
        || (runs->ls.pageIndex() == runs->lo.pageIndex() && runs->ls.max() > runs->lo.max());
    return startsBeforeItsEnd && endsAfterIt;
}

VKTComparisonResult VKTLegacyPDFLocator::distanceToLocator(const VKTLocator *other) const
{
    if (other == this)
        return VKTComparisonResultMake(0, 0);
    const VKTLegacyPDFLocator &o = otherComposite(other);
    if (const auto single = singlePairAnswer(
            o, [](const VKTLocator &a, const VKTLocator *b) { return a.distanceToLocator(b); }))
        return *single;
    const auto runs = outerRuns(o);
    if (!runs)
        return VKTComparisonResultMake(qint64(notFound), notFound);
    const auto &[fs, ls, fo, lo] = *runs;
    // Locations on different pages cannot be subtracted, so only the order is given: this
    // composite on page 5 and the other ending on page 3 answer 1 with the distance notFound.
    if (fs.pageIndex() > lo.pageIndex())
        return VKTComparisonResultMake(1, notFound);
    if (ls.pageIndex() < fo.pageIndex())
        return VKTComparisonResultMake(-1, notFound);
    if (fs.pageIndex() == lo.pageIndex())
        return fs.location() >= lo.max() ? VKTComparisonResultMake(1, fs.location() - lo.max())
                                         : VKTComparisonResultMake(-2, 0);
    // Here this composite starts on an earlier page than the one the other ends on. If it ends on
    // page 2 at 40 and the other starts there at 55, the answer is -1 with distance 15.
    if (ls.pageIndex() == fo.pageIndex())
        return fo.location() >= ls.max() ? VKTComparisonResultMake(-1, fo.location() - ls.max())
                                         : VKTComparisonResultMake(-2, 0);
    return VKTComparisonResultMake(-2, 0);
}

bool VKTLegacyPDFLocator::hasZeroSize() const
{
    // Holds for any content, so even a composite with two empty lists does not report zero size.
    return false;
}
