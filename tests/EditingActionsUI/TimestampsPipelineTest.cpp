// Timestamps of a transcript through the pipeline: where a new entry goes and which break the
// order, deleting entries with tombstones, and the compound delete.

#include "EditingActions/VKTCreateSynchroListEntryAction.h"
#include "EditingActions/VKTDeleteEntitiesAction.h"
#include "EditingActions/VKTDeleteSynchroListEntriesAction.h"

#include "LinkFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTimeLocator.h"
#include "Shell/VKTMetricsEvent.h"

using namespace LinkTest;

namespace {

// Makes a zero-length time position. The timescale of 1 makes the raw time value equal to whole
// seconds, which is why order() can compare startTimeValue() with plain numbers such as 10 and 20.
VKTLocatorPtr at(qint64 seconds)
{
    return std::make_shared<VKTTimeLocator>(Platform::MediaTimeRange(
        Platform::MediaTime::make(seconds, 1), Platform::MediaTime::make(0, 1)));
}

// The text counterpart of at(): a range of length 0 at a character offset, so a case is fully
// described by two numbers, one for each document.
VKTLocatorPtr text(quint64 location)
{
    return std::make_shared<VKTTextLocator>(VKTNaturalRange { location, 0 });
}

// A video and its transcript with entries at 10, 20 and 30 (seconds, characters).
class Timestamps : public Links
{
protected:
    // The base set-up has to run first, because the documents and the project used below come from
    // it.
    void SetUp() override
    {
        Links::SetUp();
        stored([&](Platform::ManagedObjectContext *c) {
            documents[0]->setRendererType(VKTRendererTypeVideo);
            documents[1]->setRendererType(VKTRendererTypeText);
            list = VKTSynchroList::insertInManagedObjectContext(c);
            // The order of the documents matches the locators: the video comes first and goes with
            // locator1 (time), the text comes second and goes with locator2 (characters).
            list->setDocuments({ documents[0], documents[1] });
            list->setProject(project());
            for (qint64 i : { 10, 20, 30 }) {
                auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(c);
                // The shared pointer made here lives only until the end of the statement, so the
                // raw pointer must not be kept for use after this call.
                entry->setLocator1Object(at(i).get());
                entry->setLocator2Object(text(quint64(i)).get());
                list->addEntriesObject(entry);
            }
        });
    }
    // The entries' seconds in list order.
    QList<qint64> order() const
    {
        QList<qint64> seconds;
        for (VKTSynchroListEntry *entry : list->entries()) {
            // The locator is held in a local so that the raw pointer from the cast below stays
            // valid while it is read.
            const VKTLocatorPtr locator = entry->locator1Object();
            const auto *time = dynamic_cast<const VKTTimeLocator *>(locator.get());
            // An entry whose first locator is missing or no time locator shows up as -1. No
            // expected list contains that number, so the comparison fails visibly instead of
            // skipping the entry.
            seconds.append(time ? time->startTimeValue() : -1);
        }
        return seconds;
    }

    VKTSynchroList *list = nullptr;
};

TEST_F(Timestamps, ANewEntryGoesWhereBothLocatorsKeepTheOrder)
{
    struct Case
    {
        qint64 seconds;
        quint64 location;
        qsizetype index; // -1: refused
    };
    // Two traces: 25 s / 20 lies between the entries at 20 and 30 by time, and 20 is not past the
    // 20 before it, so the index is 2. 15 s / 25 belongs at index 1 by time, but character 25 is
    // already past the next entry's 20, so it is refused. A time equal to an existing one (20) is
    // refused with a lower location as well as with a higher one.
    const QList<Case> cases {
        { 5, 5, 0 },    { 15, 15, 1 },  { 15, 25, -1 }, { 20, 25, -1 },
        { 20, 15, -1 }, { 25, 20, 2 }, // an equal locator2 before the insertion point passes
        { 35, 35, 3 },  { 35, 30, -1 }, // after the last: both strictly after
        { 5, 40, -1 },
    };
    // The cases share one list and rely on finding 10, 20, 30 in it. A refused case has to leave
    // it alone and an accepted one is undone at the end, so a new case must restore it too.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        SCOPED_TRACE(c.location);
        const auto action = std::make_shared<VKTCreateSynchroListEntryAction>(list, at(c.seconds),
                                                                              text(c.location));
        const VKTActionResultPtr result = perform(action);
        if (c.index < 0) {
            ASSERT_TRUE(result->isFailure());
            EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 174));
            EXPECT_EQ(result->error().localizedDescription(), u"Invalid order of timestamps"_s);
            EXPECT_EQ(order(), (QList<qint64> { 10, 20, 30 }));
            continue;
        }
        ASSERT_TRUE(result->isSuccess()) << described(result->error());
        // The index the action reports and the real position in the list are checked separately,
        // since either could be wrong alone.
        EXPECT_EQ(action->entryIndex(), c.index);
        ASSERT_TRUE(action->synchroListEntry());
        EXPECT_EQ(list->entries().indexOf(action->synchroListEntry()), c.index);
        EXPECT_EQ(action->synchroListEntry()->creatingUser(), me);
        EXPECT_EQ(undoName(), u"Create Timestamp(s)…"_s);
        expectSaves();
        controller->undoManager()->undo();
        EXPECT_EQ(order(), (QList<qint64> { 10, 20, 30 }));
    }
}

TEST_F(Timestamps, TheFirstEntryOfAnEmptyListGoesFirst)
{
    VKTSynchroList *empty = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        empty = VKTSynchroList::insertInManagedObjectContext(c);
        empty->setDocuments({ documents[0], documents[1] });
        empty->setProject(project());
    });
    // The values 50 and 1 are arbitrary: with no neighbours there is no order to break.
    const auto action = std::make_shared<VKTCreateSynchroListEntryAction>(empty, at(50), text(1));
    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(empty->entries(), QList { action->synchroListEntry() });
}

TEST_F(Timestamps, DeletedEntriesLeaveTombstonesAndAreCountedAsGiven)
{
    // A copy of the list taken before anything is deleted, so the indexes keep their meaning:
    // entries[0] is 10, entries[1] is 20 and entries[2] is 30, also for the compound delete at the
    // end.
    const QList<VKTSynchroListEntry *> entries = list->entries();
    const auto action
        = std::make_shared<VKTDeleteSynchroListEntriesAction>(QList { entries[0], entries[2] });
    ASSERT_TRUE(perform(action)->isSuccess());
    EXPECT_EQ(order(), QList<qint64> { 20 });
    EXPECT_EQ(tombstones(),
              (QList<quint64> { VKTEntityTypeSynchroEntry, VKTEntityTypeSynchroEntry }));
    EXPECT_EQ(undoName(), u"Delete Timestamp(s)"_s);
    EXPECT_EQ(action->metricMeasurements().value(VKTMetricsItemCountMeasurementsKey).toLongLong(),
              2);
    expectSaves();

    // Undo gives the rows back in their order and takes the tombstones; redo the other way round.
    controller->undoManager()->undo();
    // Pending changes are processed after the undo, and again after the redo, before the order and
    // the tombstones are read.
    projectContext()->processPendingChanges();
    EXPECT_EQ(order(), (QList<qint64> { 10, 20, 30 }));
    EXPECT_TRUE(tombstones().isEmpty());
    controller->undoManager()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(order(), QList<qint64> { 20 });
    EXPECT_EQ(tombstones().size(), 2);

    // The compound delete takes timestamps as a kind of its own.
    ASSERT_TRUE(
        perform(std::make_shared<VKTDeleteEntitiesAction>(QList<VKTEntity *> { entries[1] }))
            ->isSuccess());
    EXPECT_TRUE(list->entries().isEmpty());
    // Two tombstones came back with the redo and the compound delete adds one for the entry at 20.
    EXPECT_EQ(tombstones().size(), 3);
}

} // namespace
