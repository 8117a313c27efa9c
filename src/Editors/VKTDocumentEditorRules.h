#pragma once

#include <QList>
#include <QVariant>

#include <optional>

class VKTDocument;
class VKTLayer;
class VKTQuotation;

/*!
    The rules of a document editor that need no widget: the first division of its split view,
    which restored divider positions it accepts, the order of layers and quotations, the layer it
    selects and what stays of a selection.

    \note Main thread (the objects are the main context's).
*/
namespace VKTDocumentEditorRules {

inline constexpr double DocumentItemMinLength = 300.0;
inline constexpr double MarginItemMinLength = 100.0;
inline constexpr double PreferredDocumentWidth = 500.0;

// The width of the document pane in a split view \a splitWidth wide: min(500, width − 100), 500
// when that is not a number.
double initialDocumentWidth(double splitWidth);

// A restored "MarginPosition" for a split view whose divider may lie in 0…\a extent: nothing for
// a value that is not a number (of another type, NaN, infinite), negative or beyond the extent.
std::optional<double> restorableMarginPosition(const QVariant &value, double extent);

// Layers and quotations by creation date ascending, then name ascending.
QList<VKTLayer *> sortedLayers(QList<VKTLayer *> layers);
QList<VKTQuotation *> sortedQuotations(QList<VKTQuotation *> quotations);

// The layer an editor shows: \a current while it is among \a layers; otherwise the first layer in
// order that has quotations, else the first layer, else none.
VKTLayer *selectedLayer(VKTLayer *current, const QList<VKTLayer *> &layers);

// The quotations of \a selected that are in \a current, in the order of \a selected.
QList<VKTQuotation *> keptSelection(const QList<VKTQuotation *> &selected,
                                    const QList<VKTQuotation *> &current);

// The quotations of \a quotations whose layer belongs to \a document, in their order.
QList<VKTQuotation *> quotationsOfDocument(const QList<VKTQuotation *> &quotations,
                                           const VKTDocument *document);

} // namespace VKTDocumentEditorRules
