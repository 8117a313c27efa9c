/*
 * Describes quotations, codes and memos as export elements, each built from an element name, a
 * list of attributes and, for quotations, one child. The names come from the session's definition,
 * the IDs from the session itself, and the entries for head and owners from the shared base class.
 * Attributes are appended one after the other, so the order of the calls is the order of the list.
 * Asking for an ID can also register something in the session, so these methods are more than
 * plain reads.
 */
#include "ProjectExchange/HPRX/VKTHPRXEntityElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Log.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXLocatorElement.h"
#include "ProjectExchange/ProjectExchangeLogging.h"

using namespace Qt::StringLiterals;

namespace {

QString hprxEscaped(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(text);
}

} // namespace

VKTHPRXQuotationElement::VKTHPRXQuotationElement(VKTQuotation *quotation)
    : VKTHPRXModelObjectElement(quotation)
{ }

QString VKTHPRXQuotationElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kQuotation();
}

VKTHPRXAttributes
VKTHPRXQuotationElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    // The cast is unchecked; it holds because the constructor accepts nothing but a VKTQuotation.
    auto *quotation = static_cast<VKTQuotation *>(object());
    VKTHPRXAttributes attributes;
    addEntityHead(attributes, session, quotation);
    attributes.append({ names.attNumber(), QString::number(quotation->numberValue()) });
    addEntityOwners(attributes, session, quotation);
    // The test comes after the escaping, so a name that the escaping leaves empty is dropped as
    // well.
    if (const QString name = hprxEscaped(quotation->name()); !name.isEmpty())
        attributes.append({ names.attName(), name });
    return attributes;
}

QList<VKTHPRXExportablePtr>
VKTHPRXQuotationElement::childrenForExportSession(VKTHPRXExportSession &session) const
{
    auto *quotation = static_cast<VKTQuotation *>(object());
    const VKTLocatorPtr locator = quotation->locatorObject();
    // The failure is recorded in the session and the element simply returns no children; the
    // session keeps the first reason it gets, so of several such quotations the first one asked is
    // named.
    if (!VKTHPRXLocatorElement::isExportable(locator.get())) {
        session.recordElementFailure(
            u"item does not conform to VKTHPRXExportable protocol: "
            u"the position of quotation %1"_s.arg(session.HPRXIDForElement(quotation)));
        return {};
    }
    // The wrapper's name is the same text in every version.
    return { std::make_shared<VKTHPRXExportableCollection>(
        u"location"_s,
        QList<VKTHPRXExportablePtr> { std::make_shared<VKTHPRXLocatorElement>(locator) }) };
}

VKTHPRXTagElement::VKTHPRXTagElement(VKTTag *tag)
    : VKTHPRXModelObjectElement(tag)
{ }

QString VKTHPRXTagElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kTag();
}

VKTHPRXAttributes VKTHPRXTagElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *tag = static_cast<VKTTag *>(object());
    VKTHPRXAttributes attributes { { names.attName(), hprxEscaped(tag->name()) } };
    addEntityHead(attributes, session, tag);
    addEntityOwners(attributes, session, tag);
    if (VKTColor *color = tag->color()) {
        // Only a colour of the colours section has an element to refer to.
        if (!color->isDeleted() && session.colors().contains(color))
            attributes.append({ names.attColor(), session.HPRXIDForElement(color) });
        else if (lcProjectExchange().isInfoEnabled())
            TAVREL_LOG(lcProjectExchange, Info).noquote()
                << u"No ColorID found for color in %1"_s.arg(tag->description());
    }
    // A term the session has not met yet gets its container here, so the order in which codes are
    // asked for their attributes decides the numbers of these IDs.
    if (VKTQueryTerm *term = tag->queryTerm())
        attributes.append(
            { names.attQuery(),
              session.HPRXIDForQueryTermContainer(session.queryTermContainerForTerm(term)) });
    return attributes;
}

VKTHPRXMemoElement::VKTHPRXMemoElement(VKTMemo *memo)
    : VKTHPRXModelObjectElement(memo)
{ }

QString VKTHPRXMemoElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kMemo();
}

VKTHPRXAttributes
VKTHPRXMemoElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *memo = static_cast<VKTMemo *>(object());
    VKTHPRXAttributes attributes { { names.attName(), hprxEscaped(memo->name()) } };
    addEntityHead(attributes, session, memo);
    // A memo whose handle is gone (a damaged project) names no content.
    if (VKTContentHandle *handle = memo->contentHandle(); session.writesContentHandle(handle))
        attributes.append({ names.attContent(), session.HPRXIDForElement(handle) });
    addEntityOwners(attributes, session, memo);
    // The gathering has already registered the type texts of the memos in sorted order, so this
    // normally finds an existing entry; a text that is new would be added at the end with the next
    // number.
    attributes.append({ names.attMemoType(),
                        session.HPRXIDForMemoType(session.memoTypeForTypeString(memo->type())) });
    return attributes;
}
