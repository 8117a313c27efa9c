#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTMemo;
class VKTQuotation;
class VKTTag;

/*!
    \brief A quotation inside its layer ("quotation"): users, dates, guid, number, the escaped
    name unless it is empty; its comments, then the "location" wrapper holding its position
    (the empty position when it has no locator).

    A locator kind that the file has no position for (the code-unit text locator, the legacy
    PDF locators) stops the export with "item does not conform to VKTHPRXExportable protocol",
    naming the quotation, instead of a file that loses the position.
*/
class VKTHPRXQuotationElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXQuotationElement(VKTQuotation *quotation);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
    QList<VKTHPRXExportablePtr>
    childrenForExportSession(VKTHPRXExportSession &session) const override;
};

/*!
    \brief A code of the codes section ("tag"): the escaped name (always, possibly empty), users,
    dates, guid; "color" when its colour is one of the colours section's (else left out, logged
    at the info level "No ColorID found for color in %@"); "queryTerm" with the query-term
    container's ID for a smart code.
*/
class VKTHPRXTagElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXTagElement(VKTTag *tag);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};

/*!
    \brief A memo of the memos section ("memo"): the escaped name (always), users, dates, guid,
    its content handle's ID as "content", and "type" with the ID of the memo type of its type
    text (a memo without one has the memo type of the empty text).
*/
class VKTHPRXMemoElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXMemoElement(VKTMemo *memo);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};
