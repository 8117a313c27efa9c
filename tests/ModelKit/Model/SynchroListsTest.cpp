// Synchro lists: which document is the recording and which the transcript (the first audio or
// video document, else the first one), and the other document of a given one. Their entries:
// which locator belongs to the recording, which locator a document has, and the check of each
// locator against the document at its own position (every locator kind against the renderer
// types, empty locators, missing documents, bytes that are no record).

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/VKTModelErrors.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The helpers insert into one store that lives as long as the test, and nothing is saved unless a
// test does so itself. A test can therefore build an entry that a save would refuse and still
// question it.
class SynchroLists : public ::testing::Test
{
protected:
    // Numbers count up from 1 within a test, so no two documents of a test share a number. An
    // empty renderer type is passed on as it is; the NoRendererType case relies on that.
    VKTDocument *document(const QString &rendererType)
    {
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(++m_number);
        document->setRendererType(rendererType);
        return document;
    }

    // The order of the documents carries meaning: the choice of the recording, the other document
    // and the two locators of an entry all go by position in this list.
    VKTSynchroList *list(const QList<VKTDocument *> &documents)
    {
        VKTSynchroList *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
        list->setDocuments(documents);
        return list;
    }

    ModelKitTest::ModelStores stores;

private:
    quint64 m_number = 0;
};

struct DocumentsCase
{
    const char *name;
    QStringList rendererTypes;
    // For an audio document followed by a text one this is 0 and the secondary index is 1.
    int primary; // index into the documents; -1: none
    int secondary;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name in a
// failure message; without it the raw bytes of the struct would be shown.
void PrintTo(const DocumentsCase &c, std::ostream *os)
{
    *os << c.name;
}

class SynchroListDocuments : public SynchroLists,
                             public ::testing::WithParamInterface<DocumentsCase>
{
};

TEST_P(SynchroListDocuments, RecordingIsPrimary)
{
    const DocumentsCase &c = GetParam();
    QList<VKTDocument *> documents;
    for (const QString &type : c.rendererTypes)
        documents.append(document(type));
    const VKTSynchroList *synchroList = list(documents);
    // QList::value() gives a default-constructed element, here a null pointer, for an index out of
    // range. An expected index of -1 thus means that the list has to answer null, and no branch is
    // needed for it.
    EXPECT_EQ(synchroList->primaryDocument(), documents.value(c.primary));
    EXPECT_EQ(synchroList->secondaryDocument(), documents.value(c.secondary));
}

// In TranscriptThenVideo the video at index 1 is the first media document, so it is primary and
// the text at 0 is secondary. TwoTranscripts has no media document, so index 0 is the fallback. A
// lone document is primary and has no partner. In NoRendererType the document without a type does
// not count as a recording, so the audio document behind it wins.
const DocumentsCase documentsCases[] = {
    { "TranscriptThenVideo", { VKTRendererTypeText, VKTRendererTypeVideo }, 1, 0 },
    { "AudioThenTranscript", { VKTRendererTypeAudio, VKTRendererTypeText }, 0, 1 },
    { "TwoTranscripts", { VKTRendererTypeText, VKTRendererTypeText }, 0, 1 },
    { "OneDocument", { VKTRendererTypeVideo }, 0, -1 },
    { "NoRendererType", { QString(), VKTRendererTypeAudio }, 1, 0 },
    { "Empty", {}, -1, -1 },
};

// The case name becomes part of the test name, so names must be unique within the array and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SynchroListDocuments, ::testing::ValuesIn(documentsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SynchroLists, OtherDocument)
{
    VKTDocument *transcript = document(VKTRendererTypeText);
    VKTDocument *video = document(VKTRendererTypeVideo);
    const VKTSynchroList *synchroList = list({ transcript, video });
    EXPECT_EQ(synchroList->otherDocumentForDocument(transcript), video);
    EXPECT_EQ(synchroList->otherDocumentForDocument(video), transcript);
    // A document outside the list is answered with the first one of the list, not with null. Null
    // comes only where no other document is left, as in the list of one below.
    EXPECT_EQ(synchroList->otherDocumentForDocument(document(VKTRendererTypeText)), transcript);
    EXPECT_EQ(list({ video })->otherDocumentForDocument(video), nullptr);
}

// None and NoRecord differ: None is an attribute without bytes, which passes validation, while
// NoRecord is bytes that cannot be read as a locator, which fails it.
enum class EntryLocator { None, Time, Text, PDFRect, ImageRect, NoRecord };

// Gives the bytes as an entry stores them, so that entry() can also store bytes no locator object
// could produce.
QByteArray entryRecord(EntryLocator kind)
{
    switch (kind) {
    case EntryLocator::None:
        return {};
    case EntryLocator::Time:
        // The temporary unique_ptr lives until the end of the full expression, so the raw pointer
        // stays valid while the record is made. The result is a byte array of its own and does not
        // need the locator afterwards.
        return VKTLocatorDataTransformer::recordForLocator(
            std::make_unique<VKTTimeLocator>(
                Platform::MediaTimeRange(Platform::MediaTime::make(2, 1),
                                         Platform::MediaTime::make(3, 1)))
                .get());
    case EntryLocator::Text:
        return VKTLocatorDataTransformer::recordForLocator(
            std::make_unique<VKTTextLocator>(VKTNaturalRange { 4, 2 }).get());
    case EntryLocator::PDFRect:
        return VKTLocatorDataTransformer::recordForLocator(
            std::make_unique<VKTPDFRectLocator>(0, Platform::Rect(1, 2, 3, 4)).get());
    case EntryLocator::ImageRect:
        return VKTLocatorDataTransformer::recordForLocator(
            std::make_unique<VKTImageRectLocator>(0, Platform::Rect(1, 2, 3, 4)).get());
    case EntryLocator::NoRecord:
        return "no locator record";
    }
    // Each enumerator returns above. This line covers a value outside the enumeration, since
    // running off the end of a function with a result is undefined.
    return {};
}

class SynchroListEntries : public SynchroLists
{
protected:
    // The first locator goes with the document at position 0, the second with the one at position
    // 1. With a single renderer type the second locator has no document at all, which the
    // validation cases use. The setters take any bytes; the check comes with the save.
    VKTSynchroListEntry *entry(const QStringList &rendererTypes, EntryLocator first,
                               EntryLocator second)
    {
        QList<VKTDocument *> documents;
        for (const QString &type : rendererTypes)
            documents.append(document(type));
        VKTSynchroListEntry *entry
            = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        entry->setSynchroList(list(documents));
        entry->setLocator1(entryRecord(first));
        entry->setLocator2(entryRecord(second));
        return entry;
    }
};

struct PrimaryCase
{
    const char *name;
    QStringList rendererTypes;
    // Position of the recording, 0 or 1, which also tells which of the two locators is the primary
    // one.
    qsizetype primaryIndex;
};

void PrintTo(const PrimaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class SynchroListEntryPrimary : public SynchroListEntries,
                                public ::testing::WithParamInterface<PrimaryCase>
{
};

TEST_P(SynchroListEntryPrimary, LocatorOfTheRecording)
{
    const PrimaryCase &c = GetParam();
    // The locators are the same in each case, whatever the documents are. In TextThenAudio the
    // time locator sits on the text document, yet the text locator has to come back as primary,
    // because the choice follows the renderer type of the documents and not the kind of locator.
    // The entry is never saved, so this mismatch raises no error.
    const VKTSynchroListEntry *synchroEntry
        = entry(c.rendererTypes, EntryLocator::Time, EntryLocator::Text);
    EXPECT_EQ(synchroEntry->primaryDocumentIndex(), c.primaryIndex);
    const VKTLocatorPtr primary = synchroEntry->primaryLocator();
    const VKTLocatorPtr secondary = synchroEntry->secondaryLocator();
    // Both are dereferenced below, so a null one has to end the test here.
    ASSERT_TRUE(primary && secondary);
    const VKTLocatorPtr first = synchroEntry->locator1Object();
    const VKTLocatorPtr second = synchroEntry->locator2Object();
    // Contents are compared, not pointers, so the test does not depend on whether two calls hand
    // out the same object. For index 1 the primary must equal the second locator and the secondary
    // the first.
    EXPECT_TRUE(primary->isEqual((c.primaryIndex == 0 ? first : second).get()));
    EXPECT_TRUE(secondary->isEqual((c.primaryIndex == 0 ? second : first).get()));
}

const PrimaryCase primaryCases[] = {
    { "VideoThenText", { VKTRendererTypeVideo, VKTRendererTypeText }, 0 },
    { "TextThenAudio", { VKTRendererTypeText, VKTRendererTypeAudio }, 1 },
    { "TwoTexts", { VKTRendererTypeText, VKTRendererTypeText }, 0 },
};

INSTANTIATE_TEST_SUITE_P(Cases, SynchroListEntryPrimary, ::testing::ValuesIn(primaryCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SynchroListEntries, LocatorForDocumentGoesByPosition)
{
    VKTSynchroListEntry *synchroEntry = entry({ VKTRendererTypeText, VKTRendererTypeVideo },
                                              EntryLocator::Text, EntryLocator::Time);
    // Read back from the list instead of kept from the setup, so the positions are those the entry
    // itself goes by.
    const QList<VKTDocument *> documents = synchroEntry->synchroList()->documents();
    const VKTLocatorPtr first = synchroEntry->locatorForDocument(documents.at(0));
    const VKTLocatorPtr second = synchroEntry->locatorForDocument(documents.at(1));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isEqual(synchroEntry->locator1Object().get()));
    EXPECT_TRUE(second->isEqual(synchroEntry->locator2Object().get()));
    // Unlike otherDocumentForDocument(), which falls back to the first document, a document
    // outside the list gets no locator here, and null is accepted as an argument.
    EXPECT_EQ(synchroEntry->locatorForDocument(document(VKTRendererTypeText)), nullptr);
    EXPECT_EQ(synchroEntry->locatorForDocument(nullptr), nullptr);
}

struct EntryValidationCase
{
    const char *name;
    QStringList rendererTypes;
    EntryLocator first;
    EntryLocator second;
    // Ranges from 0 to 2, as an entry has two locators and each is checked by itself.
    int failures; // locators that fail with 14
};

void PrintTo(const EntryValidationCase &c, std::ostream *os)
{
    *os << c.name;
}

class SynchroListEntryValidation : public SynchroListEntries,
                                   public ::testing::WithParamInterface<EntryValidationCase>
{
};

TEST_P(SynchroListEntryValidation, EachLocatorSuitsItsDocument)
{
    const EntryValidationCase &c = GetParam();
    // The returned pointer is not needed: the entry is already in the context, and the save below
    // validates it there.
    entry(c.rendererTypes, c.first, c.second);
    Platform::Error error;
    EXPECT_EQ(stores.project()->save(&error), c.failures == 0)
        << error.debugDescription().toStdString();
    if (c.failures == 0)
        return;
    // A save with one failure reports that error directly, while several are wrapped in one error
    // that carries them as details. Both forms are brought into one list: TimeInText gives a list
    // of one, PDFRectAnywhere a list of two.
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    ASSERT_EQ(errors.size(), c.failures) << error.debugDescription().toStdString();
    for (const Platform::Error &each : errors) {
        EXPECT_TRUE(
            each.hasDomainAndCode(VKTModelErrorDomain, VKTModelErrorInvalidTranscriptTimestamp));
        EXPECT_EQ(each.localizedDescription(),
                  u"An invalid timestamp for a transcript was created"_s);
    }
}

// A text locator suits a text document and a time locator an audio or video one. Rectangle
// locators fail even on a PDF or an image, so PDFRectAnywhere counts both of its locators. An
// empty locator passes with or without a document at its position, but a filled one fails when
// that document is absent: SecondWithoutSecondDocument has one text document, so its first locator
// passes and its second fails.
const EntryValidationCase entryValidationCases[] = {
    { "TextAndTimeInTextAndVideo",
      { VKTRendererTypeText, VKTRendererTypeVideo },
      EntryLocator::Text,
      EntryLocator::Time,
      0 },
    { "TimeAndTextInAudioAndText",
      { VKTRendererTypeAudio, VKTRendererTypeText },
      EntryLocator::Time,
      EntryLocator::Text,
      0 },
    { "TimeInText",
      { VKTRendererTypeText, VKTRendererTypeVideo },
      EntryLocator::Time,
      EntryLocator::Time,
      1 },
    { "TextInVideo",
      { VKTRendererTypeText, VKTRendererTypeVideo },
      EntryLocator::Text,
      EntryLocator::Text,
      1 },
    { "PDFRectAnywhere",
      { VKTRendererTypePDF, VKTRendererTypeVideo },
      EntryLocator::PDFRect,
      EntryLocator::PDFRect,
      2 },
    { "ImageRectInImage",
      { VKTRendererTypeImage, VKTRendererTypeText },
      EntryLocator::ImageRect,
      EntryLocator::None,
      1 },
    { "EmptyLocatorsPass", { VKTRendererTypeText }, EntryLocator::None, EntryLocator::None, 0 },
    { "EmptySecondWithoutSecondDocument",
      { VKTRendererTypeText },
      EntryLocator::Text,
      EntryLocator::None,
      0 },
    { "SecondWithoutSecondDocument",
      { VKTRendererTypeText },
      EntryLocator::Text,
      EntryLocator::Text,
      1 },
    { "BytesThatAreNoRecord",
      { VKTRendererTypeText, VKTRendererTypeVideo },
      EntryLocator::NoRecord,
      EntryLocator::Time,
      1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, SynchroListEntryValidation,
                         ::testing::ValuesIn(entryValidationCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SynchroListEntries, EntryWithoutListFailsWithALocator)
{
    VKTSynchroListEntry *synchroEntry
        = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    // The index falls back to 0 even without a list, so it does not prove that a document exists
    // at that position.
    EXPECT_EQ(synchroEntry->primaryDocumentIndex(), 0);
    EXPECT_EQ(synchroEntry->primaryLocator(), nullptr);
    QVariant empty;
    // An empty value passes, so no error is written and a null error pointer will do.
    EXPECT_TRUE(synchroEntry->validateLocator1(empty, nullptr));
    QVariant record = entryRecord(EntryLocator::Time);
    Platform::Error error;
    // The validator is called directly, without a save. The record itself is readable; it fails
    // because there is no document to hold it against.
    EXPECT_FALSE(synchroEntry->validateLocator2(record, &error));
    EXPECT_EQ(error.code(), VKTModelErrorInvalidTranscriptTimestamp);
}

} // namespace
