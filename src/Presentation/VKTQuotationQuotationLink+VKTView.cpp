/*
 * Builds the display name and icon of a link between two quotations, taking each end's text from
 * VKTQuotationView and the relation's name from the support code shared by link views.
 */
#include "Presentation/VKTQuotationQuotationLink+VKTView.h"

#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "Presentation/VKTEntityIcons.h"
#include "Presentation/VKTLinkView_p.h"
#include "Presentation/VKTQuotation+VKTView.h"

using namespace Qt::StringLiterals;

namespace {

// A link may lack an end, so a null quotation gives an empty string instead of being dereferenced.
QString quotationLinkViewName(const VKTQuotation *quotation)
{
    return quotation ? VKTQuotationView::documentAndQuotationNumberAndName(*quotation) : QString();
}

} // namespace

namespace VKTQuotationQuotationLinkView {

QString displayName(const VKTQuotationQuotationLink &link)
{
    return quotationLinkViewName(link.source()) + u' '
        + VKTLinkViewSupport::relationName(link.relation()) + u' '
        + quotationLinkViewName(link.target());
}

// Comments that are not empty select the commented variant of the icon.
QString iconName(const VKTQuotationQuotationLink &link)
{
    return VKTEntityIcons::iconName(u"Link_QuotationQuotation"_s, false, !link.comments().isEmpty(),
                                    false);
}

QImage iconImage(const VKTQuotationQuotationLink &link)
{
    return VKTEntityIcons::namedIcon(iconName(link));
}

// Passes on the quotation key that displayName reads from both ends, so the two have to change
// together.
QStringList keyPathsForValuesAffectingKey(const QString &key)
{
    return VKTLinkViewSupport::keyPaths(key, u"documentAndQuotationNumberAndName"_s);
}

} // namespace VKTQuotationQuotationLinkView
