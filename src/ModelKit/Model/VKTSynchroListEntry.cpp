/*
 * Reads, writes and validates the two locators of an alignment point. The stored form is a byte
 * record, and the object accessors convert it on each call, so no locator is cached here. Which
 * locator belongs to which document is decided purely by the document's place in the synchro list,
 * both for lookup and for validation; reordering the documents therefore changes the meaning of
 * existing entries.
 */
#include "ModelKit/Model/VKTSynchroListEntry.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/VKTModelErrors.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

using namespace Qt::StringLiterals;

namespace {

// The validators are registered as a side effect of initializing this constant, which happens once
// per program run.
const bool synchroListEntryValidatorsRegistered = [] {
    Platform::ManagedObject::registerKeyValidator<VKTSynchroListEntry>(
        VKTSynchroListEntryAttributes::locator1(), &VKTSynchroListEntry::validateLocator1);
    Platform::ManagedObject::registerKeyValidator<VKTSynchroListEntry>(
        VKTSynchroListEntryAttributes::locator2(), &VKTSynchroListEntry::validateLocator2);
    return true;
}();

VKTLocatorPtr synchroListEntryLocator(const QByteArray &record)
{
    // An empty record means that no locator is set, so it is answered here without asking the
    // transformer.
    if (record.isEmpty())
        return {};
    return VKTLocatorDataTransformer::locatorFromRecord(record);
}

} // namespace

const Platform::ObjectClass &VKTSynchroListEntry::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTSynchroListEntry>(u"VKTSynchroListEntry"_s)
              .readOnly(u"locator1Object"_s, &VKTSynchroListEntry::locator1Object)
              .readOnly(u"locator2Object"_s, &VKTSynchroListEntry::locator2Object)
              .affecting(u"locator1Object"_s, { VKTSynchroListEntryAttributes::locator1() })
              .affecting(u"locator2Object"_s, { VKTSynchroListEntryAttributes::locator2() })
              .build();
    return info;
}

VKTSynchroListEntry::VKTSynchroListEntry(const Platform::EntityDescription &entity)
    : _VKTSynchroListEntry(entity)
{
    // Has no effect at run time; it only marks the constant as used, since its initializer is what
    // matters.
    Q_UNUSED(synchroListEntryValidatorsRegistered);
}

VKTLocatorPtr VKTSynchroListEntry::locator1Object() const
{
    return synchroListEntryLocator(locator1());
}

void VKTSynchroListEntry::setLocator1Object(const VKTLocator *locator)
{
    setLocator1(VKTLocatorDataTransformer::recordForLocator(locator));
}

VKTLocatorPtr VKTSynchroListEntry::locator2Object() const
{
    return synchroListEntryLocator(locator2());
}

void VKTSynchroListEntry::setLocator2Object(const VKTLocator *locator)
{
    setLocator2(VKTLocatorDataTransformer::recordForLocator(locator));
}

VKTLocatorPtr VKTSynchroListEntry::locatorForDocument(const VKTDocument *document) const
{
    const VKTSynchroList *list = synchroList();
    if (!list || !document)
        return {};
    // The const_cast only satisfies the element type of the list; the document is compared by
    // pointer and not changed.
    switch (list->documents().indexOf(const_cast<VKTDocument *>(document))) {
    case 0:
        return locator1Object();
    case 1:
        return locator2Object();
    default:
        return {};
    }
}

// Scans in the same order and with the same test as VKTSynchroList::primaryDocument(), and falls
// back on the first place as that does. The two must stay in step, or primaryLocator() would
// belong to a different document than the primary one.
qsizetype VKTSynchroListEntry::primaryDocumentIndex() const
{
    const VKTSynchroList *list = synchroList();
    if (!list)
        return 0;
    const QList<VKTDocument *> documents = list->documents();
    for (qsizetype index = 0; index < documents.size(); ++index) {
        if (VKTSynchroList::isRecordingRendererType(documents.at(index)->rendererType()))
            return index;
    }
    return 0;
}

VKTLocatorPtr VKTSynchroListEntry::primaryLocator() const
{
    // With the documents ordered text, audio the index is 1, so the primary locator is locator2
    // and the secondary one is locator1; with audio first it is the other way round.
    return primaryDocumentIndex() != 0 ? locator2Object() : locator1Object();
}

VKTLocatorPtr VKTSynchroListEntry::secondaryLocator() const
{
    return primaryDocumentIndex() != 0 ? locator1Object() : locator2Object();
}

bool VKTSynchroListEntry::validateLocator1(QVariant &value, Platform::Error *error)
{
    return validateLocator(value, 0, error);
}

bool VKTSynchroListEntry::validateLocator2(QVariant &value, Platform::Error *error)
{
    return validateLocator(value, 1, error);
}

bool VKTSynchroListEntry::validateLocator(const QVariant &value, qsizetype documentIndex,
                                          Platform::Error *error) const
{
    // A value of another type leaves the record empty but does not pass as an empty locator: the
    // next test accepts only an invalid variant or an empty byte array, so the value ends in the
    // error below.
    const QByteArray record
        = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
    if (!value.isValid() || (value.typeId() == QMetaType::QByteArray && record.isEmpty()))
        return true;
    // Bytes that are no locator record suit no document.
    const VKTLocatorPtr locator = synchroListEntryLocator(record);
    const VKTSynchroList *list = synchroList();
    // value() gives null when the list has no document at this place, which makes a non-empty
    // locator fail.
    const VKTDocument *document = list ? list->documents().value(documentIndex) : nullptr;
    if (locator && document) {
        const QString rendererType = document->rendererType();
        if (dynamic_cast<const VKTTimeLocator *>(locator.get())
            && VKTSynchroList::isRecordingRendererType(rendererType))
            return true;
        if (dynamic_cast<const VKTTextLocator *>(locator.get())
            && rendererType == VKTRendererTypeText)
            return true;
    }
    if (error)
        *error = VKTModelErrors::invalidTranscriptTimestamp();
    return false;
}
