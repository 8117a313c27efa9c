#pragma once

#include "ModelKit/Model/Generated/_VKTQuotation.h"
#include "ModelKit/Model/VKTSortedLinks.h"
#include "Positions/VKTLocatorDataTransformer.h"

/*!
    \brief A quotation: a located segment of a document, held by one of the document's layers.

    The stored "locator" holds the locator record (VKTLocatorDataTransformer); locatorObject()
    reads it as a new locator and setLocatorObject() writes the record of one. Bytes that are no
    locator record read as no locator, and nothing stored is changed by the read.

    A quotation shows its name, else its cleaned excerpt, else its time range or geographic
    position, else "Quotation <document number>:<number>" (displayName()). Quotations order by
    their document's number, then by their own.

    Its number is validated when the context saves: with extended validations on, a number that
    another quotation of the same document (its layer; saved or not) carries fails with
    VKTModelErrorDomain 4 "Quotation \"%@\" has a non unique number"; other documents number
    their own quotations. Within one save the numbers are counted once (VKTEntityNumberCounts,
    scoped by "layer"), as for documents.

    The sorted link lists are sorted anew on every call; the directed-link lists built from them
    are cached per kind, and the identical list is handed out again while the links and their
    order are unchanged (VKTLink::directedLinksForLinks). A quotation that never had links of a
    kind answers the empty list.

    \note Thread: the context's queue.
*/
class VKTQuotation : public _VKTQuotation
{
    TAVREL_OBJECT(VKTQuotation, _VKTQuotation)
public:
    using _VKTQuotation::_VKTQuotation;

    QList<VKTQuotationNode *> allRepresentingNodes() const { return nodes(); }

    // The locator of the stored record, or null (no record, or bytes that are none).
    VKTLocatorPtr locatorObject() const;
    // Stores the record of \a locator; null, or a kind without a record, stores no locator.
    void setLocatorObject(const VKTLocator *locator);
    // The locator of a stored record (a row's "locator" value), or null.
    static VKTLocatorPtr locatorFromRecord(const QVariant &record);

    // The text that shows the quotation. Observers of "displayName" hear changes of "name",
    // "truncatedTextContent", "locator" and of the numbers its last form shows ("number",
    // "layer.document.number").
    QString displayName() const;
    // Renames from an edited display text: the stored excerpt itself clears the name.
    void setDisplayName(const QString &text);

    // By the document's number (0 without layer or document), then by number; -1, 0 or 1.
    int compare(const VKTEntity &other) const override;

    bool validateNumber(QVariant &value, Platform::Error *error);

    // Codings by the code's name, then by the creating user's name (both localized, case
    // insensitive).
    QList<VKTLink *> sortedLinksFromTags() const;
    // Memo links by the memo's name, then by the creating user's name.
    QList<VKTLink *> sortedLinksFromMemos() const;
    // Incoming quotation links by the source's document number, its number, then the creating
    // user's name.
    QList<VKTLink *> sortedLinksFromQuotations() const;
    // Outgoing quotation links by creation date.
    QList<VKTLink *> sortedLinksToQuotations() const;

    // The sorted links, each seen from this quotation (forward only for linksToQuotations).
    VKTLink::DirectedLinks sortedDirectedLinksFromTags();
    VKTLink::DirectedLinks sortedDirectedLinksFromMemos();
    VKTLink::DirectedLinks sortedDirectedLinksFromQuotations();
    VKTLink::DirectedLinks sortedDirectedLinksToQuotations();

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;

private:
    VKTSortedLinks::DirectedLinkCache m_fromTags;
    VKTSortedLinks::DirectedLinkCache m_fromMemos;
    VKTSortedLinks::DirectedLinkCache m_fromQuotations;
    VKTSortedLinks::DirectedLinkCache m_toQuotations;
};
