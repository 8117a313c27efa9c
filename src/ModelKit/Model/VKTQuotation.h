#pragma once

#include "ModelKit/Model/Generated/_VKTQuotation.h"
#include "Positions/VKTLocatorDataTransformer.h"

/*!
    \brief A quotation: a located segment of a document, held by one of the document's layers.

    The stored "locator" holds the locator record (VKTLocatorDataTransformer); locatorObject()
    reads it as a new locator and setLocatorObject() writes the record of one. Bytes that are no
    locator record read as no locator, and nothing stored is changed by the read.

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

    QStringList keyPathsForValuesAffectingValueForKey(const QString &key) const override;
};
