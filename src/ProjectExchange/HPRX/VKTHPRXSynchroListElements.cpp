/*
 * Exports a synchro list as a small tree: the list yields two wrapper collections, one for its
 * documents and one for its entries, and each entry yields a pair of points. The list hands its
 * first two documents down to every entry, and the entry hands one to each point, because a
 * locator does not say here which document it belongs to. An entry checks both locators against
 * their documents before it creates a point, and the point's name and attributes rely on that
 * check.
 */
#include "ProjectExchange/HPRX/VKTHPRXSynchroListElements.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXLocatorElement.h"

using namespace Qt::StringLiterals;

namespace {

// Gives the name for the session's file version, or an empty string if that version has none.
QString hprxSynchroName(VKTHPRXExportSession &session, const char16_t *property)
{
    return session.HPRXDefinition().name(QString::fromUtf16(property)).value_or(QString());
}

} // namespace

VKTHPRXSynchroListElement::VKTHPRXSynchroListElement(VKTSynchroList *list)
    : VKTHPRXModelObjectElement(list)
{ }

QString VKTHPRXSynchroListElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxSynchroName(session, u"kSynchroList");
}

VKTHPRXAttributes
VKTHPRXSynchroListElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *list = static_cast<VKTSynchroList *>(object());
    VKTHPRXAttributes attributes;
    // A null name would count as missing and lose its attribute, so a string literal takes its
    // place.
    addText(attributes, names.attName(), list->name().isNull() ? u""_s : list->name());
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(list->uuidData()));
    addUser(attributes, names.attCreatingUser(), session, list->creatingUser());
    addDate(attributes, names.attCreationDate(), session, list->creationDate());
    addDate(attributes, names.attModificationDate(), session, list->modificationDate());
    addEntityOwners(attributes, session, list);
    return attributes;
}

// Deleted documents are left out of the first wrapper. The entries work from the list's first two
// documents, so a third document gets its own "synchroDoc" but no position in an entry.
QList<VKTHPRXExportablePtr>
VKTHPRXSynchroListElement::childrenForExportSession(VKTHPRXExportSession &) const
{
    auto *list = static_cast<VKTSynchroList *>(object());
    const QList<VKTDocument *> documents = list->documents();
    QList<VKTHPRXExportablePtr> docs;
    for (VKTDocument *document : documents)
        if (document && !document->isDeleted())
            docs.append(std::make_shared<VKTHPRXSynchroDocElement>(document));
    QList<VKTHPRXExportablePtr> entries;
    // Each entry pairs a position in the first document with one in the second.
    if (documents.size() >= 2)
        for (VKTSynchroListEntry *entry : list->entries())
            if (entry && !entry->isDeleted())
                entries.append(std::make_shared<VKTHPRXSynchroEntryElement>(entry, documents.at(0),
                                                                            documents.at(1)));
    // Both wrappers are returned even when they hold nothing. Their names are fixed texts here,
    // unlike the other element names, which come from the session's definition.
    return { std::make_shared<VKTHPRXExportableCollection>(u"synchroDocs"_s, docs),
             std::make_shared<VKTHPRXExportableCollection>(u"synchronizations"_s, entries) };
}

QString VKTHPRXSynchroDocElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxSynchroName(session, u"kSynchroListDocument");
}

VKTHPRXAttributes
VKTHPRXSynchroDocElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    return { { hprxSynchroName(session, u"attDocID"), session.HPRXIDForElement(m_document) } };
}

VKTHPRXSynchroEntryElement::VKTHPRXSynchroEntryElement(VKTSynchroListEntry *entry,
                                                       VKTDocument *first, VKTDocument *second)
    : VKTHPRXModelObjectElement(entry)
    , m_first(first)
    , m_second(second)
{ }

QString VKTHPRXSynchroEntryElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return hprxSynchroName(session, u"kSynchroListEntry");
}

VKTHPRXAttributes
VKTHPRXSynchroEntryElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *entry = static_cast<VKTSynchroListEntry *>(object());
    VKTHPRXAttributes attributes;
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(entry->uuidData()));
    addUser(attributes, names.attCreatingUser(), session, entry->creatingUser());
    addDate(attributes, names.attCreationDate(), session, entry->creationDate());
    addDate(attributes, names.attModificationDate(), session, entry->modificationDate());
    addEntityOwners(attributes, session, entry);
    // The name is escaped first and tested afterwards, so one that consists only of removed
    // control characters counts as empty.
    if (const QString name
        = VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(entry->name());
        !name.isEmpty())
        attributes.append({ names.attName(), name });
    return attributes;
}

// Yields both points or none. If the first locator suits its document and the second does not, the
// reason is recorded in the session and no children are returned, so no half pair is written.
QList<VKTHPRXExportablePtr>
VKTHPRXSynchroEntryElement::childrenForExportSession(VKTHPRXExportSession &session) const
{
    auto *entry = static_cast<VKTSynchroListEntry *>(object());
    // These shared pointers keep the locators alive while the loop uses their raw pointers; the
    // points then share ownership.
    const VKTLocatorPtr first = entry->locator1Object();
    const VKTLocatorPtr second = entry->locator2Object();
    for (const auto &[locator, document] :
         { std::pair { first.get(), m_first }, std::pair { second.get(), m_second } }) {
        if (const QString reason = VKTHPRXSynchroPointElement::refusal(locator, document);
            !reason.isEmpty()) {
            // Returning at once means that only the first reason found is recorded for an entry.
            session.recordElementFailure(reason);
            return {};
        }
    }
    return { std::make_shared<VKTHPRXSynchroPointElement>(first, m_first),
             std::make_shared<VKTHPRXSynchroPointElement>(second, m_second) };
}

// The locator's class decides which renderer types are acceptable. A null document is treated as
// having an empty renderer type, and a null locator fails both casts and so ends at the last
// message.
QString VKTHPRXSynchroPointElement::refusal(const VKTLocator *locator, const VKTDocument *document)
{
    const QString renderer = document ? document->rendererType() : QString();
    if (dynamic_cast<const VKTTextLocator *>(locator))
        return renderer == VKTRendererTypeText ? QString() : u"document - locator type mismatch"_s;
    if (dynamic_cast<const VKTTimeLocator *>(locator))
        return renderer == VKTRendererTypeAudio || renderer == VKTRendererTypeVideo
            ? QString()
            : u"document - locator type mismatch"_s;
    return u"VKTSynchroPoint only supports text and multimedia locators"_s;
}

// Whatever is not a text locator is named as a multimedia position, which holds because refusal
// lets only text and time locators through.
QString VKTHPRXSynchroPointElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return dynamic_cast<const VKTTextLocator *>(m_locator.get())
        ? hprxSynchroName(session, u"kTextPosition")
        : hprxSynchroName(session, u"kMultimediaPosition");
}

VKTHPRXAttributes
VKTHPRXSynchroPointElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    VKTHPRXAttributes attributes;
    // Only the start of the text range is written, as a synchro point is a position and not a
    // span. A range that starts in element 4 at offset 7 gives "4" and "7", wherever it ends.
    if (const auto *text = dynamic_cast<const VKTTextLocator *>(m_locator.get())) {
        const VKTHTMLRange range = text->HTMLRange();
        attributes.append({ hprxSynchroName(session, u"attStartSegment"),
                            QString::number(range.startLocation._elementID) });
        attributes.append({ hprxSynchroName(session, u"attStartOffset"),
                            QString::number(range.startLocation._offsetValue) });
    } else if (const auto *time = dynamic_cast<const VKTTimeLocator *>(m_locator.get())) {
        // The start time is stored as a value with a time scale, and the locator element's own
        // conversion turns the two into milliseconds, so both kinds of element agree on the
        // result.
        attributes.append({ hprxSynchroName(session, u"attStart"),
                            QString::number(VKTHPRXLocatorElement::milliseconds(
                                time->startTimeValue(), time->startTimeScale())) });
    }
    // Both kinds of position end with the document's ID, which ties the numbers above to one of
    // the list's documents.
    attributes.append(
        { hprxSynchroName(session, u"attDocID"), session.HPRXIDForElement(m_document) });
    return attributes;
}
