/*
 * Computes the names, numbers, icons and types under which a quotation is shown, and sorts
 * quotations by document number and then quotation number. Most values start from the quotation's
 * layer and its document, either of which may be missing, and the helpers at the top turn that
 * case into a null pointer or the number 0. The richer names are put together from the simpler
 * ones, and keyPathsForValuesAffectingKey describes these dependencies for observers. The bulk
 * sort takes its numbers from the same sort key that a single sortable object yields, so both ways
 * of ordering agree.
 */
#include "Presentation/VKTQuotation+VKTView.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Presentation/VKTDocument+VKTView.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTPresentationSupport_p.h"
#include "Presentation/VKTValueTransformerText_p.h"
#include "Query/VKTQuotation+VKTQueries.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <typeinfo>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Null when the quotation has no layer or the layer has no document; callers have to test for it.
VKTDocument *quotationViewDocument(const VKTQuotation &quotation)
{
    const VKTLayer *layer = quotation.layer();
    return layer ? layer->document() : nullptr;
}

quint64 quotationViewDocumentNumber(const VKTQuotation &quotation)
{
    const VKTDocument *document = quotationViewDocument(quotation);
    return document ? document->numberValue() : 0;
}

// The icon kind of each renderer type; PDF depends on the locator and anything else is generic.
struct QuotationViewIconKind
{
    const QString &rendererType;
    const char16_t *kind;
};

// Sets generic only when no kind fits, which iconName uses to leave out the commented variant. A
// PDF quotation is settled before the table is consulted, because its kind hangs on the locator
// and not on the renderer type alone.
QString quotationViewIconKind(const VKTQuotation &quotation, bool *generic)
{
    const VKTDocument *document = quotationViewDocument(quotation);
    const QString type = document ? document->rendererType() : QString();
    *generic = false;
    if (type == VKTRendererTypePDF) {
        const VKTLocatorPtr locator = quotation.locatorObject();
        const VKTLocator *kind = locator.get();
        // The exact type is compared, so a class derived from the PDF text locator counts as
        // Graphic. The null test has to come first, since typeid on a dereferenced null pointer
        // throws.
        const bool text = kind && typeid(*kind) == typeid(VKTPDFTextLocator);
        return text ? u"Text"_s : u"Graphic"_s;
    }
    static const QuotationViewIconKind kinds[] = {
        { VKTRendererTypeImage, u"Graphic" }, { VKTRendererTypeVideo, u"Video" },
        { VKTRendererTypeAudio, u"Audio" },   { VKTRendererTypeGeo, u"Geo" },
        { VKTRendererTypeText, u"Text" },
    };
    for (const QuotationViewIconKind &entry : kinds) {
        // A null type equals an empty string in Qt, so it is excluded explicitly and a quotation
        // without a document ends up generic.
        if (!type.isNull() && type == entry.rendererType)
            return QString::fromUtf16(entry.kind);
    }
    *generic = true;
    return u"Generic"_s;
}

// Sorting comes before joining because a set has no dependable order, and the text would otherwise
// vary between calls. Without default descriptors the sort receives an empty order.
QString quotationViewJoinedTitles(const QSet<VKTEntity *> &tags)
{
    const QList<Platform::SortDescriptor> order
        = VKTEntityGroupings::defaultSortDescriptorsForResultType(
              VKTResultTypeWithEntityType(VKTEntityTypeTag))
              .value_or(QList<Platform::SortDescriptor>());
    QStringList titles;
    for (const VKTEntity *tag : VKTPresentationSupport::sortedEntities(tags, order))
        titles.append(VKTEntityView::titleForEntity(tag));
    return titles.join(u", "_s);
}

} // namespace

namespace VKTQuotationView {

QString numberAndName(const VKTQuotation &quotation)
{
    return VKTPresentationSupport::paddedEntityNumber(quotation.numberValue()) + u" : "_s
        + quotation.displayName();
}

QString documentAndQuotationNumber(const VKTQuotation &quotation)
{
    return u"%1:%2"_s.arg(quotationViewDocumentNumber(quotation)).arg(quotation.numberValue());
}

QString documentAndQuotationNumberAndName(const VKTQuotation &quotation)
{
    return documentAndQuotationNumber(quotation) + u" : "_s + quotation.displayName();
}

// Hands over the numbers as stored. A missing document passes an invalid variant, which the
// sortable object counts as 0, so such quotations come before those of documents numbered from 1.
VKTQuotationSortableObject sortableObject(const VKTQuotation &quotation)
{
    const VKTDocument *document = quotationViewDocument(quotation);
    return VKTQuotationSortableObject(document ? document->number() : QVariant(),
                                      quotation.number());
}

// Extracts each key once, sorts the plain numbers and then takes the objects back out, so that no
// comparison has to read the model. Quotations 2:10, 2:9 and 1:30 come out as 1:30, 2:9, 2:10. A
// null entry fails like an object of another class and makes the whole answer none.
std::optional<QList<Platform::ManagedObject *>>
sortedBySortableObject(const QList<Platform::ManagedObject *> &objects)
{
    struct Keyed
    {
        quint64 document;
        quint64 number;
        Platform::ManagedObject *object;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(objects.size()));
    // Keyed by layer, so the step to the document is made once per layer. Quotations without a
    // layer share the entry of the null pointer, which holds an invalid variant.
    QHash<const VKTLayer *, QVariant> documentNumbers;
    for (Platform::ManagedObject *object : objects) {
        // A fetch of quotations makes quotations: the exact type is checked first, a cast
        // through the hierarchy only for anything else.
        const auto *quotation = object && typeid(*object) == typeid(VKTQuotation)
            ? static_cast<const VKTQuotation *>(object)
            : dynamic_cast<const VKTQuotation *>(object);
        if (!quotation)
            return std::nullopt;
        const VKTLayer *layer = quotation->layer();
        auto found = documentNumbers.constFind(layer);
        if (found == documentNumbers.constEnd()) {
            const VKTDocument *document = layer ? layer->document() : nullptr;
            found = documentNumbers.insert(layer, document ? document->number() : QVariant());
        }
        // The numbers as the key's bytes hold them, so that both orders agree.
        const QByteArray key = VKTQuotationSortableObject(*found, quotation->number()).sortKey();
        // The key is 16 bytes, the document's number in the first eight and the quotation's in the
        // last eight, both big-endian.
        keyed.push_back({ qFromBigEndian<quint64>(key.constData()),
                          qFromBigEndian<quint64>(key.constData() + 8), object });
    }
    // The sort must be stable, because quotations with equal numbers keep the order in which they
    // were given.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.document != b.document ? a.document < b.document : a.number < b.number;
    });
    QList<Platform::ManagedObject *> sorted;
    sorted.reserve(objects.size());
    for (const Keyed &entry : keyed)
        sorted.append(entry.object);
    return sorted;
}

// The commented variant needs both a known kind and comments that are not empty.
QString iconName(const VKTQuotation &quotation)
{
    bool generic = false;
    const QString kind = quotationViewIconKind(quotation, &generic);
    return VKTEntityIcons::iconName(u"Quotation_"_s + kind, false,
                                    !generic && !quotation.comments().isEmpty(), false);
}

QImage iconImage(const VKTQuotation &quotation)
{
    return VKTEntityIcons::namedIcon(iconName(quotation));
}

Platform::AttributedString attributedName(const VKTQuotation &quotation)
{
    return VKTPresentationSupport::attributedNumberAndName(
        u"%1:%2 "_s.arg(quotationViewDocumentNumber(quotation)).arg(quotation.numberValue()),
        quotation.displayName());
}

QString tagsAsString(VKTQuotation &quotation)
{
    return quotationViewJoinedTitles(VKTQuotationQueries::linkedWithTags(&quotation));
}

QString validTagsAsString(VKTQuotation &quotation)
{
    return quotationViewJoinedTitles(VKTQuotationQueries::validLinkedWithTags(&quotation));
}

QString contentType(const VKTQuotation &quotation)
{
    const VKTDocument *document = quotationViewDocument(quotation);
    return document ? VKTDocumentView::contentType(*document) : QString();
}

QString rendererType(const VKTQuotation &quotation)
{
    const VKTDocument *document = quotationViewDocument(quotation);
    return document ? document->rendererType() : QString();
}

// Without a type the transformer is not asked, and the result is an empty text rather than a null
// one.
QString localizedRendererType(const VKTQuotation &quotation)
{
    const QString type = rendererType(quotation);
    if (type.isNull())
        return u""_s;
    return VKTValueTransformerText::transformedText(
        VKTValueTransformerText::rendererTypeTransformerName, type);
}

// A derived key may name another derived key: documentAndQuotationNumberAndName points to
// documentAndQuotationNumber, which in turn points to the two numbers. When a value here starts to
// read another attribute, its key path belongs in this list too. Unknown keys yield an empty list.
QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    if (key == u"numberAndName"_s)
        return { u"number"_s, u"displayName"_s };
    if (key == u"documentAndQuotationNumber"_s || key == u"sortableObject"_s)
        return { u"number"_s, u"layer.document.number"_s };
    if (key == u"documentAndQuotationNumberAndName"_s)
        return { u"documentAndQuotationNumber"_s, u"displayName"_s };
    if (key == u"iconImage"_s)
        return { u"comments"_s };
    if (key == u"attributedName"_s)
        return { u"number"_s, u"layer.document.number"_s, u"displayName"_s };
    if (key == u"tagsAsString"_s)
        return { u"linkedWithTags"_s };
    if (key == u"validTagsAsString"_s)
        return { u"validLinkedWithTags"_s };
    if (key == u"contentType"_s)
        return { u"layer.document.contentType"_s };
    if (key == u"rendererType"_s)
        return { u"layer.document.rendererType"_s };
    if (key == u"localizedRendererType"_s)
        return { u"rendererType"_s };
    return {};
}

} // namespace VKTQuotationView
