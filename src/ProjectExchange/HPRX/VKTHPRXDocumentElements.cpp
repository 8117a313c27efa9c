/*
 * Turns media, documents and layers into export elements that take their names and attributes from
 * the session's definition. A document hands out its layers as child elements and a layer its
 * quotations, so the tree unfolds one level per childrenForExportSession() call. Deleted children
 * are left out, and the rest are sorted so that the output does not depend on the order in which
 * the model holds them. References to a content handle or a medium are written as session IDs,
 * under conditions checked here.
 */
#include "ProjectExchange/HPRX/VKTHPRXDocumentElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ProjectExchange/HPRX/VKTHPRXEntityElements.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

VKTHPRXMediumElement::VKTHPRXMediumElement(VKTMedium *medium)
    : VKTHPRXModelObjectElement(medium)
{ }

QString VKTHPRXMediumElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kMedium();
}

VKTHPRXAttributes
VKTHPRXMediumElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    // The cast relies on the constructor, which accepts nothing but a VKTMedium; the other
    // elements in their turn rely on theirs.
    auto *medium = static_cast<VKTMedium *>(object());
    VKTContentHandle *handle = medium->contentHandle();
    // Handle and main content may both be missing. The attributes that need them are checked one
    // by one, so such a medium still gets its GUID and name.
    const VKTContent *main = handle ? handle->mainContent() : nullptr;
    VKTHPRXAttributes attributes;
    // Only a handle that the contents section writes: a reference must resolve.
    if (session.writesContentHandle(handle))
        attributes.append({ names.attContent(), session.HPRXIDForElement(handle) });
    if (main)
        attributes.append(
            { names.attExtension(),
              VKTAdditions::vkt_stringByAddingXMLEscapes(main->extension().toLower()) });
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(medium->uuidData()));
    const QString name
        = VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(medium->name());
    // The cleaned text is tested, not the stored name, so a name that cleaning leaves empty gets
    // no attribute either.
    if (!name.isEmpty())
        attributes.append({ names.attName(), name });
    // Written only when true; content that is not linked, or a medium without main content, simply
    // has no such attribute.
    if (main && main->isLinked())
        attributes.append({ names.attContentLinked(), u"true"_s });
    return attributes;
}

VKTHPRXDocumentElement::VKTHPRXDocumentElement(VKTDocument *document)
    : VKTHPRXModelObjectElement(document)
{ }

QString VKTHPRXDocumentElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    const auto *document = static_cast<VKTDocument *>(object());
    // The renderer type decides the element's name here and, in the attributes, whether a medium
    // is referenced at all: a geo document never names one.
    return document->rendererType() == VKTRendererTypeGeo ? session.HPRXDefinition().kGeoDocument()
                                                          : session.HPRXDefinition().kDocument();
}

VKTHPRXAttributes
VKTHPRXDocumentElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *document = static_cast<VKTDocument *>(object());
    VKTHPRXAttributes attributes;
    addText(attributes, names.attName(), document->name());
    addEntityHead(attributes, session, document);
    attributes.append({ names.attNumber(), QString::number(document->numberValue()) });
    addEntityOwners(attributes, session, document);
    VKTMedium *medium = document->medium();
    if (document->rendererType() != VKTRendererTypeGeo && medium && !medium->isDeleted()) {
        const QString id = session.HPRXIDForElement(medium);
        // An empty ID would give a reference that points to nothing, so the attribute is left out
        // and the document is still written.
        if (!id.isEmpty())
            attributes.append({ names.attMedium(), id });
    }
    // A coordinate that is no number ("nan", "inf") is no place, and the file's six-decimal
    // form cannot hold it: the pair is written only when both are finite.
    if (!document->latitude().isNull() && !document->longitude().isNull()
        && std::isfinite(document->latitudeValue()) && std::isfinite(document->longitudeValue())) {
        // QString::number() uses the C locale, so the decimal separator is a point whatever the
        // user's settings. The fixed form pads and rounds to six places: 52.5 becomes "52.500000".
        attributes.append(
            { names.attLatitude(), QString::number(document->latitudeValue(), 'f', 6) });
        attributes.append(
            { names.attLongitude(), QString::number(document->longitudeValue(), 'f', 6) });
    }
    return attributes;
}

QList<VKTHPRXExportablePtr>
VKTHPRXDocumentElement::childrenForExportSession(VKTHPRXExportSession &) const
{
    auto *document = static_cast<VKTDocument *>(object());
    // The layers are gathered in a list of their own, so filtering and sorting leave the
    // document's collection as it is.
    QList<VKTLayer *> layers;
    for (VKTLayer *layer : document->layers())
        if (layer && !layer->isDeleted())
            layers.append(layer);
    // By name in plain string order; equal names by UUID.
    std::sort(layers.begin(), layers.end(), [](const VKTLayer *a, const VKTLayer *b) {
        const int byName = QString::compare(a->name(), b->name(), Qt::CaseSensitive);
        // The UUID decides between equal names because std::sort is not stable: without it two
        // layers called "A" could change places from one export to the next.
        return byName != 0 ? byName < 0 : entityUUIDText(a) < entityUUIDText(b);
    });
    QList<VKTHPRXExportablePtr> children;
    // Only the wrappers are made here; a layer's own quotations are gathered when that layer
    // element is asked for its children.
    for (VKTLayer *layer : std::as_const(layers))
        children.append(std::make_shared<VKTHPRXLayerElement>(layer));
    return children;
}

VKTHPRXLayerElement::VKTHPRXLayerElement(VKTLayer *layer)
    : VKTHPRXModelObjectElement(layer)
{ }

QString VKTHPRXLayerElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kLayer();
}

VKTHPRXAttributes
VKTHPRXLayerElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    auto *layer = static_cast<VKTLayer *>(object());
    VKTHPRXAttributes attributes;
    // Same sequence as for a document (name, head, owners), without the number, medium and
    // coordinates that only documents carry.
    addText(attributes, session.HPRXDefinition().attName(), layer->name());
    addEntityHead(attributes, session, layer);
    addEntityOwners(attributes, session, layer);
    return attributes;
}

QList<VKTHPRXExportablePtr>
VKTHPRXLayerElement::childrenForExportSession(VKTHPRXExportSession &) const
{
    auto *layer = static_cast<VKTLayer *>(object());
    QList<VKTQuotation *> quotations;
    // Null entries and deleted quotations are dropped before sorting, since the comparison below
    // dereferences both of its arguments.
    for (VKTQuotation *quotation : layer->quotations())
        if (quotation && !quotation->isDeleted())
            quotations.append(quotation);
    // Ordered by number, with the UUID text deciding between equal numbers. Quotations 3 (UUID
    // B…), 1 (C…) and 3 (A…) come out as 1 (C…), 3 (A…), 3 (B…). Both steps use a plain "less
    // than", as std::sort needs a comparison that is false for equal elements.
    std::sort(quotations.begin(), quotations.end(),
              [](const VKTQuotation *a, const VKTQuotation *b) {
                  if (a->numberValue() != b->numberValue())
                      return a->numberValue() < b->numberValue();
                  return entityUUIDText(a) < entityUUIDText(b);
              });
    QList<VKTHPRXExportablePtr> children;
    for (VKTQuotation *quotation : std::as_const(quotations))
        children.append(std::make_shared<VKTHPRXQuotationElement>(quotation));
    return children;
}
