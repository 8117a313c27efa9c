#pragma once

#include "ModelKit/Model/Generated/_VKTSynchroListEntry.h"
#include "Positions/VKTLocatorDataTransformer.h"

class VKTDocument;

/*!
    \brief One alignment point of a synchro list: locator1 is a position in the list's first
    document, locator2 the matching position in its second one. Both are stored as locator
    records (VKTLocatorDataTransformer); locator1Object() and locator2Object() read them as new
    locators, and bytes that are no record read as none.

    Before a save each locator must suit its own document: a time locator in an audio or video
    document, a text locator in a text document; an empty locator always passes. Anything else,
    also a locator without a document at its position, fails with VKTModelErrorDomain 14 "An
    invalid timestamp for a transcript was created".

    \note Thread: the context's queue.
*/
class VKTSynchroListEntry : public _VKTSynchroListEntry
{
    TAVREL_OBJECT(VKTSynchroListEntry, _VKTSynchroListEntry)
public:
    explicit VKTSynchroListEntry(const Platform::EntityDescription &entity);

    VKTLocatorPtr locator1Object() const;
    void setLocator1Object(const VKTLocator *locator);
    VKTLocatorPtr locator2Object() const;
    void setLocator2Object(const VKTLocator *locator);

    // locator1 for the list's first document, locator2 for its second; none for a document at
    // any other position or not in the list.
    VKTLocatorPtr locatorForDocument(const VKTDocument *document) const;
    // The position of the list's first audio or video document; 0 when there is none.
    qsizetype primaryDocumentIndex() const;
    // The locator in the recording: locator2 when primaryDocumentIndex() is not 0, else locator1.
    VKTLocatorPtr primaryLocator() const;
    VKTLocatorPtr secondaryLocator() const;

    // The per-key validations of "locator1" and "locator2" (\a value holds the record).
    bool validateLocator1(QVariant &value, Platform::Error *error);
    bool validateLocator2(QVariant &value, Platform::Error *error);

private:
    bool validateLocator(const QVariant &value, qsizetype documentIndex,
                         Platform::Error *error) const;
};
