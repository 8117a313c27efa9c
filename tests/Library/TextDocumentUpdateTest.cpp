// The text document update performed through an action context: the new medium version with its
// "TRAN" data and lookup tables, quotations and transcript entries carried through the edit
// (moved, deleted, left alone; after two replacements in a row where the editor showed them),
// unchanged text, the same bytes with a log, two updates in a row, and the failures: a table of
// the wrong kind, a missing sub content, an unreadable file.

#include "Library/VKTUpdateTextDocumentAction.h"

#include "ContentActionFixture.h"

#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTDeleteTextTransformation.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTInsertTextTransformation.h"
#include "Positions/VKTReplaceTextTransformation.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"

using namespace Qt::StringLiterals;
using namespace LibraryTest;

namespace {

// In the plain text, without the markup, "Hello" is at {0, 5}, "brave" at {6, 5} and "new world"
// at {12, 9}. The tests below count in these positions.
const QString before = u"<p id=\"1\">Hello brave new world</p>"_s;
const QString after = u"<p id=\"1\">Hello new world</p>"_s;

// The edit from before to after: "brave " deleted.
VKTTextTransformationLogPtr deletionOfBrave()
{
    // Location 6, length 6: the five letters and the space after them, which turns 21 characters
    // into 15.
    auto log = std::make_shared<VKTTextTransformationLog>();
    log->pushTransformation(
        std::make_shared<VKTDeleteTextTransformation>(VKTNaturalRangeMake(6, 6)));
    return log;
}

// Wraps the building and performing of an update, so a test only gives the new HTML and the log
// that leads to it from the document's current text.
class TextDocumentUpdate : public ContentActionFixture
{
protected:
    VKTActionResultPtr update(VKTDocument *document, const QString &html,
                              const VKTTextTransformationLogPtr &log, VKTActionContext &context,
                              const QList<VKTContent *> &contents = {})
    {
        // The lookup table is built from the new HTML, so table and text always match; a test of a
        // mismatched table has to construct the action itself.
        return perform(std::make_shared<VKTUpdateTextDocumentAction>(document, html, contents,
                                                                     tableFor(html), log),
                       context);
    }
    // For tests that do not look at the undo name; the context ends with the call.
    VKTActionResultPtr update(VKTDocument *document, const QString &html,
                              const VKTTextTransformationLogPtr &log)
    {
        VKTActionContext context;
        return update(document, html, log, context);
    }
    // A text document starts with one medium and each stored update adds one, so the count tells
    // whether a version was made.
    qsizetype media() const
    {
        return Platform::ObjectStoreConvenience::countOf(*stores.project(),
                                                         VKTMedium::entityName());
    }
    // The action stores the log in compacted form. The copy is compacted here so that the caller's
    // log keeps its separate steps.
    static QByteArray compacted(const VKTTextTransformationLogPtr &log)
    {
        const VKTTextTransformationLogPtr copy = log->copy();
        copy->compact();
        return copy->data();
    }
};

TEST_F(TextDocumentUpdate, StoresANewVersionAndCarriesThePositionsThroughTheEdit)
{
    VKTDocument *document = textDocument(before);
    VKTMedium *previous = document->medium();
    const auto table = tableFor(before);
    // One quotation before the deleted range, one inside it and one after it, to cover staying,
    // being deleted and moving.
    VKTQuotation *hello = quotation(document, *textLocator(*table, 0, 5));
    VKTQuotation *brave = quotation(document, *textLocator(*table, 6, 5));
    VKTQuotation *world = quotation(document, *textLocator(*table, 12, 9));
    const VKTTimeLocator time(
        Platform::MediaTimeRange(Platform::MediaTime::make(1, 1), Platform::MediaTime::make(2, 1)));
    VKTQuotation *timed = quotation(document, time);
    // An old, fixed date: any stamp by the action would replace it, so finding it again proves
    // that a quotation was not touched.
    const QDateTime dated = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    for (VKTQuotation *q : { hello, brave, world, timed })
        q->setModificationDate(dated);

    // The document first in one list, third in another.
    VKTDocument *recording = textDocument(u"<p id=\"1\">x</p>"_s);
    auto *first = VKTSynchroList::insertInManagedObjectContext(stores.project());
    // Entries of this list are carried through the edit by their first locator, which belongs to
    // the first document.
    first->setDocuments({ document, recording });
    auto *third = VKTSynchroList::insertInManagedObjectContext(stores.project());
    // The recording fills the first two places, which puts the edited document third.
    third->setDocuments({ recording, recording, document });
    // Sets only the first locator, in positions of the old text.
    const auto entryAt = [&](VKTSynchroList *list, quint64 location, quint64 length) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        entry->setLocator1Object(textLocator(*table, location, length).get());
        list->addEntriesObject(entry);
        return entry;
    };
    VKTSynchroListEntry *kept = entryAt(first, 0, 5);
    VKTSynchroListEntry *gone = entryAt(first, 6, 5);
    VKTSynchroListEntry *moved = entryAt(first, 12, 9);
    // Has the same range as the entry that gets deleted in the first list, so the only difference
    // is the document's place in its list.
    VKTSynchroListEntry *alone = entryAt(third, 6, 5);
    // Settles the inserts and relations before the action looks for quotations and entries.
    stores.project()->processPendingChanges();

    VKTActionContext context;
    const VKTActionResultPtr result = update(document, after, deletionOfBrave(), context);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(context.undoActionName(), u"Change Document"_s);
    VKTMedium *medium = document->medium();
    ASSERT_NE(medium, previous);
    // The old version is kept and linked, and the transformation is stored on the new one,
    // describing the way from its predecessor.
    EXPECT_EQ(medium->predecessor(), previous);
    EXPECT_TRUE(medium->temporaryValue());
    EXPECT_EQ(medium->name(), previous->name());
    EXPECT_EQ(medium->modifyingUser(), user);
    EXPECT_EQ(medium->contentTransformationFromPredecessor(), compacted(deletionOfBrave()));
    EXPECT_EQ(fileBytes(medium->contentHandle()), after.toUtf8());
    EXPECT_EQ(medium->contentHandle()->mainContent()->type(), u"com.tavrel.qhtml2"_s);
    EXPECT_TRUE(medium->metadatumWithName(u"SearchLookupTable"_s));
    // Read back through the document rather than taken from the action, so it shows that the
    // stored table data can be loaded and fits the new text.
    const auto stored = VKTDocumentView::textLookupTable(document);
    ASSERT_TRUE(stored) << "the new table is the document's";
    EXPECT_EQ(stored->string(), u"Hello new world"_s);
    EXPECT_EQ(document->modifyingUser(), user);

    EXPECT_FALSE(hello->isDeleted());
    EXPECT_EQ(hello->modificationDate(), dated) << "a quotation before the edit is untouched";
    EXPECT_TRUE(brave->isDeleted()) << "its whole text was deleted";
    ASSERT_FALSE(world->isDeleted());
    const auto carried = std::dynamic_pointer_cast<const VKTTextLocator>(world->locatorObject());
    ASSERT_TRUE(carried);
    // Moved left by the six deleted characters, 12 - 6 = 6, with its length unchanged.
    EXPECT_EQ(carried->naturalRange().location, 6u);
    EXPECT_EQ(carried->naturalRange().length, 9u);
    EXPECT_EQ(world->truncatedTextContent(), u"new world"_s);
    EXPECT_EQ(world->modifyingUser(), user);
    EXPECT_EQ(timed->modificationDate(), dated) << "time positions are never touched";
    EXPECT_TRUE(timed->locatorObject()->isEqual(&time));

    EXPECT_FALSE(kept->isDeleted());
    EXPECT_TRUE(kept->locator1Object()->isEqual(textLocator(*table, 0, 5).get()));
    EXPECT_EQ(kept->modifyingUser(), user) << "an entry is stamped also where it did not move";
    EXPECT_TRUE(gone->isDeleted());
    const auto entry = std::dynamic_pointer_cast<const VKTTextLocator>(moved->locator1Object());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->naturalRange().location, 6u);
    EXPECT_FALSE(alone->isDeleted());
    EXPECT_FALSE(alone->modifyingUser()) << "a list with the document third is left alone";
    EXPECT_TRUE(alone->locator1Object()->isEqual(textLocator(*table, 6, 5).get()));
}

// Three characters replace three, so no range changes. A check for moved positions alone would
// miss that the quoted words are different now.
TEST_F(TextDocumentUpdate, AnEditOfTheSameLengthInsideAQuotationRefreshesItsText)
{
    const QString typo = u"<p id=\"1\">Hello teh new world</p>"_s;
    const QString fixed = u"<p id=\"1\">Hello the new world</p>"_s;
    VKTDocument *document = textDocument(typo);
    const auto table = tableFor(typo);
    // Covers the whole 19 characters with the typo at {6, 3} inside; the second quotation starts
    // at 10, behind the edit's end at 9.
    VKTQuotation *around = quotation(document, *textLocator(*table, 0, 19));
    VKTQuotation *beside = quotation(document, *textLocator(*table, 10, 9));
    const QDateTime dated = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    for (VKTQuotation *q : { around, beside }) {
        // Stores the old words first, so that the refreshed text can be told from one that was
        // never set.
        VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
            *q,
            table->substringWithNaturalRange(
                std::dynamic_pointer_cast<const VKTTextLocator>(q->locatorObject())
                    ->naturalRange()));
        q->setModificationDate(dated);
    }
    // Taken before the update, to compare with afterwards.
    const VKTLocatorPtr position = around->locatorObject();
    auto log = std::make_shared<VKTTextTransformationLog>();
    log->pushTransformation(
        std::make_shared<VKTReplaceTextTransformation>(VKTNaturalRangeMake(6, 3), 3));

    ASSERT_TRUE(update(document, fixed, log)->isSuccess());

    EXPECT_TRUE(around->locatorObject()->isEqual(position.get())) << "the position stays";
    EXPECT_EQ(around->truncatedTextContent(), u"Hello the new world"_s);
    EXPECT_EQ(around->modifyingUser(), user);
    EXPECT_EQ(beside->truncatedTextContent(), u"new world"_s);
    EXPECT_EQ(beside->modificationDate(), dated) << "a quotation the edit missed is untouched";
}

// The editor carries the open document's quotations edit by edit; the save must store the range
// the user saw, not the one a joined replacement would give ({0, 1}).
TEST_F(TextDocumentUpdate, TwoReplacementsInARowKeepTheRangeTheEditorShowed)
{
    const QString typed = u"<p id=\"1\">abcdef</p>"_s;
    const QString retyped = u"<p id=\"1\">aXYdef</p>"_s;
    VKTDocument *document = textDocument(typed);
    // Covers "abc". The first replacement, {1, 1}, lies inside and leaves {0, 3}; the second, {2,
    // 1}, reaches the end of the range and cuts it to {0, 2}. Joined into {1, 2}, they would cut
    // it to {0, 1}.
    VKTQuotation *start = quotation(document, *textLocator(*tableFor(typed), 0, 3));
    auto log = std::make_shared<VKTTextTransformationLog>();
    log->pushTransformation(
        std::make_shared<VKTReplaceTextTransformation>(VKTNaturalRangeMake(1, 1), 1));
    log->pushTransformation(
        std::make_shared<VKTReplaceTextTransformation>(VKTNaturalRangeMake(2, 1), 1));
    // The expected range comes from the uncompacted log, replaying the two steps one after the
    // other as the editor does.
    const VKTNaturalRange shown = log->rangeByTransformingRange(VKTNaturalRangeMake(0, 3));

    ASSERT_TRUE(update(document, retyped, log)->isSuccess());

    const auto carried = std::dynamic_pointer_cast<const VKTTextLocator>(start->locatorObject());
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->naturalRange().location, shown.location);
    EXPECT_EQ(carried->naturalRange().length, shown.length);
    // Pins the number itself, so the test does not merely compare the log's answer with itself.
    EXPECT_EQ(shown.length, 2u);
    EXPECT_EQ(start->truncatedTextContent(), u"aX"_s);
}

TEST_F(TextDocumentUpdate, UnchangedTextWithAnEmptyLogStoresNothing)
{
    VKTDocument *document = textDocument(before);
    VKTMedium *previous = document->medium();
    VKTActionContext context;

    EXPECT_TRUE(update(document, before, std::make_shared<VKTTextTransformationLog>(), context)
                    ->isUnchanged());
    EXPECT_EQ(document->medium(), previous);
    // Still only the medium the document was created with.
    EXPECT_EQ(media(), 1);
    // No undo name means no change is offered for undoing.
    EXPECT_TRUE(context.undoActionName().isEmpty());
}

// Equal bytes alone do not make an update unchanged; the log has to be empty as well. Here "Hello"
// was replaced by five characters that happen to be the same.
TEST_F(TextDocumentUpdate, TheSameBytesWithALogStillMakeAVersion)
{
    VKTDocument *document = textDocument(before);
    VKTMedium *previous = document->medium();
    auto retyped = std::make_shared<VKTTextTransformationLog>();
    retyped->pushTransformation(
        std::make_shared<VKTReplaceTextTransformation>(VKTNaturalRangeMake(0, 5), 5));

    ASSERT_TRUE(update(document, before, retyped)->isSuccess());
    ASSERT_NE(document->medium(), previous);
    EXPECT_EQ(document->medium()->contentTransformationFromPredecessor(), compacted(retyped));
}

TEST_F(TextDocumentUpdate, TwoUpdatesMakeAChainOfThree)
{
    VKTDocument *document = textDocument(before);
    VKTMedium *original = document->medium();
    ASSERT_TRUE(update(document, after, deletionOfBrave())->isSuccess());
    VKTMedium *second = document->medium();
    auto insertion = std::make_shared<VKTTextTransformationLog>();
    // "Hello new world" has 15 characters, so location 15 is its end, where the exclamation mark
    // goes. The position counts in the text of the second version, not the original.
    insertion->pushTransformation(std::make_shared<VKTInsertTextTransformation>(15, 1));

    ASSERT_TRUE(update(document, u"<p id=\"1\">Hello new world!</p>"_s, insertion)->isSuccess());

    VKTMedium *third = document->medium();
    // The original and one for each update; no version replaces an earlier one.
    EXPECT_EQ(media(), 3);
    EXPECT_EQ(third->predecessor(), second);
    EXPECT_EQ(second->predecessor(), original);
    EXPECT_EQ(third->contentTransformationFromPredecessor(), compacted(insertion))
        << "the newest version holds only the second edit";
}

TEST_F(TextDocumentUpdate, ATableOfAnotherKindIsRefusedBeforeAnythingIsStored)
{
    VKTDocument *document = textDocument(before);
    const auto dom = Platform::DOM::HTMLParser::parseDocument(after);
    // Built from the very HTML that is passed on, so the kind of table is the only thing wrong.
    const std::shared_ptr<const VKTTextLookupTable> edr
        = VKTEDRLookupTable::tableWithLUTData(VKTLookupTablePageData::pageDataForDocument(*dom));
    ASSERT_TRUE(edr);
    try {
        // Creating the action is enough to be refused; it is never performed.
        VKTUpdateTextDocumentAction(document, after, {}, edr, deletionOfBrave());
        FAIL() << "expected the hard assertion";
    } catch (const Platform::InternalInconsistency &failure) {
        // Caught by hand instead of with a throw macro because the reason's text is checked too.
        EXPECT_TRUE(failure.reason().startsWith(
            u"The text lookup table must be of type VKTTextLookupTableTypeHTML.\n"_s));
    }
    EXPECT_EQ(media(), 1);
}

TEST_F(TextDocumentUpdate, AMissingSubContentOrFileFailsWithItsError)
{
    VKTDocument *document = textDocument(before);
    VKTMedium *previous = document->medium();
    VKTContent *image = handleFor("png", u"public.png"_s)->mainContent();
    // Made while the image still exists, so its absence is met only when the action runs.
    const auto withImage = std::make_shared<VKTUpdateTextDocumentAction>(
        document, after, QList<VKTContent *> { image }, tableFor(after), deletionOfBrave());
    // The content lives in the library store, not in the project store that holds the document.
    stores.library()->deleteObject(image);
    stores.library()->processPendingChanges();

    const VKTActionResultPtr missing = perform(withImage);
    ASSERT_TRUE(missing->isFailure());
    EXPECT_TRUE(missing->error().hasDomainAndCode(u"NSCocoaErrorDomain"_s, 133000));
    EXPECT_EQ(document->medium(), previous);

    // Takes away the file behind the current version. A new action without sub contents follows,
    // so this failure cannot come from the missing image.
    ASSERT_TRUE(Platform::FileSystem::removeItem(
        previous->contentHandle()->mainContent()->currentURL().toLocalFile()));
    const VKTActionResultPtr unreadable = update(document, after, deletionOfBrave());
    ASSERT_TRUE(unreadable->isFailure());
    EXPECT_EQ(unreadable->error().domain(), u"NSCocoaErrorDomain"_s);
    // After either failure the document must still show its old version.
    EXPECT_EQ(document->medium(), previous);
}

TEST_F(TextDocumentUpdate, ACancelledRunAnswersCancelled)
{
    VKTDocument *document = textDocument(before);
    VKTActionContext context;

    // The last argument asks the fixture for a run that is cancelled; the action itself is an
    // ordinary one that would succeed.
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTUpdateTextDocumentAction>(
                      document, after, QList<VKTContent *> {}, tableFor(after), deletionOfBrave()),
                  context, true);

    EXPECT_TRUE(result->isCancelled()) << result->description().toStdString();
    EXPECT_TRUE(context.undoActionName().isEmpty());
}

} // namespace
