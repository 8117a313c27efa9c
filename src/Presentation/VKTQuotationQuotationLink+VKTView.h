#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class VKTQuotationQuotationLink;

/*!
    \brief The presentation of quotation-quotation links: the display name that reads source,
    relation and target with the quotations' numbers, and the icon.

    \note Thread: the link's context's queue.
*/
namespace VKTQuotationQuotationLinkView {

// The source quotation's documentAndQuotationNumberAndName, one space, the relation's name, one
// space, the target's; a missing part is the empty text, both spaces stay.
QString displayName(const VKTQuotationQuotationLink &link);
// "VKTNewIcon_Link_QuotationQuotation[_Commented]", 16 × 16.
QImage iconImage(const VKTQuotationQuotationLink &link);
QString iconName(const VKTQuotationQuotationLink &link);

QStringList keyPathsForValuesAffectingKey(const QString &key);

} // namespace VKTQuotationQuotationLinkView
