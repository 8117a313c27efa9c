// The quotation, transcript-entry and medium-data actions performed through an action context:
// positions of zero size refused, a new position with its short text, a stale short text repaired
// at the same position, the order of transcript entries against their neighbours, and named data
// removed, replaced and given again.

#include "Library/VKTUpdateMediumMetadatumAction.h"
#include "Library/VKTUpdateQuotationAction.h"
#include "Library/VKTUpdateSynchroListEntryAction.h"

#include "ContentActionFixture.h"

#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Positions/VKTTimeLocator.h"

using namespace Qt::StringLiterals;
using namespace LibraryTest;

namespace {

// Performs the update actions for quotations, transcript entries and medium data on objects of a
// test project, using the helpers of ContentActionFixture. Each test builds its objects, hands an
// action to perform and then checks three things as needed: the type of the result, the state of
// the model, and the undo name left in the action context. The parametrised suites keep their
// inputs and expected outcomes in tables. The last suite only constructs actions, since missing
// inputs are already refused there. The HTML below is the text that the quotations point into.
const QString html = u"<p id=\"1\">Hello brave new world</p>"_s;

// A time span in whole seconds, as the time scale is 1. With a duration of 0 it marks a single
// moment, which is how the transcript entries below are placed.
std::shared_ptr<VKTTimeLocator> seconds(qint64 start, qint64 duration)
{
    return std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange(
        Platform::MediaTime::make(start, 1), Platform::MediaTime::make(duration, 1)));
}

// Adds nothing to the shared fixture, but gives these tests a suite of their own and the
// parametrised suites a common base.
class PositionDataActions : public ContentActionFixture
{
};

// A zero-length text selection or a zero-duration time span.
struct ZeroSizeCase
{
    const char *name;
    bool textSelection;
};

class ZeroSizePosition : public PositionDataActions,
                         public ::testing::WithParamInterface<ZeroSizeCase>
{
};

TEST_P(ZeroSizePosition, FailsValidationWith180)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    // The numbers are start and length in the text "Hello brave new world": 0 and 5 select
    // "Hello", 6 and 5 "brave", 12 and 9 "new world".
    VKTQuotation *moved = quotation(document, *textLocator(*table, 0, 5));
    // Keeps the stored form of the position, so that the last check can show the refused action
    // left it alone.
    const QByteArray before = moved->locator();
    // Start 6 and start 4 are ordinary positions; only the size of zero is wrong. The time span is
    // refused with the same code although the quotation lies in a text document.
    const VKTLocatorPtr empty
        = GetParam().textSelection ? VKTLocatorPtr(textLocator(*table, 6, 0)) : seconds(4, 0);

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTUpdateQuotationAction>(moved, empty));

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 180));
    EXPECT_EQ(moved->locator(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroSizePosition,
                         ::testing::Values(ZeroSizeCase { "EmptyTextSelection", true },
                                           ZeroSizeCase { "ZeroDurationTimeSpan", false }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PositionDataActions, ANewPositionTakesItsTextAndTheEditor)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *moved = quotation(document, *textLocator(*table, 0, 5));
    VKTActionContext context;

    // Moves the quotation from "Hello" to the nine characters from offset 12, which reach exactly
    // to the end of the text.
    const VKTActionResultPtr result = perform(
        std::make_shared<VKTUpdateQuotationAction>(moved, textLocator(*table, 12, 9)), context);

    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // Compared by value, because the quotation hands out a locator object of its own.
    EXPECT_TRUE(moved->locatorObject()->isEqual(textLocator(*table, 12, 9).get()));
    // The short text follows the new range without being passed to the action.
    EXPECT_EQ(moved->truncatedTextContent(), u"new world"_s);
    EXPECT_EQ(moved->modifyingUser(), user);
    EXPECT_EQ(context.undoActionName(), u"Update Quotation"_s);
}

TEST_F(PositionDataActions, TheSamePositionRepairsOnlyAStaleShortText)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *kept = quotation(document, *textLocator(*table, 6, 5));
    // The position is already right and only the short text is wrong, so there is exactly one
    // thing to repair.
    kept->setTruncatedTextContent(u"stale"_s);
    // A date far in the past, so that any update of the modification date shows up as a later one.
    kept->setModificationDate(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));

    // Giving the same position again counts as a success here, because the short text had to be
    // changed.
    ASSERT_TRUE(perform(std::make_shared<VKTUpdateQuotationAction>(kept, textLocator(*table, 6, 5)))
                    ->isSuccess());
    EXPECT_EQ(kept->truncatedTextContent(), u"brave"_s);
    const QDateTime repaired = kept->modificationDate();
    EXPECT_GT(repaired, QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));

    VKTActionContext again;
    // Now position and short text both fit, so the action reports no change and must leave the
    // modification date as the repair set it.
    EXPECT_TRUE(
        perform(std::make_shared<VKTUpdateQuotationAction>(kept, textLocator(*table, 6, 5)), again)
            ->isUnchanged());
    EXPECT_EQ(kept->modificationDate(), repaired);
}

// Three entries at 10 s, 20 s and 30 s in the recording (locator1) and none in the transcript;
// one of them moved to a new time.
struct OrderCase
{
    const char *name;
    // Index into the entries as they are created: 0 is at 10 s, 1 at 20 s and 2 at 30 s.
    qsizetype entry;
    qint64 newStart;
    VKTActionResult::Type expected;
};

class TimestampOrder : public PositionDataActions, public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(TimestampOrder, KeepsTheEntriesInOrder)
{
    const OrderCase &row = GetParam();
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setProject(project);
    QList<VKTSynchroListEntry *> entries;
    for (qint64 start : { 10, 20, 30 }) {
        auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
        entry->setLocator1Object(seconds(start, 0).get());
        list->addEntriesObject(entry);
        entries.append(entry);
    }
    // Has the inserts and the list membership processed before the action looks for the neighbours
    // of the entry.
    stores.project()->processPendingChanges();
    VKTSynchroListEntry *moved = entries.at(row.entry);
    // The second locator gets the same time as the first. No other entry has a second locator, so
    // it has no neighbour to collide with, and the failures come from the recording times.
    const auto transcript = seconds(row.newStart, 0);
    VKTActionContext context;

    const VKTActionResultPtr result = perform(std::make_shared<VKTUpdateSynchroListEntryAction>(
                                                  moved, seconds(row.newStart, 0), transcript),
                                              context);

    EXPECT_EQ(result->type(), row.expected) << result->description().toStdString();
    if (row.expected == VKTActionResult::Failure) {
        EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 174));
        EXPECT_EQ(result->error().localizedDescription(), u"Invalid order of timestamps"_s);
        // The entry had no second locator before, so a null here shows that the refused action did
        // not store half of its input.
        EXPECT_FALSE(moved->locator2Object());
    } else {
        EXPECT_TRUE(moved->locator1Object()->isEqual(seconds(row.newStart, 0).get()));
        EXPECT_EQ(moved->modifyingUser(), user);
        EXPECT_EQ(context.undoActionName(), u"Update Timestamp"_s);
    }
}

// The bounds are exclusive. The middle entry may move to 25 s, between 10 s and 30 s, but not onto
// 10 s or 30 s themselves, nor past its successor to 35 s. The first entry has no predecessor and
// may go to 0 s; the last has no successor and may go to 500 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampOrder,
    ::testing::Values(OrderCase { "BetweenItsNeighbours", 1, 25, VKTActionResult::Success },
                      OrderCase { "OntoItsPredecessor", 1, 10, VKTActionResult::Failure },
                      OrderCase { "OntoItsSuccessor", 1, 30, VKTActionResult::Failure },
                      OrderCase { "PastItsSuccessor", 1, 35, VKTActionResult::Failure },
                      OrderCase { "FirstHasNoLowerBound", 0, 0, VKTActionResult::Success },
                      OrderCase { "LastHasNoUpperBound", 2, 500, VKTActionResult::Success }),
    [](const auto &info) { return std::string(info.param.name); });

// Both locators equal the stored ones, so the action reports no change and does not record an
// editor either.
TEST_F(PositionDataActions, TheSameTimestampsAreUnchanged)
{
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setProject(project);
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    entry->setLocator1Object(seconds(10, 0).get());
    entry->setLocator2Object(seconds(12, 0).get());
    list->addEntriesObject(entry);
    stores.project()->processPendingChanges();

    EXPECT_TRUE(perform(std::make_shared<VKTUpdateSynchroListEntryAction>(entry, seconds(10, 0),
                                                                          seconds(12, 0)))
                    ->isUnchanged());
    EXPECT_FALSE(entry->modifyingUser());
}

// The names of a medium's items before the update, the data given, and what is left.
struct DataCase
{
    // The names may repeat in the list before the update, since a medium can hold several items of
    // one name. A null byte array as data asks for removal.
    const char *name;
    QStringList before;
    QByteArray data;
    VKTActionResult::Type expected;
    qsizetype itemsAfter;
};

class NamedData : public PositionDataActions, public ::testing::WithParamInterface<DataCase>
{
};

TEST_P(NamedData, ReplacesEveryItemOfTheName)
{
    const DataCase &row = GetParam();
    VKTDocument *document = textDocument(html);
    VKTMedium *medium = document->medium();
    // Removes whatever items the new document's medium already has, so that the count at the end
    // depends only on the row.
    for (VKTMediumMetadatum *metadatum : medium->metadata())
        stores.project()->deleteObject(metadatum);
    for (const QString &name : row.before) {
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
        metadatum->setName(name);
        metadatum->setMedium(medium);
        // Every prepared item holds the bytes "old", which the row that gives the same bytes again
        // relies on.
        metadatum->setContentHandle(handleFor("old", u"public.data"_s));
    }
    // Processes the deletions and inserts, so that the action starts from a settled set of items.
    stores.project()->processPendingChanges();
    VKTActionContext context;

    const VKTActionResultPtr result = perform(std::make_shared<VKTUpdateMediumMetadatumAction>(
                                                  row.data, medium, u"PDFLookupTable"_s, project),
                                              context);

    EXPECT_EQ(result->type(), row.expected) << result->description().toStdString();
    QList<VKTMediumMetadatum *> named;
    for (VKTMediumMetadatum *metadatum : medium->metadata()) {
        // An item marked as deleted may still be in the set of the medium and must not be counted.
        if (!metadatum->isDeleted() && metadatum->name() == u"PDFLookupTable"_s)
            named.append(metadatum);
    }
    ASSERT_EQ(named.size(), row.itemsAfter);
    // With one item left, its file must hold the given bytes, which rules out that an old item
    // simply survived. With none left there is nothing to compare.
    if (row.itemsAfter == 1)
        EXPECT_EQ(fileBytes(named.first()->contentHandle()), row.data);
    if (row.before.contains(u"Other"_s))
        EXPECT_TRUE(medium->metadatumWithName(u"Other"_s)) << "items of other names stay";
    // The undo name is checked only where something was changed; the row that expects Unchanged
    // leaves it open.
    if (row.expected == VKTActionResult::Success)
        EXPECT_EQ(context.undoActionName(), u"Update Data"_s);
}

// Removal with only an item of another name present changes nothing and is reported as such. Given
// data replaces every item of the name with a single one, so two become one. Giving the bytes
// already stored still counts as a success, unlike the quotation and timestamp actions, which
// report Unchanged for repeated input.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedData,
    ::testing::Values(DataCase { "NilRemovesEveryItem",
                                 { u"PDFLookupTable"_s, u"PDFLookupTable"_s, u"Other"_s },
                                 QByteArray(),
                                 VKTActionResult::Success,
                                 0 },
                      DataCase { "NilWithoutItemsIsUnchanged",
                                 { u"Other"_s },
                                 QByteArray(),
                                 VKTActionResult::Unchanged,
                                 0 },
                      DataCase { "TwoItemsBecomeOne",
                                 { u"PDFLookupTable"_s, u"PDFLookupTable"_s },
                                 "new",
                                 VKTActionResult::Success,
                                 1 },
                      DataCase { "TheSameBytesAgainIsASuccess",
                                 { u"PDFLookupTable"_s },
                                 "old",
                                 VKTActionResult::Success,
                                 1 },
                      DataCase { "ANewItem", {}, "new", VKTActionResult::Success, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PositionDataActions, AMediumThatIsGoneFailsBeforeAnythingIsDeleted)
{
    VKTDocument *document = textDocument(html);
    VKTMedium *medium = document->medium();
    // The action is made while the medium still exists, because its constructor demands one. The
    // medium goes away between making and performing, so the loss has to be noticed when the
    // action runs.
    const auto action = std::make_shared<VKTUpdateMediumMetadatumAction>(
        QByteArray("x"), medium, VKTMediumMetadatumNameTextLookupTable, project);
    stores.project()->deleteObject(medium);
    stores.project()->processPendingChanges();

    const VKTActionResultPtr result = perform(action);

    // Asserted, because the error is read only from a result that is a failure.
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"NSCocoaErrorDomain"_s, 133000))
        << result->error().debugDescription().toStdString();
}

// Each action made without one of its required inputs, and the precondition that refuses it.
struct RequiredCase
{
    const char *name;
    // The text of the refused condition, exactly as it appears at the end of the assertion's
    // reason.
    const char *condition;
    // Builds the action from valid objects and leaves out one input. Each lambda names only the
    // arguments it needs.
    std::function<void(VKTQuotation *, VKTSynchroListEntry *, VKTMedium *, VKTProject *)> make;
};

class RequiredInput : public PositionDataActions, public ::testing::WithParamInterface<RequiredCase>
{
};

TEST_P(RequiredInput, FailsThePrecondition)
{
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    VKTQuotation *quoted = quotation(document, *textLocator(*table, 0, 5));
    // Only has to exist as a valid argument; it belongs to no list, since the action is never
    // performed.
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    try {
        GetParam().make(quoted, entry, document->medium(), project);
        // Reached only if the constructor accepts the missing input. The exception is caught by
        // hand because its reason is compared as well as its type.
        FAIL() << "expected the hard assertion";
    } catch (const Platform::InternalInconsistency &failure) {
        EXPECT_EQ(failure.reason(),
                  u"Invalid parameter not satisfying: "_s
                      + QLatin1StringView(GetParam().condition));
    }
}

// Every row leaves out one input and fills the other required ones, so the order in which a
// constructor checks them does not matter. The null byte array in the medium rows is not a missing
// input, as it is the request to remove items. The cast to void shows that the constructed action
// is dropped on purpose.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredInput,
    ::testing::Values(
        RequiredCase { "Quotation", "quotation",
                       [](auto *, auto *, auto *, auto *) {
                           (void)VKTUpdateQuotationAction(nullptr, seconds(1, 1));
                       } },
        RequiredCase { "Locator", "locator",
                       [](VKTQuotation *q, auto *, auto *, auto *) {
                           (void)VKTUpdateQuotationAction(q, nullptr);
                       } },
        RequiredCase { "SynchroListEntry", "synchroListEntry",
                       [](auto *, auto *, auto *, auto *) {
                           (void)VKTUpdateSynchroListEntryAction(nullptr, seconds(1, 0),
                                                                 seconds(1, 0));
                       } },
        RequiredCase { "Locator2", "locator2",
                       [](auto *, VKTSynchroListEntry *e, auto *, auto *) {
                           (void)VKTUpdateSynchroListEntryAction(e, seconds(1, 0), nullptr);
                       } },
        RequiredCase { "Medium", "medium",
                       [](auto *, auto *, auto *, VKTProject *p) {
                           (void)VKTUpdateMediumMetadatumAction(QByteArray(), nullptr, u"x"_s, p);
                       } },
        RequiredCase { "MetadatumName", "metadatumName",
                       [](auto *, auto *, VKTMedium *m, VKTProject *p) {
                           (void)VKTUpdateMediumMetadatumAction(QByteArray(), m, QString(), p);
                       } },
        RequiredCase { "Project", "project",
                       [](auto *, auto *, VKTMedium *m, auto *) {
                           (void)VKTUpdateMediumMetadatumAction(QByteArray(), m, u"x"_s, nullptr);
                       } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
