#pragma once

#include "Presentation/VKTQuotationSortableObject.h"

#include "Platform/Text/AttributedString.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class VKTQuotation;

namespace Platform {
class ManagedObject;
}

/*!
    \brief The presentation of quotations: the numbered names, the sortable number pair, the icon
    by the document's kind, the attributed name of lists and inspectors, the codes as one text,
    and the document's content and renderer types. Every value is computed from the stored
    quotation on each request.

    A quotation without layer or document shows the document number 0 and has no content or
    renderer type; an absent display name counts as the empty text.

    \note Thread: the quotation's context's queue.
*/
namespace VKTQuotationView {

// The quotation number filled up to four characters with U+2007 FIGURE SPACE in front, " : " and
// the display name.
QString numberAndName(const VKTQuotation &quotation);
// "<document number>:<quotation number>", unformatted: "12:3".
QString documentAndQuotationNumber(const VKTQuotation &quotation);
// documentAndQuotationNumber(), " : " and the display name.
QString documentAndQuotationNumberAndName(const VKTQuotation &quotation);
// The document's number and the quotation's number.
VKTQuotationSortableObject sortableObject(const VKTQuotation &quotation);
// \a objects in the order of their "sortableObject" keys (the default order of quotations), equal
// keys in the order given: the same order as a sort by that key, read without the key-value path
// and with each layer's document number read once for all its quotations. None when one of
// \a objects is not a quotation.
std::optional<QList<Platform::ManagedObject *>>
sortedBySortableObject(const QList<Platform::ManagedObject *> &objects);

// "VKTNewIcon_Quotation_<Graphic|Text|Video|Audio|Geo|Generic>[_Commented]" by the document's
// renderer type (a PDF quotation is Text when its locator is exactly a PDF text locator, else
// Graphic); the generic icon has no commented variant. 16 × 16.
QImage iconImage(const VKTQuotation &quotation);
QString iconName(const VKTQuotation &quotation);
// "%lu:%lu " of the document's and the quotation's numbers in the text colour at alpha 0.6, then
// the display name; the small control font and a paragraph style that truncates in the middle
// over both.
Platform::AttributedString attributedName(const VKTQuotation &quotation);

// The titles of the linked codes in the default order of codes, joined by ", "; the valid form
// brings the query context up to date first.
QString tagsAsString(VKTQuotation &quotation);
QString validTagsAsString(VKTQuotation &quotation);

// The type identifier of the document's main content; null without one.
QString contentType(const VKTQuotation &quotation);
// The document's renderer type; null without document.
QString rendererType(const VKTQuotation &quotation);
// The renderer type as the transformer registered under "VKTRendererTypeTransformerName" names
// it (VKTValueTransformerText).
QString localizedRendererType(const VKTQuotation &quotation);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTQuotationView
