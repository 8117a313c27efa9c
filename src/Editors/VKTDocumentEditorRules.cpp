/*
 * Computes an editor's pane width, divider position, layer and selection from the arguments alone,
 * keeping no state between calls. Both public sorts share one template, and selectedLayer() sorts
 * first so that its fallback follows the displayed order. The two quotation filters keep their
 * input's order and do not sort.
 */
#include "Editors/VKTDocumentEditorRules.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace VKTDocumentEditorRules {

namespace {

// The sort is stable: objects with equal date and name keep their incoming order. The list is
// taken by value, so the caller's stays untouched.
template<typename T> QList<T *> sortedByCreationThenName(QList<T *> objects)
{
    std::stable_sort(objects.begin(), objects.end(), [](const T *a, const T *b) {
        const QDateTime first = a->creationDate();
        const QDateTime second = b->creationDate();
        if (first != second)
            return first < second;
        return a->name() < b->name();
    });
    return objects;
}

} // namespace

double initialDocumentWidth(double splitWidth)
{
    // A split 450 wide gives 350, and 600 or more gives 500. There is no lower bound: below 100
    // the result is negative.
    const double width = std::min(PreferredDocumentWidth, splitWidth - MarginItemMinLength);
    return std::isnan(width) ? PreferredDocumentWidth : width;
}

std::optional<double> restorableMarginPosition(const QVariant &value, double extent)
{
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Float && type != QMetaType::Int
        && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    const double position = value.toDouble();
    // Both ends are accepted: with an extent of 600, 600 passes and 600.5 does not. The negated
    // comparison also rejects every position when the extent is NaN.
    if (!std::isfinite(position) || position < 0.0 || !(position <= extent))
        return std::nullopt;
    return position;
}

QList<VKTLayer *> sortedLayers(QList<VKTLayer *> layers)
{
    return sortedByCreationThenName(std::move(layers));
}

QList<VKTQuotation *> sortedQuotations(QList<VKTQuotation *> quotations)
{
    return sortedByCreationThenName(std::move(quotations));
}

VKTLayer *selectedLayer(VKTLayer *current, const QList<VKTLayer *> &layers)
{
    const QList<VKTLayer *> ordered = sortedLayers(layers);
    // The current layer is only compared by pointer, never dereferenced, so one no longer in the
    // list simply falls through to the search.
    if (current && ordered.contains(current))
        return current;
    for (VKTLayer *layer : ordered) {
        if (!layer->quotations().isEmpty())
            return layer;
    }
    return ordered.isEmpty() ? nullptr : ordered.first();
}

QList<VKTQuotation *> keptSelection(const QList<VKTQuotation *> &selected,
                                    const QList<VKTQuotation *> &current)
{
    if (selected.isEmpty())
        return {};
    // A set keeps this linear on every context change, even with everything selected.
    const QSet<VKTQuotation *> currentSet(current.begin(), current.end());
    QList<VKTQuotation *> kept;
    for (VKTQuotation *quotation : selected) {
        if (currentSet.contains(quotation))
            kept.append(quotation);
    }
    return kept;
}

QList<VKTQuotation *> quotationsOfDocument(const QList<VKTQuotation *> &quotations,
                                           const VKTDocument *document)
{
    QList<VKTQuotation *> kept;
    // Without the test of document, a null one would match quotations whose layer has no document.
    for (VKTQuotation *quotation : quotations) {
        if (document && quotation && quotation->layer()
            && quotation->layer()->document() == document)
            kept.append(quotation);
    }
    return kept;
}

} // namespace VKTDocumentEditorRules
