// The version 2 reader's transcripts (synchro lists, their documents, entries and positions)
// and the stop and go word lists of 2.2 files.

#include "ProjectImport/VKTHPRX2Parser.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTTextImportHelper.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelObject.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTQHTML1TextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "ProjectImport/VKTHPRXRangeConverters.h"

using namespace Qt::StringLiterals;
using VKTHPRX2Support::hprx2Fill;
using VKTHPRX2Support::hprx2LenientInteger;

namespace {

QString hprx2TranscriptsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// --- Transcripts ---

void VKTHPRX2Parser::failTranscript(const QString &text)
{
    recordResult(VKTActionResult::failureWithError(contentError(262, text)));
}

void VKTHPRX2Parser::createSynchroListWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    Platform::Error error;
    VKTSynchroList *list = VKTSynchroList::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!list) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    list->setUUID(uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kSynchroList")));
    list->setName(VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName())));
    populateChangelogOfEntity(list, attributes);
    list->setProject(project());
    m_currentSynchroList = list;
    m_currentSynchroListEntry = nullptr;
}

void VKTHPRX2Parser::addDocumentToCurrentSynchroList(const QString &documentID)
{
    if (!m_currentSynchroList) {
        failTranscript(u"Cannot add document to non-existing synchro list"_s);
        return;
    }
    VKTDocument *document = m_documents.value(documentID);
    if (!document) {
        failTranscript(u"Could not find document for synchroList"_s);
        return;
    }
    QList<VKTDocument *> documents = m_currentSynchroList->documents();
    if (!documents.contains(document)) {
        documents.append(document);
        m_currentSynchroList->setDocuments(documents);
    }
}

void VKTHPRX2Parser::createSynchroListEntryWithAttributes(const Attributes &attributes)
{
    if (!m_currentSynchroList)
        return;
    const VKTHPRXDefinition &names = HPRXDefinition();
    Platform::Error error;
    VKTSynchroListEntry *entry = VKTSynchroListEntry::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!entry) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    populateChangelogOfEntity(entry, attributes);
    entry->setName(
        VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName())));
    entry->setSynchroList(m_currentSynchroList);
    m_currentSynchroListEntry = entry;
}

void VKTHPRX2Parser::clearCurrentSynchroList()
{
    m_currentSynchroList = nullptr;
    m_currentSynchroListEntry = nullptr;
}

void VKTHPRX2Parser::clearCurrentSynchroListEntry()
{
    m_currentSynchroListEntry = nullptr;
}

void VKTHPRX2Parser::addLocatorToCurrentSynchroListEntryForDocument(const VKTLocator &locator,
                                                                    VKTDocument *document)
{
    if (!m_currentSynchroListEntry)
        return;
    const qsizetype place = m_currentSynchroList->documents().indexOf(document);
    if (place == 0) {
        m_currentSynchroListEntry->setLocator1Object(&locator);
    } else if (place == 1) {
        m_currentSynchroListEntry->setLocator2Object(&locator);
    } else {
        failTranscript(u"Unsupported locator type or position for synchroListEntry"_s);
    }
}

// --- Positions ---

VKTActionResultPtr VKTHPRX2Parser::positionConversionFailure(const VKTDocument *document,
                                                             const QString &description) const
{
    const QString text = VKTLocalization::VKTLocalizedString(
        "VKTHPRXParser.createTextPosition.conversionFailed.description",
        u"Project import could not be completed. Conversion of text position in document "
        u"\"%@\" failed.\n\n%@"_s);
    return VKTActionResult::failureWithError(contentError(
        262, hprx2Fill(text, { document ? document->name() : QString(), description })));
}

VKTActionResultPtr VKTHPRX2Parser::createTextPositionWithAttributes(const Attributes &attributes)
{
    const QString documentID = attributes.value(HPRXName(u"attDocID"));
    addDocumentToCurrentSynchroList(documentID);
    if (abortedByActionResult()->hasNotCompleted())
        return abortedByActionResult();
    VKTDocument *document = m_documents.value(documentID);
    const QString key = m_contentKeysByDocument.value(document);
    if (!textImportHelper().makeTransactionCurrentForKey(key)) {
        return VKTActionResult::failureWithError(
            contentError(262, u"Could not find text lookup table for content %1"_s.arg(key)));
    }
    QString description;
    if (m_QHTML1Documents.contains(document)) {
        // As the legacy texts' quotations: version 1.1 positions of the file's creator.
        const VKTHPRXPositionDefinition &definition = legacyPositionDefinition();
        VKTNaturalRange range = VKTNaturalRangeMakeNone();
        if (!textImportHelper().makeNaturalRange(
                &range, VKTHPRXRangeConverters::converterAttributes(attributes), definition, true,
                &description))
            return positionConversionFailure(document, description);
        addLocatorToCurrentSynchroListEntryForDocument(VKTQHTML1TextLocator(range), document);
        return VKTActionResult::success();
    }
    const VKTHPRXPositionDefinition definition(HPRXDefinition());
    VKTHTMLRange range = VKTHTMLRangeMakeNone();
    if (!textImportHelper().makeHTMLRange(&range,
                                          VKTHPRXRangeConverters::converterAttributes(attributes),
                                          definition, &description))
        return positionConversionFailure(document, description);
    const auto table = std::dynamic_pointer_cast<VKTHTMLLookupTable>(
        textImportHelper().currentTextLookupTable());
    if (!table)
        return positionConversionFailure(
            document, u"The text lookup table must be of type VKTTextLookupTableTypeHTML."_s);
    // Unlike a quotation's, a position at element 0, offset 0 is kept.
    addLocatorToCurrentSynchroListEntryForDocument(
        VKTTextLocator(range, table->naturalRangeForHTMLRange(range)), document);
    return VKTActionResult::success();
}

void VKTHPRX2Parser::createMultimediaPositionWithAttributes(const Attributes &attributes)
{
    const QString documentID = attributes.value(HPRXName(u"attDocID"));
    addDocumentToCurrentSynchroList(documentID);
    if (abortedByActionResult()->hasNotCompleted())
        return;
    const qint64 start = mediaTimeValueForMilliseconds(
        hprx2LenientInteger(attributes.value(HPRXName(u"attStart"))),
        HPRXName(u"kMultimediaPosition"));
    const VKTTimeLocator locator(Platform::MediaTimeRange(Platform::MediaTime::make(start, 10000),
                                                          Platform::MediaTime::make(0, 10000)));
    addLocatorToCurrentSynchroListEntryForDocument(locator, m_documents.value(documentID));
}

// --- Word lists ---

void VKTHPRX2Parser::createWordListWithAttributes(const Attributes &attributes)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    m_currentWordList = nullptr;
    const QString name
        = VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName()));
    setTaskName(
        hprx2TranscriptsLocalized("Importing Stop and Go Lists \"%@\"").replace(u"%@"_s, name));
    const QString type = attributes.value(HPRXName(u"attWordListType"));
    quint64 listType = 0;
    if (type.isNull() || type.compare(HPRXName(u"kWordListTypeStop"), Qt::CaseInsensitive) == 0)
        listType = 1;
    else if (type.compare(HPRXName(u"kWordListTypeGo"), Qt::CaseInsensitive) == 0)
        listType = 2;
    if (listType == 0) {
        recordResult(VKTActionResult::failureWithError(
            contentError(134, hprx2TranscriptsLocalized("Unsupported list type."))));
        return;
    }
    Platform::Error error;
    VKTWordList *list = VKTWordList::insertInManagedObjectContext(
        actionContext()->projectContext().get(), &error);
    if (!list) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    list->setUuidData(VKTModelObject::dataFromUUID(
        uniqueUUIDFromText(attributes.value(names.attGUID()), HPRXName(u"kWordList"))));
    list->setName(name);
    list->setPlainTextComment(VKTAdditions::vkt_stringByReplacingXMLEscapes(
        attributes.value(HPRXName(u"attCommentString"))));
    list->setTypeValue(listType);
    m_currentWordList = list;
}

void VKTHPRX2Parser::createWordListEntryAttributes(const Attributes &attributes)
{
    const QString text = VKTAdditions::vkt_stringByReplacingXMLEscapes(
        attributes.value(HPRXName(u"attWordListEntryText")));
    if (!m_currentWordList) {
        warn(u"A word outside any word list (\"%1\") is skipped."_s.arg(text));
        return;
    }
    setTaskName(hprx2TranscriptsLocalized("Importing List Entry \"%@\"").replace(u"%@"_s, text));
    Platform::Error error;
    VKTWord *word
        = VKTWord::insertInManagedObjectContext(actionContext()->projectContext().get(), &error);
    if (!word) {
        recordResult(VKTActionResult::failureWithError(error));
        return;
    }
    word->setUuidData(VKTModelObject::dataFromUUID(uniqueUUIDFromText(
        attributes.value(HPRXDefinition().attGUID()), HPRXName(u"kWordListEntry"))));
    word->setText(text);
    word->setPlainTextComment(VKTAdditions::vkt_stringByReplacingXMLEscapes(
        attributes.value(HPRXName(u"attCommentString"))));
    word->setEnabledValue(booleanFromString(attributes.value(HPRXName(u"attIsEnabled")), true));
    word->setRegularExpressionValue(
        booleanFromString(attributes.value(HPRXName(u"attIsRegEx")), false));
    word->setWordList(m_currentWordList);
}

void VKTHPRX2Parser::clearCurrentWordList()
{
    m_currentWordList = nullptr;
}
