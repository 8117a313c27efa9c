#pragma once

#include "Positions/VKTLegacyPDFRectLocator.h"
#include "Positions/VKTLegacyPDFTextLocator.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

/*!
    \brief The composite PDF locator of old stores: a list of text runs and a list of page
    rectangles, each list possibly absent. It arises only when old archives are decoded; the store
    migration replaces it by pdfLocator(), a current PDF text or PDF rectangle locator.

    Its relations work on its first and last text run (firstTextLocatorOfPDFLocator() and
    lastTextLocatorOfPDFLocator()), or on the single run or rectangle when both composites have
    exactly one. It provides no startsBefore(), endsAfter() or edges: those raise "Method must be
    overridden", as the root does. Relating it to another kind raises the bad-comparison
    exception.
*/
class VKTLegacyPDFLocator : public VKTLocator
{
public:
    using TextLocators = std::vector<VKTLegacyPDFTextLocator>;
    using RectLocators = std::vector<VKTLegacyPDFRectLocator>;

    // Keeps copies of both lists; std::nullopt is an absent list.
    VKTLegacyPDFLocator(std::optional<TextLocators> textLocators,
                        std::optional<RectLocators> rectLocators);

    const std::optional<TextLocators> &textLocators() const { return m_textLocators; }
    const std::optional<RectLocators> &rectLocators() const { return m_rectLocators; }

    // The text run with the smallest page, then the smallest location (the earliest in the list
    // on a tie); null without runs.
    static const VKTLegacyPDFTextLocator *firstTextLocatorOfPDFLocator(const VKTLegacyPDFLocator &);
    // The text run with the greatest page, then the greatest end (the latest in the list on a
    // tie); null without runs.
    static const VKTLegacyPDFTextLocator *lastTextLocatorOfPDFLocator(const VKTLegacyPDFLocator &);

    // A new current locator on every call: the PDF rectangle of the one rectangle when there is
    // exactly one; else the PDF text locator from the first page's smallest location to the
    // last page's greatest end of the runs; else null, logged as "Cannot convert PDF locator: …".
    [[nodiscard]] std::unique_ptr<VKTLocator> pdfLocator() const;

    // "<VKTLegacyPDFLocator: 0x...>  (runs) / (rectangles)", "(null)" for an absent list.
    QString description() const;

    QString className() const override;
    bool isOfReceiverClass(const VKTLocator *other) const override;
    [[nodiscard]] std::unique_ptr<VKTLocator> copy() const override;
    // The same class exactly with equal lists: both absent, or both present with pairwise equal
    // elements in the same order.
    bool isEqual(const VKTLocator *other) const override;
    size_t hash() const override;

    bool enclosesLocator(const VKTLocator *other) const override;
    bool isEquivalentToLocator(const VKTLocator *other) const override;
    bool overlapsAtLocatorStart(const VKTLocator *other) const override;
    bool overlapsAtLocatorEnd(const VKTLocator *other) const override;
    VKTComparisonResult distanceToLocator(const VKTLocator *other) const override;
    // Always false.
    bool hasZeroSize() const override;

private:
    const VKTLegacyPDFLocator &otherComposite(const VKTLocator *other) const;
    size_t textCount() const { return m_textLocators ? m_textLocators->size() : 0; }
    size_t rectCount() const { return m_rectLocators ? m_rectLocators->size() : 0; }
    // The first and last runs of the receiver (fs, ls) and of the other (fo, lo).
    struct OuterRuns
    {
        const VKTLegacyPDFTextLocator &fs;
        const VKTLegacyPDFTextLocator &ls;
        const VKTLegacyPDFTextLocator &fo;
        const VKTLegacyPDFTextLocator &lo;
    };
    // The outer runs when both have text runs.
    std::optional<OuterRuns> outerRuns(const VKTLegacyPDFLocator &o) const;
    // \a relation of the single runs, else of the single rectangles, when both have exactly one.
    template<typename Relation>
    auto singlePairAnswer(const VKTLegacyPDFLocator &o, Relation relation) const
        -> std::optional<decltype(relation(std::declval<const VKTLocator &>(), nullptr))>;

    std::optional<TextLocators> m_textLocators;
    std::optional<RectLocators> m_rectLocators;
};
